/*
 * Implements the file and shell script commands and the helpers they share. Each command's path
 * arguments go through ParsePathArgument when its parameters are parsed. Run then works through
 * the client's file manager, main browser or dialog path, and fails when the client or that
 * service is missing. CompareFiles compares the normalised texts of both files, each cut at its
 * first NUL. When no known-good file exists, it copies the test file into place instead, creating
 * the folder first.
 */
#include "shell/automation/file_commands.h"

#include <string_view>

#include "shell/automation/automation_log.h"
#include "shell/automation/screen_capture_factory.h"
#include "shell/automation/script_arguments.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

const std::string kGeneratorMarker = "<meta name=\"generator\" content=\"Quorl Studio";
const std::string kDataVersionMarker = "data-version=\"";
const std::string kGcdMarker = "<meta name=\"GCD\" content=\"";

// Removes every span from `start` through the next `end` after it, searching
// again where a removal could have formed a new start. A start without its
// end stops the removal; the rest of the text stays as it is.
void RemoveSpans(std::string* text, const std::string& start, const std::string& end) {
  // Example with start "ab" and end "c" on "aabcbc": the span at index 1 is erased, leaving "abc".
  // The search then restarts at 0 and erases that too, leaving nothing.
  size_t from = 0;
  while (true) {
    const size_t begin = text->find(start, from);
    if (begin == std::string::npos) return;
    const size_t close = text->find(end, begin + start.size());
    if (close == std::string::npos) return;
    text->erase(begin, close + end.size() - begin);
    // Text before `begin` held no start; one may now span the joint.
    from = begin >= start.size() ? begin - start.size() + 1 : 0;
  }
}

// The bytes up to the first NUL.
std::string_view UpToNul(const std::string& bytes) {
  // Without a NUL, find gives npos and substr keeps the whole string.
  const size_t nul = bytes.find('\0');
  return std::string_view(bytes).substr(0, nul);
}

}  // namespace

bool ParsePathArgument(std::string text, std::string* path) {
  // Only one quote goes from each end, so a text of just two quotes leaves nothing and fails;
  // `path` is written only on success.
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  core::ToPlatformSeparators(&text);
  if (text.empty()) return false;
  if (path) *path = text;
  return true;
}

std::string NormalizeForComparison(std::string text) {
  // Line breaks go first, so a tag split across lines can still be matched, and line-ending style
  // alone never makes two documents differ.
  std::erase(text, '\r');
  std::erase(text, '\n');
  // Each cut runs from the marker through the first closing text after it; for the GCD tag,
  // whatever follows its closing quote stays.
  RemoveSpans(&text, kGeneratorMarker, "\">");
  RemoveSpans(&text, kDataVersionMarker, "\"");
  RemoveSpans(&text, kGcdMarker, "\"");
  return text;
}

// ---- CompareFiles ------------------------------------------------------------

bool CompareFiles::ParseParameters(const std::string& text) {
  std::vector<std::string> pieces = SplitAtCommas(text);
  // The second piece is trimmed and the first is not; when the known-good path fails to parse, the
  // test path is never parsed or set.
  if (pieces.size() != 2) return false;
  core::Trim(&pieces[1], true, false, " ");
  return ParsePathArgument(pieces[0], &known_good_path_) && ParsePathArgument(pieces[1], &test_path_);
}

bool CompareFiles::Run(ClientRef client) {
  if (!client) return false;
  framework::RefPtr<file_io::FileIOManagerBase> files = client->GetFileIOManager();
  if (!files) return false;
  if (!files->FileExists(test_path_)) {
    AUTOMATION_LOG(ERROR) << "CompareFiles failed. The specified test file " << test_path_ << " does not exist";
    return false;
  }
  if (files->FileExists(known_good_path_)) {
    std::string knownGood;
    std::string test;
    if (!files->ReadFile(known_good_path_, &knownGood) || !files->ReadFile(test_path_, &test)) return false;
    // An empty file on either side counts as a mismatch, with nothing logged.
    if (knownGood.empty() || test.empty()) return false;
    if (NormalizeForComparison(std::string(UpToNul(knownGood))) == NormalizeForComparison(std::string(UpToNul(test))))
      return true;
    AUTOMATION_LOG(ERROR) << "CompareFiles failed. The documents do not " << "match.\nKnown good file: "
                          << known_good_path_ << "\nTest file:" << test_path_;
    return false;
  }
  // No known-good file yet: this test file becomes it.
  const size_t separator = known_good_path_.rfind(core::kPathSeparator);
  // A path without a separator fails; a separator at index 0 gives an empty folder, so no
  // directory is checked or created.
  if (separator == std::string::npos) return false;
  const std::string folder = known_good_path_.substr(0, separator);
  if (!folder.empty() && !files->DirectoryExists(folder) && !files->CreateDirectory(folder)) return false;
  if (!files->CopyFile(test_path_, known_good_path_, true)) {
    AUTOMATION_LOG(ERROR) << "CompareFiles failed. The known good file " << known_good_path_
                          << " could not be created.";
    return false;
  }
  AUTOMATION_LOG(INFO) << "Known good file created by CompareFiles." << "File: " << known_good_path_;
  return true;
}

// ---- CreateDirectory ---------------------------------------------------------

bool CreateDirectory::Run(ClientRef client) {
  if (!client) return false;
  framework::RefPtr<file_io::FileIOManagerBase> files = client->GetFileIOManager();
  if (!files) return false;
  // An already existing directory counts as success.
  return files->DirectoryExists(path()) || files->CreateDirectory(path());
}

// ---- SetNextDialogPath -------------------------------------------------------

bool SetNextDialogPath::Run(ClientRef client) {
  if (!client) return false;
  client->SetNextDialogPath(path());
  return true;
}

// ---- SaveScreenshot ----------------------------------------------------------

bool SaveScreenshot::Run(ClientRef client) {
  if (!client) return false;
  framework::RefPtr<framework::Browser> browser = client->GetMainBrowser();
  framework::RefPtr<framework::BrowserHost> host = browser ? browser->GetHost() : nullptr;
  const framework::WindowHandle window = host ? host->GetWindowHandle() : 0;
  if (window == 0) return false;
  core::ScreenCaptureBase* capture = CreateScreenCapture();
  if (!capture) {
    AUTOMATION_LOG(ERROR) << "SaveScreenshot failed: no screen capture is available. File: " << path();
    return false;
  }
  // The reference taken here is balanced by Release; Shutdown runs even when Initialize failed,
  // and TakeScreenshot runs only when it succeeded.
  capture->AddRef();
  bool saved = false;
  if (capture->Initialize()) saved = capture->TakeScreenshot(window, path());
  capture->Shutdown();
  capture->Release();
  return saved;
}

}  // namespace quorl_authoring_tool_shell::automation
