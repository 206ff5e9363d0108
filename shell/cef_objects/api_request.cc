#include "shell/cef_objects/api_request.h"

#include <chrono>
#include <vector>

#include "shell/core/logging.h"
#include "shell/core/utils.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

bool ParseRequestQuery(const framework::RefPtr<framework::Request>& request, QueryParameters* parameters) {
  if (!request || !parameters) return false;
  parameters->clear();
  framework::UrlParts parts;
  if (!framework::ParseUrl(request->GetURL(), &parts)) return false;
  core::ParseQueryString(parts.query, parameters);
  return !parameters->empty();
}

std::string GetParameter(const QueryParameters& parameters, const std::string& key) {
  auto it = parameters.find(key);
  return it == parameters.end() ? std::string() : it->second;
}

bool IsMethod(const std::string& value, const char* expected) {
  std::string_view wanted(expected);
  if (value.size() != wanted.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char a = value[i];
    char b = wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void ReadBoolParameter(const QueryParameters& parameters, const std::string& key, bool* value) {
  core::ParseBool(GetParameter(parameters, key), value);
}

void NormalizeRequestPath(core::PlatformUtilsBase* platformUtils, std::string* path) {
  if (!path || path->empty()) return;
  if (platformUtils) platformUtils->UnescapeUrl(path);
  core::ToPlatformSeparators(path);
  core::RedecodeUtf8(path);
}

bool ReadPostData(const framework::RefPtr<framework::Request>& request, std::string* body,
                  file_io::FileIOManagerBase* fileIOManager) {
  if (!request || !body) return false;
  framework::RefPtr<framework::PostData> postData = request->GetPostData();
  if (!postData) return false;

  framework::PostData::ElementVector elements;
  postData->GetElements(elements);
  std::string collected;
  bool ok = true;
  for (const auto& element : elements) {
    if (!element) {
      ok = false;
      break;
    }
    if (element->GetType() == framework::PDE_TYPE_BYTES) {
      size_t count = element->GetBytesCount();
      if (count == 0) continue;
      size_t start = collected.size();
      collected.resize(start + count);
      collected.resize(start + element->GetBytes(count, collected.data() + start));
    } else if (element->GetType() == framework::PDE_TYPE_FILE && fileIOManager) {
      std::string path = element->GetFile();
      if (path.empty()) {
        ok = false;
        break;
      }
      std::string data;
      if (!fileIOManager->ReadFile(path, &data)) {
        QLOG(ERROR) << "Unable to read post data from file " << path;
        ok = false;
        break;
      }
      collected.append(data);
    } else {
      ok = false;
      break;
    }
  }
  if (!ok) {
    QLOG(ERROR) << "Failed to read XHR post data.";
    return false;
  }
  *body = std::move(collected);
  return true;
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string HttpDate(int64_t secondsSince1970) {
  std::string text;
  core::FormatHttpDate(secondsSince1970, &text);
  return text;
}

void AddStandardHeaders(int64_t nowSeconds, framework::HeaderMap* headers) {
  headers->emplace("Cache-Control", kNoCacheValue);
  headers->emplace("Date", HttpDate(nowSeconds));
}

}  // namespace quorl_authoring_tool_shell::cef_objects
