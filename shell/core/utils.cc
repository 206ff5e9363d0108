/*
 * Provides text, path, time and parsing helpers for the shell. UTF-8 input goes through one strict
 * decoder, DecodeUtf8, which FromUtf8, IsValidUtf8 and RedecodeUtf8 build on, while AppendUtf8
 * encodes for ToUtf8; in the converters, ill-formed input becomes U+FFFD instead of failing. The
 * public functions that write through a pointer return false or do nothing when that pointer is
 * null. JavaScript stack frames are formatted into one text block, which LogJavaScriptStack writes
 * as a single renderer error line.
 */
#include "shell/core/utils.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::core {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `text[*pos]` and advances `*pos`. Returns false for
// an ill-formed sequence, advancing past its maximal ill-formed prefix (at least
// one byte).
bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* codePoint) {
  // Bytes are read as unsigned so that the range checks below compare 0x80 to 0xFF correctly.
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  if (lead < 0x80) {
    *codePoint = lead;
    ++*pos;
    return true;
  }
  int length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0, C1 and F5 to FF never start a valid sequence, and a lone continuation byte is refused as a
  // lead. Example: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    ++*pos;
    return false;
  }
  size_t i = *pos + 1;
  // Only the second byte has a narrowed range; later bytes must be 80 to BF. On a bad byte *pos
  // stops at that byte, so it is decoded again as a new lead: E0 80 yields two failures.
  for (int n = 1; n < length; ++n, ++i) {
    if (i >= text.size()) {
      *pos = i;
      return false;
    }
    const unsigned char next = byte(i);
    const unsigned char min = n == 1 ? low : 0x80;
    const unsigned char max = n == 1 ? high : 0xBF;
    if (next < min || next > max) {
      *pos = i;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  *pos = i;
  *codePoint = value;
  return true;
}

// Expects at most U+10FFFF, which holds for everything DecodeUtf8 or the surrogate joining in
// ToUtf8 produces.
void AppendUtf8(char32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Only A to Z are folded; bytes above 0x7F are compared exactly.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

struct MimeTypeRow {
  const char* extension;
  const char* type;
};

// Searched in order, and the first case-insensitive match wins, so "JPG" and "jpeg" both give
// image/jpeg.
constexpr MimeTypeRow kMimeTypes[] = {
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"css", "text/css"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"js", "application/x-javascript"},
    {"json", "text/json"},
    {"txt", "text/plain"},
    {"xml", "text/xml"},
    {"mp3", "audio/x-mp3"},
    {"mid", "audio/mid"},
    {"wav", "audio/x-wav"},
    {"avi", "video/x-msvideo"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mp4", "video/mp4"},
    {"zip", "application/x-zip-compressed"},
};

// Indexed by tm_wday and tm_mon; FormatHttpDate checks both ranges before using them.
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr size_t kMaxStackFrameLineLength = 5000;

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600. A surrogate without its partner becomes U+FFFD.
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacementCharacter;
    }
    AppendUtf8(unit, &out);
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t codePoint;
    if (!DecodeUtf8(text, &pos, &codePoint)) codePoint = kReplacementCharacter;
    // Code points above the BMP are split back into a pair: U+1F600 gives D83D and DE00.
    if (codePoint >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(codePoint));
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  char32_t codePoint;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, &pos, &codePoint)) return false;
  }
  return true;
}

bool RedecodeUtf8(std::string* text) {
  // Only checks the bytes; the string itself is never changed.
  return text && IsValidUtf8(*text);
}

bool RedecodeUtf8(std::u16string* text) {
  if (!text) return false;
  std::string bytes;
  bytes.reserve(text->size());
  // Keeps only the low byte of each unit, taking the units as bytes that were each read as one
  // character, and replaces the text only if those bytes form valid UTF-8.
  for (char16_t unit : *text) bytes.push_back(static_cast<char>(unit & 0xFF));
  if (!IsValidUtf8(bytes)) return false;
  *text = FromUtf8(bytes);
  return true;
}

void ToForwardSlashes(std::string* text) {
  if (!text) return;
  for (char& c : *text) {
    if (c == '\\') c = '/';
  }
}

void ToBackslashes(std::string* text) {
  if (!text) return;
  for (char& c : *text) {
    if (c == '/') c = '\\';
  }
}

void ToPlatformSeparators(std::string* path) {}

// Takes the text after the last dot: "file.tar.gz" gives "gz", "dir.d" followed by the separator
// and "name" gives "" because the separator comes after the dot, and "name." gives "".
std::string GetExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  const size_t slash = path.rfind(kPathSeparator);
  if (slash != std::string_view::npos && slash > dot) return std::string();
  return std::string(path.substr(dot + 1));
}

bool GetMimeType(std::string_view extension, std::string* mimeType) {
  if (!mimeType || extension.empty()) return false;
  for (const MimeTypeRow& row : kMimeTypes) {
    if (EqualsIgnoringAsciiCase(extension, row.extension)) {
      *mimeType = row.type;
      return true;
    }
  }
  return false;
}

bool FormatHttpDate(int64_t secondsSince1970, std::string* out) {
  if (!out) return false;
  const time_t time = static_cast<time_t>(secondsSince1970);
  std::tm utc;
  // Refuses a value that time_t cannot hold, as well as a failed conversion.
  if (static_cast<int64_t>(time) != secondsSince1970 || !gmtime_r(&time, &utc)) return false;
  // Limiting the year to 0 through 9999 keeps %04d at four digits, so the text always fits the
  // buffer. Zero seconds formats as "Thu, 01 Jan 1970 00:00:00 GMT".
  if (utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mon < 0 || utc.tm_mon > 11 ||
      utc.tm_year + 1900LL < 0 || utc.tm_year + 1900LL > 9999) {
    return false;
  }
  char buffer[64];
  const int written =
      snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDayNames[utc.tm_wday],
               utc.tm_mday, kMonthNames[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
               utc.tm_sec);
  if (written <= 0 || written >= static_cast<int>(sizeof(buffer))) return false;
  out->assign(buffer, written);
  return true;
}

std::tm GetLocalTimeNow() {
  const time_t now = time(nullptr);
  // Zero-initialized, so a failed localtime_r returns an all-zero time.
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Accepts "true" or "false" in any ASCII case; for anything else *value is left unchanged.
bool ParseBool(std::string_view text, bool* value) {
  if (!value) return false;
  if (EqualsIgnoringAsciiCase(text, "true")) {
    *value = true;
    return true;
  }
  if (EqualsIgnoringAsciiCase(text, "false")) {
    *value = false;
    return true;
  }
  return false;
}

// Pairs with an empty key or an empty value are dropped, and a repeated key keeps its first value,
// so "a=1&b=&a=2" gives only a=1. Pairs are added to whatever the map already holds.
void ParseQueryString(std::string_view text, std::map<std::string, std::string>* pairs) {
  if (!pairs) return;
  std::string key;
  std::string value;
  bool inValue = false;
  const auto endPair = [&]() {
    if (!key.empty() && !value.empty()) pairs->emplace(key, value);  // keeps a first value
    key.clear();
    value.clear();
    inValue = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The last character is handled here: it joins the value only while a value is being read, and
    // the pair is closed.
    if (i + 1 == text.size()) {
      if (c != '&' && inValue) value.push_back(c);
      endPair();
    } else if (c == '=') {
      inValue = true;
    } else if (c == '&') {
      endPair();
    } else {
      (inValue ? value : key).push_back(c);
    }
  }
}

// Empty fields are kept: "a,,b" gives "a", "", "b" and "a," gives "a", "". Empty text gives no
// pieces at all.
void Split(std::string_view text, char delimiter, std::vector<std::string>* pieces) {
  if (!pieces) return;
  pieces->clear();
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      pieces->emplace_back(text.substr(start));
      return;
    }
    pieces->emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Unlike Split, pieces are appended without clearing, the quote characters stay in the pieces, and
// empty text still adds one empty piece.
void SplitOutsideQuotes(std::string_view text, char delimiter, std::vector<std::string>* pieces) {
  if (!pieces) return;
  bool insideQuotes = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      insideQuotes = !insideQuotes;
    } else if (text[i] == delimiter && !insideQuotes) {
      pieces->emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces->emplace_back(text.substr(start));
}

void Trim(std::string* text, bool trimStart, bool trimEnd, std::string_view characters) {
  if (!text) return;
  // The end is trimmed first; if every character is in the set, the end pass clears the whole
  // string.
  if (trimEnd) {
    const size_t last = text->find_last_not_of(characters);
    text->erase(last == std::string::npos ? 0 : last + 1);
  }
  if (trimStart) {
    const size_t first = text->find_first_not_of(characters);
    text->erase(0, first == std::string::npos ? text->size() : first);
  }
}

bool ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
  if (!text) return false;
  // Empty text succeeds before `from` is checked, so only a non-empty text with an empty `from`
  // fails.
  if (text->empty()) return true;
  if (from.empty()) return false;
  std::string result;
  size_t start = 0;
  while (true) {
    // Matches are found left to right without overlap: replacing "aa" with "b" in "aaa" gives
    // "ba".
    const size_t found = text->find(from, start);
    if (found == std::string::npos) break;
    result.append(*text, start, found - start);
    result.append(to);
    start = found + from.size();
  }
  // When nothing matched, start is still 0 and the text is left as it was.
  if (start == 0) return true;
  result.append(*text, start, std::string::npos);
  *text = std::move(result);
  return true;
}

// Accepts an optional leading minus, at most one dot anywhere and digits only, so "5.", ".5" and
// "-.5" pass while "1-2" and "1.2.3" fail.
bool IsNumberText(std::string_view text) {
  if (text.empty() || text == "-" || text == "." || text == "-.") return false;
  bool seenDot = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      if (i != 0) return false;
    } else if (c == '.') {
      if (seenDot) return false;
      seenDot = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

double ParseDecimal(std::string_view text, int* decimals) {
  if (decimals) {
    // Counts the characters after the first dot: "3.250" gives 3 and "7" gives 0.
    const size_t dot = text.find('.');
    *decimals = dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  }
  if (text.empty()) return 0;
  // Numbers use "." whatever the process locale says (Qt sets it from the
  // environment).
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // strtod_l needs a NUL-terminated string, which a string_view does not promise.
  const std::string copy(text);  // terminated
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::string FormatJavaScriptStack(const std::vector<JavaScriptStackFrame>& frames) {
  if (frames.empty()) return std::string();
  std::string text = "Javascript Stack\n";
  // Invalid frames still count toward the kMaxJavaScriptStackFrames cap.
  const size_t count = std::min(frames.size(), kMaxJavaScriptStackFrames);
  for (size_t i = 0; i < count; ++i) {
    const JavaScriptStackFrame& frame = frames[i];
    if (!frame.valid) {
      text += "Invalid stack frame encountered!\n";
      continue;
    }
    std::string line = "          " + frame.function + " (" +
                       (frame.script.empty() ? std::string("unavailable") : frame.script) + ":" +
                       std::to_string(frame.line) + ":" + std::to_string(frame.column) + ")";
    // Each frame line is bounded; a cut never splits a UTF-8 sequence and the
    // line keeps its line end.
    if (line.size() + 1 > kMaxStackFrameLineLength - 1) {
      // A line longer than 4998 bytes is cut to at most 4998 bytes, backing up over UTF-8
      // continuation bytes so that the cut lands on a lead byte. With the newline, it is at most
      // 4999 bytes.
      size_t cut = kMaxStackFrameLineLength - 2;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line.resize(cut);
    }
    text += line;
    text += '\n';
  }
  return text;
}

void LogJavaScriptStack(const std::vector<JavaScriptStackFrame>& frames) {
  const std::string text = FormatJavaScriptStack(frames);
  // Nothing is logged for an empty frame list.
  if (text.empty()) return;
  QLOG_RENDERER(ERROR) << text;
}

}  // namespace quorl_authoring_tool_shell::core
