// Scripts that watch or reset clip players and state machines: the played clip, the state a machine
// is in and its parameters are those of the real animation library, stepped by the manual clock.

#include "ScenarioTestSupport.h"

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "engine/AudioSource.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneLoader.h"
#include "scenarios/ActivateOnAnimatorValue.h"
#include "scenarios/AnimatorReset.h"
#include "scenarios/MissionResetController.h"
#include "scenarios/PlayAnimationWithAudioclip.h"
#include "scenarios/StopSound.h"
#include "visualfsm/VisualStateMachine.h"
#include "visualfsm/VisualFsmTypes.h"

namespace {

// Runs small scripts that follow a clip player or an animator and reads the results back from the
// engine objects. For each test the fixture writes a sound, a two second clip and a controller to
// disk, and its helpers load them onto new objects. A test then plays a clip or sets a parameter
// and steps time until the sound, state or event is due. Where a script acts on being enabled, its
// object is switched off until the fields are filled in, because activation is already part of
// what is tested.
class AnimationHelpersTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    WriteWav("sounds/beep.wav");
    // The length of 2 seconds is what the waits in the tests below are measured against.
    std::ofstream(root_ / "animations/Wave.clip.json") << R"({"length": 2, "curves": [{"path": "", "property": "position",
      "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [2, 0, 0]}]}]})";
    // Idle has no transition out, so a machine found in FirstFrame was put there by a script or a
    // direct Play. From FirstFrame the trigger "go" leads on to Animation.
    std::ofstream(root_ / "animations/Fire.controller.json") << R"({
      "parameters": [{"name": "Start", "type": "bool"}, {"name": "go", "type": "trigger"},
                     {"name": "watched", "type": "bool"}, {"name": "other", "type": "bool", "default": true},
                     {"name": "reset", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Idle"},
        {"name": "FirstFrame", "transitions": [{"to": "Animation", "conditions": [{"parameter": "go", "mode": "If"}]}]},
        {"name": "Animation", "clip": "animations/Wave.clip.json",
         "behaviours": [{"type": "PlaySoundStateMachineBehaviour", "clip": {"asset": "sounds/beep.wav"}}]}]}]})";
  }
  engine::Animator* Machine(const std::string& name) {
    auto* o = engine::SceneObject::Create(name);
    auto* a = o->AddComponent<engine::Animator>();
    a->controller = Load<engine::AnimatorController>("animations/Fire.controller.json");
    return a;
  }
  template <class A>
  std::shared_ptr<A> Load(const std::string& path) {
    // Uses EXPECT because the fatal ASSERT macros need a function returning void. After a failed
    // load the test therefore carries on with an empty pointer.
    std::string error;
    auto asset = engine::AssetDatabase::Load<A>(path, error);
    EXPECT_TRUE(asset) << error;
    return asset;
  }
  engine::AudioSource* Sound(engine::SceneObject* o) {
    auto* s = o->AddComponent<engine::AudioSource>();
    s->clip = Load<engine::AudioClip>("sounds/beep.wav");
    return s;
  }
  // Automatic play is off so that each test decides when the clip starts. AddClip also registers
  // the clip in the player's list, and StopSound's test then plays it by the name "Wave".
  engine::Animation* Player(engine::SceneObject* o) {
    auto* p = o->AddComponent<engine::Animation>();
    p->playAutomatically = false;
    p->clip = Load<engine::AnimationClip>("animations/Wave.clip.json");
    p->AddClip(p->clip);
    return p;
  }
};

TEST_F(AnimationHelpersTest, AClipWithItsSoundFinishesFourSecondsAfterTheClipStops) {
  auto* o = engine::SceneObject::Create("Show");
  auto* player = Player(o);
  auto* sound = Sound(o);
  auto* helper = o->AddComponent<PlayAnimationWithAudioclip>();
  helper->audioSource = sound;
  std::vector<double> finished;
  // Stores the time of each event, so the size of the list is the number of events and the entries
  // show when they came.
  helper->OnAnimationFinished.AddListener([&finished] { finished.push_back(engine::Time::timeAsDouble()); });
  Frames(1);

  const double start = engine::Time::timeAsDouble();
  o->SendMessage("Play");
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(sound->plays().empty());  // starts once the clip is seen playing
  Frames(1);
  EXPECT_EQ(sound->plays().size(), 1u);
  // This is past the end of the 2 second clip but well inside the wait that follows it, so the
  // clip has stopped and no event may have come yet.
  Seconds(2.5f);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(finished.empty());
  Seconds(4.0f);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NEAR(finished[0] - start, 2.0 + 4.0, 0.05);

  // Stop() ends both at once and raises the event there.
  helper->Play();
  Frames(2);
  // The beep may already be over after two frames, so a second entry in the list of plays is
  // accepted as well.
  EXPECT_TRUE(sound->isPlaying() || sound->plays().size() == 2u);
  helper->Stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_EQ(finished.size(), 2u);
  // A full run takes 2 + 4 = 6 seconds. Waiting 7 would expose a timer that Stop() had left
  // running, as a third event.
  Seconds(7.0f);
  EXPECT_EQ(finished.size(), 2u);  // and only there

  auto* bare = engine::SceneObject::Create("Bare")->AddComponent<PlayAnimationWithAudioclip>();
  bare->Play();
  EXPECT_EQ(log_.Count("PlayAnimationWithAudioclip on 'Bare': no clip player (animation) to play"), 1u);
}

TEST_F(AnimationHelpersTest, AFinishedClipReachesAVisualStateMachine) {
  // Has to come before the template is loaded, since the JSON names the component type as a
  // string.
  visualfsm::RegisterVisualFsmTypes();
  std::filesystem::create_directories(root_ / "templates");
  std::ofstream(root_ / "templates/Show.json") << R"({"name": "Show", "components": [{"type": "VisualStateMachine",
    "states": [{"name": "Playing", "transitions": [{"event": "Done", "to": "Finished"}]}, {"name": "Finished"}]}]})";
  std::string error;
  auto tpl = engine::Template::Load("templates/Show.json", error);
  ASSERT_TRUE(tpl) << error;
  engine::SceneObject* o = tpl->Instantiate();
  ASSERT_NE(o, nullptr);
  // The template holds only the state machine, so the clip player is added here. The helper is
  // given no player and finds the one on its own object.
  Player(o);
  auto* fsm = o->GetComponent<visualfsm::VisualStateMachine>();
  auto* helper = o->AddComponent<PlayAnimationWithAudioclip>();
  helper->finishedMachine = fsm;
  helper->finishedEventName = "Done";
  // Without the extra wait the event is due as the clip ends at 2 seconds, so stepping 2.2 is
  // enough.
  helper->timeToWaitAfterAnimation = 0.0f;
  Frames(1);
  helper->Play();
  Seconds(2.2f);
  EXPECT_EQ(fsm->currentState(), "Finished");
}

TEST_F(AnimationHelpersTest, TheFireFighterRestartsFromTheFirstFrameAndPlaysItsSoundWithTheAnimation) {
  auto* machine = Machine("FireFighter");
  auto* o = &machine->gameObject();
  auto* sound = Sound(o);
  auto* sparks = engine::SceneObject::Create("Sparks");
  auto* sparksSystem = sparks->AddComponent<engine::ParticleSystem>();
  sparksSystem->playOnAwake = true;
  o->SetActive(false);
  auto* reset = o->AddComponent<AnimatorReset>();
  reset->resetBools = {"Start"};
  auto* ff = o->AddComponent<PlayAnimationWithAudioclipFireFighter>();
  ff->animatorReset = reset;
  ff->particleObject = sparks;
  ff->audioSource = sound;
  o->SetActive(true);
  // No frame has been stepped yet, so activation alone has already moved the machine out of its
  // resting state.
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "FirstFrame");
  Frames(1);
  // "Start" is listed in resetBools and has no default of true, so it has been raised after the
  // reset ran.
  EXPECT_TRUE(machine->GetBool("Start"));
  EXPECT_TRUE(sound->plays().empty());

  machine->SetTrigger("go");
  // Leaves time for the transition to be taken and for the script to see the new state and start
  // its sound.
  Frames(2);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Animation");
  // The state behaviour plays one shot on entering, the fire fighter its own sound once it runs.
  ASSERT_EQ(sound->plays().size(), 2u);
  EXPECT_TRUE(sound->plays()[0].oneShot);
  EXPECT_FALSE(sound->plays()[1].oneShot);

  // The handler is looked up by this exact string, so renaming the method means changing the
  // sender too.
  o->SendMessage("OnAnimatiorStateFinished");
  // The checks at 3.9 and 4.1 seconds bracket the wait: the machine must still be in Animation at
  // the first and back in FirstFrame at the second.
  Seconds(3.9f);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Animation");
  Seconds(0.2f);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "FirstFrame");
  ff->SetEnabled(false);
  EXPECT_FALSE(sound->isPlaying());
}

TEST_F(AnimationHelpersTest, AnimatorResetAndActivateOnAnimatorValueActOnWatchedBools) {
  auto* machine = Machine("Door");
  auto* o = &machine->gameObject();
  auto* on = engine::SceneObject::Create("On");
  auto* off = engine::SceneObject::Create("Off");
  on->SetActive(false);
  o->SetActive(false);
  auto* reset = o->AddComponent<AnimatorReset>();
  reset->resetStates = {"FirstFrame"};
  reset->resetBools = {"other"};
  reset->activateObjects = {on};
  reset->deactivateObjects = {off};
  reset->watchedBools = {"watched"};
  o->SetActive(true);  // enabling resets
  EXPECT_EQ(reset->resetCount(), 1);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "FirstFrame");
  // The controller gives "other" a default of true, so false shows that the reset wrote it.
  EXPECT_FALSE(machine->GetBool("other"));
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());

  // Moves the machine away from FirstFrame first; otherwise the return caused by the second reset
  // could not be seen.
  machine->SetTrigger("go");
  Frames(2);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Animation");
  machine->SetBool("watched", true);
  Frames(1);
  // The watched bool is lowered again as part of the reset, which leaves it ready for another
  // rise.
  EXPECT_FALSE(machine->GetBool("watched"));
  EXPECT_EQ(reset->resetCount(), 2);
  EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "FirstFrame");
  Frames(3);
  EXPECT_EQ(reset->resetCount(), 2);  // once per rise of the bool

  auto* lamp = Machine("Lamp");
  auto* bulb = engine::SceneObject::Create("Bulb");
  auto* dark = engine::SceneObject::Create("Dark");
  bulb->SetActive(false);
  auto* watcher = lamp->gameObject().AddComponent<ActivateOnAnimatorValue>();
  watcher->watchedBool = "Start";
  watcher->activateObjects = {bulb};
  watcher->deactivateObjects = {dark};
  // With "Start" still false these frames must change nothing.
  Frames(2);
  EXPECT_FALSE(bulb->activeSelf());
  lamp->SetBool("Start", true);
  Frames(1);
  EXPECT_TRUE(bulb->activeSelf());
  EXPECT_FALSE(dark->activeSelf());
  EXPECT_FALSE(lamp->GetBool("Start"));  // written back as setActivationBoolToSate (false)
}

TEST_F(AnimationHelpersTest, MissionResetPutsBothModelsBackAndTriggersReset) {
  auto* a = Machine("Rover");
  auto* b = Machine("Drone");
  a->transform().localPosition = {1, 0, 0};
  b->transform().localPosition = {0, 2, 0};
  b->transform().SetLocalEulerAngles({0, 45, 0});
  auto* holder = engine::SceneObject::Create("Mission");
  holder->SetActive(false);
  auto* mission = holder->AddComponent<MissionResetController>();
  mission->model1 = &a->gameObject();
  mission->model2 = &b->gameObject();
  holder->SetActive(true);  // created here: the poses are recorded
  Frames(1);
  // Clears what the first activation may have set, so the triggers found at the end come from the
  // second one.
  a->ResetTrigger("reset");
  b->ResetTrigger("reset");
  // Rover is moved and Drone is turned, so one model proves that position comes back and the other
  // rotation.
  a->transform().localPosition = {5, 5, 5};
  b->transform().SetLocalEulerAngles({0, 90, 0});
  holder->SetActive(false);
  holder->SetActive(true);
  EXPECT_EQ(a->transform().localPosition, glm::vec3(1, 0, 0));
  EXPECT_NEAR(b->transform().localEulerAngles().y, 45.0f, 1e-3f);
  EXPECT_TRUE(a->IsTriggerSet("reset"));
  EXPECT_TRUE(b->IsTriggerSet("reset"));
}

TEST_F(AnimationHelpersTest, StopSoundStopsTheSoundWhenTheClipEnds) {
  auto* o = engine::SceneObject::Create("Crane");
  auto* player = Player(o);
  auto* sound = Sound(o);
  // A looping sound does not end by itself, so only the script can have stopped it when the clip
  // ends.
  sound->loop = true;
  o->AddComponent<StopSound>();
  Frames(1);
  player->Play("Wave");
  sound->Play();
  Seconds(1.0f);
  EXPECT_TRUE(sound->isPlaying());
  // Brings the total to 2.1 seconds, just past the clip's end.
  Seconds(1.1f);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(sound->isPlaying());

  auto* lonely = engine::SceneObject::Create("Lonely");
  lonely->AddComponent<StopSound>();
  // Two frames with a count of one show that the message is not repeated on each frame.
  Frames(2);
  EXPECT_EQ(log_.Count("StopSound on 'Lonely': no clip player (animation) to watch"), 1u);
}

TEST_F(AnimationHelpersTest, APlaySoundBehaviourWithoutAnAudioSourceWarnsOnce) {
  auto* machine = Machine("Silent");
  Frames(1);
  machine->Play("Animation");
  // Leaving and entering again makes the behaviour run twice, so a warning on each entry would
  // count 2.
  machine->Play("FirstFrame");
  machine->Play("Animation");
  EXPECT_EQ(log_.Count("PlaySoundStateMachineBehaviour in state 'Animation' on 'Silent': the object has no AudioSource"), 1u);
}

}  // namespace
