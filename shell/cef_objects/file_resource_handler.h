// Answers /api/file: yes/no queries about a file, its times and size,
// creating, saving, deleting, copying, renaming, reading (streamed), comparing
// two files, building or measuring a ZIP archive and extracting one. The same
// class serves one mapped local file for a non-API URL (SetFilePath).
//
// The browser framework calls ProcessRequest, GetResponseHeaders, ReadResponse
// and Cancel on its IO thread. Work that touches more than a file's metadata
// runs on the FILE thread; a file larger than one chunk streams from a thread
// of its own through a single 32768-byte chunk, so memory stays bounded for
// any file size.
#ifndef QUORL_SHELL_CEF_OBJECTS_FILE_RESOURCE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_FILE_RESOURCE_HANDLER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/cef_objects/api_resource_handler.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/synchronization.h"
#include "shell/framework/read_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

class FileResourceHandler : public ApiResourceHandler {
 public:
  enum Operation {
    kNone = 0,
    kServeFile = 1,
    kExists = 2,
    kWritable = 3,
    kTimes = 4,
    kSize = 5,
    kCreate = 6,
    kDelete = 7,
    kSave = 8,
    kCopy = 9,
    kRename = 10,
    kRead = 11,
    kZip = 12,
    kUnzip = 13,
    kCompare = 14,
  };

  static constexpr int kChunkSize = 32768;
  // Largest mapped file served; larger ones answer 413.
  static constexpr int64_t kServeFileSizeLimit = 4096000;
  // Budget, in characters, of the failed-entry list of an unzip answer.
  static constexpr size_t kUnzipAnswerBudget = 10240;

  FileResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                      core::PlatformUtilsBase* platformUtils);

  // Serves this local file instead of an API method.
  void SetFilePath(const std::string& path);

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;
  void Cancel() override;

  Operation operation() const { return operation_; }

  // The entries of a zip request body ({"entries":[{"sourceType":"string" or
  // "file","sourceValue":...,"destinationName":...}]}); false when the body
  // is not such a list, an entry lacks a value, or a file entry names no
  // existing file.
  static bool ParseArchiveEntries(const std::string& body, file_io::FileIOManagerBase* fileIOManager,
                                  std::vector<file_io::ArchiveEntry>* entries);

 protected:
  ~FileResourceHandler() override;

  // Runs a worker: a streamed file above one chunk gets a ReadFileThread of its
  // own, everything else goes to the framework thread.
  bool PostTask(framework::ThreadId thread, std::function<void()> task) override;

 private:
  bool IsStreamingOperation() const { return operation_ == kServeFile || operation_ == kRead; }
  // Archives and copies may take minutes.
  bool IsLongWork() const override { return operation_ == kZip || operation_ == kUnzip || operation_ == kCopy; }
  void ValidateJsonOperation(int* status, int64_t* responseLength);
  // Headers of a served file; records the size to stream. Returns the status.
  int ValidateServedFile(int64_t now, framework::HeaderMap* headers, std::string* mimeType);
  void RunJsonOperation();
  std::string ZipAnswer();
  std::string UnzipAnswer();
  void StreamFile();
  bool ReadChunk(void* dataOut, int bytesToRead, int* bytesRead, framework::RefPtr<framework::Callback> callback);
  // Continues (or, when the file could not be delivered whole, cancels) the
  // callback kept by the first ReadResponse of a stream.
  void EndKeptCallbackWait(bool failed);

  Operation operation_ = kNone;
  std::string firstPath_;
  std::string secondPath_;
  std::string body_;             // zip: the entry list
  file_io::FileContent content_;  // create, save: the new content
  bool overwrite_ = false;
  bool moveToTrash_ = true;
  std::vector<file_io::ArchiveEntry> archiveEntries_;

  bool hasBody_ = false;
  bool asyncBody_ = false;
  bool streamStarted_ = false;
  framework::RefPtr<framework::Callback> streamCallback_;
  // The served file, opened when its headers are made: the size announced is
  // the size of the file that is streamed.
  framework::RefPtr<framework::StreamReader> stream_;

  // Streaming: one chunk handed back and forth between the worker and ReadResponse.
  core::CriticalSection chunkLock_;
  core::ConditionVariable dataReady_;
  core::ConditionVariable chunkConsumed_;
  std::vector<char> chunk_;
  int chunkFill_ = 0;
  int chunkOffset_ = 0;
  uint64_t servedSize_ = 0;
  bool cancelled_ = false;
  bool streamFinished_ = false;
  // The file ended early or could not be read: the response fails instead
  // of ending as if complete.
  bool streamFailed_ = false;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_FILE_RESOURCE_HANDLER_H_
