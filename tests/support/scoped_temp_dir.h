// A fresh folder under the temporary directory, removed with its content when the
// object goes away.
#ifndef QUORL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
#define QUORL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_

#include <string>

namespace quorl_authoring_tool_shell::test_support {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Absolute path without a trailing "/"; empty when the folder could not be made.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Child(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `bytes` to `path`, replacing it; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace quorl_authoring_tool_shell::test_support

#endif  // QUORL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
