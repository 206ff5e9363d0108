/*
 * Turns the protocol's console and exception events into the client's console callbacks, and also
 * hands exceptions to the render-process handler. RegisterHandlers must run for the two handlers
 * to receive events. Each handler maps the session to its browser and builds plain strings and
 * values from the event's JSON on the receiving thread. It then posts the delivery to TID_UI or
 * TID_RENDERER, so the client is called only there. Line and column numbers arrive zero-based and
 * are shifted to one-based.
 */
#include "shell/framework/chromium/page_console.h"

#include <optional>
#include <vector>

#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// Each argument contributes one piece, checked in this order: a string value as is, any other
// value as JSON, then unserializableValue such as NaN, then description, then the bare type. For
// example, console.log("a", 2) gives "a 2".
std::string ConsoleText(const Json::Value& args) {
  std::string text;
  for (const Json::Value& arg : args) {
    if (!text.empty()) text += " ";
    if (arg.isMember("value")) {
      const Json::Value& v = arg["value"];
      text += v.isString() ? v.asString() : ProtocolClient::Serialize(v);
    } else if (arg.isMember("unserializableValue")) {
      text += arg["unserializableValue"].asString();
    } else if (arg.isMember("description")) {
      text += arg["description"].asString();
    } else {
      text += arg["type"].asString();
    }
  }
  return text;
}

void PageConsole::RegisterHandlers() {
  context_.client->On("Runtime.consoleAPICalled",
                      [this](const std::string& s, const Json::Value& p) { OnConsoleApiCalled(s, p); });
  context_.client->On("Runtime.exceptionThrown",
                      [this](const std::string& s, const Json::Value& p) { OnExceptionThrown(s, p); });
}

void PageConsole::OnConsoleApiCalled(const std::string& session, const Json::Value& params) {
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  if (!browser) return;
  std::string message = ConsoleText(params["args"]);
  // On a missing stack, index 0 is a null value, so the source is empty and the line is 0 instead
  // of failing.
  const Json::Value& top = params["stackTrace"]["callFrames"][0];
  std::string source = top["url"].asString();
  int line = top.isObject() ? top["lineNumber"].asInt() + 1 : 0;
  // Only copies are captured; the browser may close before the task runs, so closure is checked on
  // the UI thread.
  PostTask(TID_UI, [browser, message, source, line] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnConsoleMessage(browser, message, source, line);
  });
}

void PageConsole::OnExceptionThrown(const std::string& session, const Json::Value& params) {
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  if (!browser) return;
  const Json::Value& details = params["exceptionDetails"];
  std::string description = details["exception"]["description"].asString();
  // Only the first line of the description is kept; an exception with no description falls back to
  // the event's text.
  std::string message = description.substr(0, description.find('\n'));
  if (message.empty()) message = details["text"].asString();
  std::string source = details["url"].asString();
  int line = details["lineNumber"].asInt() + 1;
  int column = details["columnNumber"].asInt() + 1;
  std::string console_text = "Uncaught " + message;
  PostTask(TID_UI, [browser, console_text, source, line] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnConsoleMessage(browser, console_text, source, line);
  });
  // The render-process delivery is skipped when there is no bridge source or handler, and in
  // headless mode.
  RefPtr<RenderProcessHandler> renderer =
      context_.bridge_source ? context_.bridge_source->render_handler() : nullptr;
  if (!renderer || context_.settings->headless) return;
  // Every frame's exceptions reach the application, each with its own frame.
  std::optional<FrameInfo> frame_info = context_.tracker->FindFrame(
      context_.tracker->FrameOfContext(session, details["executionContextId"].asInt()));
  // An exception whose execution context is not tracked is attributed to the main frame; with no
  // main frame, the handler gets nothing.
  RefPtr<Frame> frame = frame_info ? MakeFrame(browser, *frame_info) : browser->GetMainFrame();
  if (!frame) return;
  std::vector<RefPtr<V8StackFrame>> frames;
  // Stack positions are shifted to one-based like the top-level line and column.
  for (const Json::Value& f : details["stackTrace"]["callFrames"]) {
    frames.push_back(V8StackFrame::Create(f["functionName"].asString(), f["url"].asString(),
                                          f["lineNumber"].asInt() + 1, f["columnNumber"].asInt() + 1));
  }
  RefPtr<V8Exception> exception = V8Exception::Create(message, source, line, column);
  RefPtr<V8StackTrace> stack = V8StackTrace::Create(std::move(frames));
  // The V8Context is created at delivery, on the renderer thread.
  PostTask(TID_RENDERER, [renderer, browser, frame, exception, stack] {
    renderer->OnUncaughtException(browser, frame, V8Context::Create(browser, frame), exception, stack);
  });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
