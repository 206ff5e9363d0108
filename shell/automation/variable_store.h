// Named values of automation scripts, written as tokens "${name}": the session's
// read-only variables, those a script defines with SetNumber and SetString, and
// those handed to a subscript. Substitutes the tokens of a command's argument
// text at parse time. Used by one parsing thread at a time; no lock.
#ifndef QUORL_SHELL_AUTOMATION_VARIABLE_STORE_H_
#define QUORL_SHELL_AUTOMATION_VARIABLE_STORE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::automation {

enum class VariableType : int { String = 0, Float = 1, Integer = 2 };

struct Variable {
  bool readOnly = false;
  VariableType type = VariableType::String;
  std::string stringValue;   // String
  double floatValue = 0.0;   // Float
  int decimalPlaces = 0;     // Float: digits printed after the decimal point
  int64_t integerValue = 0;  // Integer
};

class VariableStore {
 public:
  // Most tokens one substitution expands; a value that keeps bringing tokens
  // back (its own, directly or through others) fails instead of looping.
  static constexpr int kMaxExpansions = 10000;
  // Longest text a substitution may produce (bytes).
  static constexpr size_t kMaxSubstitutedLength = 16 * 1024 * 1024;

  // "${" + name + "}".
  static std::string MakeToken(std::string_view name);

  // The three setters: a new token is inserted with the given type, value and
  // read-only flag. An existing token is left alone when read-only is asked for
  // (false, no message) or when it is read-only itself (false, ERROR line);
  // otherwise its type and value are replaced. SetString needs a non-empty
  // token and text, the others a non-empty token.
  bool SetString(const std::string& token, const std::string& text, bool readOnly);
  bool SetFloat(const std::string& token, double value, int decimalPlaces, bool readOnly);
  bool SetInteger(const std::string& token, int64_t value, bool readOnly);
  // Stores a number text (IsNumber) as a Float when it has digits after its
  // ".", else as an Integer; false for a text that is not a number or does not
  // fit (no message: callers log).
  bool SetNumber(const std::string& token, std::string_view text, bool readOnly);

  // The variable of the token, or null (an empty token has none).
  const Variable* Find(const std::string& token) const;
  // The value as text ("%.*f" for a Float, "%lld" for an Integer); true when
  // the token exists and the text is not empty.
  bool GetValueAsString(const std::string& token, std::string* value) const;
  // Copies the token's variable (read-only flag included) from source when
  // source has it and this store does not.
  bool CopyFrom(const VariableStore& source, const std::string& token);
  // Replaces every token of text by its value, searching again from the start
  // after each replacement. False (with an ERROR line) for an unterminated
  // token, an unknown or empty variable, or a cycle; the text is then partly
  // substituted and must be discarded.
  bool Substitute(std::string* text) const;

  size_t size() const { return variables_.size(); }

  // Non-empty text of "0123456789.-" with at most one "-" (first), at most one
  // ".", and not "-", "." or "-.".
  static bool IsNumber(std::string_view text);
  // The variable a number text stands for (type, value, decimal places); false
  // when it is not a number or its value does not fit.
  static bool ParseNumber(std::string_view text, Variable* value);

 private:
  bool Set(const std::string& token, const Variable& value, bool readOnly);

  std::map<std::string, Variable> variables_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_VARIABLE_STORE_H_
