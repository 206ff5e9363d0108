/*
 * Serves /api/directory in stages. ProcessRequest only picks the operation from the method table,
 * reads its path and flag parameters, and continues at once. GetResponseHeaders does the work.
 * Quick operations run there and leave their answer, or an empty body, in the response buffer.
 * Delete, copy, move and read are only validated there and given length -1; RunOperation then runs
 * them on the FILE thread through ReadWorkAnswer, started from ReadResponse. asyncBody_, set in
 * GetResponseHeaders, is the shared state that tells ReadResponse which of the two paths to take.
 */
#include "shell/cef_objects/directory_resource_handler.h"

#include <deque>

#include "shell/cef_objects/api_path_text.h"
#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/json_text.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// Each row is one supported method: its operation and the query parameters that hold its first and
// second path. A nullptr means the operation takes no such path.
struct MethodRow {
  const char* name;
  DirectoryResourceHandler::Operation operation;
  const char* firstParameter;
  const char* secondParameter;
};

// Matched in this order; parameter names are exact.
constexpr MethodRow kMethods[] = {
    {"exists", DirectoryResourceHandler::kExists, "path", nullptr},
    {"times", DirectoryResourceHandler::kTimes, "path", nullptr},
    {"empty", DirectoryResourceHandler::kEmpty, "path", nullptr},
    {"create", DirectoryResourceHandler::kCreate, "path", nullptr},
    {"delete", DirectoryResourceHandler::kDelete, "path", nullptr},
    {"copy", DirectoryResourceHandler::kCopy, "source-path", "dest-path"},
    {"move", DirectoryResourceHandler::kMove, "source-path", "dest-path"},
    {"read", DirectoryResourceHandler::kRead, "path", nullptr},
    {"createTemp", DirectoryResourceHandler::kCreateTemp, nullptr, nullptr},
    {"removeTemp", DirectoryResourceHandler::kRemoveTemp, "path", nullptr},
};

// Numbers go out as JSON strings, so 1500 becomes "1500" with its quotes rather than a bare
// number.
std::string QuotedNumber(int64_t number) { return JsonQuote(std::to_string(number)); }

// Appends "contents":[...] for one level (and its sub-levels when recursive).
bool AppendLevel(file_io::FileIOManagerBase* files, const std::string& path, bool recursive, int64_t startClock,
                 JsonObjectText* parent) {
  // startClock is the listing's start and is shared by every level, so the time budget covers the
  // whole tree rather than each folder. A timeout at any depth counts as a failure.
  std::deque<file_io::DirectoryEntry> entries;
  bool timedOut = false;
  if (!files->ReadDirectory(path, file_io::kAllKinds, std::string(), &entries, startClock, &timedOut) || timedOut) {
    return false;
  }
  JsonArrayText contents;
  for (const file_io::DirectoryEntry& entry : entries) {
    const bool isDirectory = entry.kind == file_io::kDirectoryEntry;
    JsonObjectText object;
    // Folders report size "0". Times are milliseconds divided down to whole seconds, so 5999 ms
    // gives "5". writable is the string "true" or "false", not a JSON boolean.
    object.AddString("type", isDirectory ? "directory" : "file")
        .AddString("name", PathToApiText(entry.name))
        .AddString("uri", PathToApiText(entry.fullPath))
        .AddRaw("size", QuotedNumber(isDirectory ? 0 : static_cast<int64_t>(entry.size)))
        .AddRaw("creationDate", QuotedNumber(entry.creationTime / 1000))
        .AddRaw("modifiedDate", QuotedNumber(entry.modificationTime / 1000))
        .AddString("writable", entry.writable ? "true" : "false");
    // Links to folders are listed but not entered: a link to an ancestor would
    // otherwise repeat the tree until the budget ran out.
    if (recursive && isDirectory && !entry.symbolicLink) {
      // A failing sub-level aborts the whole listing rather than leaving that folder's contents
      // out.
      if (!AppendLevel(files, entry.fullPath, recursive, startClock, &object)) return false;
    } else {
      // Files, links, and every entry of a non-recursive listing still carry an empty contents
      // array, so each entry has the same shape.
      object.AddRaw("contents", "[]");
    }
    contents.AddRaw(object.Finish());
  }
  parent->AddRaw("contents", contents.Finish());
  return true;
}

}  // namespace

DirectoryResourceHandler::DirectoryResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                                                   core::PlatformUtilsBase* platformUtils)
    : ApiResourceHandler(std::move(fileIOManager), platformUtils) {}

std::string DirectoryResourceHandler::BuildListing(file_io::FileIOManagerBase* fileIOManager,
                                                   const std::string& path, bool recursive) {
  JsonObjectText answer;
  // succeeded is written before contents, so the answer reads {"succeeded":true,"contents":[...]}.
  answer.AddRaw("succeeded", "true");
  if (!fileIOManager ||
      !AppendLevel(fileIOManager, path, recursive, fileIOManager->GetClockMilliseconds(), &answer)) {
    // On failure the partly built answer is dropped and this fixed text is returned instead.
    return "{\"succeeded\":false,\"contents\":[]}";
  }
  return answer.Finish();
}

bool DirectoryResourceHandler::ProcessRequest(framework::RefPtr<framework::Request> request,
                                              framework::RefPtr<framework::Callback> callback) {
  if (!fileIOManager_ || !platformUtils_ || !callback) return false;
  QueryParameters parameters;
  // Requests without a query or without a known method are refused here, before any work is done.
  if (!ParseRequestQuery(request, &parameters)) return false;
  const MethodRow* row = FindMethod(parameters, kMethods);
  if (!row) return false;
  operation_ = row->operation;
  // Only the paths the row names are read, so createTemp, for example, leaves both paths empty.
  if (row->firstParameter) ReadPathParameter(parameters, row->firstParameter, &firstPath_);
  if (row->secondParameter) ReadPathParameter(parameters, row->secondParameter, &secondPath_);
  // The flags are read for every method. moveToTrash_ starts true, while overwrite_ and recursive_
  // start false.
  ReadBoolParameter(parameters, "move-to-trash", &moveToTrash_);
  ReadBoolParameter(parameters, "overwrite", &overwrite_);
  ReadBoolParameter(parameters, "recursive", &recursive_);
  // Continues at once because nothing has been done yet; the work happens in GetResponseHeaders.
  callback->Continue();
  return true;
}

void DirectoryResourceHandler::GetResponseHeaders(framework::RefPtr<framework::Response> response,
                                                  int64_t& responseLength, std::string& redirectUrl) {
  std::string mimeType = kTextMimeType;
  responseLength = 0;
  int status = kStatusBadRequest;
  // A refused request is answered by AnswerRefusal, and none of the operations run.
  if (refused()) {
    responseLength = AnswerRefusal(&status, &mimeType);
  } else {
    status = PerformOrValidate(&responseLength, &mimeType);
  }
  // A length of -1 marks a body still to be produced on the FILE thread, and this flag routes
  // ReadResponse accordingly. The work above runs even when no response object is given.
  asyncBody_ = responseLength < 0;
  if (!response) return;
  framework::HeaderMap headers;
  AddStandardHeaders(Now(), &headers);
  response->SetHeaderMap(headers);
  response->SetStatus(status);
  response->SetMimeType(mimeType);
}

int DirectoryResourceHandler::PerformOrValidate(int64_t* responseLength, std::string* mimeType) {
  file_io::FileIOManagerBase& files = *fileIOManager_;
  switch (operation_) {
    case kExists:
      // Quick checks answer by status alone with an empty body: 200 for yes and 204 for no.
      return files.DirectoryExists(firstPath_) ? kStatusOk : kStatusNoContent;
    case kTimes: {
      if (!files.DirectoryExists(firstPath_)) return kStatusNotFound;
      int64_t creationMs = 0;
      int64_t modifiedMs = 0;
      if (!files.GetDirectoryTimes(firstPath_, &creationMs, &modifiedMs)) return kStatusInternalError;
      responseBuffer_.SetText(JsonObjectText()
                                  .AddRaw("creationDate", QuotedNumber(creationMs / 1000))
                                  .AddRaw("modifiedDate", QuotedNumber(modifiedMs / 1000))
                                  .Finish());
      *mimeType = kJsonMimeType;
      *responseLength = responseBuffer_.Length();
      // Only times has a body of its own here: {"creationDate":"…","modifiedDate":"…"}, in
      // seconds.
      return kStatusAnswerFollows;
    }
    case kEmpty:
      return files.IsDirectoryEmpty(firstPath_) ? kStatusOk : kStatusNoContent;
    case kCreate:
      if (files.CreateDirectory(firstPath_)) return kStatusCreated;
      // A failed create over a folder that already exists is the caller's error (400); any other
      // failure is 500.
      return files.DirectoryExists(firstPath_) ? kStatusBadRequest : kStatusInternalError;
    case kDelete:
    case kRead:
      if (!files.DirectoryExists(firstPath_)) return kStatusNotFound;
      break;
    case kCopy:
      if (!files.DirectoryExists(firstPath_)) return kStatusNotFound;
      // Copy refuses an empty destination, and also a destination for which FileExists is true
      // unless overwrite was asked.
      if (secondPath_.empty() || (files.FileExists(secondPath_) && !overwrite_)) return kStatusBadRequest;
      break;
    case kMove:
      if (!files.DirectoryExists(firstPath_)) return kStatusNotFound;
      // Move refuses any existing destination; the overwrite flag does not apply to it.
      if (secondPath_.empty() || files.FileExists(secondPath_)) return kStatusBadRequest;
      break;
    case kCreateTemp: {
      std::string path;
      if (!files.CreateTempDirectory(&path)) return kStatusInternalError;
      // The new folder's path is sent as the plain-text body.
      responseBuffer_.SetText(PathToApiText(path));
      *responseLength = responseBuffer_.Length();
      return kStatusOk;
    }
    case kRemoveTemp:
      return files.EraseDirectory(firstPath_) ? kStatusOk : kStatusInternalError;
    default:
      return kStatusInternalError;
  }
  // Delete, copy, move and read: the JSON answer follows from the FILE thread.
  *mimeType = kJsonMimeType;
  *responseLength = -1;
  return kStatusOk;
}

bool DirectoryResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                            framework::RefPtr<framework::Callback> callback) {
  bytesRead = 0;
  // Synchronous answers come straight from the buffer. Otherwise ReadWorkAnswer is given the FILE
  // thread and a task that runs RunOperation, with the task holding a reference to this handler.
  if (!asyncBody_) return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
  framework::RefPtr<DirectoryResourceHandler> self(this);
  return ReadWorkAnswer(dataOut, bytesToRead, bytesRead, std::move(callback), framework::TID_FILE,
                        [self] { self->RunOperation(); });
}

void DirectoryResourceHandler::RunOperation() {
  file_io::FileIOManagerBase& files = *fileIOManager_;
  std::string answer;
  switch (operation_) {
    case kDelete:
      // Each long operation answers through OutcomeJson with its boolean result. Read answers with
      // the listing JSON, whose succeeded field already says whether it worked.
      answer = OutcomeJson(files.DeleteDirectory(firstPath_, moveToTrash_));
      break;
    case kCopy:
      answer = OutcomeJson(files.CopyDirectory(firstPath_, secondPath_, overwrite_));
      break;
    case kMove:
      answer = OutcomeJson(files.MoveDirectory(firstPath_, secondPath_));
      break;
    case kRead:
      answer = BuildListing(&files, firstPath_, recursive_);
      break;
    // Any other operation answers with a failed outcome.
    default:
      answer = OutcomeJson(false);
      break;
  }
  FinishWork(std::move(answer));
}

}  // namespace quorl_authoring_tool_shell::cef_objects
