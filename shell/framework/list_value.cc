/*
 * Stores the list as a vector of variants whose alternative order (null, bool, int, double,
 * string) is what GetType maps to ValueType. Each accessor locks the list's mutex, Copy and
 * IsEqual included. Setters go through one template that grows the list, and getters return a type
 * default instead of failing.
 */
#include "shell/framework/list_value.h"

#include <cmath>
#include <sstream>

namespace quorl_authoring_tool_shell::framework {

RefPtr<ListValue> ListValue::Create() { return RefPtr<ListValue>(new ListValue); }

RefPtr<ListValue> ListValue::Copy() const {
  RefPtr<ListValue> copy = Create();
  // Only this list is locked; the copy is new and not yet shared.
  std::lock_guard<std::mutex> lock(mutex_);
  copy->values_ = values_;
  return copy;
}

bool ListValue::IsEqual(const ListValue& other) const {
  // Comparing a list with itself would lock the same mutex twice, so it returns early. Otherwise
  // scoped_lock takes both mutexes without deadlock, whichever order two threads compare in.
  if (&other == this) return true;
  std::scoped_lock lock(mutex_, other.mutex_);
  return values_ == other.values_;
}

bool ListValue::SetSize(size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Growing fills the new slots with null; shrinking drops the tail.
  values_.resize(size);
  return true;
}

size_t ListValue::GetSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.size();
}

bool ListValue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  return true;
}

bool ListValue::Remove(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return false;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

ValueType ListValue::GetType(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return VTYPE_INVALID;
  // Indexed by variant::index(), so this table must follow the order of Value's alternatives: an
  // int slot has index 2 and gives VTYPE_INT.
  static constexpr ValueType kTypes[] = {VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE, VTYPE_STRING};
  return kTypes[values_[index].index()];
}

bool ListValue::GetBool(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return false;
  const bool* value = std::get_if<bool>(&values_[index]);
  return value ? *value : false;
}

int ListValue::GetInt(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return 0;
  const int* value = std::get_if<int>(&values_[index]);
  return value ? *value : 0;
}

double ListValue::GetDouble(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return 0;
  if (const double* value = std::get_if<double>(&values_[index])) return *value;
  // Ints widen: a slot set with SetInt(i, 3) reads as 3.0, while a bool reads as 0.
  if (const int* value = std::get_if<int>(&values_[index])) return *value;
  return 0;
}

std::string ListValue::GetString(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= values_.size()) return std::string();
  const std::string* value = std::get_if<std::string>(&values_[index]);
  return value ? *value : std::string();
}

template <class T>
bool ListValue::Set(size_t index, T value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // SetInt(3, 7) on an empty list resizes it to four, leaving slots 0 to 2 null.
  if (index >= values_.size()) values_.resize(index + 1);
  values_[index] = std::move(value);
  return true;
}

bool ListValue::SetNull(size_t index) { return Set(index, std::monostate()); }
bool ListValue::SetBool(size_t index, bool value) { return Set(index, value); }
bool ListValue::SetInt(size_t index, int value) { return Set(index, value); }
bool ListValue::SetDouble(size_t index, double value) { return Set(index, value); }
bool ListValue::SetString(size_t index, const std::string& value) { return Set(index, value); }

std::string ListValue::ToDebugString() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < values_.size(); ++i) {
    if (i) out << ", ";
    const Value& v = values_[i];
    if (std::holds_alternative<std::monostate>(v)) out << "null";
    else if (const bool* b = std::get_if<bool>(&v)) out << (*b ? "true" : "false");
    else if (const int* n = std::get_if<int>(&v)) out << *n;
    else if (const double* d = std::get_if<double>(&v)) out << *d << (std::floor(*d) == *d ? ".0" : "");
    else out << '"' << std::get<std::string>(v) << '"';
  }
  out << "]";
  return out.str();
}

}  // namespace quorl_authoring_tool_shell::framework
