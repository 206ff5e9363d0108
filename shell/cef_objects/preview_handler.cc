/*
 * Serves the preview API request in three steps that must run in order. ProcessRequest reads the
 * "method" query parameter and stores the operation and its arguments. GetResponseHeaders then
 * runs List or Open against the preview manager and turns the outcome into an HTTP status. List
 * leaves a JSON body in responseBuffer_, which ReadResponse hands out; Open answers with a status
 * only.
 */
#include "shell/cef_objects/preview_handler.h"

#include "shell/cef_objects/api_request.h"
#include "shell/core/utils.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

constexpr char kFileUrlPrefix[] = "file:///";

}  // namespace

PreviewHandler::PreviewHandler(PreviewManagerBase* previewManager,
                               framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                               core::PlatformUtilsBase* platformUtils)
    : ApiResourceHandler(std::move(fileIOManager), platformUtils), previewManager_(previewManager) {}

bool PreviewHandler::ProcessRequest(framework::RefPtr<framework::Request> request,
                                    framework::RefPtr<framework::Callback> callback) {
  if (!callback) return false;
  QueryParameters parameters;
  if (!ParseRequestQuery(request, &parameters)) return false;
  const std::string method = GetParameter(parameters, "method");
  if (IsMethod(method, "list")) {
    operation_ = kList;
  } else if (IsMethod(method, "open")) {
    operation_ = kOpen;
    url_ = GetParameter(parameters, "url");
    browserName_ = GetParameter(parameters, "browser");
    // Both parameters arrive URL-escaped. Empty ones are skipped, and unescaping happens only when
    // platform utilities were supplied, before the UTF-8 re-decoding.
    for (std::string* text : {&url_, &browserName_}) {
      if (text->empty()) continue;
      if (platformUtils_) platformUtils_->UnescapeUrl(text);
      core::RedecodeUtf8(text);
    }
    // Any usedefaultapp value other than "true" leaves the flag false.
    useDefaultApp_ = IsMethod(GetParameter(parameters, "usedefaultapp"), "true");
  } else {
    // An unknown or absent method refuses the request.
    return false;
  }
  callback->Continue();
  return true;
}

int PreviewHandler::List() {
  std::string names;
  // A null manager and a failed lookup both give an internal error. On success, names is already a
  // comma-separated list of quoted names, so "a","b" becomes {"browsers":["a","b"]}.
  if (!previewManager_ || !previewManager_->GetBrowserList(&names)) return kStatusInternalError;
  responseBuffer_.SetText("{\"browsers\":[" + names + "]}");
  return kStatusAnswerFollows;
}

int PreviewHandler::Open() {
  if (!previewManager_) return kStatusInternalError;
  std::string url = url_;
  const std::string prefix = kFileUrlPrefix;
  // Only a file URL longer than the bare prefix is turned back into a path. That path is checked
  // for existence, giving not-found when it is missing or there is no file manager, and is then
  // rebuilt by MakeFileUrl with its characters escaped. Any other URL passes through unchanged.
  if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0) {
    // file:///home/u/a.html names /home/u/a.html: keep the path's own leading "/".
    std::string path = url.substr(prefix.size() - 1);
    core::ToPlatformSeparators(&path);
    if (!fileIOManager_ || !fileIOManager_->FileExists(path)) return kStatusNotFound;
    if (!previewManager_->MakeFileUrl(path, &url)) return kStatusInternalError;
  }
  framework::UrlParts parts;
  // A browser name is required only when the default application is not used.
  if (url.empty() || (!useDefaultApp_ && browserName_.empty()) || !framework::ParseUrl(url, &parts)) {
    return kStatusBadRequest;
  }
  PreviewLaunchResult result = useDefaultApp_ ? previewManager_->OpenWithDefaultApp(url, browserName_)
                                              : previewManager_->LaunchInBrowser(url, browserName_);
  // Launched gives no-content, an unknown or uninstalled browser gives not-found, and any other
  // result gives an internal error.
  switch (result) {
    case kPreviewLaunched:
      return kStatusNoContent;
    case kPreviewBrowserNotFound:
      return kStatusNotFound;
    default:
      return kStatusInternalError;
  }
}

void PreviewHandler::GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                                        std::string& redirectUrl) {
  int status = kStatusInternalError;
  // The operation runs here, so its status is known before the headers are written. With kNone,
  // meaning ProcessRequest never succeeded, the status stays internal error.
  if (operation_ == kList) status = List();
  if (operation_ == kOpen) status = Open();
  // The length is reported even when response is null.
  responseLength = responseBuffer_.Length();
  if (!response) return;
  framework::HeaderMap headers;
  AddStandardHeaders(Now(), &headers);
  response->SetHeaderMap(headers);
  response->SetStatus(status);
  response->SetMimeType(kTextMimeType);
}

bool PreviewHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                  framework::RefPtr<framework::Callback> callback) {
  bytesRead = 0;
  return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
