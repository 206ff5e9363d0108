/*
 * Table-driven tests fix the exact behaviour of the string, number, MIME type, path, HTTP date,
 * boolean and UTF-8/UTF-16 helpers from shell/core/utils.h. Each test loops over a case table and
 * uses SCOPED_TRACE so that a failure names its input. Several tests preset the output to a
 * sentinel, which shows whether a helper writes its output or leaves it alone. The cases serve as
 * the helpers' specification, covering empty input, duplicates and ill-formed text.
 */
#include "shell/core/utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace quorl_authoring_tool_shell::core {
namespace {

using ::testing::ElementsAreArray;
using Pairs = std::map<std::string, std::string>;
using Pieces = std::vector<std::string>;

// The cases show the parser's rules: a pair needs both a key and a value, the first occurrence of
// a repeated key wins, empty segments between ampersands are skipped, and values are kept
// literally with no percent or plus decoding.
TEST(UtilsTest, ParseQueryString) {
  const struct {
    const char* text;
    Pairs expected;
  } cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1&", {{"a", "1"}}},
      {"a=&b=2", {{"b", "2"}}},
      {"x=1&x=2", {{"x", "1"}}},
      {"", {}},
      {"a", {}},
      {"a=", {}},
      {"=1&b=2", {{"b", "2"}}},
      {"a=1=2&b=x", {{"a", "12"}, {"b", "x"}}},      // a second "=" in a value is dropped
      {"path=C%3A%5Cx+y&m=read", {{"path", "C%3A%5Cx+y"}, {"m", "read"}}},  // literal
      {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
      {"k=v&z", {{"k", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Pairs pairs;
    ParseQueryString(c.text, &pairs);
    EXPECT_EQ(pairs, c.expected);
  }
  // A key already in the map is not overwritten, so "a" keeps "old" while the new key "b" is still
  // added.
  Pairs existing = {{"a", "old"}};
  ParseQueryString("a=new&b=1", &existing);
  EXPECT_EQ(existing, (Pairs{{"a", "old"}, {"b", "1"}}));
}

// Split clears the output first, so the "stale" preset must vanish. Empty text gives no pieces,
// adjacent or trailing separators give empty pieces, and quotes get no special treatment.
TEST(UtilsTest, Split) {
  const struct {
    const char* text;
    Pieces expected;
  } cases[] = {
      {"a,,b,", {"a", "", "b", ""}},
      {"", {}},
      {",", {"", ""}},
      {"abc", {"abc"}},
      {"\"a,b\",c", {"\"a", "b\"", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Pieces pieces = {"stale"};
    Split(c.text, ',', &pieces);
    EXPECT_EQ(pieces, c.expected);
  }
}

// Unlike Split, a separator inside double quotes does not split and the quotes stay in the piece.
// Empty text gives one empty piece, and an unclosed quote carries the rest of the text into a
// single piece.
TEST(UtilsTest, SplitOutsideQuotes) {
  const struct {
    const char* text;
    Pieces expected;
  } cases[] = {
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
      {"a,b,", {"a", "b", ""}},
      {"\"unclosed,x", {"\"unclosed,x"}},
      {"\"\",\"x\"\"y,z\",w", {"\"\"", "\"x\"\"y,z\"", "w"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Pieces pieces;
    SplitOutsideQuotes(c.text, ',', &pieces);
    EXPECT_EQ(pieces, c.expected);
  }
  // SplitOutsideQuotes appends to the vector rather than clearing it, as the preset "first" shows.
  Pieces appended = {"first"};
  SplitOutsideQuotes("x y", ' ', &appended);
  EXPECT_EQ(appended, (Pieces{"first", "x", "y"}));
}

// IsNumberText accepts only an optional minus, digits and at most one dot, with at least one
// digit; exponents, spaces, suffixes and a second sign fail. ParseDecimal still returns a value
// for rejected text, reading the numeric prefix with exponent and leading space accepted. Its
// decimal count is every character after the first dot, so "10.250px" gives 10.25 with 5 and
// "1.2.3" gives 1.2 with 3.
TEST(UtilsTest, NumberText) {
  const struct {
    const char* text;
    bool number;
    double value;
    int decimals;
  } cases[] = {
      {"-1.5", true, -1.5, 1},  {"1-", false, 1, 0},     {"1.2.3", false, 1.2, 3},
      {".", false, 0, 0},       {"-", false, 0, 0},      {"-.", false, 0, 0},
      {"", false, 0, 0},        {"12", true, 12, 0},     {".5", true, 0.5, 1},
      {"-.25", true, -0.25, 2}, {"5.", true, 5, 0},      {"1e3", false, 1000, 0},
      {" 1", false, 1, 0},      {"10.250px", false, 10.25, 5}, {"0042", true, 42, 0},
      {"--1", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsNumberText(c.text), c.number);
    // The preset of -1 proves that ParseDecimal writes the count even for text that is not a
    // number.
    int decimals = -1;
    EXPECT_DOUBLE_EQ(ParseDecimal(c.text, &decimals), c.value);
    EXPECT_EQ(decimals, c.decimals);
  }
}

// The lookup ignores letter case, takes the extension without its dot and matches whole extensions
// only, so "pn" and ".png" miss.
TEST(UtilsTest, MimeTypes) {
  const struct {
    const char* extension;
    const char* type;  // null: not in the table
  } cases[] = {
      {"PNG", "image/png"},   {"png", "image/png"},   {"Jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},  {"htm", "text/html"},   {"js", "application/x-javascript"},
      {"json", "text/json"},  {"svg", "image/svg+xml"}, {"zip", "application/x-zip-compressed"},
      {"mpeg", "video/mpeg"}, {"mid", "audio/mid"},   {"webp", nullptr},
      {"", nullptr},          {".png", nullptr},      {"pn", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    // The preset shows that a miss leaves the output string untouched.
    std::string type = "unchanged";
    EXPECT_EQ(GetMimeType(c.extension, &type), c.type != nullptr);
    EXPECT_EQ(type, c.type ? c.type : "unchanged");
  }
  // A null output fails even for an extension the table knows.
  EXPECT_FALSE(GetMimeType("png", nullptr));
}

// The extension is the text after the last dot of the final path component, in its stored case. A
// dot in a folder name or a trailing dot gives an empty result, while a leading dot counts, so
// ".hidden" gives "hidden".
TEST(UtilsTest, Extensions) {
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/a/b/photo.PNG", "PNG"}, {"archive.tar.gz", "gz"}, {"/a/b/noext", ""},
      {"/a.d/readme", ""},       {"file.", ""},            {"/a/.hidden", "hidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
  }
}

// Times are seconds from the epoch, and negative times are included. The largest case still
// formats, while one second more fails, as does INT64_MAX, and then no text is checked.
TEST(UtilsTest, HttpDates) {
  const struct {
    int64_t time;
    const char* text;  // null: fails
  } cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
      {253402300799, "Fri, 31 Dec 9999 23:59:59 GMT"},
      {253402300800, nullptr},
      {INT64_MAX, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    std::string text;
    EXPECT_EQ(FormatHttpDate(c.time, &text), c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(text, c.text);
    }
  }
}

// Only the words true and false parse, in any letter case; digits, extra characters and
// surrounding space fail.
TEST(UtilsTest, ParseBool) {
  const struct {
    const char* text;
    bool parsed;
    bool value;
  } cases[] = {{"true", true, true}, {"TRUE", true, true},  {"False", true, false},
               {"", false, false},   {"1", false, false},   {"truex", false, false},
               {" true", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from the opposite of the expected value means that a successful parse must actually
    // write the result.
    bool value = !c.value;
    EXPECT_EQ(ParseBool(c.text, &value), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The two flags choose which ends lose characters from the given set, and text made only of those
// characters becomes empty.
TEST(UtilsTest, TrimAndReplace) {
  const struct {
    const char* text;
    bool start, end;
    const char* expected;
  } trims[] = {{"  x y \t", true, true, "x y"}, {"  x  ", true, false, "x  "},
               {"  x  ", false, true, "  x"},   {"   ", true, true, ""},
               {"", true, true, ""},            {"x", true, true, "x"}};
  for (const auto& c : trims) {
    std::string text = c.text;
    Trim(&text, c.start, c.end, " \t");
    EXPECT_EQ(text, c.expected) << "'" << c.text << "'";
  }

  // Replacement runs left to right without rescanning the inserted text, so replacing "a" with
  // "aa" in "aaa" gives six letters instead of looping. An empty search string fails on non-empty
  // text but succeeds on empty text, and text with no match still returns true.
  const struct {
    const char* text;
    const char* from;
    const char* to;
    bool result;
    const char* expected;
  } replaces[] = {
      {"aaa", "a", "aa", true, "aaaaaa"}, {"a.b.c", ".", "", true, "abc"},
      {"abc", "", "x", false, "abc"},      {"", "", "x", true, ""},
      {"abab", "ab", "b", true, "bb"},     {"xyz", "q", "r", true, "xyz"},
  };
  for (const auto& c : replaces) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(&text, c.from, c.to), c.result);
    EXPECT_EQ(text, c.expected);
  }
  // A null target string fails.
  EXPECT_FALSE(ReplaceAll(nullptr, "a", "b"));
}

TEST(UtilsTest, Utf8AndUtf16) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const std::u16string wide = u"a\u00E9\u20AC\U0001F600";
  // The sample covers characters of one to four UTF-8 bytes; the last one needs a surrogate pair
  // in UTF-16.
  EXPECT_EQ(FromUtf8(text), wide);
  EXPECT_EQ(ToUtf8(wide), text);
  EXPECT_EQ(FromUtf8(""), u"");
  EXPECT_EQ(ToUtf8(u""), "");
  // Ill-formed input becomes U+FFFD instead of failing or vanishing.
  const struct {
    std::string bytes;
    std::u16string expected;
  } invalid[] = {
      {"\xFF", u"\uFFFD"},                  {"a\xC3", u"a\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, {"\xE2\x82x", u"\uFFFDx"},
  };
  // Each ill-formed input turns into the number of replacement characters its row gives, and
  // IsValidUtf8 rejects every one of them.
  for (const auto& c : invalid) {
    EXPECT_EQ(FromUtf8(c.bytes), c.expected);
    EXPECT_FALSE(IsValidUtf8(c.bytes));
  }
  // A lone high surrogate becomes the three-byte UTF-8 form of U+FFFD, and the character after it
  // survives.
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

// The UTF-16 overload reads each unit as one byte and, when the bytes form valid UTF-8, decodes
// them and returns true; otherwise it returns false and leaves the text as it was.
TEST(UtilsTest, RedecodeUtf8) {
  // Characters that each carry one byte of UTF-8.
  std::u16string carried = u"caf\u00C3\u00A9";
  EXPECT_TRUE(RedecodeUtf8(&carried));
  EXPECT_EQ(carried, u"caf\u00E9");
  std::u16string latin1 = u"caf\u00E9";
  EXPECT_FALSE(RedecodeUtf8(&latin1));
  EXPECT_EQ(latin1, u"caf\u00E9") << "left as it was";

  // The byte-string overload changes nothing: it returns true for valid UTF-8 and false for
  // anything else.
  std::string bytes = "caf\xC3\xA9";
  EXPECT_TRUE(RedecodeUtf8(&bytes));
  EXPECT_EQ(bytes, "caf\xC3\xA9");
  std::string notUtf8 = "caf\xE9";
  EXPECT_FALSE(RedecodeUtf8(&notUtf8));
  EXPECT_EQ(notUtf8, "caf\xE9");
}

TEST(UtilsTest, Slashes) {
  std::string text = "a\\b/c";
  ToForwardSlashes(&text);
  EXPECT_EQ(text, "a/b/c");
  ToBackslashes(&text);
  EXPECT_EQ(text, "a\\b\\c");
  std::string path = "/x/a\\b";
  ToPlatformSeparators(&path);
  EXPECT_EQ(path, "/x/a\\b") << "a backslash is a file-name character here";
}

// An empty frame list gives an empty string, while 25 frames are cut to a heading line plus 20
// frame lines.
TEST(UtilsTest, JavaScriptStackText) {
  EXPECT_EQ(FormatJavaScriptStack({}), "");
  std::vector<JavaScriptStackFrame> frames(25, {"f", "s.js", 1, 2, true});
  const std::string text = FormatJavaScriptStack(frames);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21) << "heading plus at most 20 frames";

  // A frame line is bounded and keeps its line end.
  const std::string longName(6000, 'n');
  const std::string bounded = FormatJavaScriptStack({{longName, "s.js", 1, 1, true}});
  // The frame line is everything after the heading's newline.
  const std::string line = bounded.substr(bounded.find('\n') + 1);
  EXPECT_LT(line.size(), 5000u);
  EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
