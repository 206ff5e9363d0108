/*
 * Turns the launch arguments into one action, renders the help and version texts, and makes a
 * template path absolute so it can be handed to another instance. ParseCommandLine scans argv once
 * and asks HasValueSwitch which arguments are accepted as run switches.
 */
#include "shell/linux/command_line.h"

#include <filesystem>

#include "deployment_values.h"
#include "shell/linux/startup_switches.h"

namespace quorl_authoring_tool_shell {

namespace {

bool HasValueSwitch(const std::string& argument) {
  // Only the '=' form is accepted: a bare '--template' without an equals sign becomes a usage
  // error.
  for (const char* name : {kTemplateSwitch, kAutomationScriptSwitch, kTypeSwitch}) {
    const std::string prefix = std::string(name) + "=";
    if (argument.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineRequest request;
  // Help and version are tested before the error skip below, so they still win after an earlier
  // bad argument, and the arguments after them are never looked at.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") return {CommandLineAction::kHelp, std::string()};
    if (argument == "--version") return {CommandLineAction::kVersion, std::string()};
    // Once an error is recorded, later arguments are skipped, so problem names the first bad one:
    // for 'a b' it names 'a'.
    if (HasValueSwitch(argument) || request.action == CommandLineAction::kUsageError) continue;
    request.action = CommandLineAction::kUsageError;
    // A leading dash marks an unknown option; anything else gets the hint about the --template=
    // form.
    if (!argument.empty() && argument[0] == '-') {
      request.problem = "unknown option '" + argument + "'";
    } else {
      request.problem = "unexpected argument '" + argument + "' (a template is given as --template=<path>)";
    }
  }
  return request;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [--template=<path>] [--automation-script=<name>]\n"
         "\n"
         "Quorl Studio: the desktop shell of the Quorl Studio web application.\n"
         "One instance runs per user; starting it again brings the running window to\n"
         "the front and hands it the template.\n"
         "\n"
         "  --template=<path>           open the HTML template at <path> once the web\n"
         "                              application has loaded\n"
         "  --automation-script=<name>  play this automation script at start\n"
         "                              (developer mode only)\n"
         "  -h, --help                  show this help and exit\n"
         "  --version                   show the version and exit\n"
         "\n"
         "Exit status: 0 when the program ended normally, 1 when it could not start,\n"
         "2 when Chromium is missing or unusable, 64 for a wrong command line,\n"
         "156 when an automation script named on the command line failed.\n";
}

std::string VersionText() { return std::string("quorl-studio ") + deployment::kShellVersion + "\n"; }

std::string ResolveTemplatePath(const std::string& value, const std::string& workingFolder) {
  // Empty values, absolute paths, anything containing '://' and an unknown working folder pass
  // through unchanged.
  if (value.empty() || value[0] == '/' || value.find("://") != std::string::npos || workingFolder.empty())
    return value;
  // lexically_normal folds '.' and '..' without touching the file system: 'a/../b.html' in
  // '/home/u' becomes '/home/u/b.html'.
  return (std::filesystem::path(workingFolder) / value).lexically_normal().string();
}

}  // namespace quorl_authoring_tool_shell
