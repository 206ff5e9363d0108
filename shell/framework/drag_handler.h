// Drags entering a browser's page. Called on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_DRAG_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_DRAG_HANDLER_H_

#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

// What is being dragged: files (local paths), a link, or page content.
class DragData : public virtual RefCounted {
 public:
  static RefPtr<DragData> Create();

  bool IsLink() const;
  bool IsFragment() const;
  bool IsFile() const;
  std::string GetLinkURL() const;
  std::string GetFragmentText() const;
  // The first file's path, "" when none.
  std::string GetFileName() const;
  // All file paths, in the order the drag gives them; false when none.
  bool GetFileNames(std::vector<std::string>& names) const;

  void SetLinkURL(const std::string& url);
  void SetFragmentText(const std::string& text);
  void AddFile(const std::string& path);

 private:
  DragData() = default;
  mutable std::mutex mutex_;
  std::string linkUrl_;
  std::string fragmentText_;
  std::vector<std::string> files_;
};

class DragHandler : public virtual RefCounted {
 public:
  // Return true to refuse the drag; false lets the page handle it.
  virtual bool OnDragEnter(RefPtr<Browser> browser, RefPtr<DragData> dragData, uint32_t mask) {
    return false;
  }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_DRAG_HANDLER_H_
