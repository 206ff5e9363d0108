// The mouse commands: clicks, presses, releases, drags, moves and wheel turns
// at view coordinates or on a control named by its automation id.
#ifndef QUORL_SHELL_AUTOMATION_MOUSE_COMMANDS_H_
#define QUORL_SHELL_AUTOMATION_MOUSE_COMMANDS_H_

#include <string>

#include "shell/automation/script_command_base.h"

namespace quorl_authoring_tool_shell::automation {

// "button, x, y [, modifiers]": down and up at (x, y) with this click count.
class MouseClick : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;

 protected:
  virtual int clickCount() const { return 1; }
};

class MouseDoubleClick : public MouseClick {
 protected:
  int clickCount() const override { return 2; }
};

class MouseDown : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// "button" alone (at the current position) or "button, x, y [, modifiers]".
class MouseUp : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// "button, x1, y1, x2, y2 [, modifiers]".
class MouseDrag : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// "x, y [, absolute|relative [, modifiers]]".
class MouseMove : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// "id [, x offset [, y offset [, modifiers]]]".
class MouseMoveToControl : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// "button, id [, x offset [, y offset [, modifiers]]]": which events it sends
// depends on the kind.
class MouseControlCommand : public ScriptCommandBase {
 public:
  enum Kind { kClick, kDoubleClick, kTripleClick, kDown, kUp };
  explicit MouseControlCommand(Kind kind) : kind_(kind) {}
  bool ParseParameters(const std::string& text) override;

 private:
  Kind kind_;
};

class MouseClickControl : public MouseControlCommand {
 public:
  MouseClickControl() : MouseControlCommand(kClick) {}
};
class MouseDoubleClickControl : public MouseControlCommand {
 public:
  MouseDoubleClickControl() : MouseControlCommand(kDoubleClick) {}
};
class MouseTripleClickControl : public MouseControlCommand {
 public:
  MouseTripleClickControl() : MouseControlCommand(kTripleClick) {}
};
class MouseDownOnControl : public MouseControlCommand {
 public:
  MouseDownOnControl() : MouseControlCommand(kDown) {}
};
class MouseUpOnControl : public MouseControlCommand {
 public:
  MouseUpOnControl() : MouseControlCommand(kUp) {}
};

// "x, y, delta x, delta y [, modifiers]"; (-1, -1) is the current position.
class MouseWheel : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_MOUSE_COMMANDS_H_
