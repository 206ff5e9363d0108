/*
 * Makes a uniquely named folder with mkdtemp and removes it with all it holds on destruction. Also
 * gives tests whole-file write and read helpers.
 */
#include "tests/support/scoped_temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorl_authoring_tool_shell::test_support {

ScopedTempDir::ScopedTempDir() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "quorl-test-XXXXXX").string();
  // On failure path_ stays empty and the destructor does nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  if (path_.empty()) return;
  std::error_code error;
  // Tests may leave folders without write permission behind.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, error)) {
    // Owner permissions are added to each real folder so remove_all can enter and empty it; links
    // are left alone, so nothing outside the folder changes.
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(path_, error);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // False when opening or writing failed.
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace quorl_authoring_tool_shell::test_support
