/*
 * Test helpers for the page bridge. Message builds a process message from typed argument strings
 * such as "i:5", and ArgumentsText prints a list back in the same notation so whole argument lists
 * compare as one string. RendererLogCapture sends renderer logging to its own temporary folder for
 * its lifetime and reads the lines back.
 */
#include "tests/unit/bridge/bridge_test_util.h"

#include <cstdlib>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::bridge_test {

std::string ArgumentsText(const framework::ListValue& list) {
  std::string text;
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (i > 0) text += " ";
    switch (list.GetType(i)) {
      case framework::VTYPE_STRING:
        text += "s:\"" + list.GetString(i) + "\"";
        break;
      case framework::VTYPE_INT:
        text += "i:" + std::to_string(list.GetInt(i));
        break;
      case framework::VTYPE_BOOL:
        text += list.GetBool(i) ? "b:true" : "b:false";
        break;
      case framework::VTYPE_DOUBLE:
        // std::to_string prints a double with six decimals, so 1.5 appears as "d:1.500000".
        text += "d:" + std::to_string(list.GetDouble(i));
        break;
      default:
        text += "null";
        break;
    }
  }
  return text;
}

framework::RefPtr<framework::ProcessMessage> Message(const std::string& name,
                                                     std::initializer_list<std::string> arguments) {
  framework::RefPtr<framework::ProcessMessage> message = framework::ProcessMessage::Create(name);
  framework::RefPtr<framework::ListValue> list = message->GetArgumentList();
  size_t i = 0;
  for (const std::string& argument : arguments) {
    // Each argument is a type letter, a colon and the value. substr(2) keeps the value, and an
    // unknown letter stores null at that index.
    const std::string value = argument.substr(2);
    switch (argument[0]) {
      case 's':
        list->SetString(i, value);
        break;
      case 'i':
        // atoi gives 0 for text that is not a number.
        list->SetInt(i, std::atoi(value.c_str()));
        break;
      case 'b':
        list->SetBool(i, value == "true");
        break;
      case 'd':
        list->SetDouble(i, std::atof(value.c_str()));
        break;
      default:
        list->SetNull(i);
        break;
    }
    ++i;
  }
  return message;
}

RendererLogCapture::RendererLogCapture() {
  // folder_ is built before this body runs, so its path exists when logging opens there.
  core::InitRendererLoggingWithOptions(core::LOG_INFO, core::kDefaultMaximumLogSize, folder_.path());
}

RendererLogCapture::~RendererLogCapture() { core::ShutdownRendererLogging(); }

std::vector<std::string> RendererLogCapture::Messages() const {
  // Flushing first makes buffered lines visible in renderer.log.
  core::FlushLog();
  std::vector<std::string> messages;
  for (const std::string& line :
       test_support::DecodeLogLines(test_support::ReadFile(folder_.Child("renderer.log")))) {
    std::string message = test_support::MessageOf(line);
    // rfind at position 0 is a prefix test; the session start and end markers are left out.
    if (message.rfind("Session start", 0) == 0 || message == "Session end") continue;
    messages.push_back(message);
  }
  return messages;
}

std::string RendererLogCapture::Text() const {
  std::string text;
  // Every message, the last one included, ends with "\n".
  for (const std::string& message : Messages()) text += message + "\n";
  return text;
}

}  // namespace quorl_authoring_tool_shell::bridge_test
