// The showcase bundle (samples/bundles/kit), packed by the build and opened through the real bundle
// path, driven by taps on its models and by broadcasts.

#include "KitTestHost.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "bundles/AssetBundle.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "render/ModelRenderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "gestures/GestureInput.h"
#include "kit/MultipleEventsTriggeredEvent.h"
#include "kit/SoundManager.h"
#include "physics/Physics.h"
#include "render/Light.h"

namespace kittest {
namespace {

using engine::SceneObject;

class KitScenarioTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
    engine::Input::Reset();
    engine::Screen::SetSize(800, 600);
    // The packaged assets, where the showcase's primitive models are.
    engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/assets");
    engine::AssetBundle::SetUnpackRoot((root_ / "unpack").string());
    const std::string packed =
        std::string(CATALIVE_SOURCE_DIR) + "/samples/server/" + CATALIVE_VERSION + "/Android/kit";
    std::string error;
    bundle_ = engine::AssetBundle::LoadFromFile(packed, error);
    ASSERT_TRUE(bundle_) << error;
    engine::SceneManager::CreateScene("AR");
    camera_ = SceneObject::Create("ARCamera");
    camera_->tag = "MainCamera";
    camera_->transform().SetPosition({0.0f, 0.14f, -0.19f});
    camera_->transform().LookAt({0.0f, 0.0f, 0.0f});
    cam_ = Add<engine::Camera>(camera_);
    std::string why;
    scene_ = engine::SceneManager::LoadSceneNow("Kit", engine::LoadSceneMode::Additive, &why);
    ASSERT_NE(scene_, nullptr) << why;
    Listen("ButtonTapped", true);
    Listen("PadTouched", true);
    Listen("BothDone", true);
    Listen("SpinDone", true);
    Listen("WaveDone", true);
    Listen("BallArrived", false);
    Frames(1);
  }
  void TearDown() override {
    if (bundle_) bundle_->Unload();
    engine::AssetBundle::SetUnpackRoot({});
    KitTest::TearDown();
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
  }

  SceneObject* Find(const std::string& path) {
    for (SceneObject* root : scene_->GetRootGameObjects()) {
      if (root->name() == "ContentContainer") return path.empty() ? root : root->FindChild(path);
    }
    return nullptr;
  }
  template <class T>
  T* Get(const std::string& path) {
    SceneObject* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<T>() : nullptr;
  }
  glm::vec2 ScreenOf(const std::string& path) { return glm::vec2(cam_->WorldToScreenPoint(Find(path)->transform().position())); }
  void Pointer(engine::PointerPhase phase, glm::vec2 at) {
    engine::Input::QueuePointer(phase, at);
    engine::Engine::StepFrames(1, 1.0 / 30.0);
  }
  void Tap(const std::string& path) {
    const glm::vec2 at = ScreenOf(path);
    Pointer(engine::PointerPhase::Down, at);
    Pointer(engine::PointerPhase::Up, at);
  }
  size_t Plays(const std::string& path) { return Get<engine::AudioSource>(path)->plays().size(); }
  std::string StateOf(engine::Animator* a) {
    const auto info = a->GetCurrentAnimatorStateInfo(0);
    return info.IsName("Wave") ? "Wave" : info.IsName("Take 001") ? "Take 001" : "?";
  }
  size_t Warnings() const {
    size_t n = 0;
    for (const auto& l : log_.Lines()) n += l.level != engine::LogLevel::Info ? 1 : 0;
    return n;
  }

  std::shared_ptr<engine::AssetBundle> bundle_;
  engine::Scene* scene_ = nullptr;
  SceneObject* camera_ = nullptr;
  engine::Camera* cam_ = nullptr;
};

TEST_F(KitScenarioTest, StartsCleanSpinsAndStepsItsPatterns) {
  for (const auto& l : log_.Lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
  // The activation event played the spinner's clip; its start marker started the robot's idle state.
  auto* spinner = Get<engine::Animation>("Spinner");
  Frames(2);
  EXPECT_TRUE(spinner->IsPlaying("Spin"));
  EXPECT_EQ(StateOf(Get<engine::Animator>("Robot")), "Take 001");
  Frames(5);  // past 0.5 s: the clip's marker emitted the spinner's particles
  EXPECT_EQ(Get<engine::ParticleSystem>("Spinner")->playCount(), 1);
  EXPECT_GT(Get<engine::ParticleSystem>("Spinner")->particleCount(), 0);
  Frames(3);  // 0.8 s: the finished event fired 0.2 s before the end
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "SpinDone(SpinDone)"), 1);

  // Patterns: signals switch their bulbs, the panel its colours, the lamp pattern the light.
  Frames(10);
  const auto* s0 = Find("Signals/S0");
  const auto* s1 = Find("Signals/S1");
  EXPECT_NE(s0->activeSelf(), s1->activeSelf());
  const glm::vec4 a = Find("Panel/PanelA")->GetComponent<render::ModelRenderer>()->color;
  EXPECT_TRUE(a == glm::vec4(1, 0, 0, 1) || a == glm::vec4(0, 1, 0, 1) || a == glm::vec4(0, 0, 1, 1));
  const float intensity = Get<render::Light>("Lamp")->intensity;
  EXPECT_TRUE(intensity == 0.0f || intensity == 0.5f || intensity == 1.0f) << intensity;
  EXPECT_NE(Find("Disco/DiscoA")->GetComponent<render::ModelRenderer>()->color, glm::vec4(1.0f));

  // Per-frame actions: the follower closes in on the ball, the sign faces the way the camera does.
  const glm::vec3 ball = Find("Ball")->transform().position();
  EXPECT_LT(glm::distance(Find("Follower")->transform().position(), ball), 0.0125f);
  EXPECT_NEAR(Find("Sign")->transform().eulerAngles().x, camera_->transform().eulerAngles().x, 0.1f);
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(KitScenarioTest, TapsPressesAndBroadcastsDriveTheScene) {
  auto* ball = Find("Ball");
  const glm::vec3 ballScale = ball->transform().localScale;
  auto* lamp = Find("Lamp");
  auto* robot = Get<engine::Animator>("Robot");
  ASSERT_TRUE(lamp->activeSelf());
  Frames(3);  // the opening spin has started the robot's idle state

  // A tap on the button: press and release recognised too.
  const glm::vec2 button = ScreenOf("Button");
  Pointer(engine::PointerPhase::Down, button);
  EXPECT_EQ(StateOf(robot), "Wave");  // the press played the wave with its values
  EXPECT_TRUE(robot->GetBool("Waving"));
  EXPECT_EQ(robot->GetFloat("Speed"), 1.5f);
  Pointer(engine::PointerPhase::Up, button);
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "ButtonTapped(ButtonTapped)"), 1);
  EXPECT_TRUE(robot->GetInteger("Mood") == 1 || robot->GetInteger("Mood") == 2);  // the release
  EXPECT_EQ(Plays("Sounds"), 1u);  // the random record's sound
  EXPECT_EQ(Plays("Button"), 1u);  // the beep
  EXPECT_FALSE(lamp->activeSelf());  // toggled
  EXPECT_EQ(ball->transform().localScale, glm::vec3(0.9f));
  EXPECT_EQ(tweening::Tweener::Count(*ball, tweening::TweenKind::MoveTo), 1u);
  Frames(3);
  EXPECT_EQ(Get<engine::ParticleSystem>("Ball")->playCount(), 1);  // 0.2 s after the tap
  EXPECT_GT(Get<engine::ParticleSystem>("Ball")->particleCount(), 0);
  Frames(6);
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "WaveDone(WaveDone)"), 1);  // the wave's end marker
  EXPECT_EQ(StateOf(robot), "Take 001");

  // The ball arrives: its completion name stops the beep and drops the flag on the stage.
  Frames(4);
  EXPECT_NEAR(glm::distance(ball->transform().position(), glm::vec3(0, 0.015f, 0.025f)), 0.0f, 1e-5f);
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "BallArrived"), 1);
  EXPECT_FALSE(Get<engine::AudioSource>("Button")->isPlaying());
  EXPECT_EQ(Find("Stage/Flag")->name(), "Flag");

  // The pad waits for the lamp: while it is off a touch does nothing.
  Tap("Pad");
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "PadTouched(PadTouched)"), 0);
  EXPECT_FALSE(Find("Dropper")->activeSelf());
  Tap("Button");  // the lamp comes back on (and the ball moves again)
  ASSERT_TRUE(lamp->activeSelf());
  EXPECT_EQ(Plays("Button"), 2u);
  const size_t knocks = Plays("Dropper");  // before the pad lets the dropper fall
  Tap("Pad");
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "PadTouched(PadTouched)"), 1);
  EXPECT_TRUE(Find("Dropper")->activeSelf());
  EXPECT_FALSE(Find("Hint")->activeSelf());
  // Both names heard since the last firing: the gate reset the ball's size and, 0.1 s later, put the
  // flag back on the ball, and chimed; the move is not in the gate's list, so it keeps its place.
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "BothDone(BothDone)"), 1);
  EXPECT_EQ(ball->transform().localScale, ballScale);
  EXPECT_EQ(tweening::Tweener::Count(*ball, tweening::TweenKind::MoveTo), 1u);
  Frames(2);
  EXPECT_EQ(Get<engine::AudioSource>("Sounds")->plays().back().clip, "Chime");
  EXPECT_EQ(Find("Ball/Flag")->name(), "Flag");

  // The dropper falls onto the pad and knocks, once: it comes to rest on the pad.
  engine::Engine::StepUntil([&] { return Plays("Dropper") > knocks; }, 120, 1.0 / 60.0);
  EXPECT_EQ(Plays("Dropper"), knocks + 1);
  EXPECT_EQ(Get<engine::AudioSource>("Dropper")->plays().back().clip, "Knock");
  Frames(30);
  EXPECT_EQ(Plays("Dropper"), knocks + 1);
  // The pad's top at 0.7, the dropper's radius 0.25, in the container's scale of 0.015.
  EXPECT_NEAR(Find("Dropper")->transform().position().y, (0.7f + 0.25f) * 0.015f, 0.0012f);

  // Broadcasts from outside: the arrival name runs its listener again; the sound library plays by id.
  Get<engine::AudioSource>("Button")->Play();
  broadcast::Broadcaster::Broadcast("BallArrived");
  EXPECT_FALSE(Get<engine::AudioSource>("Button")->isPlaying());
  Raziroradu::Modules::Sound::SoundManager::Instance()->PlayAudioById("beep");
  EXPECT_EQ(Get<engine::AudioSource>("Sounds")->plays().back().clip, "Beep");
  broadcast::Broadcaster::Broadcast("ButtonTapped", std::string("ButtonTapped"));
  broadcast::Broadcaster::Broadcast("PadTouched", std::string("PadTouched"));
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "BothDone(BothDone)"), 2);
  EXPECT_EQ(Warnings(), 0u) << log_.Texts().back();
}

}  // namespace
}  // namespace kittest
