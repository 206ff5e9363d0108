/*
 * Stores the fixed-size window placement record as a raw binary preference. GetBlob and SetBlob
 * check their arguments and then call the subclass's ReadBinary and WriteBinary, so a preference
 * store only has to move byte vectors.
 */
#include "shell/core/preference_manager_base.h"

#include <cstring>

namespace quorl_authoring_tool_shell::preferences {

bool PreferenceManagerBase::GetBlob(const std::string& section, const std::string& name,
                                    core::WindowPlacement* out) {
  // out->length is set before the read is tried, so a failed read still leaves the record's length
  // field at kWindowPlacementSize.
  if (section.empty() || name.empty() || out == nullptr) return false;
  out->length = core::kWindowPlacementSize;
  std::vector<uint8_t> bytes;
  // A stored value of any other size is refused, so a short or stale record is never copied into
  // *out.
  if (!ReadBinary(section, name, core::kWindowPlacementSize, &bytes) || bytes.size() != core::kWindowPlacementSize) {
    return false;
  }
  // Copies over the whole record, including the length field just set, with the stored bytes.
  std::memcpy(out, bytes.data(), bytes.size());
  return true;
}

bool PreferenceManagerBase::SetBlob(const std::string& section, const std::string& name,
                                    const core::WindowPlacement& data) {
  if (section.empty() || name.empty() || data.length != core::kWindowPlacementSize) return false;
  const auto* begin = reinterpret_cast<const uint8_t*>(&data);
  // Stores sizeof(WindowPlacement) bytes, the record exactly as it lies in memory.
  return WriteBinary(section, name, std::vector<uint8_t>(begin, begin + sizeof(data)));
}

}  // namespace quorl_authoring_tool_shell::preferences
