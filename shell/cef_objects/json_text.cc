#include "shell/cef_objects/json_text.h"

#include <json/writer.h>

namespace quorl_authoring_tool_shell::cef_objects {

std::string JsonQuote(std::string_view text) {
  // Plain printable ASCII needs no escaping: the common case of names and paths.
  bool plain = true;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
  }
  // valueToQuotedString stops at a NUL byte; a NUL inside a text is written as
  // its escape so nothing after it is lost.
  std::string out;
  size_t start = 0;
  while (true) {
    size_t nul = text.find('\0', start);
    std::string piece(text.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
    std::string quoted = Json::valueToQuotedString(piece.c_str());
    // Strip the surrounding quotes of each piece and add them once around the whole.
    out.append(quoted, 1, quoted.size() - 2);
    if (nul == std::string_view::npos) break;
    out.append("\\u0000");
    start = nul + 1;
  }
  return "\"" + out + "\"";
}

void JsonObjectText::AddKey(std::string_view key) {
  if (!first_) text_.push_back(',');
  first_ = false;
  text_.append(JsonQuote(key));
  text_.push_back(':');
}

JsonObjectText& JsonObjectText::AddString(std::string_view key, std::string_view value) {
  AddKey(key);
  text_.append(JsonQuote(value));
  return *this;
}

JsonObjectText& JsonObjectText::AddRaw(std::string_view key, std::string_view jsonValue) {
  AddKey(key);
  text_.append(jsonValue);
  return *this;
}

std::string JsonObjectText::Finish() const { return text_ + "}"; }

void JsonArrayText::Separate() {
  if (!first_) text_.push_back(',');
  first_ = false;
}

JsonArrayText& JsonArrayText::AddString(std::string_view value) {
  Separate();
  text_.append(JsonQuote(value));
  return *this;
}

JsonArrayText& JsonArrayText::AddRaw(std::string_view jsonValue) {
  Separate();
  text_.append(jsonValue);
  return *this;
}

std::string JsonArrayText::Finish() const { return text_ + "]"; }

std::string OutcomeJson(bool success) {
  return JsonObjectText().AddString("success", success ? "true" : "false").Finish();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
