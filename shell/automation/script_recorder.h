// Records the user's input in the main browser while recording is on and, at
// the stop, turns it into script lines put on the clipboard.
//
// The input monitor calls the receiver operations on its own thread; each
// button event first asks the web application which control lies under it
// ("automationIdFromPoint", up to 1000 ms). Start and Stop come from the UI
// thread; Stop joins the monitor's thread before condensing.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_RECORDER_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_RECORDER_H_

#include <memory>
#include <string>

#include "shell/automation/input_monitor.h"
#include "shell/automation/input_receiver.h"
#include "shell/automation/recorded_script.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/cef_objects/synchronous_ipc_message.h"
#include "shell/core/synchronization.h"

namespace quorl_authoring_tool_shell::automation {

class ScriptRecorder : public InputReceiver {
 public:
  static constexpr int kLookupTimeoutMs = 1000;

  explicit ScriptRecorder(ClientRef client);
  // Stops a recording still running (its script is still put on the clipboard).
  ~ScriptRecorder() override;
  ScriptRecorder(const ScriptRecorder&) = delete;
  ScriptRecorder& operator=(const ScriptRecorder&) = delete;

  // ---- InputReceiver ----
  void OnMouseButton(int32_t x, int32_t y, int32_t button, bool release, uint32_t modifiers, uint32_t time) override;
  void OnMouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint32_t modifiers, uint32_t time) override;
  void OnCharacterKey(bool release, char16_t character, uint32_t modifiers, uint32_t time) override;
  void OnNamedKey(bool release, KeyCode key, uint32_t modifiers, uint32_t time) override;

  // Starts the input monitor; false when it could not start or is running.
  bool Start();
  // Stops the monitor, condenses what was recorded and outputs the script;
  // the recorded events are then forgotten. Returns the script text.
  std::string Stop();
  bool IsRecording() const { return monitor_ != nullptr; }

  // Which control lies at the point (client coordinates): its id and
  // rectangle, or false with an empty id.
  bool GetAutomationIdFromPoint(int32_t x, int32_t y, std::string* id, framework::Rect* rect);

 protected:
  virtual std::unique_ptr<InputMonitor> CreateMonitor();
  // Puts the finished script on the clipboard (nothing for an empty text).
  virtual void OutputScript(const std::string& text);

 private:
  void Append(RecordedEvent event);

  ClientRef client_;
  std::unique_ptr<InputMonitor> monitor_;
  core::CriticalSection event_lock_;
  RecordedEvents events_;
  // The lookup in flight, ended at once by a stop (the UI thread that would
  // deliver its answer is then busy stopping).
  core::CriticalSection lookup_lock_;
  cef_objects::SynchronousIPCMessage* pending_lookup_ = nullptr;
  bool stopping_ = false;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_RECORDER_H_
