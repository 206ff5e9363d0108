/*
 * Serves /api/dialog in two steps. ProcessRequest reads the mode, initial path, title and
 * multi-selection flag from the query, and for open and save-as also the file types. It then keeps
 * the callback and posts RunDialog to the UI thread. RunDialog either answers the next-dialog
 * path, when one was set, or shows the matching dialog through the file manager, and stores the
 * status, MIME type and body through FinishWork. GetResponseHeaders and ReadResponse then serve
 * that stored answer from the response buffer, so they depend on RunDialog having run first.
 */
#include "shell/cef_objects/dialog_resource_handler.h"

#include <json/reader.h>

#include <memory>

#include "shell/cef_objects/api_path_text.h"
#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/json_text.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// How long the browser may keep a dialog answer.
constexpr int64_t kExpiresAfterSeconds = 2;

file_io::FileType MakeType(const char* name, std::vector<std::string> extensions) {
  file_io::FileType type;
  type.displayName = name;
  type.extensions = std::move(extensions);
  return type;
}

}  // namespace

DialogResourceHandler::DialogResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                                             core::PlatformUtilsBase* platformUtils)
    : ApiResourceHandler(std::move(fileIOManager), platformUtils) {}

std::vector<file_io::FileType> DialogResourceHandler::ParseFileTypes(const std::string& json) {
  std::vector<file_io::FileType> types;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // A parse failure and a thrown JSON exception both give an empty list; neither reaches the
  // caller as an error.
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) return types;
  } catch (const Json::Exception&) {
    return types;
  }
  if (!root.isObject() || !root["file_types"].isArray()) return types;
  for (const Json::Value& element : root["file_types"]) {
    // A non-object element reads as null, so its name is empty and it is skipped;
    // element["extensions"] below is therefore only reached for objects.
    const Json::Value& name = element.isObject() ? element["name"] : Json::Value::nullSingleton();
    const std::string displayName = name.isString() ? name.asString() : std::string();
    if (displayName.empty()) {
      QLOG(INFO) << "Ignoring invalid file extension entry. The entries name value is empty.";
      continue;
    }
    const Json::Value& extensions = element["extensions"];
    if (!extensions.isArray() || extensions.empty()) {
      QLOG(INFO) << "Ignoring invalid file extension entry. File extension array is not properly formatted.";
      continue;
    }
    file_io::FileType type;
    type.displayName = displayName;
    // Non-string and empty extensions are dropped one by one, so ["css", 3, ""] keeps only "css".
    for (const Json::Value& extension : extensions) {
      if (extension.isString() && !extension.asString().empty()) type.extensions.push_back(extension.asString());
    }
    // An entry whose extensions were all dropped this way is skipped, just like an entry with an
    // empty array.
    if (type.extensions.empty()) {
      QLOG(INFO) << "Ignoring invalid file extension entry. File extension array is empty.";
      continue;
    }
    types.push_back(std::move(type));
  }
  return types;
}

std::vector<file_io::FileType> DialogResourceHandler::DefaultFileTypes(Mode mode, const std::string& initialPath) {
  std::vector<file_io::FileType> types;
  if (mode == kOpen) {
    types.push_back(MakeType("HTML Files", {"html", "htm"}));
    types.push_back(MakeType("Cascading Style Sheets", {"css"}));
    types.push_back(MakeType("Javascript Files", {"js"}));
    types.push_back(MakeType("XML files", {"xml"}));
    types.push_back(MakeType("JSON files", {"json"}));
  } else if (mode == kSaveAs) {
    // Save-as offers the initial path's own extension first. When GetExtension gives "css", the
    // list becomes "css files" ({"css"}) and then "All files"; with no extension, only "All files"
    // is left.
    const std::string extension = core::GetExtension(initialPath);
    if (!extension.empty()) {
      file_io::FileType type;
      type.displayName = extension + " files";
      type.extensions = {extension};
      types.push_back(std::move(type));
    }
  } else {
    // Folder dialogs and requests without a mode get no types at all, not even "All files".
    return types;
  }
  types.push_back(MakeType("All files", {"*"}));
  return types;
}

bool DialogResourceHandler::ProcessRequest(framework::RefPtr<framework::Request> request,
                                           framework::RefPtr<framework::Callback> callback) {
  if (!fileIOManager_ || !platformUtils_ || !request || !callback) return false;
  const std::string method = request->GetMethod();
  const bool isPost = IsMethod(method, "post");
  // Only GET and POST are served, and only POST can carry a file-type list.
  if (!isPost && !IsMethod(method, "get")) return false;

  QueryParameters parameters;
  // Without a query every setting keeps its default, so mode_ stays kNoMode and RunDialog answers
  // 400.
  if (ParseRequestQuery(request, &parameters)) {
    const std::string mode = GetParameter(parameters, "mode");
    // An unrecognised mode leaves mode_ unchanged, which for a new handler is kNoMode.
    if (IsMethod(mode, "directory")) {
      mode_ = kDirectory;
    } else if (IsMethod(mode, "open")) {
      mode_ = kOpen;
    } else if (IsMethod(mode, "saveas")) {
      mode_ = kSaveAs;
    }
    initialPath_ = GetParameter(parameters, "initial-path");
    dialogTitle_ = GetParameter(parameters, "dialog-title");
    // An initial path that cannot be decoded is no place to start from.
    if (!NormalizeRequestPath(platformUtils_, &initialPath_)) initialPath_.clear();
    // A title is text, not a path: decoded the same way, separators untouched.
    if (!dialogTitle_.empty()) {
      platformUtils_->UnescapeUrl(&dialogTitle_);
      core::RedecodeUtf8(&dialogTitle_);
    }
    allowMultiple_ = IsMethod(GetParameter(parameters, "allow-multiple-selection"), "true");
  }

  if (mode_ == kOpen || mode_ == kSaveAs) {
    std::string body;
    // A body is used only on POST with readable, non-empty post data; a GET or an empty body takes
    // the defaults built from the initial path.
    if (isPost && request->GetPostData() && ReadPostData(request, &body, fileIOManager_.get()) && !body.empty()) {
      fileTypes_ = ParseFileTypes(body);
      // An entirely invalid list falls back to the plain default (for save-as
      // without the initial path's extension).
      if (fileTypes_.empty()) fileTypes_ = DefaultFileTypes(mode_, std::string());
    } else {
      fileTypes_ = DefaultFileTypes(mode_, initialPath_);
    }
  }

  // The callback is kept before the task is posted so that RunDialog's answer can reach it. If
  // posting fails, the callback is released again and false refuses the request. self holds a
  // reference, so the handler outlives the task.
  KeepCallback(callback);
  framework::RefPtr<DialogResourceHandler> self(this);
  if (!PostTask(framework::TID_UI, [self] { self->RunDialog(); })) {
    KeepCallback(nullptr);
    return false;
  }
  return true;
}

void DialogResourceHandler::RunDialog() {
  std::string body;
  mimeType_ = kTextMimeType;
  switch (mode_) {
    case kDirectory: {
      // A set next-dialog path wins. Otherwise a cancelled or failed folder dialog leaves the
      // folder empty, which gives 204 No Content.
      std::string folder = nextDialogPath_;
      if (folder.empty() && !fileIOManager_->ChooseFolder(initialPath_, dialogTitle_, &folder)) folder.clear();
      status_ = folder.empty() ? kStatusNoContent : kStatusOk;
      body = PathToApiText(folder);
      break;
    }
    case kOpen: {
      std::vector<std::string> paths;
      if (!nextDialogPath_.empty()) {
        paths.push_back(nextDialogPath_);
      } else if (fileIOManager_->ShowOpenDialog(initialPath_, dialogTitle_, allowMultiple_, fileTypes_, &paths) <= 0) {
        paths.clear();
      }
      // With multiple selection the answer is JSON even for 204; two picks give
      // {"paths":[...,...]}. A single pick is the first path as plain text.
      if (allowMultiple_) mimeType_ = kJsonMimeType;
      if (paths.empty()) {
        status_ = kStatusNoContent;
      } else if (allowMultiple_) {
        JsonArrayText list;
        for (const std::string& path : paths) list.AddString(PathToApiText(path));
        body = JsonObjectText().AddRaw("paths", list.Finish()).Finish();
        status_ = kStatusOk;
      } else {
        body = PathToApiText(paths.front());
        status_ = kStatusOk;
      }
      break;
    }
    case kSaveAs: {
      std::string path = nextDialogPath_;
      if (path.empty() && !fileIOManager_->ShowSaveDialog(initialPath_, dialogTitle_, fileTypes_, &path)) path.clear();
      status_ = path.empty() ? kStatusNoContent : kStatusOk;
      body = PathToApiText(path);
      break;
    }
    // Only kNoMode reaches here, when no valid mode was given; the answer is 400 with an empty
    // body.
    default:
      status_ = kStatusBadRequest;
      break;
  }
  // The next-dialog path answers one dialog only.
  nextDialogPath_.clear();
  FinishWork(std::move(body));
}

void DialogResourceHandler::GetResponseHeaders(framework::RefPtr<framework::Response> response,
                                               int64_t& responseLength, std::string& redirectUrl) {
  responseLength = responseBuffer_.Length();
  if (!response) return;
  const int64_t now = Now();
  framework::HeaderMap headers;
  AddStandardHeaders(now, &headers);
  headers.emplace("Content-Length", std::to_string(responseBuffer_.Length()));
  // Expires is set two seconds after the same now used for the standard headers.
  headers.emplace("Expires", HttpDate(now + kExpiresAfterSeconds));
  response->SetHeaderMap(headers);
  // A status still 0, as when headers are asked for before RunDialog stored one, is sent as 500.
  response->SetStatus(status_ ? status_ : static_cast<int>(kStatusInternalError));
  response->SetMimeType(mimeType_.empty() ? std::string(kTextMimeType) : mimeType_);
}

bool DialogResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                         framework::RefPtr<framework::Callback> callback) {
  // The callback is not used; the body is read straight from the buffer that RunDialog filled.
  bytesRead = 0;
  return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
