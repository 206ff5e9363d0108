/*
 * Turns the text of the Sleep and SelectMenuItem script commands into queued actions through
 * AddAction, returning false and queuing nothing for text it rejects. SelectMenuItem checks every
 * id first, then queues for each one a left press on the control and a left release at the current
 * position, with a sleep between ids.
 */
#include "shell/automation/misc_commands.h"

#include <memory>

#include "shell/automation/mouse_actions.h"
#include "shell/automation/script_arguments.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr int kPauseBetweenMenuItemsMs = 500;

}  // namespace

bool Sleep::ParseParameters(const std::string& text) {
  int milliseconds = 0;
  if (!ParseWholeInteger(text, &milliseconds) || milliseconds < 0) return false;
  AddAction(std::make_unique<SleepAction>(milliseconds));
  return true;
}

bool SelectMenuItem::ParseParameters(const std::string& text) {
  std::vector<std::string> parts;
  core::Split(text, '|', &parts);
  if (parts.empty()) return false;
  for (std::string& part : parts) {
    part = WithoutSpaces(part);
    if (part.empty()) return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    // The sleep goes only between items, so "a|b" queues press a, release, sleep, press b,
    // release.
    if (i > 0) AddAction(std::make_unique<SleepAction>(kPauseBetweenMenuItemsMs));
    auto press = std::make_unique<MouseClickAction>(parts[i], -1, -1, 0, framework::MBT_LEFT, false, 1);
    press->SetMoveFirst(false);
    auto release = std::make_unique<MouseClickAction>(kCurrentPosition, kCurrentPosition, 0, framework::MBT_LEFT,
                                                      true, 1);
    release->SetMoveFirst(false);
    AddAction(std::move(press));
    AddAction(std::move(release));
  }
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
