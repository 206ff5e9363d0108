/*
 * Holds a response's status, status text, MIME type and headers behind one mutex, so a handler can
 * fill it on one thread while the layer reads it on another; every getter returns a copy taken
 * under the lock.
 */
#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::framework {

RefPtr<Response> Response::Create() { return RefPtr<Response>(new Response); }

int Response::GetStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void Response::SetStatus(int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

std::string Response::GetStatusText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statusText_;
}

void Response::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  statusText_ = text;
}

std::string Response::GetMimeType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mimeType_;
}

void Response::SetMimeType(const std::string& mimeType) {
  std::lock_guard<std::mutex> lock(mutex_);
  mimeType_ = mimeType;
}

// A missing header and a header set to an empty value both come back as an empty string.
std::string Response::GetHeader(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = headers_.find(name);
  return it == headers_.end() ? std::string() : it->second;
}

// Replaces the whole of the caller's map with a copy rather than merging into it.
void Response::GetHeaderMap(HeaderMap& headers) const {
  std::lock_guard<std::mutex> lock(mutex_);
  headers = headers_;
}

void Response::SetHeaderMap(const HeaderMap& headers) {
  std::lock_guard<std::mutex> lock(mutex_);
  headers_ = headers;
}

}  // namespace quorl_authoring_tool_shell::framework
