#include "shell/linux/instance_message.h"

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell {

namespace {

void AppendUint32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t ReadUint32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::string EncodeTemplateRecord(const std::string& templatePath) {
  const std::u16string wide = core::FromUtf8(templatePath);
  std::string record(1, kCopyDataCommand);
  AppendUint32(&record, kTemplateDataKind);
  AppendUint32(&record, static_cast<uint32_t>((wide.size() + 1) * 2));
  for (char16_t unit : wide) {
    record.push_back(static_cast<char>(unit & 0xFF));
    record.push_back(static_cast<char>(unit >> 8));
  }
  record.append(2, '\0');
  return record;
}

std::string EncodeFrontRequest() { return std::string(1, kFrontCommand); }

std::optional<std::string> TemplatePathFromCopyData(uint32_t dataKind, const uint8_t* data,
                                                    size_t size) {
  if (dataKind != kTemplateDataKind || size == 0 || data == nullptr) return std::nullopt;
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return core::ToUtf8(wide);
}

InstanceMessageReader::Status InstanceMessageReader::Feed(std::string_view bytes,
                                                          std::vector<std::string>* templates) {
  if (finished_) return Status::kError;
  pending_.append(bytes);
  size_t offset = 0;
  Status status = Status::kNeedMore;
  while (offset < pending_.size()) {
    const char command = pending_[offset];
    if (command == kFrontCommand) {
      ++offset;
      status = Status::kFrontRequested;
      finished_ = true;
      if (offset != pending_.size()) status = Status::kError;  // nothing may follow
      break;
    }
    if (command != kCopyDataCommand || records_ >= kMaxCopyDataRecords) {
      status = Status::kError;
      finished_ = true;
      break;
    }
    if (pending_.size() - offset < 9) break;
    const uint32_t kind = ReadUint32(pending_, offset + 1);
    const uint32_t count = ReadUint32(pending_, offset + 5);
    if (count > kMaxCopyDataBytes) {
      status = Status::kError;
      finished_ = true;
      break;
    }
    if (pending_.size() - offset - 9 < count) break;
    const auto* payload = reinterpret_cast<const uint8_t*>(pending_.data() + offset + 9);
    if (auto path = TemplatePathFromCopyData(kind, count ? payload : nullptr, count)) {
      if (templates) templates->push_back(std::move(*path));
    }
    ++records_;
    offset += 9 + count;
  }
  pending_.erase(0, offset);
  if (finished_) pending_.clear();
  return status;
}

}  // namespace quorl_authoring_tool_shell
