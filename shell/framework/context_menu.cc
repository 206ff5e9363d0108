/*
 * Builds the fixed parameter object of a context menu and the item list a handler edits before the
 * menu is shown. Each model accessor takes the model's mutex, and GetItems hands back a copy, so
 * edits after the call do not reach it.
 */
#include <algorithm>

#include "shell/framework/context_menu_handler.h"

namespace quorl_authoring_tool_shell::framework {

RefPtr<ContextMenuParams> ContextMenuParams::Create(int x, int y, const std::string& linkUrl,
                                                    const std::string& pageUrl,
                                                    const std::string& frameUrl, bool isEditable) {
  // The constructor is private, so the fields are filled here one by one; once returned, the
  // object only has getters.
  RefPtr<ContextMenuParams> params(new ContextMenuParams);
  params->x_ = x;
  params->y_ = y;
  params->linkUrl_ = linkUrl;
  params->pageUrl_ = pageUrl;
  params->frameUrl_ = frameUrl;
  params->isEditable_ = isEditable;
  return params;
}

RefPtr<MenuModel> MenuModel::Create() { return RefPtr<MenuModel>(new MenuModel); }

bool MenuModel::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.clear();
  return true;
}

int MenuModel::GetCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(items_.size());
}

bool MenuModel::AddSeparator() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back({kSeparator, -1, std::string()});
  return true;
}

// There is no duplicate check: adding id 5 twice gives two items, and one Remove(5) drops only the
// first.
bool MenuModel::AddItem(int commandId, const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back({kCommand, commandId, label});
  return true;
}

bool MenuModel::Remove(int commandId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const Item& item) { return item.type == kCommand && item.commandId == commandId; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

std::vector<MenuModel::Item> MenuModel::GetItems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_;
}

}  // namespace quorl_authoring_tool_shell::framework
