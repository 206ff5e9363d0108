// /api/file: every method's status, headers and exact body on real files, and
// streaming of served files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>

#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/cef_objects/file_resource_handler.h"
#include "shell/framework/task.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/api/api_test_util.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using api_test::DrivenResponse;
using api_test::Encode;
namespace fs = std::filesystem;

// Set once, waited for with a deadline.
class Signal {
 public:
  // Marks the signal and wakes every waiter; a later WaitFor returns at once, because the
  // predicate is checked before any sleep.
  void Set() {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  // Returns true as soon as Set has been called, or false if the deadline passes first; spurious
  // wake-ups are absorbed by the predicate.
  bool WaitFor(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, deadline, [this] { return set_; });
  }
  // Clears the flag so that the next WaitFor blocks again until a new Set.
  void Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// Where the last worker ran (1 FILE thread, 0 elsewhere, -1 none yet) and
// whether a handler went away. Shared with the handlers, which may outlive a test.
struct Observations {
  // Written from whichever thread runs a posted worker, so it is atomic; tests reset it to -1
  // before a call so that a value left from an earlier call is not mistaken for the current one.
  std::atomic<int> workerOnFileThread{-1};
  // Set by the handler's destructor, so a test can wait for the last reference to be dropped.
  Signal destroyed;
  // Runs on the worker's thread just before the worker (set before the call).
  std::function<void()> beforeWorker;
};

// FileResourceHandler with every posted task wrapped so the test can see which thread ran it and
// when the handler is destroyed; the rest of the behaviour is the real handler's.
class ObservedFileHandler : public FileResourceHandler {
 public:
  // The Observations are shared rather than owned, so they stay valid for a handler or task that
  // is still alive after the test body returns.
  ObservedFileHandler(framework::RefPtr<file_io::FileIOManagerBase> files, core::PlatformUtilsBase* utils,
                      std::shared_ptr<Observations> observations)
      : FileResourceHandler(std::move(files), utils), observations_(std::move(observations)) {}

 protected:
  // Runs whenever the last reference goes, possibly on a worker thread, which is why it only sets
  // a thread-safe signal.
  ~ObservedFileHandler() override { observations_->destroyed.Set(); }
  // Captures a copy of the shared pointer rather than this, so the wrapper still works if it runs
  // after the fixture is gone; the thread is recorded before the hook and the real task run, so a
  // hook that fails still leaves the observation behind.
  bool PostTask(framework::ThreadId thread, std::function<void()> task) override {
    std::shared_ptr<Observations> observations = observations_;
    return FileResourceHandler::PostTask(thread, [observations, task] {
      observations->workerOnFileThread = framework::CurrentlyOn(framework::TID_FILE) ? 1 : 0;
      if (observations->beforeWorker) observations->beforeWorker();
      task();
    });
  }

 private:
  std::shared_ptr<Observations> observations_;
};

// Deterministic bytes whose pattern shifts every 251 bytes, so a chunk that is dropped, repeated
// or misplaced shows up in the comparison. For example, i=1 gives 7, and i=251 gives (1757+1)&0xFF
// = 222 instead of 1757&0xFF = 221.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class FileResourceHandlerTest : public ::testing::Test {
 protected:
  framework_double::FrameworkDouble framework_;

  // A request carries a POST method exactly when a body is given; otherwise it is a GET with the
  // query appended to the /api/file URL.
  DrivenResponse Call(const std::string& query, const std::string* body = nullptr,
                      const api_test::DriveOptions& options = api_test::DriveOptions()) {
    return Send(api_test::MakeRequest("https://quorl-shell/api/file?" + query, body ? "POST" : "GET", body), options);
  }
  // Each request gets a fresh handler, so no state carries over from one call to the next in a
  // test.
  DrivenResponse Send(framework::RefPtr<framework::Request> request,
                      const api_test::DriveOptions& options = api_test::DriveOptions()) {
    framework::RefPtr<FileResourceHandler> handler(
        new ObservedFileHandler(files_, &platformUtils_, observations_));
    return api_test::Drive(framework_, handler, request, options);
  }
  // Drives the handler in its file-serving mode: the path comes from SetFilePath, not from the
  // query, and the request URL is not an API one.
  DrivenResponse Serve(const std::string& path, const api_test::DriveOptions& options = api_test::DriveOptions()) {
    framework::RefPtr<FileResourceHandler> handler(
        new ObservedFileHandler(files_, &platformUtils_, observations_));
    handler->SetFilePath(path);
    return api_test::Drive(framework_, handler, api_test::MakeRequest("https://static.quorl.invalid/doc/x"), options);
  }
  // Writes into the per-test temporary folder and returns the full path; a failed write is
  // recorded but does not stop the test.
  std::string File(const std::string& name, const std::string& content) {
    std::string path = dir_.Child(name);
    EXPECT_TRUE(test_support::WriteFile(path, content));
    return path;
  }

  test_support::ScopedTempDir dir_;
  // Declared before environment_ so that it exists before XDG_DATA_HOME is pointed at it, and
  // members are destroyed in reverse order, so the variable is restored before this folder is
  // removed.
  test_support::ScopedTempDir dataHome_;
  // Points XDG_DATA_HOME at dataHome_, so moved-to-trash files land in dataHome_/Trash/files and
  // the delete test can look for them there.
  test_support::ScopedEnvironment environment_{{"XDG_DATA_HOME", dataHome_.path()}};
  framework::RefPtr<file_io::FileIOManagerBase> files_{new FileIOManager()};
  PlatformUtils platformUtils_;
  std::shared_ptr<Observations> observations_ = std::make_shared<Observations>();
};

struct Expected {
  int status;
  // Compared byte for byte with the whole response body.
  std::string body;  // exact; "" for no body
};

// Checks what every JSON answer of the API shares: accepted and completed, the exact status and
// body, a text/json type, caching disabled, and a valid HTTP Date header.
void ExpectAnswer(const DrivenResponse& r, const Expected& e, const std::string& label) {
  EXPECT_TRUE(r.accepted) << label;
  EXPECT_TRUE(r.completed) << label;
  EXPECT_EQ(r.status, e.status) << label;
  EXPECT_EQ(r.body, e.body) << label;
  EXPECT_EQ(r.mimeType, "text/json") << label;
  EXPECT_EQ(r.Header("Cache-Control"), "max-age=0, no-cache, no-store") << label;
  EXPECT_TRUE(api_test::IsHttpDate(r.Header("Date"))) << label;
}

// 200 means yes and 204 means no, both with an empty body; the space in "a b.txt" checks that the
// encoded path is decoded before use.
TEST_F(FileResourceHandlerTest, YesNoQueriesAnswerWithTheStatusAlone) {
  std::string file = File("a b.txt", "12345");
  std::string readOnly = File("ro.txt", "x");
  // The read-only file must answer 204 to writable while the ordinary file answers 200.
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  struct Case {
    std::string query;
    int status;
  } cases[] = {
      {"method=exists&file=" + Encode(file), 200},
      {"method=EXISTS&file=" + Encode(file), 200},          // method names in any case
      {"method=exists&FILE=" + Encode(file), 204},          // parameter names exact
      {"method=exists&file=" + Encode(dir_.Child("none")), 204},
      {"method=writable&file=" + Encode(file), 200},
      {"method=writable&file=" + Encode(readOnly), 204},
      {"method=writable&file=" + Encode(dir_.Child("none")), 204},
  };
  for (const Case& c : cases) ExpectAnswer(Call(c.query), {c.status, ""}, c.query);
}

// A query without a known method is not accepted at all, which differs from the API's 400 answers
// for bad parameters.
TEST_F(FileResourceHandlerTest, UnknownOrMissingMethodIsRefused) {
  for (const char* query : {"method=list&file=x", "file=x", "method="}) {
    DrivenResponse r = Call(query);
    EXPECT_FALSE(r.accepted) << query;
  }
  // The plain, unobserved handler is tried too, with no query string at all.
  framework::RefPtr<FileResourceHandler> handler(new FileResourceHandler(files_, &platformUtils_));
  EXPECT_FALSE(api_test::Drive(framework_, handler, api_test::MakeRequest("https://quorl-shell/api/file")).accepted);
}

TEST_F(FileResourceHandlerTest, TimesAndSizeAnswerJsonInSeconds) {
  std::string file = File("t.txt", "12345");
  // Access time first, then modification time; the 999999 microseconds check that the answer
  // truncates to whole seconds, so 1500000300.999999 reads back as "1500000300".
  struct timeval times[2] = {{1500000000, 0}, {1500000300, 999999}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);

  DrivenResponse times_ = Call("method=times&file=" + Encode(file));
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(times_.body, &parsed)) << times_.body;
  // The creation time cannot be set through utimes, so it is read back from the answer and only
  // checked to be numeric text.
  const std::string creation = parsed["creationDate"].asString();
  ExpectAnswer(times_, {200, "{\"creationDate\":\"" + creation + "\",\"modifiedDate\":\"1500000300\"}"}, "times");
  EXPECT_TRUE(core::IsNumberText(creation)) << creation;

  ExpectAnswer(Call("method=size&file=" + Encode(file)), {200, "{\"size\":\"5\"}"}, "size");
  ExpectAnswer(Call("method=times&file=" + Encode(dir_.Child("none"))), {404, ""}, "times missing");
  ExpectAnswer(Call("method=size&file=" + Encode(dir_.Child("none"))), {404, ""}, "size missing");
}

TEST_F(FileResourceHandlerTest, CreateAndSaveWriteTheRequestBody) {
  std::string existing = File("old.txt", "old");
  std::string content = "new content";
  // create refuses an existing file with 400 and leaves its content as it was.
  ExpectAnswer(Call("method=create&file=" + Encode(existing), &content), {400, ""}, "create existing");
  EXPECT_EQ(test_support::ReadFile(existing), "old");

  // An empty POST body reaches the handler as a POST without post data.
  ExpectAnswer(Send(api_test::MakeRequest("https://quorl-shell/api/file?method=create&file=" +
                                              Encode(dir_.Child("empty.txt")),
                                          "POST")),
               {201, "{\"success\":\"true\"}"}, "create empty");
  EXPECT_TRUE(fs::is_regular_file(dir_.Child("empty.txt")));
  EXPECT_EQ(fs::file_size(dir_.Child("empty.txt")), 0u);

  ExpectAnswer(Call("method=create&file=" + Encode(dir_.Child("new.txt")), &content),
               {201, "{\"success\":\"true\"}"}, "create with body");
  EXPECT_EQ(test_support::ReadFile(dir_.Child("new.txt")), content);

  // A missing parent folder is not a 400: create still answers 201, reporting the failure only in
  // the JSON body.
  ExpectAnswer(Call("method=create&file=" + Encode(dir_.Child("no/such/dir.txt")), &content),
               {201, "{\"success\":\"false\"}"}, "create fails");

  // save of a missing file answers 404 instead of creating it.
  ExpectAnswer(Call("method=save&file=" + Encode(dir_.Child("none.txt")), &content), {404, ""}, "save missing");
  EXPECT_FALSE(fs::exists(dir_.Child("none.txt")));  // save never creates
  ExpectAnswer(Call("method=save&file=" + Encode(existing), &content), {200, "{\"success\":\"true\"}"}, "save");
  EXPECT_EQ(test_support::ReadFile(existing), content);
}

TEST_F(FileResourceHandlerTest, DeleteMovesToTheTrashUnlessToldOtherwise) {
  struct Case {
    std::string flag;
    bool trashed;
  } cases[] = {{"", true}, {"&move-to-trash=false", false}, {"&move-to-trash=FALSE", false},
               {"&move-to-trash=maybe", true}};
  // Each case uses its own file name, so no case's trashed file is mistaken for another's.
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "del" + std::to_string(n++) + ".txt";
    std::string file = File(name, "x");
    ExpectAnswer(Call("method=delete&file=" + Encode(file) + c.flag), {200, "{\"success\":\"true\"}"}, c.flag);
    EXPECT_FALSE(fs::exists(file)) << c.flag;
    // Only a false flag, in any letter case, skips the trash; an unrecognised value such as
    // "maybe" still trashes.
    EXPECT_EQ(fs::exists(dataHome_.path() + "/Trash/files/" + name), c.trashed) << c.flag;
  }
  ExpectAnswer(Call("method=delete&file=" + Encode(dir_.Child("none"))), {404, ""}, "delete missing");
}

TEST_F(FileResourceHandlerTest, CopyAndRenameValidateBothPaths) {
  std::string source = File("src.txt", "source");
  std::string target = File("dst.txt", "target");
  const std::string none = dir_.Child("none.txt");
  struct Case {
    std::string query;
    Expected expected;
  } cases[] = {
      {"method=copy&source-file=" + Encode(none) + "&dest-file=" + Encode(dir_.Child("c1")), {404, ""}},
      {"method=copy&source-file=" + Encode(source) + "&dest-file=" + Encode(target), {400, ""}},
      {"method=copy&source-file=" + Encode(source) + "&dest-file=", {400, ""}},
      {"method=copy&source-file=" + Encode(source) + "&dest-file=" + Encode(dir_.Child("c1")),
       {200, "{\"success\":\"true\"}"}},
      {"method=rename&source-file=" + Encode(none) + "&dest-file=" + Encode(dir_.Child("r1")), {404, ""}},
      {"method=rename&source-file=" + Encode(source) + "&dest-file=" + Encode(target), {400, ""}},
      {"method=rename&source-file=" + Encode(source) + "&dest-file=", {200, "{\"success\":\"false\"}"}},
  };
  // An empty dest-file is a 400 for copy but a 200 with success false for rename.
  for (const Case& c : cases) ExpectAnswer(Call(c.query), c.expected, c.query);
  EXPECT_EQ(test_support::ReadFile(dir_.Child("c1")), "source");
  EXPECT_EQ(test_support::ReadFile(target), "target");

  // With overwrite=true, copy replaces the existing target that the earlier case refused to touch.
  ExpectAnswer(Call("method=copy&source-file=" + Encode(source) + "&dest-file=" + Encode(target) + "&overwrite=true"),
               {200, "{\"success\":\"true\"}"}, "copy overwrite");
  EXPECT_EQ(test_support::ReadFile(target), "source");
  ExpectAnswer(Call("method=rename&source-file=" + Encode(source) + "&dest-file=" + Encode(dir_.Child("r1"))),
               {200, "{\"success\":\"true\"}"}, "rename");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(test_support::ReadFile(dir_.Child("r1")), "source");
}

TEST_F(FileResourceHandlerTest, CompareAnswersWhetherTheBytesAreEqual) {
  std::string a = File("a", "same bytes");
  std::string b = File("b", "same bytes");
  // Differs from the others only in its last byte, so the comparison must cover the whole content,
  // not only the size or a prefix.
  std::string c = File("c", "same bytez");
  auto query = [](const std::string& x, const std::string& y) {
    return "method=compare&file1=" + Encode(x) + "&file2=" + Encode(y);
  };
  ExpectAnswer(Call(query(a, b)), {200, "{\"success\":\"true\"}"}, "equal");
  ExpectAnswer(Call(query(a, c)), {200, "{\"success\":\"false\"}"}, "different");
  ExpectAnswer(Call(query(a, dir_.Child("none"))), {404, ""}, "missing");
}

TEST_F(FileResourceHandlerTest, ZipValidatesTheEntryListBeforeAnyWork) {
  File("in.txt", "file!");
  // Every body here must be refused with 400 before any archive work starts; the 5000-deep nesting
  // checks that the parser copes with deep input, and the \xff byte makes a destination name that
  // is not valid UTF-8.
  const std::string invalid[] = {
      "",
      "{not json",
      "[]",
      "{\"entries\":{}}",
      "{\"entries\":[]}",
      "{\"entries\":[1]}",
      "{\"entries\":[{\"sourceType\":\"folder\",\"sourceValue\":\"x\",\"destinationName\":\"x\"}]}",
      "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"\",\"destinationName\":\"x\"}]}",
      "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"x\"}]}",
      "{\"entries\":[{\"sourceType\":\"file\",\"sourceValue\":\"" + dir_.Child("none") + "\",\"destinationName\":\"x\"}]}",
      "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"x\",\"destinationName\":\"bad\xff\"}]}",
      std::string(5000, '[') + std::string(5000, ']'),
  };
  for (const std::string& body : invalid) {
    // An empty body is sent as no body at all; the label keeps only the first 80 characters, so
    // the nested case stays readable.
    ExpectAnswer(Call("method=zip", body.empty() ? nullptr : &body), {400, ""}, body.substr(0, 80));
  }
}

TEST_F(FileResourceHandlerTest, ZipBuildsOrMeasuresTheArchive) {
  std::string source = File("in.txt", "file!");
  // rawSize is the sum of the uncompressed sources, 5 bytes of "hello" plus 5 bytes of "file!" =
  // 10, over 2 files.
  const std::string body = "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"hello\",\"destinationName\":"
                           "\"a.txt\"},{\"sourceType\":\"file\",\"sourceValue\":\"" +
                           source + "\",\"destinationName\":\"dir/b.txt\"}]}";
  // Without an archive path only the size is measured; nothing is written.
  DrivenResponse estimate = Call("method=zip", &body);
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(estimate.body, &parsed)) << estimate.body;
  // The compressed size depends on the compressor, so it is read back from the answer and only
  // required to be positive.
  const std::string zipSize = parsed["zipSize"].asString();
  ExpectAnswer(estimate,
               {200, "{\"success\":\"true\",\"zipSize\":\"" + zipSize + "\",\"rawSize\":\"10\",\"fileCount\":\"2\"}"},
               "estimate");
  EXPECT_GT(std::stoll(zipSize), 0);

  const std::string archive = dir_.Child("out.zip");
  DrivenResponse built = Call("method=zip&file=" + Encode(archive), &body);
  ExpectAnswer(built,
               {200, "{\"success\":\"true\",\"zipSize\":\"" + std::to_string(fs::file_size(archive)) +
                         "\",\"rawSize\":\"10\",\"fileCount\":\"2\"}"},
               "archive");

  // And back: the archive extracts into an existing folder.
  fs::create_directory(dir_.Child("unpacked"));
  DrivenResponse unzipped =
      Call("method=unzip&source-file=" + Encode(archive) + "&dest-file=" + Encode(dir_.Child("unpacked")));
  ASSERT_TRUE(api_test::ParseJson(unzipped.body, &parsed)) << unzipped.body;
  ExpectAnswer(unzipped,
               {200, "{\"success\":\"true\",\"zipSize\":\"" + parsed["zipSize"].asString() +
                         "\",\"rawSize\":\"10\",\"fileCount\":\"2\"}"},
               "unzip");
  EXPECT_EQ(test_support::ReadFile(dir_.Child("unpacked/a.txt")), "hello");
  EXPECT_EQ(test_support::ReadFile(dir_.Child("unpacked/dir/b.txt")), "file!");

  // A missing archive answers 404, while a missing destination folder answers 400.
  ExpectAnswer(Call("method=unzip&source-file=" + Encode(dir_.Child("none.zip")) + "&dest-file=" + Encode(dir_.path())),
               {404, ""}, "unzip missing archive");
  ExpectAnswer(Call("method=unzip&source-file=" + Encode(archive) + "&dest-file=" + Encode(dir_.Child("nodir"))),
               {400, ""}, "unzip missing folder");
}

TEST_F(FileResourceHandlerTest, UnzipCountsFilesNotTheFolderEntriesOfTheArchive) {
  // An archive as common tools write it: a folder entry ("dir/") before its files.
  fs::create_directories(dir_.Child("tree/dir"));
  File("tree/a.txt", "a");
  File("tree/dir/b.txt", "b");
  const std::string archive = dir_.Child("tree.zip");
  // The paths are wrapped in single quotes for the shell, so this works only while the temporary
  // paths contain no single quote.
  const std::string command = "cd '" + dir_.Child("tree") + "' && zip -qr '" + archive + "' a.txt dir";
  // The test is skipped instead of failed where the zip tool is absent or fails.
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no zip command";
  fs::create_directory(dir_.Child("out"));
  DrivenResponse r = Call("method=unzip&source-file=" + Encode(archive) + "&dest-file=" + Encode(dir_.Child("out")));
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(r.body, &parsed)) << r.body;
  EXPECT_EQ(parsed["success"].asString(), "true");
  // The archive holds the entries a.txt, dir/ and dir/b.txt, but only the two files count.
  EXPECT_EQ(parsed["fileCount"].asString(), "2") << r.body;
  EXPECT_EQ(test_support::ReadFile(dir_.Child("out/dir/b.txt")), "b");
}

// Archive work does not wait for the shared FILE thread (nor holds it): with
// that thread busy, a zip and an unzip still complete.
TEST_F(FileResourceHandlerTest, ArchiveWorkRunsBesideTheFileThread) {
  // released ends the blocking task; blocking tells the test that the task has started, so the
  // FILE thread is known to be busy before the calls.
  auto released = std::make_shared<Signal>();
  auto blocking = std::make_shared<Signal>();
  ASSERT_TRUE(framework::PostTask(framework::TID_FILE, [released, blocking] {
    blocking->Set();
    // The 60-second cap bounds the block if the test stops early and never calls Set.
    released->WaitFor(std::chrono::seconds(60));
  }));
  ASSERT_TRUE(blocking->WaitFor(std::chrono::seconds(20)));
  const std::string body =
      "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"hello\",\"destinationName\":\"a.txt\"}]}";
  const std::string archive = dir_.Child("out.zip");
  DrivenResponse zipped = Call("method=zip&file=" + Encode(archive), &body);
  fs::create_directory(dir_.Child("unpacked"));
  DrivenResponse unzipped =
      Call("method=unzip&source-file=" + Encode(archive) + "&dest-file=" + Encode(dir_.Child("unpacked")));
  // Released only after both calls have returned, so they ran while the FILE thread was still
  // held.
  released->Set();
  EXPECT_TRUE(zipped.completed);
  EXPECT_EQ(zipped.status, 200);
  EXPECT_TRUE(unzipped.completed);
  EXPECT_EQ(test_support::ReadFile(dir_.Child("unpacked/a.txt")), "hello");
}

TEST_F(FileResourceHandlerTest, UnzipFailureListsTheFailedNamesAsValidJson) {
  // An entry that would land outside the destination is refused; its name
  // holds a quote.
  const std::string name = "../q\"te.txt";
  // The second name is ../q"te.txt, with the quote escaped both for the C++ literal and for JSON.
  const std::string body = "{\"entries\":[{\"sourceType\":\"string\",\"sourceValue\":\"one\",\"destinationName\":"
                           "\"ok.txt\"},{\"sourceType\":\"string\",\"sourceValue\":\"two\",\"destinationName\":"
                           "\"../q\\\"te.txt\"}]}";
  const std::string archive = dir_.Child("names.zip");
  ASSERT_EQ(Call("method=zip&file=" + Encode(archive), &body).status, 200);
  fs::create_directories(dir_.Child("target"));
  DrivenResponse r = Call("method=unzip&source-file=" + Encode(archive) + "&dest-file=" + Encode(dir_.Child("target")));
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(r.body, &parsed)) << r.body;
  EXPECT_EQ(r.status, 200);
  // Only "one" is extracted, so rawSize is 3 and fileCount is 1; the exact body checks that the
  // quote in the failed name is escaped in the JSON.
  EXPECT_EQ(r.body, "{\"success\":\"false\",\"zipSize\":\"" + parsed["zipSize"].asString() +
                        "\",\"rawSize\":\"3\",\"fileCount\":\"1\",\"failedFileCount\":\"1\","
                        "\"failedFiles\":[\"../q\\\"te.txt\"]}");
  ASSERT_EQ(parsed["failedFiles"].size(), 1u);
  EXPECT_EQ(parsed["failedFiles"][0].asString(), name);
  // The refused entry must not have been written into the destination folder's parent.
  EXPECT_FALSE(fs::exists(dir_.Child("q\"te.txt")));
}

TEST_F(FileResourceHandlerTest, ReadStreamsTheFileWithFileHeaders) {
  struct Case {
    std::string name;
    size_t size;
    std::string mimeType;
    bool ownThread;
  } cases[] = {
      {"small.html", 1000, "text/html", false},
      {"exact.txt", 32768, "text/plain", false},
      {"large.tar.PNG", 100000, "image/png", true},
      {"README", 70000, "", true},
      {"empty.css", 0, "text/css", false},
  };
  for (const Case& c : cases) {
    const std::string content = Pattern(c.size);
    const std::string path = File(c.name, content);
    struct timeval times[2] = {{1500000000, 0}, {1500000300, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    observations_->workerOnFileThread = -1;
    DrivenResponse r = Call("method=read&file=" + Encode(path));
    EXPECT_TRUE(r.completed) << c.name;
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.mimeType, c.mimeType) << c.name;
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.size)) << c.name;
    // This is the modification time 1500000300 set above, formatted as an HTTP date.
    EXPECT_EQ(r.Header("Last-Modified"), "Fri, 14 Jul 2017 02:45:00 GMT") << c.name;
    EXPECT_EQ(r.Header("Expires"), r.Header("Date")) << c.name;
    EXPECT_EQ(r.Header("Cache-Control"), "max-age=0, no-cache, no-store") << c.name;
    EXPECT_TRUE(r.body == content) << c.name << ": " << r.body.size() << " bytes";
    // No single read may hand over more than 32768 bytes, whatever the file size.
    EXPECT_LE(r.largestRead, 32768) << c.name;
    // The worker check is skipped for the empty file, where no worker observation is required.
    if (c.size > 0) {
      EXPECT_EQ(observations_->workerOnFileThread.load(), c.ownThread ? 0 : 1) << c.name;
    }
  }
  DrivenResponse missing = Call("method=read&file=" + Encode(dir_.Child("none")));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "");
  // A folder is answered like a missing file, with 404.
  DrivenResponse folder = Call("method=read&file=" + Encode(dir_.path()));
  EXPECT_EQ(folder.status, 404);
}

TEST_F(FileResourceHandlerTest, MappedFilesAboveTheLimitAnswer413) {
  // Served files are limited to 4096000 bytes: exactly at the limit is served in full, and one
  // byte more is refused with 413 and an empty body.
  const std::string atLimit = File("limit.js", Pattern(4096000));
  const std::string above = File("above.js", Pattern(4096001));
  DrivenResponse served = Serve(atLimit);
  EXPECT_EQ(served.status, 200);
  // A .js file is served as application/x-javascript.
  EXPECT_EQ(served.mimeType, "application/x-javascript");
  EXPECT_EQ(served.Header("Content-Length"), "4096000");
  EXPECT_EQ(served.body.size(), 4096000u);
  DrivenResponse refused = Serve(above);
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(refused.Header("Content-Length"), "0");
  EXPECT_EQ(refused.body, "");
  // The API's own read has no such limit.
  EXPECT_EQ(Call("method=read&file=" + Encode(above)).body.size(), 4096001u);
  EXPECT_EQ(Serve(dir_.Child("none")).status, 404);
}

TEST_F(FileResourceHandlerTest, AFileThatShrinksWhileStreamingFailsTheRequest) {
  // Cut while being read (after 40000 bytes went out), or between the answer's
  // headers and the first read, in one chunk (FILE thread) or many (own thread).
  struct Case {
    std::string name;
    size_t size;
    // With -1, the file is cut by the beforeWorker hook, after the headers are sent and before the
    // worker's first read.
    int64_t cutAfterBytes;  // -1: before the first read
    off_t cutTo;
  } cases[] = {
      {"large, cut while read", 300000, 40000, 50000},
      {"large, cut before read", 300000, -1, 1000},
      {"small, cut before read", 20000, -1, 1000},
      {"small, emptied before read", 20000, -1, 0},
  };
  for (const Case& c : cases) {
    const std::string content = Pattern(c.size);
    const std::string path = File("shrinking.bin", content);
    api_test::DriveOptions options;
    // Small reads make the large file take many steps, so a cut after 40000 bytes lands in the
    // middle of the transfer.
    options.readSize = 4096;
    observations_->beforeWorker = nullptr;
    // Captures the path and case by value because the lambda may run on the worker thread.
    auto cut = [path, c] { ASSERT_EQ(truncate(path.c_str(), c.cutTo), 0); };
    if (c.cutAfterBytes >= 0) {
      options.interruptAfterBytes = c.cutAfterBytes;
      options.interrupt = cut;
    } else {
      observations_->beforeWorker = cut;
    }
    DrivenResponse r = Call("method=read&file=" + Encode(path), nullptr, options);
    // Cleared at once, so the hook cannot run for any later call in the loop.
    observations_->beforeWorker = nullptr;
    EXPECT_TRUE(r.completed) << c.name;
    // The headers still announce the original size, since they went out before the cut.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.size)) << c.name;
    // A failed load, never a complete answer the page would take for the file.
    EXPECT_EQ(r.outcome, framework::ResourceOutcome::kCancelled) << c.name;
    EXPECT_LT(r.body.size(), content.size()) << c.name;
    // Whatever was sent before the cut must still be an exact prefix of the original content.
    EXPECT_TRUE(r.body == content.substr(0, r.body.size())) << c.name;
  }
}

TEST_F(FileResourceHandlerTest, AFileThatCannotBeOpenedAnswersAnError) {
  const std::string pipe = dir_.Child("pipe");
  // The call asks for read/write access for the owner only.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // exists and has a size, but is no file to read
  // Both the read call and the serving mode must answer 500 with an empty body, not block or hang.
  for (const std::string& query : {"method=read&file=" + Encode(pipe)}) {
    DrivenResponse r = Call(query);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.status, 500) << query;
    EXPECT_EQ(r.body, "");
  }
  EXPECT_EQ(Serve(pipe).status, 500);
}

// Run by UnreadableFileAnswers403ForAnOrdinaryUser in a child process as nobody.
TEST_F(FileResourceHandlerTest, DeniedReadAsChild) {
  // The variable is set only by the parent test, so an ordinary run skips this test.
  const char* denied = std::getenv("QUORL_TEST_DENIED_FILE");
  if (!denied) GTEST_SKIP() << "runs only as the child of UnreadableFileAnswers403ForAnOrdinaryUser";
  DrivenResponse r = Call(std::string("method=read&file=") + Encode(denied));
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(Serve(denied).status, 403);
}

TEST_F(FileResourceHandlerTest, UnreadableFileAnswers403ForAnOrdinaryUser) {
  // Inside the child, the parent test skips itself so it does not fork again.
  if (std::getenv("QUORL_TEST_DENIED_FILE")) GTEST_SKIP();
  // A folder nobody may enter, holding a mode-000 file.
  char folder[] = "/tmp/denied_read_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The folder stays enterable for others, so the child is stopped by the file's mode 0 and not by
  // the folder.
  ASSERT_EQ(chmod(folder, 0755), 0);
  const std::string file = std::string(folder) + "/secret.html";
  ASSERT_TRUE(test_support::WriteFile(file, "not for you"));
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  // Everything the child needs is made before the fork: other threads run
  // here, so the child only changes its user and starts the test program.
  std::vector<std::string> environment = {"QUORL_TEST_DENIED_FILE=" + file};
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, "TMPDIR=", 7) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  // envp points into the strings held by environment, which must stay alive and unchanged until
  // execve.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char program[] = "api_tests";
  char filter[] = "--gtest_filter=FileResourceHandlerTest.DeniedReadAsChild";
  char* argv[] = {program, filter, nullptr};
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The alarm ends the child if the run hangs; a killed child fails the WIFEXITED check below.
    alarm(120);
    // Supplementary groups are dropped first and the group id is changed before the user id,
    // because once the user id is given up the process may no longer change either; exit code 3
    // marks a failure to give up privileges.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    // Runs the same test binary again with a filter for the child test only; exit code 4 means the
    // exec itself failed.
    execve("/proc/self/exe", argv, envp.data());
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Only a normal exit with status 0, meaning the child test passed, counts as success.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  fs::remove_all(folder);
}

TEST_F(FileResourceHandlerTest, WritesNeedABodyAndTakeLargeOnesFromAFile) {
  // 3 MiB, which the browser layer stores as a file element instead of bytes in memory.
  const std::string large = Pattern(3 * 1024 * 1024);
  const std::string part = File("upload.part", large);  // as the browser layer keeps a large body
  auto bytes = [](const std::string& text) {
    auto element = framework::PostDataElement::Create();
    element->SetToBytes(text.size(), text.data());
    return element;
  };
  auto file = [](const std::string& path) {
    auto element = framework::PostDataElement::Create();
    element->SetToFile(path);
    return element;
  };
  // The exact plain-text answer expected for a write that arrives without a POST body.
  const std::string noBody = "The request carries no body; the content must be sent as the body of a POST request.";
  struct Case {
    std::string label;
    std::string method;  // "save" or "create"
    const char* httpMethod;
    std::vector<framework::RefPtr<framework::PostDataElement>> elements;
    bool postData;
    int status;
    std::string answer;
    // "-" stands for a target that must not exist afterwards, so it cannot clash with real
    // content.
    std::string content;  // afterwards; "-" = the file does not exist
  } cases[] = {
      {"save by GET", "save", "GET", {}, false, 400, noBody, "old"},
      {"save by HEAD", "save", "HEAD", {}, false, 400, noBody, "old"},
      {"create by GET", "create", "GET", {}, false, 400, noBody, "-"},
      {"save of an empty POST", "save", "POST", {}, false, 200, "{\"success\":\"true\"}", ""},
      {"save of a body in a file", "save", "POST", {file(part)}, true, 200, "{\"success\":\"true\"}", large},
      {"save of bytes and a file", "save", "POST", {bytes("<"), file(part), bytes(">")}, true, 200,
       "{\"success\":\"true\"}", "<" + large + ">"},
      {"create of a body in a file", "create", "POST", {file(part)}, true, 201, "{\"success\":\"true\"}", large},
      {"save of a file element without path", "save", "POST", {file("")}, true, 400,
       "The request body could not be read.", "old"},
      {"save of a vanished body file", "save", "POST", {file(dir_.Child("gone.part"))}, true, 200,
       "{\"success\":\"false\"}", "old"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string target = dir_.Child("doc" + std::to_string(n++) + ".html");
    // Only save needs an existing target; create targets start absent.
    if (c.method == "save") {
      ASSERT_TRUE(test_support::WriteFile(target, "old"));
    }
    auto r = api_test::MakeRequest("https://quorl-shell/api/file?method=" + c.method + "&file=" + Encode(target),
                                   c.httpMethod);
    if (c.postData) {
      auto data = framework::PostData::Create();
      for (const auto& element : c.elements) data->AddElement(element);
      r->SetPostData(data);
    }
    DrivenResponse answer = Send(r);
    EXPECT_EQ(answer.status, c.status) << c.label;
    EXPECT_EQ(answer.body, c.answer) << c.label;
    // Error answers with status 400 are plain text; every other answer here is JSON.
    EXPECT_EQ(answer.mimeType, c.status == 400 ? "text/plain" : "text/json") << c.label;
    if (c.content == "-") {
      EXPECT_FALSE(fs::exists(target)) << c.label;
    } else {
      EXPECT_TRUE(test_support::ReadFile(target) == c.content) << c.label;
    }
  }
  // Reading the body file must not move, truncate or delete it.
  EXPECT_TRUE(test_support::ReadFile(part) == large) << "the body file is only read";
}

TEST_F(FileResourceHandlerTest, PathsThatCannotBeDecodedOrAreRelativeAnswer400) {
  const std::string file = File("a.txt", "a");
  const std::string content = "x";
  struct Case {
    std::string query;
    std::string message;
  } cases[] = {
      {"method=exists&file=%2Ftmp%2Fa%00b", "The parameter file holds a byte 0 (%00) or cannot be decoded."},
      {"method=save&file=a%00.txt", "The parameter file holds a byte 0 (%00) or cannot be decoded."},
      {"method=create&file=relative.txt", "The parameter file is not an absolute path."},
      {"method=copy&source-file=" + Encode(file) + "&dest-file=copy%00.txt",
       "The parameter dest-file holds a byte 0 (%00) or cannot be decoded."},
      {"method=read&file=..%2Fa.txt", "The parameter file is not an absolute path."},
  };
  for (const Case& c : cases) {
    DrivenResponse r = Call(c.query, &content);
    EXPECT_TRUE(r.accepted && r.completed) << c.query;
    EXPECT_EQ(r.status, 400) << c.query;
    EXPECT_EQ(r.mimeType, "text/plain") << c.query;
    EXPECT_EQ(r.body, c.message) << c.query;
  }
  // Nothing was made relative to the working folder.
  EXPECT_FALSE(fs::exists("relative.txt"));
  EXPECT_FALSE(fs::exists("a%00.txt"));
  EXPECT_EQ(test_support::ReadFile(file), "a");
}

TEST_F(FileResourceHandlerTest, NamesThatAreNotUtf8RoundTripThroughTheListing) {
  const std::string folder = dir_.Child("names");
  fs::create_directory(folder);
  // The name holds a byte that is not valid UTF-8.
  ASSERT_TRUE(test_support::WriteFile(folder + "/caf\xe9.html", "bytes"));
  framework::RefPtr<DirectoryResourceHandler> lister(new DirectoryResourceHandler(files_, &platformUtils_));
  DrivenResponse listing = api_test::Drive(
      framework_, lister, api_test::MakeRequest("https://quorl-shell/api/directory?method=read&path=" + Encode(folder)));
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(listing.body, &parsed)) << listing.body;
  ASSERT_EQ(parsed["contents"].size(), 1u);
  const std::string name = parsed["contents"][0]["name"].asString();
  const std::string uri = parsed["contents"][0]["uri"].asString();
  // The listing reports the name with that byte replaced by a different byte sequence, and the uri
  // is built from the same reported name.
  EXPECT_EQ(name, "caf\xee\xbf\xa9.html");
  EXPECT_EQ(uri, folder + "/" + name);
  // The page sends back what it was given, encoded as a URL component.
  ExpectAnswer(Call("method=exists&file=" + Encode(uri)), {200, ""}, "exists");
  DrivenResponse read = Call("method=read&file=" + Encode(uri));
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, "bytes");
  const std::string renamed = folder + "/caf\xee\xbf\xa9-2.html";
  ExpectAnswer(Call("method=rename&source-file=" + Encode(uri) + "&dest-file=" + Encode(renamed)),
               {200, "{\"success\":\"true\"}"}, "rename");
  // The rename lands on the real non-UTF-8 name, showing the new name was mapped back too.
  EXPECT_EQ(test_support::ReadFile(folder + "/caf\xe9-2.html"), "bytes");
  ExpectAnswer(Call("method=delete&move-to-trash=false&file=" + Encode(renamed)), {200, "{\"success\":\"true\"}"},
               "delete");
  // Deleting without the trash leaves the folder empty.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FileResourceHandlerTest, CancelEndsTheTransferAndReleasesTheHandler) {
  const std::string path = File("big.bin", Pattern(1000000));
  api_test::DriveOptions options;
  options.readSize = 4096;
  // After 65536 bytes, the driver aborts the request instead of reading on.
  options.interruptAfterBytes = 65536;
  options.abortOnInterrupt = true;
  // Cleared so the wait below only sees this call's handler going away.
  observations_->destroyed.Reset();
  DrivenResponse r = Call("method=read&file=" + Encode(path), nullptr, options);
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.outcome, framework::ResourceOutcome::kAborted);
  EXPECT_LT(r.body.size(), 1000000u);
  // The worker ends and drops its reference: the handler goes away.
  EXPECT_TRUE(observations_->destroyed.WaitFor(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
