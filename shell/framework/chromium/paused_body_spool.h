// Takes long request bodies out of the protocol stream as they arrive.
//
// Chromium hands a paused request's body inline, twice: as text ("postData")
// and as Base64 ("postDataEntries"), so a large upload would be held several
// times over while the message is read and parsed. This filter sits between
// the pipe and the message parser. In a "Fetch.requestPaused" message it
// keeps bodies up to |inline_limit| as they are; a longer body is decoded
// into a new file in |folder| while it arrives, "postData" becomes "" and the
// entries become [{"file": "<path>", "size": <bytes>}]. Every other message
// passes unchanged. The file belongs to whoever handles the request.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAUSED_BODY_SPOOL_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAUSED_BODY_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorl_authoring_tool_shell::framework::chromium {

// Bodies longer than this (as Base64 text) go to a file.
inline constexpr size_t kInlineBodyLimit = 8 * 1024 * 1024;

class PausedBodySpool {
 public:
  PausedBodySpool(std::string folder, size_t inline_limit);
  ~PausedBodySpool();
  PausedBodySpool(const PausedBodySpool&) = delete;
  PausedBodySpool& operator=(const PausedBodySpool&) = delete;

  // Adds the next |size| bytes of the message being received to *message,
  // less what is spooled.
  void Feed(const char* data, size_t size, std::string* message);
  // The message is complete; the filter is ready for the next one.
  void Finish(std::string* message);

 private:
  enum class Mode { kUndecided, kPassThrough, kScanning };
  enum class Value { kNone, kPostData, kEntries };

  void Scan(char c, std::string* message);
  void ScanEntries(char c);
  void DecodeBase64(char c);
  void Spill();
  void WriteDecoded(const char* data, size_t size);
  void EndEntries(std::string* message);
  void Reset();

  const std::string folder_;
  const size_t inline_limit_;

  // Everything about the message being received.
  struct State {
    Mode mode_ = Mode::kUndecided;
    std::string head_;  // the message's first bytes while undecided

    // JSON text state outside the captured values.
    bool in_string_ = false;
    bool escape_ = false;
    std::string string_;       // the current string, while it is short enough to be a key
    bool string_long_ = false;
    std::string last_string_;  // the string just ended (a key if ':' follows)
    bool after_string_ = false;
    std::string key_;          // the key whose value comes next
    bool awaiting_value_ = false;

    Value value_ = Value::kNone;
    // "postData": its text while short enough.
    std::string post_data_;
    bool post_data_long_ = false;
    // "postDataEntries": its text while short enough, the decoded bytes.
    std::string entries_text_;
    int entries_depth_ = 0;
    bool entries_in_string_ = false;
    bool entries_escape_ = false;
    std::string entries_string_;
    bool entries_after_string_ = false;
    std::string entries_last_string_;
    bool in_bytes_ = false;  // inside a "bytes" value
    bool bytes_key_next_ = false;
    uint32_t quad_ = 0;
    int quad_count_ = 0;
    int padding_ = 0;
    std::string decoded_;  // decoded bytes while not spilled
    bool spilled_ = false;
    bool spill_failed_ = false;
    bool broken_ = false;  // the Base64 could not be decoded: the body is dropped
    int file_ = -1;
    std::string path_;
    uint64_t size_ = 0;
  };
  State s_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAUSED_BODY_SPOOL_H_
