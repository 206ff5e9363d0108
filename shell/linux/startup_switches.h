// The switches the entry routine reads from its own command line.
//
// The command line arrives as argv elements. An element that starts with the
// switch name followed by "=" carries the value; a value wrapped in single or
// double quotes has them removed, so a value can hold spaces.
#ifndef QUORL_SHELL_LINUX_STARTUP_SWITCHES_H_
#define QUORL_SHELL_LINUX_STARTUP_SWITCHES_H_

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell {

inline constexpr char kTypeSwitch[] = "--type";
inline constexpr char kTemplateSwitch[] = "--template";
inline constexpr char kAutomationScriptSwitch[] = "--automation-script";

// The process type: the value of "--type=", or "browser" when there is none.
std::string GetProcessType(const std::vector<std::string>& arguments);

// The value of the first element "<name>=<value>" (the program name, element 0,
// is not searched). "<name>=" alone gives an empty value. A value that opens a
// quote runs to the next quote of the same kind; without one the switch counts
// as absent. False when the switch is absent or the name is empty.
bool GetSwitchValue(const std::vector<std::string>& arguments, const std::string& name,
                    std::string* out);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_STARTUP_SWITCHES_H_
