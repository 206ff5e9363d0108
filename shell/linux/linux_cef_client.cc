#include "shell/linux/linux_cef_client.h"

#include <QGuiApplication>
#include <QScreen>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell {

double LinuxCefClient::GetSystemDpi() {
  double dpi = 96.0;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  }
  QLOG(INFO) << "system dpi=" << dpi;
  return dpi;
}

}  // namespace quorl_authoring_tool_shell
