// The entry routine: decides the process's role, keeps a second browser process
// from starting a second copy (handing its template to the running one), checks
// the browser runtime, builds the process-wide objects in a fixed order, runs
// the message loop and tears everything down in reverse.
#ifndef QUORL_SHELL_LINUX_QUORL_SHELL_H_
#define QUORL_SHELL_LINUX_QUORL_SHELL_H_

#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell {

class MainWindow;

// Exit codes.
inline constexpr int kExitRuntimeMissing = 2;
inline constexpr int kExitAutomationFailed = -100;
// Chromium ended by itself while the main window was open (crash, kill).
inline constexpr int kExitBrowserLost = 3;

// Runs the program; returns the process exit code.
int RunQuorlShell(int argc, char** argv);

// Process-wide objects, written before the message loop starts or after it
// ends and only read in between.
framework::RefPtr<cef_objects::QuorlCefClient> GlobalClient();
MainWindow* GlobalMainWindow();
bool IsDeveloperMode();

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_QUORL_SHELL_H_
