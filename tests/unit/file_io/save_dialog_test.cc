// The save dialog itself (Qt, off screen): a name typed without an extension
// gets the initial path's extension before the dialog asks about replacing an
// existing file, and "All files" shows names without a dot. A timer plays the
// user; every wait ends at a deadline.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;

QApplication* Application() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "save_dialog_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return application;
}

template <typename T>
T* OpenWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
  }
  return nullptr;
}

// Plays the user of one save dialog: once the folder shows rows names, types
// name, accepts, and answers a replace question with yes (recording its
// text). Gives up (rejecting whatever is open) at the deadline.
class SaveDialogUser : public QObject {
 public:
  SaveDialogUser(QString name, int rows) : name_(std::move(name)), rows_(rows) {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start();
  }
  QString question;
  QStringList listed;  // names the dialog offered (not greyed out)

 private:
  void Step() {
    if (clock_.elapsed() > 20000) {
      if (auto* box = OpenWidget<QMessageBox>()) box->reject();
      if (auto* dialog = OpenWidget<QFileDialog>()) dialog->reject();
      return;
    }
    if (auto* box = OpenWidget<QMessageBox>()) {
      question = box->text();
      box->button(QMessageBox::Yes)->click();
      return;
    }
    auto* dialog = OpenWidget<QFileDialog>();
    if (!dialog || accepted_) return;
    auto* view = dialog->findChild<QListView*>("listView");
    if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < rows_) return;  // still listing
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return;
    // The dialog may still put its own selection into the field after the
    // folder is listed: the name is accepted once it stayed typed a moment.
    if (edit->text() != name_) {
      // As a user who types a new name: the preselected file is let go.
      view->selectionModel()->clear();
      edit->setText(name_);
      return;
    }
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      // A name the filter does not match may be listed, greyed out.
      const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
      if (view->model()->flags(index) & Qt::ItemIsEnabled) listed << index.data().toString();
    }
    accepted_ = true;
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  }

  QString name_;
  int rows_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool accepted_ = false;
};

TEST(SaveDialogTest, TypedNameGetsTheExtensionBeforeTheReplaceQuestion) {
  Application();
  TempFolder folder;
  WriteBytes(folder / "index.html", "existing");
  WriteBytes(folder / "page.html", "the document");
  WriteBytes(folder / "README", "no dot");
  ManagerPtr io = MakeManager();
  SaveDialogUser user("index", 2);  // the html filter shows the two pages
  std::string chosen;
  const std::vector<file_io::FileType> types = {{"html files", {"html"}}, {"All files", {"*"}}};
  ASSERT_TRUE(io->ShowSaveDialog(folder / "page.html", "Save as", types, &chosen));
  EXPECT_EQ(chosen, folder / "index.html");
  EXPECT_TRUE(user.question.contains("index.html")) << user.question.toStdString();
  EXPECT_EQ(ReadBytes(folder / "index.html"), "existing") << "the dialog only asks; nothing is written";
}

TEST(SaveDialogTest, AllFilesShowsNamesWithoutADot) {
  Application();
  TempFolder folder;
  WriteBytes(folder / "index.html", "x");
  WriteBytes(folder / "README", "no dot");
  WriteBytes(folder / "style.css", "y");
  ManagerPtr io = MakeManager();
  SaveDialogUser user("new-name.txt", 3);
  std::string chosen;
  ASSERT_TRUE(io->ShowSaveDialog(folder / "README", "Save as", {{"All files", {"*"}}}, &chosen));
  EXPECT_EQ(chosen, folder / "new-name.txt");
  user.listed.sort();
  EXPECT_EQ(user.listed, (QStringList{"README", "index.html", "style.css"}));
  EXPECT_TRUE(user.question.isEmpty());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
