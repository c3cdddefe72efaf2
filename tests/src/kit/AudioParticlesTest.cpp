// Sound and particle actions and the sound library.

#include "KitTestHost.h"
#include "animation/Animation.h"
#include "engine/ParticleSystem.h"
#include "kit/AnimationBasedEmitParticlesAction.h"
#include "kit/EmitParticlesAction.h"
#include "kit/PlayAudioClipAction.h"
#include "kit/SoundManager.h"
#include "kit/StopAudioClipAction.h"

namespace kittest {
namespace {

using Raziroradu::Modules::Sound::SoundAssetData;
using Raziroradu::Modules::Sound::SoundManager;

// Checks when sounds and particles start, how often they start, and what cancels them. The fixture
// shares one speaker with one audio source among its tests, and each start on that source adds an
// entry to plays(), so the counts grow over a whole test and include starts made by different
// actions or by the test itself. Delays are crossed by stepping frames of 0.1 s. Resetting an
// action or deactivating its object is expected to stop what runs.
class AudioParticlesTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    beep_ = Load<engine::AudioClip>("sounds/Beep.wav");
    // The file has to exist before the next line loads it. The clip is known by its file name
    // without extension, which the sound library test compares.
    WriteWav("sounds/Boop.wav", 0.5);
    boop_ = Load<engine::AudioClip>("sounds/Boop.wav");
    speaker_ = engine::SceneObject::Create("Speaker");
    source_ = Add<engine::AudioSource>(speaker_);
  }
  // Each call adds a further action to the same speaker, all playing through source_, so a test
  // with two of these must count the starts of both.
  PlayAudioClipAction* PlayAction(float delay, bool lock) {
    auto* a = Add<PlayAudioClipAction>(speaker_);
    a->clip = beep_;
    a->audioSource = engine::Ref<engine::AudioSource>(source_);
    a->delay = delay;
    a->lockWhilePlaying = lock;
    return a;
  }
  std::shared_ptr<engine::AudioClip> beep_, boop_;
  engine::SceneObject* speaker_ = nullptr;
  engine::AudioSource* source_ = nullptr;
};

TEST_F(AudioParticlesTest, LockWhilePlayingNeitherRestartsNorOverlaps) {
  auto* locked = PlayAction(0.0f, true);
  Frames(1);
  locked->ValidateAndExecute();
  Frames(1);
  ASSERT_EQ(source_->plays().size(), 1u);
  // Executed only 0.1 s into the sound. The locked action drops this request and doesn't queue it,
  // so the count stays at 1 afterwards too.
  locked->ValidateAndExecute();
  Frames(1);
  EXPECT_EQ(source_->plays().size(), 1u);
  Frames(10);  // the 1-second sound is over
  locked->ValidateAndExecute();
  Frames(1);
  EXPECT_EQ(source_->plays().size(), 2u);

  // The second locked start is still sounding here. The unlocked action ignores that and starts
  // twice, taking the count from 2 to 4.
  auto* free = PlayAction(0.0f, false);
  free->ValidateAndExecute();
  Frames(1);
  free->ValidateAndExecute();
  Frames(1);
  EXPECT_EQ(source_->plays().size(), 4u);  // restarted from the beginning
}

TEST_F(AudioParticlesTest, DelayedPlaysCountOncePerExecutionAndDeactivationCancelsThemAndStops) {
  auto* a = PlayAction(2.0f, false);
  Frames(1);
  a->ValidateAndExecute();
  Frames(5);
  a->ValidateAndExecute();
  // The executions at 0 s and 0.5 s are due at 2 s and 2.5 s. By 3 s both must have played, so the
  // second has not replaced the first.
  Frames(25);
  EXPECT_EQ(source_->plays().size(), 2u);

  // This direct start is the third entry, and it gives the deactivation below something audible to
  // stop.
  source_->Play();
  a->ValidateAndExecute();
  Frames(5);
  a->ValidateAndExecute();
  speaker_->SetActive(false);
  EXPECT_FALSE(source_->isPlaying());
  speaker_->SetActive(true);
  // 3 s would be enough for both delayed plays if they had outlived the deactivation; the count
  // stays at 3.
  Frames(30);
  EXPECT_EQ(source_->plays().size(), 3u);
}

// Set-up reports both faults instead of stopping at the first. The play action repairs a missing
// source by adding one, but without a clip it still goes inactive.
TEST_F(AudioParticlesTest, SetUpFaultsAreLoggedAndASourceIsAddedWhenMissing) {
  auto* o = engine::SceneObject::Create("Quiet");
  auto* a = Add<PlayAudioClipAction>(o);
  a->EnsureSetUp();
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Play Audio Clip Action: No audio clip defined!",
                                                    "No audio source given -> Added one automatically"}));
  EXPECT_FALSE(a->IsActive);
  EXPECT_EQ(a->audioSource.Get(), o->GetComponent<engine::AudioSource>());

  log_.Clear();
  // Unlike the play action, the stop action adds no source and reports the lack as an error.
  auto* stop = Add<StopAudioClipAction>(engine::SceneObject::Create("Mute"));
  stop->EnsureSetUp();
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"StopAudioClipAction on 'Mute': field 'clip': no audio clip defined",
                                                    "No audio source given or found"}));
  EXPECT_EQ(log_.Lines().back().level, engine::LogLevel::Error);
  stop->ValidateAndExecute();  // nothing to stop, nothing breaks
}

TEST_F(AudioParticlesTest, StopStopsWhateverTheSourcePlays) {
  auto* stop = Add<StopAudioClipAction>(speaker_);
  // The clip set here differs from the one playing, which shows that it doesn't restrict what gets
  // stopped.
  stop->clip = beep_;
  source_->clip = boop_;
  source_->Play();
  ASSERT_TRUE(source_->isPlaying());
  stop->ValidateAndExecute();
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioParticlesTest, SoundLibraryPlaysTheFirstEntryOfAnIdAndReportsUnknownOnes) {
  auto* library = Add<SoundManager>(speaker_);
  // The id "knock" is there twice with different clips. The search runs from the front, so boop_
  // is the one played.
  library->Sounds = {SoundAssetData{"knock", boop_}, SoundAssetData{"knock", beep_}, SoundAssetData{"Bell", beep_}};
  EXPECT_EQ(SoundManager::Instance(), library);
  library->PlayAudioById("knock");
  ASSERT_EQ(source_->plays().size(), 1u);
  EXPECT_EQ(source_->plays().back().clip, "Boop");
  // Ids are compared with letter case, so "bell" doesn't find "Bell": a line is logged and nothing
  // is played.
  library->PlayAudioById("bell");
  EXPECT_EQ(source_->plays().size(), 1u);
  EXPECT_TRUE(log_.Contains("SoundManager clip with id: bell not found!"));
  library->PlayAudioById("Bell");
  EXPECT_EQ(source_->plays().back().clip, "Beep");
  // The newest library takes over as the instance, without regard to the one already there.
  auto* second = Add<SoundManager>(engine::SceneObject::Create("Other"));
  EXPECT_EQ(SoundManager::Instance(), second);
}

TEST_F(AudioParticlesTest, EmitParticlesAfterItsDelayAndResetStops) {
  auto* fx = engine::SceneObject::Create("Fx");
  auto* ps = Add<engine::ParticleSystem>(fx);
  auto* e = Add<EmitParticlesAction>(fx);
  e->delay = 0.3f;
  Frames(1);
  e->ValidateAndExecute();
  // 0.2 s is short of the 0.3 s delay; after two more frames the system must be playing.
  Frames(2);
  EXPECT_FALSE(ps->isPlaying());
  Frames(2);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0);
  e->Reset();  // stops emitting; the living particles die out
  // Counted after the reset, so any later rise would mean that particles are still being emitted.
  const int alive = ps->particleCount();
  Frames(2);
  EXPECT_LE(ps->particleCount(), alive);
  Frames(10);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(AudioParticlesTest, AnimationBasedEmissionFollowsTheClipsMarker) {
  Write("animations/Pop.clip.json", R"({"length": 1, "curves": []})");
  auto* o = engine::SceneObject::Create("Popper");
  // The object stays off while its components are wired, so that enabling them finds the fields
  // already filled.
  o->SetActive(false);
  auto* ps = Add<engine::ParticleSystem>(o);
  auto* player = Add<engine::Animation>(o);
  player->playAutomatically = false;
  player->clip = Load<engine::AnimationClip>("animations/Pop.clip.json");
  auto* e = Add<AnimationBasedEmitParticlesAction>(o);
  e->dependingAnimation = engine::Ref<engine::Animation>(player);
  e->animationClipName = "Pop";
  // Here the delay is a point in the clip, 0.5 s after its start, not a wait after an execution.
  e->delay = 0.5f;
  o->SetActive(true);
  Frames(1);
  e->ValidateAndExecute();  // does nothing by itself
  EXPECT_EQ(ps->playCount(), 0);
  player->Play("Pop");
  // At 0.4 s the marker at 0.5 s is still ahead; at 0.6 s it has been passed exactly once.
  Frames(4);
  EXPECT_EQ(ps->playCount(), 0);
  Frames(2);
  EXPECT_EQ(ps->playCount(), 1);
  e->Reset();
  Frames(12);
  EXPECT_FALSE(ps->isPlaying());

  // A clip name the player doesn't know is found at set-up, so the action goes inactive then and
  // doesn't wait for a marker that can't come.
  auto* wrong = Add<AnimationBasedEmitParticlesAction>(o);
  wrong->dependingAnimation = engine::Ref<engine::Animation>(player);
  wrong->animationClipName = "Bang";
  wrong->EnsureSetUp();
  EXPECT_FALSE(wrong->IsActive);
  EXPECT_TRUE(log_.Contains("AnimationBasedEmitParticlesAction on 'Popper': field 'animationClipName': the clip player has "
                            "no clip 'Bang'"));
}

}  // namespace
}  // namespace kittest
