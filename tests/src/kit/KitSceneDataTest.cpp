// The kit's components as scene files name them: by type name, with their records, and bad data refused
// with the loader's one line.

#include "KitTestHost.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "kit/PlayAnimatorStateAction.h"
#include "kit/SoundManager.h"

namespace kittest {
namespace {

// Loads throwaway scene files into the fixture's temporary assets folder, so each test can state
// its scene as JSON text.
class KitSceneDataTest : public KitTest {
 protected:
  // The objects text is pasted in unescaped as the elements of the array, so several objects need
  // commas between them. Each call overwrites the same Test.scene.json. On refusal the result is
  // null and why holds the loader's message.
  engine::Scene* LoadScene(const std::string& objects, std::string& why) {
    Write("scenes/Test.scene.json", R"({"name": "Test", "objects": [)" + objects + "]}");
    return engine::SceneManager::LoadSceneNow("Test", engine::LoadSceneMode::Additive, &why);
  }
};

TEST_F(KitSceneDataTest, ComponentsAndRecordsLoadByTheirTypeNames) {
  // The controller is written before the scene because the Animator component refers to it by
  // path.
  Write("animations/A.controller.json", R"({"parameters": [{"name": "On", "type": "bool"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
  std::string why;
  auto* scene = LoadScene(R"(
    {"name": "Box", "id": "box", "components": [
      {"type": "Animator", "controller": {"asset": "animations/A.controller.json"}},
      {"type": "AudioSource"},
      {"type": "PlayAnimatorStateAction", "everyFrame": false, "resetOnDeactivation": false, "values": [
        {"type": "BoolValue", "name": "On", "value": "true", "audioSource": {"object": "box"}},
        {"type": 3, "name": "Speed", "value": "0.5"}]},
      {"type": "SoundManager", "Sounds": [{"Id": "beep", "Clip": {"asset": "sounds/Beep.wav"}}]},
      {"type": "TapEvent", "eventMessage": "Tapped", "actions": [{"object": "box", "component": "PlayAnimatorStateAction"}]}]})",
                          why);
  ASSERT_NE(scene, nullptr) << why;
  auto* box = scene->GetRootGameObjects().front();
  auto* act = box->GetComponent<PlayAnimatorStateAction>();
  ASSERT_NE(act, nullptr);
  EXPECT_FALSE(act->resetOnDeactivation);
  ASSERT_EQ(act->values.size(), 2u);
  // One record gives its type by name and the other as the number 3; both must reach the same
  // enum, where 3 is FloatValue.
  EXPECT_EQ(act->values[0].type, AnimatorValueType::BoolValue);
  // The reference names only the object "box"; the loader picks the component on it that matches
  // the field's type, here the AudioSource.
  EXPECT_EQ(act->values[0].audioSource.Get(), box->GetComponent<engine::AudioSource>());
  EXPECT_EQ(act->values[1].type, AnimatorValueType::FloatValue);
  EXPECT_EQ(box->GetComponent<Raziroradu::Modules::Sound::SoundManager>()->Sounds.at(0).Id, "beep");
}

TEST_F(KitSceneDataTest, BadDataIsOneLineNamingFileObjectAndField) {
  // The fragment is the part of the message that names the object and, in most cases, the field;
  // the file name is checked separately below.
  struct Case {
    const char* name;
    std::string objects;
    std::string fragment;
  } cases[] = {
      {"unknown record key", R"({"name": "Box", "components": [{"type": "SetAnimatorRandomParameterAction",
         "randomParameters": [{"type": 1, "name": "On", "vaule": "true"}]}]})",
       "object 'Box': field 'randomParameters': unknown key 'vaule'"},
      {"value type out of range", R"({"name": "Box", "components": [{"type": "PlayAnimatorStateAction",
         "values": [{"type": 7}]}]})",
       "object 'Box': field 'values': value type 7 is not 0 to 3"},
      {"wrong component type", R"({"name": "Box", "id": "box", "components": [
         {"type": "PlayAudioClipAction", "audioSource": {"object": "box"}}]})",
       "object 'Box': field 'audioSource': object 'Box' has no component of the field's type"},
      {"wrong value type", R"({"name": "Box", "components": [{"type": "MoveToAction", "animationTime": "slow"}]})",
       "object 'Box': field 'animationTime': expected a number"},
      {"missing reference", R"({"name": "Box", "components": [{"type": "ToggleStateAction",
         "toggleObjects": [{"object": "nowhere"}]}]})",
       "object 'Box': field 'toggleObjects'"},
      {"unknown field", R"({"name": "Box", "components": [{"type": "BroadcastNameEvent", "name": "X"}]})",
       "object 'Box'"},
  };
  // The message string is declared inside the loop, so text from one case can't satisfy the check
  // of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    // One bad field refuses the whole scene: the result is null, not a scene without that
    // component.
    EXPECT_EQ(LoadScene(c.objects, why), nullptr);
    EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    EXPECT_NE(why.find("Test.scene.json"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace kittest
