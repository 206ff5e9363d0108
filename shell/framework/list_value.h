// An ordered list of simple values: the argument list of a process message.
#ifndef QUORL_SHELL_FRAMEWORK_LIST_VALUE_H_
#define QUORL_SHELL_FRAMEWORK_LIST_VALUE_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

enum ValueType {
  VTYPE_INVALID = 0,  // an index past the end
  VTYPE_NULL,         // a slot that was never set (lists grow with nulls)
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
};

// Thread-safe. Getters of a missing or differently typed value return the
// type's default (false, 0, 0.0, ""); setters past the end grow the list.
class ListValue : public virtual RefCounted {
 public:
  static RefPtr<ListValue> Create();

  RefPtr<ListValue> Copy() const;
  bool IsEqual(const ListValue& other) const;

  bool SetSize(size_t size);
  size_t GetSize() const;
  bool Clear();
  bool Remove(size_t index);
  ValueType GetType(size_t index) const;

  bool GetBool(size_t index) const;
  int GetInt(size_t index) const;
  // An int value reads as a double too.
  double GetDouble(size_t index) const;
  std::string GetString(size_t index) const;

  bool SetNull(size_t index);
  bool SetBool(size_t index, bool value);
  bool SetInt(size_t index, int value);
  bool SetDouble(size_t index, double value);
  bool SetString(size_t index, const std::string& value);

  // A readable form for logs and test messages: [1, true, "text"].
  std::string ToDebugString() const;

 private:
  using Value = std::variant<std::monostate, bool, int, double, std::string>;
  template <class T>
  bool Set(size_t index, T value);

  mutable std::mutex mutex_;
  std::vector<Value> values_;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_LIST_VALUE_H_
