/*
 * Finds where a control sits on screen by sending an "initiateControlLookup" process message that
 * carries the control id, then waiting synchronously for its rectangle. It retries on timeouts,
 * short replies and empty rectangles. Reply arguments 1 to 4 are read as left, top, width and
 * height, as ints or doubles, and the configured offsets turn the rectangle into a point inside
 * it. Execute only reports success, while LookupPoint also hands back the point.
 */
#include "shell/automation/control_lookup_action.h"

#include <cmath>
#include <limits>

#include "shell/automation/automation_log.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/cef_objects/synchronous_ipc_message.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr char kLookupRequest[] = "initiateControlLookup";

// Offset -1: the middle; any other offset kept within 0 ... size.
int OffsetInside(int offset, int size) {
  // Examples for size 40: -1 gives 20, -5 gives 0, 50 gives 40, and 12 stays 12.
  if (offset == -1) return size / 2;
  if (offset < 0) return 0;
  return offset > size ? size : offset;
}

}  // namespace

int ReadRectArgument(const framework::ListValue& arguments, size_t index) {
  if (arguments.GetType(index) == framework::VTYPE_INT) return arguments.GetInt(index);
  // A double is clamped to int's range and truncated toward zero, so 12.9 gives 12 and -3.7 gives
  // -3; NaN gives 0.
  const double value = arguments.GetDouble(index);
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(std::trunc(value));
}

ControlLookupAction::ControlLookupAction(const std::string& controlId, int xOffset, int yOffset,
                                         int responseTimeoutMs, int retryCount, int retryDelayMs)
    : control_id_(controlId),
      x_offset_(xOffset),
      y_offset_(yOffset),
      response_timeout_ms_(responseTimeoutMs),
      retry_count_(retryCount),
      retry_delay_ms_(retryDelayMs) {}

bool ControlLookupAction::Execute(ClientRef client) {
  framework::Point point;
  return LookupPoint(client, &point);
}

bool ControlLookupAction::LookupPoint(const ClientRef& client, framework::Point* point) {
  if (!client || control_id_.empty() || !point) {
    AUTOMATION_LOG(ERROR) << "Invalid ControlLookupAction properties";
    return false;
  }
  AUTOMATION_LOG(INFO) << "Control location lookup started for " << control_id_;
  // A retry count of 2 gives 3 attempts, and zero or a negative count gives a single attempt.
  const int attempts = retry_count_ >= 1 ? retry_count_ + 1 : 1;
  framework::Rect rect;
  bool found = false;
  for (int attempt = 1; attempt <= attempts && !found; ++attempt) {
    framework::RefPtr<framework::ProcessMessage> request = client->CreateProcessMessage(kLookupRequest);
    if (request) {
      request->GetArgumentList()->SetString(0, control_id_);
      cef_objects::SynchronousIPCMessage message(request);
      // A timeout below 1 leaves the message's own timeout in place.
      if (response_timeout_ms_ >= 1) message.SetTimeout(response_timeout_ms_);
      if (client->SendSynchronousMessage(&message)) message.Wait();
      // The message is removed whether or not sending succeeded, before this stack-local message
      // goes out of scope.
      client->RemovePendingSynchronousMessage(&message);
      framework::RefPtr<framework::ProcessMessage> response = message.GetResponse();
      if (!response) {
        AUTOMATION_LOG(WARNING) << "  Control location lookup timed out";
      } else {
        framework::RefPtr<framework::ListValue> arguments = response->GetArgumentList();
        // The rectangle is reset for each reply, so a short reply leaves a zero rectangle that
        // counts as empty instead of reusing the last attempt's values.
        rect = framework::Rect();
        if (!arguments || arguments->GetSize() < 5) {
          AUTOMATION_LOG(ERROR) << "Control location lookup response did not contain the correct arguments.";
        } else {
          rect.x = ReadRectArgument(*arguments, 1);
          rect.y = ReadRectArgument(*arguments, 2);
          rect.width = ReadRectArgument(*arguments, 3);
          rect.height = ReadRectArgument(*arguments, 4);
        }
        // Only a zero width or height counts as empty, so negative sizes count as found.
        if (rect.width != 0 && rect.height != 0) {
          found = true;
          break;
        }
        AUTOMATION_LOG(WARNING) << "  Control location lookup returned an empty rect";
      }
    }
    // The delay falls only between attempts, never after the last one; a failed
    // CreateProcessMessage also moves on to the next attempt without a log line.
    if (attempt < attempts) {
      AUTOMATION_LOG(WARNING) << "   Control location lookup being retried for " << control_id_;
      if (retry_delay_ms_ > 0) Wait(retry_delay_ms_);
    }
  }
  if (!found) {
    AUTOMATION_LOG(ERROR) << "Control location lookup failed for id " << control_id_ << ". No control found.";
    return false;
  }
  AUTOMATION_LOG(INFO) << "Control location lookup returned left=" << rect.x << " top=" << rect.y
                       << " width=" << rect.width << " height=" << rect.height;
  // For example, left 100, width 40 and x offset -1 give x 120; the sum is computed in 64 bits
  // before the cast.
  point->x = static_cast<int>(static_cast<int64_t>(rect.x) + OffsetInside(x_offset_, rect.width));
  point->y = static_cast<int>(static_cast<int64_t>(rect.y) + OffsetInside(y_offset_, rect.height));
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
