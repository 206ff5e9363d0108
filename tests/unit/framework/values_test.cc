#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/framework/command_line.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/list_value.h"
#include "shell/framework/process_message.h"
#include "shell/framework/v8_context.h"
#include "shell/framework/v8_value.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

TEST(ProcessMessageTest, CopiesAreIndependentAndGettersAreTypeSafe) {
  EXPECT_FALSE(ProcessMessage::Create(""));
  RefPtr<ProcessMessage> message = ProcessMessage::Create("controlLookupCompleted");
  RefPtr<ListValue> args = message->GetArgumentList();
  args->SetString(0, "id");
  args->SetInt(5, 7);  // grows the list with nulls
  args->SetDouble(1, 10.5);
  args->SetBool(2, true);
  EXPECT_EQ(args->GetSize(), 6u);
  EXPECT_EQ(args->GetType(3), VTYPE_NULL);
  EXPECT_EQ(args->GetType(6), VTYPE_INVALID);
  EXPECT_EQ(args->GetInt(0), 0);       // string read as int
  EXPECT_EQ(args->GetString(5), "");   // int read as string
  EXPECT_EQ(args->GetDouble(5), 7.0);  // int read as double
  EXPECT_EQ(args->GetInt(1), 0);       // double is not an int
  EXPECT_EQ(message->ToDebugString(), "controlLookupCompleted[\"id\", 10.5, true, null, null, 7]");

  RefPtr<ProcessMessage> copy = message->Copy();
  args->SetString(0, "changed");
  EXPECT_EQ(copy->GetArgumentList()->GetString(0), "id");
  EXPECT_FALSE(copy->GetArgumentList()->IsEqual(*args));
  args->SetString(0, "id");
  EXPECT_TRUE(copy->GetArgumentList()->IsEqual(*args));
}

TEST(V8ValueTest, NumbersFollowTheScriptEngineIntegerRules) {
  struct Case {
    double value;
    bool isInt;
    bool isUInt;
    int32_t intValue;
  } cases[] = {
      {1500, true, true, 1500},
      {1.5, false, false, 1},
      {-2.7, false, false, -2},
      {-0.0, false, false, 0},
      {2147483647.0, true, true, 2147483647},
      {2147483648.0, false, true, 0},
      {-2147483648.0, true, false, std::numeric_limits<int32_t>::min()},
      {std::nan(""), false, false, 0},
  };
  for (const Case& c : cases) {
    RefPtr<V8Value> v = V8Value::CreateDouble(c.value);
    EXPECT_TRUE(v->IsDouble()) << c.value;
    EXPECT_EQ(v->IsInt(), c.isInt) << c.value;
    EXPECT_EQ(v->IsUInt(), c.isUInt) << c.value;
    EXPECT_EQ(v->GetIntValue(), c.intValue) << c.value;
  }
  EXPECT_FALSE(V8Value::CreateString("1")->IsDouble());
  EXPECT_FALSE(V8Value::CreateBool(true)->IsInt());
}

TEST(V8ValueTest, ArgumentRulesAcceptExactlyTheirShapes) {
  using K = V8ArgumentKind;
  auto S = [](const char* s) { return V8Value::CreateString(s); };
  auto N = [](double d) { return V8Value::CreateDouble(d); };
  V8ArgumentRule twoOrThreeStrings{2, {K::kString, K::kString, K::kString}, "bad"};
  V8ArgumentRule oneInt{1, {K::kInt}, "bad"};
  V8ArgumentRule lookup{6, {K::kString, K::kNumber, K::kNumber, K::kNumber, K::kNumber, K::kNumber}, "bad"};
  V8ArgumentRule keyValue{2, {K::kNonEmptyString, K::kString}, "bad"};
  struct Case {
    const V8ArgumentRule* rule;
    V8ValueList args;
    bool ok;
  } cases[] = {
      {&twoOrThreeStrings, {S("preview"), S("/p")}, true},
      {&twoOrThreeStrings, {S("preview"), S("/p"), S("t1")}, true},
      {&twoOrThreeStrings, {S("preview")}, false},
      {&twoOrThreeStrings, {S("a"), S("b"), S("c"), S("d")}, false},
      {&twoOrThreeStrings, {S("a"), N(1)}, false},
      {&oneInt, {N(1500)}, true},
      {&oneInt, {N(1.5)}, false},
      {&oneInt, {}, false},
      {&lookup, {S("id"), N(10.9), N(-2.7), N(100), N(20), N(7)}, true},
      {&lookup, {S("id"), N(10.9), S("x"), N(100), N(20), N(7)}, false},
      {&keyValue, {S("k"), S("")}, true},
      {&keyValue, {S(""), S("v")}, false},
      {&keyValue, {S("k"), nullptr}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ArgumentsMatchRule(*cases[i].rule, cases[i].args), cases[i].ok) << "case " << i;
  }
}

TEST(V8ValueTest, ObjectsKeepPropertiesInOrderAndHonourAttributes) {
  RefPtr<V8Value> object = V8Value::CreateObject();
  EXPECT_TRUE(object->SetValue("b", V8Value::CreateInt(1)));
  EXPECT_TRUE(object->SetValue("a", V8Value::CreateString("x"), V8_PROPERTY_ATTRIBUTE_READONLY));
  EXPECT_TRUE(object->SetValue("b", V8Value::CreateInt(2)));  // replaced in place
  EXPECT_FALSE(object->SetValue("a", V8Value::CreateString("y")));
  std::vector<std::string> keys;
  ASSERT_TRUE(object->GetKeys(keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(object->GetValue("b")->GetIntValue(), 2);
  EXPECT_EQ(object->GetValue("a")->GetStringValue(), "x");
  EXPECT_FALSE(object->GetValue("missing"));
  EXPECT_FALSE(V8Value::CreateString("s")->SetValue("k", V8Value::CreateNull()));
  EXPECT_FALSE(V8Value::CreateFunction("", nullptr));
}

TEST(V8ContextTest, ScopesNestAndRestoreTheCurrentContext) {
  EXPECT_FALSE(V8Context::GetCurrentContext());
  EXPECT_FALSE(V8StackTrace::GetCurrent(20));
  RefPtr<V8Context> outer = V8Context::Create(nullptr, nullptr);
  RefPtr<V8Context> inner = V8Context::Create(nullptr, nullptr);
  std::vector<RefPtr<V8StackFrame>> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(V8StackFrame::Create("f" + std::to_string(i), "page.js", i, 1));
  {
    V8ContextScope outerScope(outer, V8StackTrace::Create(frames));
    EXPECT_TRUE(V8Context::GetCurrentContext()->IsSame(outer));
    EXPECT_EQ(V8StackTrace::GetCurrent(20)->GetFrameCount(), 20);
    {
      V8ContextScope innerScope(inner, nullptr);
      EXPECT_TRUE(V8Context::GetCurrentContext()->IsSame(inner));
      EXPECT_FALSE(V8StackTrace::GetCurrent(20));
    }
    EXPECT_TRUE(V8Context::GetCurrentContext()->IsSame(outer));
    EXPECT_EQ(V8StackTrace::GetCurrent(30)->GetFrame(24)->GetFunctionName(), "f24");
  }
  EXPECT_FALSE(V8Context::InContext());
}

TEST(CommandLineTest, KeepsOrderAndReplacesValues) {
  RefPtr<CommandLine> line = CommandLine::Create();
  line->AppendSwitchWithValue("proxy-server", "http://p:1");
  line->AppendSwitch("disable-gpu");
  line->AppendSwitchWithValue("proxy-server", "http://p:2");
  line->AppendSwitch("");
  EXPECT_TRUE(line->HasSwitch("disable-gpu"));
  EXPECT_FALSE(line->HasSwitch("no-proxy-server"));
  EXPECT_EQ(line->GetArguments(), (std::vector<std::string>{"--proxy-server=http://p:2", "--disable-gpu"}));
}

TEST(CrossOriginWhitelistTest, MatchesProtocolDomainAndSubdomains) {
  ClearCrossOriginWhitelist();
  EXPECT_FALSE(AddCrossOriginWhitelistEntry("not an origin", "http", "quorl-shell", false));
  EXPECT_FALSE(AddCrossOriginWhitelistEntry("https://app.example", "", "quorl-shell", false));
  ASSERT_TRUE(AddCrossOriginWhitelistEntry("https://App.Example:443", "http", "quorl-shell", false));
  ASSERT_TRUE(AddCrossOriginWhitelistEntry("https://app.example", "https", "static.example", true));
  ASSERT_TRUE(AddCrossOriginWhitelistEntry("https://app.example", "https", "static.example", true));
  EXPECT_EQ(GetCrossOriginWhitelist().size(), 2u);
  EXPECT_EQ(GetCrossOriginWhitelist()[0].source_origin, "https://app.example");

  struct Case {
    const char* source;
    const char* target;
    bool allowed;
  } cases[] = {
      {"https://app.example", "http://quorl-shell/api/file?x=1", true},
      {"https://app.example/some/page.html", "http://QUORL-SHELL/api/file", true},
      {"https://app.example", "https://quorl-shell/api/file", false},   // other protocol
      {"https://app.example", "http://a.quorl-shell/", false},          // no subdomains
      {"http://app.example", "http://quorl-shell/", false},             // other source scheme
      {"https://app.example:8443", "http://quorl-shell/", false},       // other source port
      {"https://app.example", "https://cdn.static.example/x.js", true},
      {"https://app.example", "https://static.example/x.js", true},
      {"https://app.example", "https://evilstatic.example/", false},
      {"https://app.example", "https://static.example.evil/", false},
      {"about:blank", "http://quorl-shell/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCrossOriginAllowed(c.source, c.target), c.allowed) << c.source << " -> " << c.target;
  }
  EXPECT_TRUE(RemoveCrossOriginWhitelistEntry("https://app.example", "http", "quorl-shell", false));
  EXPECT_FALSE(RemoveCrossOriginWhitelistEntry("https://app.example", "http", "quorl-shell", false));
  EXPECT_FALSE(IsCrossOriginAllowed("https://app.example", "http://quorl-shell/"));
  ClearCrossOriginWhitelist();
  EXPECT_TRUE(GetCrossOriginWhitelist().empty());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
