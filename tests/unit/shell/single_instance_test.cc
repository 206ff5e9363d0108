/*
 * Tests the single-instance parts in a fresh temporary folder for each test: FileLock's lock on a
 * shared lock file, GetInstanceFolder's use of XDG_RUNTIME_DIR, and the local socket through which
 * a second launch reaches the running one. SendToRunningInstance connects and sends a template
 * path. InstanceServer adopts the listening socket and reports each launch as templateReceived and
 * frontRequested on the Qt event loop.
 */
#include "shell/linux/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "shell/linux/instance_message.h"
#include "shell/linux/instance_server.h"

namespace quorl_authoring_tool_shell {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array, which then
    // holds the folder name.
    char pattern[] = "/tmp/quorl-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

TEST_F(SingleInstanceTest, SecondLockHolderIsTold) {
  const std::string path = folder_ + "/instance.lock";
  FileLock first;
  bool heldElsewhere = true;
  // heldElsewhere starts true so the check shows that taking a free lock clears it.
  ASSERT_TRUE(first.TryAcquire(path, &heldElsewhere));
  EXPECT_FALSE(heldElsewhere);
  EXPECT_TRUE(first.IsHeld());

  FileLock second;
  // A lock held by another FileLock still returns true: the call itself succeeded, and
  // heldElsewhere reports the other holder.
  ASSERT_TRUE(second.TryAcquire(path, &heldElsewhere));
  EXPECT_TRUE(heldElsewhere);
  EXPECT_FALSE(second.IsHeld());

  first.Release();
  // Once the first holder releases it, the FileLock that was refused can take the lock.
  ASSERT_TRUE(second.TryAcquire(path, &heldElsewhere));
  EXPECT_FALSE(heldElsewhere);
  EXPECT_TRUE(second.IsHeld());
}

TEST_F(SingleInstanceTest, InstanceFolderPrefersPrivateRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string previous = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  std::string out;
  EXPECT_TRUE(GetInstanceFolder(&out));
  EXPECT_EQ(out, folder_);
  // A runtime folder that is a symbolic link is not trusted.
  const std::string link = folder_ + "/link";
  ASSERT_EQ(symlink(folder_.c_str(), link.c_str()), 0);
  setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
  EXPECT_TRUE(GetInstanceFolder(&out));
  // Only shows that the link itself is not returned; which folder is used instead is not checked.
  EXPECT_NE(out, link);
  // The variable is restored or removed so later tests see the original environment.
  if (saved) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SingleInstanceTest, SecondLaunchDeliversTemplateAndFrontRequest) {
  int argc = 1;
  char name[] = "shell_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  const std::string socketPath = folder_ + "/" + kMainWindowClassName;
  // The socket listens before the event loop runs; a launch that arrives in
  // between waits in the backlog.
  const int listening = CreateListeningSocket(socketPath);
  ASSERT_GE(listening, 0);
  // The send runs on its own thread so it can be pending while this thread sets up the server and
  // runs the event loop.
  auto sender = std::async(std::launch::async, [&] {
    return SendToRunningInstance(socketPath, "/home/ann/My Templates/a b.html", 10000);
  });

  // A client that connects and sends garbage is dropped without holding up others.
  const int garbage = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes at most sizeof(sun_path) - 1 bytes into the zeroed address, so sun_path stays
  // terminated.
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  // The connection succeeds before any accept because the socket is already listening.
  ASSERT_EQ(connect(garbage, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(write(garbage, "XYZ", 3), 3);

  InstanceServer server;
  ASSERT_TRUE(server.Adopt(listening));
  std::vector<QString> templates;
  int fronts = 0;
  QObject::connect(&server, &InstanceServer::templateReceived, [&](const QString& path) { templates.push_back(path); });
  // Quitting on the front request ends the loop; the checks below then expect exactly one template
  // and one front request.
  QObject::connect(&server, &InstanceServer::frontRequested, [&] {
    ++fronts;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
  });
  QTimer::singleShot(10000, &app, &QCoreApplication::quit);  // deadline
  app.exec();

  EXPECT_TRUE(sender.get());
  EXPECT_EQ(fronts, 1);
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_EQ(templates[0].toStdString(), "/home/ann/My Templates/a b.html");
  close(garbage);
}

TEST_F(SingleInstanceTest, SendWithoutRunningInstanceFails) {
  // Nothing listens at this path, so the send fails.
  EXPECT_FALSE(SendToRunningInstance(folder_ + "/nobody", "/x.html", 2000));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
