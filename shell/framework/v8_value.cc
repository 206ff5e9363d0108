/*
 * Implements a tagged script value: one class holds a kind plus slots for a bool, a number, a
 * string that doubles as the function name, ordered properties, array elements and a handler. Each
 * accessor checks the kind and falls back to false, 0, an empty string or null on a mismatch.
 * Integers are stored as doubles, so IsInt and IsUInt are worked out from the stored number.
 * ArgumentsMatchRule checks a call's arguments against a per-function rule.
 */
#include "shell/framework/v8_value.h"

#include <cmath>
#include <limits>

namespace quorl_authoring_tool_shell::framework {

RefPtr<V8Value> V8Value::CreateUndefined() { return RefPtr<V8Value>(new V8Value(Kind::kUndefined)); }
RefPtr<V8Value> V8Value::CreateNull() { return RefPtr<V8Value>(new V8Value(Kind::kNull)); }

RefPtr<V8Value> V8Value::CreateBool(bool value) {
  RefPtr<V8Value> v(new V8Value(Kind::kBool));
  v->bool_ = value;
  return v;
}

// Both integer kinds become plain numbers; CreateInt(-3) is IsInt but not IsUInt, and
// CreateUInt(4000000000) is IsUInt but not IsInt.
RefPtr<V8Value> V8Value::CreateInt(int32_t value) { return CreateDouble(value); }
RefPtr<V8Value> V8Value::CreateUInt(uint32_t value) { return CreateDouble(value); }

RefPtr<V8Value> V8Value::CreateDouble(double value) {
  RefPtr<V8Value> v(new V8Value(Kind::kNumber));
  v->number_ = value;
  return v;
}

RefPtr<V8Value> V8Value::CreateString(const std::string& value) {
  RefPtr<V8Value> v(new V8Value(Kind::kString));
  v->string_ = value;
  return v;
}

RefPtr<V8Value> V8Value::CreateObject() { return RefPtr<V8Value>(new V8Value(Kind::kObject)); }

// A zero or negative length gives an empty array, since the loop never runs.
RefPtr<V8Value> V8Value::CreateArray(int length) {
  RefPtr<V8Value> v(new V8Value(Kind::kArray));
  for (int i = 0; i < length; ++i) v->elements_.push_back(CreateUndefined());
  return v;
}

RefPtr<V8Value> V8Value::CreateFunction(const std::string& name, RefPtr<V8Handler> handler) {
  // A function needs both a name to report and a handler to dispatch to; if either is missing the
  // result is null.
  if (name.empty() || !handler) return nullptr;
  RefPtr<V8Value> v(new V8Value(Kind::kFunction));
  v->string_ = name;
  v->handler_ = std::move(handler);
  return v;
}

bool V8Value::IsUndefined() const { return kind_ == Kind::kUndefined; }
bool V8Value::IsNull() const { return kind_ == Kind::kNull; }
bool V8Value::IsBool() const { return kind_ == Kind::kBool; }
bool V8Value::IsDouble() const { return kind_ == Kind::kNumber; }
bool V8Value::IsString() const { return kind_ == Kind::kString; }
bool V8Value::IsObject() const {
  return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction;
}
bool V8Value::IsArray() const { return kind_ == Kind::kArray; }
bool V8Value::IsFunction() const { return kind_ == Kind::kFunction; }

bool V8Value::IsInt() const {
  // Rejects NaN, infinities and fractions: 3.0 passes this check, 3.5 does not.
  if (kind_ != Kind::kNumber || !std::isfinite(number_) || std::trunc(number_) != number_) return false;
  // -0 is excluded, and signbit is needed because -0 == 0 compares true.
  if (number_ == 0 && std::signbit(number_)) return false;
  return number_ >= std::numeric_limits<int32_t>::min() && number_ <= std::numeric_limits<int32_t>::max();
}

bool V8Value::IsUInt() const {
  if (kind_ != Kind::kNumber || !std::isfinite(number_) || std::trunc(number_) != number_) return false;
  if (number_ == 0 && std::signbit(number_)) return false;
  return number_ >= 0 && number_ <= std::numeric_limits<uint32_t>::max();
}

bool V8Value::GetBoolValue() const { return kind_ == Kind::kBool && bool_; }

int32_t V8Value::GetIntValue() const {
  if (kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  // Truncates before the range check, so -2.7 gives -2 and 2147483647.9 still fits as 2147483647,
  // while 3e9 gives 0.
  double t = std::trunc(number_);
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(t);
}

uint32_t V8Value::GetUIntValue() const {
  if (kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  double t = std::trunc(number_);
  // -1 gives 0 rather than wrapping around, and 4294967295.5 truncates into range as 4294967295.
  if (t < 0 || t > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(t);
}

double V8Value::GetDoubleValue() const { return kind_ == Kind::kNumber ? number_ : 0; }

std::string V8Value::GetStringValue() const { return kind_ == Kind::kString ? string_ : std::string(); }

// Linear scan; keys stay unique because SetValue replaces an existing key in place.
const V8Value::Property* V8Value::Find(const std::string& key) const {
  for (const Property& p : properties_) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

bool V8Value::HasValue(const std::string& key) const { return IsObject() && Find(key) != nullptr; }

RefPtr<V8Value> V8Value::GetValue(const std::string& key) const {
  if (!IsObject()) return nullptr;
  const Property* p = Find(key);
  return p ? p->value : nullptr;
}

bool V8Value::SetValue(const std::string& key, RefPtr<V8Value> value, uint32_t attribute) {
  if (!IsObject() || !value) return false;
  for (Property& p : properties_) {
    if (p.key == key) {
      // A read-only property keeps its value and the call fails; for an existing key the attribute
      // argument is ignored, so it keeps the attribute from its first set.
      if (p.attribute & V8_PROPERTY_ATTRIBUTE_READONLY) return false;
      p.value = std::move(value);
      return true;
    }
  }
  properties_.push_back({key, std::move(value), attribute});
  return true;
}

bool V8Value::DeleteValue(const std::string& key) {
  if (!IsObject()) return false;
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (it->key == key) {
      // A DONTDELETE property refuses deletion; a missing key also returns false.
      if (it->attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) return false;
      properties_.erase(it);
      return true;
    }
  }
  return false;
}

bool V8Value::GetKeys(std::vector<std::string>& keys) const {
  if (!IsObject()) return false;
  // Clears the output first; DONTENUM keys are listed too, since attributes are not checked.
  keys.clear();
  for (const Property& p : properties_) keys.push_back(p.key);
  return true;
}

uint32_t V8Value::GetPropertyAttribute(const std::string& key) const {
  // Unknown keys and non-objects both report NONE, so the result cannot tell an absent key from a
  // plain one.
  const Property* p = IsObject() ? Find(key) : nullptr;
  return p ? p->attribute : V8_PROPERTY_ATTRIBUTE_NONE;
}

int V8Value::GetArrayLength() const { return kind_ == Kind::kArray ? static_cast<int>(elements_.size()) : 0; }

RefPtr<V8Value> V8Value::GetValue(int index) const {
  if (kind_ != Kind::kArray || index < 0 || static_cast<size_t>(index) >= elements_.size()) return nullptr;
  return elements_[static_cast<size_t>(index)];
}

bool V8Value::SetValue(int index, RefPtr<V8Value> value) {
  if (kind_ != Kind::kArray || index < 0 || !value) return false;
  size_t i = static_cast<size_t>(index);
  while (elements_.size() <= i) elements_.push_back(CreateUndefined());
  elements_[i] = std::move(value);
  return true;
}

std::string V8Value::GetFunctionName() const { return kind_ == Kind::kFunction ? string_ : std::string(); }

RefPtr<V8Handler> V8Value::GetFunctionHandler() const { return handler_; }

bool ArgumentsMatchRule(const V8ArgumentRule& rule, const V8ValueList& arguments) {
  // The count must lie between min_count and the number of kinds; min_count 1 with two kinds
  // accepts one or two arguments.
  if (arguments.size() < rule.min_count || arguments.size() > rule.kinds.size()) return false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const RefPtr<V8Value>& arg = arguments[i];
    if (!arg) return false;
    switch (rule.kinds[i]) {
      case V8ArgumentKind::kString:
        if (!arg->IsString()) return false;
        break;
      case V8ArgumentKind::kNonEmptyString:
        if (!arg->IsString() || arg->GetStringValue().empty()) return false;
        break;
      case V8ArgumentKind::kInt:
        if (!arg->IsInt()) return false;
        break;
      case V8ArgumentKind::kNumber:
        // Accepts NaN and infinities too, because IsDouble checks only the kind.
        if (!arg->IsDouble()) return false;
        break;
    }
  }
  return true;
}

}  // namespace quorl_authoring_tool_shell::framework
