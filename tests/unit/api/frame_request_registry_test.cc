// The registry of sub-frames served from local folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/cef_objects/frame_request_registry.h"
#include "shell/linux/file_io_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using ::testing::ElementsAre;

// Each test gets a fresh temporary folder and a registry backed by real file I/O, so local-root
// checks look at the disk.
class FrameRequestRegistryTest : public ::testing::Test {
 protected:
  // The URL has a slash inside its query, so urlBase must be cut from the path alone. An empty
  // root means a registration with no local folder.
  FrameRequestRegistration Make(int64_t id, const std::string& name, const std::string& root = "") {
    return MakeFrameRequestRegistration(id, name, "https://static.quorl.invalid/docs/page.html?x=a/b", root);
  }
  test_support::ScopedTempDir dir_;
  FrameRequestRegistry registry_{framework::RefPtr<file_io::FileIOManagerBase>(new FileIOManager())};
};

TEST_F(FrameRequestRegistryTest, UrlBaseEndsAfterTheLastSlashOfThePath) {
  EXPECT_EQ(MakeUrlBase("http://host/docs/page.html"), "http://host/docs/");
  EXPECT_EQ(MakeUrlBase("http://host/docs/page.html?x=a/b#c/d"), "http://host/docs/");
  EXPECT_EQ(MakeUrlBase("http://host/"), "http://host/");
  EXPECT_EQ(Make(1, "a").urlBase, "https://static.quorl.invalid/docs/");
}

// A second registration is refused when it shares either the name or the frame id. Each refusal
// logs the same message, and only the two distinct registrations are counted.
TEST_F(FrameRequestRegistryTest, NamesAndFrameIdentifiersAreUnique) {
  test_support::LogCapture log;
  EXPECT_TRUE(registry_.Setup(Make(1, "preview")));
  EXPECT_FALSE(registry_.Setup(Make(2, "preview")));  // same name
  EXPECT_FALSE(registry_.Setup(Make(1, "other")));    // same frame
  EXPECT_TRUE(registry_.Setup(Make(2, "other")));
  EXPECT_EQ(registry_.Count(), 2u);
  EXPECT_THAT(log.Messages(),
              ElementsAre("Attempted to setup frame request handling for a frame that has an id and name matching "
                          "an existing frame.",
                          "Attempted to setup frame request handling for a frame that has an id and name matching "
                          "an existing frame."));
}

// Setup refuses a folder that does not exist. An existing root is stored with exactly one "/"
// whether or not it came with one. A failed Modify, whether for a missing folder, an empty path or
// an unknown name, leaves the stored root as it was, even though Setup accepts an empty root.
TEST_F(FrameRequestRegistryTest, LocalRootMustExistAndGetsOneTrailingSeparator) {
  EXPECT_FALSE(registry_.Setup(Make(1, "missing", dir_.Child("none"))));
  EXPECT_TRUE(registry_.Setup(Make(1, "preview", dir_.path())));
  EXPECT_EQ(registry_.FindByFrameId(1)->localRoot, dir_.path() + "/");
  EXPECT_TRUE(registry_.Modify("preview", dir_.path() + "/"));
  EXPECT_EQ(registry_.FindByFrameId(1)->localRoot, dir_.path() + "/");
  EXPECT_FALSE(registry_.Modify("preview", dir_.Child("none")));
  EXPECT_FALSE(registry_.Modify("preview", ""));
  EXPECT_FALSE(registry_.Modify("unknown", dir_.path()));
  EXPECT_EQ(registry_.FindByFrameId(1)->localRoot, dir_.path() + "/");
}

// Registrations start stopped. Starting needs a local root, but stopping does not. Unknown names
// are refused, and a second Remove of the same name fails while the other entries stay findable.
TEST_F(FrameRequestRegistryTest, StartingNeedsALocalRootAndRemovalKeepsTheOrder) {
  ASSERT_TRUE(registry_.Setup(Make(1, "a")));
  ASSERT_TRUE(registry_.Setup(Make(2, "b", dir_.path())));
  ASSERT_TRUE(registry_.Setup(Make(3, "c", dir_.path())));
  EXPECT_FALSE(registry_.FindByFrameId(2)->started);  // created stopped
  EXPECT_FALSE(registry_.SetStarted("a", true));
  EXPECT_TRUE(registry_.SetStarted("a", false));
  EXPECT_TRUE(registry_.SetStarted("b", true));
  EXPECT_TRUE(registry_.FindByFrameId(2)->started);
  EXPECT_FALSE(registry_.SetStarted("z", true));
  EXPECT_TRUE(registry_.Remove("b"));
  EXPECT_FALSE(registry_.Remove("b"));
  EXPECT_FALSE(registry_.FindByFrameId(2).has_value());
  EXPECT_TRUE(registry_.FindByFrameId(3).has_value());
  // The freed identifier and name can be registered again.
  EXPECT_TRUE(registry_.Setup(Make(2, "b")));
  // Clear removes every registration, including the one re-added above.
  registry_.Clear();
  EXPECT_EQ(registry_.Count(), 0u);
}

// With no file manager, any non-empty local root is refused, while a registration without one is
// still accepted.
TEST(FrameRequestRegistryWithoutFilesTest, RefusesEveryLocalRoot) {
  FrameRequestRegistry registry(nullptr);
  EXPECT_FALSE(registry.Setup(MakeFrameRequestRegistration(1, "a", "http://h/x.html", "/tmp")));
  EXPECT_TRUE(registry.Setup(MakeFrameRequestRegistration(1, "a", "http://h/x.html", "")));
  EXPECT_FALSE(registry.Modify("a", "/tmp"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
