// Commands that work on files and the shell directly: CompareFiles,
// CreateDirectory, SetNextDialogPath, SaveScreenshot.
#ifndef QUORL_SHELL_AUTOMATION_FILE_COMMANDS_H_
#define QUORL_SHELL_AUTOMATION_FILE_COMMANDS_H_

#include <string>

#include "shell/automation/script_command_base.h"

namespace quorl_authoring_tool_shell::automation {

// A path argument: one leading and one trailing double quote dropped,
// separators made the platform's; false when nothing is left.
bool ParsePathArgument(std::string text, std::string* path);

// The text two documents are compared by: line breaks removed, the generator
// meta tag, data-version attributes and the GCD meta content cut out.
std::string NormalizeForComparison(std::string text);

// "known-good file, test file": equal after normalisation, or the test file
// becomes the known-good file when there is none yet.
class CompareFiles : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
  bool Run(ClientRef client) override;
  const std::string& knownGoodPath() const { return known_good_path_; }
  const std::string& testPath() const { return test_path_; }

 private:
  std::string known_good_path_;
  std::string test_path_;
};

// A command whose argument is one path.
class PathCommand : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override { return ParsePathArgument(text, &path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CreateDirectory : public PathCommand {
 public:
  bool Run(ClientRef client) override;
};

// The answer of the next dialog request instead of a dialog.
class SetNextDialogPath : public PathCommand {
 public:
  bool Run(ClientRef client) override;
};

// A PNG of what the screen shows of the main browser's window.
class SaveScreenshot : public PathCommand {
 public:
  bool Run(ClientRef client) override;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_FILE_COMMANDS_H_
