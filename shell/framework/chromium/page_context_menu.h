// A page's context menu: the framework's items for what was clicked, the
// client's changes to them, the client showing the menu, and the chosen item
// carried out by the client or, for the framework's own items, here.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONTEXT_MENU_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONTEXT_MENU_H_

#include "shell/framework/chromium/chromium_browser.h"
#include "shell/framework/context_menu_handler.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// The framework's items: navigation on a page, editing in an editable field,
// copy for selected text.
void FillDefaultMenu(MenuModel* model, bool editable, bool selection);

// UI thread: the menu asked for in |frame| of |browser|.
void RunPageContextMenu(RefPtr<ChromiumBrowser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                        bool selection);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONTEXT_MENU_H_
