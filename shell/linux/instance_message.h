// The message a second launch sends to the running instance over the local
// socket: optional copy-data records (data kind, byte count, bytes) followed by a
// request to come to the front. A template path travels as data kind 1 with the
// path in UTF-16LE and its terminating NUL, (characters + 1) * 2 bytes.
//
// Wire format, all integers little-endian:
//   'C' <uint32 data kind> <uint32 byte count> <byte count bytes>   copy data
//   'F'                                                            come to front
// The receiver answers 'A' once it has acted on the front request.
#ifndef QUORL_SHELL_LINUX_INSTANCE_MESSAGE_H_
#define QUORL_SHELL_LINUX_INSTANCE_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell {

inline constexpr uint32_t kTemplateDataKind = 1;
inline constexpr char kCopyDataCommand = 'C';
inline constexpr char kFrontCommand = 'F';
inline constexpr char kAcknowledgement = 'A';
// Largest copy-data record accepted; a longer one ends the connection.
inline constexpr uint32_t kMaxCopyDataBytes = 65536;
// Most copy-data records accepted on one connection.
inline constexpr int kMaxCopyDataRecords = 16;

// The copy-data record that carries a template path.
std::string EncodeTemplateRecord(const std::string& templatePath);
std::string EncodeFrontRequest();

// What the main window's copy-data handling accepts: data kind 1 and a non-empty
// payload; the path is the UTF-16LE text up to its first NUL (or the whole
// payload). Anything else yields nothing.
std::optional<std::string> TemplatePathFromCopyData(uint32_t dataKind, const uint8_t* data,
                                                    size_t size);

// Reads the stream of one connection as its bytes arrive.
class InstanceMessageReader {
 public:
  enum class Status {
    kNeedMore,        // everything so far was well-formed; more may follow
    kFrontRequested,  // the front request arrived: the message is complete
    kError,           // malformed or too large: drop the connection
  };

  // Consumes `bytes`. Each complete copy-data record is validated with
  // TemplatePathFromCopyData; accepted paths are appended to `templates`.
  // After kFrontRequested or kError further input is refused (kError).
  Status Feed(std::string_view bytes, std::vector<std::string>* templates);

 private:
  std::string pending_;
  int records_ = 0;
  bool finished_ = false;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_INSTANCE_MESSAGE_H_
