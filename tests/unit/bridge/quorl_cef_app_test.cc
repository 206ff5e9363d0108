/*
 * Checks how QuorlCefApp builds window.quorlShell in the renderer, how it prepares the browser
 * command line, and how it logs uncaught script errors. Each fixture test configures an app and
 * hands it to Start, which initializes the framework with that app and opens one browser. The test
 * then asks the framework double for a fresh script context and reads the global quorlShell from
 * it. Environment variables point HOME and the XDG folders into a temporary directory for the
 * fixture's lifetime, and TearDown shuts the framework down after each test.
 */
#include "shell/cef_objects/quorl_cef_app.h"
#include "shell/cef_objects/shell_method_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/core/preference_keys.h"
#include "shell/framework/process.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/scoped_environment.h"
#include "tests/unit/bridge/bridge_test_util.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::RefPtr;
using framework::V8Value;
using framework_double::FrameworkDouble;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The real platform utilities, with the OS query replaced when a test needs
// it to fail part way.
class PlatformWithOsAnswer : public PlatformUtils {
 public:
  // When false, GetOsInfo reports failure after filling only the name, so the app sees a partial
  // answer.
  bool succeed = true;
  // On success it fills all four values. The first test expects this answer to appear as osName
  // Linux, versions 6 and 1 and osArchitecture 64, so the architecture value is not shown as
  // given.
  bool GetOsInfo(std::string* name, int* major, int* minor, int* architecture) override {
    if (succeed) {
      *name = "Linux";
      *major = 6;
      *minor = 1;
      *architecture = 2;
      return true;
    }
    *name = "Linux";  // the query got this far
    return false;
  }
};

// Names in ShellMethods table order, which the tests expect the object's keys to follow after the
// platform facts.
std::vector<std::string> MethodNames() {
  std::vector<std::string> names;
  for (const auto& method : ShellMethods()) names.push_back(method.name);
  return names;
}

class QuorlCefAppTest : public ::testing::Test {
 protected:
  // An ASSERT failure here returns only from Start and not from the test, which is why each test
  // asserts on the shell object afterwards.
  void Start(RefPtr<QuorlCefApp> app) {
    app_ = app;
    ASSERT_TRUE(framework::Initialize(framework::MainArgs{}, framework::Settings{}, app_));
    browser_ = double_.AddBrowser(nullptr, "https://static.quorl.invalid/app/index.html");
  }
  void TearDown() override { framework::Shutdown(); }

  // Each call makes a new script context, so two calls on one frame give two separate objects.
  // Null means either the context was not made or the app added no quorlShell to it.
  RefPtr<V8Value> ShellObject(RefPtr<framework::Frame> frame) {
    RefPtr<framework::V8Context> context = double_.CreateScriptContext(browser_, frame);
    if (!context || !context->GetGlobal()->HasValue("quorlShell")) return nullptr;
    return context->GetGlobal()->GetValue("quorlShell");
  }
  std::vector<std::string> Keys(const RefPtr<V8Value>& object) {
    std::vector<std::string> keys;
    object->GetKeys(keys);
    return keys;
  }

  test_support::ScopedTempDir home_;
  // Declared after home_ because members are constructed in declaration order and this reads
  // home_'s path and children.
  test_support::ScopedEnvironment env_{{"HOME", home_.path()},
                                       {"XDG_DATA_HOME", home_.Child("data")},
                                       {"XDG_CONFIG_HOME", home_.Child("config")}};
  FrameworkDouble double_;
  RefPtr<QuorlCefApp> app_;
  RefPtr<framework_double::DoubleBrowser> browser_;
};

TEST_F(QuorlCefAppTest, ShellObjectHasThePlatformFactsInOrderThenTheMethods) {
  // The first argument is the preference manager (none here) and the second sets isInternalShell.
  auto app = framework::MakeRef<QuorlCefApp>(nullptr, true);
  PlatformWithOsAnswer platform;
  app->SetPlatformInfo(&platform);
  Start(app);

  RefPtr<V8Value> shell = ShellObject(browser_->main_frame());
  ASSERT_TRUE(shell);
  std::vector<std::string> expected = {"shellVersion",   "isInternalShell", "userDocumentsFolder",
                                       "appDataFolder",  "osName",          "osMajorVersion",
                                       "osMinorVersion", "osArchitecture",  "zelArchitecture"};
  for (const std::string& name : MethodNames()) expected.push_back(name);
  // Order matters: the nine facts come first in this fixed sequence, then each method in table
  // order.
  EXPECT_THAT(Keys(shell), ElementsAreArray(expected));

  EXPECT_EQ(shell->GetValue("shellVersion")->GetStringValue(), "1.0.0.0");
  EXPECT_TRUE(shell->GetValue("isInternalShell")->IsBool());
  EXPECT_TRUE(shell->GetValue("isInternalShell")->GetBoolValue());
  std::string appData;
  // The real platform code answers the folder query from the redirected environment, so both sides
  // read the same temporary path.
  ASSERT_TRUE(platform.GetAppDataFolder(&appData));
  EXPECT_EQ(shell->GetValue("appDataFolder")->GetStringValue(), appData);
  EXPECT_EQ(shell->GetValue("osName")->GetStringValue(), "Linux");
  EXPECT_EQ(shell->GetValue("osMajorVersion")->GetIntValue(), 6);
  EXPECT_EQ(shell->GetValue("osMinorVersion")->GetIntValue(), 1);
  EXPECT_EQ(shell->GetValue("osArchitecture")->GetIntValue(), 64);
  // Follows the pointer width of the test build, for example 64 on a build with 8-byte pointers.
  EXPECT_EQ(shell->GetValue("zelArchitecture")->GetIntValue(), sizeof(void*) == 8 ? 64 : 32);
  for (const std::string& name : MethodNames()) {
    EXPECT_TRUE(shell->GetValue(name)->IsFunction()) << name;
    // Each method is a function whose name matches its key.
    EXPECT_EQ(shell->GetValue(name)->GetFunctionName(), name);
  }
  // The object leaves dispatchEvent undefined, even though the scripts in renderer_messages_test
  // call window.quorlShell.dispatchEvent.
  EXPECT_FALSE(shell->HasValue("dispatchEvent"));
}

TEST_F(QuorlCefAppTest, WithoutPlatformFactsEmptyTextsAreLeftOut) {
  // With no platform set, shellVersion and both folders are left out rather than sent as empty
  // strings, and the OS facts take fallback values.
  Start(framework::MakeRef<QuorlCefApp>(nullptr, false));
  RefPtr<V8Value> shell = ShellObject(browser_->main_frame());
  ASSERT_TRUE(shell);
  std::vector<std::string> expected = {"isInternalShell", "osName",         "osMajorVersion",
                                       "osMinorVersion",  "osArchitecture", "zelArchitecture"};
  for (const std::string& name : MethodNames()) expected.push_back(name);
  EXPECT_THAT(Keys(shell), ElementsAreArray(expected));
  EXPECT_FALSE(shell->GetValue("isInternalShell")->GetBoolValue());
  // Fallbacks are "unknown" for the name and -1 for each number, including zelArchitecture.
  EXPECT_EQ(shell->GetValue("osName")->GetStringValue(), "unknown");
  EXPECT_EQ(shell->GetValue("osMajorVersion")->GetIntValue(), -1);
  EXPECT_EQ(shell->GetValue("osArchitecture")->GetIntValue(), -1);
  EXPECT_EQ(shell->GetValue("zelArchitecture")->GetIntValue(), -1);
}

TEST_F(QuorlCefAppTest, FailedOsQueryKeepsWhatItReportedAndWarns) {
  test_support::LogCapture log;
  auto app = framework::MakeRef<QuorlCefApp>(nullptr, false);
  PlatformWithOsAnswer platform;
  platform.succeed = false;
  app->SetPlatformInfo(&platform);
  // The test expects this null call to leave the earlier platform in place, since the checks below
  // still see its partial answer.
  app->SetPlatformInfo(nullptr);  // nothing
  Start(app);
  RefPtr<V8Value> shell = ShellObject(browser_->main_frame());
  ASSERT_TRUE(shell);
  // The name reported before the failure is kept, while the numbers, which were never filled, fall
  // back to -1.
  EXPECT_EQ(shell->GetValue("osName")->GetStringValue(), "Linux");
  EXPECT_EQ(shell->GetValue("osMajorVersion")->GetIntValue(), -1);
  EXPECT_EQ(shell->GetValue("osArchitecture")->GetIntValue(), -1);
  EXPECT_THAT(log.Messages(), ::testing::Contains("Unable to determine operating system"));
}

TEST_F(QuorlCefAppTest, SubFramesAndOtherThreadsGetNothingAndEachDocumentAFreshObject) {
  Start(framework::MakeRef<QuorlCefApp>(nullptr, false));
  auto child = browser_->AddFrame("preview", "https://static.quorl.invalid/p/a.html");
  // Only the main frame gets the object; a sub-frame's context has no quorlShell.
  EXPECT_FALSE(ShellObject(child));

  // A context outside the renderer thread.
  RefPtr<framework::V8Context> context = framework::V8Context::Create(browser_, browser_->main_frame());
  // OnContextCreated is called directly here and the app skips this context, so the thread check
  // lives inside OnContextCreated itself.
  app_->OnContextCreated(browser_, browser_->main_frame(), context);
  EXPECT_FALSE(context->GetGlobal()->HasValue("quorlShell"));

  RefPtr<V8Value> first = ShellObject(browser_->main_frame());
  RefPtr<V8Value> second = ShellObject(browser_->main_frame());
  ASSERT_TRUE(first && second);
  // Neither the object nor the handler behind closeShell is shared between two contexts of the
  // same frame.
  EXPECT_FALSE(first->IsSame(second));
  EXPECT_FALSE(first->GetValue("closeShell")->GetFunctionHandler().get() ==
               second->GetValue("closeShell")->GetFunctionHandler().get());
}

TEST_F(QuorlCefAppTest, BrowserCommandLineGetsProxyAndGpuSwitchesInOrder) {
  test_support::ScopedTempDir folder;
  preferences::PreferenceManager gpuOff(folder.Child("gpu-off.json"));
  ASSERT_TRUE(gpuOff.SetBool(preferences::kSettingsSection, preferences::kDisableGpuRendering, true));
  preferences::PreferenceManager empty(folder.Child("empty.json"));

  // When the first proxy flag is set, only --no-proxy-server is added and the filled server,
  // bypass and PAC fields are ignored. With all fields filled, the switches come as server, bypass
  // list, auto-detect, PAC URL, then --disable-gpu from the GPU-off preference. With everything
  // empty, or with a null preference manager, nothing is added.
  struct Case {
    core::ProxySettings proxy;
    preferences::PreferenceManagerBase* prefs;
    std::string processType;
    std::vector<std::string> arguments;
  } cases[] = {
      {{true, true, "proxy:8080", "*.local", "http://pac"}, &empty, "", {"--no-proxy-server"}},
      {{false, true, "proxy:8080", "*.local", "http://pac/x.pac"},
       &gpuOff,
       "",
       {"--proxy-server=proxy:8080", "--proxy-bypass-list=*.local", "--proxy-auto-detect",
        "--proxy-pac-url=http://pac/x.pac", "--disable-gpu"}},
      {{false, false, "", "", ""}, &empty, "", {}},
      {{false, false, "", "", ""}, nullptr, "", {}},
      {{true, false, "", "", ""}, &gpuOff, "renderer", {}},
  };
  for (const Case& c : cases) {
    auto app = framework::MakeRef<QuorlCefApp>(c.prefs, false);
    app->SetProxySettings(c.proxy);
    auto commandLine = framework::CommandLine::Create();
    // Only the browser process, with an empty process type, gets switches: the renderer case has
    // no-proxy and GPU-off set and still gets an empty command line.
    app->OnBeforeCommandLineProcessing(c.processType, commandLine);
    EXPECT_THAT(commandLine->GetArguments(), ElementsAreArray(c.arguments));
  }
}

TEST_F(QuorlCefAppTest, UncaughtExceptionIsLoggedWithItsStack) {
  Start(framework::MakeRef<QuorlCefApp>(nullptr, false));
  bridge_test::RendererLogCapture log;
  app_->OnUncaughtException(
      browser_, browser_->main_frame(), nullptr,
      framework::V8Exception::Create("ReferenceError: x is not defined",
                                     "https://static.quorl.invalid/app/app.js", 42, 7),
      framework::V8StackTrace::Create(
          {framework::V8StackFrame::Create("start", "https://static.quorl.invalid/app/app.js", 42, 7)}));
  // The exception line shows URL and line only, while each stack frame adds the column; a blank
  // line ends each block.
  EXPECT_EQ(log.Text(),
            "Uncaught javascript exception\n"
            "     ReferenceError: x is not defined (https://static.quorl.invalid/app/app.js:42)\n"
            "\n"
            "Javascript Stack\n"
            "          start (https://static.quorl.invalid/app/app.js:42:7)\n"
            "\n");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
