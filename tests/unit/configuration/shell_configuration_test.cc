/*
 * Tests ShellConfiguration, which reads a QuorlConfig XML document of UrlSpec release entries and
 * FallbackUrl entries and picks the web app URL for a shell version. Parse fills a
 * ShellConfigurationContents with the releases, the fallback URL and an accumulated message, and
 * returns false on failure. SelectUrl parses the same text; when the parse fails it logs one 'E'
 * line holding Parse's message and still returns the fallback read before the failure. The helpers
 * build the XML, and LogCapture records log lines so each test can check exactly what was logged.
 */
#include "shell/cef_objects/shell_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using test_support::LogCapture;
using test_support::ScopedTempDir;

// Builds one UrlSpec; an empty oldest or newest omits that element, so a call without newest gives
// a release with no upper bound, and channel fills the Version element.
std::string Release(const std::string& url, const std::string& oldest, const std::string& newest = "",
                    const std::string& channel = "release") {
  std::string xml = "<UrlSpec><Url>" + url + "</Url><Version>" + channel + "</Version>";
  if (!oldest.empty()) xml += "<OldestShellVersion>" + oldest + "</OldestShellVersion>";
  if (!newest.empty()) xml += "<NewestShellVersion>" + newest + "</NewestShellVersion>";
  return xml + "</UrlSpec>";
}

std::string Fallback(const std::string& url) { return "<FallbackUrl><Url>" + url + "</Url></FallbackUrl>"; }

// Wraps the children in a QuorlConfig root after an XML declaration; Config("") is also used to
// find the offset where the root starts.
std::string Config(const std::string& children) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorlConfig>" + children + "</QuorlConfig>\n";
}

class ShellConfigurationTest : public ::testing::Test {
 protected:
  // Lives for the whole test, so the tests can compare entry counts before and after a call to see
  // the lines it logged.
  LogCapture log_;
};

TEST_F(ShellConfigurationTest, SelectsTheNewestReleaseWhoseRangeHoldsTheVersion) {
  // B is listed first: the document order does not matter.
  const std::string config =
      Config(Release("https://b/", "1.5.0.0") + Fallback("https://f/") + Release("https://a/", "1.0.0.0", "1.4.9.9"));
  struct Case {
    const char* version;
    const char* url;
  };
  const Case cases[] = {
      {"1.5.0.0", "https://b/"},  {"9.0.0.0", "https://b/"},  {"1.2.0.0", "https://a/"},
      {"1.0.0.0", "https://a/"},  {"1.4.9.9", "https://a/"},  {"0.9.0.0", "https://f/"},
      {"1.4.9.10", "https://f/"},  // between the ranges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(ShellConfiguration::SelectUrl(config, c.version), c.url);
  }
  // A clean parse followed by a successful selection logs nothing.
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ShellConfigurationTest, TouchingRangesGiveTheSharedVersionToTheLaterRelease) {
  const std::string config =
      Config(Release("https://a/", "1.0.0.0", "1.5.0.0") + Release("https://b/", "1.5.0.0", "2.0.0.0"));
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "1.5.0.0"), "https://b/");
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "1.4.0.0"), "https://a/");
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "2.0.0.1"), "");
}

TEST_F(ShellConfigurationTest, WarningsDoNotFailTheParseAndAreNotLogged) {
  // Each oddity here gives only a warning: an unknown root child, an unknown child inside a
  // UrlSpec, a non-release channel, an empty NewestShellVersion and an unknown child inside a
  // FallbackUrl. The Url mixes escaped characters, a character reference and a CDATA section, and
  // whitespace is trimmed from it and from the Version.
  const std::string config = Config(
      "<Notes>x</Notes>"
      "<UrlSpec><Comment/><Url>\n  https://a/?x=1&amp;y=&#50;<![CDATA[&z]]>\n</Url><Version> RELEASE </Version>"
      "<OldestShellVersion>1.0.0.0</OldestShellVersion><NewestShellVersion></NewestShellVersion></UrlSpec>"
      "<UrlSpec><Url>https://beta/</Url><Version>Beta</Version><OldestShellVersion>1.0.0.0</OldestShellVersion>"
      "</UrlSpec>" +
      Fallback("https://f1/") + "<FallbackUrl><Url>https://f2/</Url><Link/></FallbackUrl>");
  ShellConfigurationContents contents;
  ASSERT_TRUE(ShellConfiguration::Parse(config, &contents));
  // Warnings are joined with no separator, children are counted from 0 over all root children, and
  // the channel is shown lowercased, so ' RELEASE ' matched without regard to case.
  EXPECT_EQ(contents.message,
            "[Warning] Child 0 of QuorlConfig has unexpected name 'Notes'"
            "[Warning] Child 1 of QuorlConfig (UrlSpec) has child with unexpected name 'Comment'"
            "[Warning] Child 2 of QuorlConfig (UrlSpec) has unrecognized webapp version 'beta';skipping this entry."
            "[Warning] Child 4 of QuorlConfig (FallbackUrl) has child with unexpected name 'Link'");
  ASSERT_EQ(contents.releases.size(), 1u);
  EXPECT_EQ(contents.releases[0].url, "https://a/?x=1&y=2&z");
  // An empty NewestShellVersion element counts as absent, which leaves the release open-ended.
  EXPECT_FALSE(contents.releases[0].newestShellVersion.has_value());
  EXPECT_EQ(contents.fallbackUrl, "https://f2/");  // the later one replaces the earlier
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "3.0.0.0"), "https://a/?x=1&y=2&z");
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ShellConfigurationTest, FailedParseLogsTheWholeMessageAndReturnsTheFallbackReadSoFar) {
  struct Case {
    const char* name;
    std::string config;
    // Parse's full message: warnings come first, then the error, which has no [Warning] tag.
    std::string message;
    std::string url;  // for shell version 1.0.0.0
  };
  // The message for a UrlSpec lacking Url, Version or OldestShellVersion; the cases show it also
  // covers an empty oldest version, a Url of only whitespace, and a Url made only of an entity
  // reference that is left unexpanded.
  const std::string needsAll =
      "Child 0 of QuorlConfig (UrlSpec) needs to have all of the following children: Url, Version, and "
      "OldestShellVersion";
  // The fallback is returned only when its FallbackUrl comes before the child that fails, or when
  // the error comes from the checks over all releases after the walk (no release, an open-ended
  // release that is not the newest, overlap). Releases are ordered by oldest version with a stable
  // sort, so for equal oldest versions B stays before A in the overlap message.
  const Case cases[] = {
      {"beta only, fallback first", Config(Fallback("https://f/") + Release("https://beta/", "1.0.0.0", "", "Beta")),
       "[Warning] Child 1 of QuorlConfig (UrlSpec) has unrecognized webapp version 'beta';skipping this entry."
       "At least one UrlSpec for a release must be provided.",
       "https://f/"},
      {"beta only, no fallback", Config(Release("https://beta/", "1.0.0.0", "", "beta")),
       "[Warning] Child 0 of QuorlConfig (UrlSpec) has unrecognized webapp version 'beta';skipping this entry."
       "At least one UrlSpec for a release must be provided.",
       ""},
      {"two open-ended releases",
       Config(Release("https://b/", "2.0.0.0") + Release("https://a/", "1.0.0.0") + Fallback("https://f/")),
       "The release at https://a/ has no upper version bound, but is not the most recent release", "https://f/"},
      {"overlap with a fallback",
       Config(Release("https://a/", "1.0.0.0", "2.0.0.0") + Release("https://b/", "1.5.0.0") + Fallback("https://f/")),
       "There is overlap between the version intervals for release urls https://a/ and https://b/", "https://f/"},
      {"stable sort keeps document order of equal oldest versions",
       Config(Release("https://b/", "1.0.0.0", "2.0.0.0") + Release("https://a/", "1.0.0.0", "1.0.0.0")),
       "There is overlap between the version intervals for release urls https://b/ and https://a/", ""},
      {"three-part oldest version", Config(Release("https://a/", "1.5.0") + Fallback("https://f/")),
       "Child 0 of QuorlConfig (UrlSpec) uses invalid version id 1.5.0", ""},
      {"five-part newest version", Config(Fallback("https://f/") + Release("https://a/", "1.0.0.0", "1.5.0.0.1")),
       "Child 1 of QuorlConfig (UrlSpec) uses invalid version id 1.5.0.0.1", "https://f/"},
      {"reversed range", Config(Release("https://a/", "2.0.0.0", "1.0.0.0")),
       "Child 0 of QuorlConfig (UrlSpec) has an invalid version id range 2.0.0.0 to 1.0.0.0", ""},
      {"missing version", Config("<UrlSpec><Url>https://a/</Url><OldestShellVersion>1.0.0.0</OldestShellVersion>"
                                 "</UrlSpec>"),
       needsAll, ""},
      {"empty oldest version", Config(Release("https://a/", "")), needsAll, ""},
      {"empty url", Config(Release(" ", "1.0.0.0")), needsAll, ""},
      {"fallback without url", Config("<FallbackUrl><Link>https://f/</Link></FallbackUrl>"),
       "[Warning] Child 0 of QuorlConfig (FallbackUrl) has child with unexpected name 'Link'"
       "Child 0 of QuorlConfig (FallbackUrl) needs to specify a URL.",
       ""},
      {"a failing child stops the walk", Config(Release("https://a/", "x") + Fallback("https://f/")),
       "Child 0 of QuorlConfig (UrlSpec) uses invalid version id x", ""},
      {"wrong top-level tag", "<Config>" + Release("https://a/", "1.0.0.0") + "</Config>",
       "Top-level tag must be QuorlConfig", ""},
      // Entities are not expanded, so no file reaches a value.
      {"external entity", "<!DOCTYPE QuorlConfig [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" +
                              Config(Release("&e;", "1.0.0.0")).substr(Config("").find("<QuorlConfig>")),
       needsAll, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellConfigurationContents contents;
    // Even on failure, contents keeps what was read, including the message.
    EXPECT_FALSE(ShellConfiguration::Parse(c.config, &contents));
    EXPECT_EQ(contents.message, c.message);
    // Counting entries first shows that SelectUrl adds exactly one log line, carrying the same
    // message that Parse gave.
    size_t before = log_.Entries().size();
    EXPECT_EQ(ShellConfiguration::SelectUrl(c.config, "1.0.0.0"), c.url);
    std::vector<LogCapture::Entry> lines = log_.Entries();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), (LogCapture::Entry{'E', "Error parsing config XML: " + c.message}));
  }
}

TEST_F(ShellConfigurationTest, MalformedXmlReportsTheReadersOwnError) {
  // The XML reader itself rejects these: empty text, an unclosed element, content after the root,
  // an undefined entity and an undeclared prefix. Only that a message exists is checked, not its
  // words.
  const std::string inputs[] = {
      "",
      "<QuorlConfig><UrlSpec></QuorlConfig>",
      Config(Release("https://a/", "1.0.0.0")) + "<Extra/>",
      "<QuorlConfig><Url>&undefined;</Url></QuorlConfig>",
      "<x:QuorlConfig/>",  // undeclared namespace prefix
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    ShellConfigurationContents contents;
    EXPECT_FALSE(ShellConfiguration::Parse(input, &contents));
    EXPECT_FALSE(contents.message.empty());
    // No release is kept when the document cannot be read.
    EXPECT_TRUE(contents.releases.empty());
    size_t before = log_.Entries().size();
    EXPECT_EQ(ShellConfiguration::SelectUrl(input, "1.0.0.0"), "");
    std::vector<LogCapture::Entry> lines = log_.Entries();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), (LogCapture::Entry{'E', "Error parsing config XML: " + contents.message}));
  }
}

TEST_F(ShellConfigurationTest, InvalidShellVersionGivesNoUrl) {
  const std::string config = Config(Release("https://a/", "0.0.0.0") + Fallback("https://f/"));
  // A shell version that is not four numeric parts gives an empty URL rather than the fallback,
  // and it is logged as its own error, not as a parse error.
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "dev"), "");
  EXPECT_EQ(ShellConfiguration::SelectUrl(config, "1.0.0"), "");
  EXPECT_EQ(log_.Entries(), (std::vector<LogCapture::Entry>{{'E', "Invalid shell version string detected dev"},
                                                       {'E', "Invalid shell version string detected 1.0.0"}}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
