// Every scenario script named in scene data with nothing wired: it loads, runs and takes every one of
// its operations (with odd arguments) without failing, and says what is missing at most once.

#include "ScenarioTestSupport.h"

#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "gestures/GestureTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSystem.h"
#include "tweening/Tweener.h"
#include "visualfsm/VisualFsmTypes.h"

#include <map>

namespace {

using UnwiredScriptsTest = ScenarioTest;

// The scripts share one template, one child each, and the log is the judge: an Error line fails
// the test, and so does a warning text that comes twice, apart from the two exempted below.
TEST_F(UnwiredScriptsTest, EveryScriptRunsAndTakesEveryOperationWithNothingWired) {
  // These add to the types SetUp registered, and come before the template is loaded and its
  // components are looked up by type name.
  physics::RegisterPhysicsTypes();
  gestures::RegisterGestureTypes();
  visualfsm::RegisterVisualFsmTypes();
  render::RegisterRenderTypes();
  tweening::RegisterTweening();
  const char* types[] = {
      "JungeAnimationTrigger", "SubmarinAnimations", "PlayParticle_Events", "PiranhasLookAt", "TriggerPiranhas",
      "DiveBellAnimations", "LightEffectActivator", "Marble_DomeTrigger", "KofferHelper", "DetachToScene", "TriggerAnim",
      "AnimEvent", "TRexAnimEvents", "FallgitterAnimEvents", "ParticleTrigger", "ParticlesTrigger", "PlayParticles",
      "triggerParticles", "ChamberDoor_AnimEvents", "Fass_Partikel", "MecLaserBeam",
      "Scenarios.Pirates.PiratesAnimationEvents", "Scenarios.Pirates.Cannon", "Scenarios.Pirates.Cannonball",
      "Scenarios.Pirates.WaterInfo", "Event_SetVisibility", "MeshVisibility", "ObjectVisibility", "ActivateTrailRender",
      "AnimatorReset", "PlayAnimationWithAudioclip", "PlayAnimationWithAudioclipFireFighter", "ActivateOnAnimatorValue",
      "MissionResetController", "MountainRescueView", "MountainRescueController", "DecalController", "KatapultRotator",
      "StopSound", "Trigger_PlaySound", "Trigger_AmbienceSwitch", "LookAt", "SimplePositionConstraint",
      "AnimateTextureOffset", "UpdateShaderColorParameter", "LensFlareController", "ScaleableParticles",
      "DrawLineRenderer", "TrackMoveScriptNewBehaviourScript", "IncrementRenderQueue", "FlareFlicker", "IlluminationPulse"};
  std::string children;
  // Each object takes its script's type name, which is why the last checks expect texts like
  // LookAt on 'LookAt'. The comma goes in front of every child but the first, since JSON allows no
  // trailing comma.
  for (const char* type : types) {
    if (!children.empty()) children += ",";
    children += std::string(R"({"name": ")") + type + R"(", "components": [{"type": ")" + type + R"("}]})";
  }
  std::filesystem::create_directories(root_ / "templates");
  std::ofstream(root_ / "templates/All.json") << R"({"name": "All", "children": [)" << children << "]}";
  std::string error;
  auto all = engine::Template::Load("templates/All.json", error);
  ASSERT_TRUE(all) << error;
  engine::SceneObject* root = all->Instantiate();
  ASSERT_NE(root, nullptr);
  // Stops here if an entry did not become a child, as the loops below would pass over it
  // unnoticed.
  ASSERT_EQ(root->children().size(), std::size(types));

  // Half a second at the default step, so the scripts have been running before their operations
  // are called.
  Frames(30);
  for (const auto& child : root->children()) {
    for (const auto& c : child->components()) {
      const engine::TypeInfo* info = c->Type();
      // A component without type information has no operation tables to walk.
      if (!info) continue;
      for (const auto& [name, op] : info->operations) c->CallOperation(name);
      for (const auto& [name, op] : info->intOperations) {
        for (int arg : {-1, 0, 7}) c->CallOperation(name, arg);
      }
      for (const auto& [name, op] : info->textOperations) {
        // An empty text, one that is no number, and a number above the float range (about 3.4e38),
        // for operations that parse their argument.
        for (const char* arg : {"", "x", "1e40"}) c->CallOperation(name, std::string(arg));
      }
    }
  }
  Frames(600);  // ten seconds: delayed calls and timers run out
  // Two loops, so all children are off together before the first one comes back on.
  for (const auto& child : root->children()) child->SetActive(false);
  for (const auto& child : root->children()) child->SetActive(true);
  Frames(5);

  // Warnings name what is missing, once each (the two loggers of every frame aside).
  std::map<std::string, int> warnings;
  for (const engine::LogLine& line : log_.Lines()) {
    if (line.level == engine::LogLevel::Error) ADD_FAILURE() << line.text;
    // Counted by full text, so the same warning logged twice gives 2 and fails below, while texts
    // that name different objects stay apart.
    if (line.level == engine::LogLevel::Warning) ++warnings[line.text];
  }
  for (const auto& [text, count] : warnings) {
    if (text == "Kein Partikel-System hinterlegt!" || text == "No AudioSource defined. Can't play audioclip.") continue;
    EXPECT_EQ(count, 1) << text;
  }
  // A map's count is 0 or 1, so these two checks prove that the warning was logged at all; the
  // loop above has checked that it came once.
  EXPECT_EQ(warnings.count("TriggerAnim on 'TriggerAnim': door is not set"), 1u);
  EXPECT_EQ(warnings.count("LookAt on 'LookAt': target is not set"), 1u);
  engine::SceneObject::Destroy(root);
  Frames(2);
}

}  // namespace
