/*
 * Checks that a live ShutdownSignals object turns SIGTERM, SIGHUP and SIGINT into
 * shutdownRequested signals carrying the signal number, delivered on the Qt event loop in the
 * order they were raised, and that destroying the object restores the default action.
 */
#include "shell/linux/shutdown_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <vector>

namespace quorl_authoring_tool_shell {
namespace {

TEST(ShutdownSignalsTest, TermHupAndIntBecomeShutdownRequests) {
  int argc = 1;
  char name[] = "shell_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::vector<int> received;
  {
    // Scoped so the object is destroyed before the handler check below.
    ShutdownSignals notices;
    ASSERT_TRUE(notices.IsInstalled());
    QObject::connect(&notices, &ShutdownSignals::shutdownRequested, [&](int number) {
      received.push_back(number);
      // The loop quits once all three have arrived; the ten-second timer ends it if one never
      // does.
      if (received.size() == 3) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    raise(SIGTERM);
    raise(SIGHUP);
    raise(SIGINT);
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);  // deadline
    app.exec();
  }
  EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
  // Once the object is gone the default actions are back.
  struct sigaction action = {};
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
