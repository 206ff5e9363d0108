/*
 * Holds one process-wide capture factory behind a mutex and makes each capture object with
 * whichever factory is installed at the moment of the call.
 */
#include "shell/automation/screen_capture_factory.h"

#include <mutex>

namespace quorl_authoring_tool_shell::automation {

namespace {

std::mutex g_factory_mutex;
ScreenCaptureFactory g_factory;

}  // namespace

void SetScreenCaptureFactory(ScreenCaptureFactory factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  g_factory = std::move(factory);
}

core::ScreenCaptureBase* CreateScreenCapture() {
  ScreenCaptureFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    // The factory is copied under the lock and called after the lock is released, so the factory
    // itself may call SetScreenCaptureFactory without deadlocking.
    factory = g_factory;
  }
  return factory ? factory() : nullptr;
}

}  // namespace quorl_authoring_tool_shell::automation
