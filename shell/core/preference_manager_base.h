// Typed per-user preferences, grouped in sections.
//
// Values are bool, int, string or a fixed-size binary record. Every operation
// refuses (returns false, touches nothing) an empty section or name or a
// missing output; SetString also refuses an empty value, so an empty string
// can never be stored. A read that fails yields the given default.
#ifndef QUORL_SHELL_CORE_PREFERENCE_MANAGER_BASE_H_
#define QUORL_SHELL_CORE_PREFERENCE_MANAGER_BASE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "shell/core/window_placement.h"

namespace quorl_authoring_tool_shell::preferences {

class PreferenceManagerBase {
 public:
  virtual ~PreferenceManagerBase() = default;

  // True if read; on failure `out` = defaultValue and false. A bool or int
  // reads a 32-bit number (any non-zero value is true for a bool).
  virtual bool GetBool(const std::string& section, const std::string& name, bool* out, bool defaultValue) = 0;
  virtual bool GetInt(const std::string& section, const std::string& name, int* out, int defaultValue) = 0;
  // Reads string values only.
  virtual bool GetString(const std::string& section, const std::string& name, std::string* out,
                         const std::string& defaultValue) = 0;

  // True if written.
  virtual bool SetBool(const std::string& section, const std::string& name, bool value) = 0;
  virtual bool SetInt(const std::string& section, const std::string& name, int value) = 0;
  virtual bool SetString(const std::string& section, const std::string& name, const std::string& value) = 0;

  // Makes earlier writes durable; writes are durable when they return, so
  // stores of this kind have nothing left to do.
  virtual bool Flush() = 0;

  // The window placement record: GetBlob reads exactly kWindowPlacementSize
  // bytes (out->length is set to that size first); SetBlob stores data, whose
  // own length field must be that size.
  bool GetBlob(const std::string& section, const std::string& name, core::WindowPlacement* out);
  bool SetBlob(const std::string& section, const std::string& name, const core::WindowPlacement& data);

 protected:
  // Raw binary values of exactly `size` bytes, for GetBlob and SetBlob.
  virtual bool ReadBinary(const std::string& section, const std::string& name, std::size_t size,
                          std::vector<uint8_t>* out) = 0;
  virtual bool WriteBinary(const std::string& section, const std::string& name,
                           const std::vector<uint8_t>& data) = 0;
};

}  // namespace quorl_authoring_tool_shell::preferences

#endif  // QUORL_SHELL_CORE_PREFERENCE_MANAGER_BASE_H_
