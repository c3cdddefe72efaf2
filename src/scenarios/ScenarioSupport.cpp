#include "scenarios/ScenarioSupport.h"

#include "engine/FieldCodec.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace scenarios {

engine::Animator* AnimatorOf(const engine::Component& self, const engine::Ref<engine::Animator>& given) {
  if (auto* a = given.Get()) return a;
  return self.gameObject().GetComponent<engine::Animator>();
}

void PlayListed(const std::vector<engine::Ref<engine::ParticleSystem>>& list, int index, bool play,
                const std::string& who) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    engine::Log::Warning(who + ": no particle system " + std::to_string(index) + " (it has " +
                         std::to_string(list.size()) + ")");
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

}  // namespace scenarios
