// Finding, checking and starting the Chromium executable, and ending it.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_PROCESS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_PROCESS_H_

#include <sys/types.h>

#include <string>

#include "shell/framework/chromium/chromium_switches.h"

namespace quorl_authoring_tool_shell::framework::chromium {

enum class LaunchStatus {
  kOk,
  kRuntimeMissing,   // no executable at the chosen path
  kRuntimeUnusable,  // present but not executable, or it could not be started
  kLaunchFailed,     // the system refused (pipes, fork)
};

const char* LaunchStatusText(LaunchStatus status);

// The executable named by the environment variable QUORL_CHROMIUM when set and
// not empty, else the build's default (Debian's place unless configured otherwise).
std::string FindChromiumBinary();

// Checks that |binary| is a regular executable file (missing versus unusable).
LaunchStatus CheckChromiumRuntime(const std::string& binary);

// One running Chromium browser process with the protocol pipe on its fds 3 and 4.
// Chromium is put in its own process group so that ending it also ends its
// renderer, GPU and zygote processes; it is told to end when this process dies.
class ChromiumProcess {
 public:
  ChromiumProcess() = default;
  ~ChromiumProcess();  // kills what is still running
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  LaunchStatus Launch(const ChromiumLaunchSettings& settings);

  pid_t pid() const { return pid_; }
  // The shell's ends of the pipe: it writes commands to |command_fd| and reads
  // replies and events from |reply_fd|. Ownership passes to the caller.
  int TakeCommandFd();
  int TakeReplyFd();

  // Waits up to |timeout_ms| for the process to end by itself; true when it did.
  bool WaitForExit(int timeout_ms);
  // SIGTERM, a grace period, then SIGKILL to the whole group; always reaps.
  void Terminate(int grace_ms);
  bool running() const { return pid_ > 0; }
  // How the process ended once reaped ("killed by signal 9", "exit code 1");
  // "" while it runs or when unknown.
  std::string ExitDescription() const;

 private:
  pid_t pid_ = -1;
  int command_fd_ = -1;
  int reply_fd_ = -1;
  int exit_status_ = -1;  // waitpid's status once reaped
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_PROCESS_H_
