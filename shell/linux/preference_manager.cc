/*
 * Reads and writes typed preferences as JSON value objects kept in a PreferenceFile. Every getter
 * goes through ReadValue, which loads the whole document and copies out the value at section/name.
 * DataOfKind then picks the single member that names the kind, and a dword read also accepts a
 * 4-byte binary. Every setter checks its names, then WriteValue wraps the data in a one-member
 * object and hands the update to the file. No document is cached between calls, so each call sees
 * what the file holds at that moment.
 */
#include "shell/linux/preference_manager.h"

#include <pwd.h>
#include <unistd.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace quorl_authoring_tool_shell::preferences {
namespace {

// Member names of a stored value object; each value holds exactly one of them.
constexpr char kDword[] = "dword";
constexpr char kString[] = "string";
constexpr char kBinary[] = "binary";

// Uses HOME when it is absolute, else the password entry for the real user id; empty when neither
// gives an absolute path, which DefaultFilePath turns into an empty file path.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  // Scratch space for the strings getpwuid_r fills into entry; a lookup that needs more fails and
  // yields an empty result.
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

// The data of a value object with exactly one member of the given kind.
const Json::Value* DataOfKind(const Json::Value& value, const char* kind) {
  // An extra member disqualifies the value: {"dword": 1, "string": "a"} yields nullptr, as does a
  // non-object.
  if (!value.isObject() || value.size() != 1) return nullptr;
  return value.find(kind, kind + std::strlen(kind));
}

bool DecodeBase64(const Json::Value& data, std::vector<uint8_t>* bytes) {
  if (!data.isString()) return false;
  // AbortOnBase64DecodingErrors makes a character outside the alphabet fail the whole read instead
  // of being skipped.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data.asString()),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  bytes->assign(decoded.decoded.begin(), decoded.decoded.end());
  return true;
}

// Getters use this; an invalid call returns false without writing *out, so the default is not
// applied either.
bool ArgumentsValid(const std::string& section, const std::string& name, const void* out) {
  return !section.empty() && !name.empty() && out != nullptr;
}

}  // namespace

PreferenceManager::PreferenceManager() : PreferenceManager(DefaultFilePath()) {}

PreferenceManager::PreferenceManager(std::string filePath) : file_(std::move(filePath)) {}

std::string PreferenceManager::DefaultFilePath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored.
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    config = home + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return config + "/Vexmoor/Studio/preferences.json";
}

bool PreferenceManager::ReadValue(const std::string& section, const std::string& name, Json::Value* value) {
  Json::Value root;
  // Each read loads the whole file; a load failure reads as a missing value, so callers fall back
  // to their defaults.
  if (!file_.Load(&root)) return false;
  const Json::Value* sectionValue = root.find(section.data(), section.data() + section.size());
  // A section that is not an object is treated as absent.
  if (sectionValue == nullptr || !sectionValue->isObject()) return false;
  const Json::Value* stored = sectionValue->find(name.data(), name.data() + name.size());
  if (stored == nullptr) return false;
  *value = *stored;
  return true;
}

bool PreferenceManager::ReadDword(const std::string& section, const std::string& name, uint32_t* out) {
  Json::Value value;
  if (!ReadValue(section, name, &value)) return false;
  if (const Json::Value* number = DataOfKind(value, kDword)) {
    // A number that fits 32 bits, signed or not.
    if (!number->isInt64() || (number->type() != Json::intValue && number->type() != Json::uintValue)) return false;
    Json::Int64 n = number->asInt64();
    // Both the signed and the unsigned 32-bit ranges pass: -1 becomes 0xFFFFFFFF here and GetInt
    // turns it back into -1, while 4294967296 is refused.
    if (n < INT32_MIN || n > static_cast<Json::Int64>(UINT32_MAX)) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  if (const Json::Value* data = DataOfKind(value, kBinary)) {
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(*data, &bytes) || bytes.size() != 4) return false;
    *out = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
  }
  return false;
}

bool PreferenceManager::GetBool(const std::string& section, const std::string& name, bool* out, bool defaultValue) {
  if (!ArgumentsValid(section, name, out)) return false;
  uint32_t stored = 0;
  // A missing, mistyped or out-of-range value sets the default and still returns false, so callers
  // can tell a stored value from a default.
  if (!ReadDword(section, name, &stored)) {
    *out = defaultValue;
    return false;
  }
  *out = stored != 0;
  return true;
}

bool PreferenceManager::GetInt(const std::string& section, const std::string& name, int* out, int defaultValue) {
  if (!ArgumentsValid(section, name, out)) return false;
  uint32_t stored = 0;
  if (!ReadDword(section, name, &stored)) {
    *out = defaultValue;
    return false;
  }
  *out = static_cast<int>(stored);
  return true;
}

bool PreferenceManager::GetString(const std::string& section, const std::string& name, std::string* out,
                                  const std::string& defaultValue) {
  if (!ArgumentsValid(section, name, out)) return false;
  Json::Value value;
  const Json::Value* text = nullptr;
  // A failed read leaves text null, which the check below turns into the default.
  if (ReadValue(section, name, &value)) text = DataOfKind(value, kString);
  if (text == nullptr || !text->isString()) {
    *out = defaultValue;
    return false;
  }
  *out = text->asString();
  return true;
}

bool PreferenceManager::ReadBinary(const std::string& section, const std::string& name, std::size_t size,
                                   std::vector<uint8_t>* out) {
  if (!ArgumentsValid(section, name, out)) return false;
  Json::Value value;
  if (!ReadValue(section, name, &value)) return false;
  const Json::Value* data = DataOfKind(value, kBinary);
  std::vector<uint8_t> bytes;
  // No default here: on a missing value, wrong kind, bad Base64 or a length other than size, *out
  // is left untouched.
  if (data == nullptr || !DecodeBase64(*data, &bytes) || bytes.size() != size) return false;
  *out = std::move(bytes);
  return true;
}

bool PreferenceManager::WriteValue(const std::string& section, const std::string& name, const char* kind,
                                   Json::Value data) {
  // Kept by value: a change that waits for the lock is applied again later.
  return file_.Update([section, name, kind, data = std::move(data)](Json::Value* root) {
    // The old value object is replaced whole, so a name that switches kind keeps no stale member
    // and still passes DataOfKind.
    Json::Value value(Json::objectValue);
    value[kind] = data;
    (*root)[section][name] = std::move(value);
    return true;
  });
}

bool PreferenceManager::SetBool(const std::string& section, const std::string& name, bool value) {
  if (section.empty() || name.empty()) return false;
  // Stored as UInt 0 or 1, so ReadDword's intValue/uintValue check accepts it.
  return WriteValue(section, name, kDword, Json::Value(Json::UInt(value ? 1 : 0)));
}

bool PreferenceManager::SetInt(const std::string& section, const std::string& name, int value) {
  if (section.empty() || name.empty()) return false;
  // Negative ints are stored as their unsigned bit pattern, e.g. -1 as 4294967295, which ReadDword
  // and GetInt map back to -1.
  return WriteValue(section, name, kDword, Json::Value(Json::UInt(static_cast<uint32_t>(value))));
}

bool PreferenceManager::SetString(const std::string& section, const std::string& name, const std::string& value) {
  // An empty string is refused rather than stored.
  if (section.empty() || name.empty() || value.empty()) return false;
  return WriteValue(section, name, kString, Json::Value(value));
}

bool PreferenceManager::WriteBinary(const std::string& section, const std::string& name,
                                    const std::vector<uint8_t>& data) {
  if (section.empty() || name.empty()) return false;
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  // Encoded with Qt's standard Base64 alphabet, the one DecodeBase64 reads back.
  return WriteValue(section, name, kBinary, Json::Value(bytes.toBase64().toStdString()));
}

// Returns true without touching the file; every setter has already handed its change to
// PreferenceFile::Update.
bool PreferenceManager::Flush() { return true; }

}  // namespace quorl_authoring_tool_shell::preferences
