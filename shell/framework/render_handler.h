// Painting of a windowless (off-screen) browser. Called on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_RENDER_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_RENDER_HANDLER_H_

#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

class RenderHandler : public virtual RefCounted {
 public:
  // The screen rectangle of the view's root window; false: same as the view.
  virtual bool GetRootScreenRect(RefPtr<Browser> browser, Rect& rect) { return false; }
  // The view's size (x and y are 0); the page is laid out and painted at it.
  virtual bool GetViewRect(RefPtr<Browser> browser, Rect& rect) = 0;
  // A painted frame: width x height pixels, 4 bytes each in B, G, R, A order,
  // rows top to bottom without padding. The buffer is valid during the call.
  virtual void OnPaint(RefPtr<Browser> browser, PaintElementType type,
                       const std::vector<Rect>& dirtyRects, const void* buffer, int width,
                       int height) = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_RENDER_HANDLER_H_
