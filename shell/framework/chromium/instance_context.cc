/*
 * Keeps one instance's browsers in a mutex-guarded map, so any thread may add, find, remove or
 * take them, and wraps tracked frames as framework frames.
 */
#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

void BrowserRegistry::Add(RefPtr<ChromiumBrowser> browser) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second browser with the same id replaces the first.
  browsers_[browser->browser_id()] = browser;
}

RefPtr<ChromiumBrowser> BrowserRegistry::Find(int browser_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = browsers_.find(browser_id);
  return it == browsers_.end() ? nullptr : it->second;
}

RefPtr<ChromiumBrowser> BrowserRegistry::Remove(int browser_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end()) return nullptr;
  RefPtr<ChromiumBrowser> browser = it->second;
  browsers_.erase(it);
  return browser;
}

// Copies every browser out and empties the map under one lock, so a concurrent Add lands either in
// the result or in the emptied map.
std::vector<RefPtr<ChromiumBrowser>> BrowserRegistry::TakeAll() {
  std::vector<RefPtr<ChromiumBrowser>> all;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [id, browser] : browsers_) all.push_back(browser);
  browsers_.clear();
  return all;
}

RefPtr<Frame> MakeFrame(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame) {
  return RefPtr<Frame>(new ChromiumFrame(browser, frame.id, frame.frame_id, frame.is_main));
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
