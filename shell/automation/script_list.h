// Script lists: a file whose extension is "list" (any letter case) names the
// scripts of a session, one a line, relative to the scripts folder. Block
// comments ("/*" ... "*/", across lines) and line comments ("//" to the end of
// the line) are ignored, as are blank lines and spaces around a name.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_LIST_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell::automation {

bool IsScriptListPath(std::string_view path);

// The path a script name stands for: an absolute name as it is, any other
// below the scripts folder.
std::string ScriptPathForName(const std::string& scriptsFolder, const std::string& name);

enum class ScriptListResult { kParsed, kUnterminatedComment };

// The script paths the list text names, in order.
ScriptListResult ParseScriptList(std::string_view text, const std::string& scriptsFolder,
                                 std::vector<std::string>* paths);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_LIST_H_
