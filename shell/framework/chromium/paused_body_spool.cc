/*
 * Filters one protocol message at a time as its bytes arrive. Feed decides from the first bytes
 * whether the message is a paused request, then runs a character-level JSON scanner (Scan) that
 * copies text to the message while it watches for keys. A "postData" string value is held aside,
 * and dropped when it grows too long. A "postDataEntries" array is captured whole by ScanEntries:
 * its "bytes" strings are Base64-decoded by DecodeBase64 and WriteDecoded, and Spill moves them to
 * a file once the text outgrows the limit. EndEntries writes either the captured text or a file
 * reference, and Finish or Reset must run between messages because all progress lives in s_.
 */
#include "shell/framework/chromium/paused_body_spool.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "shell/core/file_replace.h"
#include "shell/core/logging.h"
#include "shell/framework/base64.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Only messages whose text begins with exactly these 31 bytes are scanned; a message with another
// key first passes through unchanged.
constexpr std::string_view kPausedPrefix = R"({"method":"Fetch.requestPaused")";
// A string longer than this cannot be a key of interest, so only this much of each string is kept.
constexpr size_t kKeyLimit = 32;
// Once spilled, decoded bytes are written to the file in batches of 1 MiB.
constexpr size_t kWriteBuffer = 1 << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

PausedBodySpool::PausedBodySpool(std::string folder, size_t inline_limit)
    : folder_(std::move(folder)), inline_limit_(inline_limit) {}

PausedBodySpool::~PausedBodySpool() { Reset(); }

// Runs when a message ends and on destruction; a file still open means the entries never ended, so
// the file is removed rather than left behind. Assigning a fresh State returns mode_ to undecided
// for the next message.
void PausedBodySpool::Reset() {
  if (s_.file_ >= 0) {
    close(s_.file_);
    unlink(s_.path_.c_str());  // a message cut short: nobody gets this file
  }
  s_ = State();
}

// Hands back whatever a captured value still held, so the message text stays whole for the parser
// to reject, then clears the state.
void PausedBodySpool::Finish(std::string* message) {
  if (s_.value_ != Value::kNone) {
    // The message ended inside a body: it is unreadable anyway.
    if (s_.value_ == Value::kEntries && !s_.spilled_) message->append(s_.entries_text_);
    if (s_.value_ == Value::kPostData && !s_.post_data_long_) message->append(s_.post_data_);
  }
  Reset();
}

void PausedBodySpool::Feed(const char* data, size_t size, std::string* message) {
  size_t i = 0;
  // Only the bytes still missing from the prefix are taken first. Example: with 10 bytes already
  // in the message, take is at most 21. If they match the prefix so far, the mode stays undecided;
  // once all 31 match, scanning starts at the next byte.
  if (s_.mode_ == Mode::kUndecided) {
    const size_t had = message->size();
    const size_t take = std::min(size, kPausedPrefix.size() > had ? kPausedPrefix.size() - had : 0);
    message->append(data, take);
    i = take;
    const size_t known = std::min(message->size(), kPausedPrefix.size());
    if (message->compare(0, known, kPausedPrefix.substr(0, known)) != 0) {
      s_.mode_ = Mode::kPassThrough;
    } else if (known == kPausedPrefix.size()) {
      s_.mode_ = Mode::kScanning;
      s_.after_string_ = true;  // just after the method's value
      s_.last_string_ = "Fetch.requestPaused";
    }
  }
  // Pass-through messages, and ones still undecided, get the rest of the chunk appended as is.
  if (s_.mode_ != Mode::kScanning) {
    message->append(data + i, size - i);
    return;
  }
  for (; i < size; ++i) {
    const char c = data[i];
    if (s_.value_ == Value::kNone) {
      Scan(c, message);
      continue;
    }
    // Inside postData every character, escapes included, is kept verbatim until the unescaped
    // closing quote. The opening quote is already in the message, so a long body leaves "" behind.
    if (s_.value_ == Value::kPostData) {
      if (s_.escape_) {
        s_.escape_ = false;
      } else if (c == '\\') {
        s_.escape_ = true;
      } else if (c == '"') {
        if (!s_.post_data_long_) message->append(s_.post_data_);
        message->push_back('"');
        s_.post_data_.clear();
        s_.value_ = Value::kNone;
        continue;
      }
      if (!s_.post_data_long_) {
        s_.post_data_.push_back(c);
        // Past the limit the held text is dropped and its memory released; later characters are
        // only watched for the closing quote.
        if (s_.post_data_.size() > inline_limit_) {
          s_.post_data_long_ = true;
          std::string().swap(s_.post_data_);
        }
      }
      continue;
    }
    // The entries scanner sees the closing bracket itself, which brings the depth to 0.
    ScanEntries(c);
    if (s_.value_ == Value::kEntries && s_.entries_depth_ == 0) EndEntries(message);
  }
}

// Every character goes to the message; the postDataEntries bracket is taken back below. A string
// becomes a key candidate only if it closes unescaped within 32 characters and ':' follows it.
void PausedBodySpool::Scan(char c, std::string* message) {
  message->push_back(c);
  if (s_.in_string_) {
    if (s_.escape_) {
      s_.escape_ = false;
      s_.string_long_ = true;  // keys carry no escapes
    } else if (c == '\\') {
      s_.escape_ = true;
    } else if (c == '"') {
      s_.in_string_ = false;
      s_.after_string_ = true;
      s_.last_string_ = s_.string_long_ ? std::string() : s_.string_;
    } else if (!s_.string_long_) {
      if (s_.string_.size() < kKeyLimit)
        s_.string_.push_back(c);
      else
        s_.string_long_ = true;
    }
    return;
  }
  if (IsSpace(c)) return;
  if (s_.after_string_) {
    s_.after_string_ = false;
    if (c == ':') {
      s_.key_ = s_.last_string_;
      s_.awaiting_value_ = true;
      return;
    }
  }
  // Only the first non-space character after a key decides whether its value is captured; any
  // other value is scanned as ordinary JSON.
  if (s_.awaiting_value_) {
    s_.awaiting_value_ = false;
    if (s_.key_ == "postData" && c == '"') {
      s_.value_ = Value::kPostData;
      s_.escape_ = false;
      s_.post_data_long_ = false;
      return;
    }
    if (s_.key_ == "postDataEntries" && c == '[') {
      message->pop_back();  // the entries are written whole at their end
      s_.value_ = Value::kEntries;
      s_.entries_text_ = "[";
      s_.entries_depth_ = 1;
      return;
    }
  }
  if (c == '"') {
    s_.in_string_ = true;
    s_.escape_ = false;
    s_.string_.clear();
    s_.string_long_ = false;
  }
}

// Tracks the array's own nesting, strings and keys, so brackets inside strings are not counted and
// only a string directly after a "bytes" key is decoded.
void PausedBodySpool::ScanEntries(char c) {
  if (!s_.spilled_) s_.entries_text_.push_back(c);
  if (s_.entries_in_string_) {
    if (s_.in_bytes_) {
      if (s_.entries_escape_) {
        s_.entries_escape_ = false;
        // JSON allows an escaped slash, and the slash is a Base64 digit; no other escape can occur
        // in Base64.
        if (c == '/')
          DecodeBase64(c);
        else
          s_.broken_ = true;
      } else if (c == '\\') {
        s_.entries_escape_ = true;
      } else if (c == '"') {
        s_.entries_in_string_ = false;
        s_.in_bytes_ = false;
        // Base64 whose length is not a multiple of 4 leaves a partial quad here.
        if (s_.quad_count_ != 0) s_.broken_ = true;
      } else {
        DecodeBase64(c);
      }
      // Spilling is tested only inside bytes, where the text grows. Once it fails, it is not
      // retried for this message.
      if (!s_.spilled_ && !s_.spill_failed_ && s_.entries_text_.size() > inline_limit_) Spill();
      return;
    }
    if (s_.entries_escape_) {
      s_.entries_escape_ = false;
    } else if (c == '\\') {
      s_.entries_escape_ = true;
    } else if (c == '"') {
      s_.entries_in_string_ = false;
      s_.entries_after_string_ = true;
      s_.entries_last_string_ = s_.entries_string_;
    } else if (s_.entries_string_.size() < kKeyLimit) {
      s_.entries_string_.push_back(c);
    }
    return;
  }
  if (IsSpace(c)) return;
  if (s_.entries_after_string_) {
    s_.entries_after_string_ = false;
    if (c == ':') {
      // The next string value is decoded only when this key is "bytes"; any non-string value
      // clears the flag.
      s_.bytes_key_next_ = s_.entries_last_string_ == "bytes";
      return;
    }
  }
  if (c == '"') {
    s_.entries_in_string_ = true;
    s_.entries_escape_ = false;
    s_.entries_string_.clear();
    if (s_.bytes_key_next_) {
      s_.in_bytes_ = true;
      s_.quad_ = 0;
      s_.quad_count_ = 0;
      s_.padding_ = 0;
    }
    s_.bytes_key_next_ = false;
    return;
  }
  s_.bytes_key_next_ = false;
  if (c == '[' || c == '{') {
    ++s_.entries_depth_;
  } else if (c == ']' || c == '}') {
    --s_.entries_depth_;
  }
}

// Accumulates six bits per digit into quad_ and emits three bytes per four digits, fewer when
// padded. Example: digits 16, 16 and then two '=' give quad_ 0x410000 with padding 2, so one byte,
// 0x41, is written. A digit after '=', or a third '=', marks the body broken.
void PausedBodySpool::DecodeBase64(char c) {
  int v = 0;
  if (c == '=') {
    ++s_.padding_;
  } else {
    v = Base64DigitValue(c);
    if (v < 0 || s_.padding_ > 0) {
      s_.broken_ = true;
      return;
    }
  }
  s_.quad_ = (s_.quad_ << 6) | static_cast<uint32_t>(v);
  if (++s_.quad_count_ < 4) return;
  const char bytes[3] = {static_cast<char>(s_.quad_ >> 16), static_cast<char>(s_.quad_ >> 8),
                         static_cast<char>(s_.quad_)};
  if (s_.padding_ > 2) s_.broken_ = true;
  WriteDecoded(bytes, static_cast<size_t>(3 - std::min(s_.padding_, 2)));
  s_.quad_ = 0;
  s_.quad_count_ = 0;
}

// Decoded bytes are counted in size_ for the file reference. Before a spill they stay in decoded_,
// so Spill can write what came first.
void PausedBodySpool::WriteDecoded(const char* data, size_t size) {
  s_.decoded_.append(data, size);
  s_.size_ += size;
  if (s_.spilled_ && s_.decoded_.size() >= kWriteBuffer) {
    if (!file_io::WriteFully(s_.file_, s_.decoded_.data(), s_.decoded_.size())) s_.broken_ = true;
    s_.decoded_.clear();
  }
}

void PausedBodySpool::Spill() {
  std::string path = folder_ + "/upload-XXXXXX";
  // mkostemp replaces the XXXXXX with a unique name; O_CLOEXEC keeps the descriptor out of
  // processes started later.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    s_.spill_failed_ = true;  // held in memory instead, as before
    QLOG(WARNING) << "Cannot keep a request body in " << folder_ << ": " << strerror(errno);
    return;
  }
  s_.file_ = fd;
  s_.path_ = path;
  s_.spilled_ = true;
  // From here on the entries are not kept as text; EndEntries writes their replacement.
  std::string().swap(s_.entries_text_);
  if (!file_io::WriteFully(s_.file_, s_.decoded_.data(), s_.decoded_.size())) s_.broken_ = true;
  s_.decoded_.clear();
}

void PausedBodySpool::EndEntries(std::string* message) {
  // A close error can mean buffered data never reached the file, so it counts as broken too. A
  // broken body is deleted and replaced by an empty array, so the request proceeds with no body.
  if (s_.spilled_) {
    if (!s_.decoded_.empty() && !file_io::WriteFully(s_.file_, s_.decoded_.data(), s_.decoded_.size())) s_.broken_ = true;
    if (close(s_.file_) != 0) s_.broken_ = true;
    s_.file_ = -1;
    if (s_.broken_) {
      QLOG(ERROR) << "A request body could not be kept; the request gets none";
      unlink(s_.path_.c_str());
      message->append("[]");
    } else {
      message->append("[{\"file\":" + JsonQuoted(s_.path_) + ",\"size\":" + std::to_string(s_.size_) + "}]");
    }
  } else {
    message->append(s_.entries_text_);
  }
  // The entries state is cleared so that a later postDataEntries in the same message starts
  // afresh.
  std::string().swap(s_.entries_text_);
  std::string().swap(s_.decoded_);
  s_.value_ = Value::kNone;
  s_.spilled_ = false;
  s_.spill_failed_ = false;
  s_.broken_ = false;
  s_.size_ = 0;
  s_.path_.clear();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
