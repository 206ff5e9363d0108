/*
 * Checks the builders that produce JavaScript snippets which dispatch CustomEvents on
 * window.quorlShell, along with their shared escaping. The tests compare complete script strings,
 * so any change in spacing, variable name or quote style in a template shows up here.
 */
#include "shell/cef_objects/shell_event_scripts.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

TEST(EventScripts, NotificationScriptIsTheWholeTemplate) {
  // The succeeded flag is written as the quoted text "true" or "false", not as a boolean.
  EXPECT_EQ(BuildNotificationEventScript("t1", true, "setupRequestCompleted", "preview"),
            "var zelShellEvent=document.createEvent(\"CustomEvent\");"
            "zelShellEvent.initEvent(\"shellNotification\",true,true);"
            "zelShellEvent.transactionId=\"t1\";zelShellEvent.succeeded=\"true\";"
            "zelShellEvent.name=\"setupRequestCompleted\";zelShellEvent.data=\"preview\";"
            "window.quorlShell.dispatchEvent(zelShellEvent);");
  EXPECT_EQ(BuildNotificationEventScript("x", false, "stopRequestCompleted", ""),
            "var zelShellEvent=document.createEvent(\"CustomEvent\");"
            "zelShellEvent.initEvent(\"shellNotification\",true,true);"
            "zelShellEvent.transactionId=\"x\";zelShellEvent.succeeded=\"false\";"
            "zelShellEvent.name=\"stopRequestCompleted\";zelShellEvent.data=\"\";"
            "window.quorlShell.dispatchEvent(zelShellEvent);");
}

TEST(EventScripts, NamedScriptIsTheWholeTemplate) {
  // Named events put the data in single quotes and messageId as a bare unsigned number.
  // 4294967295, the largest 32-bit value, prints without a sign or wrap.
  EXPECT_EQ(BuildNamedEventScript("openTemplate", "/home/u/t.html", 0),
            "var zelShellEvent2=document.createEvent(\"CustomEvent\");"
            "zelShellEvent2.initEvent(\"openTemplate\", true, true);"
            "zelShellEvent2.data='/home/u/t.html';zelShellEvent2.messageId=0;"
            "window.quorlShell.dispatchEvent(zelShellEvent2);");
  EXPECT_EQ(BuildNamedEventScript("initiateControlLookup", "okButton", 4294967295u),
            "var zelShellEvent2=document.createEvent(\"CustomEvent\");"
            "zelShellEvent2.initEvent(\"initiateControlLookup\", true, true);"
            "zelShellEvent2.data='okButton';zelShellEvent2.messageId=4294967295;"
            "window.quorlShell.dispatchEvent(zelShellEvent2);");
  // An empty event name produces no script at all.
  EXPECT_EQ(BuildNamedEventScript("", "data", 1), "");
}

TEST(EventScripts, ValuesAreEscapedForTheStringLiteral) {
  struct Case {
    std::string in;
    char quote;
    std::string out;
  } cases[] = {
      {"plain /path/x.html", '\'', "plain /path/x.html"},
      {"it's \"so\"", '\'', "it\\'s \"so\""},
      {"it's \"so\"", '"', "it's \\\"so\\\""},
      {"a\\b", '\'', "a\\\\b"},
      {"line\nbreak\r", '"', "line\\nbreak\\r"},
      {"tab\there", '\'', "tab\\there"},
      {std::string("nul\0x", 5), '\'', "nul\\u0000x"},
      {"\x1f\x7f", '"', "\\u001F\\u007F"},
      {"sep\xE2\x80\xA8par\xE2\x80\xA9", '\'', "sep\\u2028par\\u2029"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", '\'', "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},  // other UTF-8 unchanged
      {"');alert(1);//", '\'', "\\');alert(1);//"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForScriptString(c.in, c.quote), c.out) << c.in;

  // The data value is escaped for single quotes before it is placed in the template.
  EXPECT_EQ(BuildNamedEventScript("openTemplate", "/t/it's\n.html", 0),
            "var zelShellEvent2=document.createEvent(\"CustomEvent\");"
            "zelShellEvent2.initEvent(\"openTemplate\", true, true);"
            "zelShellEvent2.data='/t/it\\'s\\n.html';zelShellEvent2.messageId=0;"
            "window.quorlShell.dispatchEvent(zelShellEvent2);");
  // Notification fields are escaped for double quotes, so the single quote in the data is kept as
  // is.
  EXPECT_EQ(BuildNotificationEventScript("\"+x+\"", true, "n", "f'\""),
            "var zelShellEvent=document.createEvent(\"CustomEvent\");"
            "zelShellEvent.initEvent(\"shellNotification\",true,true);"
            "zelShellEvent.transactionId=\"\\\"+x+\\\"\";zelShellEvent.succeeded=\"true\";"
            "zelShellEvent.name=\"n\";zelShellEvent.data=\"f'\\\"\";"
            "window.quorlShell.dispatchEvent(zelShellEvent);");
}

TEST(EventScripts, FileNameArrayTextIsJson) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {{}, "[]"},
      {{"/a/x.html", "/b/y.css"}, "[\"/a/x.html\",\"/b/y.css\"]"},
      {{"/a/say \"hi\".html"}, "[\"/a/say \\\"hi\\\".html\"]"},
      // A backslash is an ordinary file-name character here: kept, escaped.
      {{"/a/back\\slash"}, "[\"/a/back\\\\slash\"]"},
      {{"/a/new\nline", "/a/it's"}, "[\"/a/new\\nline\",\"/a/it's\"]"},
  };
  // This differs from the script escaping above: a single quote is not escaped.
  for (const Case& c : cases) EXPECT_EQ(BuildFileNameArrayText(c.names), c.text);
}

TEST(EventScripts, PointText) {
  // The spacing is fixed: a blank after "{" and after each colon and comma, and none before "}".
  EXPECT_EQ(BuildPointText(10, 20), "{ \"x\": 10, \"y\": 20}");
  EXPECT_EQ(BuildPointText(-3, 0), "{ \"x\": -3, \"y\": 0}");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
