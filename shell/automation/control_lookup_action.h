// Finds a control of the web application by its automation id: a synchronous
// "initiateControlLookup" request answered by "controlLookupCompleted" with the
// control's rectangle, retried while no control is found.
#ifndef QUORL_SHELL_AUTOMATION_CONTROL_LOOKUP_ACTION_H_
#define QUORL_SHELL_AUTOMATION_CONTROL_LOOKUP_ACTION_H_

#include <string>

#include "shell/automation/browser_action_base.h"
#include "shell/framework/list_value.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::automation {

// A rectangle value of a page's answer: an integer as it is, anything else as
// a double truncated toward zero (clamped to the int range, NaN is 0).
int ReadRectArgument(const framework::ListValue& arguments, size_t index);

class ControlLookupAction : public BrowserActionBase {
 public:
  static constexpr int kDefaultRetryCount = 5;
  static constexpr int kDefaultRetryDelayMs = 1000;

  // Offsets of -1 mean the centre; a timeout below 1 keeps the channel's
  // default (10000 ms).
  ControlLookupAction(const std::string& controlId, int xOffset, int yOffset, int responseTimeoutMs = -1,
                      int retryCount = kDefaultRetryCount, int retryDelayMs = kDefaultRetryDelayMs);

  // Looks the control up; true with the point (left + x offset, top + y offset)
  // in `point`.
  bool Execute(ClientRef client) override;
  bool LookupPoint(const ClientRef& client, framework::Point* point);

  const std::string& controlId() const { return control_id_; }
  int xOffset() const { return x_offset_; }
  int yOffset() const { return y_offset_; }
  int responseTimeout() const { return response_timeout_ms_; }
  int retryCount() const { return retry_count_; }
  int retryDelay() const { return retry_delay_ms_; }

 private:
  std::string control_id_;
  int x_offset_;
  int y_offset_;
  int response_timeout_ms_;
  int retry_count_;
  int retry_delay_ms_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_CONTROL_LOOKUP_ACTION_H_
