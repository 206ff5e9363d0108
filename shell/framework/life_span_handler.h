// Creation, pop-ups and closing of browsers.
#ifndef QUORL_SHELL_FRAMEWORK_LIFE_SPAN_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_LIFE_SPAN_HANDLER_H_

#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/settings.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

class Client;

class LifeSpanHandler : public virtual RefCounted {
 public:
  // IO thread, before a page opens a pop-up (window.open, target=_blank) and
  // before anything of it loads. Return true to refuse it. The handler may
  // change the window info, client and settings the pop-up gets (by default
  // the opener's client), and set *noJavascriptAccess.
  virtual bool OnBeforePopup(RefPtr<Browser> browser, RefPtr<Frame> frame,
                             const std::string& targetUrl, const std::string& targetFrameName,
                             WindowOpenDisposition targetDisposition, bool userGesture,
                             const PopupFeatures& popupFeatures, WindowInfo& windowInfo,
                             RefPtr<Client>& client, BrowserSettings& settings,
                             bool* noJavascriptAccess) {
    return false;
  }
  // UI thread, once the browser exists.
  virtual void OnAfterCreated(RefPtr<Browser> browser) {}
  // UI thread, when the browser is asked to close (CloseBrowser without force,
  // or the page or the user closing it). Return false to let it close.
  virtual bool DoClose(RefPtr<Browser> browser) { return false; }
  // UI thread, last call for the browser; it must not be used afterwards.
  virtual void OnBeforeClose(RefPtr<Browser> browser) {}
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_LIFE_SPAN_HANDLER_H_
