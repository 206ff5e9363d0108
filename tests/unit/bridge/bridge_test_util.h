// Helpers shared by the page-bridge unit tests.
#ifndef QUORL_TESTS_UNIT_BRIDGE_BRIDGE_TEST_UTIL_H_
#define QUORL_TESTS_UNIT_BRIDGE_BRIDGE_TEST_UTIL_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "shell/framework/list_value.h"
#include "shell/framework/process_message.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::bridge_test {

// The arguments as typed text: s:"text" i:5 b:true d:1.5, blank-separated.
std::string ArgumentsText(const framework::ListValue& list);

// A message with typed arguments, built from the same notation as
// ArgumentsText: Message("name", {"s:a", "i:5", "b:true"}).
framework::RefPtr<framework::ProcessMessage> Message(const std::string& name,
                                                     std::initializer_list<std::string> arguments);

// Opens the renderer-side log in a temporary folder for one test.
class RendererLogCapture {
 public:
  RendererLogCapture();
  ~RendererLogCapture();
  // The messages written so far (prefixes and the session lines left out).
  std::vector<std::string> Messages() const;
  // Every line written so far (prefixes removed), joined with "\n".
  std::string Text() const;

 private:
  test_support::ScopedTempDir folder_;
};

}  // namespace quorl_authoring_tool_shell::bridge_test

#endif  // QUORL_TESTS_UNIT_BRIDGE_BRIDGE_TEST_UTIL_H_
