// Routing of the main browser's requests: API routes for the main frame,
// local folders for registered sub-frames, nothing for anything else.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/cef_objects/api_router.h"
#include "shell/cef_objects/dialog_resource_handler.h"
#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/cef_objects/file_resource_handler.h"
#include "shell/cef_objects/preview_handler.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::RefPtr;
using framework::ResourceHandler;

// Is<T> is true only when the handler is non-null and its dynamic type is T or derives from T.
// Route returns null for a request it does not take, so Is<> reads as "routed to a handler of this
// kind", and a null result never reaches the cast.
template <class T>
bool Is(const RefPtr<ResourceHandler>& handler) {
  return handler && dynamic_cast<T*>(handler.get()) != nullptr;
}

// A handler that answers nothing, standing for the thumbnail route's.
class ThumbnailStandIn : public ResourceHandler {
 public:
  // All four overrides do nothing. The tests only compare this object's pointer with what Route
  // hands back and never drive it.
  bool ProcessRequest(RefPtr<framework::Request>, RefPtr<framework::Callback>) override { return false; }
  void GetResponseHeaders(RefPtr<framework::Response>, int64_t&, std::string&) override {}
  bool ReadResponse(void*, int, int&, RefPtr<framework::Callback>) override { return false; }
  void Cancel() override {}
};

// The router is built over a real FileIOManager and PlatformUtils and a registry sharing the same
// file manager. Two lambdas capture this, so a test can change the dialog path or the thumbnail
// handler after the router exists.
class ApiRouterTest : public ::testing::Test {
 protected:
  ApiRouterTest() {
    ApiRouteServices services;
    services.fileIOManager = files_;
    services.platformUtils = &platformUtils_;
    services.registry = &registry_;
    // Each call is counted and hands out the stored path once, leaving it empty. With
    // "/out/answer" stored, the first call returns it and a second call returns "". The dialog
    // test checks both the count of 2 and the emptied field.
    services.takeNextDialogPath = [this] {
      ++dialogPathTaken_;
      return std::exchange(nextDialogPath_, std::string());
    };
    // The factory returns whatever thumbnail_ holds at routing time. It is null until a test
    // assigns it, which is why the thumbnail URL is listed as not routed before the assignment.
    services.createThumbnailHandler = [this] { return thumbnail_; };
    router_ = std::make_unique<ApiRouter>(services);
    // The main frame sits on the static host. The sub-frame named "preview" loads a page under
    // /quorl/preview/, the folder the sub-frame tests map to disk.
    browser_ = framework_.AddBrowser(nullptr, "https://static.quorl.invalid/quorl/studio/index.html");
    preview_ = browser_->AddFrame("preview", "https://static.quorl.invalid/quorl/preview/blank.html");
  }

  // This wraps a bare URL in a plain request. Tests that need a document request with a resource
  // type call router_->Route themselves.
  RefPtr<ResourceHandler> Route(RefPtr<framework::Frame> frame, const std::string& url) {
    return router_->Route(frame, api_test::MakeRequest(url));
  }

  framework_double::FrameworkDouble framework_;
  test_support::ScopedTempDir dir_;
  RefPtr<file_io::FileIOManagerBase> files_{new FileIOManager()};
  PlatformUtils platformUtils_;
  // The registry is built from files_, so files_ must stay declared above it. Members are
  // initialized in declaration order.
  FrameRequestRegistry registry_{files_};
  std::string nextDialogPath_;
  int dialogPathTaken_ = 0;
  RefPtr<ResourceHandler> thumbnail_;
  std::unique_ptr<ApiRouter> router_;
  RefPtr<framework_double::DoubleBrowser> browser_;
  RefPtr<framework_double::DoubleFrame> preview_;
};

// Matching is exact and case-sensitive on the path. The host must be quorl-shell, and both http
// and https are accepted.
TEST_F(ApiRouterTest, MainFrameRequestsToTheShellHostGoToTheirApi) {
  auto main = browser_->main_frame();
  EXPECT_TRUE(Is<FileResourceHandler>(Route(main, "https://quorl-shell/api/file?method=exists&file=x")));
  EXPECT_TRUE(Is<FileResourceHandler>(Route(main, "http://quorl-shell/api/file")));
  EXPECT_TRUE(Is<DirectoryResourceHandler>(Route(main, "https://quorl-shell/api/directory?method=read")));
  EXPECT_TRUE(Is<PreviewHandler>(Route(main, "https://quorl-shell/api/browser?method=list")));
  EXPECT_TRUE(Is<DialogResourceHandler>(Route(main, "https://quorl-shell/api/dialog?mode=open")));
  // The list covers near misses of a route (a plural, a trailing slash, upper case), the bare
  // root, other hosts, text that is not a URL, and the thumbnail route while its factory still
  // yields null.
  const char* notRouted[] = {
      "https://quorl-shell/api/files",      "https://quorl-shell/api/file/",  "https://quorl-shell/API/file",
      "https://quorl-shell/",               "https://other-host/api/file",    "https://quorl-shell.invalid/api/file",
      "https://static.quorl.invalid/x.js",  "not a url",                      "https://quorl-shell/api/thumbnail",
  };
  // The URL is streamed into the failure message so a failing entry names itself.
  for (const char* url : notRouted) EXPECT_FALSE(Route(main, url)) << url;
  thumbnail_ = new ThumbnailStandIn();
  // Once a handler is set, the thumbnail route returns that very object, so the check compares
  // pointers.
  EXPECT_EQ(Route(main, "https://quorl-shell/api/thumbnail?w=1").get(), thumbnail_.get());
  // A request without a frame is not routed, even to a valid API path.
  EXPECT_FALSE(router_->Route(nullptr, api_test::MakeRequest("https://quorl-shell/api/file")));
}

TEST_F(ApiRouterTest, OnlyDialogRoutesTakeTheNextDialogPath) {
  auto main = browser_->main_frame();
  nextDialogPath_ = "/out/answer";
  // A file route must leave the pending dialog path untouched, so the counter stays at 0.
  Route(main, "https://quorl-shell/api/file?method=exists");
  EXPECT_EQ(dialogPathTaken_, 0);
  RefPtr<ResourceHandler> first = Route(main, "https://quorl-shell/api/dialog?mode=directory");
  // Each dialog route takes the path once. The second one gets the emptied value, so only the
  // first handler carries "/out/answer".
  RefPtr<ResourceHandler> second = Route(main, "https://quorl-shell/api/dialog?mode=directory");
  EXPECT_EQ(dialogPathTaken_, 2);
  EXPECT_EQ(nextDialogPath_, "");
  // The first request answers with the path at once, without any dialog.
  api_test::DrivenResponse r =
      api_test::Drive(framework_, first, api_test::MakeRequest("https://quorl-shell/api/dialog?mode=directory"));
  // The first handler answers 200 with the taken path as its body, without asking the file manager
  // for a dialog.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "/out/answer");
}

TEST_F(ApiRouterTest, StartedSubFramesAreServedFromTheirLocalFolder) {
  std::filesystem::create_directories(dir_.Child("site/img"));
  // The file name holds a space, and it is requested below as %20, so a match also shows the URL
  // path is decoded before lookup.
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("site/img/a b.png"), "PNG!"));
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("site/doc.html"), "<p>doc</p>"));
  const std::string image = "https://static.quorl.invalid/quorl/preview/img/a%20b.png";

  // The registration ties the frame's identifier, name and address to the site folder. Until the
  // frame is started, nothing is served from it.
  ASSERT_TRUE(registry_.Setup(MakeFrameRequestRegistration(preview_->GetIdentifier(), "preview", preview_->GetURL(),
                                                           dir_.Child("site"))));
  EXPECT_FALSE(Route(preview_, image)) << "stopped";
  ASSERT_TRUE(registry_.SetStarted("preview", true));
  // The part of the URL after the registered address's folder (…/quorl/preview/) is looked up
  // under site. Here "img/a%20b.png" becomes site/img/a b.png.
  RefPtr<ResourceHandler> handler = Route(preview_, image);
  ASSERT_TRUE(Is<FileResourceHandler>(handler));
  api_test::DrivenResponse r = api_test::Drive(framework_, handler, api_test::MakeRequest(image));
  EXPECT_EQ(r.status, 200);
  // The MIME type follows the .png extension.
  EXPECT_EQ(r.mimeType, "image/png");
  EXPECT_EQ(r.body, "PNG!");

  EXPECT_TRUE(Is<FileResourceHandler>(Route(preview_, "https://static.quorl.invalid/quorl/preview/doc.html")));
  // A query and fragment still give a file handler, so they play no part in finding the file.
  EXPECT_TRUE(Is<FileResourceHandler>(Route(preview_, "https://static.quorl.invalid/quorl/preview/doc.html?v=2#top")));
  // A missing file yields no handler at all, not a handler that answers 404.
  EXPECT_FALSE(Route(preview_, "https://static.quorl.invalid/quorl/preview/missing.png")) << "not on disk";
  EXPECT_FALSE(Route(preview_, "https://elsewhere.invalid/quorl/preview/doc.html")) << "another host";
  // The API belongs to the main frame: a sub-frame's request is not an API call.
  EXPECT_FALSE(Route(preview_, "https://quorl-shell/api/file?method=read&file=x"));
  // A frame inside the registered one is a frame of its own.
  auto nested = browser_->AddFrame("", "https://static.quorl.invalid/quorl/preview/inner.html", preview_);
  // The nested frame has an empty name and its own page, and its URL lies under the folder, yet it
  // gets nothing. Only the registered frame itself is served.
  EXPECT_FALSE(Route(nested, "https://static.quorl.invalid/quorl/preview/doc.html"));
  // The main frame's requests for the same URL are not served from the folder.
  EXPECT_FALSE(Route(browser_->main_frame(), "https://static.quorl.invalid/quorl/preview/doc.html"));

  // Stopping and restarting the frame toggles serving without registering again.
  ASSERT_TRUE(registry_.SetStarted("preview", false));
  EXPECT_FALSE(Route(preview_, image)) << "stopped again";
  ASSERT_TRUE(registry_.SetStarted("preview", true));
  // Clear drops the registration while the frame is still started, so afterwards even a started
  // frame gets nothing.
  registry_.Clear();
  EXPECT_FALSE(Route(preview_, image)) << "cleared";
}

// A frame whose address is about:srcdoc has no folder of its own at registration. Its folder is
// fixed later by the first document it loads.
TEST_F(ApiRouterTest, FrameRegisteredWithoutAnAddressTakesTheFolderOfItsFirstDocument) {
  std::filesystem::create_directories(dir_.Child("site/css"));
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("site/page.html"), "<p>page</p>"));
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("site/css/a.css"), "p{}"));
  const std::string base = "https://static.quorl.invalid/quorl/preview/";
  auto srcdoc = browser_->AddFrame("srcdoc-preview", "about:srcdoc", browser_->main_frame());
  ASSERT_TRUE(registry_.Setup(MakeFrameRequestRegistration(srcdoc->GetIdentifier(), "srcdoc-preview",
                                                           srcdoc->GetURL(), dir_.Child("site"))));
  ASSERT_TRUE(registry_.SetStarted("srcdoc-preview", true));
  // Only requests marked RT_SUB_FRAME count as documents here. Plain MakeRequest requests keep
  // their default type and cannot set the folder.
  auto document = [](const std::string& url) {
    auto request = api_test::MakeRequest(url);
    request->SetResourceType(framework::RT_SUB_FRAME);
    return request;
  };
  // Before any document has loaded, no folder is known, so even an existing file is refused.
  EXPECT_FALSE(Route(srcdoc, base + "css/a.css")) << "no address yet";
  // Its first document decides the folder; later documents elsewhere do not move it.
  EXPECT_TRUE(Is<FileResourceHandler>(router_->Route(srcdoc, document(base + "page.html"))));
  EXPECT_TRUE(Is<FileResourceHandler>(Route(srcdoc, base + "css/a.css")));
  // A later document in css/ is not served, and the folder stays at base, as the repeated
  // css/a.css check right after shows.
  EXPECT_FALSE(router_->Route(srcdoc, document(base + "css/page.html")));
  EXPECT_TRUE(Is<FileResourceHandler>(Route(srcdoc, base + "css/a.css")));
  // An about:blank document gets no handler either.
  EXPECT_FALSE(router_->Route(srcdoc, document("about:blank")));

  // A frame registered at a real address keeps that address's folder.
  ASSERT_TRUE(registry_.Setup(MakeFrameRequestRegistration(preview_->GetIdentifier(), "preview", preview_->GetURL(),
                                                           dir_.Child("site"))));
  ASSERT_TRUE(registry_.SetStarted("preview", true));
  // For a frame registered at a real address, a document from another folder gets nothing, and the
  // frame's folder is unchanged for the next request.
  EXPECT_FALSE(router_->Route(preview_, document("https://static.quorl.invalid/quorl/other/page.html")));
  EXPECT_TRUE(Is<FileResourceHandler>(Route(preview_, base + "css/a.css")));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
