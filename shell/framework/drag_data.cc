/*
 * Holds what a drag carries: a link URL, page text and a list of file paths, all guarded by one
 * mutex so setters and getters may run on different threads. A kind counts as present whenever its
 * value is non-empty.
 */
#include "shell/framework/drag_handler.h"

namespace quorl_authoring_tool_shell::framework {

RefPtr<DragData> DragData::Create() { return RefPtr<DragData>(new DragData); }

bool DragData::IsLink() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting the link back to "" makes IsLink false again; link, fragment and files may all be set
  // at once.
  return !linkUrl_.empty();
}

bool DragData::IsFragment() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !fragmentText_.empty();
}

bool DragData::IsFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !files_.empty();
}

std::string DragData::GetLinkURL() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkUrl_;
}

std::string DragData::GetFragmentText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fragmentText_;
}

std::string DragData::GetFileName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.empty() ? std::string() : files_.front();
}

bool DragData::GetFileNames(std::vector<std::string>& names) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (files_.empty()) return false;
  // On false, names is left untouched rather than cleared.
  names = files_;
  return true;
}

void DragData::SetLinkURL(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  linkUrl_ = url;
}

void DragData::SetFragmentText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  fragmentText_ = text;
}

void DragData::AddFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Paths are appended as given, without removing duplicates.
  files_.push_back(path);
}

}  // namespace quorl_authoring_tool_shell::framework
