// The packaged button controller, damaged one entry at a time: every damaged file either still reads
// or gives exactly one error line naming the file, and an animator playing it never crashes.

#include "AnimationTestSupport.h"

#include "animation/StateMachineBehaviourRegistry.h"

#include <fstream>
#include <random>
#include <sstream>

namespace {

// Adds nothing to the base behaviour. It is registered under both behaviour names below, so the
// test needs none of the app's own classes.
class Quiet : public engine::StateMachineBehaviour {};

// Walks the JSON depth first and lists a container before its contents, so whole subtrees can be
// damaged as well as single values. For {"a": [1, 2]} the result is the root, /a, /a/0 and /a/1.
std::vector<nlohmann::json::json_pointer> AllEntries(const nlohmann::json& value,
                                                     const nlohmann::json::json_pointer& at) {
  std::vector<nlohmann::json::json_pointer> out;
  out.push_back(at);
  if (value.is_object()) {
    for (const auto& item : value.items()) {
      auto inner = AllEntries(item.value(), at / item.key());
      out.insert(out.end(), inner.begin(), inner.end());
    }
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) {
      auto inner = AllEntries(value[i], at / i);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

TEST_F(AnimationTest, DamagedButtonControllerIsReadOrRefusedWithOneLine) {
  engine::StateMachineBehaviourRegistry::Register<Quiet>("ClickAnimationFinishedStateMachineBehavior");
  engine::StateMachineBehaviourRegistry::Register<Quiet>("LoadingAnimationFinishedStateMachnieBeahviour");
  const std::string assets = CATALIVE_SOURCE_DIR "/assets";
  std::ifstream in(assets + "/animations/WorldButton.controller.json");
  std::stringstream text;
  text << in.rdbuf();
  // A file that can't be opened leaves the text empty; parse then throws and the test fails here.
  const nlohmann::json original = nlohmann::json::parse(text.str());
  const auto entries = AllEntries(original, nlohmann::json::json_pointer());
  // Covers each kind of JSON value, so an entry can get the wrong type, or the right type with an
  // unexpected value.
  const std::vector<nlohmann::json> replacements = {nullptr, 1e9, -1, 0.5, "Hidden", "", true,
                                                    nlohmann::json::array(), nlohmann::json::object()};
  // The fixed seed and the plain modulo picks repeat the same damage on each run, so a failing
  // round can be reproduced.
  std::mt19937 random(8);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    nlohmann::json damaged = original;
    const auto& at = entries[random() % entries.size()];
    // The root has no parent to be erased from, so it can only be replaced. Of the other picks
    // about one in four is erased.
    if (!at.empty() && random() % 4 == 0) {
      nlohmann::json& parent = damaged.at(at.parent_pointer());
      if (parent.is_object()) parent.erase(at.back());
      else parent.erase(std::stoul(at.back()));
    } else {
      damaged[at] = replacements[random() % replacements.size()];
    }
    // The log is cleared for each round, so the lines read after loading belong to this file
    // alone.
    log_.Clear();
    auto controller = engine::AnimatorController::FromText(damaged.dump(), "WorldButton.controller.json", assets);
    const auto lines = log_.Texts();
    if (controller->valid()) {
      EXPECT_TRUE(lines.empty()) << damaged.dump();
    } else {
      ++refused;
      // Must be an ASSERT, as lines[0] is read next.
      ASSERT_EQ(lines.size(), 1u) << damaged.dump();
      EXPECT_EQ(lines[0], controller->error());
      // rfind with position 0 can only match at the start, so this checks that the line begins
      // with the file name.
      EXPECT_EQ(lines[0].rfind("WorldButton.controller.json: ", 0), 0u) << lines[0];
    }
    auto* object = engine::SceneObject::Create("Button");
    auto* animator = object->AddComponent<engine::Animator>();
    // A refused controller is assigned too: the animator has to cope with it as well as with a
    // valid one.
    animator->controller = controller;
    // The damage may have removed or changed some of these parameters, so setting them is part of
    // the test.
    for (const char* trigger : {"activate", "clicked", "hide", "local", "failed"}) animator->SetTrigger(trigger);
    // Even rounds start with loading on and odd rounds with it off; switching it off after 20
    // frames then exercises the way out of loading.
    animator->SetBool("isLoading", round % 2 == 0);
    Frames(20);
    animator->SetBool("isLoading", false);
    Frames(20);
    // Removes the object at once, so the next round steps only its own animator.
    engine::SceneObject::DestroyImmediate(object);
  }
  // Guards against a loader that accepts nearly anything, which would pass the checks inside the
  // loop.
  EXPECT_GT(refused, 100) << "most damage is noticed";
}

}  // namespace
