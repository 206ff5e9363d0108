#include "shell/framework/chromium/chromium_switches.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "shell/framework/chromium/chromium_process.h"

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

bool Has(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

bool HasPrefix(const std::vector<std::string>& args, const std::string& prefix) {
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

TEST(ChromiumSwitchesTest, LaunchSettingsBecomeTheirSwitches) {
  struct Case {
    const char* name;
    void (*set)(ChromiumLaunchSettings*);
    std::vector<std::string> present;
    std::vector<std::string> absent_prefixes;
  };
  const Case cases[] = {
      {"defaults: pipe only, no port", [](ChromiumLaunchSettings*) {},
       {"--remote-debugging-pipe", "--user-data-dir=/tmp/profile", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--app=data:text/html,"},
       {"--remote-debugging-port", "--remote-allow-origins", "--headless"}},
      {"settings switches are passed on",
       [](ChromiumLaunchSettings* s) { s->settings_switches = {"--no-sandbox", "--accept-lang=de-DE,de"}; },
       {"--no-sandbox", "--accept-lang=de-DE,de"}, {}},
      {"a port that is not opened lets no origin in",
       [](ChromiumLaunchSettings* s) { s->remote_debugging_port = 9222; }, {}, {"--remote-allow-origins"}},
      {"the developer port lets its own tools window in",
       [](ChromiumLaunchSettings* s) {
         s->remote_debugging_port = 9222;
         s->open_remote_debugging_port = true;
       },
       {"--remote-allow-origins=http://127.0.0.1:9222"}, {}},
      {"headless instance", [](ChromiumLaunchSettings* s) { s->headless = true; },
       {"--headless=new", "data:text/html,"}, {"--app=", "--class="}},
      {"application switches keep or gain their dashes",
       [](ChromiumLaunchSettings* s) { s->extra_switches = {"disable-gpu", "--proxy-pac-url=x"}; },
       {"--disable-gpu", "--proxy-pac-url=x"}, {}},
  };
  for (const Case& c : cases) {
    ChromiumLaunchSettings settings;
    settings.binary = "/bin/chromium";
    settings.user_data_dir = "/tmp/profile";
    c.set(&settings);
    std::vector<std::string> args = BuildChromiumArguments(settings);
    EXPECT_EQ(args.front(), "/bin/chromium") << c.name;
    EXPECT_EQ(args.back().find("data:text/html,") != std::string::npos, true) << c.name;
    for (const std::string& p : c.present) EXPECT_TRUE(Has(args, p)) << c.name << ": " << p;
    for (const std::string& p : c.absent_prefixes) EXPECT_FALSE(HasPrefix(args, p)) << c.name << ": " << p;
  }
}

TEST(ChromiumRuntimeTest, MissingAndUnusableRuntimesAreTold) {
  char plain[] = "/tmp/quorl-plain-file-XXXXXX";
  int fd = mkstemp(plain);
  ASSERT_GE(fd, 0);
  close(fd);
  chmod(plain, 0600);
  EXPECT_EQ(CheckChromiumRuntime("/nonexistent/chromium"), LaunchStatus::kRuntimeMissing);
  EXPECT_EQ(CheckChromiumRuntime(""), LaunchStatus::kRuntimeMissing);
  EXPECT_EQ(CheckChromiumRuntime(plain), LaunchStatus::kRuntimeUnusable);  // not executable
  EXPECT_EQ(CheckChromiumRuntime("/tmp"), LaunchStatus::kRuntimeUnusable);  // a folder
  EXPECT_EQ(CheckChromiumRuntime("/bin/sh"), LaunchStatus::kOk);
  unlink(plain);
}

TEST(ChromiumRuntimeTest, LaunchReportsAnExecutableThatCannotRun) {
  // A file marked executable that is no program: exec fails, which is reported
  // as an unusable runtime rather than a started browser.
  char path[] = "/tmp/quorl-not-a-program-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x7f" "ELF-broken", 11), 11);
  close(fd);
  chmod(path, 0700);
  ChromiumLaunchSettings settings;
  settings.binary = path;
  settings.user_data_dir = "/tmp";
  ChromiumProcess process;
  EXPECT_EQ(process.Launch(settings), LaunchStatus::kRuntimeUnusable);
  EXPECT_FALSE(process.running());
  unlink(path);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
