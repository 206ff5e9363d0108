#include "shell/framework/chromium/page_bridge.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

class NullHandler : public V8Handler {
 public:
  bool Execute(const std::string&, RefPtr<V8Value>, const V8ValueList&, RefPtr<V8Value>&,
               std::string&) override {
    return true;
  }
  std::optional<V8ArgumentRule> GetArgumentRule(const std::string& name) override {
    if (name != "checked") return std::nullopt;
    V8ArgumentRule rule;
    rule.min_count = 1;
    rule.kinds = {V8ArgumentKind::kNonEmptyString, V8ArgumentKind::kInt};
    rule.exception = "bad \"call\"";
    return rule;
  }
};

TEST(PageBridgeTest, ScriptDefinesTheDescribedObjectsAndHidesTheBinding) {
  RefPtr<V8Handler> handler = new NullHandler;
  RefPtr<V8Value> global = V8Value::CreateObject();
  RefPtr<V8Value> shell = V8Value::CreateObject();
  shell->SetValue("version", V8Value::CreateString("1.0 \"beta\"\n</script>"));
  shell->SetValue("internal", V8Value::CreateBool(false));
  shell->SetValue("major", V8Value::CreateInt(-1));
  shell->SetValue("checked", V8Value::CreateFunction("checked", handler));
  shell->SetValue("free", V8Value::CreateFunction("free", handler), V8_PROPERTY_ATTRIBUTE_READONLY);
  global->SetValue("quorlShell", shell);
  auto script = BridgeScript::Build(global, true);
  const std::string& source = script->source();
  const std::string binding = script->binding_name();
  EXPECT_EQ(binding.rfind("__qsb", 0), 0u);
  // The binding is taken and deleted before anything else; only the top frame goes on.
  EXPECT_LT(source.find("const send = globalThis[\"" + binding + "\"]"), source.find("delete globalThis"));
  EXPECT_NE(source.find("window !== window.top"), std::string::npos);
  EXPECT_NE(source.find("\"contextmenu\""), std::string::npos);
  // Strings are JSON-escaped, the rule is exported as data, attributes honoured.
  EXPECT_NE(source.find(R"("1.0 \"beta\"\n</script>")"), std::string::npos);
  EXPECT_NE(source.find(R"(fn("quorlShell.checked", {"exception":"bad \"call\"","kinds":["nonEmptyString","int"],"min":1}))"),
            std::string::npos);
  EXPECT_NE(source.find(R"(fn("quorlShell.free", null), writable: false)"), std::string::npos);
  EXPECT_NE(source.find("define(window, \"quorlShell\""), std::string::npos);
  const BridgeFunction* checked = script->Find("quorlShell.checked");
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->name, "checked");
  EXPECT_EQ(checked->handler.get(), handler.get());
  EXPECT_EQ(script->Find("quorlShell.version"), nullptr);
  // Each build gets its own binding name.
  EXPECT_NE(BridgeScript::Build(global, false)->binding_name(), binding);
  EXPECT_EQ(BridgeScript::Build(global, false)->source().find("\"contextmenu\""), std::string::npos);
}

TEST(PageBridgeTest, CallsDecodeToScriptValues) {
  BridgeCall call;
  ASSERT_TRUE(ParseBridgeCall(
      R"({"p":"quorlShell.f","a":[["s","x"],["n",7],["n",1.5],["b",true],["l"],["u"],["o"],["n",null]],"r":true,"s":[["f","https://a/b.js",3,4]]})",
      &call));
  EXPECT_EQ(call.path, "quorlShell.f");
  EXPECT_TRUE(call.refused_in_page);
  ASSERT_EQ(call.arguments.size(), 8u);
  EXPECT_EQ(call.arguments[0]->GetStringValue(), "x");
  EXPECT_TRUE(call.arguments[1]->IsInt());
  EXPECT_EQ(call.arguments[1]->GetIntValue(), 7);
  EXPECT_FALSE(call.arguments[2]->IsInt());
  EXPECT_DOUBLE_EQ(call.arguments[2]->GetDoubleValue(), 1.5);
  EXPECT_TRUE(call.arguments[3]->GetBoolValue());
  EXPECT_TRUE(call.arguments[4]->IsNull());
  EXPECT_TRUE(call.arguments[5]->IsUndefined());
  EXPECT_TRUE(call.arguments[6]->IsObject());
  EXPECT_TRUE(call.arguments[7]->IsDouble());  // NaN/Infinity arrive as a number that is no int
  EXPECT_FALSE(call.arguments[7]->IsInt());
  ASSERT_EQ(call.stack->GetFrameCount(), 1);
  EXPECT_EQ(call.stack->GetFrame(0)->GetScriptName(), "https://a/b.js");
  EXPECT_EQ(call.stack->GetFrame(0)->GetLineNumber(), 3);

  const char* malformed[] = {
      "", "not json", "[]", R"({"a":[]})", R"({"p":"f"})", R"({"p":"f","a":[["x",1]]})",
      R"({"p":"f","a":[[]]})", R"({"p":"f","a":[["s",1]]})", R"({"p":1,"a":[]})",
      R"({"p":"f","a":[],"r":"yes"})", R"({"p":"f","a":[],"r":{}})",
  };
  for (const char* payload : malformed) EXPECT_FALSE(ParseBridgeCall(payload, &call)) << payload;
  // Beyond the reader's nesting limit: refused, never thrown.
  EXPECT_FALSE(ParseBridgeCall(std::string(20000, '['), &call));
  EXPECT_FALSE(ParseBridgeCall(R"({"p":"f","a":)" + std::string(5000, '[') + std::string(5000, ']') + "}", &call));

  // Stack frames the page script never makes are left out, the call is kept.
  ASSERT_TRUE(ParseBridgeCall(
      R"({"p":"f","a":[],"r":true,"s":[[{},"u",1,2],["f",[],1,2],["f","u","3",4],["f","u",1e20,4],["g","v",5,6]]})",
      &call));
  ASSERT_EQ(call.stack->GetFrameCount(), 1);
  EXPECT_EQ(call.stack->GetFrame(0)->GetScriptName(), "v");
  ASSERT_TRUE(ParseBridgeCall(R"({"p":"f","a":[],"s":"not a list"})", &call));
  EXPECT_EQ(call.stack->GetFrameCount(), 0);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
