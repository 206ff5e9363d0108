/*
 * Keeps the installed input-monitor factory behind a mutex, so installing and creating can happen
 * on different threads.
 */
#include "shell/automation/input_monitor.h"

#include <mutex>
#include <utility>

namespace quorl_authoring_tool_shell::automation {

namespace {

std::mutex g_factory_mutex;
InputMonitorFactory g_factory;

}  // namespace

void SetInputMonitorFactory(InputMonitorFactory factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  g_factory = std::move(factory);
}

std::unique_ptr<InputMonitor> CreateInputMonitor(ClientRef client, InputReceiver* receiver) {
  InputMonitorFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    // The copy is called after the lock is released, so a factory may call SetInputMonitorFactory
    // without deadlock.
    factory = g_factory;
  }
  return factory ? factory(std::move(client), receiver) : nullptr;
}

}  // namespace quorl_authoring_tool_shell::automation
