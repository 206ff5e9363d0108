// The window side of a browser: creation, closing, focus, input, zoom,
// painting and developer tools. Callable from any thread.
#ifndef QUORL_SHELL_FRAMEWORK_BROWSER_HOST_H_
#define QUORL_SHELL_FRAMEWORK_BROWSER_HOST_H_

#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/drag_handler.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/settings.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

class Client;

class BrowserHost : public virtual RefCounted {
 public:
  // Starts creating a browser; the client's OnAfterCreated follows on the UI
  // thread. False when the framework is not initialised.
  static bool CreateBrowser(const WindowInfo& windowInfo, RefPtr<Client> client,
                            const std::string& url, const BrowserSettings& settings);
  // Creates a browser and returns it once it exists (null on failure).
  // OnAfterCreated has run when it returns on the UI thread.
  static RefPtr<Browser> CreateBrowserSync(const WindowInfo& windowInfo, RefPtr<Client> client,
                                           const std::string& url, const BrowserSettings& settings);

  virtual RefPtr<Browser> GetBrowser() = 0;
  virtual RefPtr<Client> GetClient() = 0;

  // Asks the browser to close: without force the life-span handler's DoClose
  // is consulted first; OnBeforeClose follows on the UI thread.
  virtual void CloseBrowser(bool forceClose) = 0;
  virtual void SetFocus(bool focus) = 0;
  // The browser's own native window (hosted in WindowInfo::parent_window);
  // 0 for a windowless browser or before the window exists.
  virtual WindowHandle GetWindowHandle() = 0;
  virtual bool IsWindowRenderingDisabled() = 0;

  // The host window is being moved or resized (pop-ups of the page close).
  virtual void NotifyMoveOrResizeStarted() = 0;
  // The view size changed: windowless browsers ask GetViewRect again,
  // windowed ones follow their host window's size.
  virtual void WasResized() = 0;
  // The host window was minimised (true) or shown again (false): a hidden
  // browser's window takes no room and shows nothing; shown again it fills
  // its host.
  virtual void WasHidden(bool hidden) {}
  // Asks for a new paint of a windowless browser (OnPaint follows).
  virtual void Invalidate(PaintElementType type) = 0;

  // Zoom levels are steps of a factor 1.2: 0 is 100 %, 1 is 120 %, -1 is 83 %.
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;

  // Input as if typed or clicked in the page; positions in view coordinates.
  virtual void SendKeyEvent(const KeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouseUp,
                                   int clickCount) = 0;
  virtual void SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) = 0;
  virtual void SendMouseWheelEvent(const MouseEvent& event, int deltaX, int deltaY) = 0;

  // A drag from another program over the browser's view (view coordinates),
  // as the desktop's drag-and-drop reports it to the host window. Enter asks
  // the client's drag handler first and returns false when the drag is
  // refused; over, leave and drop follow an accepted enter.
  virtual bool DragTargetDragEnter(RefPtr<DragData> dragData, const MouseEvent& event,
                                   DragOperationsMask allowedOps) {
    return false;
  }
  virtual void DragTargetDragOver(const MouseEvent& event, DragOperationsMask allowedOps) {}
  virtual void DragTargetDragLeave() {}
  virtual void DragTargetDrop(const MouseEvent& event) {}

  // Opens (or brings up) the developer tools for this browser in their own
  // window; inspectElementAt (-1, -1) inspects nothing in particular.
  virtual void ShowDevTools(const WindowInfo& windowInfo, RefPtr<Client> client,
                            const BrowserSettings& settings, const Point& inspectElementAt) = 0;
  virtual void CloseDevTools() = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_BROWSER_HOST_H_
