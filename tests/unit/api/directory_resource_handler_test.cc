// /api/directory: every method's status, headers and exact body on real folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>
#include <regex>

#include "shell/cef_objects/directory_resource_handler.h"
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

// A file I/O manager whose clock jumps 3 seconds at every reading, so that any
// listing runs over its budget.
class SlowClockFileIOManager : public FileIOManager {
 public:
  // Every reading moves the clock forward 3000 ms, so the budget check finds any listing over its
  // budget.
  int64_t GetClockMilliseconds() override { return clock_ += 3000; }

 private:
  std::atomic<int64_t> clock_{0};
};

class DirectoryResourceHandlerTest : public ::testing::Test {
 protected:
  framework_double::FrameworkDouble framework_;

  // A raw manager passed in is adopted into a RefPtr, so a test can hand over a new object.
  // Otherwise the shared files_ is used.
  DrivenResponse Call(const std::string& query, file_io::FileIOManagerBase* files = nullptr) {
    framework::RefPtr<DirectoryResourceHandler> handler(
        new DirectoryResourceHandler(files ? framework::RefPtr<file_io::FileIOManagerBase>(files) : files_,
                                     &platformUtils_));
    return api_test::Drive(framework_, handler, api_test::MakeRequest("https://quorl-shell/api/directory?" + query));
  }
  std::string Folder(const std::string& name) {
    std::string path = dir_.Child(name);
    fs::create_directories(path);
    return path;
  }
  // Access and modification times are both set to the given seconds. A failed ASSERT here only
  // returns from this helper.
  static void SetTimes(const std::string& path, long modified) {
    struct timeval times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }

  test_support::ScopedTempDir dir_;
  test_support::ScopedTempDir dataHome_;
  test_support::ScopedTempDir tmp_;
  // This is declared after dataHome_ and tmp_ because it reads their paths. It points the trash
  // under dataHome_/Trash and temporary folders into tmp_.
  test_support::ScopedEnvironment environment_{{"XDG_DATA_HOME", dataHome_.path()}, {"TMPDIR", tmp_.path()}};
  framework::RefPtr<file_io::FileIOManagerBase> files_{new FileIOManager()};
  PlatformUtils platformUtils_;
};

// Unlike the dialog tests, this checks only that Date parses, not Content-Length or Expires.
void ExpectAnswer(const DrivenResponse& r, int status, const std::string& mimeType, const std::string& body,
                  const std::string& label) {
  EXPECT_TRUE(r.accepted && r.completed) << label;
  EXPECT_EQ(r.status, status) << label;
  EXPECT_EQ(r.mimeType, mimeType) << label;
  EXPECT_EQ(r.body, body) << label;
  EXPECT_EQ(r.Header("Cache-Control"), "max-age=0, no-cache, no-store") << label;
  EXPECT_TRUE(api_test::IsHttpDate(r.Header("Date"))) << label;
}

// The table shows the method name is case-insensitive ("Exists"). "empty" answers 200 for a
// missing folder or an empty path. "times" on a missing folder answers 404. An unknown method or
// no method at all is not accepted.
TEST_F(DirectoryResourceHandlerTest, QueriesAnswerWithTheirStatus) {
  std::string empty = Folder("empty");
  std::string full = Folder("full");
  ASSERT_TRUE(test_support::WriteFile(full + "/f.txt", "x"));
  struct Case {
    std::string query;
    int status;
  } cases[] = {
      {"method=exists&path=" + Encode(full), 200},
      {"method=Exists&path=" + Encode(dir_.Child("none")), 204},
      {"method=empty&path=" + Encode(empty), 200},
      {"method=empty&path=" + Encode(full), 204},
      {"method=empty&path=" + Encode(dir_.Child("none")), 200},
      {"method=empty&path=", 200},
      {"method=times&path=" + Encode(dir_.Child("none")), 404},
  };
  for (const Case& c : cases) ExpectAnswer(Call(c.query), c.status, "text/plain", "", c.query);
  EXPECT_FALSE(Call("method=list&path=x").accepted);
  EXPECT_FALSE(Call("path=x").accepted);

  // The creation date cannot be set from here, so it is copied from the reply. Only modifiedDate
  // is fixed, at 1500000300.
  SetTimes(full, 1500000300);
  DrivenResponse times = Call("method=times&path=" + Encode(full));
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(times.body, &parsed)) << times.body;
  ExpectAnswer(times, 200, "text/json",
               "{\"creationDate\":\"" + parsed["creationDate"].asString() + "\",\"modifiedDate\":\"1500000300\"}",
               "times");
}

TEST_F(DirectoryResourceHandlerTest, CreateMakesAllLevels) {
  // Create makes missing parents and answers 201. An existing folder answers 400, and a path under
  // a regular file answers 500.
  ExpectAnswer(Call("method=create&path=" + Encode(dir_.Child("a/b/c"))), 201, "text/plain", "", "create");
  EXPECT_TRUE(fs::is_directory(dir_.Child("a/b/c")));
  ExpectAnswer(Call("method=create&path=" + Encode(dir_.Child("a/b"))), 400, "text/plain", "", "existing");
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("file"), "x"));
  ExpectAnswer(Call("method=create&path=" + Encode(dir_.Child("file/sub"))), 500, "text/plain", "", "under a file");
}

// The cases run in order and build on each other. Copy into the existing dst without overwrite
// gives 400. Copy with overwrite replaces dst, which removes old.txt. Moving src into dst is
// refused, then the move to m empties src. c is deleted permanently, and m goes to the trash by
// default.
TEST_F(DirectoryResourceHandlerTest, DeleteCopyAndMoveAnswerTheOutcome) {
  std::string source = Folder("src");
  ASSERT_TRUE(test_support::WriteFile(source + "/f.txt", "source"));
  std::string target = Folder("dst");
  ASSERT_TRUE(test_support::WriteFile(target + "/old.txt", "old"));
  const std::string none = dir_.Child("none");
  struct Case {
    std::string query;
    int status;
    std::string body;
  } cases[] = {
      {"method=copy&source-path=" + Encode(none) + "&dest-path=" + Encode(dir_.Child("c")), 404, ""},
      {"method=copy&source-path=" + Encode(source) + "&dest-path=" + Encode(target), 400, ""},
      {"method=copy&source-path=" + Encode(source) + "&dest-path=", 400, ""},
      {"method=copy&source-path=" + Encode(source) + "&dest-path=" + Encode(dir_.Child("c")), 200,
       "{\"success\":\"true\"}"},
      {"method=copy&source-path=" + Encode(source) + "&dest-path=" + Encode(target) + "&overwrite=true", 200,
       "{\"success\":\"true\"}"},
      {"method=move&source-path=" + Encode(none) + "&dest-path=" + Encode(dir_.Child("m")), 404, ""},
      {"method=move&source-path=" + Encode(source) + "&dest-path=" + Encode(target), 400, ""},
      {"method=move&source-path=" + Encode(source) + "&dest-path=" + Encode(dir_.Child("m")), 200,
       "{\"success\":\"true\"}"},
      {"method=delete&path=" + Encode(none), 404, ""},
      {"method=delete&path=" + Encode(dir_.Child("c")) + "&move-to-trash=false", 200, "{\"success\":\"true\"}"},
      {"method=delete&path=" + Encode(dir_.Child("m")), 200, "{\"success\":\"true\"}"},
  };
  for (const Case& c : cases) {
    // A non-empty body is expected as text/json and an empty one as text/plain.
    ExpectAnswer(Call(c.query), c.status, c.body.empty() ? "text/plain" : "text/json", c.body, c.query);
  }
  EXPECT_EQ(test_support::ReadFile(target + "/f.txt"), "source");
  EXPECT_FALSE(fs::exists(target + "/old.txt"));
  EXPECT_FALSE(fs::exists(source));
  EXPECT_FALSE(fs::exists(dir_.Child("c")));
  EXPECT_FALSE(fs::exists(dir_.Child("m")));
  // The default delete and the overwritten destination went to the trash.
  EXPECT_TRUE(fs::exists(dataHome_.path() + "/Trash/files/m"));
  EXPECT_TRUE(fs::exists(dataHome_.path() + "/Trash/files/dst"));
}

TEST_F(DirectoryResourceHandlerTest, ListingWritesEveryEntryInOrderWithEscapedNames) {
  std::string root = Folder("list");
  // The name holds a quote, a backslash and a newline, so the JSON escaping of names and uris is
  // checked.
  const std::string odd = "q\"uote\\back\nline";
  ASSERT_TRUE(test_support::WriteFile(root + "/" + odd, "12345"));
  std::string sub = Folder("list/sub");
  ASSERT_TRUE(test_support::WriteFile(sub + "/inner.txt", "abc"));
  SetTimes(root + "/" + odd, 1500000300);
  SetTimes(sub + "/inner.txt", 1500000600);
  SetTimes(sub, 1500000900);

  // The flat listing still reports sub, but with empty contents. Only the recursive one fills in
  // inner.txt.
  for (bool recursive : {false, true}) {
    DrivenResponse r = Call("method=read&path=" + Encode(root) + (recursive ? "&recursive=true" : ""));
    Json::Value parsed;
    ASSERT_TRUE(api_test::ParseJson(r.body, &parsed)) << r.body;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.mimeType, "text/json");
    ASSERT_EQ(parsed["contents"].size(), 2u);
    // Rebuild the expected text in the enumeration order the answer reports.
    std::string expected = "{\"succeeded\":true,\"contents\":[";
    for (Json::ArrayIndex i = 0; i < parsed["contents"].size(); ++i) {
      const Json::Value& entry = parsed["contents"][i];
      const bool isFile = entry["name"].asString() == odd;
      const std::string creation = entry["creationDate"].asString();
      if (i) expected += ",";
      if (isFile) {
        // Sizes, dates and writable are JSON strings, not numbers, and a file carries an empty
        // contents array.
        expected += "{\"type\":\"file\",\"name\":\"q\\\"uote\\\\back\\nline\",\"uri\":\"" + root +
                    "/q\\\"uote\\\\back\\nline\",\"size\":\"5\",\"creationDate\":\"" + creation +
                    "\",\"modifiedDate\":\"1500000300\",\"writable\":\"true\",\"contents\":[]}";
      } else {
        std::string inner = "[]";
        if (recursive) {
          inner = "[{\"type\":\"file\",\"name\":\"inner.txt\",\"uri\":\"" + sub +
                  "/inner.txt\",\"size\":\"3\",\"creationDate\":\"" +
                  entry["contents"][0]["creationDate"].asString() +
                  "\",\"modifiedDate\":\"1500000600\",\"writable\":\"true\",\"contents\":[]}]";
        }
        // A folder reports size "0" whatever it holds.
        expected += "{\"type\":\"directory\",\"name\":\"sub\",\"uri\":\"" + sub +
                    "\",\"size\":\"0\",\"creationDate\":\"" + creation +
                    "\",\"modifiedDate\":\"1500000900\",\"writable\":\"true\",\"contents\":" + inner + "}";
      }
    }
    expected += "]}";
    EXPECT_EQ(r.body, expected) << (recursive ? "recursive" : "flat");
  }

  ExpectAnswer(Call("method=read&path=" + Encode(Folder("vacant"))), 200, "text/json",
               "{\"succeeded\":true,\"contents\":[]}", "empty folder");
  // A missing folder answers 404 with an empty plain body.
  ExpectAnswer(Call("method=read&path=" + Encode(dir_.Child("none"))), 404, "text/plain", "", "missing");
}

TEST_F(DirectoryResourceHandlerTest, ListingOverItsBudgetFailsAsAWhole) {
  std::string root = Folder("slow");
  ASSERT_TRUE(test_support::WriteFile(root + "/a", "x"));
  // The folder holds a file, yet the listing reports succeeded false with no contents, and still
  // answers 200.
  ExpectAnswer(Call("method=read&path=" + Encode(root), new SlowClockFileIOManager()), 200, "text/json",
               "{\"succeeded\":false,\"contents\":[]}", "over budget");
}

TEST_F(DirectoryResourceHandlerTest, RecursiveListingDoesNotFollowFolderLinks) {
  std::string root = Folder("loop");
  // The link points at its own folder. A listing that followed it would recurse without end.
  fs::create_directory_symlink(root, root + "/self");
  DrivenResponse r = Call("method=read&path=" + Encode(root) + "&recursive=true");
  Json::Value parsed;
  ASSERT_TRUE(api_test::ParseJson(r.body, &parsed)) << r.body;
  EXPECT_TRUE(parsed["succeeded"].asBool());
  ASSERT_EQ(parsed["contents"].size(), 1u);
  EXPECT_EQ(parsed["contents"][0]["type"].asString(), "directory");
  // The link is listed as a directory with no contents, so recursion stops at it.
  EXPECT_EQ(parsed["contents"][0]["contents"].size(), 0u);
}

TEST_F(DirectoryResourceHandlerTest, TemporaryFoldersAreCreatedAndRemovedOnlyInsideTheirRoot) {
  DrivenResponse created = Call("method=createTemp");
  EXPECT_EQ(created.status, 200);
  EXPECT_EQ(created.mimeType, "text/plain");
  // The body is the created path: a folder under quorl_studio_temp_files named by two optionally
  // negative numbers joined by "_", with an optional trailing slash. It lands under the redirected
  // TMPDIR.
  EXPECT_TRUE(std::regex_match(created.body, std::regex(".*/quorl_studio_temp_files/-?[0-9]+_-?[0-9]+/?")))
      << created.body;
  EXPECT_TRUE(fs::is_directory(created.body));
  ExpectAnswer(Call("method=removeTemp&path=" + Encode(created.body)), 200, "text/plain", "", "remove");
  EXPECT_FALSE(fs::exists(created.body));
  std::string outside = Folder("outside");
  // A folder outside the temporary root is refused with 500 and left in place.
  ExpectAnswer(Call("method=removeTemp&path=" + Encode(outside)), 500, "text/plain", "", "outside the root");
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(DirectoryResourceHandlerTest, PathsThatCannotBeDecodedOrAreRelativeAnswer400) {
  const std::string source = Folder("source");
  struct Case {
    std::string query;
    std::string message;
  } cases[] = {
      {"method=create&path=made%00", "The parameter path holds a byte 0 (%00) or cannot be decoded."},
      {"method=create&path=made", "The parameter path is not an absolute path."},
      {"method=delete&move-to-trash=false&path=.", "The parameter path is not an absolute path."},
      {"method=copy&source-path=" + Encode(source) + "&dest-path=copy",
       "The parameter dest-path is not an absolute path."},
  };
  for (const Case& c : cases) {
    ExpectAnswer(Call(c.query), 400, "text/plain", c.message, c.query);
  }
  // Relative paths would resolve against the working directory, so these checks confirm nothing
  // was created there and the refused copy left its source alone.
  EXPECT_FALSE(fs::exists("made"));
  EXPECT_FALSE(fs::exists("copy"));
  EXPECT_TRUE(fs::exists(source));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
