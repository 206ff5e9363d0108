// Test helper: a fresh folder under $TMPDIR (or /tmp), removed with its
// contents when the object goes away.
#ifndef QUORL_TESTS_SUPPORT_SCOPED_TEMP_FOLDER_H_
#define QUORL_TESTS_SUPPORT_SCOPED_TEMP_FOLDER_H_

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace quorl_authoring_tool_shell::testing {

class ScopedTempFolder {
 public:
  ScopedTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/quorl-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScopedTempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorl_authoring_tool_shell::testing

#endif  // QUORL_TESTS_SUPPORT_SCOPED_TEMP_FOLDER_H_
