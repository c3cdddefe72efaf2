/*
 * Runs JSON flow descriptions against a small scene and checks which views are active, which
 * events were recorded and what was logged. Build writes the JSON into a temporary assets folder,
 * then creates and activates a canvas whose controller loads it. Tests start steps through the
 * static UIFlow, by posting an event or pressing a widget, and step frames to let delayed steps
 * fall due. Engine and UIFlow state is shared by the whole process, so the fixture resets both
 * before and after each test.
 */
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/EngineTypes.h"
#include "ui/UIWidgets.h"
#include "uiflow/FlowController.h"
#include "uiflow/LocalizedText.h"
#include "uiflow/UIFlow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// log_ captures log lines for the tests that count them, so a stray message from another source
// would make those tests fail.
class FlowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    uiflow::UIFlow::Reset();
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    uiflow::RegisterUIFlowTypes();
    // Time comes from a manual clock, so the delays in the flows depend on the frames stepped and
    // not on how fast the test runs.
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    // The process id keeps test processes running at the same time from overwriting each other's
    // flow file.
    dir_ = std::filesystem::temp_directory_path() / ("catalive-flow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "ui");
    engine::Application::SetStreamingAssetsPath(dir_.string());
  }
  void TearDown() override {
    engine::Engine::Reset();
    uiflow::UIFlow::Reset();
    std::filesystem::remove_all(dir_);
  }
  // A canvas with a dialog (and its button) and a panel; the flow file is written first.
  uiflow::FlowController* Build(const std::string& flow) {
    engine::WriteFileAtomically((dir_ / "ui" / "flow.json").string(), flow);
    auto* canvas = engine::SceneObject::Create("Canvas");
    // The canvas stays inactive until the dialog, button, panel and controller are all in place.
    // Activating it makes the controller load the flow, so callers can read loaded() right after
    // Build without running a frame.
    canvas->SetActive(false);
    auto* dialog = engine::SceneObject::Create("Dialog", canvas);
    engine::SceneObject::Create("Ok", dialog)->AddComponent<engine::Button>();
    engine::SceneObject::Create("Panel", canvas);
    auto* flowController = canvas->AddComponent<uiflow::FlowController>();
    canvas->SetActive(true);
    return flowController;
  }
  // Each frame is 0.1 seconds long, so a delay of 0.25 has passed after three frames.
  void Frames(int n) { engine::Engine::StepFrames(n, 0.1); }
  std::shared_ptr<engine::ManualClock> clock_;
  std::filesystem::path dir_;
  engine::LogCapture log_;
};

TEST_F(FlowControllerTest, EventsAndWidgetsRunTheirStepsWithDelays) {
  auto* flow = Build(R"({"views": [{"name": "Dialog", "visible": false, "dialogButton": "Ok"}, {"name": "Panel"}],
    "events": {"Open": [{"show": "Dialog"}, {"hide": "Panel", "after": 0.25}]},
    "widgets": {"Ok": [{"hide": "Dialog"}, {"send": "Closed", "after": 0.15}]}})");
  ASSERT_TRUE(flow->loaded());
  auto* dialog = flow->FindView("Dialog");
  EXPECT_FALSE(dialog->activeSelf());
  // Steps without a delay run inside PostEvent, so the dialog is already shown on the next line,
  // while the panel waits for its 0.25 seconds.
  uiflow::UIFlow::PostEvent("Open");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_TRUE(flow->FindView("Panel")->activeSelf());
  Frames(3);
  EXPECT_FALSE(flow->FindView("Panel")->activeSelf());
  // The press hides the dialog at once. A press is not an event, so the history still ends with
  // "Open" until "Closed" is sent, 0.15 seconds later and within two frames.
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("Ok"));
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(uiflow::UIFlow::History().back(), "Open");
  Frames(2);
  EXPECT_EQ(uiflow::UIFlow::History().back(), "Closed");
  EXPECT_FALSE(uiflow::UIFlow::PressWidget("Nothing"));
}

TEST_F(FlowControllerTest, AutoAcceptPressesAShownDialogOnlyWhenItHasAVisibleButton) {
  uiflow::UIFlow::SetAutoAcceptDialogs(true, 0.3f);
  auto* flow = Build(R"({"views": [{"name": "Dialog", "visible": false, "dialogButton": "Ok"}],
    "events": {"Open": [{"show": "Dialog"}]}, "widgets": {"Ok": [{"hide": "Dialog"}, {"send": "Closed"}]}})");
  uiflow::UIFlow::PostEvent("Open");
  // 0.2 seconds, short of the 0.3 second delay; the three frames after the check bring it to 0.5.
  Frames(2);
  EXPECT_TRUE(flow->FindView("Dialog")->activeSelf()) << "not before the delay";
  Frames(3);
  EXPECT_FALSE(flow->FindView("Dialog")->activeSelf());
  EXPECT_EQ(uiflow::UIFlow::History().back(), "Closed");
  // The button is switched off while the dialog is hidden, so it stays off when the dialog is
  // shown again. Ten frames are a full second, well past the delay.
  flow->FindView("Dialog")->FindChild("Ok")->SetActive(false);
  uiflow::UIFlow::PostEvent("Open");
  Frames(10);
  EXPECT_TRUE(flow->FindView("Dialog")->activeSelf()) << "a dialog without a button stays";
}

TEST_F(FlowControllerTest, BadFlowFilesAreRefusedWithOneLine) {
  // Each pair is a flow text and a fragment its log line has to contain. "Panel" exists but
  // carries no button, 10000000000 is whole but too large for 32 bits, and a delay of 0 or -1
  // counts as none when looking for cycles. The reported path starts at the cycle itself, so "Go",
  // which only leads into one, is left out.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "invalid JSON"},
      {R"({"views": [{"name": "Missing"}]})", "view 'Missing' is not below 'Canvas'"},
      {R"({"events": {"E": [{"show": "Nowhere"}]}})", "unknown view 'Nowhere'"},
      {R"({"events": {"E": [{"jump": "x"}]}})", "a step needs"},
      {R"({"widgets": {"Panel": [{"send": "x"}]}})", "widget 'Panel' has no button or toggle"},
      {R"({"events": {"E": [{"send": "x", "after": "soon"}]}})", "\"after\" must be seconds"},
      {R"({"events": {"E": [{"send": "x", "after": 1e300}]}})", "\"after\" must be seconds"},
      {R"({"events": {"E": [{"show": 5}]}})", "a step names nothing"},
      {R"({"events": {"E": [{"call": "SetPage", "on": 3}]}})", "\"call\" needs an object \"on\""},
      {R"({"events": {"E": [{"call": "SetPage", "on": "Panel", "arg": 10000000000}]}})", "\"arg\" must be a whole number"},
      {R"({"views": [{"name": "Dialog", "dialogButton": true}]})", "\"dialogButton\" must be a name"},
      // Sends without a delay that lead back to their event would recurse until the stack runs out.
      {R"({"events": {"E": [{"send": "E"}]}})", "without a delay, which would never end: 'E' -> 'E'"},
      {R"({"events": {"A": [{"send": "B"}], "B": [{"show": "Panel"}, {"send": "A", "after": 0}]}, "views": [{"name": "Panel"}]})",
       "'A' -> 'B' -> 'A'"},
      {R"({"events": {"Go": [{"send": "A"}], "A": [{"send": "B"}], "B": [{"send": "C"}], "C": [{"send": "A", "after": -1}]}})",
       "'A' -> 'B' -> 'C' -> 'A'"},
  };
  for (const auto& [text, fragment] : cases) {
    SCOPED_TRACE(text);
    log_.Clear();
    // Removes the canvas of the previous case, so names such as "Dialog" and "Panel" belong to the
    // new one only.
    engine::SceneManager::Reset();
    auto* flow = Build(text);
    EXPECT_FALSE(flow->loaded());
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_NE(log_.Lines()[0].text.find(fragment), std::string::npos) << log_.Lines()[0].text;
  }
}

TEST_F(FlowControllerTest, DelayedLoopsAndChainsOfEventsAreFine) {
  // A loop with a delay in it runs one round per delay, so it is a blinking light, not a hang.
  auto* flow = Build(R"({"views": [{"name": "Panel"}],
    "events": {"Blink": [{"hide": "Panel"}, {"send": "Unblink"}], "Unblink": [{"show": "Panel"}, {"send": "Blink", "after": 0.1}],
               "Start": [{"send": "Blink"}, {"send": "Unhandled"}]}})");
  ASSERT_TRUE(flow->loaded()) << (log_.Lines().empty() ? "" : log_.Lines()[0].text);
  uiflow::UIFlow::PostEvent("Start");
  // A send runs the target's steps before the sender's next step, so "Unblink" comes before
  // "Unhandled". An event without steps is recorded too.
  EXPECT_EQ(uiflow::UIFlow::History(), (std::vector<std::string>{"Start", "Blink", "Unblink", "Unhandled"}));
  // The delayed send adds one "Blink" and one "Unblink" to the four entries.
  Frames(2);
  EXPECT_EQ(uiflow::UIFlow::History().size(), 6u) << "one more round after the delay";
}

// Answers an event by posting the same event again: a cycle the flow file cannot show.
TEST_F(FlowControllerTest, ACycleThroughListenersIsBrokenWithOneLine) {
  int calls = 0;
  // The lambda refers to the local counter, so no event may reach it once the test body has ended.
  uiflow::UIFlow::AddListener([&](const std::string& name, engine::SceneObject*) {
    ++calls;
    if (name == "Ping") uiflow::UIFlow::PostEvent("Pong");
    if (name == "Pong") uiflow::UIFlow::PostEvent("Ping");
  });
  uiflow::UIFlow::PostEvent("Ping");
  // Every post nests inside the listener call before it, and the post beyond kMaxNesting is logged
  // and not delivered. The listener therefore runs exactly once per level.
  EXPECT_EQ(calls, uiflow::UIFlow::kMaxNesting);
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_NE(log_.Lines()[0].text.find("a cycle of events is broken here"), std::string::npos) << log_.Lines()[0].text;
  // The nesting has unwound by now, so this post starts a fresh chain and earns its own line.
  uiflow::UIFlow::PostEvent("Ping");
  EXPECT_EQ(log_.Lines().size(), 2u) << "each broken cycle is told once";
}

TEST_F(FlowControllerTest, WidgetsThatOutliveTheFlowNoLongerCallIt) {
  auto* flow = Build(R"({"views": [{"name": "Dialog"}], "widgets": {"Ok": [{"hide": "Dialog"}, {"send": "Closed"}]}})");
  ASSERT_TRUE(flow->loaded());
  engine::SceneObject* dialog = flow->FindView("Dialog");
  // Only the controller component is destroyed; the canvas, the dialog and the button stay. The
  // frame lets the destruction take effect.
  engine::SceneObject::Destroy(flow);
  Frames(1);
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("Ok"));  // the button is still there; the flow is not
  // Had the widget's steps still run, the dialog would be hidden and "Closed" recorded.
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_TRUE(uiflow::UIFlow::History().empty());
}

// A step's own hooks destroy the whole canvas, flow included: the remaining steps are dropped.
class DestroysCanvasWhenHidden : public engine::Component {
 protected:
  // Runs inside the hide step's own deactivation, so the controller is destroyed while its step
  // loop is still on the call stack.
  void OnDisable() override { engine::SceneObject::DestroyImmediate(&gameObject().root()); }
};

TEST_F(FlowControllerTest, AStepThatDestroysTheFlowEndsTheRun) {
  auto* flow = Build(R"({"views": [{"name": "Dialog"}, {"name": "Panel"}],
    "events": {"Close": [{"hide": "Dialog"}, {"hide": "Panel"}, {"send": "Closed"}]},
    "widgets": {"Ok": [{"hide": "Panel", "after": 0.05}, {"hide": "Dialog", "after": 0.05}, {"send": "Late", "after": 0.05}]}})");
  ASSERT_TRUE(flow->loaded());
  flow->FindView("Dialog")->AddComponent<DestroysCanvasWhenHidden>();
  // The Ref turns false once the canvas is destroyed; the raw flow pointer must not be used after
  // that point.
  engine::Ref<engine::SceneObject> canvas(&flow->gameObject());
  uiflow::UIFlow::PostEvent("Close");
  EXPECT_FALSE(canvas);
  // The first step destroys the flow, so the send at the end of the same event never happens.
  EXPECT_EQ(uiflow::UIFlow::History(), std::vector<std::string>{"Close"});

  // Empties the history, so that the second half can expect nothing in it.
  uiflow::UIFlow::Reset();
  flow = Build(R"({"views": [{"name": "Dialog"}, {"name": "Panel"}],
    "widgets": {"Ok": [{"hide": "Dialog", "after": 0.05}, {"hide": "Panel", "after": 0.05}, {"send": "Late", "after": 0.05}]}})");
  ASSERT_TRUE(flow->loaded());
  flow->FindView("Dialog")->AddComponent<DestroysCanvasWhenHidden>();
  canvas = engine::Ref<engine::SceneObject>(&flow->gameObject());
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("Ok"));
  // All three delays of 0.05 end within the first frame, so the steps are due together. The first
  // destroys the flow in the middle of that batch, and "Late" must not be sent.
  Frames(2);  // the delayed steps fall due in the flow's Update
  EXPECT_FALSE(canvas);
  EXPECT_TRUE(uiflow::UIFlow::History().empty());
}

}  // namespace
