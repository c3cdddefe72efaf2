// The studio's full-screen player hands its path to the platform's movie player, in landscape.

#include "video/StudioVideoplayer.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "video/MoviePlayer.h"

#include <gtest/gtest.h>

namespace {

using Raziroradu::Modules::Video::Videoplayer;

class StudioVideoplayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    engine::SceneManager::CreateScene("Main");
    video::MoviePlayer::SetHeadless(true);
    // Played paths are read back from a static list, so it is emptied here and in TearDown to keep
    // one test's videos out of the next.
    video::MoviePlayer::ResetPlayed();
  }
  void TearDown() override {
    video::MoviePlayer::ResetPlayed();
    engine::Engine::Reset();
    engine::Application::ResetForTests();
  }
  engine::LogCapture log_;
};

TEST_F(StudioVideoplayerTest, RegistersItselfAndPlaysInLandscapeWithOrWithoutTheLogLine) {
  auto* player = engine::SceneObject::Create("Player")->AddComponent<Videoplayer>();
  EXPECT_EQ(Videoplayer::Instance.Get(), player);
  // A fatal check, as the switch to landscape below proves something only when it starts from
  // portrait.
  ASSERT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);

  player->PlayVideo("videos/intro.mp4");
  EXPECT_TRUE(log_.Contains("PlayVideo path: videos/intro.mp4"));
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft);

  // Without the clear, the line logged by PlayVideo would still be there and the check that
  // PlayVideoOnHandheld logs none would fail.
  log_.Clear();
  player->PlayVideoOnHandheld("videos/outro.mp4");
  EXPECT_FALSE(log_.ContainsFragment("PlayVideo path:"));
  // The exact list shows that each call handed over its path once, in call order.
  EXPECT_EQ(video::MoviePlayer::played(), (std::vector<std::string>{"videos/intro.mp4", "videos/outro.mp4"}));
}

}  // namespace
