// The per-user preference store: one JSON file,
// ${XDG_CONFIG_HOME:-~/.config}/Vexmoor/Studio/preferences.json, holding an
// object of sections whose values each name their kind:
//   { "Settings": { "devtools-port": { "dword": 9222 },
//                   "url": { "string": "https://..." } },
//     "WindowInfo": { "Main Window Placement": { "binary": "<base64>" } } }
// bool and int are stored as "dword" (a 32-bit number), strings as "string",
// records as "binary" (Base64). A bool or int read also accepts a 4-byte
// "binary"; a string read accepts only "string"; a record read only a
// "binary" of exactly the asked size. The object keeps no state of its own:
// every call reads (or, under a lock, rewrites) the file, so instances made
// anywhere see the same values.
#ifndef QUORL_SHELL_LINUX_PREFERENCE_MANAGER_H_
#define QUORL_SHELL_LINUX_PREFERENCE_MANAGER_H_

#include <json/value.h>

#include <string>

#include "shell/core/preference_manager_base.h"
#include "shell/linux/preference_file.h"

namespace quorl_authoring_tool_shell::preferences {

class PreferenceManager : public PreferenceManagerBase {
 public:
  // The user's preference file.
  PreferenceManager();
  // Another file (tests, tools).
  explicit PreferenceManager(std::string filePath);

  // ${XDG_CONFIG_HOME:-~/.config}/Vexmoor/Studio/preferences.json; empty when
  // the user has no home folder.
  static std::string DefaultFilePath();

  const std::string& FilePath() const { return file_.path(); }

  bool GetBool(const std::string& section, const std::string& name, bool* out, bool defaultValue) override;
  bool GetInt(const std::string& section, const std::string& name, int* out, int defaultValue) override;
  bool GetString(const std::string& section, const std::string& name, std::string* out,
                 const std::string& defaultValue) override;
  bool SetBool(const std::string& section, const std::string& name, bool value) override;
  bool SetInt(const std::string& section, const std::string& name, int value) override;
  bool SetString(const std::string& section, const std::string& name, const std::string& value) override;
  bool Flush() override;

 protected:
  bool ReadBinary(const std::string& section, const std::string& name, std::size_t size,
                  std::vector<uint8_t>* out) override;
  bool WriteBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& data) override;

 private:
  // The stored value object of section/name, or false when there is none.
  bool ReadValue(const std::string& section, const std::string& name, Json::Value* value);
  bool ReadDword(const std::string& section, const std::string& name, uint32_t* out);
  bool WriteValue(const std::string& section, const std::string& name, const char* kind, Json::Value data);

  PreferenceFile file_;
};

}  // namespace quorl_authoring_tool_shell::preferences

#endif  // QUORL_SHELL_LINUX_PREFERENCE_MANAGER_H_
