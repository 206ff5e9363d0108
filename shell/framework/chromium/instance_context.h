// What the parts of one Chromium instance share: its protocol client, its
// target tracker, the browsers made from its pages, its launch settings and
// the application's page-bridge source. The instance owns all of them.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_INSTANCE_CONTEXT_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_INSTANCE_CONTEXT_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/framework/chromium/chromium_browser.h"
#include "shell/framework/chromium/chromium_switches.h"
#include "shell/framework/chromium/page_bridge.h"
#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/target_tracker.h"
#include "shell/framework/app.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// What the instances share: the application and its page-bridge description.
class BridgeSource {
 public:
  virtual ~BridgeSource() = default;
  // The render-process handler, or null.
  virtual RefPtr<RenderProcessHandler> render_handler() = 0;
  // The bridge script once described (null before, or without a handler).
  virtual std::shared_ptr<const BridgeScript> bridge() = 0;
  // Describes the bridge with |browser| and its main frame if not done yet,
  // then runs |then| on the IO thread.
  virtual void EnsureBridge(RefPtr<ChromiumBrowser> browser, std::function<void()> then) = 0;
};

// The framework browsers of one instance by browser id (any thread).
class BrowserRegistry {
 public:
  void Add(RefPtr<ChromiumBrowser> browser);
  RefPtr<ChromiumBrowser> Find(int browser_id) const;
  // Removes and returns the browser (null when it was not there).
  RefPtr<ChromiumBrowser> Remove(int browser_id);
  std::vector<RefPtr<ChromiumBrowser>> TakeAll();

 private:
  mutable std::mutex mutex_;
  std::map<int, RefPtr<ChromiumBrowser>> browsers_;
};

// A framework frame of |browser| for a tracked frame.
RefPtr<Frame> MakeFrame(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame);

class ChromiumInstance;

struct InstanceContext {
  ChromiumInstance* instance = nullptr;  // the owner, named by the browsers it makes
  BridgeSource* bridge_source = nullptr;
  const ChromiumLaunchSettings* settings = nullptr;
  ProtocolClient* client = nullptr;
  TargetTracker* tracker = nullptr;
  BrowserRegistry* browsers = nullptr;

  RefPtr<ChromiumBrowser> BrowserForSession(const std::string& session) const {
    return browsers->Find(tracker->BrowserForSession(session));
  }
  // The application's render-process handler; windowless browsers have none.
  RefPtr<RenderProcessHandler> render_handler() const {
    return bridge_source && !settings->headless ? bridge_source->render_handler() : nullptr;
  }
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_INSTANCE_CONTEXT_H_
