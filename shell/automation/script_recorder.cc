/*
 * Records input into events_, which is guarded by event_lock_. The monitor's callbacks build one
 * event each and append it; a button event is first given the control under the pointer through a
 * blocking lookup to the web application. Stop flags stopping_ and abandons any lookup in flight
 * under lookup_lock_. It then stops and drops the monitor, takes the events, condenses them into
 * script text and outputs that text.
 */
#include "shell/automation/script_recorder.h"

#include <utility>

#include "shell/automation/automation_log.h"
#include "shell/automation/control_lookup_action.h"
#include "shell/core/platform_utils_base.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr char kLookupRequest[] = "automationIdFromPoint";

// Fills only the fields that character and named key events share; callers add the character or
// the key code.
RecordedEvent KeyEvent(RecordedEvent::Kind kind, bool release, uint32_t modifiers, uint32_t time) {
  RecordedEvent event;
  event.kind = kind;
  event.keyAction = release ? RecordedEvent::kKeyUp : RecordedEvent::kKeyDown;
  event.modifiers = modifiers;
  event.time = time;
  return event;
}

}  // namespace

ScriptRecorder::ScriptRecorder(ClientRef client) : client_(std::move(client)) {}

ScriptRecorder::~ScriptRecorder() {
  if (IsRecording()) Stop();
}

bool ScriptRecorder::Start() {
  // A second Start while recording fails and keeps the events already recorded.
  if (monitor_) return false;
  {
    core::CriticalSectionHolder hold(lookup_lock_);
    // Resets the flag left by an earlier Stop; otherwise every later lookup would abandon itself
    // at once.
    stopping_ = false;
  }
  {
    core::CriticalSectionHolder hold(event_lock_);
    events_.clear();
  }
  std::unique_ptr<InputMonitor> monitor = CreateMonitor();
  // On failure monitor_ stays null, so IsRecording stays false and Stop returns an empty string.
  if (!monitor || !monitor->Start()) return false;
  monitor_ = std::move(monitor);
  return true;
}

std::string ScriptRecorder::Stop() {
  if (!monitor_) return std::string();
  {
    core::CriticalSectionHolder hold(lookup_lock_);
    // GetAutomationIdFromPoint publishes its message under the same lock. A lookup is therefore
    // either abandoned here or sees stopping_ and abandons itself, and none waits out its full
    // time-out.
    stopping_ = true;
    if (pending_lookup_) pending_lookup_->Abandon();
  }
  // The monitor is stopped before the events are taken, so callbacks that arrive during the stop
  // are part of this script.
  monitor_->Stop();
  monitor_.reset();
  RecordedEvents events;
  {
    core::CriticalSectionHolder hold(event_lock_);
    // The swap takes all events in one step and leaves events_ empty; condensing then runs without
    // holding the lock.
    events.swap(events_);
  }
  CondenseEvents(&events);
  const std::string text = ScriptText(events);
  OutputScript(text);
  return text;
}

std::unique_ptr<InputMonitor> ScriptRecorder::CreateMonitor() { return CreateInputMonitor(client_, this); }

void ScriptRecorder::OutputScript(const std::string& text) {
  if (text.empty() || !client_ || !client_->GetPlatformUtils()) return;
  client_->GetPlatformUtils()->CopyTextToClipboard(text);
}

void ScriptRecorder::Append(RecordedEvent event) {
  core::CriticalSectionHolder hold(event_lock_);
  events_.push_back(std::move(event));
}

void ScriptRecorder::OnMouseButton(int32_t x, int32_t y, int32_t button, bool release, uint32_t modifiers,
                                   uint32_t time) {
  RecordedEvent event;
  event.kind = RecordedEvent::kMouseButton;
  event.x = x;
  event.y = y;
  event.button = button;
  event.release = release;
  event.modifiers = modifiers;
  event.time = time;
  framework::Rect rect;
  // When the lookup fails, the id stays empty and the rectangle fields stay 0; the event is still
  // recorded. The monitor thread blocks here for up to kLookupTimeoutMs.
  if (GetAutomationIdFromPoint(x, y, &event.automationId, &rect)) {
    event.controlLeft = rect.x;
    event.controlTop = rect.y;
    event.controlWidth = rect.width;
    event.controlHeight = rect.height;
  }
  Append(std::move(event));
}

void ScriptRecorder::OnMouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint32_t modifiers,
                                  uint32_t time) {
  RecordedEvent event;
  event.kind = RecordedEvent::kMouseWheel;
  event.x = x;
  event.y = y;
  event.deltaX = deltaX;
  event.deltaY = deltaY;
  event.modifiers = modifiers;
  event.time = time;
  Append(std::move(event));
}

void ScriptRecorder::OnCharacterKey(bool release, char16_t character, uint32_t modifiers, uint32_t time) {
  RecordedEvent event = KeyEvent(RecordedEvent::kCharacterKey, release, modifiers, time);
  event.character = character;
  Append(std::move(event));
}

void ScriptRecorder::OnNamedKey(bool release, KeyCode key, uint32_t modifiers, uint32_t time) {
  RecordedEvent event = KeyEvent(RecordedEvent::kNamedKey, release, modifiers, time);
  event.keyCode = key;
  Append(std::move(event));
}

bool ScriptRecorder::GetAutomationIdFromPoint(int32_t x, int32_t y, std::string* id, framework::Rect* rect) {
  if (!client_ || !id || !rect) {
    AUTOMATION_LOG(ERROR) << "Invalid arguments for GetAutomationIdFromPoint";
    return false;
  }
  id->clear();
  *rect = framework::Rect();
  // The point travels as int arguments 0 and 1 of the request.
  framework::RefPtr<framework::ProcessMessage> request = client_->CreateProcessMessage(kLookupRequest);
  if (!request) return false;
  request->GetArgumentList()->SetInt(0, x);
  request->GetArgumentList()->SetInt(1, y);
  // message lives on this stack frame. pending_lookup_ points to it only between the two locked
  // blocks below, so Stop can reach it only while it exists.
  cef_objects::SynchronousIPCMessage message(request);
  message.SetTimeout(kLookupTimeoutMs);
  AUTOMATION_LOG(INFO) << "Automation ID lookup started for " << x << ", " << y;
  {
    core::CriticalSectionHolder hold(lookup_lock_);
    if (stopping_) {
      message.Abandon();
    } else {
      pending_lookup_ = &message;
    }
  }
  if (!message.IsTimedOut()) {
    if (client_->SendSynchronousMessage(&message)) message.Wait();
    // Called whether or not the send succeeded, because message is a local that ends when this
    // method returns.
    client_->RemovePendingSynchronousMessage(&message);
  }
  {
    core::CriticalSectionHolder hold(lookup_lock_);
    pending_lookup_ = nullptr;
  }
  // No answer: the time-out passed, the stop ended the wait, or the request
  // could not be sent.
  if (!message.IsReceived()) {
    AUTOMATION_LOG(ERROR) << "Automation ID lookup timed out";
    return false;
  }
  framework::RefPtr<framework::ProcessMessage> response = message.GetResponse();
  if (!response) {
    AUTOMATION_LOG(ERROR) << "Invalid response message received during automation ID lookup.";
    return false;
  }
  framework::RefPtr<framework::ListValue> arguments = response->GetArgumentList();
  // Argument 0 holds the id and arguments 1 to 4 hold left, top, width and height; a response with
  // fewer than five arguments fails.
  if (!arguments || arguments->GetSize() < 5) {
    AUTOMATION_LOG(ERROR) << "Automation ID lookup response did not contain the correct arguments.";
    return false;
  }
  std::string found;
  // An id that is not a string leaves found empty, which fails the check below.
  if (arguments->GetType(0) == framework::VTYPE_STRING) found = arguments->GetString(0);
  const framework::Rect answer{ReadRectArgument(*arguments, 1), ReadRectArgument(*arguments, 2),
                               ReadRectArgument(*arguments, 3), ReadRectArgument(*arguments, 4)};
  // A zero width or height counts as no control, e.g. a valid id with a 0 by 20 rectangle. The
  // outputs are written only after this check passes.
  if (found.empty() || answer.width == 0 || answer.height == 0) {
    AUTOMATION_LOG(ERROR) << "Automation ID lookup failed for id " << found;
    return false;
  }
  AUTOMATION_LOG(INFO) << "Automation ID lookup returned id=" << found << " left=" << answer.x
                       << " top=" << answer.y << " width=" << answer.width << " height=" << answer.height;
  *id = std::move(found);
  *rect = answer;
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
