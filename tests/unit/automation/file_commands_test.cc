/*
 * Tests the file automation commands: the text normalization that CompareFiles applies before
 * comparing, CompareFiles results and log lines, creation of a missing known good file, and
 * parsing and running of CreateDirectory, SetNextDialogPath and SaveScreenshot. Every test works
 * inside the fixture's temporary folder and uses its client and log capture. The helpers write
 * files there and build and run a CompareFiles command from two paths.
 */
#include "shell/automation/file_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::NormalizeForComparison;
using ::testing::Contains;

// Each case pairs raw text with its normalized form. CR and LF are dropped ("a\r\nb\nc\r" becomes
// "abc"). A data-version attribute goes but the space before it stays, so "<p
// data-version=\"12\">" becomes "<p >". The generator span goes through its closing quote and
// bracket. The GCD span stops before its ">", so only ">x" is left. In the last case, removing the
// inner attribute leaves "data-version=\"2\"z", which is removed in turn, leaving "z".
TEST(CompareNormalizationTest, LineEndsAndVolatileMarkupAreIgnored) {
  // Shared prefix, so each case can follow it with a different version text.
  const std::string generator = "<meta name=\"generator\" content=\"Quorl Studio";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"a\r\nb\nc\r", "abc"},
      {"<head>" + generator + " 1.2\">x</head>", "<head>x</head>"},
      {"<p data-version=\"12\">t</p><i data-version=\"3\">", "<p >t</p><i >"},
      {"<meta name=\"GCD\" content=\"abc\">x", ">x"},
      // A start text whose end never comes stops the removal; the rest stays.
      {"<p data-version=\"12>t</p>", "<p data-version=\"12>t</p>"},
      {"x " + generator + " 2 no end", "x " + generator + " 2 no end"},
      // Removing one span can form the next start text: it goes too.
      {"data-ver" + std::string("data-version=\"1\"") + "sion=\"2\"z", "z"},
  };
  // The input is streamed into the failure message so a failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(NormalizeForComparison(c.text), c.expected) << c.text;
}

class FileCommandsTest : public AutomationTest {
 protected:
  // Parent directories are made first so nested names such as "out/page.html" work. A failed write
  // is recorded but the path is still returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.Child(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(test_support::WriteFile(path, bytes));
    return path;
  }
  // Only the known good path is quoted, and extra spaces follow the comma, so every call also
  // exercises quoted and spaced argument parsing. The result is that of Run on the fixture client.
  bool Compare(const std::string& knownGood, const std::string& test) {
    automation::CompareFiles command;
    EXPECT_TRUE(command.ParseParameters("\"" + knownGood + "\",   " + test));
    return command.Run(client_);
  }
};

TEST_F(FileCommandsTest, CompareFilesMatchesNormalisedDocumentsAndReportsDifferences) {
  const std::string good = Write("good.html", "<p data-version=\"1\">same</p>\r\n");
  // The known good file has CRLF and data-version 1. This one has LF and data-version 9, and the
  // two still match after normalization.
  EXPECT_TRUE(Compare(good, Write("windows.html", "<p data-version=\"9\">same</p>\n")));
  // Bytes after a NUL do not count.
  EXPECT_TRUE(Compare(good, Write("nul.html", std::string("<p data-version=\"5\">same</p>") + '\0' + "tail")));
  const std::string different = Write("different.html", "<p>other</p>");
  EXPECT_FALSE(Compare(good, different));
  // One log line of three lines.
  const auto messages = log_->Messages();
  // Finds the first failure line. The two lines after it must name the two files.
  const auto first = std::find(messages.begin(), messages.end(), "Automation: CompareFiles failed. The documents do not match.");
  // Guards the dereferences below: the distance is 0 when find returns end.
  ASSERT_GE(std::distance(first, messages.end()), 3) << "the line is missing";
  EXPECT_EQ(*(first + 1), "Known good file: " + good);
  EXPECT_EQ(*(first + 2), "Test file:" + different);
  // A test file that does not exist fails the compare and is named in the log.
  EXPECT_FALSE(Compare(good, folder_.Child("absent.html")));
  EXPECT_THAT(log_->Messages(), Contains("Automation: CompareFiles failed. The specified test file " +
                                         folder_.Child("absent.html") + " does not exist"));
  // An empty test file does not match this non-empty known good file.
  EXPECT_FALSE(Compare(good, Write("empty.html", "")));
}

// The known good path and its directories "known/deeper" do not exist yet. Compare copies the test
// file there, reports success and logs the creation.
TEST_F(FileCommandsTest, MissingKnownGoodFileIsCreatedFromTheTestFile) {
  const std::string test = Write("out/page.html", "<p>new</p>");
  const std::string knownGood = folder_.Child("known/deeper/page.html");
  EXPECT_TRUE(Compare(knownGood, test));
  EXPECT_EQ(test_support::ReadFile(knownGood), "<p>new</p>");
  EXPECT_THAT(log_->Messages(), Contains("Automation: Known good file created by CompareFiles.File: " + knownGood));
  // From then on the two are compared.
  EXPECT_TRUE(Compare(knownGood, test));
  // Once the known good file exists, a different test file fails against it.
  EXPECT_FALSE(Compare(knownGood, Write("out/changed.html", "<p>changed</p>")));
}

TEST_F(FileCommandsTest, PathCommandsParseAndAct) {
  automation::CreateDirectory create;
  // The path is quoted and contains a space. All three levels are created by one run.
  ASSERT_TRUE(create.ParseParameters("\"" + folder_.Child("made/a b/c") + "\""));
  EXPECT_TRUE(create.Run(client_));
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Child("made/a b/c")));
  // Running on an existing directory still succeeds, and a null client fails.
  EXPECT_TRUE(create.Run(client_));  // already there
  EXPECT_FALSE(create.Run(nullptr));

  automation::SetNextDialogPath next;
  // The path is passed through as written, backslash included, and the client hands it back once
  // through TakeNextDialogPath.
  ASSERT_TRUE(next.ParseParameters("/data/back\\slash.html"));
  EXPECT_TRUE(next.Run(client_));
  EXPECT_EQ(client_->TakeNextDialogPath(), "/data/back\\slash.html");

  // An empty argument, a lone quote and an empty quoted path are all refused.
  for (const char* bad : {"", "\"", "\"\""}) {
    automation::SaveScreenshot screenshot;
    EXPECT_FALSE(screenshot.ParseParameters(bad)) << bad;
  }
  automation::CompareFiles compare;
  // CompareFiles needs exactly two arguments: one or three fail to parse.
  EXPECT_FALSE(compare.ParseParameters("only-one"));
  EXPECT_FALSE(compare.ParseParameters("a,b,c"));
  // Without a capture facility a screenshot fails with a reason.
  automation::SaveScreenshot screenshot;
  ASSERT_TRUE(screenshot.ParseParameters(folder_.Child("shot.png")));
  EXPECT_FALSE(screenshot.Run(client_));
  // The failed run leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(folder_.Child("shot.png")));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
