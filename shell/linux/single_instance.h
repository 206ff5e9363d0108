// One browser process per user: an advisory lock on a lock file marks the
// running instance, a second lock file marks "the browser process runs", and a
// local socket named after the main window's class carries a second launch's
// template path and its request to come to the front.
//
// All three live in the user's runtime folder ($XDG_RUNTIME_DIR, else the
// user's private temporary directory), which only the user can enter.
#ifndef QUORL_SHELL_LINUX_SINGLE_INSTANCE_H_
#define QUORL_SHELL_LINUX_SINGLE_INSTANCE_H_

#include <string>

namespace quorl_authoring_tool_shell {

// The main window's class; the local socket carries this name.
inline constexpr char kMainWindowClassName[] = "Quorl_Studio_Shell_Main_Window_Class";
inline constexpr char kInstanceLockName[] = "quorl-studio-811767F4-C586-4673-A41F-E9D767497222.lock";
inline constexpr char kRunningMarkerName[] = "quorl-studio-4BABCC42-550D-4F61-95C3-94B98607108C.lock";

// $XDG_RUNTIME_DIR when it is a directory of this user (not a symbolic link),
// else the private temporary directory. No trailing separator.
bool GetInstanceFolder(std::string* out);

// An advisory lock (flock) on a file, held until Release or destruction. The
// descriptor is not inherited by child processes.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (creating) `path` and tries to lock it without waiting. True when the
  // file could be opened; *heldElsewhere tells whether another process holds the
  // lock (this object then holds nothing).
  bool TryAcquire(const std::string& path, bool* heldElsewhere);
  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

// A listening Unix-domain socket at `path` (a stale socket file is replaced), or
// -1. Connections wait in its backlog until the event loop takes them.
int CreateListeningSocket(const std::string& path);

// What the second launch does: connects to the running instance, sends the
// template path (when not empty) and the front request, and waits up to
// timeoutMs for the acknowledgement. False when no instance listens or it did not
// answer in time.
bool SendToRunningInstance(const std::string& socketPath, const std::string& templatePath,
                           int timeoutMs);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_SINGLE_INSTANCE_H_
