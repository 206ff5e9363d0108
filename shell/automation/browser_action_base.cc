/*
 * Keeps the process-wide mouse position and held-button flag in atomics that persist across
 * commands and scripts, and gives actions a sleep helper and a route to the main browser's host.
 */
#include "shell/automation/browser_action_base.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

// Written by the playback thread; read by tests and the next script.
std::atomic<int> g_mouse_x{-1};
std::atomic<int> g_mouse_y{-1};
std::atomic<uint32_t> g_held_buttons{0};

}  // namespace

void BrowserActionBase::Wait(int milliseconds) {
  // Zero or negative durations return at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

framework::RefPtr<framework::BrowserHost> BrowserActionBase::GetHost(const ClientRef& client) {
  if (!client) return nullptr;
  framework::RefPtr<framework::Browser> browser = client->GetMainBrowser();
  // A null client and a client without a main browser both give null.
  if (!browser) return nullptr;
  return browser->GetHost();
}

MousePosition GetCurrentMousePosition() { return MousePosition{g_mouse_x.load(), g_mouse_y.load()}; }

void SetCurrentMousePosition(MousePosition position) {
  g_mouse_x = position.x;
  g_mouse_y = position.y;
}

uint32_t GetHeldMouseButtons() { return g_held_buttons.load(); }

void SetHeldMouseButtons(uint32_t flags) { g_held_buttons = flags; }

bool SleepAction::Execute(ClientRef) {
  // Always reports success, since the wait itself cannot fail.
  Wait(duration_);
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
