/*
 * Builds a page's context menu, lets the client edit and show it, and carries out the chosen
 * command. RunPageContextMenu fills a model with FillDefaultMenu and passes it to the client's
 * OnBeforeContextMenu. It then hands the model to RunContextMenu with a MenuCallback. Whatever
 * thread the client answers on, the choice is reposted to TID_UI; there the client may handle the
 * command itself, or else RunDefaultCommand navigates or sends a key event with the editing
 * command on the page's session. OnContextMenuDismissed follows each Continue or Cancel.
 */
#include "shell/framework/chromium/page_context_menu.h"

#include <functional>
#include <mutex>

#include "shell/core/logging.h"
#include "shell/framework/chromium/chromium_instance.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// The editing command of a menu item, as the page's editor names it.
const char* EditingCommand(int command_id) {
  // Unlisted ids return null, so only these six reach the page's editor.
  switch (command_id) {
    case MENU_ID_UNDO: return "undo";
    case MENU_ID_REDO: return "redo";
    case MENU_ID_CUT: return "cut";
    case MENU_ID_COPY: return "copy";
    case MENU_ID_PASTE: return "paste";
    case MENU_ID_SELECT_ALL: return "selectAll";
    default: return nullptr;
  }
}

void RunDefaultCommand(RefPtr<ChromiumBrowser> browser, int command_id) {
  switch (command_id) {
    // Navigation items act on the browser directly and need no key event.
    case MENU_ID_BACK: browser->GoBack(); return;
    case MENU_ID_FORWARD: browser->GoForward(); return;
    case MENU_ID_RELOAD: browser->Reload(); return;
    default: break;
  }
  const char* command = EditingCommand(command_id);
  if (!command) return;
  // A key event carrying only the editor command does what the menu item says.
  for (const char* type : {"rawKeyDown", "keyUp"}) {
    Json::Value params;
    params["type"] = type;
    if (std::string(type) == "rawKeyDown") params["commands"].append(command);
    browser->instance()->client()->Send("Input.dispatchKeyEvent", params, browser->session_id());
  }
}

// The client's answer to a menu it shows, taken once.
class MenuCallback : public RunContextMenuCallback {
 public:
  explicit MenuCallback(std::function<void(int command_id)> chosen) : chosen_(std::move(chosen)) {}
  // Destroying the callback without an answer drops the function unrun, so neither the command nor
  // the dismissal notice happens.
  ~MenuCallback() override { Take(); }
  void Continue(int command_id, uint32_t) override {
    if (auto chosen = Take()) chosen(command_id);
  }
  void Cancel() override {
    if (auto chosen = Take()) chosen(-1);
  }

 private:
  // Swapping the function out under the lock lets the first Continue or Cancel win; later calls,
  // from any thread, find it empty and do nothing.
  std::function<void(int)> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::function<void(int)> chosen;
    chosen.swap(chosen_);
    return chosen;
  }
  std::mutex mutex_;
  std::function<void(int)> chosen_;
};

}  // namespace

// Exactly one of three layouts is used: editable wins over selection, and navigation appears only
// when neither holds.
void FillDefaultMenu(MenuModel* model, bool editable, bool selection) {
  if (editable) {
    model->AddItem(MENU_ID_UNDO, "Undo");
    model->AddItem(MENU_ID_REDO, "Redo");
    model->AddSeparator();
    model->AddItem(MENU_ID_CUT, "Cut");
    model->AddItem(MENU_ID_COPY, "Copy");
    model->AddItem(MENU_ID_PASTE, "Paste");
    model->AddSeparator();
    model->AddItem(MENU_ID_SELECT_ALL, "Select All");
  } else if (selection) {
    model->AddItem(MENU_ID_COPY, "Copy");
  } else {
    model->AddItem(MENU_ID_BACK, "Back");
    model->AddItem(MENU_ID_FORWARD, "Forward");
    model->AddSeparator();
    model->AddItem(MENU_ID_RELOAD, "Reload");
  }
}

void RunPageContextMenu(RefPtr<ChromiumBrowser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                        bool selection) {
  // Nothing is shown for a closed browser or one without window rendering.
  if (browser->closed() || browser->IsWindowRenderingDisabled()) return;
  RefPtr<Client> client = browser->GetClient();
  RefPtr<ContextMenuHandler> handler = client ? client->GetContextMenuHandler() : nullptr;
  if (!handler) return;  // the framework has no menu of its own to show
  RefPtr<MenuModel> model = MenuModel::Create();
  FillDefaultMenu(model.get(), params->IsEditable(), selection);
  // The client may add, remove or change items before the count is checked.
  handler->OnBeforeContextMenu(browser, frame, params, model);
  if (model->GetCount() == 0) return;  // an empty menu is not shown
  RefPtr<RunContextMenuCallback> callback(new MenuCallback([browser, frame, params, handler](int command_id) {
    // Chosen items are carried out on the UI thread, whenever the client answers.
    PostTask(TID_UI, [browser, frame, params, handler, command_id] {
      // -1 marks a cancel. When the client's OnContextMenuCommand returns false, the framework's
      // default runs, and it ignores ids it does not know.
      if (command_id >= 0 && !browser->closed() &&
          !handler->OnContextMenuCommand(browser, frame, params, command_id, 0))
        RunDefaultCommand(browser, command_id);
      handler->OnContextMenuDismissed(browser, frame);
    });
  }));
  // A false return means the client will not answer, so the callback is cancelled here, which
  // still posts the dismissal.
  if (!handler->RunContextMenu(browser, frame, params, model, callback)) {
    QLOG(WARNING) << "Context menu not shown: the application shows none";
    callback->Cancel();
  }
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
