// One call the shell made on a browser, frame or host of the test double.
#ifndef QUORL_TESTS_FRAMEWORK_DOUBLE_RECORDED_CALL_H_
#define QUORL_TESTS_FRAMEWORK_DOUBLE_RECORDED_CALL_H_

#include <cstdint>
#include <string>

#include "shell/framework/process_message.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework_double {

using framework::KeyEvent;
using framework::MouseButtonType;
using framework::MouseEvent;
using framework::ProcessId;
using framework::ProcessMessage;
using framework::RefPtr;

// `what` names the call: "LoadURL", "LoadString", "ExecuteJavaScript",
// "SendProcessMessage", "GoBack", "GoForward", "Reload", "ReloadIgnoreCache",
// "StopLoad", "CloseBrowser", "SetFocus", "NotifyMoveOrResizeStarted",
// "WasResized", "Invalidate", "SetZoomLevel", "SendKeyEvent",
// "SendMouseClickEvent", "SendMouseMoveEvent", "SendMouseWheelEvent",
// "ShowDevTools", "CloseDevTools", and "CreateBrowser" (flag: synchronous). Fields not used by a call keep their defaults.
struct RecordedCall {
  std::string what;
  int browser_id = 0;
  int64_t frame_id = 0;
  std::string text;   // URL, script, HTML, or the message name
  std::string text2;  // script URL, or the base URL of LoadString
  int line = 0;       // script start line
  ProcessId target = framework::PID_RENDERER;
  RefPtr<ProcessMessage> message;  // a copy, as sent
  KeyEvent key;
  MouseEvent mouse;
  MouseButtonType button = framework::MBT_LEFT;
  bool flag = false;  // mouseUp, mouseLeave, forceClose, focus
  int click_count = 0;
  int delta_x = 0;
  int delta_y = 0;
  double zoom = 0;
};

}  // namespace quorl_authoring_tool_shell::framework_double

#endif  // QUORL_TESTS_FRAMEWORK_DOUBLE_RECORDED_CALL_H_
