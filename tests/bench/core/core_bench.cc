// Cost of a log statement (written, and below the threshold) and of the query
// parser on a typical local API query.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include <map>
#include <string>

#include "shell/core/logging.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::core {
namespace {

// A fresh folder for the log file, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorl-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_LogLineWritten(benchmark::State& state) {
  TempFolder folder;
  // A large bound, so that truncation does not enter the measurement.
  InitLoggingWithOptions("browser", LOG_INFO, 1 << 30, folder.path());
  int i = 0;
  for (auto _ : state) QLOG(INFO) << "Reading file " << "/home/user/site/index.html" << " chunk " << i++;
  ShutdownLogging();
}
BENCHMARK(BM_LogLineWritten);

void BM_LogLineBelowThreshold(benchmark::State& state) {
  TempFolder folder;
  InitLoggingWithOptions("browser", LOG_ERROR, kDefaultMaximumLogSize, folder.path());
  int i = 0;
  for (auto _ : state) QLOG(INFO) << "Reading file " << "/home/user/site/index.html" << " chunk " << i++;
  ShutdownLogging();
}
BENCHMARK(BM_LogLineBelowThreshold);

void BM_ParseQueryString(benchmark::State& state) {
  const std::string query =
      "method=read&path=%2Fhome%2Fuser%2Fsite%2Fimages%2Fphoto%20one.png&offset=0&length=65536";
  for (auto _ : state) {
    std::map<std::string, std::string> pairs;
    ParseQueryString(query, &pairs);
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(BM_ParseQueryString);

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
