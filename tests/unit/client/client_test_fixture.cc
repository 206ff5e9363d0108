/*
 * Builds a private profile for each test: the environment is pointed at a temporary folder, then
 * log capture, the framework double, preferences and file I/O are created inside it. The helpers
 * build on that state: clients share the fixture's file I/O, platform and preferences, browsers
 * are announced through the double, page messages go to the client, and messages the client sent
 * to the renderer are read back from the double's call record. Teardown stops the framework before
 * the objects it may still touch.
 */
#include "tests/unit/client/client_test_fixture.h"

#include <filesystem>

namespace quorl_authoring_tool_shell::client_test {

ClientTest::ClientTest() {
  // The environment is replaced first, so code created afterwards that reads HOME, the XDG folders
  // or TMPDIR resolves them inside profile_; it is undone by environment_'s destructor.
  environment_ = std::make_unique<test_support::ScopedEnvironment>(std::initializer_list<test_support::ScopedEnvironment::Setting>{
      {"HOME", profile_.path()},
      {"XDG_DATA_HOME", profile_.Child("data")},
      {"XDG_CONFIG_HOME", profile_.Child("config")},
      {"XDG_CACHE_HOME", profile_.Child("cache")},
      {"TMPDIR", profile_.Child("tmp")},
  });
  // TMPDIR names this folder, so it is created up front so that it exists before anything uses it.
  std::filesystem::create_directories(profile_.Child("tmp"));
  log_ = std::make_unique<test_support::LogCapture>();
  framework_ = std::make_unique<FrameworkDouble>();
  preferences_ = std::make_unique<preferences::PreferenceManager>(profile_.Child("preferences.json"));
  file_io_ = new FileIOManager();
}

ClientTest::~ClientTest() {
  // The framework's threads stop before the objects they may still use go.
  framework_.reset();
  file_io_ = nullptr;
  log_.reset();
}

RefPtr<TestClient> ClientTest::MakeClient(bool developerMode, int port) {
  // The second argument is left null; a test that needs a preview manager builds TestClient itself
  // with one (see the developer tools test). The default port 9333 is what the default developer
  // tools address is built from.
  return new TestClient(file_io_, nullptr, &platform_, preferences_.get(), port, developerMode);
}

RefPtr<DoubleBrowser> ClientTest::CreateBrowser(const RefPtr<TestClient>& client, const std::string& url) {
  // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros cannot be used in a
  // function that returns a value; a failed announcement is recorded and the browser is still
  // returned.
  RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client, url);
  EXPECT_TRUE(framework_->NotifyAfterCreated(browser));
  return browser;
}

bool ClientTest::FromPage(const RefPtr<DoubleBrowser>& browser, const std::string& name,
                          const std::function<void(framework::ListValue&)>& fill) {
  // The message is created by name, and `fill`, when given, writes the arguments in place; the
  // result is whether the client handled the message, which is false for an unknown name.
  RefPtr<framework::ProcessMessage> message = framework::ProcessMessage::Create(name);
  if (fill) fill(*message->GetArgumentList());
  return framework_->DeliverToClient(browser, message);
}

std::vector<std::string> ClientTest::SentToPage() const {
  std::vector<std::string> sent;
  // Only calls aimed at the renderer process that carry a message are kept, in the order the
  // double recorded them, so tests can compare whole sequences.
  for (const auto& call : framework_->calls().Calls("SendProcessMessage")) {
    if (call.target == framework::PID_RENDERER && call.message) sent.push_back(call.message->ToDebugString());
  }
  return sent;
}

std::string ClientTest::WebAppFile(const std::string& relative) const {
  // The folder sits under XDG_DATA_HOME, which the constructor pointed at profile_'s "data" child.
  return profile_.Child("data") + "/Vexmoor/Quorl Studio/webapp/" + relative;
}

void ClientTest::WriteWebAppFile(const std::string& relative, const std::string& content) const {
  const std::string path = WebAppFile(relative);
  // Parent folders are created first so nested relative paths like "quorl/config/shell_config.xml"
  // can be written; a failed ASSERT here only leaves this helper, not the calling test.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(test_support::WriteFile(path, content));
}

}  // namespace quorl_authoring_tool_shell::client_test
