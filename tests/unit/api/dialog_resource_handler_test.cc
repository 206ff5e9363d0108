// /api/dialog: modes, file types, the next-dialog path and the answers. The
// native dialogs are replaced by canned choices (they need a user); everything
// else is the real file I/O manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/cef_objects/dialog_resource_handler.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/support/log_capture.h"
#include "tests/unit/api/api_test_util.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using api_test::DrivenResponse;
using ::testing::Contains;

// This records the arguments of one dialog call. allowMultiple stays false for save and folder
// calls, since those dialogs take no such flag.
struct DialogCall {
  std::string kind;
  std::string initialPath;
  std::string title;
  bool allowMultiple = false;
  std::vector<file_io::FileType> fileTypes;
};

// Answers the dialogs with prepared choices and records how they were asked.
class ChoosingFileIOManager : public FileIOManager {
 public:
  // All prepared choices are handed over and their count is returned. With no choices the count is
  // 0, which the case table expects to end as 204.
  int ShowOpenDialog(const std::string& initialFolder, const std::string& title, bool allowMultiple,
                     const std::vector<file_io::FileType>& fileTypes, std::vector<std::string>* paths) override {
    calls.push_back({"open", initialFolder, title, allowMultiple, fileTypes});
    *paths = choices;
    return static_cast<int>(choices.size());
  }
  // The first choice goes through the base class's AppendDefaultExtension with the initial path.
  // The case table expects initial "/w/page.html" and choice "/w/copy" to give "/w/copy.html".
  bool ShowSaveDialog(const std::string& initialPath, const std::string& title,
                      const std::vector<file_io::FileType>& fileTypes, std::string* path) override {
    calls.push_back({"save", initialPath, title, false, fileTypes});
    if (choices.empty()) return false;
    return AppendDefaultExtension(initialPath, choices.front(), path);
  }
  // The first choice becomes the folder. No choices means the dialog reports failure.
  bool ChooseFolder(const std::string& initialFolder, const std::string& title, std::string* path) override {
    calls.push_back({"folder", initialFolder, title, false, {}});
    if (choices.empty()) return false;
    *path = choices.front();
    return true;
  }
  std::vector<std::string> choices;
  std::vector<DialogCall> calls;  // written on the UI thread, read after the request
};

// Each file type is flattened to "name:ext1,ext2" so a whole list compares as strings. For
// example, {"HTML Files", {"html","htm"}} becomes "HTML Files:html,htm".
std::vector<std::string> Names(const std::vector<file_io::FileType>& types) {
  std::vector<std::string> names;
  for (const auto& type : types) {
    std::string joined;
    // The comma goes only between extensions, never before the first one.
    for (const auto& extension : type.extensions) joined += (joined.empty() ? "" : ",") + extension;
    names.push_back(type.displayName + ":" + joined);
  }
  return names;
}

class DialogResourceHandlerTest : public ::testing::Test {
 protected:
  framework_double::FrameworkDouble framework_;

  // A fresh handler is built per call, so a next-dialog path never carries over to the next call.
  // A body makes the request a POST; otherwise it is a GET.
  DrivenResponse Call(const std::string& query, const std::string* body = nullptr,
                      const std::string& nextDialogPath = "") {
    framework::RefPtr<DialogResourceHandler> handler(new DialogResourceHandler(files_, &platformUtils_));
    // An empty argument means no path is set, so the setter is skipped.
    if (!nextDialogPath.empty()) handler->SetNextDialogPath(nextDialogPath);
    return api_test::Drive(framework_, handler, api_test::MakeRequest("https://quorl-shell/api/dialog?" + query,
                                                          body ? "POST" : "GET", body));
  }

  framework::RefPtr<ChoosingFileIOManager> files_{new ChoosingFileIOManager()};
  PlatformUtils platformUtils_;
};

// Content-Length must match the body's byte count, and Expires must be exactly 2 seconds after
// Date. The date > 0 check also catches a Date header that failed to parse, since ParseHttpDate
// gives -1 then.
void ExpectAnswer(const DrivenResponse& r, int status, const std::string& mimeType, const std::string& body,
                  const std::string& label) {
  EXPECT_TRUE(r.accepted && r.completed) << label;
  EXPECT_EQ(r.status, status) << label;
  EXPECT_EQ(r.mimeType, mimeType) << label;
  EXPECT_EQ(r.body, body) << label;
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(body.size())) << label;
  EXPECT_EQ(r.Header("Cache-Control"), "max-age=0, no-cache, no-store") << label;
  const int64_t date = api_test::ParseHttpDate(r.Header("Date"));
  EXPECT_GT(date, 0) << label;
  EXPECT_EQ(api_test::ParseHttpDate(r.Header("Expires")), date + 2) << label;
}

TEST_F(DialogResourceHandlerTest, AnswersTheChosenPaths) {
  // The table shows several rules. The multi-select flag is read case-insensitively ("TRUE") and
  // yields JSON with quotes and backslashes escaped. Without it, only the first path comes back as
  // plain text. No choice gives 204 while keeping the mode's MIME type. The mode is
  // case-insensitive ("DIRECTORY"). An unknown or missing mode gives 400.
  struct Case {
    std::string query;
    std::vector<std::string> choices;
    int status;
    std::string mimeType;
    std::string body;
  } cases[] = {
      {"mode=open&allow-multiple-selection=TRUE", {"/a/x.html", "/b/q\"\\y.css"}, 200, "text/json",
       "{\"paths\":[\"/a/x.html\",\"/b/q\\\"\\\\y.css\"]}"},
      {"mode=open", {"/a/x.html", "/b/y.css"}, 200, "text/plain", "/a/x.html"},
      {"mode=open", {}, 204, "text/plain", ""},
      {"mode=open&allow-multiple-selection=true", {}, 204, "text/json", ""},
      {"mode=DIRECTORY", {"/home/u/site"}, 200, "text/plain", "/home/u/site"},
      {"mode=directory", {}, 204, "text/plain", ""},
      {"mode=saveas&initial-path=%2Fw%2Fpage.html", {"/w/copy"}, 200, "text/plain", "/w/copy.html"},
      {"mode=saveas", {}, 204, "text/plain", ""},
      {"mode=print", {"/x"}, 400, "text/plain", ""},
      {"initial-path=x", {"/x"}, 400, "text/plain", ""},
  };
  // Choices are reset for every case, and the query doubles as the failure label.
  for (const Case& c : cases) {
    files_->choices = c.choices;
    ExpectAnswer(Call(c.query), c.status, c.mimeType, c.body, c.query);
  }
}

TEST_F(DialogResourceHandlerTest, PassesTheDecodedInitialPathTitleAndFileTypes) {
  files_->choices = {"/x.html"};
  // %C3%A9 must arrive as its two UTF-8 bytes and %2F as a slash. "yes" is not read as true, so
  // allowMultiple stays false.
  Call("mode=open&initial-path=%2Fw%2Fs%C3%A9&dialog-title=Open%20a%2Fb&allow-multiple-selection=yes");
  ASSERT_EQ(files_->calls.size(), 1u);
  EXPECT_EQ(files_->calls[0].initialPath, "/w/s\xc3\xa9");
  EXPECT_EQ(files_->calls[0].title, "Open a/b");
  EXPECT_FALSE(files_->calls[0].allowMultiple);
  EXPECT_EQ(Names(files_->calls[0].fileTypes),
            (std::vector<std::string>{"HTML Files:html,htm", "Cascading Style Sheets:css", "Javascript Files:js",
                                      "XML files:xml", "JSON files:json", "All files:*"}));

  // A save-as whose initial file has an extension puts a type for it ahead of "All files". In
  // "%2Fw.d%2Fpage" the dot is only in the folder name, so no type is added.
  Call("mode=saveas&initial-path=%2Fw%2Fpage.html");
  EXPECT_EQ(Names(files_->calls.back().fileTypes), (std::vector<std::string>{"html files:html", "All files:*"}));
  Call("mode=saveas&initial-path=%2Fw.d%2Fpage");
  EXPECT_EQ(Names(files_->calls.back().fileTypes), (std::vector<std::string>{"All files:*"}));
}

TEST_F(DialogResourceHandlerTest, FileTypesComeFromThePostBodyWithInvalidEntriesSkipped) {
  test_support::LogCapture log;
  files_->choices = {"/x.md"};
  // Five entries: an empty name, extensions given as a string, extensions holding only an empty
  // string and a number, a valid Markdown entry with one empty extension, and a bare string. Only
  // Markdown survives, with its empty extension dropped.
  const std::string body =
      "{\"file_types\":[{\"name\":\"\",\"extensions\":[\"a\"]},{\"name\":\"Bad\",\"extensions\":\"md\"},"
      "{\"name\":\"Blank\",\"extensions\":[\"\",7]},{\"name\":\"Markdown\",\"extensions\":[\"md\",\"\",\"markdown\"]},"
      "\"not an object\"]}";
  Call("mode=open", &body);
  EXPECT_EQ(Names(files_->calls.back().fileTypes), (std::vector<std::string>{"Markdown:md,markdown"}));
  auto messages = log.Messages();
  // Each of the three kinds of rejected entry logs its own message.
  EXPECT_THAT(messages, Contains("Ignoring invalid file extension entry. The entries name value is empty."));
  EXPECT_THAT(messages,
              Contains("Ignoring invalid file extension entry. File extension array is not properly formatted."));
  EXPECT_THAT(messages, Contains("Ignoring invalid file extension entry. File extension array is empty."));

  // Nothing valid: the plain default (save-as without the initial path's type).
  const std::string invalid[] = {"{\"file_types\":[{\"name\":\"\",\"extensions\":[\"a\"]}]}", "not json",
                                 "{\"file_types\":{}}", std::string(3000, '[')};
  for (const std::string& text : invalid) {
    Call("mode=saveas&initial-path=%2Fw%2Fpage.html", &text);
    // Only the first 40 characters label a failure, so the 3000-character body stays readable.
    EXPECT_EQ(Names(files_->calls.back().fileTypes), (std::vector<std::string>{"All files:*"})) << text.substr(0, 40);
  }
}

// A preset path answers in each mode's own format and no dialog is shown, so calls stays empty.
// The final call, without a preset, shows the dialog again.
TEST_F(DialogResourceHandlerTest, NextDialogPathAnswersWithoutShowingADialog) {
  files_->choices = {"/chosen"};
  ExpectAnswer(Call("mode=directory", nullptr, "/out"), 200, "text/plain", "/out", "directory");
  ExpectAnswer(Call("mode=saveas&initial-path=%2Fw%2Fa.html", nullptr, "/out/b"), 200, "text/plain", "/out/b",
               "saveas");
  ExpectAnswer(Call("mode=open&allow-multiple-selection=true", nullptr, "/out/c.html"), 200, "text/json",
               "{\"paths\":[\"/out/c.html\"]}", "open");
  EXPECT_TRUE(files_->calls.empty());
  ExpectAnswer(Call("mode=directory"), 200, "text/plain", "/chosen", "dialog again");
  EXPECT_EQ(files_->calls.size(), 1u);
}

TEST_F(DialogResourceHandlerTest, OnlyGetAndPostAreAccepted) {
  framework::RefPtr<DialogResourceHandler> handler(new DialogResourceHandler(files_, &platformUtils_));
  // A PUT is refused before any answer is written, so the driver reports it as not accepted.
  EXPECT_FALSE(api_test::Drive(framework_, handler, api_test::MakeRequest("https://quorl-shell/api/dialog?mode=open", "PUT"))
                   .accepted);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
