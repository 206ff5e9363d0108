/*
 * Finds, checks, launches and reaps the Chromium process. Launch forks a child that gets the
 * protocol pipe on fds 3 and 4, while a third close-on-exec pipe reports a failed exec back to the
 * parent. The parent keeps the command write end and the reply read end until TakeCommandFd and
 * TakeReplyFd hand them on. The child leads its own process group, so WaitForExit and Terminate
 * signal the whole group. The status that WaitForExit reaps is what ExitDescription reports.
 */
#include "shell/framework/chromium/chromium_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <poll.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "deployment_values.h"
#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Resets to -1, so calling it again on the same variable does nothing.
void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Moves |fd| to a number of at least 10, so that dup2 onto 3 and 4 cannot clobber it.
int MoveHigh(int fd) {
  // F_DUPFD_CLOEXEC picks the lowest free number of at least 10 and marks it close-on-exec; the
  // original number is released.
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

}  // namespace

// Values outside the enum fall through to "unknown".
const char* LaunchStatusText(LaunchStatus status) {
  switch (status) {
    case LaunchStatus::kOk: return "started";
    case LaunchStatus::kRuntimeMissing: return "Chromium runtime missing";
    case LaunchStatus::kRuntimeUnusable: return "Chromium runtime unusable";
    case LaunchStatus::kLaunchFailed: return "Chromium could not be started";
  }
  return "unknown";
}

std::string FindChromiumBinary() {
  // Lookup order: the QUORL_CHROMIUM variable if set and non-empty, then the deployment default if
  // non-empty, then the fixed path.
  const char* env = getenv("QUORL_CHROMIUM");
  if (env && *env) return env;
  if (deployment::kDefaultChromiumBinary[0]) return deployment::kDefaultChromiumBinary;
  return "/usr/lib/chromium/chromium";
}

LaunchStatus CheckChromiumRuntime(const std::string& binary) {
  struct stat st;
  // An empty name or a failed stat means missing. A path that exists but is not a regular,
  // executable file, such as a directory, is unusable.
  if (binary.empty() || stat(binary.c_str(), &st) != 0) return LaunchStatus::kRuntimeMissing;
  if (!S_ISREG(st.st_mode) || access(binary.c_str(), X_OK) != 0)
    return LaunchStatus::kRuntimeUnusable;
  return LaunchStatus::kOk;
}

ChromiumProcess::~ChromiumProcess() {
  Terminate(0);
  CloseFd(&command_fd_);
  CloseFd(&reply_fd_);
}

LaunchStatus ChromiumProcess::Launch(const ChromiumLaunchSettings& settings) {
  LaunchStatus check = CheckChromiumRuntime(settings.binary);
  if (check != LaunchStatus::kOk) {
    QLOG(ERROR) << LaunchStatusText(check) << ": " << settings.binary;
    return check;
  }
  // to_chromium: the shell writes [1], Chromium reads fd 3.
  // from_chromium: Chromium writes fd 4, the shell reads [0].
  // exec_status: closes on a successful exec, carries errno otherwise.
  int to_chromium[2], from_chromium[2], exec_status[2];
  // Each failure closes whatever pipe ends were already made.
  if (pipe2(to_chromium, O_CLOEXEC) != 0) return LaunchStatus::kLaunchFailed;
  if (pipe2(from_chromium, O_CLOEXEC) != 0) {
    close(to_chromium[0]);
    close(to_chromium[1]);
    return LaunchStatus::kLaunchFailed;
  }
  if (pipe2(exec_status, O_CLOEXEC) != 0) {
    for (int fd : {to_chromium[0], to_chromium[1], from_chromium[0], from_chromium[1]}) close(fd);
    return LaunchStatus::kLaunchFailed;
  }
  int child_in = MoveHigh(to_chromium[0]);
  int child_out = MoveHigh(from_chromium[1]);

  // execve uses argv[0] as the path, so the argument list must start with the binary.
  std::vector<std::string> args = BuildChromiumArguments(settings);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child gets the parent's environment, with each configured name replacing an existing
  // entry. With LANG set to C, "LANG=en_US.UTF-8" is dropped and "LANG=C" is appended.
  // "LANGUAGE=..." survives because the prefix includes the '='.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const auto& [name, value] : settings.environment) {
    std::string prefix = name + "=";
    std::erase_if(env_strings, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    env_strings.push_back(prefix + value);
  }
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Recorded before fork so the child can tell whether its parent already exited before the death
  // signal was set.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {child_in, child_out, to_chromium[1], from_chromium[0], exec_status[0],
                   exec_status[1]})
      close(fd);
    return LaunchStatus::kLaunchFailed;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // fork keeps the parent's signal mask, so it is cleared before exec.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(child_in, 3) < 0 || dup2(child_out, 4) < 0) {
      int err = errno;
      (void)!write(exec_status[1], &err, sizeof err);
      _exit(127);
    }
    // stdin always reads /dev/null; stdout and stderr do too unless QUORL_CHROMIUM_STDERR is set.
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      if (!getenv("QUORL_CHROMIUM_STDERR")) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
    }
    // Nothing else of the shell's is inherited (fds 3 and 4 have no close-on-exec);
    // the descriptors close at exec, so a failed exec can still report its error.
    close_range(5, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(argv[0], argv.data(), envp.data());
    int err = errno;
    (void)!write(exec_status[1], &err, sizeof err);
    _exit(127);
  }
  // The parent must drop its copy of the status write end; otherwise the read below would never
  // see end-of-file after a successful exec.
  close(child_in);
  close(child_out);
  close(exec_status[1]);
  int child_errno = 0;
  ssize_t n;
  // Returns 0 at end-of-file when exec succeeds, or the errno bytes when it fails; it is retried
  // on EINTR.
  do {
    n = read(exec_status[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(exec_status[0]);
  pid_ = pid;
  command_fd_ = to_chromium[1];
  reply_fd_ = from_chromium[0];
  // A failed exec is reaped at once with Terminate(0), and both protocol ends are closed.
  if (n > 0) {
    QLOG(ERROR) << "Chromium could not be started: " << settings.binary << ": "
                << strerror(child_errno);
    Terminate(0);
    CloseFd(&command_fd_);
    CloseFd(&reply_fd_);
    return LaunchStatus::kRuntimeUnusable;
  }
  QLOG(INFO) << "Chromium started, pid " << pid_;
  return LaunchStatus::kOk;
}

// Hands over ownership; the process no longer closes the fd, and a second call returns -1.
int ChromiumProcess::TakeCommandFd() {
  int fd = command_fd_;
  command_fd_ = -1;
  return fd;
}

int ChromiumProcess::TakeReplyFd() {
  int fd = reply_fd_;
  reply_fd_ = -1;
  return fd;
}

// Returns true when the process is reaped, already gone (ECHILD) or never started. Returns false
// at the deadline, leaving pid_ set.
bool ChromiumProcess::WaitForExit(int timeout_ms) {
  if (pid_ <= 0) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // waitpid has no timeout; child exit has no portable fd here, so pidfd is used.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    // On ECHILD no status is available, so exit_status_ keeps its old value.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      if (r == pid_) exit_status_ = status;
      if (pidfd >= 0) close(pidfd);
      // Leftover group members (renderers) follow their browser process.
      kill(-pid_, SIGKILL);
      pid_ = -1;
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    // The pidfd becomes readable when the process exits. Without it the loop sleeps in steps of at
    // most 10 ms, so 25 ms left means sleeps of 10, 10 and 5.
    if (pidfd >= 0) {
      struct pollfd p = {pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(left, 10)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return false;
}

// With a grace period, the group first gets SIGTERM and a timed wait. Otherwise, or when the wait
// runs out, both the group and the pid get SIGKILL, followed by a blocking reap. That last path
// does not record exit_status_.
void ChromiumProcess::Terminate(int grace_ms) {
  if (pid_ <= 0) return;
  if (grace_ms > 0) {
    kill(-pid_, SIGTERM);
    if (WaitForExit(grace_ms)) return;
  }
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::string ChromiumProcess::ExitDescription() const {
  // A negative value means no status was recorded. A process killed by SIGKILL reads "killed by
  // signal 9".
  if (exit_status_ < 0) return std::string();
  if (WIFSIGNALED(exit_status_)) return "killed by signal " + std::to_string(WTERMSIG(exit_status_));
  if (WIFEXITED(exit_status_)) return "exit code " + std::to_string(WEXITSTATUS(exit_status_));
  return std::string();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
