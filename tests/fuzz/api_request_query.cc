// Query strings of /api/file, /api/directory and /api/browser requests from
// arbitrary bytes: parsing, method matching and path decoding never crash,
// and decoded paths never hold a NUL byte. Only ProcessRequest runs, so
// nothing touches the file system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/cef_objects/api_path_text.h"
#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/cef_objects/file_resource_handler.h"
#include "shell/cef_objects/preview_handler.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "shell/core/utils.h"

namespace {

using namespace quorl_authoring_tool_shell;

void Check(bool condition) {
  if (!condition) abort();
}

class NullCallback : public framework::Callback {
 public:
  void Continue() override {}
  void Cancel() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static framework::RefPtr<file_io::FileIOManagerBase> files(new FileIOManager());
  static PlatformUtils platformUtils;
  const std::string query(reinterpret_cast<const char*>(data), size);
  framework::RefPtr<framework::Callback> callback(new NullCallback());

  for (const char* path : {"/api/file?", "/api/directory?", "/api/browser?"}) {
    auto request = framework::Request::Create();
    request->SetURL(std::string("https://quorl-shell") + path + query);
    framework::RefPtr<framework::ResourceHandler> handler;
    if (path[5] == 'f') handler = new cef_objects::FileResourceHandler(files, &platformUtils);
    if (path[5] == 'd') handler = new cef_objects::DirectoryResourceHandler(files, &platformUtils);
    if (path[5] == 'b') handler = new cef_objects::PreviewHandler(nullptr, files, &platformUtils);
    handler->ProcessRequest(request, callback);
  }

  cef_objects::QueryParameters parameters;
  auto request = framework::Request::Create();
  request->SetURL("https://quorl-shell/api/file?" + query);
  if (cef_objects::ParseRequestQuery(request, &parameters)) {
    for (const auto& [key, value] : parameters) {
      std::string decoded = value;
      cef_objects::NormalizeRequestPath(&platformUtils, &decoded);
      Check(decoded.find('\0') == std::string::npos);
      Check(decoded.size() <= value.size());
      // Every name has one text form, which is UTF-8 and names it again.
      const std::string text = cef_objects::PathToApiText(value);
      Check(core::IsValidUtf8(text));
      Check(cef_objects::ApiTextToPath(text) == value);
    }
  }
  return 0;
}
