/*
 * Implements Browser for one Chromium page target. Navigation, input, focus and zoom are sent
 * through the owning ChromiumInstance's protocol client with the browser's session id, and frame
 * queries are read from the instance's tracker by browser id. The browser keeps its own state
 * between calls: an atomic closed flag, the last pointer position, the zoom level, the tools
 * window and the state of a drag from another program. Each has its own mutex or is atomic, since
 * calls arrive on any thread. ChromiumFrame holds only a frame id and looks it up on every call,
 * so a frame that has gone answers empty or invalid instead of stale.
 */
#include "shell/framework/chromium/chromium_browser.h"

#include <cmath>

#include "shell/core/logging.h"
#include "shell/framework/app.h"
#include "shell/framework/chromium/chromium_instance.h"
#include "shell/framework/chromium/devtools_window.h"
#include "shell/framework/chromium/input_events.h"
#include "shell/framework/chromium/x11_embedder.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// ---- ChromiumBrowser ----

ChromiumBrowser::ChromiumBrowser(ChromiumInstance* instance, int browser_id, std::string target_id,
                                 std::string session_id, RefPtr<Client> client, bool popup,
                                 bool windowless)
    : instance_(instance),
      browser_id_(browser_id),
      target_id_(std::move(target_id)),
      session_id_(std::move(session_id)),
      client_(std::move(client)),
      popup_(popup),
      windowless_(windowless) {}

ChromiumBrowser::~ChromiumBrowser() = default;  // the tools window (if any) closes with it

void ChromiumBrowser::set_embedder(std::shared_ptr<X11Embedder> embedder) {
  embedder_ = std::move(embedder);
}

// Browsers are the same when their identifiers match; a null |that| is never the same.
bool ChromiumBrowser::IsSame(RefPtr<Browser> that) {
  return that && that->GetIdentifier() == browser_id_;
}

// True only once the tracker knows a main frame with a non-empty URL.
bool ChromiumBrowser::HasDocument() {
  auto frame = instance_->tracker()->MainFrame(browser_id_);
  return frame && !frame->url.empty();
}

void ChromiumBrowser::GoBack() {
  instance_->Evaluate(this, target_id_, "history.back()");
}

void ChromiumBrowser::GoForward() {
  instance_->Evaluate(this, target_id_, "history.forward()");
}

// Without parameters Chromium reloads normally; ReloadIgnoreCache below sets ignoreCache to bypass
// the cache.
void ChromiumBrowser::Reload() { instance_->client()->Send("Page.reload", Json::Value(), session_id_); }

void ChromiumBrowser::ReloadIgnoreCache() {
  Json::Value params;
  params["ignoreCache"] = true;
  instance_->client()->Send("Page.reload", params, session_id_);
}

void ChromiumBrowser::StopLoad() {
  instance_->client()->Send("Page.stopLoading", Json::Value(), session_id_);
}

RefPtr<Frame> ChromiumBrowser::GetMainFrame() {
  auto frame = instance_->tracker()->MainFrame(browser_id_);
  if (!frame) return nullptr;
  return instance_->MakeFrame(this, *frame);
}

// No focus tracking per frame: the focused frame is always reported as the main frame.
RefPtr<Frame> ChromiumBrowser::GetFocusedFrame() { return GetMainFrame(); }

// Frame ids are looked up across the whole instance, so a frame of another browser is refused
// here.
RefPtr<Frame> ChromiumBrowser::GetFrame(int64_t identifier) {
  auto frame = instance_->tracker()->FindFrameById(identifier);
  if (!frame || frame->browser_id != browser_id_) return nullptr;
  return instance_->MakeFrame(this, *frame);
}

// The empty name stands for the main frame, matching ChromiumFrame::GetName, which reports the
// main frame's name as empty.
RefPtr<Frame> ChromiumBrowser::GetFrame(const std::string& name) {
  if (name.empty()) return GetMainFrame();
  auto frame = instance_->tracker()->FindFrameByName(browser_id_, name);
  if (!frame) return nullptr;
  return instance_->MakeFrame(this, *frame);
}

size_t ChromiumBrowser::GetFrameCount() { return instance_->tracker()->Frames(browser_id_).size(); }

std::vector<int64_t> ChromiumBrowser::GetFrameIdentifiers() {
  std::vector<int64_t> ids;
  for (const FrameInfo& f : instance_->tracker()->Frames(browser_id_)) ids.push_back(f.id);
  return ids;
}

std::vector<std::string> ChromiumBrowser::GetFrameNames() {
  std::vector<std::string> names;
  for (const FrameInfo& f : instance_->tracker()->Frames(browser_id_)) names.push_back(f.name);
  return names;
}

// The message is copied before posting, so later changes by the caller don't reach the receiver.
// PID_BROWSER goes to the client on the UI thread; any other target goes to the render handler on
// the renderer thread. closed_ is checked again at delivery, so a message posted before closing is
// dropped. Returns false for an invalid message, a closed browser or no render handler, and
// otherwise what PostTask returns.
bool ChromiumBrowser::SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) {
  if (!message || !message->IsValid() || closed_) return false;
  RefPtr<ProcessMessage> copy = message->Copy();
  RefPtr<ChromiumBrowser> self(this);
  if (target == PID_BROWSER) {
    // From the page bridge to the application's client, on the UI thread.
    return PostTask(TID_UI, [self, copy] {
      if (self->closed_ || !self->client_) return;
      self->client_->OnProcessMessageReceived(self, PID_RENDERER, copy);
    });
  }
  RefPtr<RenderProcessHandler> renderer = instance_->render_handler();
  if (!renderer) return false;
  return PostTask(TID_RENDERER, [self, renderer, copy] {
    if (self->closed_) return;
    renderer->OnProcessMessageReceived(self, PID_BROWSER, copy);
  });
}

void ChromiumBrowser::CloseBrowser(bool forceClose) { instance_->RequestClose(this, forceClose); }

// Losing focus is ignored. A hosted window gets X focus through its embedder, while a windowless
// page has focus emulated, since it has no window to focus.
void ChromiumBrowser::SetFocus(bool focus) {
  if (!focus) return;
  if (embedder_) embedder_->Focus();
  Json::Value params;
  params["enabled"] = true;
  if (windowless_) instance_->client()->Send("Emulation.setFocusEmulationEnabled", params, session_id_);
}

// 0 when there is no embedder, as for windowless browsers or before the window is hosted.
WindowHandle ChromiumBrowser::GetWindowHandle() {
  return embedder_ ? static_cast<WindowHandle>(embedder_->browser_window()) : 0;
}

// Windowless browsers resize their emulated view; hosted ones refit their window to the parent. A
// windowed browser with no embedder yet does nothing.
void ChromiumBrowser::WasResized() {
  if (windowless_)
    instance_->ResizeView(this);
  else if (embedder_)
    embedder_->FitToHost();
}

void ChromiumBrowser::WasHidden(bool hidden) {
  if (embedder_) embedder_->SetHidden(hidden);
}

// Only a view repaint of a windowless browser triggers a capture; popup invalidations and windowed
// browsers are ignored.
void ChromiumBrowser::Invalidate(PaintElementType type) {
  if (windowless_ && type == PET_VIEW) instance_->CapturePaint(this);
}

double ChromiumBrowser::GetZoomLevel() {
  std::lock_guard<std::mutex> lock(zoom_mutex_);
  return zoom_level_;
}

// Levels within 1e-9 of the current one send nothing. The level is applied as a scale factor of
// 1.2 to the power of the level: 0 gives 1.0, 1 gives 1.2, -1 gives about 0.833 and 2 gives 1.44.
void ChromiumBrowser::SetZoomLevel(double zoomLevel) {
  {
    std::lock_guard<std::mutex> lock(zoom_mutex_);
    if (std::fabs(zoom_level_ - zoomLevel) < 1e-9) return;
    zoom_level_ = zoomLevel;
  }
  instance_->ApplyZoom(this, std::pow(1.2, zoomLevel));
}

void ChromiumBrowser::SendKeyEvent(const KeyEvent& event) {
  instance_->client()->Send("Input.dispatchKeyEvent", KeyEventParams(event), session_id_);
}

// The position is compared and updated under one lock, so two clicks at the same new point send
// only one move.
void ChromiumBrowser::SendMouseClickEvent(const MouseEvent& event, MouseButtonType type,
                                          bool mouseUp, int clickCount) {
  // Chromium ignores a press where the pointer never was: move it there first.
  bool moved;
  {
    std::lock_guard<std::mutex> lock(mouse_mutex_);
    moved = mouse_x_ != event.x || mouse_y_ != event.y;
    mouse_x_ = event.x;
    mouse_y_ = event.y;
  }
  if (moved) {
    MouseEvent at = event;
    // The move carries no button flags, so Chromium does not see it as a drag started before the
    // press.
    at.modifiers &= ~(EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_MIDDLE_MOUSE_BUTTON | EVENTFLAG_RIGHT_MOUSE_BUTTON);
    instance_->client()->Send("Input.dispatchMouseEvent", MouseMoveParams(at), session_id_);
  }
  instance_->client()->Send("Input.dispatchMouseEvent",
                            MouseClickParams(event, type, mouseUp, clickCount), session_id_);
}

// Moves and wheel events record the position too, so a later click at the same point needs no
// extra move.
void ChromiumBrowser::SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) {
  {
    std::lock_guard<std::mutex> lock(mouse_mutex_);
    mouse_x_ = event.x;
    mouse_y_ = event.y;
  }
  instance_->client()->Send("Input.dispatchMouseEvent", MouseMoveParams(event), session_id_);
}

void ChromiumBrowser::SendMouseWheelEvent(const MouseEvent& event, int deltaX, int deltaY) {
  {
    std::lock_guard<std::mutex> lock(mouse_mutex_);
    mouse_x_ = event.x;
    mouse_y_ = event.y;
  }
  instance_->client()->Send("Input.dispatchMouseEvent", MouseWheelParams(event, deltaX, deltaY),
                            session_id_);
}

void ChromiumBrowser::ShowDevTools(const WindowInfo&, RefPtr<Client>, const BrowserSettings&,
                                   const Point&) {
  instance_->ShowDevTools(this);
}

// Passing a null window and an empty target also closes the tools' target, since any non-empty old
// target then differs.
void ChromiumBrowser::CloseDevTools() { SetDevTools(nullptr, std::string()); }

// Only the first call returns true, so close handling runs once. The tools window is moved out
// under the lock and destroyed on return, after the lock is released.
bool ChromiumBrowser::MarkClosed() {
  if (closed_.exchange(true)) return false;
  std::unique_ptr<DevToolsWindow> window;
  {
    std::lock_guard<std::mutex> lock(devtools_mutex_);
    window = std::move(devtools_window_);
  }
  return true;
}

// Returns true only when the caller should open a new tools window. An existing one is raised
// instead, and devtools_opening_ refuses a second open while one is under way. A true result must
// be followed by SetDevTools, which clears the flag.
bool ChromiumBrowser::BeginDevTools() {
  std::lock_guard<std::mutex> lock(devtools_mutex_);
  if (devtools_window_) devtools_window_->Raise();
  if (devtools_window_ || devtools_opening_) return false;
  devtools_opening_ = true;
  return true;
}

// Also clears devtools_opening_, so a failed open can pass null to let the next BeginDevTools try
// again. The old target is closed only when it differs from the new one and the browser is still
// open. The call carries no session, so it goes to the browser target. The old window is destroyed
// on return, outside the lock.
void ChromiumBrowser::SetDevTools(std::unique_ptr<DevToolsWindow> window, const std::string& target_id) {
  std::unique_ptr<DevToolsWindow> old;
  std::string old_target;
  {
    std::lock_guard<std::mutex> lock(devtools_mutex_);
    old = std::move(devtools_window_);
    old_target = devtools_target_;
    devtools_window_ = std::move(window);
    devtools_target_ = target_id;
    devtools_opening_ = false;
  }
  if (!old_target.empty() && old_target != target_id && !closed_) {
    Json::Value params;
    params["targetId"] = old_target;
    instance_->client()->Send("Target.closeTarget", params);
  }
}

// ---- drags from other programs ----

bool ChromiumBrowser::DragTargetDragEnter(RefPtr<DragData> dragData, const MouseEvent& event,
                                          DragOperationsMask allowedOps) {
  // Refused for windowless browsers, closed browsers and null data. A drag handler that returns
  // true takes the drag, and this method then returns false without starting one. The file names
  // are kept for the later dragOver, drop and cancel events.
  if (windowless_ || closed_ || !dragData) return false;
  RefPtr<DragHandler> handler = client_ ? client_->GetDragHandler() : nullptr;
  if (handler && handler->OnDragEnter(this, dragData, allowedOps)) return false;
  drag_files_.clear();
  dragData->GetFileNames(drag_files_);
  drag_operations_ = allowedOps;
  dragging_ = true;
  // The page sees the drag as Chromium's own: dragenter, dragover, drop.
  instance_->client()->Send("Input.dispatchDragEvent",
                            DragEventParams("dragEnter", event, drag_files_, drag_operations_), session_id_);
  return true;
}

void ChromiumBrowser::DragTargetDragOver(const MouseEvent& event, DragOperationsMask allowedOps) {
  if (!dragging_ || closed_) return;
  drag_operations_ = allowedOps;
  instance_->client()->Send("Input.dispatchDragEvent",
                            DragEventParams("dragOver", event, drag_files_, drag_operations_), session_id_);
}

// The cancel carries an empty MouseEvent, since a leave has no position.
void ChromiumBrowser::DragTargetDragLeave() {
  if (!dragging_) return;
  dragging_ = false;
  if (closed_) return;
  instance_->client()->Send("Input.dispatchDragEvent",
                            DragEventParams("dragCancel", MouseEvent(), drag_files_, drag_operations_),
                            session_id_);
}

// dragging_ is cleared before the closed check, so a drop on a closed browser still ends the drag.
void ChromiumBrowser::DragTargetDrop(const MouseEvent& event) {
  if (!dragging_) return;
  dragging_ = false;
  if (closed_) return;
  // A drop arrives where the last move was; the page accepts it on its dragover.
  instance_->client()->Send("Input.dispatchDragEvent",
                            DragEventParams("dragOver", event, drag_files_, drag_operations_), session_id_);
  instance_->client()->Send("Input.dispatchDragEvent",
                            DragEventParams("drop", event, drag_files_, drag_operations_), session_id_);
}

// ---- ChromiumFrame ----

ChromiumFrame::ChromiumFrame(RefPtr<ChromiumBrowser> browser, int64_t id, std::string frame_id,
                             bool is_main)
    : browser_(std::move(browser)), id_(id), frame_id_(std::move(frame_id)), is_main_(is_main) {}

// Valid only while the browser is open and the tracker still knows this frame id.
bool ChromiumFrame::IsValid() {
  return !browser_->closed() && browser_->instance()->tracker()->FindFrame(frame_id_).has_value();
}

// The main frame always reports an empty name, and a frame that has gone reports one too.
std::string ChromiumFrame::GetName() {
  auto frame = browser_->instance()->tracker()->FindFrame(frame_id_);
  return frame && !is_main_ ? frame->name : std::string();
}

// The main frame has no parent. A missing or unknown parent id gives null as well.
RefPtr<Frame> ChromiumFrame::GetParent() {
  if (is_main_) return nullptr;
  auto frame = browser_->instance()->tracker()->FindFrame(frame_id_);
  if (!frame || frame->parent_frame_id.empty()) return nullptr;
  auto parent = browser_->instance()->tracker()->FindFrame(frame->parent_frame_id);
  if (!parent) return nullptr;
  return browser_->instance()->MakeFrame(browser_, *parent);
}

std::string ChromiumFrame::GetURL() {
  auto frame = browser_->instance()->tracker()->FindFrame(frame_id_);
  return frame ? frame->url : std::string();
}

void ChromiumFrame::LoadURL(const std::string& url) {
  browser_->instance()->Navigate(browser_.get(), frame_id_, is_main_, url);
}

void ChromiumFrame::LoadString(const std::string& html, const std::string& url) {
  browser_->instance()->LoadString(browser_.get(), frame_id_, is_main_, html, url);
}

// A sourceURL comment is appended only for a URL without line breaks, since a break would end the
// comment and leave the rest to run as code.
void ChromiumFrame::ExecuteJavaScript(const std::string& code, const std::string& scriptUrl,
                                      int startLine) {
  std::string source = code;
  if (!scriptUrl.empty() && scriptUrl.find_first_of("\r\n") == std::string::npos)
    source += "\n//# sourceURL=" + scriptUrl;
  browser_->instance()->Evaluate(browser_.get(), frame_id_, source);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
