/*
 * Keeps script variables in a map keyed by the full token text "${name}", so lookups and
 * substitution compare tokens exactly as written. Every public setter builds a Variable and passes
 * it to Set, which applies the read-only rules in one place. Substitute works round by round: it
 * takes the first "${...}" in the text, gets its value through GetValueAsString, checks it for
 * self-reference and length, and replaces every occurrence. ParseNumber picks Float or Integer
 * from the digits after the dot.
 */
#include "shell/automation/variable_store.h"

#include <charconv>
#include <vector>

#include "shell/automation/automation_log.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

// Rounds of substitution one text may take; each round expands one token
// everywhere. More means values keep bringing tokens back.
constexpr int kMaxSubstitutionRounds = 1000;

// A negative decimalPlaces prints 6 digits. The extra 400 bytes hold the integer part of any
// finite double in fixed notation, plus sign and point. If to_chars still fails, the empty result
// makes GetValueAsString return false. Example: 2.5 with 2 places gives "2.50".
std::string FormatFloat(double value, int decimalPlaces) {
  // Locale-independent "%.*f" without a fixed-size buffer.
  const int precision = decimalPlaces < 0 ? 6 : decimalPlaces;
  std::vector<char> buffer(static_cast<size_t>(precision) + 400);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string VariableStore::MakeToken(std::string_view name) {
  std::string token = "${";
  token.append(name);
  token += "}";
  return token;
}

// A new token always takes the readOnly argument. For an existing token, a read-only request never
// overwrites it, so the first read-only definition wins. A writable request fails on a read-only
// entry, and a successful overwrite leaves the entry writable.
bool VariableStore::Set(const std::string& token, const Variable& value, bool readOnly) {
  auto found = variables_.find(token);
  if (found == variables_.end()) {
    Variable inserted = value;
    inserted.readOnly = readOnly;
    variables_.emplace(token, std::move(inserted));
    return true;
  }
  if (readOnly) return false;
  if (found->second.readOnly) {
    AUTOMATION_LOG(ERROR) << "Attempted to set a value that was read only";
    return false;
  }
  found->second = value;
  found->second.readOnly = false;
  return true;
}

bool VariableStore::SetString(const std::string& token, const std::string& text, bool readOnly) {
  // SetString never stores "", so GetValueAsString stays true for String variables it stored.
  if (token.empty() || text.empty()) return false;
  Variable value;
  value.type = VariableType::String;
  value.stringValue = text;
  return Set(token, value, readOnly);
}

bool VariableStore::SetFloat(const std::string& token, double floatValue, int decimalPlaces, bool readOnly) {
  if (token.empty()) return false;
  Variable value;
  value.type = VariableType::Float;
  value.floatValue = floatValue;
  value.decimalPlaces = decimalPlaces;
  return Set(token, value, readOnly);
}

bool VariableStore::SetInteger(const std::string& token, int64_t integerValue, bool readOnly) {
  if (token.empty()) return false;
  Variable value;
  value.type = VariableType::Integer;
  value.integerValue = integerValue;
  return Set(token, value, readOnly);
}

bool VariableStore::SetNumber(const std::string& token, std::string_view text, bool readOnly) {
  Variable value;
  if (token.empty() || !ParseNumber(text, &value)) return false;
  return Set(token, value, readOnly);
}

const Variable* VariableStore::Find(const std::string& token) const {
  if (token.empty()) return nullptr;
  auto found = variables_.find(token);
  return found == variables_.end() ? nullptr : &found->second;
}

bool VariableStore::GetValueAsString(const std::string& token, std::string* value) const {
  if (!value) {
    AUTOMATION_LOG(ERROR) << "NULL value pointer passed to GetValueAsString()";
    return false;
  }
  const Variable* variable = Find(token);
  if (!variable) return false;
  switch (variable->type) {
    case VariableType::String:
      *value = variable->stringValue;
      break;
    case VariableType::Float:
      *value = FormatFloat(variable->floatValue, variable->decimalPlaces);
      break;
    case VariableType::Integer:
      *value = std::to_string(variable->integerValue);
      break;
  }
  // A Float that could not be formatted gives "", so the result is false even though *value was
  // written.
  return !value->empty();
}

bool VariableStore::CopyFrom(const VariableStore& source, const std::string& token) {
  const Variable* variable = source.Find(token);
  // An entry this store already has is never replaced, so the existing definition of a token wins;
  // the copy keeps the source's read-only flag.
  if (!variable || Find(token)) return false;
  variables_.emplace(token, *variable);
  return true;
}

bool VariableStore::Substitute(std::string* text) const {
  // A null or empty text counts as success. Example: "a${x}b${x}" with x = "1": round 0 finds
  // "${x}", counts 2 occurrences and gives "a1b1"; round 1 finds no "${" and returns true.
  if (!text || text->empty()) return true;
  for (int round = 0;; ++round) {
    const size_t start = text->find("${");
    if (start == std::string::npos) return true;
    const size_t end = text->find('}', start);
    if (end == std::string::npos) {
      AUTOMATION_LOG(ERROR) << "Unterminated script variable";
      return false;
    }
    // The token runs from the first "${" to the first "}" after it, braces included, which is the
    // form MakeToken builds.
    const std::string token = text->substr(start, end - start + 1);
    std::string value;
    if (!GetValueAsString(token, &value)) {
      AUTOMATION_LOG(ERROR) << "No variable exists with name " << token;
      return false;
    }
    // A value that holds its own token, or a chain of values that keeps
    // bringing tokens back, would expand for ever.
    if (round >= kMaxSubstitutionRounds || value.find(token) != std::string::npos) {
      AUTOMATION_LOG(ERROR) << "Script variable " << token << " refers to itself";
      return false;
    }
    // Occurrences are counted without overlap, stepping past each match by the token's length, for
    // the growth check below.
    size_t occurrences = 0;
    for (size_t at = text->find(token); at != std::string::npos; at = text->find(token, at + token.size()))
      ++occurrences;
    // Only a value longer than its token can grow the text. The growth, (value size − token size)
    // × occurrences, must fit in the room left below kMaxSubstitutedLength; std::min stops that
    // room from wrapping when the text is already longer. Example: 100 bytes holding three "${x}"
    // with a 10-byte value grow by 18.
    if (value.size() > token.size() &&
        (value.size() - token.size()) * occurrences > kMaxSubstitutedLength - std::min(text->size(), kMaxSubstitutedLength)) {
      AUTOMATION_LOG(ERROR) << "Script variable " << token << " makes the text too long";
      return false;
    }
    core::ReplaceAll(text, token, value);
  }
}

bool VariableStore::IsNumber(std::string_view text) { return core::IsNumberText(text); }

bool VariableStore::ParseNumber(std::string_view text, Variable* value) {
  if (!value || !IsNumber(text)) return false;
  const size_t dot = text.find('.');
  // Counts every character after the dot: "3.25" gives 2, while "7." and "12" give 0 and so take
  // the Integer branch.
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  Variable parsed;
  if (decimals > 0) {
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    parsed.type = VariableType::Float;
    parsed.floatValue = number;
    parsed.decimalPlaces = decimals;
  } else {
    // "7." is the integer 7; "-" before the digits.
    const std::string_view digits = dot == std::string_view::npos ? text : text.substr(0, dot);
    int64_t number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Both branches require the whole text to be consumed; a value outside the double or int64_t
    // range sets ec and fails.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return false;
    parsed.type = VariableType::Integer;
    parsed.integerValue = number;
  }
  *value = parsed;
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
