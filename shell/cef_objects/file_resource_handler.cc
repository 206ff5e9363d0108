/*
 * Handles one request against the file API, or serves one mapped local file. ProcessRequest picks
 * the operation from the query through kMethods and reads its paths, flags and body.
 * GetResponseHeaders then either opens the file to stream, or checks the preconditions of a JSON
 * operation and sets the status and length. ReadResponse then does one of three things: copies a
 * prepared answer, runs the JSON operation on the FILE thread, or starts StreamFile. StreamFile
 * hands one chunk at a time to ReadChunk under chunkLock_, and Cancel wakes both sides. The three
 * calls must come in that order, because each one reads the state that the earlier ones left.
 */
#include "shell/cef_objects/file_resource_handler.h"

#include <json/reader.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/file_read_handler.h"
#include "shell/cef_objects/json_text.h"
#include "shell/cef_objects/read_file_thread.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// One API method: its query name, the operation it selects and the exact names of up to two path
// parameters. A null secondParameter means the method takes one path only.
struct MethodRow {
  const char* name;
  FileResourceHandler::Operation operation;
  const char* firstParameter;
  const char* secondParameter;
};

// Matched in this order; parameter names are exact.
constexpr MethodRow kMethods[] = {
    {"exists", FileResourceHandler::kExists, "file", nullptr},
    {"writable", FileResourceHandler::kWritable, "file", nullptr},
    {"times", FileResourceHandler::kTimes, "file", nullptr},
    {"size", FileResourceHandler::kSize, "file", nullptr},
    {"create", FileResourceHandler::kCreate, "file", nullptr},
    {"delete", FileResourceHandler::kDelete, "file", nullptr},
    {"save", FileResourceHandler::kSave, "file", nullptr},
    {"copy", FileResourceHandler::kCopy, "source-file", "dest-file"},
    {"rename", FileResourceHandler::kRename, "source-file", "dest-file"},
    {"read", FileResourceHandler::kRead, "file", nullptr},
    {"zip", FileResourceHandler::kZip, "file", nullptr},
    {"unzip", FileResourceHandler::kUnzip, "source-file", "dest-file"},
    {"compare", FileResourceHandler::kCompare, "file1", "file2"},
};

// The decimal text of the number is passed through JsonQuote. There are two overloads so that
// signed times and unsigned sizes each convert from their own type without narrowing.
std::string Quoted(uint64_t number) { return JsonQuote(std::to_string(number)); }
std::string Quoted(int64_t number) { return JsonQuote(std::to_string(number)); }

// A member of an entry read as text: strings as they are, numbers and booleans
// in their text form, anything else as "".
std::string ReadText(const Json::Value& object, const char* key) {
  // The object is checked to be an object before this is called, so a missing key gives a null
  // value and the result is "". A number such as 5 gives "5", and a boolean gives "true" or
  // "false".
  const Json::Value& value = object[key];
  if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
  return std::string();
}

}  // namespace

FileResourceHandler::FileResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                                         core::PlatformUtilsBase* platformUtils)
    : ApiResourceHandler(std::move(fileIOManager), platformUtils) {}

FileResourceHandler::~FileResourceHandler() = default;

// Must be called before ProcessRequest. With an empty path, ProcessRequest does not take the
// mapped-file branch and parses the query like any API request.
void FileResourceHandler::SetFilePath(const std::string& path) {
  firstPath_ = path;
  operation_ = kServeFile;
}

bool FileResourceHandler::ProcessRequest(framework::RefPtr<framework::Request> request,
                                         framework::RefPtr<framework::Callback> callback) {
  // Without a file manager or a callback the request is refused at once and nothing later runs.
  if (!fileIOManager_ || !callback) return false;
  // A mapped file needs no query: whether it exists, can be opened and fits the limit is decided
  // in GetResponseHeaders.
  if (operation_ == kServeFile && !firstPath_.empty()) {
    callback->Continue();
    return true;
  }
  QueryParameters parameters;
  if (!ParseRequestQuery(request, &parameters)) return false;
  const MethodRow* row = FindMethod(parameters, kMethods);
  // A query that names no row of kMethods refuses the request.
  if (!row) return false;
  operation_ = row->operation;
  ReadPathParameter(parameters, row->firstParameter, &firstPath_);
  // The second path is read only for two-path methods, so secondPath_ keeps its previous value
  // (empty for a fresh handler) otherwise.
  if (row->secondParameter) ReadPathParameter(parameters, row->secondParameter, &secondPath_);
  // Each flag is read only for the operation that uses it. Otherwise the defaults hold:
  // moveToTrash_ true, overwrite_ false.
  if (operation_ == kDelete) ReadBoolParameter(parameters, "move-to-trash", &moveToTrash_);
  if (operation_ == kCopy) ReadBoolParameter(parameters, "overwrite", &overwrite_);
  if (operation_ == kCreate || operation_ == kSave) {
    // The new content: a request without a body (a GET, an image's source)
    // never empties or creates a file. A large body arrives as a file and is
    // copied, never loaded whole.
    std::string error;
    // A refusal is recorded rather than returned, and the request still continues below, so
    // GetResponseHeaders answers with that refusal as its status and body.
    if (!ReadRequestBody(request, &content_, &error)) Refuse(error);
  } else if (request->GetPostData()) {
    // Zip keeps its raw entry list in body_; ParseArchiveEntries reads it only when the headers
    // are made.
    ReadPostData(request, &body_, fileIOManager_.get());
  }
  callback->Continue();
  return true;
}

void FileResourceHandler::GetResponseHeaders(framework::RefPtr<framework::Response> response,
                                             int64_t& responseLength, std::string& redirectUrl) {
  framework::HeaderMap headers;
  std::string mimeType;
  // Each branch below sets its own status; this value shows only if one leaves it unchanged.
  int status = kStatusInternalError;
  responseLength = 0;
  // One timestamp serves every date header of this response, so Date-like headers and Expires
  // agree.
  const int64_t now = Now();
  if (refused()) {
    AddStandardHeaders(now, &headers);
    responseLength = AnswerRefusal(&status, &mimeType);
  } else if (IsStreamingOperation()) {
    status = ValidateServedFile(now, &headers, &mimeType);
    // servedSize_ is 0 when the file was not found, could not be opened or was over the limit, so
    // those answers carry no body.
    responseLength = static_cast<int64_t>(servedSize_);
  } else {
    mimeType = kJsonMimeType;
    AddStandardHeaders(now, &headers);
    ValidateJsonOperation(&status, &responseLength);
  }
  // ReadResponse relies on these: 0 means no body, a positive length is read from a buffer or a
  // stream, and -1 means the answer is produced later by the FILE-thread work.
  hasBody_ = responseLength != 0;
  asyncBody_ = responseLength < 0;
  if (response) {
    response->SetHeaderMap(headers);
    response->SetStatus(status);
    if (!mimeType.empty()) response->SetMimeType(mimeType);
  }
}

int FileResourceHandler::ValidateServedFile(int64_t now, framework::HeaderMap* headers, std::string* mimeType) {
  // Reset first so that every failure path below leaves nothing to stream.
  servedSize_ = 0;
  uint64_t size = 0;
  // A folder passes the existence test but has no size: not a file to serve.
  if (!fileIOManager_->FileExists(firstPath_) || !fileIOManager_->GetFileSize(firstPath_, &size)) {
    AddStandardHeaders(now, headers);
    return kStatusNotFound;
  }
  // Opened now, so that a file that cannot be read answers an error instead
  // of an empty success, and the length announced is that of the file served.
  framework::RefPtr<FileReadHandler> reader(new FileReadHandler());
  if (!reader->Open(firstPath_)) {
    // errno is read right after Open fails, before logging can change it. Permission errors answer
    // 403; any other failure answers 500.
    const bool denied = errno == EACCES || errno == EPERM;
    QLOG(ERROR) << "ReadFile was unable to open file: " << firstPath_;
    AddStandardHeaders(now, headers);
    return denied ? kStatusForbidden : kStatusInternalError;
  }
  // The size of the opened reader replaces the earlier GetFileSize result, and a negative size is
  // clamped to 0.
  size = static_cast<uint64_t>(std::max<int64_t>(reader->Size(), 0));
  int status = kStatusOk;
  // Only mapped files are limited; an API read streams any size. For example, a 5000000-byte
  // mapped file exceeds 4096000, so it answers 413 with Content-Length 0 and no stream is created.
  if (operation_ == kServeFile && size > static_cast<uint64_t>(kServeFileSizeLimit)) {
    status = kStatusTooLarge;
    size = 0;
  } else {
    // stream_ exists only when there is something to stream; StreamFile takes it over.
    stream_ = framework::StreamReader::CreateForHandler(reader);
  }
  headers->emplace("Content-Length", std::to_string(size));
  int64_t creationMs = 0;
  int64_t modifiedMs = 0;
  if (fileIOManager_->GetFileTimes(firstPath_, &creationMs, &modifiedMs)) {
    // File times are in milliseconds and HttpDate takes seconds, so 1500 ms becomes 1.
    headers->emplace("Last-Modified", HttpDate(modifiedMs / 1000));
  }
  core::GetMimeType(core::GetExtension(firstPath_), mimeType);
  AddStandardHeaders(now, headers);
  // Expires equals the response time, so the answer is stale as soon as it is received.
  headers->emplace("Expires", HttpDate(now));
  // StreamFile counts this down, and PostTask compares it with kChunkSize to choose the thread.
  servedSize_ = size;
  return status;
}

// Metadata queries are answered here in full. Operations that change files only have their
// preconditions checked here, and they run later in RunJsonOperation.
void FileResourceHandler::ValidateJsonOperation(int* status, int64_t* responseLength) {
  file_io::FileIOManagerBase& files = *fileIOManager_;
  *responseLength = 0;
  switch (operation_) {
    // Answers 200 or 204 and never has a body.
    case kExists:
      *status = files.FileExists(firstPath_) ? kStatusOk : kStatusNoContent;
      return;
    case kWritable:
      *status = files.IsFileWritable(firstPath_) ? kStatusOk : kStatusNoContent;
      return;
    // Both times are sent in seconds as quoted strings, e.g. a modified time of 2500 ms gives
    // "modifiedDate":"2".
    case kTimes: {
      int64_t creationMs = 0;
      int64_t modifiedMs = 0;
      if (!files.GetFileTimes(firstPath_, &creationMs, &modifiedMs)) {
        *status = kStatusNotFound;
        return;
      }
      // The answer is built now, so ReadResponse copies it from responseBuffer_ without running
      // any work.
      responseBuffer_.SetText(JsonObjectText()
                                  .AddRaw("creationDate", Quoted(creationMs / 1000))
                                  .AddRaw("modifiedDate", Quoted(modifiedMs / 1000))
                                  .Finish());
      *status = kStatusAnswerFollows;
      *responseLength = responseBuffer_.Length();
      return;
    }
    case kSize: {
      uint64_t size = 0;
      if (!files.GetFileSize(firstPath_, &size)) {
        *status = kStatusNotFound;
        return;
      }
      responseBuffer_.SetText(JsonObjectText().AddRaw("size", Quoted(size)).Finish());
      *status = kStatusAnswerFollows;
      *responseLength = responseBuffer_.Length();
      return;
    }
    // An existing file is refused with 400, so create never replaces a file.
    case kCreate:
      *status = files.FileExists(firstPath_) ? kStatusBadRequest : kStatusCreated;
      break;
    case kDelete:
    // Deleting and saving both need the file to exist already.
    case kSave:
      *status = files.FileExists(firstPath_) ? kStatusAnswerFollows : kStatusNotFound;
      break;
    // The source must exist and a destination must be named. An existing destination is accepted
    // only with overwrite set.
    case kCopy:
      if (!files.FileExists(firstPath_)) {
        *status = kStatusNotFound;
      } else if (!secondPath_.empty() && (!files.FileExists(secondPath_) || overwrite_)) {
        *status = kStatusAnswerFollows;
      } else {
        *status = kStatusBadRequest;
      }
      break;
    case kRename:
      // Renaming never replaces: an existing destination answers 400.
      if (!files.FileExists(firstPath_)) {
        *status = kStatusNotFound;
      } else {
        *status = files.FileExists(secondPath_) ? kStatusBadRequest : kStatusAnswerFollows;
      }
      break;
    case kZip:
      // Cleared first so that a failed parse leaves no entries from an earlier request; firstPath_
      // names the archive to write.
      archiveEntries_.clear();
      *status = ParseArchiveEntries(body_, &files, &archiveEntries_) ? kStatusAnswerFollows : kStatusBadRequest;
      break;
    case kUnzip:
      // The archive must exist and the destination must be an existing folder.
      if (!files.FileExists(firstPath_)) {
        *status = kStatusNotFound;
      } else {
        *status = files.DirectoryExists(secondPath_) ? kStatusAnswerFollows : kStatusBadRequest;
      }
      break;
    case kCompare:
      *status = files.FileExists(firstPath_) && files.FileExists(secondPath_) ? kStatusAnswerFollows : kStatusNotFound;
      break;
    // kNone and any other operation not handled above answer 500 with no body.
    default:
      *status = kStatusInternalError;
      return;
  }
  // The work runs later and its JSON answer follows, except when validation failed.
  if (*status == kStatusCreated || *status == kStatusAnswerFollows) *responseLength = -1;
}

// All or nothing: entries is replaced only after every element is accepted, and the first bad
// element makes the whole list fail.
bool FileResourceHandler::ParseArchiveEntries(const std::string& body, file_io::FileIOManagerBase* fileIOManager,
                                              std::vector<file_io::ArchiveEntry>* entries) {
  if (!entries || body.empty()) return false;
  Json::CharReaderBuilder builder;
  // Comments in the body are not kept on the parsed values.
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    // Any syntax error fails the list, and the error text is not used.
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return false;
  } catch (const Json::Exception&) {
    // Nesting deeper than the reader allows.
    return false;
  }
  if (!root.isObject()) return false;
  const Json::Value& list = root["entries"];
  // An empty list fails, so a zip always has at least one entry.
  if (!list.isArray() || list.empty()) return false;
  std::vector<file_io::ArchiveEntry> parsed;
  for (const Json::Value& element : list) {
    if (!element.isObject()) return false;
    // Because ReadText converts scalars, a number is accepted as text: "destinationName":5 names
    // the entry "5".
    const std::string sourceType = ReadText(element, "sourceType");
    std::string sourceValue = ReadText(element, "sourceValue");
    const std::string destinationName = ReadText(element, "destinationName");
    if (sourceType.empty() || sourceValue.empty() || destinationName.empty()) return false;
    if (!core::IsValidUtf8(destinationName)) return false;
    file_io::ArchiveEntry entry;
    entry.destinationName = destinationName;
    if (sourceType == "string") {
      // A string source carries the entry content itself in sourceValue.
      entry.sourceType = file_io::kStringSource;
      entry.data = std::move(sourceValue);
    } else if (sourceType == "file") {
      if (!core::IsValidUtf8(sourceValue)) return false;
      // Separators are converted before the existence check, so the path that is checked is the
      // path ZipFiles later reads.
      core::ToPlatformSeparators(&sourceValue);
      if (!fileIOManager || !fileIOManager->FileExists(sourceValue)) return false;
      entry.sourceType = file_io::kFileSource;
      entry.sourcePath = std::move(sourceValue);
    } else {
      return false;
    }
    parsed.push_back(std::move(entry));
  }
  *entries = std::move(parsed);
  return true;
}

bool FileResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                       framework::RefPtr<framework::Callback> callback) {
  bytesRead = 0;
  // No buffer, no room or no body: the response ends here.
  if (bytesToRead <= 0 || !dataOut || !hasBody_) return false;
  if (refused()) return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
  if (!IsStreamingOperation()) {
    // Times and size answers were built in full during header time.
    if (!asyncBody_) return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
    // self keeps the handler alive until the queued work has run.
    framework::RefPtr<FileResourceHandler> self(this);
    return ReadWorkAnswer(dataOut, bytesToRead, bytesRead, std::move(callback), framework::TID_FILE,
                          [self] { self->RunJsonOperation(); });
  }
  // After the first call, each call takes the next piece of the current chunk.
  if (streamStarted_) return ReadChunk(dataOut, bytesToRead, &bytesRead, std::move(callback));
  // The first call keeps the callback, sizes the single chunk and starts StreamFile. It returns
  // true with nothing read, and EndKeptCallbackWait later continues or cancels that kept callback.
  streamStarted_ = true;
  {
    core::CriticalSectionHolder hold(chunkLock_);
    streamCallback_ = callback;
    chunk_.resize(kChunkSize);
  }
  framework::RefPtr<FileResourceHandler> self(this);
  if (!PostTask(framework::TID_FILE, [self] { self->StreamFile(); })) {
    core::CriticalSectionHolder hold(chunkLock_);
    // If posting fails, the kept callback is dropped so that nothing continues it later, and the
    // response ends.
    streamCallback_ = nullptr;
    return false;
  }
  return true;
}

// Runs on a worker thread after ValidateJsonOperation has accepted the request.
void FileResourceHandler::RunJsonOperation() {
  file_io::FileIOManagerBase& files = *fileIOManager_;
  std::string answer;
  switch (operation_) {
    case kCreate:
      // An empty content_ creates an empty file; a request without a body never reaches this
      // point, because ReadRequestBody refused it.
      answer = OutcomeJson(content_.empty() ? files.CreateEmptyFile(firstPath_)
                                            : files.CreateFileWithContent(firstPath_, content_));
      break;
    case kDelete:
      answer = OutcomeJson(files.DeleteFile(firstPath_, moveToTrash_));
      break;
    case kSave:
      answer = OutcomeJson(files.SaveFileContent(firstPath_, content_));
      break;
    case kCopy:
      answer = OutcomeJson(files.CopyFile(firstPath_, secondPath_, overwrite_));
      break;
    case kRename:
      answer = OutcomeJson(files.RenameFile(firstPath_, secondPath_));
      break;
    case kZip:
      answer = ZipAnswer();
      break;
    case kUnzip:
      answer = UnzipAnswer();
      break;
    case kCompare:
      answer = OutcomeJson(files.CompareFileContents(firstPath_, secondPath_));
      break;
    default:
      answer = OutcomeJson(false);
      break;
  }
  // Hands the JSON answer to the read that is waiting in ReadWorkAnswer.
  FinishWork(std::move(answer));
}

std::string FileResourceHandler::ZipAnswer() {
  uint64_t rawSize = 0;
  uint64_t zipSize = 0;
  // A failed zip answers only the outcome, without sizes.
  if (!fileIOManager_->ZipFiles(archiveEntries_, firstPath_, &rawSize, &zipSize)) return OutcomeJson(false);
  return JsonObjectText()
      .AddString("success", "true")
      .AddRaw("zipSize", Quoted(zipSize))
      .AddRaw("rawSize", Quoted(rawSize))
      .AddRaw("fileCount", Quoted(static_cast<uint64_t>(archiveEntries_.size())))
      .Finish();
}

std::string FileResourceHandler::UnzipAnswer() {
  file_io::UnzipResult result;
  const bool success = fileIOManager_->UnZipFile(firstPath_, secondPath_, &result);
  // Files, not the folder entries an archive also holds ("images/").
  const auto files = std::count_if(result.extracted.begin(), result.extracted.end(),
                                   [](const std::string& name) { return !name.empty() && name.back() != '/'; });
  JsonObjectText answer;
  answer.AddString("success", success ? "true" : "false")
      .AddRaw("zipSize", Quoted(result.zipSize))
      .AddRaw("rawSize", Quoted(result.rawSize))
      .AddRaw("fileCount", Quoted(static_cast<uint64_t>(files)));
  // On success no failure fields are added.
  if (success) return answer.Finish();
  answer.AddRaw("failedFileCount", Quoted(static_cast<uint64_t>(result.failed.size())));
  // The names are listed while the answer stays within its budget; the count
  // above still reports every failure.
  const std::string prefix = answer.Finish();
  // Estimates the final length from the finished prefix, the text that opens the list and a small
  // allowance, before any name is added.
  size_t total = prefix.size() + std::string(",\"failedFiles\":[").size() + 3;
  JsonArrayText names;
  for (const std::string& name : result.failed) {
    std::string quoted = JsonQuote(name);
    // Each name after the first also costs one separating comma.
    size_t added = quoted.size() + (names.empty() ? 0 : 1);
    // The list stops at the first name that would overflow, and later shorter names are not tried.
    // E.g. with a running total of 10230, a quoted name of 12 characters gives 10242, which is
    // over 10240, so listing stops.
    if (total + added > kUnzipAnswerBudget) break;
    total += added;
    names.AddRaw(quoted);
  }
  // With no names kept, an empty list is still added.
  answer.AddRaw("failedFiles", names.Finish());
  return answer.Finish();
}

void FileResourceHandler::EndKeptCallbackWait(bool failed) {
  framework::RefPtr<framework::Callback> callback;
  {
    core::CriticalSectionHolder hold(chunkLock_);
    // The callback is taken out under the lock, so it is ended at most once and is called outside
    // the lock.
    callback = std::move(streamCallback_);
    streamCallback_ = nullptr;
  }
  // Already ended, or dropped when posting the stream failed.
  if (!callback) return;
  if (failed) {
    callback->Cancel();
  } else {
    callback->Continue();
  }
}

void FileResourceHandler::StreamFile() {
  // The stream is taken over by this worker, so only this thread reads the file from here on.
  framework::RefPtr<framework::StreamReader> stream = std::move(stream_);
  stream_ = nullptr;
  uint64_t remaining = servedSize_;
  bool continued = false;
  bool failed = false;
  while (true) {
    {
      core::CriticalSectionHolder hold(chunkLock_);
      // Refills only once ReadChunk has emptied the chunk, so at most kChunkSize bytes are held at
      // any time.
      chunkConsumed_.Wait(chunkLock_, [this] { return chunkFill_ == 0 || cancelled_; });
      // Stop when cancelled, or when the announced length has been delivered.
      // A file that ends early (it shrank) or cannot be read fails the
      // response: the page must not take a part for the whole file.
      if (cancelled_ || remaining == 0) break;
      // For example, servedSize_ 70000 reads 32768, 32768 and then 4464. Each item read is one
      // byte, so got counts bytes.
      size_t wanted = static_cast<size_t>(std::min<uint64_t>(kChunkSize, remaining));
      size_t got = stream ? stream->Read(chunk_.data(), 1, wanted) : 0;
      if (got == 0) {
        QLOG(ERROR) << "File ended before its announced length: " << firstPath_;
        failed = true;
        break;
      }
      chunkFill_ = static_cast<int>(got);
      chunkOffset_ = 0;
      remaining -= got;
      dataReady_.WakeAll();
    }
    // After the first chunk is filled, the kept callback is continued outside the lock, so that
    // ReadResponse is called again.
    if (!continued) {
      continued = true;
      EndKeptCallbackWait(false);
    }
  }
  {
    core::CriticalSectionHolder hold(chunkLock_);
    // streamFinished_ lets ReadChunk stop waiting once no chunk will come.
    streamFinished_ = true;
    streamFailed_ = failed;
    dataReady_.WakeAll();
  }
  // If no chunk was ever filled, for example on a cancel before the first read or a first read
  // that failed, the kept callback is ended here: cancelled on failure, continued otherwise.
  if (!continued) EndKeptCallbackWait(failed);
}

bool FileResourceHandler::ReadChunk(void* dataOut, int bytesToRead, int* bytesRead,
                                    framework::RefPtr<framework::Callback> callback) {
  core::CriticalSectionHolder hold(chunkLock_);
  // Wakes for a filled chunk, a cancel or the end of the stream.
  dataReady_.Wait(chunkLock_, [this] { return chunkFill_ > 0 || cancelled_ || streamFinished_; });
  if (chunkFill_ == 0) {
    // A clean end, a cancel, or a failure already reported returns false and ends the response.
    if (!streamFailed_ || cancelled_ || !callback) return false;
    // No clean end: the request fails, so the page sees an error rather than
    // a short file.
    streamFailed_ = false;
    callback->Cancel();
    return true;
  }
  // For example, a 32768-byte chunk read 10000 bytes at a time gives 10000, 10000, 10000 and 2768.
  int count = std::min(bytesToRead, chunkFill_ - chunkOffset_);
  std::copy_n(chunk_.data() + chunkOffset_, count, static_cast<char*>(dataOut));
  chunkOffset_ += count;
  if (chunkOffset_ == chunkFill_) {
    chunkFill_ = 0;
    chunkOffset_ = 0;
    // Only a fully read chunk is refilled; the worker is woken to read the next one.
    chunkConsumed_.WakeAll();
  }
  *bytesRead = count;
  return true;
}

void FileResourceHandler::Cancel() {
  core::CriticalSectionHolder hold(chunkLock_);
  cancelled_ = true;
  // Both sides are woken, so neither StreamFile nor ReadChunk stays waiting after a cancel.
  chunkConsumed_.WakeAll();
  dataReady_.WakeAll();
}

bool FileResourceHandler::PostTask(framework::ThreadId thread, std::function<void()> task) {
  // A streamed file of 32768 bytes stays on the framework thread, while one of 32769 bytes gets a
  // ReadFileThread.
  if (IsStreamingOperation() && servedSize_ > static_cast<uint64_t>(kChunkSize)) {
    return ReadFileThread::StartWithTask(std::move(task));
  }
  return ApiResourceHandler::PostTask(thread, std::move(task));
}

}  // namespace quorl_authoring_tool_shell::cef_objects
