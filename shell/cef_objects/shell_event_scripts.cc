/*
 * Builds the JavaScript that raises events on window.quorlShell, passing every embedded value
 * through one byte-wise escaper so it cannot leave its string literal. Notification events have a
 * fixed type and double-quoted fields. Named events have a double-quoted type and single-quoted
 * data. The drag and point helpers produce the data texts that go into a named event.
 */
#include "shell/cef_objects/shell_event_scripts.h"

#include <cstdio>

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

void AppendUnicodeEscape(std::string* out, unsigned codeUnit) {
  char buffer[8];
  std::snprintf(buffer, sizeof(buffer), "\\u%04X", codeUnit & 0xFFFFu);
  out->append(buffer);
}

// Escapes for a string literal delimited by |quote| that is valid both as
// JavaScript and, with a double quote, as JSON: backslash, the quote, control
// characters and the two Unicode line terminators.
void AppendEscaped(std::string* out, std::string_view text, char quote) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The quote test runs before the switch, so only the chosen quote is escaped; the other quote
    // character is copied as is.
    if (c == static_cast<unsigned char>(quote)) {
      out->push_back('\\');
      out->push_back(quote);
      continue;
    }
    switch (c) {
      case '\\':
        out->append("\\\\");
        continue;
      case '\n':
        out->append("\\n");
        continue;
      case '\r':
        out->append("\\r");
        continue;
      case '\t':
        out->append("\\t");
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      AppendUnicodeEscape(out, c);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR end a line in
      // older script parsers.
      AppendUnicodeEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
      // Skips the two continuation bytes that the escape already stands for.
      i += 2;
    } else {
      // Bytes of 0x80 and above are copied unchanged, so other UTF-8 text passes through byte for
      // byte.
      out->push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

std::string EscapeForScriptString(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscaped(&out, text, quote);
  return out;
}

std::string BuildNotificationEventScript(std::string_view transactionId, bool succeeded,
                                         std::string_view name, std::string_view data) {
  std::string script =
      "var zelShellEvent=document.createEvent(\"CustomEvent\");"
      "zelShellEvent.initEvent(\"shellNotification\",true,true);"
      "zelShellEvent.transactionId=\"";
  script += EscapeForScriptString(transactionId, '"');
  script += "\";zelShellEvent.succeeded=\"";
  // The page receives succeeded as the string "true" or "false", not as a boolean.
  script += succeeded ? "true" : "false";
  script += "\";zelShellEvent.name=\"";
  script += EscapeForScriptString(name, '"');
  script += "\";zelShellEvent.data=\"";
  script += EscapeForScriptString(data, '"');
  script += "\";window.quorlShell.dispatchEvent(zelShellEvent);";
  return script;
}

std::string BuildNamedEventScript(std::string_view type, std::string_view data,
                                  unsigned messageId) {
  // The dispatcher treats this empty script as a known message that raises no event.
  if (type.empty()) return std::string();
  std::string script =
      "var zelShellEvent2=document.createEvent(\"CustomEvent\");zelShellEvent2.initEvent(\"";
  script += EscapeForScriptString(type, '"');
  script += "\", true, true);zelShellEvent2.data='";
  // The data sits between single quotes, so it is escaped for ' rather than ".
  script += EscapeForScriptString(data, '\'');
  script += "';zelShellEvent2.messageId=";
  script += std::to_string(messageId);
  script += ";window.quorlShell.dispatchEvent(zelShellEvent2);";
  return script;
}

std::string BuildFileNameArrayText(const std::vector<std::string>& fileNames) {
  std::string text = "[";
  for (size_t i = 0; i < fileNames.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"";
    // Each name is double-quoted and escaped for ", so the array text is also valid JSON.
    AppendEscaped(&text, fileNames[i], '"');
    text += "\"";
  }
  text += "]";
  return text;
}

std::string BuildPointText(int x, int y) {
  return "{ \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
}

}  // namespace quorl_authoring_tool_shell::cef_objects
