/*
 * Gives scenario scripts null-tolerant shortcuts for animators, particle systems and scene
 * objects, so callers need not test their references. Bad list indices are reported through
 * WarnOnce, which remembers what it has already logged for the whole run.
 */
#include "scenarios/ScenarioSupport.h"

#include "engine/FieldCodec.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"

#include <set>
#include <tuple>

namespace scenarios {

engine::Animator* AnimatorOf(const engine::Component& self, const engine::Ref<engine::Animator>& given) {
  if (auto* a = given.Get()) return a;
  return self.gameObject().GetComponent<engine::Animator>();
}

void PlayListed(const engine::Component& self, const std::vector<engine::Ref<engine::ParticleSystem>>& list, int index,
                bool play, const std::string& script) {
  // For a list of three, valid indices are 0 to 2; index 3 warns "no particle system 3 (it has
  // 3)".
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    WarnOnce(self, script, "no particle system " + std::to_string(index) + " (it has " + std::to_string(list.size()) + ")");
    return;
  }
  if (play) Play(list[static_cast<size_t>(index)]);
  else Stop(list[static_cast<size_t>(index)]);
}

void Play(const engine::Ref<engine::ParticleSystem>& particles) {
  if (auto* p = particles.Get()) p->Play();
}

void Stop(const engine::Ref<engine::ParticleSystem>& particles) {
  if (auto* p = particles.Get()) p->Stop();
}

void Trigger(const engine::Ref<engine::Animator>& animator, const std::string& trigger) {
  if (auto* a = animator.Get()) a->SetTrigger(trigger);
}

// The key is the component's handle plus the message text. The generation tells apart objects that
// use the same slot in turn, and a message with a changing value, such as an index, is logged once
// per value. The script name is not part of the key.
void WarnOnce(const engine::Component& self, const std::string& script, const std::string& what) {
  static std::set<std::tuple<uint32_t, uint32_t, std::string>> warned;
  const engine::ObjectHandle h = self.Handle();
  if (!warned.insert({h.slot, h.generation, what}).second) return;
  engine::Log::Warning(script + " on '" + self.gameObject().name() + "': " + what);
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

}  // namespace scenarios
