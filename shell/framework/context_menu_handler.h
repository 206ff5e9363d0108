// The page's context menu. Called on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_CONTEXT_MENU_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_CONTEXT_MENU_HANDLER_H_

#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

// Where the menu was asked for and on what.
class ContextMenuParams : public virtual RefCounted {
 public:
  static RefPtr<ContextMenuParams> Create(int x, int y, const std::string& linkUrl,
                                          const std::string& pageUrl, const std::string& frameUrl,
                                          bool isEditable);
  int GetXCoord() const { return x_; }
  int GetYCoord() const { return y_; }
  std::string GetLinkUrl() const { return linkUrl_; }
  std::string GetPageUrl() const { return pageUrl_; }
  std::string GetFrameUrl() const { return frameUrl_; }
  bool IsEditable() const { return isEditable_; }

 private:
  ContextMenuParams() = default;
  int x_ = 0;
  int y_ = 0;
  std::string linkUrl_;
  std::string pageUrl_;
  std::string frameUrl_;
  bool isEditable_ = false;
};

// The items of the menu about to be shown; an empty menu is not shown.
class MenuModel : public virtual RefCounted {
 public:
  enum ItemType { kCommand, kSeparator };
  struct Item {
    ItemType type;
    int commandId;  // -1 for a separator
    std::string label;
  };
  static RefPtr<MenuModel> Create();

  bool Clear();
  int GetCount() const;
  bool AddSeparator();
  bool AddItem(int commandId, const std::string& label);
  bool Remove(int commandId);
  std::vector<Item> GetItems() const;

 private:
  MenuModel() = default;
  mutable std::mutex mutex_;
  std::vector<Item> items_;
};

// Ids of the items the framework puts into a page's menu before the handler
// sees it, and carries out itself when chosen.
enum MenuId {
  MENU_ID_BACK = 100,
  MENU_ID_FORWARD = 101,
  MENU_ID_RELOAD = 102,
  MENU_ID_UNDO = 110,
  MENU_ID_REDO = 111,
  MENU_ID_CUT = 112,
  MENU_ID_COPY = 113,
  MENU_ID_PASTE = 114,
  MENU_ID_SELECT_ALL = 116,
};

// Answers a menu the application shows itself. The first call counts.
class RunContextMenuCallback : public virtual RefCounted {
 public:
  // The item chosen.
  virtual void Continue(int commandId, uint32_t eventFlags) = 0;
  // Nothing chosen.
  virtual void Cancel() = 0;
};

class ContextMenuHandler : public virtual RefCounted {
 public:
  // Before the menu shows: add, remove or clear items of model.
  virtual void OnBeforeContextMenu(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                   RefPtr<ContextMenuParams> params, RefPtr<MenuModel> model) {}
  // Shows the menu; return true and answer through the callback (now or
  // later). False leaves the menu to the framework, which has no menu of its
  // own to show on every platform: then nothing is chosen.
  virtual bool RunContextMenu(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                              RefPtr<MenuModel> model, RefPtr<RunContextMenuCallback> callback) {
    return false;
  }
  // An item was chosen; return true when handled here.
  virtual bool OnContextMenuCommand(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                    RefPtr<ContextMenuParams> params, int commandId,
                                    uint32_t eventFlags) {
    return false;
  }
  virtual void OnContextMenuDismissed(RefPtr<Browser> browser, RefPtr<Frame> frame) {}
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_CONTEXT_MENU_HANDLER_H_
