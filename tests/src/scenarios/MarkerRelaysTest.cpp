// Marker relays and per-frame helpers: each is called by its operation name, as an animation marker
// calls it, and what it changes is checked on the real state machines, particles, sounds and transforms.

#include "ScenarioTestSupport.h"

#include "engine/AudioSource.h"
#include "engine/ParticleSystem.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSettings.h"
#include "scenarios/AmbientColorChanger.h"
#include "scenarios/AnimEvent_Carrot.h"
#include "scenarios/CharacterState.h"
#include "scenarios/CharacterStateManager.h"
#include "scenarios/Drawers.h"
#include "scenarios/EatPebbleTrigger.h"
#include "scenarios/EmoteParticles.h"
#include "scenarios/Follow_Character.h"
#include "scenarios/KofferEvents.h"
#include "scenarios/MakeChildOf.h"
#include "scenarios/Maulwurf.h"
#include "scenarios/PolarstationEvents.h"
#include "scenarios/Roof.h"
#include "scenarios/TurbineSoundHelper.h"
#include "scenarios/UpdatePhysicsGravityByRotation.h"
#include "scenarios/VolumeAudioClipFromVelocity.h"

namespace {

// Small scenes are built in code, an operation is sent to a component by name, and the test reads
// what changed: animator parameters, playing particles, parents, volume, ambient light or gravity.
// The fixture's SetUp writes a single controller file, and Relay gives a new object an animator
// that loads it, so the state machine tests share one set of parameters. References are assigned
// before the messages are sent. Operations go mainly through SendMessage, or through CallOperation
// where an argument is passed, and a few functions are called directly with numbers.
class MarkerRelaysTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    // The one state has no transitions, so a trigger set by a test moves the state machine nowhere
    // and can be read from the parameters. A new test's parameter has to be added here. The
    // animations folder must exist by now, since an ofstream creates no directories.
    std::ofstream(root_ / "animations/Relay.controller.json") << R"({
      "parameters": [{"name": "open", "type": "bool"}, {"name": "fullSize", "type": "bool"},
                     {"name": "alert", "type": "trigger"}, {"name": "empty", "type": "trigger"},
                     {"name": "leftBehind", "type": "trigger"}, {"name": "underground", "type": "bool"},
                     {"name": "move", "type": "trigger"}, {"name": "digIn_1", "type": "trigger"},
                     {"name": "digIn_2", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
  }
  // A failed load is reported with EXPECT because ASSERT cannot be used in a function that returns
  // a value. The caller then still gets an animator, but without a controller.
  engine::Animator* Relay(const std::string& name, engine::SceneObject* parent = nullptr) {
    auto* o = engine::SceneObject::Create(name, parent);
    auto* a = o->AddComponent<engine::Animator>();
    std::string error;
    a->controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/Relay.controller.json", error);
    EXPECT_TRUE(a->controller) << error;
    return a;
  }
  engine::ParticleSystem* Particles(const std::string& name) {
    return engine::SceneObject::Create(name)->AddComponent<engine::ParticleSystem>();
  }
};

TEST_F(MarkerRelaysTest, StateMachineAndParticleRelays) {
  auto* cabinet = Relay("Cabinet");
  cabinet->gameObject().AddComponent<Drawers>();
  auto* carrot = Relay("Carrot");
  carrot->gameObject().AddComponent<AnimEvent_Carrot>();
  auto* rooster = Relay("Rooster");
  auto* hen = Relay("Hen");
  auto* roof = engine::SceneObject::Create("Roof")->AddComponent<Roof>();
  roof->rooster = rooster;
  roof->layingHen = hen;
  auto* pebbles = Relay("Pebbles");
  auto* peck = Particles("Peck");
  auto* eater = engine::SceneObject::Create("Eater")->AddComponent<EatPebbleTrigger>();
  eater->pebbleAnimator = pebbles;
  eater->peckingParticles = peck;
  auto* emotes = engine::SceneObject::Create("Emotes")->AddComponent<EmoteParticles>();
  auto* bang = Particles("Bang");
  emotes->exclamation = bang;
  auto* mole = Relay("Mole");
  auto* dirt = Particles("Dirt");
  auto* splash = Particles("Splash");
  auto* maulwurf = mole->gameObject().AddComponent<Maulwurf>();
  maulwurf->dirtParticles = dirt;
  maulwurf->splashParticles = splash;
  // By this frame every reference is set, so whatever the components do in their first frame finds
  // them in place.
  Frames(1);

  // The argument 1 opens the drawer. SwitchDrawerState takes none and flips the current value, so
  // it must follow this call to give false.
  ASSERT_TRUE(cabinet->gameObject().GetComponent<Drawers>()->CallOperation("SetDrawerState", 1));
  EXPECT_TRUE(cabinet->GetBool("open"));
  cabinet->gameObject().SendMessage("SwitchDrawerState");
  EXPECT_FALSE(cabinet->GetBool("open"));
  carrot->gameObject().SendMessage("growCarrot");
  EXPECT_TRUE(carrot->GetBool("fullSize"));
  carrot->gameObject().SendMessage("shrinkCarrot");
  EXPECT_FALSE(carrot->GetBool("fullSize"));
  // One message to the roof sets the same trigger on two separate animators.
  roof->gameObject().SendMessage("ConfusedChickens");
  EXPECT_TRUE(rooster->IsTriggerSet("alert"));
  EXPECT_TRUE(hen->IsTriggerSet("alert"));
  eater->gameObject().SendMessage("EatPebbles");
  EXPECT_TRUE(pebbles->IsTriggerSet("empty"));
  EXPECT_TRUE(peck->isPlaying());
  emotes->gameObject().SendMessage("Exclamation");
  EXPECT_TRUE(bang->isPlaying());
  emotes->gameObject().SendMessage("Question");  // no question particles set: nothing happens

  mole->gameObject().SendMessage("StartMole");
  EXPECT_TRUE(mole->IsTriggerSet("move"));
  EXPECT_TRUE(dirt->isPlaying());
  // Bury comes before StopMole so that the underground flag is true and StopMole has something to
  // clear.
  mole->gameObject().SendMessage("Bury");
  EXPECT_TRUE(mole->GetBool("underground"));
  mole->gameObject().SendMessage("StopMole");
  EXPECT_FALSE(dirt->isPlaying());
  EXPECT_TRUE(splash->isPlaying());
  EXPECT_FALSE(mole->GetBool("underground"));
  // DigIn picks one of two triggers at random. The bools add as 0 or 1, and both triggers are
  // reset after each round, because one left set would be counted again in the next. The sum of 40
  // shows that no round went without a pick; the lower bounds show that both variants turn up, and
  // leave wide room around an even 20 to 20.
  int first = 0, second = 0;
  for (int i = 0; i < 40; ++i) {
    mole->gameObject().SendMessage("DigIn");
    first += mole->IsTriggerSet("digIn_1");
    second += mole->IsTriggerSet("digIn_2");
    mole->ResetTrigger("digIn_1");
    mole->ResetTrigger("digIn_2");
  }
  EXPECT_EQ(first + second, 40);
  EXPECT_GT(first, 5);
  EXPECT_GT(second, 5);

  engine::SceneObject::Create("Polar")->AddComponent<PolarstationEvents>()->gameObject().SendMessage("Schneeman_Switch");
  EXPECT_TRUE(log_.Contains("Schneeman_Switch"));
}

TEST_F(MarkerRelaysTest, CharactersGetIntoTheTruckAndTheOthersAreLeftBehind) {
  auto* truck = engine::SceneObject::Create("Truck");
  truck->transform().localPosition = {5, 0, 0};
  auto* manager = engine::SceneObject::Create("Manager")->AddComponent<CharacterStateManager>();
  manager->triggerForLeftBehind = "leftBehind";
  auto* a = Relay("A");
  auto* b = Relay("B");
  a->transform().localPosition = {1, 0, 0};
  manager->characters = {a->gameObject().AddComponent<CharacterState>(), b->gameObject().AddComponent<CharacterState>()};
  // Only A can board: B has no MakeChildOf and keeps standing outside.
  a->gameObject().AddComponent<MakeChildOf>()->targets = {truck};
  Frames(1);
  // The number is an index into targets, so 0 is the truck.
  ASSERT_TRUE(a->gameObject().GetComponent<MakeChildOf>()->CallOperation("MakeChild", 0));
  EXPECT_EQ(a->gameObject().parent(), truck);
  // The truck is at x = 5 and A at x = 1, so A's local x has to become -4. Had the local position
  // been kept instead, A would have jumped to x = 6.
  EXPECT_NEAR(a->transform().position().x, 1.0f, 1e-5f);  // kept where it stood
  // The manager goes through both characters with one message, and the one now under the truck is
  // passed over.
  manager->gameObject().SendMessage("PlayAnimLeftBehind");
  EXPECT_FALSE(a->IsTriggerSet("leftBehind"));
  EXPECT_TRUE(b->IsTriggerSet("leftBehind"));
  a->gameObject().GetComponent<MakeChildOf>()->MakeChild(3);  // no such target: a warning, nothing moves
  EXPECT_TRUE(log_.ContainsFragment("no target 3"));
}

TEST_F(MarkerRelaysTest, TheSuitcaseGoesIntoTheHandAndBack) {
  auto* table = engine::SceneObject::Create("Table");
  auto* koffer = engine::SceneObject::Create("Koffer", table);
  koffer->transform().localPosition = {0, 1, 0};
  auto* hand = engine::SceneObject::Create("Hand");
  hand->transform().localPosition = {3, 1, 0};
  auto* events = engine::SceneObject::Create("Carrier")->AddComponent<KofferEvents>();
  // The component is told of the suitcase and the hand but not of the table, so the way back has
  // to come from the parent the suitcase had at pickup.
  events->koffer = koffer;
  events->hand = hand;
  events->gameObject().SendMessage("Koffer_Aufnehmen");
  EXPECT_EQ(koffer->parent(), hand);
  // Keeping the world position would give a local x of 0 - 3 = -3. The pickup places the suitcase
  // at its own offset from the hand instead.
  EXPECT_EQ(koffer->transform().localPosition, glm::vec3(-1, 0, 0));
  hand->transform().localPosition = {6, 1, 0};
  events->gameObject().SendMessage("Koffer_Set");
  EXPECT_EQ(koffer->parent(), table);
  // The hand is at x = 6 and the offset is -1, which makes 5. Going back under the table keeps
  // this world position rather than the old place at x = 0.
  EXPECT_NEAR(koffer->transform().position().x, 5.0f, 1e-5f);  // set down where the hand put it
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Koffer_Aufnehmen", "Koffer_Set"}));
}

TEST_F(MarkerRelaysTest, FollowersSoundsAmbientAndGravity) {
  auto* walker = engine::SceneObject::Create("Walker");
  auto* shadow = engine::SceneObject::Create("Shadow")->AddComponent<Follow_Character>();
  shadow->followed = walker;
  walker->transform().localPosition = {2, 3, 4};
  Frames(1);
  // The follower takes x and z from the walker but stays at height 0.1, whatever the walker's y of
  // 3.
  EXPECT_EQ(shadow->transform().position(), glm::vec3(2, 0.1f, 4));

  struct PitchCase {
    float speed, pitch;
  } pitches[] = {{0, 1}, {150, 1}, {-325, 1.5f}, {500, 2}, {900, 2}};
  for (const auto& c : pitches) EXPECT_FLOAT_EQ(TurbineSoundHelper::PitchFor(c.speed), c.pitch) << c.speed;

  // A cart moving 3 units per second with min 1, max 4: t = (3 - 1 + 0.001) / 4.
  auto* cart = engine::SceneObject::Create("Cart");
  auto* source = cart->AddComponent<engine::AudioSource>();
  auto* byVolume = cart->AddComponent<VolumeAudioClipFromVelocity>();
  byVolume->movingTransform = cart;
  byVolume->audioSource = source;
  byVolume->minVelocity = 1.0f;
  byVolume->maxVelocity = 4.0f;
  Frames(1);
  for (int i = 0; i < 5; ++i) {
    // A frame lasts 1/60 s, so this step makes 3 units per second.
    cart->transform().localPosition.x += 3.0f / 60.0f;
    Frames(1);
  }
  // Volume runs from 0.8 to 1.2. Here t is about 0.5, so the result is close to 1.0.
  EXPECT_NEAR(source->volume, 0.8f + 0.4f * (2.001f / 4.0f), 1e-3f);
  // t is clamped to 0..1: a speed of 100 gives far more than 1 and speed 0 slightly less than 0,
  // so these two return the ends of the range.
  EXPECT_FLOAT_EQ(byVolume->ValueFor(100.0f), 1.2f);
  EXPECT_FLOAT_EQ(byVolume->ValueFor(0.0f), 0.8f);

  // The settings are static, so a value left by an earlier test would otherwise carry over.
  render::RenderSettings::Reset();
  auto* night = engine::SceneObject::Create("Night");
  // The component is added while its object is inactive, so its colour is set before activation
  // applies it.
  night->SetActive(false);
  night->AddComponent<AmbientColorChanger>()->ambientSkyColor = {0.05f, 0.05f, 0.2f, 1.0f};
  night->SetActive(true);
  EXPECT_EQ(render::RenderSettings::ambientLight, glm::vec4(0.05f, 0.05f, 0.2f, 1.0f));
  night->SetActive(false);
  EXPECT_EQ(render::RenderSettings::ambientLight, render::RenderSettings::kDefaultAmbient);

  physics::RegisterPhysicsTypes();
  auto* page = engine::SceneObject::Create("Page");
  page->AddComponent<UpdatePhysicsGravityByRotation>();
  // The roll turns the page's up direction away from the y axis. Unchanged gravity would then be
  // at right angles to it and give a dot product near 0 instead of 1.
  page->transform().SetLocalEulerAngles({0, 0, 90});
  Frames(2);
  const glm::vec3 g = physics::Physics::gravity();
  EXPECT_NEAR(glm::length(g), 9.81f, 1e-3f);
  EXPECT_NEAR(glm::dot(glm::normalize(g), -page->transform().up()), 1.0f, 1e-4f);
  // Unloaded with its scenario, it gives the world its gravity back.
  engine::SceneObject::DestroyImmediate(page);
  EXPECT_EQ(physics::Physics::gravity(), glm::vec3(0, -9.81f, 0));
}

}  // namespace
