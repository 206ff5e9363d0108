// Whatever lies in the preference file, reading it yields values or defaults:
// the reader never throws, crashes or reads out of bounds.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/linux/preference_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorl_authoring_tool_shell::preferences::PreferenceManager;
  static const std::string path = [] {
    const char* base = getenv("TMPDIR");
    std::string p = std::string(base && *base ? base : "/tmp") + "/quorl-fuzz-preferences-XXXXXX";
    int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    return p;
  }();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  PreferenceManager prefs(path);
  std::string text;
  bool flag = false;
  int number = 0;
  prefs.GetString("Settings", "url", &text, "default");
  prefs.GetBool("Settings", "verbose-logging", &flag, false);
  prefs.GetInt("WindowInfo", "x", &number, 0);
  return 0;
}
