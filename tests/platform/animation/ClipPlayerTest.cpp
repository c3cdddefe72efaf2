// The clip player (Animation): clips by name, playing state, markers added at run time, the pose a
// reset leaves.

#include "AnimationTestSupport.h"
#include "animation/Animation.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

namespace {

// Records the engine time of each call to Hit, so a test can check both how often a marker fired
// and when. Reflect exposes Hit under the text "Hit", the same name the tests pass to AddMarker,
// and SetUp registers the type.
class MarkerProbe : public engine::Component {
 public:
  std::vector<float> hits;
  void Hit() { hits.push_back(engine::Time::time()); }
  static void Reflect(engine::TypeBuilder<MarkerProbe>& t) { t.Operation("Hit", &MarkerProbe::Hit); }
};

// Builds a "Box" with a child "Lid" and a player that knows two clips: "Take 001" as its default
// clip and "Spin" in its clips list. The clips are written as JSON first, then loaded through
// Clip. Automatic play is off, so a test decides when time starts to count for a clip.
class ClipPlayerTest : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    engine::TypeRegistry::Register<MarkerProbe>("MarkerProbe");
    // 1 s: x goes 0 -> 2, the child "Lid" switches off at 0.5 s.
    Write("animations/Take 001.clip.json", R"({"length": 1, "curves": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 0, 0]}]},
      {"path": "Lid", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]}]})");
    Write("animations/Spin.clip.json", R"({"length": 0.5, "loop": true, "curves": [
      {"path": "", "property": "euler", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 180, 0]}]}]})");
    object_ = engine::SceneObject::Create("Box");
    lid_ = engine::SceneObject::Create("Lid", object_);
    player_ = object_->AddComponent<engine::Animation>();
    player_->playAutomatically = false;
    player_->clip = Clip("animations/Take 001.clip.json");
    player_->clips.push_back(Clip("animations/Spin.clip.json"));
  }
  // EXPECT is used because a gtest ASSERT can't stand in a function that returns a value. A failed
  // load is therefore reported with its error text, and the empty pointer still goes back to the
  // caller.
  std::shared_ptr<engine::AnimationClip> Clip(const std::string& path) {
    std::string error;
    auto clip = engine::AssetDatabase::Load<engine::AnimationClip>(path, error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  // Each step is 0.1 s, so n frames move a playing clip on by n / 10 seconds.
  void Frames10(int n) { Frames(n, 0.1); }

  engine::SceneObject* object_ = nullptr;
  engine::SceneObject* lid_ = nullptr;
  engine::Animation* player_ = nullptr;
};

TEST_F(ClipPlayerTest, PlaysAClipByNameToItsEndAndStops) {
  // The JSON carries no name; the expected one is the file name without ".clip.json".
  EXPECT_EQ(engine::Animation::ClipName(*player_->clip), "Take 001");
  ASSERT_TRUE(player_->Play("Take 001"));
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_TRUE(player_->IsPlaying("Take 001"));
  // Five frames reach 0.5 s: x is halfway from 0 to 2, and the Lid's second key has just switched
  // it off.
  Frames10(5);
  EXPECT_NEAR(object_->transform().localPosition.x, 1.0f, 1e-3f);
  EXPECT_FALSE(lid_->activeSelf());
  // Eleven frames make 1.1 s, past the clip's length of 1 s, so the player must have stopped by
  // itself.
  Frames10(6);
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_NEAR(object_->transform().localPosition.x, 2.0f, 1e-3f);  // the last pose stays
  Frames10(2);
  EXPECT_NEAR(object_->transform().localPosition.x, 2.0f, 1e-3f);
}

TEST_F(ClipPlayerTest, UnknownClipIsAWarningAndPlaysNothing) {
  EXPECT_FALSE(player_->Play("Open"));
  EXPECT_TRUE(log_.Contains("Animation 'Box': no clip 'Open'"));
  EXPECT_FALSE(player_->isPlaying());
}

TEST_F(ClipPlayerTest, LoopingClipKeepsPlayingAndAnotherClipTakesOver) {
  player_->Play("Spin");
  // 1.2 s is more than two passes of the 0.5 s clip, so still playing here means that it looped.
  Frames10(12);
  EXPECT_TRUE(player_->IsPlaying("Spin"));
  player_->Play("Take 001");
  EXPECT_FALSE(player_->IsPlaying("Spin"));
  EXPECT_TRUE(player_->IsPlaying("Take 001"));
}

TEST_F(ClipPlayerTest, MarkersAddedAtRunTimeFireOncePerPass) {
  auto* probe = object_->AddComponent<MarkerProbe>();
  player_->clip->AddMarker(0.25f, "Hit");
  // Added after the 0.25 s marker although it comes earlier in time; hits[1] below shows that they
  // fire in time order.
  player_->clip->AddMarker(0.0f, "Hit");
  player_->Play();
  Frames10(12);
  ASSERT_EQ(probe->hits.size(), 2u);
  // The frame that goes from 0.2 s to 0.3 s crosses the marker at 0.25 s, so the recorded time is
  // the end of that frame, not the marker's own time.
  EXPECT_NEAR(probe->hits[1], 0.3f, 1e-4f);
  // A looping clip passes its marker once per repeat.
  player_->clips[0]->AddMarker(0.25f, "Hit");
  // Without this the two hits of the first clip would be counted again below.
  probe->hits.clear();
  player_->Play("Spin");
  // One second holds two passes of 0.5 s, with the marker crossed at 0.25 s and 0.75 s.
  Frames10(10);
  EXPECT_EQ(probe->hits.size(), 2u);
}

TEST_F(ClipPlayerTest, RewindSampleAndStopLeaveTheFirstFramePose) {
  player_->Play("Take 001");
  // At 0.7 s x is about 1.4 and the Lid is off, so both values differ from the first frame that
  // the checks below expect.
  Frames10(7);
  ASSERT_FALSE(lid_->activeSelf());
  player_->Play("Take 001");
  player_->Rewind();
  player_->Sample();
  player_->Play("Take 001");
  player_->Stop();
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_NEAR(object_->transform().localPosition.x, 0.0f, 1e-4f);
  EXPECT_TRUE(lid_->activeSelf());
  // Nothing plays any more, so three further frames must leave x at 0.
  Frames10(3);
  EXPECT_NEAR(object_->transform().localPosition.x, 0.0f, 1e-4f);
}

TEST_F(ClipPlayerTest, QuaternionRotationCurvesTurnTheObject) {
  // A quarter turn about Y as a model keeps it: (x, y, z, w).
  Write("animations/Turn.clip.json", R"({"length": 1, "curves": [
      {"path": "", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0, 1]},
                                                    {"time": 1, "value": [0, 0.70711, 0, 0.70711]}]}]})");
  player_->AddClip(Clip("animations/Turn.clip.json"));
  player_->Play("Turn");
  // 1.1 s runs past the last key, whose y and w of 0.70711 are the sine and cosine of 45 degrees,
  // half of the 90 degree turn.
  Frames10(11);
  EXPECT_NEAR(object_->transform().localEulerAngles().y, 90.0f, 0.1f);
}

TEST_F(ClipPlayerTest, PlaysItsDefaultClipWhenFirstEnabledAndPausesWhileDisabled) {
  auto* other = engine::SceneObject::Create("Other");
  // The object is inactive while the component is added, so the clip can be assigned before the
  // player is first enabled.
  other->SetActive(false);
  auto* auto_ = other->AddComponent<engine::Animation>();
  auto_->clip = player_->clip;
  other->SetActive(true);
  EXPECT_TRUE(auto_->IsPlaying("Take 001"));
  Frames10(2);
  auto_->SetEnabled(false);
  Frames10(3);
  auto_->SetEnabled(true);
  Frames10(1);
  // Two frames before the pause and one after it give 0.3 s of play, so x is 0.6. Counting the
  // three disabled frames would give 1.2, and starting over would give 0.2.
  EXPECT_NEAR(other->transform().localPosition.x, 0.6f, 1e-3f);
}

}  // namespace
