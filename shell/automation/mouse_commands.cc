/*
 * Parses the arguments of the mouse script commands into click, move and wheel actions queued
 * through AddAction. The text is split at commas; ParseCoordinateForm handles the "button, x, y"
 * forms and ParseControlForm the control-id forms, and both leave the optional modifier list to
 * ModifiersAt. Each command checks all of its pieces before queuing anything, so it returns false
 * with nothing queued when the piece count or any piece is bad. A click becomes two actions, a
 * press followed by a release, and the release runs its own move and pauses.
 */
#include "shell/automation/mouse_commands.h"

#include <memory>

#include "shell/automation/automation_log.h"
#include "shell/automation/key_codes.h"
#include "shell/automation/mouse_actions.h"
#include "shell/automation/script_arguments.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

using framework::MouseButtonType;

void LogInvalidCoordinates(const std::string& x, const std::string& y) {
  AUTOMATION_LOG(ERROR) << "Invalid mouse coordinates in script." << x << ", " << y;
}

// The optional modifier piece at `index`.
bool ModifiersAt(const std::vector<std::string>& pieces, size_t index, uint32_t* modifiers) {
  *modifiers = 0;
  // An absent piece means no modifiers and succeeds; a present one must parse as a modifier list.
  return pieces.size() <= index || ParseModifierList(pieces[index], modifiers);
}

// "button, x, y [, modifiers]". x and y must be 0 or more; with
// `allowCurrent`, (-1, -1) stands for the current position.
struct CoordinateForm {
  MouseButtonType button = framework::MBT_LEFT;
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;
};
bool ParseCoordinateForm(const std::vector<std::string>& pieces, bool allowCurrent, CoordinateForm* form) {
  // Only 3 or 4 pieces are accepted; the fourth is the modifier list.
  if (pieces.size() < 3 || pieces.size() > 4) return false;
  if (!ParseMouseButton(pieces[0], &form->button)) return false;
  if (!ParseWholeInteger(pieces[1], &form->x) || !ParseWholeInteger(pieces[2], &form->y)) return false;
  // (-1, -1) becomes the (-2, -2) marker; (-1, 5) is not the marker and fails as negative.
  if (allowCurrent && form->x == -1 && form->y == -1) {
    form->x = form->y = kCurrentPosition;
  } else if (form->x < 0 || form->y < 0) {
    LogInvalidCoordinates(std::to_string(form->x), std::to_string(form->y));
    return false;
  }
  return ModifiersAt(pieces, 3, &form->modifiers);
}

// "[button,] id [, x offset [, y offset [, modifiers]]]".
struct ControlForm {
  MouseButtonType button = framework::MBT_LEFT;
  std::string id;
  int xOffset = -1;
  int yOffset = -1;
  uint32_t modifiers = 0;
};
bool ParseControlForm(const std::vector<std::string>& pieces, bool withButton, ControlForm* form) {
  const size_t first = withButton ? 1 : 0;
  // With a button the form takes 2 to 5 pieces, without one 1 to 4.
  if (pieces.size() < first + 1 || pieces.size() > first + 4) return false;
  if (withButton && !ParseMouseButton(pieces[0], &form->button)) return false;
  form->id = WithoutSpaces(pieces[first]);
  if (form->id.empty()) return false;
  // Omitted offsets stay -1; a given offset has no range check, so a negative one passes.
  if (pieces.size() > first + 1 && !ParseWholeInteger(pieces[first + 1], &form->xOffset)) return false;
  if (pieces.size() > first + 2 && !ParseWholeInteger(pieces[first + 2], &form->yOffset)) return false;
  return ModifiersAt(pieces, first + 3, &form->modifiers);
}

std::unique_ptr<MouseClickAction> ClickAt(int x, int y, const CoordinateForm& form, bool release, int clickCount) {
  return std::make_unique<MouseClickAction>(x, y, form.modifiers, form.button, release, clickCount);
}

}  // namespace

bool MouseClick::ParseParameters(const std::string& text) {
  CoordinateForm form;
  if (!ParseCoordinateForm(SplitAtCommas(text), false, &form)) return false;
  // MouseClick and MouseDoubleClick differ only in clickCount, which both the press and the
  // release get.
  AddAction(ClickAt(form.x, form.y, form, false, clickCount()));
  AddAction(ClickAt(form.x, form.y, form, true, clickCount()));
  return true;
}

bool MouseDown::ParseParameters(const std::string& text) {
  CoordinateForm form;
  if (!ParseCoordinateForm(SplitAtCommas(text), false, &form)) return false;
  AddAction(ClickAt(form.x, form.y, form, false, 1));
  return true;
}

bool MouseUp::ParseParameters(const std::string& text) {
  const std::vector<std::string> pieces = SplitAtCommas(text);
  CoordinateForm form;
  // A single piece is the button alone, and the release goes at the current position.
  if (pieces.size() == 1) {
    if (!ParseMouseButton(pieces[0], &form.button)) return false;
    AddAction(ClickAt(kCurrentPosition, kCurrentPosition, form, true, 1));
    return true;
  }
  if (!ParseCoordinateForm(pieces, true, &form)) return false;
  AddAction(ClickAt(form.x, form.y, form, true, 1));
  return true;
}

bool MouseDrag::ParseParameters(const std::string& text) {
  const std::vector<std::string> pieces = SplitAtCommas(text);
  // Unlike ParseCoordinateForm, coordinates here get no sign check, and (-1, -1) has no special
  // meaning.
  if (pieces.size() != 5 && pieces.size() != 6) return false;
  CoordinateForm form;
  int x2 = 0;
  int y2 = 0;
  if (!ParseMouseButton(pieces[0], &form.button) || !ParseWholeInteger(pieces[1], &form.x) ||
      !ParseWholeInteger(pieces[2], &form.y) || !ParseWholeInteger(pieces[3], &x2) ||
      !ParseWholeInteger(pieces[4], &y2) || !ModifiersAt(pieces, 5, &form.modifiers)) {
    return false;
  }
  AddAction(ClickAt(form.x, form.y, form, false, 1));
  // The release moves there first, in steps, with the button held.
  AddAction(ClickAt(x2, y2, form, true, 1));
  return true;
}

bool MouseMove::ParseParameters(const std::string& text) {
  const std::vector<std::string> pieces = SplitAtCommas(text);
  if (pieces.size() < 2 || pieces.size() > 4) return false;
  int x = 0;
  int y = 0;
  // No sign check, so relative offsets such as -10 pass, and so do negative absolute values.
  if (!ParseWholeInteger(pieces[0], &x) || !ParseWholeInteger(pieces[1], &y)) return false;
  bool relative = false;
  if (pieces.size() > 2) {
    std::string mode = WithoutSpaces(pieces[2]);
    // The mode is lowered first, so "Relative" and "ABSOLUTE" are accepted too.
    for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mode == "relative") {
      relative = true;
    } else if (mode != "absolute") {
      return false;
    }
  }
  uint32_t modifiers = 0;
  if (!ModifiersAt(pieces, 3, &modifiers)) return false;
  AddAction(std::make_unique<MouseMoveAction>(x, y, modifiers, relative));
  return true;
}

bool MouseMoveToControl::ParseParameters(const std::string& text) {
  ControlForm form;
  if (!ParseControlForm(SplitAtCommas(text), false, &form)) return false;
  AddAction(std::make_unique<MouseMoveAction>(form.id, form.xOffset, form.yOffset, form.modifiers));
  return true;
}

bool MouseControlCommand::ParseParameters(const std::string& text) {
  ControlForm form;
  if (!ParseControlForm(SplitAtCommas(text), true, &form)) return false;
  // atControl resolves the control's point when it runs; atCurrent always releases at the current
  // position.
  auto atControl = [&form](bool release, int clickCount) {
    return std::make_unique<MouseClickAction>(form.id, form.xOffset, form.yOffset, form.modifiers, form.button,
                                              release, clickCount);
  };
  auto atCurrent = [&form](int clickCount) {
    return std::make_unique<MouseClickAction>(kCurrentPosition, kCurrentPosition, form.modifiers, form.button, true,
                                              clickCount);
  };
  switch (kind_) {
    case kClick:
    case kDoubleClick:
    case kTripleClick: {
      // The same count goes to both the press and the release.
      const int clickCount = kind_ == kClick ? 1 : kind_ == kDoubleClick ? 2 : 3;
      AddAction(atControl(false, clickCount));
      // The release goes where the press just left the mouse rather than looking the control up
      // again.
      AddAction(atCurrent(clickCount));
      break;
    }
    case kDown:
      AddAction(atControl(false, 1));
      break;
    case kUp:
      AddAction(atControl(true, 1));
      break;
  }
  return true;
}

bool MouseWheel::ParseParameters(const std::string& text) {
  const std::vector<std::string> pieces = SplitAtCommas(text);
  if (pieces.size() < 4 || pieces.size() > 5) return false;
  int x = 0;
  int y = 0;
  int deltaX = 0;
  int deltaY = 0;
  if (!ParseWholeInteger(pieces[0], &x) || !ParseWholeInteger(pieces[1], &y) ||
      !ParseWholeInteger(pieces[2], &deltaX) || !ParseWholeInteger(pieces[3], &deltaY)) {
    return false;
  }
  // Same convention as MouseUp: (-1, -1) becomes the marker, other negative values fail.
  if (x == -1 && y == -1) {
    x = y = kCurrentPosition;
  } else if (x < 0 || y < 0) {
    LogInvalidCoordinates(std::to_string(x), std::to_string(y));
    return false;
  }
  uint32_t modifiers = 0;
  if (!ModifiersAt(pieces, 4, &modifiers)) return false;
  AddAction(std::make_unique<MouseWheelAction>(x, y, modifiers, deltaX, deltaY));
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
