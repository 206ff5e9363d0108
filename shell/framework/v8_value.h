// Script values for the page bridge. On this framework the page's objects are
// not reached directly: the application describes window objects with these
// values (see v8_context.h), and calls of the functions it creates arrive at
// its V8Handler with arguments converted to these values. Values belong to
// the renderer thread; they are not locked.
#ifndef QUORL_SHELL_FRAMEWORK_V8_VALUE_H_
#define QUORL_SHELL_FRAMEWORK_V8_VALUE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

class V8Handler;
class V8Value;
using V8ValueList = std::vector<RefPtr<V8Value>>;

enum V8PropertyAttribute : uint32_t {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};

class V8Value : public virtual RefCounted {
 public:
  static RefPtr<V8Value> CreateUndefined();
  static RefPtr<V8Value> CreateNull();
  static RefPtr<V8Value> CreateBool(bool value);
  static RefPtr<V8Value> CreateInt(int32_t value);
  static RefPtr<V8Value> CreateUInt(uint32_t value);
  static RefPtr<V8Value> CreateDouble(double value);
  static RefPtr<V8Value> CreateString(const std::string& value);
  // A plain object (no accessor, no interceptor).
  static RefPtr<V8Value> CreateObject();
  static RefPtr<V8Value> CreateArray(int length);
  // A function whose calls reach handler->Execute(name, ...). Null for an
  // empty name or a null handler.
  static RefPtr<V8Value> CreateFunction(const std::string& name, RefPtr<V8Handler> handler);

  bool IsValid() const { return true; }
  bool IsUndefined() const;
  bool IsNull() const;
  bool IsBool() const;
  // Numbers follow the script engine: every number IsDouble; it also IsInt
  // when integral and within 32 bits (not -0), IsUInt when integral and
  // within 0..2^32-1.
  bool IsInt() const;
  bool IsUInt() const;
  bool IsDouble() const;
  bool IsString() const;
  bool IsObject() const;  // objects, arrays and functions
  bool IsArray() const;
  bool IsFunction() const;
  bool IsSame(const RefPtr<V8Value>& that) const { return that.get() == this; }

  bool GetBoolValue() const;
  // Truncated toward zero; 0 when not a number or out of range.
  int32_t GetIntValue() const;
  uint32_t GetUIntValue() const;
  double GetDoubleValue() const;
  std::string GetStringValue() const;

  // Object properties, in the order they were first set.
  bool HasValue(const std::string& key) const;
  RefPtr<V8Value> GetValue(const std::string& key) const;
  bool SetValue(const std::string& key, RefPtr<V8Value> value,
                uint32_t attribute = V8_PROPERTY_ATTRIBUTE_NONE);
  bool DeleteValue(const std::string& key);
  bool GetKeys(std::vector<std::string>& keys) const;
  uint32_t GetPropertyAttribute(const std::string& key) const;

  // Array elements.
  int GetArrayLength() const;
  RefPtr<V8Value> GetValue(int index) const;
  bool SetValue(int index, RefPtr<V8Value> value);

  std::string GetFunctionName() const;
  RefPtr<V8Handler> GetFunctionHandler() const;

 private:
  enum class Kind { kUndefined, kNull, kBool, kNumber, kString, kObject, kArray, kFunction };
  struct Property {
    std::string key;
    RefPtr<V8Value> value;
    uint32_t attribute;
  };
  explicit V8Value(Kind kind) : kind_(kind) {}
  const Property* Find(const std::string& key) const;

  Kind kind_;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;  // string value, or function name
  std::vector<Property> properties_;
  V8ValueList elements_;
  RefPtr<V8Handler> handler_;
};

// What a bridge function accepts, checked before the call leaves the page so
// that a refused call throws at once. max count = kinds.size().
enum class V8ArgumentKind {
  kString,
  kNonEmptyString,
  kInt,     // a number that IsInt
  kNumber,  // any number
};

struct V8ArgumentRule {
  size_t min_count = 0;
  std::vector<V8ArgumentKind> kinds;
  // Thrown when the arguments do not match.
  std::string exception;
};

bool ArgumentsMatchRule(const V8ArgumentRule& rule, const V8ValueList& arguments);

class V8Handler : public virtual RefCounted {
 public:
  // Handles a call of the function `name`. Returns true when handled; sets
  // retval, or exception to make the call throw.
  virtual bool Execute(const std::string& name, RefPtr<V8Value> object,
                       const V8ValueList& arguments, RefPtr<V8Value>& retval,
                       std::string& exception) = 0;
  // The argument table for `name`, used to refuse bad calls synchronously in
  // the page; Execute still runs for refused calls (with the page's stack as
  // the current stack trace) so it can log them. None: no check in the page.
  virtual std::optional<V8ArgumentRule> GetArgumentRule(const std::string& name) {
    return std::nullopt;
  }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_V8_VALUE_H_
