// A network request as the framework hands it to the shell (navigation
// policy, resource handlers) and its post data. Thread-safe value objects.
#ifndef QUORL_SHELL_FRAMEWORK_REQUEST_H_
#define QUORL_SHELL_FRAMEWORK_REQUEST_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

enum PostDataElementType {
  PDE_TYPE_EMPTY = 0,
  PDE_TYPE_BYTES,
  PDE_TYPE_FILE,
};

class PostDataElement : public virtual RefCounted {
 public:
  static RefPtr<PostDataElement> Create();

  void SetToEmpty();
  void SetToFile(const std::string& path);
  void SetToBytes(size_t size, const void* bytes);
  PostDataElementType GetType() const;
  std::string GetFile() const;
  size_t GetBytesCount() const;
  // Copies up to size bytes into bytes; returns the number copied.
  size_t GetBytes(size_t size, void* bytes) const;

 private:
  PostDataElement() = default;
  mutable std::mutex mutex_;
  PostDataElementType type_ = PDE_TYPE_EMPTY;
  std::string file_;
  std::string bytes_;
};

class PostData : public virtual RefCounted {
 public:
  using ElementVector = std::vector<RefPtr<PostDataElement>>;
  static RefPtr<PostData> Create();

  size_t GetElementCount() const;
  void GetElements(ElementVector& elements) const;
  bool RemoveElement(const RefPtr<PostDataElement>& element);
  bool AddElement(const RefPtr<PostDataElement>& element);
  void RemoveElements();

 private:
  PostData() = default;
  mutable std::mutex mutex_;
  ElementVector elements_;
};

// What a request loads; tells navigations (frames) from sub-resources.
enum ResourceType {
  RT_MAIN_FRAME = 0,
  RT_SUB_FRAME,
  RT_STYLESHEET,
  RT_SCRIPT,
  RT_IMAGE,
  RT_FONT_RESOURCE,
  RT_SUB_RESOURCE,
  RT_OBJECT,
  RT_MEDIA,
  RT_WORKER,
  RT_SHARED_WORKER,
  RT_PREFETCH,
  RT_FAVICON,
  RT_XHR,
  RT_PING,
  RT_SERVICE_WORKER,
};

// Header names compare case-insensitively; a name may occur more than once.
struct HeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::multimap<std::string, std::string, HeaderNameLess>;

class Request : public virtual RefCounted {
 public:
  static RefPtr<Request> Create();

  std::string GetURL() const;
  void SetURL(const std::string& url);
  // "GET" unless set.
  std::string GetMethod() const;
  void SetMethod(const std::string& method);
  // Null when the request has no body.
  RefPtr<PostData> GetPostData() const;
  void SetPostData(RefPtr<PostData> postData);
  void GetHeaderMap(HeaderMap& headers) const;
  void SetHeaderMap(const HeaderMap& headers);
  // The first value of the header, "" when absent.
  std::string GetHeaderByName(const std::string& name) const;
  void Set(const std::string& url, const std::string& method, RefPtr<PostData> postData,
           const HeaderMap& headers);
  ResourceType GetResourceType() const;
  void SetResourceType(ResourceType type);
  // Unique within the run; 0 for requests made by the shell itself.
  uint64_t GetIdentifier() const;
  void SetIdentifier(uint64_t identifier);

 private:
  Request() = default;
  mutable std::mutex mutex_;
  std::string url_;
  std::string method_ = "GET";
  RefPtr<PostData> postData_;
  HeaderMap headers_;
  ResourceType resourceType_ = RT_SUB_RESOURCE;
  uint64_t identifier_ = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_REQUEST_H_
