/*
 * Drives the booted desktop app from both sides of the link between the message bus and the UI
 * flow. A message posted on the bus must show up in the flow's history, and an event posted to the
 * flow must come back as messages, which the tests read from messages_. The later tests follow
 * loading progress down to the fill bar and read the state carried by the menu message. No test
 * steps a frame after posting, so the effects must be there when the post returns.
 */
#include "AppTestHost.h"

#include "app/UIGameEvents.h"
#include "uiflow/Progressor.h"

#include <functional>

namespace {

class UIEventsTest : public AppTestHost {
 protected:
  void SetUp() override {
    AppTestHost::SetUp();
    Boot("desktop");
    Frames(1);
    uiflow::UIFlow::ClearHistory();
  }
};

// The cases share one booted app and run in order, so each starts from the state the one before it
// left: "lost", for example, follows "found".
TEST_F(UIEventsTest, MessagesBecomeTheirUIEvents) {
  struct Case {
    const char* label;
    std::function<void()> post;
    std::string event;
  };
  const Case cases[] = {
      {"start loading", [] { msgbus::MessageBus::Post(StartLoadingMessage{}); }, UIGameEvents::START_LOADING},
      {"permissions", [] { msgbus::MessageBus::Post(PermissionsAcceptedMessage{}); }, UIGameEvents::PERMISSION_GRANTED},
      {"scene loaded", [] { msgbus::MessageBus::Post(SceneLoadingCompleteMessage{}); }, UIGameEvents::MAIN_SCENE_LOADED},
      {"loading complete", [] { msgbus::MessageBus::Post(LoadingCompleteMessage{}); }, UIGameEvents::LOADING_FINISHED},
      {"found", [] { msgbus::MessageBus::Post(TargetFoundMessage{}); }, UIGameEvents::FOUND_TARGET},
      {"lost", [] { msgbus::MessageBus::Post(TargetLostMessage{}); }, UIGameEvents::LOST_TARGET},
      {"found on menu close", [] { msgbus::MessageBus::Post(TargetFoundOnMenuCloseMessage{}); },
       UIGameEvents::TARGET_FOUND_ON_MENU_CLOSE},
      {"video", [] { msgbus::MessageBus::Post(ShowVideoPlayerMessage("https://v.example/a.mp4")); },
       UIGameEvents::SHOW_VIDEO_PLAYER},
      {"dialog", [] { msgbus::MessageBus::Post(ShowDialogMessage("t", "", "x", DialogType::Error, nullptr)); },
       UIGameEvents::SHOW_DIALOG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    uiflow::UIFlow::ClearHistory();
    c.post();
    ASSERT_FALSE(uiflow::UIFlow::History().empty());
    // Only the front entry is compared, so further events behind it do not fail a case. The
    // assertion before it keeps front() from being called on an empty history.
    EXPECT_EQ(uiflow::UIFlow::History().front(), c.event);
  }
  // The table compares against the constants themselves and would still pass if this text changed.
  EXPECT_EQ(UIGameEvents::LOADING_FINISHED, "FinishedLoading");
}

TEST_F(UIEventsTest, OnlyTheEventsFromTheUIBecomeMessagesAndNamesCompareExactly) {
  struct Case {
    std::string event;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"StartApp", {"StartBoot", "ShowSafetyUsageDialog"}},  // the bootstrap answers at once
      {"CloseVideoPlayer", {"HideVideoPlayer"}},
      {"ShowMenu", {"MenuOpened"}},
      {"HideMenu", {"MenuOpened"}},
      {"startapp", {}},
      {"HideDialog", {}},
      {"ShowPermissionHint", {}},
      {"PermissionHintAccepted", {}},
      {"AppContextInitialized", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    messages_.clear();
    uiflow::UIFlow::PostEvent(c.event);
    // The whole list is compared, so order counts and an extra message fails the case.
    EXPECT_EQ(messages_, c.messages);
  }
}

TEST_F(UIEventsTest, DownloadProgressFeedsTheProgressIndicator) {
  EXPECT_FALSE(Find("ProgressIndicator")) << "hidden until loading starts";
  msgbus::MessageBus::Post(StartLoadingMessage{});
  ASSERT_TRUE(Find("ProgressIndicator"));
  auto* progressor = Find("ProgressIndicator")->GetComponent<uiflow::Progressor>();
  EXPECT_FLOAT_EQ(Find("ProgressFill")->transform().localScale.x, 0.0f) << "empty at the start";
  // The fraction arrives unscaled: 0.25 becomes the progressor's value and the fill's x scale.
  msgbus::MessageBus::Post(DataSetLoadingProgressMessage(0.25f));
  EXPECT_FLOAT_EQ(progressor->value(), 0.25f);
  EXPECT_FLOAT_EQ(Find("ProgressFill")->transform().localScale.x, 0.25f);
  msgbus::MessageBus::Post(LoadingCompleteMessage{});
  EXPECT_FALSE(Find("ProgressIndicator")) << "hidden once loading has finished";
}

TEST_F(UIEventsTest, MenuMessagesCarryTheirState) {
  std::vector<bool> states;
  // Opening and closing post the same message type, so only Open tells them apart.
  msgbus::MessageBus::AddListener<MenuOpenedMessage>(this, [&](const MenuOpenedMessage& m) { states.push_back(m.Open); });
  uiflow::UIFlow::PostEvent("ShowMenu");
  uiflow::UIFlow::PostEvent("HideMenu");
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

}  // namespace
