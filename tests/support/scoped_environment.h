// Sets or removes environment variables for one test and restores them after.
//
//   ScopedEnvironment env({{"XDG_DATA_HOME", dir}, {"TMPDIR", std::nullopt}});
#ifndef QUORL_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
#define QUORL_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorl_authoring_tool_shell::test_support {

class ScopedEnvironment {
 public:
  using Setting = std::pair<std::string, std::optional<std::string>>;  // nullopt: unset

  ScopedEnvironment(std::initializer_list<Setting> settings);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<Setting> saved_;
};

}  // namespace quorl_authoring_tool_shell::test_support

#endif  // QUORL_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
