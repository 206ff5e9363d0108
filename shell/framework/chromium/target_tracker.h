// Targets, sessions and frames of one Chromium instance, kept locally from
// protocol events so that lookups never wait on Chromium.
//
// Every page, pop-up and cross-origin iframe is attached automatically (flat
// sessions, paused until set up); each session is prepared (domains enabled,
// interception on, nested auto-attach) before it is let run. Runs on the
// protocol client's dispatch thread; lookups are safe from any thread.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_TARGET_TRACKER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_TARGET_TRACKER_H_

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/framework/chromium/protocol_client.h"

namespace quorl_authoring_tool_shell::framework::chromium {

struct FrameInfo {
  int64_t id = 0;           // the layer's frame identifier (never reused)
  std::string frame_id;     // the protocol's frame id
  std::string name;
  std::string url;
  std::string parent_frame_id;  // empty for a main frame
  int browser_id = 0;
  std::string session_id;   // the session that hosts the frame's document
  bool is_main = false;
};

struct PageInfo {
  int browser_id = 0;
  std::string target_id;    // equals the main frame's protocol id
  std::string session_id;
  std::string opener_target_id;  // set for pop-ups
  std::string url;
  bool is_popup = false;
};

class TargetTracker {
 public:
  // Notifications, all on the dispatch thread.
  class Observer {
   public:
    virtual ~Observer() = default;
    // A new page session is set up and running.
    virtual void OnPageAttached(const PageInfo& page) = 0;
    virtual void OnPageDetached(const PageInfo& page) = 0;
    virtual void OnPageCrashed(const PageInfo& page, const std::string& status, int error_code) = 0;
    // A frame committed a document (first navigation gives it its name).
    virtual void OnFrameNavigated(const FrameInfo& frame, bool error_page,
                                  const std::string& unreachable_url) = 0;
    // Same-document navigation (history API, fragment).
    virtual void OnFrameNavigatedWithinDocument(const FrameInfo& frame) = 0;
    virtual void OnFrameStartedLoading(const FrameInfo& frame) = 0;
    virtual void OnFrameStoppedLoading(const FrameInfo& frame) = 0;
  };

  struct Options {
    bool intercept_requests = true;
  };

  TargetTracker(ProtocolClient* client, Observer* observer, Options options);

  // Registers the event handlers; call before the client starts.
  void RegisterHandlers();
  // Starts discovery and auto-attach (after the client started).
  void Begin();

  std::optional<FrameInfo> FindFrame(const std::string& frame_id) const;
  std::optional<FrameInfo> FindFrameById(int64_t id) const;
  std::optional<FrameInfo> FindFrameByName(int browser_id, const std::string& name) const;
  std::optional<FrameInfo> MainFrame(int browser_id) const;
  std::vector<FrameInfo> Frames(int browser_id) const;
  std::optional<PageInfo> FindPage(int browser_id) const;
  std::optional<PageInfo> FindPageByTarget(const std::string& target_id) const;
  // The browser a session belongs to (page sessions and their iframe sessions).
  int BrowserForSession(const std::string& session_id) const;
  // The default script context of a frame's current document; 0 when unknown.
  int DefaultContext(const std::string& frame_id) const;
  // The frame a script context belongs to ("" when unknown or not a default context).
  std::string FrameOfContext(const std::string& session_id, int context_id) const;
  // Marks a pop-up decided (after its first document request).
  void SetPageUrl(int browser_id, const std::string& url);

 private:
  void OnAttached(const std::string& parent_session, const Json::Value& params);
  void OnDetached(const std::string& parent_session, const Json::Value& params);
  void OnTargetCrashed(const Json::Value& params);
  void OnFrameTree(const std::string& session, const Json::Value& tree, const std::string& parent);
  void OnFrameAttached(const std::string& session, const Json::Value& params);
  void OnFrameDetached(const std::string& session, const Json::Value& params);
  void OnFrameNavigated(const std::string& session, const Json::Value& params);
  void OnNavigatedWithinDocument(const std::string& session, const Json::Value& params);
  void OnFrameLoading(const std::string& session, const Json::Value& params, bool started);
  void OnContextCreated(const std::string& session, const Json::Value& params);
  void OnContextDestroyed(const std::string& session, const Json::Value& params);
  void OnContextsCleared(const std::string& session);
  // Enables the domains; |ready| runs once the frame tree is known and page
  // events flow.
  void PrepareSession(const std::string& session_id, bool is_page, std::function<void()> ready);
  FrameInfo* UpdateFrame(const std::string& session, const Json::Value& frame);  // under lock

  ProtocolClient* client_;
  Observer* observer_;
  Options options_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, FrameInfo> frames_;         // protocol frame id -> frame
  std::map<int, PageInfo> pages_;                    // browser id -> page
  std::map<std::string, int> session_browser_;       // session id -> browser id
  std::map<std::string, std::string> session_target_;
  std::map<std::string, int> frame_context_;  // protocol frame id -> default context
  std::map<std::pair<std::string, int>, std::string> context_frame_;  // (session, context) -> frame  // session id -> target id
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_TARGET_TRACKER_H_
