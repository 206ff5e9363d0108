// Query strings, splitting and number texts from arbitrary bytes: no crash, and
// the results keep their invariants.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/utils.h"

namespace {

using namespace quorl_authoring_tool_shell::core;

void Check(bool condition) {
  if (!condition) abort();
}

std::string Join(const std::vector<std::string>& pieces, char delimiter) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) text += delimiter;
    text += pieces[i];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::map<std::string, std::string> pairs;
  ParseQueryString(text, &pairs);
  for (const auto& [key, value] : pairs) {
    Check(!key.empty() && !value.empty());
    Check(key.find_first_of("=&") == std::string::npos);
    Check(value.find('&') == std::string::npos);
    Check(text.find(key) != std::string_view::npos);
  }

  // The first byte picks the delimiter; the pieces put back together give the text.
  const char delimiter = size > 0 ? static_cast<char>(data[0]) : ',';
  std::vector<std::string> pieces;
  Split(text, delimiter, &pieces);
  Check(text.empty() ? pieces.empty() : Join(pieces, delimiter) == text);
  std::vector<std::string> quoted;
  SplitOutsideQuotes(text, delimiter, &quoted);
  Check(Join(quoted, delimiter) == text);
  Check(quoted.size() <= pieces.size() + 1);
  if (delimiter != '"') {
    for (const std::string& piece : quoted) {
      // A delimiter inside a piece lies between quotes.
      size_t quotes = 0;
      for (char c : piece) {
        if (c == '"') ++quotes;
        if (c == delimiter) Check(quotes % 2 == 1);
      }
    }
  }

  int decimals = -1;
  const double value = ParseDecimal(text, &decimals);
  Check(decimals >= 0 && static_cast<size_t>(decimals) <= size);
  if (IsNumberText(text)) Check(std::isfinite(value) || size > 300);
  return 0;
}
