// Compact JSON text for the local API's answers, built member by member so the
// members keep the order the web application sees them in. Every key and
// string value is escaped by JsonCpp, so names and paths holding quotes,
// backslashes, control characters or non-ASCII text always give valid JSON
// (non-ASCII is written as \u escapes; bytes that are not UTF-8 become U+FFFD).
#ifndef QUORL_SHELL_CEF_OBJECTS_JSON_TEXT_H_
#define QUORL_SHELL_CEF_OBJECTS_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::cef_objects {

// The quoted, escaped JSON string for a UTF-8 text.
std::string JsonQuote(std::string_view text);

// Builds "{...}" with members appended in call order.
class JsonObjectText {
 public:
  // A member whose value is a JSON string.
  JsonObjectText& AddString(std::string_view key, std::string_view value);
  // A member whose value is already JSON text (number, bool, array, object).
  JsonObjectText& AddRaw(std::string_view key, std::string_view jsonValue);
  std::string Finish() const;

 private:
  void AddKey(std::string_view key);
  std::string text_ = "{";
  bool first_ = true;
};

// Builds "[...]" with elements appended in call order.
class JsonArrayText {
 public:
  JsonArrayText& AddString(std::string_view value);
  JsonArrayText& AddRaw(std::string_view jsonValue);
  std::string Finish() const;
  bool empty() const { return first_; }

 private:
  void Separate();
  std::string text_ = "[";
  bool first_ = true;
};

// {"success":"true"} or {"success":"false"}: the outcome of an operation.
std::string OutcomeJson(bool success);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_JSON_TEXT_H_
