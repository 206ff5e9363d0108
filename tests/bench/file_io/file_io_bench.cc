// Archive building and folder listing, each beside its reference tool run on
// the same files in the same process run: the "zip" command for 100 MB of
// files, and "ls -la" for a folder of 10 000 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shell/framework/ref_counted.h"
#include "shell/linux/file_io_manager.h"

namespace quorl_authoring_tool_shell {
namespace {

constexpr int kArchiveFiles = 100;
constexpr size_t kArchiveFileSize = 1 << 20;  // 100 files of 1 MiB
constexpr int kListingEntries = 10000;

// Files made once per run in a private folder, removed at exit.
struct Fixture {
  std::string folder;
  std::vector<file_io::ArchiveEntry> entries;
  // One manager shared by every benchmark. The destructor releases its estimate resources before
  // the folder is removed.
  framework::RefPtr<FileIOManager> io{new FileIOManager()};

  // Builds everything once: 100 archive files of 1 MiB under archive/ and 10 000 one-byte files
  // under listing/.
  Fixture() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/file_io_bench_XXXXXX";
    folder = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder + "/archive");
    std::filesystem::create_directories(folder + "/listing");
    // Fixed seed 7, so the random half of the files has the same bytes on every run.
    std::mt19937 random(7);
    std::string bytes(kArchiveFileSize, '\0');
    for (int i = 0; i < kArchiveFiles; ++i) {
      // Half the files are random (incompressible), half are repetitive text.
      for (size_t k = 0; k < bytes.size(); ++k) {
        // Odd i takes random bytes, even i the repeated text.
        bytes[k] = i % 2 ? static_cast<char>(random()) : "<p>Quorl studio page text</p>\n"[k % 29];
      }
      std::string path = folder + "/archive/f" + std::to_string(i) + ".bin";
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      file_io::ArchiveEntry entry;
      entry.sourceType = file_io::kFileSource;
      entry.sourcePath = path;
      // destinationName keeps the archive/ prefix, matching the names that zip -r archive stores
      // in the reference.
      entry.destinationName = "archive/f" + std::to_string(i) + ".bin";
      entries.push_back(entry);
    }
    for (int i = 0; i < kListingEntries; ++i) {
      std::ofstream(folder + "/listing/entry" + std::to_string(i) + ".html") << "x";
    }
  }
  ~Fixture() {
    io->ReleaseEstimateResources();
    std::filesystem::remove_all(folder);
  }
};

// A function-local static, built on first use inside a benchmark function before its timed loop
// starts, and destroyed at program exit.
Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

// Any nonzero exit status marks the benchmark as skipped, with the command as the message.
void Run(const std::string& command, benchmark::State& state) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

void BM_ZipFilesIntoFile(benchmark::State& state) {
  Fixture& files = Files();
  std::string archive = files.folder + "/out.zip";
  for (auto _ : state) {
    uint64_t raw = 0, zipped = 0;
    // The archive is removed inside the timed loop, so every iteration writes a fresh file and the
    // remove is counted too.
    if (!files.io->ZipFiles(files.entries, archive, &raw, &zipped)) state.SkipWithError("ZipFiles failed");
    std::filesystem::remove(archive);
  }
  // Counted as input bytes: 100 x 1 048 576 = 104 857 600 per iteration, so the rate is of raw
  // input rather than archive size.
  state.SetBytesProcessed(state.iterations() * kArchiveFiles * static_cast<int64_t>(kArchiveFileSize));
}

void BM_ZipSizeEstimate(benchmark::State& state) {
  Fixture& files = Files();
  for (auto _ : state) {
    uint64_t raw = 0, zipped = 0;
    // The same entries with an empty destination path, timed apart from BM_ZipFilesIntoFile.
    if (!files.io->ZipFiles(files.entries, "", &raw, &zipped)) state.SkipWithError("ZipFiles failed");
  }
  state.SetBytesProcessed(state.iterations() * kArchiveFiles * static_cast<int64_t>(kArchiveFileSize));
}

void BM_ZipCommandReference(benchmark::State& state) {
  Fixture& files = Files();
  // -q is quiet, -r recursive, and -X leaves out extra file attributes. Removing ref.zip inside
  // the command makes each iteration build the archive from nothing.
  std::string command = "cd '" + files.folder + "' && zip -q -r -X ref.zip archive && rm ref.zip";
  for (auto _ : state) Run(command, state);
  state.SetBytesProcessed(state.iterations() * kArchiveFiles * static_cast<int64_t>(kArchiveFileSize));
}

void BM_ReadDirectory(benchmark::State& state) {
  Fixture& files = Files();
  for (auto _ : state) {
    std::deque<file_io::DirectoryEntry> entries;
    bool timedOut = false;
    // Only the entry count is checked: anything other than 10 000 marks the run skipped. timedOut
    // is not read.
    files.io->ReadDirectory(files.folder + "/listing", 0, "", &entries, files.io->GetClockMilliseconds(), &timedOut);
    if (entries.size() != kListingEntries) state.SkipWithError("listing incomplete");
  }
}

void BM_LsReference(benchmark::State& state) {
  Fixture& files = Files();
  // Output goes to /dev/null, so only listing and formatting are timed.
  std::string command = "ls -la '" + files.folder + "/listing' > /dev/null";
  for (auto _ : state) Run(command, state);
}

// Real time in milliseconds, because zip and ls run in child processes whose work the benchmark's
// own CPU clock does not count.
BENCHMARK(BM_ZipFilesIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipSizeEstimate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipCommandReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LsReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorl_authoring_tool_shell
