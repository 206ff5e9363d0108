/*
 * Implements the request value types: a post data element, the post data list and the request
 * itself. Each object guards all of its fields with its own mutex. Getters return copies taken
 * under that lock, and setters replace fields under it. The shared PostData and element objects
 * travel as RefPtrs, so changes made through one holder are seen by every other holder.
 * HeaderNameLess orders the HeaderMap multimap so that header names compare without regard to
 * ASCII letter case.
 */
#include "shell/framework/request.h"

#include <algorithm>
#include <cstring>

namespace quorl_authoring_tool_shell::framework {

// Only ASCII A-Z are folded to lower case, so "Content-Type" and "content-type" are equivalent
// keys. Other bytes compare as plain char values. When one name is a prefix of the other, the
// shorter name is less: "Accept" sorts before "accept-encoding".
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) < lower(y);
  });
}

RefPtr<PostDataElement> PostDataElement::Create() { return RefPtr<PostDataElement>(new PostDataElement); }

void PostDataElement::SetToEmpty() {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = PDE_TYPE_EMPTY;
  file_.clear();
  bytes_.clear();
}

void PostDataElement::SetToFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = PDE_TYPE_FILE;
  file_ = path;
  bytes_.clear();
}

void PostDataElement::SetToBytes(size_t size, const void* bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = PDE_TYPE_BYTES;
  file_.clear();
  // A null pointer stores no bytes whatever size says, yet the type still becomes PDE_TYPE_BYTES.
  // Otherwise exactly size bytes are copied, embedded zero bytes included.
  bytes_.assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? size : 0);
}

PostDataElementType PostDataElement::GetType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return type_;
}

std::string PostDataElement::GetFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_;
}

size_t PostDataElement::GetBytesCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_.size();
}

size_t PostDataElement::GetBytes(size_t size, void* bytes) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null destination copies nothing. Otherwise the copy always starts at the first byte: asking
  // for 10 bytes when 4 are stored copies and returns 4, and asking for 2 returns 2.
  if (!bytes) return 0;
  size_t count = std::min(size, bytes_.size());
  if (count) std::memcpy(bytes, bytes_.data(), count);
  return count;
}

RefPtr<PostData> PostData::Create() { return RefPtr<PostData>(new PostData); }

size_t PostData::GetElementCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return elements_.size();
}

void PostData::GetElements(ElementVector& elements) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the element pointers are copied, so the caller's vector shares the elements themselves
  // with this list.
  elements = elements_;
}

bool PostData::RemoveElement(const RefPtr<PostDataElement>& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Elements match by pointer identity through RefPtr ==, not by content; an element with equal
  // bytes but a different object is not found.
  auto it = std::find(elements_.begin(), elements_.end(), element);
  if (it == elements_.end()) return false;
  elements_.erase(it);
  return true;
}

bool PostData::AddElement(const RefPtr<PostDataElement>& element) {
  if (!element) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // A null element is refused before locking, and an element already in the list is refused, so
  // each element appears at most once.
  if (std::find(elements_.begin(), elements_.end(), element) != elements_.end()) return false;
  elements_.push_back(element);
  return true;
}

void PostData::RemoveElements() {
  std::lock_guard<std::mutex> lock(mutex_);
  elements_.clear();
}

RefPtr<Request> Request::Create() { return RefPtr<Request>(new Request); }

std::string Request::GetURL() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

void Request::SetURL(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
}

std::string Request::GetMethod() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return method_;
}

void Request::SetMethod(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  method_ = method;
}

RefPtr<PostData> Request::GetPostData() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return postData_;
}

void Request::SetPostData(RefPtr<PostData> postData) {
  std::lock_guard<std::mutex> lock(mutex_);
  postData_ = std::move(postData);
}

void Request::GetHeaderMap(HeaderMap& headers) const {
  std::lock_guard<std::mutex> lock(mutex_);
  headers = headers_;
}

void Request::SetHeaderMap(const HeaderMap& headers) {
  std::lock_guard<std::mutex> lock(mutex_);
  headers_ = headers;
}

std::string Request::GetHeaderByName(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lookup ignores the letter case of the name, and an absent name gives an empty string.
  auto it = headers_.find(name);
  return it == headers_.end() ? std::string() : it->second;
}

void Request::Set(const std::string& url, const std::string& method, RefPtr<PostData> postData,
                  const HeaderMap& headers) {
  // All four fields change under one lock, so a concurrent reader sees the old request or the new
  // one, never a mix; the resource type and identifier are kept.
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
  method_ = method;
  postData_ = std::move(postData);
  headers_ = headers;
}

ResourceType Request::GetResourceType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resourceType_;
}

void Request::SetResourceType(ResourceType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  resourceType_ = type;
}

uint64_t Request::GetIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return identifier_;
}

void Request::SetIdentifier(uint64_t identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  identifier_ = identifier;
}

}  // namespace quorl_authoring_tool_shell::framework
