#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

#include "shell/linux/platform_utils.h"

namespace quorl_authoring_tool_shell {
namespace {

// Runs the event loop until the clipboard changes or 30 s pass.
void WaitForClipboardChange() {
  QEventLoop loop;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(ClipboardTest, CopiesTextOnTheUiThread) {
  PlatformUtils utils;
  utils.CopyTextToClipboard("no application yet");  // nothing to copy to: no effect

  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "platform_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();

  utils.CopyTextToClipboard("caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(clipboard->text().toStdString(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  utils.CopyTextToClipboard("");
  EXPECT_EQ(clipboard->text().toStdString(), "caf\xC3\xA9 \xF0\x9F\x98\x80") << "empty text is ignored";

  // From another thread the copy is handed to the UI thread.
  std::thread worker([&utils] { utils.CopyTextToClipboard("from a worker"); });
  worker.join();
  WaitForClipboardChange();
  EXPECT_EQ(clipboard->text().toStdString(), "from a worker");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
