/*
 * Builds an automation fixture around the framework test double: HOME, XDG folders and TMPDIR
 * point into a private temporary folder, and a test client with real file I/O owns one main
 * browser. A hook on the recorded calls lets OnCall play the page, answering the shell's renderer
 * messages from queues the test fills under mutex_. Answers are posted to the UI thread, so a test
 * that waits on them must pump UI tasks, which OffUi does while the work runs on its own thread.
 * Input and RequestsToPage read back the recorded calls.
 */
#include "tests/unit/automation/automation_test_fixture.h"

#include <filesystem>
#include <thread>

namespace quorl_authoring_tool_shell::automation_test {

// The environment is redirected before anything that may read it is created. The hook is installed
// after the browser is created, and the recorded calls are cleared, so tests see only their own
// calls.
AutomationTest::AutomationTest() {
  environment_ = std::make_unique<test_support::ScopedEnvironment>(
      std::initializer_list<test_support::ScopedEnvironment::Setting>{
          {"HOME", folder_.path()},
          {"XDG_DATA_HOME", folder_.Child("data")},
          {"XDG_CONFIG_HOME", folder_.Child("config")},
          {"XDG_CACHE_HOME", folder_.Child("cache")},
          {"TMPDIR", folder_.Child("tmp")},
      });
  std::filesystem::create_directories(folder_.Child("tmp"));
  std::filesystem::create_directories(folder_.Child("scripts"));
  log_ = std::make_unique<test_support::LogCapture>();
  framework_ = std::make_unique<FrameworkDouble>();
  preferences_ = std::make_unique<preferences::PreferenceManager>(folder_.Child("preferences.json"));
  file_io_ = new FileIOManager();
  client_ = new TestClient(file_io_, nullptr, &platform_, preferences_.get(), 9333, true);
  browser_ = framework_->AddBrowser(client_, "https://page.test/");
  EXPECT_TRUE(framework_->NotifyAfterCreated(browser_));
  framework_->calls().SetHook([this](const RecordedCall& call) { OnCall(call); });
  ResetMouse();
  framework_->calls().Clear();
}

// The hook is removed first, so no page answers are posted while the fixture is torn down.
AutomationTest::~AutomationTest() {
  framework_->calls().SetHook(nullptr);
  // The client and its main browser hold each other until the browser closes.
  if (!browser_->closed()) framework_->Close(browser_, true);
  client_ = nullptr;
  browser_ = nullptr;
  framework_.reset();
  file_io_ = nullptr;
  log_.reset();
}

void AutomationTest::ResetMouse() {
  automation::SetCurrentMousePosition(automation::MousePosition{});
  automation::SetHeldMouseButtons(0);
}

// rfind(prefix, 0) matches only at the start, so both SendKey* and SendMouse* calls are kept, in
// recorded order.
std::vector<RecordedCall> AutomationTest::Input() const {
  std::vector<RecordedCall> input;
  for (const RecordedCall& call : framework_->calls().Calls()) {
    if (call.what.rfind("SendKey", 0) == 0 || call.what.rfind("SendMouse", 0) == 0) input.push_back(call);
  }
  return input;
}

// Each entry is the text of a SendProcessMessage call, in the order the calls were sent.
std::vector<std::string> AutomationTest::RequestsToPage() const {
  std::vector<std::string> names;
  for (const RecordedCall& call : framework_->calls().Calls("SendProcessMessage")) names.push_back(call.text);
  return names;
}

// Replaces any answers still queued from earlier.
void AutomationTest::AnswerLookups(std::vector<LookupAnswer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  lookups_.assign(answers.begin(), answers.end());
}

// Replaces any id answers still queued from earlier.
void AutomationTest::AnswerIdLookups(std::vector<std::pair<std::string, LookupAnswer>> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  id_lookups_.assign(answers.begin(), answers.end());
}

void AutomationTest::AnswerHandshakes(bool pre, bool post) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_pre_ = pre;
  answer_post_ = post;
}

// The worker sets done before Notify, so the pump wakes and sees it. join waits for the worker
// even past the minute, so result and done are never touched after the function returns.
bool AutomationTest::OffUi(const std::function<bool()>& work) {
  std::atomic<bool> done{false};
  bool result = false;
  std::thread worker([&] {
    result = work();
    done = true;
    framework_->Notify();
  });
  const bool finished = framework_->PumpUiUntil([&] { return done.load(); }, std::chrono::seconds(60));
  worker.join();
  return finished && result;
}

// A name such as "a/b.js" gets its subfolder created first.
std::string AutomationTest::WriteScript(const std::string& name, const std::string& text) const {
  const std::string path = folder_.Child("scripts/" + name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  EXPECT_TRUE(test_support::WriteFile(path, text));
  return path;
}

// Plays the page: answers the requests the shell sends to it (on the UI
// thread, as the framework delivers page messages).
void AutomationTest::OnCall(const RecordedCall& call) {
  // Only messages sent to the renderer with a message object are answered.
  if (call.what != "SendProcessMessage" || call.target != framework::PID_RENDERER || !call.message) return;
  RefPtr<framework::ListValue> request = call.message->GetArgumentList();
  // The last argument is the request's message id, which every answer echoes back.
  const int messageId = request->GetInt(request->GetSize() - 1);
  RefPtr<framework::ProcessMessage> answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool controlLookup = call.text == "initiateControlLookup";
    const bool idLookup = call.text == "automationIdFromPoint";
    if (controlLookup || idLookup) {
      // A control lookup echoes the id it was asked for. An id lookup answers with the queued id.
      std::string id = controlLookup ? request->GetString(0) : std::string();
      LookupAnswer rect;
      if (controlLookup) {
        if (lookups_.empty()) return;
        rect = lookups_.front();
        lookups_.pop_front();
      } else {
        if (id_lookups_.empty()) return;
        id = id_lookups_.front().first;
        rect = id_lookups_.front().second;
        id_lookups_.pop_front();
      }
      // The queued entry is used up, but nothing is sent, so the request runs into its time-out.
      if (!rect.answer) return;
      answer = framework::ProcessMessage::Create(controlLookup ? "controlLookupCompleted"
                                                               : "automationIdLookupCompleted");
      RefPtr<framework::ListValue> args = answer->GetArgumentList();
      args->SetString(0, id);
      // Answer layout: 0 is the id, 1 to 4 the rectangle, 5 the message id. As ints the values are
      // truncated, so 10.7 becomes 10.
      const double values[] = {rect.left, rect.top, rect.width, rect.height};
      for (size_t i = 0; i < 4; ++i) {
        if (rect.asDoubles) {
          args->SetDouble(i + 1, values[i]);
        } else {
          args->SetInt(i + 1, static_cast<int>(values[i]));
        }
      }
      args->SetInt(5, messageId);
    } else if ((call.text == "preAutomationScriptExecute" && answer_pre_) ||
               (call.text == "postAutomationScriptExecute" && answer_post_)) {
      answer = framework::ProcessMessage::Create(call.text + "Completed");
      answer->GetArgumentList()->SetInt(0, messageId);
    }
  }
  // The page answers later, on the UI thread: the sender still holds the
  // pending-request lock here.
  if (answer) framework::PostTask(framework::TID_UI, [this, answer] { framework_->DeliverToClient(browser_, answer); });
}

}  // namespace quorl_authoring_tool_shell::automation_test
