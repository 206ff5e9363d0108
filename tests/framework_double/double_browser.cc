/*
 * Implements the double's frames, host and browser, which all log through one browser. Each
 * shell-facing action builds a RecordedCall from DoubleBrowser::Call (name plus browser id), fills
 * the fields that action uses, and hands it to the shared CallLog through Record. LoadURL,
 * LoadString, navigation, close and focus calls only record; state changes come from the test
 * controls, plus SetZoomLevel. Browser-wide state (frame map, focus, navigation flags, zoom) sits
 * under the browser's mutex, while each frame guards its own name and URL. Frames and host reach
 * the browser through raw back-pointers.
 */
#include "tests/framework_double/double_browser.h"

namespace quorl_authoring_tool_shell::framework_double {

DoubleFrame::DoubleFrame(DoubleBrowser* browser, int64_t id, const std::string& name, const std::string& url,
                         int64_t parentId)
    : browser_(browser), id_(id), parentId_(parentId), name_(name), url_(url) {}

// Focus is held by the browser, so this reads the browser's focused id under the browser's mutex,
// not the frame's own.
bool DoubleFrame::IsFocused() {
  std::lock_guard<std::mutex> lock(browser_->mutex_);
  return browser_->focusedFrameId_ == id_;
}

std::string DoubleFrame::GetName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

// A parent id of 0 marks the main frame. A sub-frame looks its parent up in the browser on each
// call, so a parent that was removed yields null.
RefPtr<Frame> DoubleFrame::GetParent() { return parentId_ ? browser_->GetFrame(parentId_) : nullptr; }

std::string DoubleFrame::GetURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

RefPtr<Browser> DoubleFrame::GetBrowser() { return RefPtr<Browser>(browser_); }

void DoubleFrame::LoadURL(const std::string& url) {
  // The URL goes into text, and the frame's stored URL is left unchanged; tests move it with
  // SetURL.
  RecordedCall call = browser_->Call("LoadURL");
  call.frame_id = id_;
  call.text = url;
  browser_->Record(std::move(call));
}

void DoubleFrame::LoadString(const std::string& html, const std::string& url) {
  RecordedCall call = browser_->Call("LoadString");
  call.frame_id = id_;
  // text holds the HTML and text2 the URL.
  call.text = html;
  call.text2 = url;
  browser_->Record(std::move(call));
}

void DoubleFrame::ExecuteJavaScript(const std::string& code, const std::string& scriptUrl, int startLine) {
  RecordedCall call = browser_->Call("ExecuteJavaScript");
  call.frame_id = id_;
  call.text = code;
  call.text2 = scriptUrl;
  // The start line goes into line, the same field that Invalidate uses for the paint element type.
  call.line = startLine;
  browser_->Record(std::move(call));
}

void DoubleFrame::SetURL(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
}

void DoubleFrame::SetName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

// Delegates so that host calls carry the owning browser's id.
RecordedCall DoubleBrowserHost::Call(const char* what) { return browser_->Call(what); }

RefPtr<Browser> DoubleBrowserHost::GetBrowser() { return RefPtr<Browser>(browser_); }
RefPtr<Client> DoubleBrowserHost::GetClient() { return browser_->client_; }

// Only recorded: the browser stays open and not marked closed until FrameworkDouble::Close runs.
void DoubleBrowserHost::CloseBrowser(bool forceClose) {
  RecordedCall call = Call("CloseBrowser");
  call.flag = forceClose;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::SetFocus(bool focus) {
  RecordedCall call = Call("SetFocus");
  call.flag = focus;
  browser_->Record(std::move(call));
}

// For example, browser id 3 gives handle 0x100003 unless its WindowInfo enables windowless
// rendering.
framework::WindowHandle DoubleBrowserHost::GetWindowHandle() {
  // A made-up window id per browser; 0 for windowless ones.
  return browser_->windowInfo_.windowless_rendering_enabled
             ? 0
             : static_cast<framework::WindowHandle>(0x100000 + browser_->id_);
}

bool DoubleBrowserHost::IsWindowRenderingDisabled() { return browser_->windowInfo_.windowless_rendering_enabled; }

void DoubleBrowserHost::NotifyMoveOrResizeStarted() { browser_->Record(Call("NotifyMoveOrResizeStarted")); }
void DoubleBrowserHost::WasResized() { browser_->Record(Call("WasResized")); }

void DoubleBrowserHost::Invalidate(framework::PaintElementType type) {
  RecordedCall call = Call("Invalidate");
  // The paint element type is kept in the integer line field.
  call.line = type;
  browser_->Record(std::move(call));
}

double DoubleBrowserHost::GetZoomLevel() { return browser_->zoom_level(); }

// The zoom is stored before the call is recorded, so a hook or waiting test that sees SetZoomLevel
// already reads the new level from GetZoomLevel.
void DoubleBrowserHost::SetZoomLevel(double zoomLevel) {
  {
    std::lock_guard<std::mutex> lock(browser_->mutex_);
    browser_->zoom_ = zoomLevel;
  }
  RecordedCall call = Call("SetZoomLevel");
  call.zoom = zoomLevel;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::SendKeyEvent(const KeyEvent& event) {
  RecordedCall call = Call("SendKeyEvent");
  call.key = event;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouseUp,
                                            int clickCount) {
  RecordedCall call = Call("SendMouseClickEvent");
  call.mouse = event;
  call.button = type;
  call.flag = mouseUp;
  call.click_count = clickCount;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) {
  RecordedCall call = Call("SendMouseMoveEvent");
  call.mouse = event;
  call.flag = mouseLeave;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::SendMouseWheelEvent(const MouseEvent& event, int deltaX, int deltaY) {
  RecordedCall call = Call("SendMouseWheelEvent");
  call.mouse = event;
  call.delta_x = deltaX;
  call.delta_y = deltaY;
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::ShowDevTools(const framework::WindowInfo& windowInfo, RefPtr<Client> client,
                                     const framework::BrowserSettings& settings,
                                     const framework::Point& inspectElementAt) {
  // Only the window name, the inspect point (in the mouse fields) and whether the passed client is
  // the browser's own are kept; settings are dropped.
  RecordedCall call = Call("ShowDevTools");
  call.text = windowInfo.window_name;
  call.mouse.x = inspectElementAt.x;
  call.mouse.y = inspectElementAt.y;
  call.flag = client.get() == browser_->client_.get();
  browser_->Record(std::move(call));
}

void DoubleBrowserHost::CloseDevTools() { browser_->Record(Call("CloseDevTools")); }

DoubleBrowser::DoubleBrowser(int id, RefPtr<Client> client, const framework::WindowInfo& windowInfo, bool popup,
                             CallLog* log, std::function<int64_t()> nextFrameId, MessageRoute route)
    : id_(id),
      client_(std::move(client)),
      windowInfo_(windowInfo),
      popup_(popup),
      log_(log),
      nextFrameId_(std::move(nextFrameId)),
      route_(std::move(route)),
      host_(new DoubleBrowserHost(this)) {
  // The main frame takes the first id from the shared counter, has parent 0 (so IsMain is true)
  // and an empty name and URL, and starts focused.
  mainFrameId_ = nextFrameId_();
  frames_[mainFrameId_] = RefPtr<DoubleFrame>(new DoubleFrame(this, mainFrameId_, "", "", 0));
  focusedFrameId_ = mainFrameId_;
}

RecordedCall DoubleBrowser::Call(const char* what) {
  RecordedCall call;
  call.what = what;
  call.browser_id = id_;
  return call;
}

// A document exists once the main frame's URL is non-empty; FrameworkDouble::AddBrowser sets it
// from the requested URL.
bool DoubleBrowser::HasDocument() { return !main_frame()->GetURL().empty(); }

bool DoubleBrowser::IsLoading() {
  std::lock_guard<std::mutex> lock(mutex_);
  return isLoading_;
}

bool DoubleBrowser::CanGoBack() {
  std::lock_guard<std::mutex> lock(mutex_);
  return canGoBack_;
}

bool DoubleBrowser::CanGoForward() {
  std::lock_guard<std::mutex> lock(mutex_);
  return canGoForward_;
}

// Navigation calls only record. What CanGoBack, CanGoForward and IsLoading report changes only
// through SetNavigationState.
void DoubleBrowser::GoBack() { Record(Call("GoBack")); }
void DoubleBrowser::GoForward() { Record(Call("GoForward")); }
void DoubleBrowser::Reload() { Record(Call("Reload")); }
void DoubleBrowser::ReloadIgnoreCache() { Record(Call("ReloadIgnoreCache")); }
void DoubleBrowser::StopLoad() { Record(Call("StopLoad")); }

RefPtr<Frame> DoubleBrowser::GetMainFrame() { return main_frame(); }

RefPtr<DoubleFrame> DoubleBrowser::main_frame() {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] cannot insert here, because the constructor adds the main frame and RemoveFrame
  // refuses to erase it.
  return frames_[mainFrameId_];
}

RefPtr<Frame> DoubleBrowser::GetFocusedFrame() {
  int64_t focused;
  {
    // The id is copied out first because GetFrame takes the same mutex. An id with no frame makes
    // this return null.
    std::lock_guard<std::mutex> lock(mutex_);
    focused = focusedFrameId_;
  }
  return GetFrame(focused);
}

RefPtr<Frame> DoubleBrowser::GetFrame(int64_t identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(identifier);
  return it == frames_.end() ? nullptr : RefPtr<Frame>(it->second);
}

RefPtr<Frame> DoubleBrowser::GetFrame(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The map iterates in id order, so the lowest-id frame with the name wins. Each frame's own
  // mutex is taken while the browser's is held.
  for (auto& [id, frame] : frames_) {
    if (frame->GetName() == name) return RefPtr<Frame>(frame);
  }
  return nullptr;
}

size_t DoubleBrowser::GetFrameCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

std::vector<int64_t> DoubleBrowser::GetFrameIdentifiers() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int64_t> ids;
  for (auto& [id, frame] : frames_) ids.push_back(id);
  return ids;
}

std::vector<std::string> DoubleBrowser::GetFrameNames() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (auto& [id, frame] : frames_) names.push_back(frame->GetName());
  return names;
}

bool DoubleBrowser::SendProcessMessage(ProcessId targetProcess, RefPtr<ProcessMessage> message) {
  // Null or invalid messages are refused, as is any message after MarkClosed. The log and the
  // route each get their own Copy() rather than the caller's object.
  if (!message || !message->IsValid() || closed_) return false;
  RefPtr<ProcessMessage> copy = message->Copy();
  RecordedCall call = Call("SendProcessMessage");
  call.text = copy->GetName();
  call.target = targetProcess;
  call.message = copy;
  Record(std::move(call));
  // FrameworkDouble sets route_ to its Route, which may post the message to a handler on another
  // thread.
  if (route_) route_(RefPtr<DoubleBrowser>(this), targetProcess, copy->Copy());
  return true;
}

RefPtr<DoubleFrame> DoubleBrowser::AddFrame(const std::string& name, const std::string& url,
                                            RefPtr<DoubleFrame> parent) {
  // The id is drawn before locking. A null parent falls back to the main frame's id, because a
  // parent id of 0 would make the new frame report IsMain.
  int64_t id = nextFrameId_();
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t parentId = parent ? parent->GetIdentifier() : mainFrameId_;
  RefPtr<DoubleFrame> frame(new DoubleFrame(this, id, name, url, parentId));
  frames_[id] = frame;
  return frame;
}

void DoubleBrowser::RemoveFrame(int64_t identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(identifier);
  // Unknown ids and the main frame are ignored. A removed frame is marked invalid, so references
  // still held report IsValid false.
  if (it == frames_.end() || identifier == mainFrameId_) return;
  it->second->Invalidate();
  frames_.erase(it);
}

void DoubleBrowser::SetFocusedFrame(int64_t identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The id is not checked against frames_. An unknown id makes GetFocusedFrame return null, and no
  // frame reports IsFocused.
  focusedFrameId_ = identifier;
}

void DoubleBrowser::SetNavigationState(bool canGoBack, bool canGoForward, bool isLoading) {
  std::lock_guard<std::mutex> lock(mutex_);
  canGoBack_ = canGoBack;
  canGoForward_ = canGoForward;
  isLoading_ = isLoading;
}

double DoubleBrowser::zoom_level() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return zoom_;
}

}  // namespace quorl_authoring_tool_shell::framework_double
