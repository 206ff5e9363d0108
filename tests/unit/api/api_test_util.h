// Small helpers shared by the local API tests.
#ifndef QUORL_TESTS_UNIT_API_API_TEST_UTIL_H_
#define QUORL_TESTS_UNIT_API_API_TEST_UTIL_H_

#include <json/reader.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::api_test {

// Percent-encodes every byte except unreserved characters.
inline std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Parses JSON text; false when it is not valid JSON.
inline bool ParseJson(const std::string& text, Json::Value* value) {
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

// True when the text is a header date of the form "Thu, 01 Jan 1970 00:00:00 GMT".
inline bool IsHttpDate(const std::string& text) {
  std::tm parsed{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed);
  return end && *end == '\0';
}

// Seconds since 1970 of a header date; -1 when it does not parse.
inline int64_t ParseHttpDate(const std::string& text) {
  std::tm parsed{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed);
  if (!end || *end != '\0') return -1;
  return static_cast<int64_t>(timegm(&parsed));
}

}  // namespace quorl_authoring_tool_shell::api_test

#endif  // QUORL_TESTS_UNIT_API_API_TEST_UTIL_H_
