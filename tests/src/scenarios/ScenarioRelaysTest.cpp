// The marker relays of the smaller scenes: each is called by its operation name, as an animation
// marker calls it, and the result is read from the real state machines, particle systems, sounds,
// renderers and objects.

#include "ScenarioTestSupport.h"

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "engine/AudioSource.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "physics/BoxCollider.h"
#include "scenarios/AnimEvent.h"
#include "scenarios/DetachToScene.h"
#include "scenarios/DiveBellAnimations.h"
#include "scenarios/Event_SetVisibility.h"
#include "scenarios/JungeAnimationTrigger.h"
#include "scenarios/KofferHelper.h"
#include "scenarios/LightEffectActivator.h"
#include "scenarios/Marble_DomeTrigger.h"
#include "scenarios/ParticleTrigger.h"
#include "scenarios/PiranhasLookAt.h"
#include "scenarios/Pirates.h"
#include "scenarios/PlayParticle_Events.h"
#include "scenarios/SubmarinAnimations.h"
#include "scenarios/TriggerAnim.h"
#include "scenarios/TriggerPiranhas.h"

#include <functional>

namespace {

// Calls the relay components of the smaller scenes by operation name, sometimes as plain methods,
// and reads the outcome from the animators, particle systems, sounds, renderers and objects they
// were wired to. The fixture writes one animator controller and one sound into root_, and its
// helpers build props from them. Each test wires the relay's public fields by hand, sends a
// message, then checks the targets at once or after stepping simulated time with Frames and
// Seconds, at 60 frames to the second. Because triggers stay raised and particles linger, tests
// reset them between calls so that one call's effect isn't mistaken for the next one's.
class ScenarioRelaysTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    // One controller serves all props: its parameters are the names the tests look for. The only
    // state has no transitions, so nothing in the graph uses up a trigger and it stays readable
    // until a test resets it. The temporary stream closes at the end of the statement, so the file
    // is complete before Prop loads it. idleSwim starts at 1 because the piranha test blends it
    // down from there.
    std::ofstream(root_ / "animations/Props.controller.json") << R"({
      "parameters": [{"name": "feed", "type": "trigger"}, {"name": "chute", "type": "trigger"},
                     {"name": "empty", "type": "trigger"}, {"name": "fill", "type": "trigger"},
                     {"name": "startDrillingAnimation", "type": "trigger"}, {"name": "rumble", "type": "bool"},
                     {"name": "idleSwim", "type": "float", "default": 1}, {"name": "attack", "type": "trigger"},
                     {"name": "sync_1", "type": "trigger"}, {"name": "swim", "type": "trigger"},
                     {"name": "open", "type": "trigger"}, {"name": "roar", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
    WriteWav("sounds/beep.wav");
  }
  // Returns the animator rather than the object; callers reach the object through gameObject(). A
  // failed load is reported by EXPECT, which doesn't stop the test, so the animator comes back
  // even without a controller.
  engine::Animator* Prop(const std::string& name, engine::SceneObject* parent = nullptr) {
    auto* o = engine::SceneObject::Create(name, parent);
    auto* a = o->AddComponent<engine::Animator>();
    std::string error;
    a->controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/Props.controller.json", error);
    EXPECT_TRUE(a->controller) << error;
    return a;
  }
  engine::ParticleSystem* Particles(const std::string& name) {
    return engine::SceneObject::Create(name)->AddComponent<engine::ParticleSystem>();
  }
  // The clip has to load for the tests to count shots, drills and chutes through plays().
  engine::AudioSource* Sound(const std::string& name) {
    auto* s = engine::SceneObject::Create(name)->AddComponent<engine::AudioSource>();
    std::string error;
    s->clip = engine::AssetDatabase::Load<engine::AudioClip>("sounds/beep.wav", error);
    EXPECT_TRUE(s->clip) << error;
    return s;
  }
  // A bare renderer with no model is enough here, since the tests read only its visible and
  // enabled flags.
  engine::Renderer* Mesh(const std::string& name) { return engine::SceneObject::Create(name)->AddComponent<engine::Renderer>(); }
};

TEST_F(ScenarioRelaysTest, TheFeedingSceneFeedsOnlyHensOutsideAndDropsTheChuteOnce) {
  auto* outside = Prop("HenOutside");
  auto* inside = Prop("HenInside");
  auto* outStatus = outside->gameObject().AddComponent<HenStatus>();
  auto* inStatus = inside->gameObject().AddComponent<HenStatus>();
  // A new HenStatus counts as outside; one switch puts this hen inside, so the feed call must pass
  // it over.
  inStatus->SwitchStatus();
  auto* silo = Prop("Silo");
  auto* siloStatus = silo->gameObject().AddComponent<SiloStatus>();
  auto* bowl = Prop("Bowl");
  auto* ground = Prop("Ground");
  auto* boy = engine::SceneObject::Create("Boy")->AddComponent<JungeAnimationTrigger>();
  // Order matters for the end of the test: these two take indices 0 and 1, so the empty entry
  // added later is reported as hens[2].
  boy->hens = {outStatus, inStatus};
  boy->silo = silo;
  boy->siloStatus = siloStatus;
  boy->chuteSound = Sound("Chute");
  boy->smashParticles = Particles("Smash");
  boy->handParticles = Particles("Hand");
  boy->groundPebbleParticles = Particles("GroundPebbles");
  boy->bowlFillParticles = Particles("BowlFill");
  boy->bowl = bowl;
  boy->groundPebbles = ground;
  Frames(1);

  boy->gameObject().SendMessage("AttractHens");
  EXPECT_TRUE(outside->IsTriggerSet("feed"));
  EXPECT_FALSE(inside->IsTriggerSet("feed"));

  boy->gameObject().SendMessage("SiloChute");
  EXPECT_TRUE(silo->IsTriggerSet("chute"));
  EXPECT_TRUE(siloStatus->HasDropped);
  EXPECT_EQ(boy->chuteSound->plays().size(), 1u);
  // Clears the traces of the first drop, so what is seen after the second call can only come from
  // that call. Stop alone ends emission but lets living particles finish, hence the Clear.
  silo->ResetTrigger("chute");
  boy->smashParticles->Stop();
  boy->smashParticles->Clear();
  boy->gameObject().SendMessage("SiloChute");  // dropped already: only the smash
  EXPECT_FALSE(silo->IsTriggerSet("chute"));
  EXPECT_EQ(boy->chuteSound->plays().size(), 1u);
  EXPECT_TRUE(boy->smashParticles->isPlaying());
  siloStatus->SetEnabled(false);  // disabling the silo clears the flag: the chute may drop again
  EXPECT_FALSE(siloStatus->HasDropped);
  siloStatus->SetEnabled(true);
  // The flag was cleared by disabling, so this call takes the full path again and raises the
  // trigger that was reset above.
  boy->SiloChute();
  EXPECT_TRUE(silo->IsTriggerSet("chute"));

  boy->gameObject().SendMessage("ThrowHand");
  EXPECT_TRUE(boy->handParticles->isPlaying());
  EXPECT_TRUE(boy->groundPebbleParticles->isPlaying());
  EXPECT_TRUE(bowl->IsTriggerSet("empty"));
  // Without this reset the trigger from the first throw would still be up and the next check could
  // not show that an empty bowl is left alone.
  bowl->ResetTrigger("empty");
  boy->ThrowHand();  // the bowl is empty now
  EXPECT_FALSE(bowl->IsTriggerSet("empty"));
  // The bowl counts as full again by itself within 3.1 s of the first throw; FillBowl has not been
  // called yet at this point.
  Seconds(3.1f);
  EXPECT_TRUE(boy->bowlIsFull);
  boy->ThrowHand();
  EXPECT_TRUE(bowl->IsTriggerSet("empty"));

  boy->gameObject().SendMessage("FillGroundPebbles");
  EXPECT_TRUE(ground->IsTriggerSet("fill"));
  boy->gameObject().SendMessage("FillBowl");
  EXPECT_TRUE(bowl->IsTriggerSet("fill"));
  EXPECT_TRUE(boy->bowlFillParticles->isPlaying());

  boy->hens.push_back({});  // a hole in the list: one warning, the others still fed
  outside->ResetTrigger("feed");
  // Two calls against one expected log line: the warning for a missing entry is given once, not on
  // each call.
  boy->AttractHens();
  boy->AttractHens();
  EXPECT_TRUE(outside->IsTriggerSet("feed"));
  EXPECT_EQ(log_.Count("JungeAnimationTrigger on 'Boy': hens[2] is not set"), 1u);
}

TEST_F(ScenarioRelaysTest, TheDrillingVehicleDrillsAfterFourSecondsThenEveryFifteenAndSwapsTheTile) {
  auto* vehicle = Prop("Submarine");
  auto* holder = &vehicle->gameObject();
  auto* plain = engine::SceneObject::Create("Plain");
  auto* holed = engine::SceneObject::Create("Holed");
  // The tiles start the wrong way round, holed shown and plain hidden, so the checks after
  // activation prove that enabling put them right.
  plain->SetActive(false);
  holed->SetActive(true);
  // The object is switched off before the component is added, so its enable step runs only once
  // the sound, particles and tiles below are set.
  holder->SetActive(false);
  auto* drill = holder->AddComponent<SubmarinAnimations>();
  drill->loopSound = Sound("Loop");
  drill->dirtPuff = Particles("Dirt");
  drill->koStars = Particles("Stars");
  drill->plainTile = plain;
  drill->holedTile = holed;
  holder->SetActive(true);  // enabling restores the plain tile
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_FALSE(holed->activeSelf());

  int drills = 0;
  std::vector<int> drillFrames;
  // 2100 frames are 35 s, just enough for the drills at 4, 19 and 34 s; a fourth would come at 49
  // s, so none disturbs the tile checks after the loop.
  for (int f = 1; f <= 60 * 35; ++f) {
    Frames(1);
    if (vehicle->IsTriggerSet("startDrillingAnimation")) {
      drillFrames.push_back(f);
      // The trigger would otherwise stay up and be counted again on each following frame.
      vehicle->ResetTrigger("startDrillingAnimation");
      ++drills;
    }
  }
  ASSERT_EQ(drills, 3);  // at 4 s, 19 s and 34 s
  // The tolerance of 0.05 s is three frames at 60 per second.
  EXPECT_NEAR(drillFrames[0] / 60.0, 4.0, 0.05);
  EXPECT_NEAR((drillFrames[1] - drillFrames[0]) / 60.0, 15.0, 0.05);
  EXPECT_NEAR((drillFrames[2] - drillFrames[1]) / 60.0, 15.0, 0.05);
  EXPECT_EQ(drill->loopSound->plays().size(), 3u);

  holder->SendMessage("TileSwitch");
  EXPECT_TRUE(drill->dirtPuff->isPlaying());
  Frames(3);  // 0.05 s: not yet
  EXPECT_TRUE(plain->activeSelf());
  // Seven frames, about 0.12 s, have now passed since the message. The swap therefore falls after
  // frame 3 and no later than frame 7, which lets the dirt puff start before the tile changes.
  Frames(4);
  EXPECT_FALSE(plain->activeSelf());
  EXPECT_TRUE(holed->activeSelf());
  holder->SendMessage("KoStarsPlay");
  EXPECT_TRUE(drill->koStars->isPlaying());
  // Disabling puts the plain tile back, as enabling does, so the scene isn't left with a hole.
  drill->SetEnabled(false);
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_FALSE(holed->activeSelf());
}

TEST_F(ScenarioRelaysTest, TheRockRumblesForFiveSecondsAndDisablingStopsIt) {
  auto* rock = Prop("Rock");
  auto* events = engine::SceneObject::Create("Drill")->AddComponent<PlayParticle_Events>();
  events->rock = rock;
  events->rockParticles = Particles("RockBits");
  Frames(1);
  events->gameObject().SendMessage("RockDrill");
  EXPECT_TRUE(rock->GetBool("rumble"));
  EXPECT_TRUE(events->rockParticles->isPlaying());
  // The two waits bracket the end of the rumble: still on at 4.9 s, off at 5.1 s.
  Seconds(4.9f);
  EXPECT_TRUE(rock->GetBool("rumble"));
  Seconds(0.2f);
  EXPECT_FALSE(rock->GetBool("rumble"));
  events->RockDrill();
  // Disabled in the middle of a fresh rumble: the bool must drop at once, without waiting for the
  // five seconds to run out.
  events->SetEnabled(false);
  EXPECT_FALSE(rock->GetBool("rumble"));
  Seconds(1.1f);  // emission ended: the last particles have died out
  EXPECT_FALSE(events->rockParticles->isPlaying());
  EXPECT_FALSE(rock->GetBool("rumble"));
}

TEST_F(ScenarioRelaysTest, PiranhasTurnHostileBlendTheirSwimShowTrailsAndAttack) {
  auto* fishA = Prop("FishA");
  auto* fishB = Prop("FishB");
  auto* trail = Mesh("Trail");
  // Starts disabled so that the moment the swarm turns it on can be seen.
  trail->SetEnabled(false);
  auto* swarm = engine::SceneObject::Create("Swarm")->AddComponent<PiranhasLookAt>();
  swarm->fish = {fishA, fishB};
  swarm->trails = {trail};
  swarm->smallSpark = Particles("Small");
  auto* trigger = engine::SceneObject::Create("Relay")->AddComponent<TriggerPiranhas>();
  trigger->piranhas = {swarm};
  Frames(1);
  trigger->gameObject().SendMessage("MakeHostile");
  // Still at its starting value right after the call, as the blend moves with the frames and not
  // in the call itself.
  EXPECT_FLOAT_EQ(fishA->GetFloat("idleSwim"), 1.0f);
  Seconds(0.2f);  // 1 - 1.5 × 0.2
  EXPECT_NEAR(fishA->GetFloat("idleSwim"), 0.7f, 0.01f);
  EXPECT_NEAR(fishB->GetFloat("idleSwim"), 0.7f, 0.01f);
  EXPECT_FALSE(trail->enabled());
  // Now 0.3 s after the call. The trail was still off at 0.2 s, so it comes on between the two.
  Seconds(0.1f);
  EXPECT_TRUE(trail->enabled());
  Seconds(1.6f);  // 1.9 s after the call
  EXPECT_FALSE(fishA->IsTriggerSet("attack"));
  // At 1.5 per second the blend from 1 to 0 takes about 0.67 s, so by 1.9 s it has long ended and
  // must rest at exactly 0, not run below it.
  EXPECT_FLOAT_EQ(fishA->GetFloat("idleSwim"), 0.0f);
  EXPECT_FALSE(swarm->blending());
  // 2.05 s after the call: the attack starts between 1.9 s and here, with no further message.
  Seconds(0.15f);
  EXPECT_TRUE(fishA->IsTriggerSet("attack"));
  EXPECT_TRUE(fishB->IsTriggerSet("attack"));
  trigger->gameObject().SendMessage("AttackPiranhas");
  // AttackPiranhas raises a trigger of its own, sync_1, which sets it apart from the attack that
  // MakeHostile brings by itself.
  EXPECT_TRUE(fishA->IsTriggerSet("sync_1"));
  swarm->gameObject().SendMessage("SmallSpark");
  EXPECT_TRUE(swarm->smallSpark->isPlaying());
  swarm->gameObject().SendMessage("LargeSpark");  // none set: nothing happens
}

TEST_F(ScenarioRelaysTest, TheDiveBellsRocketsExplodeAndComeBackOnEnable) {
  auto* bell = engine::SceneObject::Create("Bell");
  // Kept inactive while the fields are filled in, so that the first enable already finds the
  // rockets.
  bell->SetActive(false);
  auto* d = bell->AddComponent<DiveBellAnimations>();
  d->rocket1 = Mesh("Rocket1");
  d->rocket2 = Mesh("Rocket2");
  d->fish = Mesh("Fish");
  d->rocket1Explosion = Particles("Boom1");
  d->rocket2Explosion = Particles("Boom2");
  d->explodingFish = Particles("FishBits");
  d->smallHit = Particles("SmallHit");
  d->largeHit = Particles("LargeHit");
  // Hidden beforehand, so that seeing it after activation proves that enabling restores it.
  d->rocket1->visible = false;
  bell->SetActive(true);
  EXPECT_TRUE(d->rocket1->visible);
  bell->SendMessage("ExplodeRocket1");
  EXPECT_FALSE(d->rocket1->visible);
  EXPECT_TRUE(d->rocket2->visible);
  EXPECT_TRUE(d->rocket1Explosion->isPlaying());
  EXPECT_FALSE(d->explodingFish->isPlaying());
  // The second rocket also takes the fish with it: its renderer is hidden and its own particles
  // start, neither of which the first rocket did.
  bell->SendMessage("ExplodeRocket2");
  EXPECT_FALSE(d->rocket2->visible);
  EXPECT_FALSE(d->fish->visible);
  EXPECT_TRUE(d->explodingFish->isPlaying());
  bell->SendMessage("SmallHit");
  bell->SendMessage("LargeHit");
  EXPECT_TRUE(d->smallHit->isPlaying());
  EXPECT_TRUE(d->largeHit->isPlaying());
  // An off and on cycle stands for the scene being shown again after both rockets are gone.
  bell->SetActive(false);
  bell->SetActive(true);
  EXPECT_TRUE(d->rocket1->visible);
  EXPECT_TRUE(d->rocket2->visible);
}

TEST_F(ScenarioRelaysTest, TheDomeCyclesItsLaneEffectsAndHidesThemAfterEightSeconds) {
  auto* lane = engine::SceneObject::Create("LaneLight");
  lane->SetActive(false);
  std::vector<engine::SceneObject*> fx = {engine::SceneObject::Create("FxA"), engine::SceneObject::Create("FxB"),
                                          engine::SceneObject::Create("FxC")};
  auto* dome = engine::SceneObject::Create("Dome")->AddComponent<LightEffectActivator>();
  dome->laneLight = lane;
  for (auto* f : fx) dome->effects.push_back(f);
  auto* fish = Prop("DomeFish");
  auto* marble = engine::SceneObject::Create("Marble")->AddComponent<Marble_DomeTrigger>();
  marble->dome = dome;
  marble->fish = fish;
  marble->FishTrigger = "swim";
  Frames(1);
  // One digit for each effect in list order, so "010" means that only FxB is active.
  auto shown = [&] {
    std::string s;
    for (auto* f : fx) s += f->activeSelf() ? '1' : '0';
    return s;
  };

  // Turning the lane on shows no effect yet; the effects wait for the first cycle call.
  dome->gameObject().SendMessage("ActivateLane");
  EXPECT_TRUE(lane->activeSelf());
  EXPECT_EQ(shown(), "000");
  // A single call on the marble does two things: it raises the trigger named in FishTrigger on the
  // fish and moves the dome to its next effect.
  marble->gameObject().SendMessage("CycleLightsOnDome");
  EXPECT_TRUE(fish->IsTriggerSet("swim"));
  EXPECT_EQ(shown(), "100");
  marble->CycleLightsOnDome();
  EXPECT_EQ(shown(), "010");
  Seconds(7.9f);
  EXPECT_EQ(shown(), "010");
  Seconds(0.2f);  // NumberOfCycles 4 × 2 s
  EXPECT_EQ(shown(), "000");
  // Hiding the effects does not rewind the index. It stood at 1, so the first call moves to 2 and
  // the second wraps to 0.
  marble->CycleLightsOnDome();
  marble->CycleLightsOnDome();  // wraps round to the first
  EXPECT_EQ(shown(), "100");
  EXPECT_EQ(dome->currentEffect(), 0);

  dome->DomeLightFXState = true;  // effects stay
  marble->CycleLightsOnDome();
  // Longer than the 8 s after which effects are normally hidden, so FxB staying on shows that the
  // flag holds it.
  Seconds(9.0f);
  EXPECT_EQ(shown(), "010");
  // With the flag still set only the lane light goes out. The same call a few lines down, with the
  // flag cleared, hides the effects too.
  dome->DeactivateLane();
  EXPECT_FALSE(lane->activeSelf());
  EXPECT_EQ(shown(), "010");
  dome->DomeLightFXState = false;
  dome->DeactivateLane();
  EXPECT_EQ(shown(), "000");
  marble->CycleLightsOnDome();  // the lane is off: the index moves, nothing shows
  EXPECT_EQ(shown(), "000");
  EXPECT_EQ(dome->currentEffect(), 2);
}

TEST_F(ScenarioRelaysTest, TriggerRelaysPassTheirNamesToTheRightStateMachine) {
  auto* roof = Prop("Roof");
  auto* truck = Prop("Truck");
  auto* building = engine::SceneObject::Create("Building")->AddComponent<TriggerAnim>();
  building->roof = roof;
  building->truck = truck;
  building->smokePuff = Particles("Smoke");
  auto* extra = engine::SceneObject::Create("Ladder");
  building->truckExtras = {extra};
  auto* own = Prop("Rex");
  auto* one = Prop("Hero1");
  auto* two = Prop("Hero2");
  // Rex holds references to two other animators and also has one on its own object; the table
  // below checks that the same name, "roar", reaches the right one of the three.
  auto* rex = own->gameObject().AddComponent<TRexAnimEvents>();
  rex->character1 = one;
  rex->character2 = two;
  auto* gate = engine::SceneObject::Create("Gate")->AddComponent<FallgitterAnimEvents>();
  gate->tRex = own;
  gate->particles = Particles("Dust");
  auto* plain = Prop("Plain");
  plain->gameObject().AddComponent<AnimEvent>();
  Frames(1);

  // Each row makes a call and names the animator and trigger it should reach. The name travels as
  // a string argument, the form an animation marker uses.
  struct Case {
    std::function<bool()> call;
    engine::Animator* expected;
    const char* trigger;
  } cases[] = {
      {[&] { return building->CallOperation("TriggerRoof", std::string("open")); }, roof, "open"},
      {[&] { return building->CallOperation("TriggerTruck", std::string("open")); }, truck, "open"},
      {[&] { return rex->CallOperation("TriggerCharacter1", std::string("roar")); }, one, "roar"},
      {[&] { return rex->CallOperation("TriggerCharacter2", std::string("roar")); }, two, "roar"},
      {[&] { return rex->CallOperation("TriggerOwn", std::string("roar")); }, own, "roar"},
      {[&] { return gate->CallOperation("TriggerTRex", std::string("attack")); }, own, "attack"},
      {[&] { return plain->gameObject().GetComponent<AnimEvent>()->CallOperation("TriggerAnim", std::string("open")); }, plain, "open"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(cases[i].call()) << i;
    EXPECT_TRUE(cases[i].expected->IsTriggerSet(cases[i].trigger)) << i;
    // Leaves the animator clean for later rows, as several of them share a target or a trigger
    // name.
    cases[i].expected->ResetTrigger(cases[i].trigger);
  }
  // Its own row set and reset this trigger, and two more "roar" calls followed for other
  // animators. Still being clear shows that those did not leak to the first character.
  EXPECT_FALSE(one->IsTriggerSet("roar"));

  building->TriggerDoor("open");  // no door: one warning naming the field
  building->TriggerDoor("open");
  EXPECT_EQ(log_.Count("TriggerAnim on 'Building': door is not set"), 1u);
  building->gameObject().SendMessage("TruckVanishing");
  EXPECT_TRUE(building->smokePuff->isPlaying());
  EXPECT_FALSE(extra->activeSelf());
  gate->gameObject().SendMessage("TriggerParticles");
  EXPECT_TRUE(gate->particles->isPlaying());

  // As the building's clip calls it: a marker passing the trigger's name.
  std::ofstream(root_ / "animations/Build.clip.json") << R"({"length": 1, "markers": [
      {"time": 0.5, "operation": "TriggerRoof", "argument": "open"}]})";
  std::string error;
  auto* player = building->gameObject().AddComponent<engine::Animation>();
  // Without automatic play the clip's time starts at the Play call below, which the marker timing
  // depends on.
  player->playAutomatically = false;
  player->clip = engine::AssetDatabase::Load<engine::AnimationClip>("animations/Build.clip.json", error);
  ASSERT_TRUE(player->clip) << error;
  player->AddClip(player->clip);
  ASSERT_TRUE(player->Play());
  // The marker sits at 0.5 s: at 0.4 s it must not have fired, at 0.6 s it must have. The roof's
  // trigger was reset in the table, so only the marker can raise it.
  Seconds(0.4f);
  EXPECT_FALSE(roof->IsTriggerSet("open"));
  Seconds(0.2f);
  EXPECT_TRUE(roof->IsTriggerSet("open"));
}

TEST_F(ScenarioRelaysTest, ParticleRelaysStartAndStopTheirSystems) {
  auto* a = Particles("A");
  auto* b = Particles("B");
  auto* host = engine::SceneObject::Create("Host");
  auto* pt = host->AddComponent<ParticleTrigger>();
  // All relays on this host share the same two systems, so playing or not playing on a and b is
  // enough to tell which index or field a call used.
  pt->particleSystems = {a, b};
  auto* pst = host->AddComponent<ParticlesTrigger>();
  pst->particleSystems = {a, b};
  auto* pp = host->AddComponent<PlayParticles>();
  pp->particleSystems = {a, b};
  auto* single = host->AddComponent<triggerParticles>();
  single->system = b;
  auto* door = host->AddComponent<ChamberDoor_AnimEvents>();
  door->coldSmoke = a;
  auto* barrel = host->AddComponent<Fass_Partikel>();
  barrel->smoke = a;
  // Sparks and explosion are the same system here, so the explosion row and the later StopSparks
  // check both look at b.
  barrel->sparks = b;
  barrel->explosion = b;
  Frames(1);
  // Brings both systems to not playing. Clear is needed as well as Stop, since a stopped system
  // goes on playing while particles are alive.
  auto reset = [&] {
    for (auto* p : {a, b}) {
      p->Stop();
      p->Clear();
    }
  };
  struct Case {
    const char* what;
    std::function<void()> call;
    bool aPlays, bPlays;
  } cases[] = {
      {"ParticleTrigger start 1", [&] { pt->CallOperation("StartParticle", 1); }, false, true},
      {"ParticlesTrigger start 0", [&] { pst->CallOperation("StartParticles", 0); }, true, false},
      {"PlayParticles 1", [&] { pp->CallOperation("PlayParticle", 1); }, false, true},
      {"triggerParticles", [&] { single->CallOperation("TriggerSystem"); }, false, true},
      {"ChamberDoor smoke", [&] { door->CallOperation("TriggerSmoke"); }, true, false},
      {"Fass smoke", [&] { barrel->CallOperation("FlySmoke"); }, true, false},
      {"Fass explosion", [&] { barrel->CallOperation("Explosion"); }, false, true},
      {"out of range", [&] { pt->CallOperation("StartParticle", 5); }, false, false},
  };
  // No frame is stepped between a call and its checks, so the relays have to act at once.
  for (const Case& c : cases) {
    reset();
    c.call();
    EXPECT_EQ(a->isPlaying(), c.aPlays) << c.what;
    EXPECT_EQ(b->isPlaying(), c.bPlays) << c.what;
  }
  // From the last row: index 5 in a list of two starts nothing and is reported with both numbers.
  EXPECT_TRUE(log_.ContainsFragment("ParticleTrigger on 'Host': no particle system 5 (it has 2)"));
  b->Play();
  pt->CallOperation("StopParticle", 1);
  EXPECT_FALSE(b->isPlaying());
  b->Play();
  barrel->CallOperation("StopSparks");
  EXPECT_FALSE(b->isPlaying());

  // The laser emits exactly one particle from each system.
  reset();
  // Added after the reset, with both systems empty, and counted before any frame passes, so the
  // counts of one are the laser's own particles.
  auto* laser = host->AddComponent<MecLaserBeam>();
  laser->beam = a;
  laser->muzzleFlash = b;
  laser->CallOperation("Trigger_Muendungsfeuer");
  EXPECT_EQ(a->particleCount(), 1);
  EXPECT_EQ(b->particleCount(), 1);
}

TEST_F(ScenarioRelaysTest, VisibilityRelaysShowAndHideTheirRenderers) {
  auto* skin = Mesh("Skin");
  auto* one = Mesh("One");
  auto* m1 = Mesh("M1");
  auto* m2 = Mesh("M2");
  auto* trail = Mesh("Trail");
  auto* host = engine::SceneObject::Create("Host");
  // Four relays on one object answer the same Hide and Show messages. Three of them switch the
  // visible flag, while the trail relay switches enabled.
  host->AddComponent<Event_SetVisibility>()->skinnedMesh = skin;
  host->AddComponent<MeshVisibility>()->mesh = one;
  host->AddComponent<ObjectVisibility>()->meshes = {m1, m2};
  host->AddComponent<ActivateTrailRender>()->trails = {trail};
  host->SendMessage("Hide");
  for (auto* r : {skin, one, m1, m2}) EXPECT_FALSE(r->visible) << r->gameObject().name();
  EXPECT_FALSE(trail->enabled());
  host->SendMessage("Show");
  for (auto* r : {skin, one, m1, m2}) EXPECT_TRUE(r->visible) << r->gameObject().name();
  EXPECT_TRUE(trail->enabled());
  // Called on one component instead of sent to the object, so only its own mesh is hidden. The
  // argument 0 means hidden.
  ASSERT_TRUE(host->GetComponent<MeshVisibility>()->CallOperation("SetVisibility", 0));
  EXPECT_FALSE(one->visible);
  EXPECT_TRUE(skin->visible);

  auto* bare = engine::SceneObject::Create("Bare")->AddComponent<MeshVisibility>();  // no renderer anywhere
  bare->Hide();
  bare->Hide();
  EXPECT_EQ(log_.Count("MeshVisibility on 'Bare': no renderer to show or hide"), 1u);
}

TEST_F(ScenarioRelaysTest, TheCapIsDetachedKeepingItsPlaceAndTheCaseHelperLogsItsPosition) {
  auto* head = engine::SceneObject::Create("Head");
  // With the cap one unit above the head, its world position is (1, 3, 3), which is what the
  // checks expect after it is detached.
  head->transform().localPosition = {1, 2, 3};
  auto* cap = Prop("Cap", head);
  cap->transform().localPosition = {0, 1, 0};
  auto* d = head->AddComponent<DetachToScene>();
  d->cap = &cap->gameObject();
  d->CapAnimTrigger = "open";
  head->SendMessage("DetatchTo");
  EXPECT_EQ(cap->gameObject().parent(), nullptr);
  EXPECT_NEAR(glm::distance(cap->transform().position(), glm::vec3(1, 3, 3)), 0.0f, 1e-5f);
  head->transform().localPosition = {9, 9, 9};  // the cap stays where it fell off
  EXPECT_NEAR(glm::distance(cap->transform().position(), glm::vec3(1, 3, 3)), 0.0f, 1e-5f);
  head->SendMessage("TriggerAnim");
  EXPECT_TRUE(cap->IsTriggerSet("open"));

  auto* koffer = engine::SceneObject::Create("Koffer");
  koffer->transform().localPosition = {0.5f, -1, 2};
  koffer->AddComponent<KofferHelper>();
  // Two frames give two lines: the helper logs its position each frame, with two decimals.
  Frames(2);
  EXPECT_EQ(log_.Count("Koffer (0.50, -1.00, 2.00)"), 2u);
}

TEST_F(ScenarioRelaysTest, PiratesFireTheCannonAtTheTargetAndTheBallSplashesInTheWater) {
  // The ball's template names its collider and rigid body as text, so those types must be
  // registered before it is loaded and spawned.
  physics::RegisterPhysicsTypes();
  auto* cannonObject = engine::SceneObject::Create("Cannon");
  auto* turret = engine::SceneObject::Create("Turret", cannonObject);
  auto* barrel = engine::SceneObject::Create("Barrel", turret);
  barrel->transform().localPosition = {0, 0.5f, 0};
  auto* muzzle = engine::SceneObject::Create("Muzzle", barrel);
  muzzle->transform().localPosition = {0, 0, 1};
  auto* flash = engine::SceneObject::Create("Flash");
  flash->SetActive(false);
  auto* loaded = engine::SceneObject::Create("LoadedBall");
  // An output stream does not create missing folders, so the directory has to exist before the
  // template is written.
  std::filesystem::create_directories(root_ / "templates");
  // Gravity is off so that the ball flies straight along the barrel; the water is later placed on
  // that line.
  std::ofstream(root_ / "templates/Ball.template.json") << R"({"name": "Ball", "components": [
      {"type": "SphereCollider", "radius": 0.1}, {"type": "Rigidbody", "useGravity": false},
      {"type": "Scenarios.Pirates.Cannonball"}]})";
  auto* cannon = cannonObject->AddComponent<Scenarios::Pirates::Cannon>();
  // Aiming is split over the hierarchy: the turret turns sideways, and the barrel, its child, tips
  // up and down. The muzzle sits one unit ahead of the barrel's pivot.
  cannon->horizontalPart = turret;
  cannon->verticalPart = barrel;
  cannon->muzzle = muzzle;
  cannon->activateOnFire = {flash};
  cannon->deactivateOnFire = {loaded};
  cannon->fireSound = Sound("FireSound");
  cannon->FirePower = 5.0f;
  std::string error;
  cannon->projectile = engine::Template::Load("templates/Ball.template.json", error);
  ASSERT_TRUE(cannon->projectile) << error;
  Frames(1);

  // A target to the right and somewhat up: yaw 90°, pitch up; 3 rad/s at most.
  const glm::vec3 target(10, 0.5f + 10.0f * std::tan(glm::radians(20.0f)), 0);
  // The target is level with the barrel's pivot plus 10 × tan 20°, about 3.64 units, at 10 units'
  // distance, which gives a pitch of 20°. The distance returned is measured from the muzzle as it
  // stands before turning.
  const float distance = cannon->setTargetCoordinates(target);
  EXPECT_NEAR(distance, glm::distance(muzzle->transform().position(), target), 1e-4f);
  // While the first target is waiting for its shot a second one is refused, and the fixed pending
  // value is returned in place of a distance. The angles checked below are still those of the
  // first target.
  EXPECT_FLOAT_EQ(cannon->setTargetCoordinates({0, 0, 5}), Scenarios::Pirates::Cannon::kPendingDistance);
  Frames(6);  // 0.1 s: 0.3 rad at most
  EXPECT_NEAR(glm::radians(turret->transform().localEulerAngles().y), 0.3f, 0.02f);
  // A quarter turn is 1.57 rad, about 0.52 s at 3 rad/s, so the turret has come to rest well
  // before this ends.
  Seconds(1.0f);
  EXPECT_NEAR(turret->transform().localEulerAngles().y, 90.0f, 0.5f);
  // The angle may be read back as 340 instead of -20; the remainder brings it to the range around
  // zero before comparing. Negative x tips the barrel up.
  EXPECT_NEAR(std::remainder(barrel->transform().localEulerAngles().x, 360.0f), -20.0f, 0.5f);  // tipped up
  const glm::vec3 aim = muzzle->transform().forward();
  EXPECT_GT(glm::dot(aim, glm::normalize(target - barrel->transform().position())), 0.999f);

  cannonObject->SendMessage("CannonFire");
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_FALSE(loaded->activeSelf());
  EXPECT_EQ(cannon->fireSound->plays().size(), 1u);
  engine::SceneObject* ball = cannon->lastProjectile();
  ASSERT_NE(ball, nullptr);
  // Checked before any frame passes, so the ball is still exactly where it was spawned.
  EXPECT_NEAR(glm::distance(ball->transform().position(), muzzle->transform().position()), 0.0f, 1e-4f);
  EXPECT_FALSE(cannon->fireWhenReady);
  EXPECT_LT(cannon->setTargetCoordinates({0, 0, 5}), 10.0f);  // the shot is gone: a new target is taken

  // The ball flies along the barrel into a water volume and splashes there.
  auto* splash = engine::SceneObject::Create("Splash", ball);
  splash->SetActive(false);
  // Tilted on purpose, on top of whatever rotation the ball passes down to its child, so the later
  // check shows that the splash is set upright in the world.
  splash->transform().localRotation = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
  auto* splashParticles = splash->AddComponent<engine::ParticleSystem>();
  ball->GetComponent<Scenarios::Pirates::Cannonball>()->splash = splash;
  auto* water = engine::SceneObject::Create("Water");
  // The box's centre lies two units along the flight line and its near side about 1.5 units away,
  // which the ball reaches after roughly 0.3 s at 5 units/s.
  water->transform().localPosition = ball->transform().position() + aim * 2.0f;
  auto* box = water->AddComponent<physics::BoxCollider>();
  box->size = {1, 1, 1};
  // A trigger reports the contact without stopping the ball.
  box->isTrigger = true;
  water->AddComponent<Scenarios::Pirates::WaterInfo>();
  // The ball is destroyed during the test. The reference turns false then, where the raw pointer
  // would dangle.
  const engine::Ref<engine::SceneObject> ballRef(ball);
  Seconds(0.5f);  // 5 units/s: in the water after about 0.3 s
  ASSERT_TRUE(ballRef);
  EXPECT_TRUE(splash->activeSelf());
  EXPECT_TRUE(splashParticles->isPlaying());
  EXPECT_NEAR(glm::length(glm::vec3(glm::eulerAngles(splash->transform().rotation()))), 0.0f, 1e-4f);
  // One second after the start of the flight: contact at about 0.3 s plus half a second is about
  // 0.8 s, so the ball was still there at the check above and is gone by now.
  Seconds(0.5f);
  EXPECT_FALSE(ballRef);  // destroyed half a second after touching the water
}

}  // namespace
