// Listing a folder of 10 000 entries through /api/directory?method=read (the
// handler driven by the framework's own driver, JSON included) beside
// `ls -la` of the same folder, both read to the end.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/framework/resource_handler_driver.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/bench/api/bench_timing.h"
#include "tests/framework_double/framework_double.h"

namespace {

using namespace quorl_authoring_tool_shell;

// Percent-encodes every byte except ASCII letters, digits, '-', '_' and '.': "/tmp/a b" becomes
// "%2Ftmp%2Fa%20b". escaped holds '%', two hex digits and the terminating null.
std::string EncodePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Returns the number of bytes the command printed, or 0 if it could not be started. The output is
// thrown away, so only reading it to the end is timed.
size_t ReadCommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char buffer[65536];
  size_t total = 0;
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) total += n;
  pclose(pipe);
  return total;
}

}  // namespace

int main() {
  framework_double::FrameworkDouble framework;
  std::string folder = (std::filesystem::temp_directory_path() / "quorl-listing-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  const int kEntries = 10000;
  for (int i = 0; i < kEntries; ++i) {
    std::ofstream(folder + "/page-" + std::to_string(i) + ".html") << "<p>" << i << "</p>";
  }

  framework::RefPtr<file_io::FileIOManagerBase> files(new FileIOManager());
  PlatformUtils platformUtils;
  const std::string url = "https://quorl-shell/api/directory?method=read&path=" + EncodePath(folder);
  size_t jsonBytes = 0;
  // Each of the 15 runs builds a fresh handler and request, so nothing carries over between runs.
  // A non-200 status, or a body without "succeeded":true, ends the process with 1. jsonBytes keeps
  // the last run's size.
  auto api = bench::TimeRuns(15, [&] {
    framework::RefPtr<cef_objects::DirectoryResourceHandler> handler(
        new cef_objects::DirectoryResourceHandler(files, &platformUtils));
    auto request = framework::Request::Create();
    request->SetURL(url);
    auto result = framework_double::RunResourceHandler(handler, request);
    jsonBytes = result.body.size();
    if (result.status != 200 || result.body.find("\"succeeded\":true") == std::string::npos) {
      std::cerr << "listing failed: " << result.status << "\n";
      exit(1);
    }
  });
  size_t lsBytes = 0;
  // The same 15 runs for ls -la, keeping only the byte count of its text.
  auto ls = bench::TimeRuns(15, [&] { lsBytes = ReadCommandOutput("ls -la '" + folder + "'"); });
  // The folder is removed before printing; the times are already held in api and ls.
  std::filesystem::remove_all(folder);

  // For 15 sorted times, Percentile 0.5 gives index 0.5*14 + 0.5 = 7.5, truncated to 7: the true
  // median.
  const double apiMedian = bench::Percentile(api, 0.5);
  const double lsMedian = bench::Percentile(ls, 0.5);
  std::cout << "directory listing of " << kEntries << " entries (median of 15)\n"
            << "  /api/directory read: " << apiMedian << " ms (" << jsonBytes << " bytes of JSON)\n"
            << "  ls -la:              " << lsMedian << " ms (" << lsBytes << " bytes of text)\n"
            << "  ratio api / ls:      " << apiMedian / lsMedian << "\n";
  return 0;
}
