// Request parsing and response conventions shared by the local API handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/json_text.h"
#include "shell/cef_objects/response_buffer.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using ::testing::Contains;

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
  EXPECT_EQ(JsonObjectText().AddString("a", "x").AddRaw("b", "[]").Finish(), "{\"a\":\"x\",\"b\":[]}");
  EXPECT_EQ(OutcomeJson(false), "{\"success\":\"false\"}");
  // Bytes that are not UTF-8 still give valid JSON (the replacement character).
  EXPECT_EQ(JsonQuote("a\xff"), "\"a\\ufffd\"");
}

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
  buffer.SetText("ab");
  EXPECT_TRUE(buffer.Read(out, 4, &read));
  EXPECT_EQ(read, 2);
  ResponseBuffer empty;
  EXPECT_FALSE(empty.Read(out, 4, &read));
}

TEST(RequestParsingTest, QueryKeepsTheFirstValueAndExactKeys) {
  QueryParameters parameters;
  ASSERT_TRUE(ParseRequestQuery(api_test::MakeRequest("https://quorl-shell/api/file?method=read&method=exists&FILE=x"),
                                &parameters));
  EXPECT_EQ(GetParameter(parameters, "method"), "read");
  EXPECT_EQ(GetParameter(parameters, "file"), "");
  EXPECT_FALSE(ParseRequestQuery(api_test::MakeRequest("https://quorl-shell/api/file"), &parameters));
  EXPECT_TRUE(IsMethod("EXISTS", "exists"));
  EXPECT_FALSE(IsMethod("exist", "exists"));
}

TEST(RequestParsingTest, PathParametersArePercentDecodedAsUtf8) {
  PlatformUtils platformUtils;
  struct Case {
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"%2Fhome%2Fa%20b.txt", "/home/a b.txt"},
      {"%2Ftmp%2F%C3%A9t%C3%A9", "/tmp/\xc3\xa9t\xc3\xa9"},
      {"%2Ftmp%2Fraw%FF", "/tmp/raw\xff"},   // not UTF-8: the bytes are the name
      {"C%3A%5Cw", "C:\\w"},                 // a backslash is a name character here
      {"a%00b", "a%00b"},                    // a NUL is never produced
  };
  for (const Case& c : cases) {
    std::string path = c.raw;
    NormalizeRequestPath(&platformUtils, &path);
    EXPECT_EQ(path, c.decoded) << c.raw;
  }
}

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

TEST_F(PostDataTest, ConcatenatesBytesAndFileElements) {
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("part.txt"), "-file-"));
  std::string body = "unchanged";
  EXPECT_TRUE(ReadPostData(RequestWith({Bytes("ab"), Bytes(""), File(dir_.Child("part.txt")), Bytes("cd")}), &body,
                           files_.get()));
  EXPECT_EQ(body, "ab-file-cd");
  EXPECT_TRUE(ReadPostData(RequestWith({}), &body, files_.get()));
  EXPECT_EQ(body, "");
}

TEST_F(PostDataTest, UnreadableElementsFailWithoutTouchingTheBody) {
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
  for (Case& c : cases) {
    std::string body = "unchanged";
    EXPECT_FALSE(ReadPostData(c.request, &body, c.manager)) << c.name;
    EXPECT_EQ(body, "unchanged") << c.name;
  }
  auto messages = log.Messages();
  EXPECT_THAT(messages, Contains("Failed to read XHR post data."));
  EXPECT_THAT(messages, Contains("Unable to read post data from file " + dir_.Child("none")));
  std::string body;
  EXPECT_FALSE(ReadPostData(framework::Request::Create(), &body, files_.get()));  // no post data at all
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
