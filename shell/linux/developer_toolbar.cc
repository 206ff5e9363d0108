/*
 * Builds the developer toolbar from controls at fixed positions and records each one in controls_
 * under its id. Button clicks become commandTriggered, and Enter in the address box becomes
 * addressEntered. The main window drives the toolbar back through the setters, which change
 * enabled states, icons, the script list and the status line. The status label is the only control
 * that follows the widget's width, so its full text is kept in status_text_ for every resize to
 * elide it again.
 */
#include "shell/linux/developer_toolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

namespace quorl_authoring_tool_shell {

namespace {

constexpr int kControlTop = 3;
constexpr int kControlHeight = 24;
constexpr int kButtonWidth = 28;
// Buttons sit 31 pixels apart (28 wide plus a 3-pixel gap); the last one, at 885, ends at 913, so
// the status line starts 6 pixels after it.
constexpr int kStatusLeft = 919;
// The status line keeps a 3-pixel margin on the right.
constexpr int kStatusRightMargin = 3;

QIcon LoadIcon(const char* name) {
  QIcon icon;
  icon.addFile(QStringLiteral(":/quorl/icons/%1.svg").arg(QLatin1String(name)), QSize(16, 16));
  return icon;
}

// The status line shows as much of its text as fits, with an ellipsis at the end.
void ShowElided(QLabel* label, const QString& text) {
  // Two pixels are kept free of text, and the clamp keeps the width passed to elidedText from
  // going negative.
  const int width = std::max(0, label->width() - 2);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
  label->setToolTip(text);
}

}  // namespace

QString AddressToLoad(const QString& text) {
  qsizetype end = text.size();
  // Example: "example.org\nmore" stops at index 11 and yields "example.org"; a single
  // 300-character line is cut to its first 259 units.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QChar('\n') || text[i] == QChar('\r')) {
      end = i;
      break;
    }
  }
  return text.left(std::min<qsizetype>(end, kAddressMaxCharacters));
}

DeveloperToolbar::DeveloperToolbar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kToolbarHeight);
  setAutoFillBackground(true);
  setPalette(QApplication::palette("QToolBar"));
  const QFont menuFont = QApplication::font("QMenu");

  AddButton(kBackButton, 3, "back", tr("Back"));
  AddButton(kForwardButton, 34, "forward", tr("Forward"));
  AddButton(kStopButton, 65, "stop_loading", tr("Stop"));
  AddButton(kReloadButton, 96, "reload", tr("Reload"));

  address_ = new QLineEdit(this);
  address_->setGeometry(127, kControlTop, 400, kControlHeight);
  address_->setFont(menuFont);
  address_->setObjectName(QStringLiteral("control_%1").arg(kAddressBox));
  address_->installEventFilter(this);
  controls_[kAddressBox] = address_;

  AddButton(kSettingsButton, 539, "settings", tr("Settings"));

  scripts_ = new QComboBox(this);
  scripts_->setGeometry(570, kControlTop, 250, kControlHeight);
  scripts_->setFont(menuFont);
  scripts_->setObjectName(QStringLiteral("control_%1").arg(kScriptList));
  controls_[kScriptList] = scripts_;

  AddButton(kPlayButton, 823, "play", tr("Play the selected script"));
  AddButton(kRecordButton, 854, "record", tr("Record a script"));
  AddButton(kOpenLogButton, 885, "open_log", tr("Open the browser log"));

  status_ = new QLabel(this);
  status_->setFont(menuFont);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_->setObjectName(QStringLiteral("control_%1").arg(kStatusLine));
  // With a 1200-pixel toolbar the label is 1200 - 919 - 3 = 278 wide; below 922 pixels it
  // collapses to 0 instead of going negative.
  status_->setGeometry(kStatusLeft, kControlTop, std::max(0, width() - kStatusLeft - kStatusRightMargin),
                       kControlHeight);
  controls_[kStatusLine] = status_;
}

QToolButton* DeveloperToolbar::AddButton(int id, int x, const char* icon, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setGeometry(x, kControlTop, kButtonWidth, kControlHeight);
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setObjectName(QStringLiteral("control_%1").arg(id));
  // Buttons never take keyboard focus, so clicking one leaves focus where it was, such as in the
  // address box.
  button->setFocusPolicy(Qt::NoFocus);
  controls_[id] = button;
  SetIcon(id, icon);
  // id is captured by value, so each button always reports its own id.
  connect(button, &QToolButton::clicked, this, [this, id] { emit commandTriggered(id); });
  return button;
}

void DeveloperToolbar::SetIcon(int id, const char* icon) {
  // qobject_cast yields null for any control that is not a tool button, so such ids are ignored
  // and no icon name is recorded for them.
  auto* button = qobject_cast<QToolButton*>(Control(id));
  if (!button) return;
  button->setIcon(LoadIcon(icon));
  icon_names_[id] = QString::fromLatin1(icon);
}

QWidget* DeveloperToolbar::Control(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QString DeveloperToolbar::IconName(int id) const {
  auto found = icon_names_.find(id);
  return found == icon_names_.end() ? QString() : found->second;
}

void DeveloperToolbar::SetAddressText(const QString& url) {
  // An empty url leaves the current text in place.
  if (!url.isEmpty()) address_->setText(url);
}

void DeveloperToolbar::SetStatusText(const QString& text) {
  // The full text is stored because the label may hold only its elided form; resizeEvent redraws
  // from this copy.
  status_text_ = text;
  ShowElided(status_, text);
}

void DeveloperToolbar::EnableButtons(bool enable, unsigned mask) {
  // Example: mask 0x10001 matches only kMaskScriptList and kMaskPlayButton, so only the script
  // list and the Play button change; navigation controls are never touched here.
  const std::pair<unsigned, int> bits[] = {
      {kMaskScriptList, kScriptList},   {kMaskRecordButton, kRecordButton}, {kMaskSettingsButton, kSettingsButton},
      {kMaskOpenLogButton, kOpenLogButton}, {kMaskPlayButton, kPlayButton},
  };
  for (const auto& [bit, id] : bits) {
    if (mask & bit) Control(id)->setEnabled(enable);
  }
}

void DeveloperToolbar::EnableNavigation(bool enable) {
  for (int id : {kBackButton, kForwardButton, kStopButton, kReloadButton, kAddressBox}) {
    Control(id)->setEnabled(enable);
  }
}

void DeveloperToolbar::ShowPlaying(bool playing) { SetIcon(kPlayButton, playing ? "stop" : "play"); }

void DeveloperToolbar::ShowRecording(bool recording) { SetIcon(kRecordButton, recording ? "stop" : "record"); }

void DeveloperToolbar::FillScriptList(const std::vector<std::string>& names) {
  scripts_->clear();
  for (const std::string& name : names) scripts_->addItem(QString::fromStdString(name));
  // An empty list leaves no selection, so SelectedScript then returns an empty string.
  if (scripts_->count() > 0) scripts_->setCurrentIndex(0);
}

std::string DeveloperToolbar::SelectedScript() const {
  return scripts_->currentIndex() < 0 ? std::string() : scripts_->currentText().toStdString();
}

void DeveloperToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  status_->setGeometry(kStatusLeft, kControlTop, std::max(0, width() - kStatusLeft - kStatusRightMargin),
                       kControlHeight);
  // Eliding from status_text_ rather than from the label's current text lets a widened toolbar
  // show text that was cut off earlier.
  ShowElided(status_, status_text_);
}

bool DeveloperToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == address_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const QString url = AddressToLoad(address_->text());
      // Only a non-empty address consumes the key: returning true keeps the key press from
      // reaching the address box, while an empty one falls through to the default handling.
      if (!url.isEmpty()) {
        emit addressEntered(url);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorl_authoring_tool_shell
