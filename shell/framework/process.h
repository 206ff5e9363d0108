// Process start and end of the browser framework: sub-process dispatch,
// runtime check, initialisation and shutdown. The message loop is in
// message_loop.h, browser creation in browser_host.h.
//
// These calls, and BrowserHost::CreateBrowser[Sync], are carried out by the
// installed implementation (backend.h): the Chromium one in the program, the
// test double in unit tests. Everything else in this folder (tasks, values,
// messages, requests, URL parsing, Base64, the whitelist) is the layer's own.
#ifndef QUORL_SHELL_FRAMEWORK_PROCESS_H_
#define QUORL_SHELL_FRAMEWORK_PROCESS_H_

#include <string>

#include "shell/framework/app.h"
#include "shell/framework/message_loop.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework {

struct MainArgs {
  int argc = 0;
  char** argv = nullptr;
};

// Sub-process dispatch: the exit code (0 or more) when this process was a
// framework sub-process and has finished, -1 for the browser process (the
// only kind on this platform: the browser's own processes are its own
// executable's).
int ExecuteProcess(const MainArgs& args, RefPtr<App> app);

// Whether the browser runtime (the executable the settings or the
// environment name) is present and usable; *problem gets a one-line reason
// when not. The entry routine exits with code 2 when false.
bool CheckRuntime(const Settings& settings, std::string* problem);

// Starts the named threads (task.h) if they are not running, then the
// framework: asks the app for its command-line switches, starts the browser
// and the page-bridge side. Call on the main thread, which becomes the UI
// thread. False when no implementation is installed or the start failed.
bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app);

// Closes what is still open, ends the browser and stops the named threads.
// Call on the UI thread after RunMessageLoop returned.
void Shutdown();

// After Shutdown: why the browser runtime ended by itself while the
// application's windows were open (for example "killed by signal 9"), or ""
// when it ended because the application closed it.
std::string BrowserRuntimeLoss();

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_PROCESS_H_
