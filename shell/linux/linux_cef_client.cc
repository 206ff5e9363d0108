/*
 * Implements the browser client's Qt side: the DPI is read from the primary screen, and the page's
 * context menu is built as a self-deleting QMenu from the model's items. Each item and the menu's
 * closing answer through the shared callback.
 */
#include "shell/linux/linux_cef_client.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaObject>
#include <QScreen>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell {

double LinuxCefClient::GetSystemDpi() {
  double dpi = 96.0;
  // Only a GUI application has screens to ask; otherwise the default of 96 stays.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  }
  QLOG(INFO) << "system dpi=" << dpi;
  return dpi;
}

bool LinuxCefClient::RunContextMenu(framework::RefPtr<framework::Browser> browser,
                                    framework::RefPtr<framework::Frame> frame,
                                    framework::RefPtr<framework::ContextMenuParams> params,
                                    framework::RefPtr<framework::MenuModel> model,
                                    framework::RefPtr<framework::RunContextMenuCallback> callback) {
  // False tells the caller that no menu was shown; this happens without a model, without a
  // callback, or without a widget application.
  if (!model || !callback || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  auto* menu = new QMenu();
  // The menu deletes itself once closed, so nothing else has to own it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const framework::MenuModel::Item& item : model->GetItems()) {
    if (item.type == framework::MenuModel::kSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item.label));
    const int id = item.commandId;
    // Each action captures its own command id and passes it to Continue with 0 as the second
    // argument.
    QObject::connect(action, &QAction::triggered, menu, [callback, id] {
      QLOG(INFO) << "Context menu item chosen: " << id;
      callback->Continue(id, 0);
    });
  }
  // A menu closes before its chosen item reports: "nothing chosen" waits a turn.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [callback] {
    // A chosen item therefore calls Continue and then Cancel on the callback, while a click
    // outside the menu calls Cancel only.
    QMetaObject::invokeMethod(qApp, [callback] { callback->Cancel(); }, Qt::QueuedConnection);
  });
  QLOG(INFO) << "Context menu shown with " << model->GetCount() << " items";
  // popup does not block, so true is returned before any choice is made.
  menu->popup(QCursor::pos());
  return true;
}

}  // namespace quorl_authoring_tool_shell
