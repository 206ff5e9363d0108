/*
 * Turns the application's description of window objects into one self-invoking script, and decodes
 * the calls that script sends back. BridgeScript::Build walks the global value with
 * BridgeScriptBuilder. The builder appends const declarations to body_ for every array and object,
 * and records each function under its property path in the script's functions_ map. Build collects
 * the definitions on window separately and appends them after body_, so every nested value exists
 * before it is attached. ParseBridgeCall reverses the stub's tagged argument encoding, and the
 * call's path is then looked up with Find.
 */
#include "shell/framework/chromium/page_bridge.h"

#include <json/json.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "shell/core/logging.h"
#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/stream_server.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Goes through the JSON writer, so the result is a quoted, escaped string literal that can be
// pasted into script source; keys, paths and the binding name all go through it.
std::string Literal(const std::string& text) { return ProtocolClient::Serialize(Json::Value(text)); }

// These tags must be spelled exactly as the prologue's kindOk compares them; kindOk accepts any
// value for a tag it does not know, which is also what the fallback "any" gets.
const char* KindName(V8ArgumentKind kind) {
  switch (kind) {
    case V8ArgumentKind::kString: return "string";
    case V8ArgumentKind::kNonEmptyString: return "nonEmptyString";
    case V8ArgumentKind::kInt: return "int";
    case V8ArgumentKind::kNumber: return "number";
  }
  return "any";
}

// Non-finite numbers have no decimal form, so they become the global names. Seventeen significant
// digits let a double read back unchanged, e.g. 0.1 is written 0.10000000000000001.
std::string NumberLiteral(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

// The fixed part: capture, hide the binding, argument checks, call encoding.
const char kPrologue[] = R"JS(
  const send = globalThis[BINDING];
  try { delete globalThis[BINDING]; } catch (e) {}
  if (typeof send !== "function" || window !== window.top) return;
  const stringify = JSON.stringify, isInteger = Number.isInteger, same = Object.is;
  const define = Object.defineProperty, ErrorType = Error;
  const kindOk = (k, v) =>
      k === "string" ? typeof v === "string" :
      k === "nonEmptyString" ? typeof v === "string" && v.length > 0 :
      k === "int" ? typeof v === "number" && isInteger(v) && v >= -2147483648 &&
                    v <= 2147483647 && !same(v, -0) :
      k === "number" ? typeof v === "number" : true;
  const accepts = (rule, args) => {
    if (args.length < rule.min || args.length > rule.kinds.length) return false;
    for (let i = 0; i < args.length; i++) if (!kindOk(rule.kinds[i], args[i])) return false;
    return true;
  };
  const encode = v =>
      typeof v === "string" ? ["s", v] : typeof v === "boolean" ? ["b", v] :
      typeof v === "number" ? ["n", isFinite(v) ? v : null] : v === null ? ["l"] :
      v === undefined ? ["u"] : ["o"];
  const stack = () => {
    const frames = [];
    const lines = String(new ErrorType().stack || "").split("\n").slice(3);
    for (const line of lines) {
      const m = /at (?:(.*?) \()?(.*?):(\d+):(\d+)\)?$/.exec(line.trim());
      if (m) frames.push([m[1] || "", m[2], +m[3], +m[4]]);
      if (frames.length === 20) break;
    }
    return frames;
  };
  const fn = (path, rule) => function () {
    const args = [];
    for (let i = 0; i < arguments.length; i++) args.push(arguments[i]);
    const refused = !!rule && !accepts(rule, args);
    const encoded = [];
    for (const a of args) encoded.push(encode(a));
    send(stringify({p: path, a: encoded, r: refused, s: refused ? stack() : []}));
    if (refused) throw new ErrorType(rule.exception);
    return true;
  };
)JS";

// Listens in the capture phase on window, so it runs before the page's listeners and cancels the
// browser's own menu.
const char kNoContextMenu[] =
    "  window.addEventListener(\"contextmenu\", e => e.preventDefault(), true);\n";

}  // namespace

// Collects the statements of the script body while Emit recurses; next_ numbers the temporaries
// v1, v2 and so on, so their names never clash.
class BridgeScriptBuilder {
 public:
  explicit BridgeScriptBuilder(BridgeScript* script) : script_(script) {}

  // Emits the statements that create |value| and returns the expression naming it.
  std::string Emit(const RefPtr<V8Value>& value, const std::string& path,
                   const RefPtr<V8Value>& receiver) {
    // A null reference, undefined, and any kind not matched below all become the literal
    // undefined.
    if (!value || value->IsUndefined()) return "undefined";
    if (value->IsNull()) return "null";
    if (value->IsBool()) return value->GetBoolValue() ? "true" : "false";
    if (value->IsString()) return Literal(value->GetStringValue());
    // A function becomes a call of the prologue's fn factory with its path. When the handler
    // publishes an argument rule for the function's name, that rule follows as JSON, such as
    // {"min":1,"kinds":["string"],"exception":…}; a null rule makes the stub skip checking.
    if (value->IsFunction()) {
      BridgeFunction function{value->GetFunctionHandler(), value->GetFunctionName(), receiver};
      std::string rule = "null";
      if (function.handler) {
        if (auto r = function.handler->GetArgumentRule(function.name)) {
          Json::Value json;
          json["min"] = static_cast<Json::UInt64>(r->min_count);
          json["kinds"] = Json::Value(Json::arrayValue);
          for (V8ArgumentKind k : r->kinds) json["kinds"].append(KindName(k));
          json["exception"] = r->exception;
          rule = ProtocolClient::Serialize(json);
        }
      }
      // Recorded under the same path the stub sends as p, so Find on a delivered call reaches this
      // handler and receiver; a later function at the same path replaces the earlier one.
      script_->functions_[path] = function;
      return "fn(" + Literal(path) + ", " + rule + ")";
    }
    // Every numeric kind goes through the double, which holds any int or uint exactly.
    if (value->IsDouble() || value->IsInt() || value->IsUInt()) return NumberLiteral(value->GetDoubleValue());
    if (value->IsArray()) {
      // The parent's declaration is appended before recursing, and each push or define comes after
      // the child's own statements, so every name is declared before it is used.
      std::string name = "v" + std::to_string(next_++);
      body_ += "  const " + name + " = [];\n";
      for (int i = 0; i < value->GetArrayLength(); ++i) {
        std::string element = Emit(value->GetValue(i), path + "[" + std::to_string(i) + "]", value);
        body_ += "  " + name + ".push(" + element + ");\n";
      }
      return name;
    }
    if (value->IsObject()) {
      std::string name = "v" + std::to_string(next_++);
      body_ += "  const " + name + " = {};\n";
      std::vector<std::string> keys;
      value->GetKeys(keys);
      for (const std::string& key : keys) {
        // Paths read like quorlShell.list[1].name: objects add a dot and the key, arrays add the
        // index in brackets.
        std::string child_path = path.empty() ? key : path + "." + key;
        std::string child = Emit(value->GetValue(key), child_path, value);
        body_ += "  " + Define(name, key, child, value->GetPropertyAttribute(key));
      }
      return name;
    }
    return "undefined";
  }

  // Each flag starts permissive and is cleared only by its attribute: READONLY clears writable,
  // DONTENUM clears enumerable, DONTDELETE clears configurable.
  static std::string Define(const std::string& object, const std::string& key,
                            const std::string& value, uint32_t attribute) {
    return "define(" + object + ", " + Literal(key) + ", {value: " + value +
           ", writable: " + ((attribute & V8_PROPERTY_ATTRIBUTE_READONLY) ? "false" : "true") +
           ", enumerable: " + ((attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM) ? "false" : "true") +
           ", configurable: " + ((attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) ? "false" : "true") +
           "});\n";
  }

  // Public so Build can splice it into the source after the prologue.
  std::string body_;

 private:
  BridgeScript* script_;
  int next_ = 1;
};

std::shared_ptr<const BridgeScript> BridgeScript::Build(const RefPtr<V8Value>& global,
                                                        bool suppress_context_menu) {
  auto script = std::make_shared<BridgeScript>();
  // A fresh random name per script, so page code cannot know in advance which global to grab; the
  // prologue deletes it once captured.
  script->binding_name_ = "__qsb" + RandomToken();
  BridgeScriptBuilder builder(script.get());
  std::vector<std::string> keys;
  // A null global yields a script with only the prologue and the optional listener.
  if (global) global->GetKeys(keys);
  std::string globals;
  for (const std::string& key : keys) {
    std::string value = builder.Emit(global->GetValue(key), key, global);
    globals += "  " + BridgeScriptBuilder::Define("window", key, value, global->GetPropertyAttribute(key));
  }
  std::string prologue = kPrologue;
  const std::string binding = Literal(script->binding_name_);
  // Every occurrence is replaced; 7 is the length of the placeholder word.
  for (size_t at; (at = prologue.find("BINDING")) != std::string::npos;)
    prologue.replace(at, 7, binding);
  // The arrow function called at once keeps the prologue's early returns and const names local;
  // strict mode applies only within this script.
  script->source_ = "(() => {\n\"use strict\";" + prologue +
                    (suppress_context_menu ? kNoContextMenu : "") + builder.body_ + globals + "})();\n";
  return script;
}

// Returns a pointer into functions_, valid while this BridgeScript lives; Build hands the object
// out as const, so the map does not change afterwards.
const BridgeFunction* BridgeScript::Find(const std::string& path) const {
  auto it = functions_.find(path);
  return it == functions_.end() ? nullptr : &it->second;
}

// Rejects anything not shaped like the stub's message: an object with a string p and an array a.
bool ParseBridgeCall(const std::string& payload, BridgeCall* call) {
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(payload.data(), payload.data() + payload.size(), &root, &errors) ||
      !root.isObject() || !root["p"].isString() || !root["a"].isArray())
    return false;
  call->path = root["p"].asString();
  // A missing r reads as false.
  call->refused_in_page = root["r"].asBool();
  call->arguments.clear();
  // Each argument is [tag, value]. Tags s and b need a value of the matching type. Tag n turns a
  // non-number into NaN, because the stub sends null for non-finite numbers. Tags l, u and o carry
  // no value, and an object arrives only as an empty object. Any other tag fails the whole call.
  for (const Json::Value& a : root["a"]) {
    if (!a.isArray() || a.empty() || !a[0].isString()) return false;
    const std::string tag = a[0].asString();
    if (tag == "s" && a[1].isString()) {
      call->arguments.push_back(V8Value::CreateString(a[1].asString()));
    } else if (tag == "b" && a[1].isBool()) {
      call->arguments.push_back(V8Value::CreateBool(a[1].asBool()));
    } else if (tag == "n") {
      double d = a[1].isNumeric() ? a[1].asDouble() : std::numeric_limits<double>::quiet_NaN();
      call->arguments.push_back(V8Value::CreateDouble(d));
    } else if (tag == "l") {
      call->arguments.push_back(V8Value::CreateNull());
    } else if (tag == "u") {
      call->arguments.push_back(V8Value::CreateUndefined());
    } else if (tag == "o") {
      call->arguments.push_back(V8Value::CreateObject());
    } else {
      return false;
    }
  }
  std::vector<RefPtr<V8StackFrame>> frames;
  // Malformed stack entries are skipped rather than failing the call; accepted calls send an empty
  // list, so their trace is empty.
  for (const Json::Value& f : root["s"]) {
    if (!f.isArray() || f.size() != 4) continue;
    frames.push_back(V8StackFrame::Create(f[0].asString(), f[1].asString(), f[2].asInt(), f[3].asInt()));
  }
  call->stack = V8StackTrace::Create(std::move(frames));
  return true;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
