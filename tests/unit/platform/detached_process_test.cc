#include "shell/linux/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

using test_support::ScopedTempDir;

// Reads what a child writes into the FIFO at `path`, waiting at most 30 s.
std::string ReadFifo(const std::string& path) {
  // Opened for reading and writing, so that the wait is for data, not for a writer.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open";
  std::string text;
  pollfd entry{fd, POLLIN, 0};
  while (text.find('\n') == std::string::npos && poll(&entry, 1, 30000) == 1) {
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    text.append(buffer, n);
  }
  close(fd);
  return text;
}

TEST(DetachedProcessTest, ChildRunsInItsOwnSessionWithoutOurDescriptors) {
  ScopedTempDir dir;
  const std::string fifo = dir.Child("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A descriptor the shell forgot to mark close-on-exec.
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);
  const std::string script =
      "exec 3>\"$1\"; "
      "if [ -e /proc/$$/fd/" + std::to_string(leaked[1]) + " ]; then echo inherited >&3; "
      "elif [ \"$(cut -d' ' -f6 /proc/$$/stat)\" != \"$$\" ]; then echo same-session >&3; "
      "elif read line; then echo stdin-open >&3; "
      "else echo clean >&3; fi";
  ASSERT_TRUE(LaunchDetached({"/bin/sh", "-c", script, "sh", fifo}));
  EXPECT_EQ(ReadFifo(fifo), "clean\n");
  close(leaked[0]);
  close(leaked[1]);
}

TEST(DetachedProcessTest, ReportsProgramsThatCannotStart) {
  EXPECT_FALSE(LaunchDetached({}));
  EXPECT_FALSE(LaunchDetached({""}));
  EXPECT_FALSE(LaunchDetached({"quorl-no-such-program-here"}));
  EXPECT_FALSE(LaunchDetached({"/nonexistent/program", "x"}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
