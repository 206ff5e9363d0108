// The developer toolbar: a 30-pixel strip above the browser with navigation
// buttons, the address box, the automation controls and the automation status
// line, each at its fixed position. It only reports what the user does; the
// main window acts on it.
#ifndef QUORL_SHELL_LINUX_DEVELOPER_TOOLBAR_H_
#define QUORL_SHELL_LINUX_DEVELOPER_TOOLBAR_H_

#include <QIcon>
#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quorl_authoring_tool_shell {

// Control ids (the command each control sends).
enum ToolbarControlId {
  kBackButton = 200,
  kForwardButton = 201,
  kStopButton = 203,
  kReloadButton = 204,
  kAddressBox = 205,
  kSettingsButton = 206,
  kScriptList = 207,
  kPlayButton = 208,
  kRecordButton = 209,
  kOpenLogButton = 210,
  kStatusLine = 211,
};

// EnableButtons mask bits.
enum ToolbarButtonMask : unsigned {
  kMaskScriptList = 0x1,
  kMaskRecordButton = 0x10,
  kMaskSettingsButton = 0x100,
  kMaskOpenLogButton = 0x1000,
  kMaskPlayButton = 0x10000,
};

inline constexpr int kToolbarHeight = 30;
// The address box loads at most this many characters of its first line.
inline constexpr int kAddressMaxCharacters = 259;

// What Enter in the address box loads: the first line of the text, cut to
// kAddressMaxCharacters UTF-16 units. Empty when there is nothing to load.
QString AddressToLoad(const QString& text);

class DeveloperToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit DeveloperToolbar(QWidget* parent = nullptr);

  // The control with that id (tests, and the main window's enabling).
  QWidget* Control(int id) const;

  void SetAddressText(const QString& url);
  void SetStatusText(const QString& text);
  void EnableButtons(bool enable, unsigned mask);
  void EnableNavigation(bool enable);
  void ShowPlaying(bool playing);
  void ShowRecording(bool recording);
  // Replaces the script list with names (already sorted) and selects the first.
  void FillScriptList(const std::vector<std::string>& names);
  // The selected script name; empty when nothing is selected.
  std::string SelectedScript() const;
  // Key of the icon a button shows now ("play", "stop", ...), for tests.
  QString IconName(int id) const;

 signals:
  // A button was clicked (ids 200-210 except the address box and the list).
  void commandTriggered(int id);
  // Enter in the address box, with the address to load.
  void addressEntered(const QString& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* AddButton(int id, int x, const char* icon, const QString& tip);
  void SetIcon(int id, const char* icon);

  std::map<int, QWidget*> controls_;
  std::map<int, QString> icon_names_;
  QLineEdit* address_ = nullptr;
  QComboBox* scripts_ = nullptr;
  QLabel* status_ = nullptr;
  QString status_text_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_DEVELOPER_TOOLBAR_H_
