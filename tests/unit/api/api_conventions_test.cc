// Request parsing and response conventions shared by the local API handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include "shell/cef_objects/api_path_text.h"
#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/json_text.h"
#include "shell/cef_objects/response_buffer.h"
#include "shell/core/utils.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using ::testing::Contains;

// Each value goes through JsonObjectText and back through jsoncpp, so an equal string shows the
// escaping kept every byte. The NUL value is built with its length 8, since a plain literal would
// stop at the NUL.
TEST(JsonTextTest, EveryStringIsEscapedAndParsesBackToItsValue) {
  const std::string values[] = {
      "plain", "quote\"inside", "back\\slash", "tab\tnew\nline\x01", std::string("nul\0byte", 8), "caf\xc3\xa9",
  };
  for (const std::string& value : values) {
    std::string text = JsonObjectText().AddString("name", value).Finish();
    Json::Value parsed;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) << text;
    EXPECT_EQ(parsed["name"].asString(), value) << text;
  }
  // AddRaw inserts its text unquoted, and fields follow in the order added.
  EXPECT_EQ(JsonObjectText().AddString("a", "x").AddRaw("b", "[]").Finish(), "{\"a\":\"x\",\"b\":[]}");
  // The outcome is the string "false", not a JSON boolean.
  EXPECT_EQ(OutcomeJson(false), "{\"success\":\"false\"}");
  // Bytes that are not UTF-8 still give valid JSON (the replacement character).
  EXPECT_EQ(JsonQuote("a\xff"), "\"a\\ufffd\"");
}

// A 10-byte body read 4 bytes at a time comes out as 4, 4 and 2; the next Read returns false,
// which ends the loop.
TEST(ResponseBufferTest, HandsOutTheBodyInPiecesThenReportsTheEnd) {
  ResponseBuffer buffer;
  buffer.SetText("0123456789");
  char out[4];
  int read = -1;
  std::string got;
  std::vector<int> sizes;
  while (buffer.Read(out, 4, &read)) {
    sizes.push_back(read);
    got.append(out, read);
  }
  EXPECT_EQ(sizes, (std::vector<int>{4, 4, 2}));
  EXPECT_EQ(got, "0123456789");
  EXPECT_FALSE(buffer.Read(out, 0, &read));
  // SetText starts a new body from its first byte.
  buffer.SetText("ab");
  EXPECT_TRUE(buffer.Read(out, 4, &read));
  EXPECT_EQ(read, 2);
  ResponseBuffer empty;
  EXPECT_FALSE(empty.Read(out, 4, &read));
}

// With "method" given twice, the first value, read, wins. Keys match exactly, so FILE does not
// answer for file.
TEST(RequestParsingTest, QueryKeepsTheFirstValueAndExactKeys) {
  QueryParameters parameters;
  ASSERT_TRUE(ParseRequestQuery(api_test::MakeRequest("https://quorl-shell/api/file?method=read&method=exists&FILE=x"),
                                &parameters));
  EXPECT_EQ(GetParameter(parameters, "method"), "read");
  EXPECT_EQ(GetParameter(parameters, "file"), "");
  // A URL without a query string is a parse failure, not an empty parameter set.
  EXPECT_FALSE(ParseRequestQuery(api_test::MakeRequest("https://quorl-shell/api/file"), &parameters));
  // Case is ignored, but the whole name must match.
  EXPECT_TRUE(IsMethod("EXISTS", "exists"));
  EXPECT_FALSE(IsMethod("exist", "exists"));
}

// Decoding happens in place. Bytes that are not UTF-8 stay as they are, and the character U+EFE9
// (EE BF A9) turns back into the byte E9, the reverse of PathToApiText below.
TEST(RequestParsingTest, PathParametersArePercentDecodedAsUtf8) {
  PlatformUtils platformUtils;
  struct Case {
    std::string raw;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"%2Fhome%2Fa%20b.txt", true, "/home/a b.txt"},
      {"%2Ftmp%2F%C3%A9t%C3%A9", true, "/tmp/\xc3\xa9t\xc3\xa9"},
      {"%2Ftmp%2Fraw%FF", true, "/tmp/raw\xff"},             // not UTF-8: the bytes are the name
      {"%2Ftmp%2Fcaf%EE%BF%A9", true, "/tmp/caf\xe9"},       // the text form of the byte E9
      {"C%3A%5Cw", true, "C:\\w"},                          // a backslash is a name character here
      {"a%00b", false, "a%00b"},                             // a NUL is never produced
  };
  for (const Case& c : cases) {
    std::string path = c.raw;
    EXPECT_EQ(NormalizeRequestPath(&platformUtils, &path), c.ok) << c.raw;
    EXPECT_EQ(path, c.decoded) << c.raw;
  }
}

// An empty value is accepted so each method can answer a missing parameter itself. A value that is
// not absolute after decoding, such as ../a.txt, is refused with a message naming the parameter.
TEST(RequestParsingTest, FileHandlersTakeOnlyDecodableAbsolutePaths) {
  PlatformUtils platformUtils;
  struct Case {
    std::string raw;
    std::string error;  // "" = accepted
  } cases[] = {
      {"%2Ftmp%2Fa.txt", ""},
      {"", ""},  // missing: each method answers it by its own rules
      {"%2Ftmp%2Fa%00.txt", "The parameter file holds a byte 0 (%00) or cannot be decoded."},
      {"a.txt", "The parameter file is not an absolute path."},
      {"..%2Fa.txt", "The parameter file is not an absolute path."},
  };
  for (const Case& c : cases) {
    std::string path = c.raw;
    std::string error;
    EXPECT_EQ(DecodePathParameter(&platformUtils, "file", &path, &error), c.error.empty()) << c.raw;
    EXPECT_EQ(error, c.error) << c.raw;
  }
}

// Each byte outside valid UTF-8 becomes U+EF00 plus the byte, so E9 gives U+EFE9 and a cut C3
// gives U+EFC3. A real U+EF80 is itself written byte by byte as U+EFEE U+EFBE U+EF80, so
// ApiTextToPath gives back the original bytes in each case.
TEST(ApiPathTextTest, EveryPathHasOneTextFormAndBack) {
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {"/home/u/plain.html", "/home/u/plain.html"},
      {"/home/u/caf\xc3\xa9.html", "/home/u/caf\xc3\xa9.html"},              // UTF-8 stays
      {"/home/u/caf\xe9.html", "/home/u/caf\xee\xbf\xa9.html"},              // byte E9: U+EFE9
      {"/x/\xff\xfe", "/x/\xee\xbf\xbf\xee\xbf\xbe"},
      {"/x/\xc3", "/x/\xee\xbf\x83"},                                      // a cut sequence
      {"/x/\xee\xbe\x80", "/x/\xee\xbf\xae\xee\xbe\xbe\xee\xbe\x80"},  // a real U+EF80
  };
  for (const Case& c : cases) {
    const std::string text = PathToApiText(c.path);
    EXPECT_EQ(text, c.text) << c.path;
    EXPECT_TRUE(core::IsValidUtf8(text)) << c.path;
    EXPECT_EQ(ApiTextToPath(text), c.path) << c.path;
  }
}

// Bytes and File make one element each, and RequestWith attaches them in order; files_ reads file
// elements, and dir_ holds the files they name.
class PostDataTest : public ::testing::Test {
 protected:
  static framework::RefPtr<framework::PostDataElement> Bytes(const std::string& bytes) {
    auto element = framework::PostDataElement::Create();
    element->SetToBytes(bytes.size(), bytes.data());
    return element;
  }
  static framework::RefPtr<framework::PostDataElement> File(const std::string& path) {
    auto element = framework::PostDataElement::Create();
    element->SetToFile(path);
    return element;
  }
  framework::RefPtr<framework::Request> RequestWith(
      std::initializer_list<framework::RefPtr<framework::PostDataElement>> elements) {
    auto request = framework::Request::Create();
    auto postData = framework::PostData::Create();
    for (const auto& element : elements) postData->AddElement(element);
    request->SetPostData(postData);
    return request;
  }
  framework::RefPtr<FileIOManager> files_{new FileIOManager()};
  test_support::ScopedTempDir dir_;
};

// The empty bytes element adds nothing, and the file's content lands between ab and cd.
TEST_F(PostDataTest, ConcatenatesBytesAndFileElements) {
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("part.txt"), "-file-"));
  std::string body = "unchanged";
  EXPECT_TRUE(ReadPostData(RequestWith({Bytes("ab"), Bytes(""), File(dir_.Child("part.txt")), Bytes("cd")}), &body,
                           files_.get()));
  EXPECT_EQ(body, "ab-file-cd");
  // An empty post data set succeeds and replaces the earlier body with an empty one.
  EXPECT_TRUE(ReadPostData(RequestWith({}), &body, files_.get()));
  EXPECT_EQ(body, "");
}

TEST_F(PostDataTest, UnreadableElementsFailWithoutTouchingTheBody) {
  // Started before the calls, so their messages are in the file when Messages reads it.
  test_support::LogCapture log;
  struct Case {
    const char* name;
    framework::RefPtr<framework::Request> request;
    file_io::FileIOManagerBase* manager;
    bool logsFile;
  } cases[] = {
      {"empty element", RequestWith({Bytes("x"), framework::PostDataElement::Create()}), files_.get(), false},
      {"missing file", RequestWith({File(dir_.Child("none"))}), files_.get(), true},
      {"file without manager", RequestWith({File(dir_.Child("none"))}), nullptr, false},
  };
  // An element without a type, a file that cannot be opened, and a file element with no manager
  // each fail without writing the body.
  for (Case& c : cases) {
    std::string body = "unchanged";
    EXPECT_FALSE(ReadPostData(c.request, &body, c.manager)) << c.name;
    EXPECT_EQ(body, "unchanged") << c.name;
  }
  auto messages = log.Messages();
  EXPECT_THAT(messages, Contains("Failed to read XHR post data."));
  EXPECT_THAT(messages, Contains("Unable to read post data from file " + dir_.Child("none")));
  std::string body;
  // A request with no post data at all fails here, while ReadRequestBody below takes a POST
  // without post data as an empty body.
  EXPECT_FALSE(ReadPostData(framework::Request::Create(), &body, files_.get()));  // no post data at all
}

// File elements are not read here: each becomes a piece recording its path. The bytes-and-file
// case therefore gives 2 pieces, since the empty bytes element adds none.
TEST_F(PostDataTest, RequestBodyNamesFileElementsAndTellsAMissingBodyFromAnEmptyOne) {
  auto withMethod = [](framework::RefPtr<framework::Request> request, const char* method) {
    request->SetMethod(method);
    return request;
  };
  struct Case {
    const char* name;
    framework::RefPtr<framework::Request> request;
    bool ok;
    size_t pieces;
  } cases[] = {
      {"GET without body", withMethod(framework::Request::Create(), "GET"), false, 0},
      {"HEAD without body", withMethod(framework::Request::Create(), "HEAD"), false, 0},
      {"POST without post data (empty body)", withMethod(framework::Request::Create(), "POST"), true, 0},
      {"bytes and file", withMethod(RequestWith({Bytes("ab"), Bytes(""), File("/big.part")}), "POST"), true, 2},
      {"file without path", withMethod(RequestWith({File("")}), "POST"), false, 0},
      {"empty element", withMethod(RequestWith({framework::PostDataElement::Create()}), "PUT"), false, 0},
  };
  // Success and an empty error go together. Every refused case sets a message, and GET or HEAD
  // without post data is refused rather than read as empty.
  for (Case& c : cases) {
    file_io::FileContent content;
    std::string error;
    EXPECT_EQ(ReadRequestBody(c.request, &content, &error), c.ok) << c.name;
    EXPECT_EQ(content.size(), c.pieces) << c.name;
    EXPECT_EQ(error.empty(), c.ok) << c.name;
  }
  // Pieces keep their order: the bytes first, then the file element with fromFile set and its
  // path, not its content.
  file_io::FileContent content;
  std::string error;
  ASSERT_TRUE(ReadRequestBody(withMethod(RequestWith({Bytes("ab"), File("/big.part")}), "POST"), &content, &error));
  EXPECT_EQ(content[0].bytes, "ab");
  EXPECT_TRUE(content[1].fromFile);
  EXPECT_EQ(content[1].filePath, "/big.part");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
