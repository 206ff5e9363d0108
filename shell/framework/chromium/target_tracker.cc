/*
 * Tracks Chromium pages, frames and default JavaScript contexts from DevTools protocol events.
 * Begin turns on target discovery and auto-attach with targets paused at start, and the handlers
 * that RegisterHandlers installs receive the resulting events. OnAttached records each page or
 * iframe session, readies it with PrepareSession and lets it run. Frame and context events update
 * frames_, frame_context_ and context_frame_ under mutex_, and the query methods return copies
 * under the same lock. Observer callbacks get copied data and run with the lock released.
 */
#include "shell/framework/chromium/target_tracker.h"

#include <atomic>
#include <memory>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Identifiers are unique across every Chromium instance of the process.
std::atomic<int> next_browser_id{1};
// Frame numbers start at 1. An id of 0 in FrameInfo marks an entry not yet numbered, which
// UpdateFrame and OnFrameAttached test before drawing the next number.
std::atomic<int64_t> next_frame_id{1};

}  // namespace

// Handlers registered by RegisterHandlers capture this, so the tracker must stay alive while the
// client can still deliver those events.
TargetTracker::TargetTracker(ProtocolClient* client, Observer* observer, Options options)
    : client_(client), observer_(observer), options_(std::move(options)) {}

// Each event goes to one member, together with the session it came on; target crashes are looked
// up by target id alone.
void TargetTracker::RegisterHandlers() {
  client_->On("Target.attachedToTarget",
              [this](const std::string& s, const Json::Value& p) { OnAttached(s, p); });
  client_->On("Target.detachedFromTarget",
              [this](const std::string& s, const Json::Value& p) { OnDetached(s, p); });
  client_->On("Target.targetCrashed",
              [this](const std::string&, const Json::Value& p) { OnTargetCrashed(p); });
  client_->On("Page.frameAttached",
              [this](const std::string& s, const Json::Value& p) { OnFrameAttached(s, p); });
  client_->On("Page.frameDetached",
              [this](const std::string& s, const Json::Value& p) { OnFrameDetached(s, p); });
  client_->On("Page.frameNavigated",
              [this](const std::string& s, const Json::Value& p) { OnFrameNavigated(s, p); });
  client_->On("Page.navigatedWithinDocument", [this](const std::string& s, const Json::Value& p) {
    OnNavigatedWithinDocument(s, p);
  });
  client_->On("Runtime.executionContextCreated",
              [this](const std::string& s, const Json::Value& p) { OnContextCreated(s, p); });
  client_->On("Runtime.executionContextDestroyed",
              [this](const std::string& s, const Json::Value& p) { OnContextDestroyed(s, p); });
  client_->On("Runtime.executionContextsCleared",
              [this](const std::string& s, const Json::Value&) { OnContextsCleared(s); });
  client_->On("Page.frameStartedLoading",
              [this](const std::string& s, const Json::Value& p) { OnFrameLoading(s, p, true); });
  client_->On("Page.frameStoppedLoading",
              [this](const std::string& s, const Json::Value& p) { OnFrameLoading(s, p, false); });
}

// waitForDebuggerOnStart keeps each new target paused until OnAttached sends
// Runtime.runIfWaitingForDebugger. flatten makes child targets' events arrive on this same client,
// tagged with their session id.
void TargetTracker::Begin() {
  Json::Value discover;
  discover["discover"] = true;
  client_->Send("Target.setDiscoverTargets", discover);
  Json::Value attach;
  attach["autoAttach"] = true;
  attach["waitForDebuggerOnStart"] = true;
  attach["flatten"] = true;
  client_->Send("Target.setAutoAttach", attach);
}

// ready runs once, after both the Page.enable reply and the Page.getFrameTree reply have arrived,
// in either order: the shared counter starts at 2 and each reply decrements it. The other commands
// are sent without waiting for their replies.
void TargetTracker::PrepareSession(const std::string& session_id, bool is_page,
                                  std::function<void()> ready) {
  // Page.enable completes only once the page runs; the frame tree asked after
  // it arrives after it, so that reply means events flow and frames are known.
  auto pending = std::make_shared<int>(2);
  auto step = [pending, ready = std::move(ready)] {
    if (--*pending == 0 && ready) ready();
  };
  client_->Send("Page.enable", Json::Value(), session_id,
                [step](const ProtocolReply&) { step(); });
  client_->Send("Runtime.enable", Json::Value(), session_id);
  if (options_.intercept_requests) {
    Json::Value fetch;
    Json::Value pattern;
    pattern["urlPattern"] = "*";
    // Every URL is paused at the request stage, before it is sent.
    pattern["requestStage"] = "Request";
    fetch["patterns"].append(pattern);
    // Authentication challenges come to the shell, never to a login prompt.
    fetch["handleAuthRequests"] = true;
    client_->Send("Fetch.enable", fetch, session_id);
  }
  // Certificate errors come to the shell, never to an interstitial the user
  // could click through.
  client_->Send("Security.enable", Json::Value(), session_id);
  Json::Value override_errors;
  override_errors["override"] = true;
  client_->Send("Security.setOverrideCertificateErrors", override_errors, session_id);
  // Cross-origin iframes (and their pop-ups) are separate targets inside this one.
  Json::Value attach;
  attach["autoAttach"] = true;
  attach["waitForDebuggerOnStart"] = true;
  attach["flatten"] = true;
  // Auto-attach inside the session, so targets nested in this one also start paused and are
  // reported here.
  client_->Send("Target.setAutoAttach", attach, session_id);
  client_->Send("Page.getFrameTree", Json::Value(), session_id,
                [this, session_id, step](const ProtocolReply& reply) {
                  // An empty parent marks the root of the tree. step runs even when the reply
                  // failed, so ready is still called.
                  if (reply.ok) OnFrameTree(session_id, reply.result["frameTree"], std::string());
                  step();
                });
}

void TargetTracker::OnAttached(const std::string& parent_session, const Json::Value& params) {
  const std::string session_id = params["sessionId"].asString();
  const Json::Value& info = params["targetInfo"];
  const std::string type = info["type"].asString();
  const std::string target_id = info["targetId"].asString();

  if (type == "page") {
    PageInfo page;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Browser ids are assigned under the lock from the process-wide counter. A page with an
      // opener id is marked as a pop-up.
      page.browser_id = next_browser_id++;
      page.target_id = target_id;
      page.session_id = session_id;
      page.opener_target_id = info["openerId"].asString();
      page.is_popup = !page.opener_target_id.empty();
      page.url = info["url"].asString();
      pages_[page.browser_id] = page;
      session_browser_[session_id] = page.browser_id;
      session_target_[session_id] = target_id;
    }
    // The owner learns of the page once it runs and its session is ready:
    // commands such as a navigation sent earlier confuse the session.
    PrepareSession(session_id, true, [this, page] { observer_->OnPageAttached(page); });
    // Let it run now: a paused page answers some commands only once it runs,
    // so nothing here may wait on such a reply first.
    client_->Send("Runtime.runIfWaitingForDebugger", Json::Value(), session_id);
    return;
  }
  if (type == "iframe") {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = session_browser_.find(parent_session);
      // An iframe session takes the browser id of the session that reported it, or 0 when that
      // session is unknown. It gets no entry in pages_.
      session_browser_[session_id] = it == session_browser_.end() ? 0 : it->second;
      session_target_[session_id] = target_id;
    }
    PrepareSession(session_id, false, nullptr);
    client_->Send("Runtime.runIfWaitingForDebugger", Json::Value(), session_id);
    return;
  }
  // Workers and anything else: not tracked, let them run.
  if (params["waitingForDebugger"].asBool())
    client_->Send("Runtime.runIfWaitingForDebugger", Json::Value(), session_id);
}

// Sessions this tracker never recorded are ignored. An iframe session only loses its own two
// entries. The page's own session also removes the page, every frame with its browser id, and
// every session mapped to that browser id, and then the observer is told.
void TargetTracker::OnDetached(const std::string&, const Json::Value& params) {
  const std::string session_id = params["sessionId"].asString();
  std::optional<PageInfo> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = session_browser_.find(session_id);
    if (it == session_browser_.end()) return;
    int browser_id = it->second;
    session_browser_.erase(it);
    session_target_.erase(session_id);
    auto page = pages_.find(browser_id);
    if (page != pages_.end() && page->second.session_id == session_id) {
      gone = page->second;
      pages_.erase(page);
      std::erase_if(frames_, [&](const auto& f) { return f.second.browser_id == browser_id; });
      std::erase_if(session_browser_, [&](const auto& s) { return s.second == browser_id; });
    }
  }
  if (gone) observer_->OnPageDetached(*gone);
}

void TargetTracker::OnTargetCrashed(const Json::Value& params) {
  const std::string target_id = params["targetId"].asString();
  std::optional<PageInfo> page = FindPageByTarget(target_id);
  // A crash of a target that is not a tracked page, such as an iframe or a worker, is not
  // reported.
  if (page) observer_->OnPageCrashed(*page, params["status"].asString(), params["errorCode"].asInt());
}

FrameInfo* TargetTracker::UpdateFrame(const std::string& session, const Json::Value& frame) {
  const std::string frame_id = frame["id"].asString();
  if (frame_id.empty()) return nullptr;
  FrameInfo& info = frames_[frame_id];
  if (info.id == 0) {
    info.id = next_frame_id++;
    info.frame_id = frame_id;
  }
  // When the session is unknown, the frame keeps the browser id it had before.
  auto browser = session_browser_.find(session);
  if (browser != session_browser_.end()) info.browser_id = browser->second;
  info.session_id = session;
  if (frame.isMember("name")) info.name = frame["name"].asString();
  if (frame.isMember("url")) info.url = frame["url"].asString() + frame["urlFragment"].asString();
  if (!frame["parentId"].asString().empty()) info.parent_frame_id = frame["parentId"].asString();
  auto page = pages_.find(info.browser_id);
  info.is_main = page != pages_.end() && page->second.target_id == frame_id;
  if (info.is_main) info.parent_frame_id.clear();
  return &info;
}

// Walks the reported frame tree depth first. Each child gets this node's frame id as its parent.
void TargetTracker::OnFrameTree(const std::string& session, const Json::Value& tree,
                                const std::string& parent) {
  if (!tree.isObject()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The reply follows every event sent before it, so it is the newest state.
    FrameInfo* info = UpdateFrame(session, tree["frame"]);
    // A main frame never takes a parent, even when it appears nested.
    if (info && !parent.empty() && !info->is_main) info->parent_frame_id = parent;
    if (info && info->is_main) {
      auto page = pages_.find(info->browser_id);
      if (page != pages_.end()) page->second.url = info->url;
    }
  }
  // The lock is released before recursing, because a std::mutex cannot be taken twice by the same
  // thread.
  for (const Json::Value& child : tree["childFrames"])
    OnFrameTree(session, child, tree["frame"]["id"].asString());
}

void TargetTracker::OnFrameAttached(const std::string& session, const Json::Value& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string frame_id = params["frameId"].asString();
  // A frame seen for the first time is numbered and gets its session and browser id here. A known
  // frame keeps those and only has its parent updated.
  FrameInfo& info = frames_[frame_id];
  if (info.id == 0) {
    info.id = next_frame_id++;
    info.frame_id = frame_id;
    info.session_id = session;
    auto browser = session_browser_.find(session);
    if (browser != session_browser_.end()) info.browser_id = browser->second;
  }
  info.parent_frame_id = params["parentFrameId"].asString();
}

void TargetTracker::OnFrameDetached(const std::string&, const Json::Value& params) {
  // A frame swapped into another process lives on in its own session.
  if (params["reason"].asString() == "swap") return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Erasing an unknown id does nothing. The frame's context entries are not touched here.
  frames_.erase(params["frameId"].asString());
}

void TargetTracker::OnFrameNavigated(const std::string& session, const Json::Value& params) {
  const Json::Value& frame = params["frame"];
  FrameInfo copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    FrameInfo* info = UpdateFrame(session, frame);
    if (!info) return;
    if (info->is_main) {
      auto page = pages_.find(info->browser_id);
      if (page != pages_.end()) page->second.url = info->url;
    }
    copy = *info;
  }
  // A non-empty unreachableUrl marks a navigation that ended on an error page; the observer gets
  // both the flag and that URL.
  const std::string unreachable = frame["unreachableUrl"].asString();
  observer_->OnFrameNavigated(copy, !unreachable.empty(), unreachable);
}

void TargetTracker::OnNavigatedWithinDocument(const std::string& session,
                                              const Json::Value& params) {
  FrameInfo copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unknown frames are skipped without telling the observer.
    auto it = frames_.find(params["frameId"].asString());
    if (it == frames_.end()) return;
    it->second.url = params["url"].asString();
    if (it->second.is_main) {
      auto page = pages_.find(it->second.browser_id);
      if (page != pages_.end()) page->second.url = it->second.url;
    }
    copy = it->second;
  }
  observer_->OnFrameNavigatedWithinDocument(copy);
}

void TargetTracker::OnFrameLoading(const std::string& session, const Json::Value& params,
                                   bool started) {
  // The lookup uses the frame id alone, and the session is not checked.
  std::optional<FrameInfo> frame = FindFrame(params["frameId"].asString());
  if (!frame) return;
  if (started)
    observer_->OnFrameStartedLoading(*frame);
  else
    observer_->OnFrameStoppedLoading(*frame);
}

void TargetTracker::OnContextCreated(const std::string& session, const Json::Value& params) {
  const Json::Value& context = params["context"];
  const Json::Value& aux = context["auxData"];
  // Only each frame's default context is tracked; other contexts are ignored.
  if (!aux["isDefault"].asBool()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string frame_id = aux["frameId"].asString();
  // Two maps are kept: frame id to its newest context id, and the pair of session and context id
  // to the frame. Keying by session keeps equal context ids from different sessions apart.
  frame_context_[frame_id] = context["id"].asInt();
  context_frame_[{session, context["id"].asInt()}] = frame_id;
}

void TargetTracker::OnContextDestroyed(const std::string& session, const Json::Value& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = params["executionContextId"].asInt();
  auto it = context_frame_.find({session, id});
  if (it == context_frame_.end()) return;
  auto fc = frame_context_.find(it->second);
  // The frame's entry is removed only when it still names this context, so a newer context already
  // recorded for the same frame is kept.
  if (fc != frame_context_.end() && fc->second == id) frame_context_.erase(fc);
  context_frame_.erase(it);
}

// Removes every context of the session, using the same rule as OnContextDestroyed for frame
// entries.
void TargetTracker::OnContextsCleared(const std::string& session) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = context_frame_.begin(); it != context_frame_.end();) {
    if (it->first.first != session) {
      ++it;
      continue;
    }
    auto fc = frame_context_.find(it->second);
    if (fc != frame_context_.end() && fc->second == it->first.second) frame_context_.erase(fc);
    it = context_frame_.erase(it);
  }
}

// Returns 0 when the frame has no known default context.
int TargetTracker::DefaultContext(const std::string& frame_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frame_context_.find(frame_id);
  return it == frame_context_.end() ? 0 : it->second;
}

std::string TargetTracker::FrameOfContext(const std::string& session_id, int context_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = context_frame_.find({session_id, context_id});
  return it == context_frame_.end() ? std::string() : it->second;
}

std::optional<FrameInfo> TargetTracker::FindFrame(const std::string& frame_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(frame_id);
  if (it == frames_.end()) return std::nullopt;
  return it->second;
}

// A linear scan, since frames_ is keyed by protocol frame id, not by number.
std::optional<FrameInfo> TargetTracker::FindFrameById(int64_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [key, frame] : frames_)
    if (frame.id == id) return frame;
  return std::nullopt;
}

std::optional<FrameInfo> TargetTracker::FindFrameByName(int browser_id,
                                                        const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [key, frame] : frames_)
    if (frame.browser_id == browser_id && frame.name == name && !frame.is_main) return frame;
  return std::nullopt;
}

std::optional<FrameInfo> TargetTracker::MainFrame(int browser_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto page = pages_.find(browser_id);
  if (page == pages_.end()) return std::nullopt;
  auto it = frames_.find(page->second.target_id);
  if (it != frames_.end()) return it->second;
  // Not reported yet: the main frame with the page's URL, so that its identifier
  // stays the same once events arrive.
  FrameInfo& info = frames_[page->second.target_id];
  // The entry is numbered now, and UpdateFrame keeps a nonzero id, so events arriving later for
  // this frame keep the same number.
  info.id = next_frame_id++;
  info.frame_id = page->second.target_id;
  info.browser_id = browser_id;
  info.url = page->second.url;
  info.session_id = page->second.session_id;
  info.is_main = true;
  return info;
}

// Returns copies, so callers can hold them without the lock.
std::vector<FrameInfo> TargetTracker::Frames(int browser_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<FrameInfo> result;
  for (const auto& [key, frame] : frames_)
    if (frame.browser_id == browser_id) result.push_back(frame);
  return result;
}

std::optional<PageInfo> TargetTracker::FindPage(int browser_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pages_.find(browser_id);
  if (it == pages_.end()) return std::nullopt;
  return it->second;
}

std::optional<PageInfo> TargetTracker::FindPageByTarget(const std::string& target_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, page] : pages_)
    if (page.target_id == target_id) return page;
  return std::nullopt;
}

// Returns 0 for a session that is not tracked, the same value an iframe of an unknown parent gets.
int TargetTracker::BrowserForSession(const std::string& session_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = session_browser_.find(session_id);
  return it == session_browser_.end() ? 0 : it->second;
}

// Does nothing when the browser id is not a tracked page.
void TargetTracker::SetPageUrl(int browser_id, const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pages_.find(browser_id);
  if (it != pages_.end()) it->second.url = url;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
