/*
 * Lets animation markers set triggers on other animators or play particles. The trigger methods
 * pick a target and hand it to Fire with the field's name, so that a missing target can be
 * reported by that name. The classes share no state beyond that helper.
 */
#include "scenarios/AnimEvent.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

namespace {
// Sets the trigger if there is an animator; otherwise it warns with the field name, for example
// "character1 is not set".
void Fire(const engine::Component& self, engine::Animator* a, const char* script, const char* field, const std::string& name) {
  if (a) a->SetTrigger(name);
  else scenarios::WarnOnce(self, script, std::string(field) + " is not set");
}
}  // namespace

void AnimEvent::Reflect(engine::TypeBuilder<AnimEvent>& t) {
  t.Field("animator", &AnimEvent::animator).Operation("TriggerAnim", &AnimEvent::TriggerAnim);
}

void AnimEvent::TriggerAnim(const std::string& name) {
  Fire(*this, scenarios::AnimatorOf(*this, animator), "AnimEvent", "animator", name);
}

void TRexAnimEvents::Reflect(engine::TypeBuilder<TRexAnimEvents>& t) {
  t.Field("character1", &TRexAnimEvents::character1)
      .Field("character2", &TRexAnimEvents::character2)
      .Field("own", &TRexAnimEvents::own)
      .Operation("TriggerCharacter1", &TRexAnimEvents::TriggerCharacter1)
      .Operation("TriggerCharacter2", &TRexAnimEvents::TriggerCharacter2)
      .Operation("TriggerOwn", &TRexAnimEvents::TriggerOwn);
}

// The reference is used as it is: an empty one leads to the warning, with no search on this
// object.
void TRexAnimEvents::TriggerCharacter1(const std::string& name) { Fire(*this, character1.Get(), "TRexAnimEvents", "character1", name); }
void TRexAnimEvents::TriggerCharacter2(const std::string& name) { Fire(*this, character2.Get(), "TRexAnimEvents", "character2", name); }
// Unlike the two characters, an empty reference here falls back to the animator on this object.
void TRexAnimEvents::TriggerOwn(const std::string& name) {
  Fire(*this, scenarios::AnimatorOf(*this, own), "TRexAnimEvents", "own", name);
}

void FallgitterAnimEvents::Reflect(engine::TypeBuilder<FallgitterAnimEvents>& t) {
  t.Field("tRex", &FallgitterAnimEvents::tRex)
      .Field("particles", &FallgitterAnimEvents::particles)
      .Operation("TriggerTRex", &FallgitterAnimEvents::TriggerTRex)
      .Operation("TriggerParticles", &FallgitterAnimEvents::TriggerParticles);
}

// Has no fallback either, so the T-rex must be assigned.
void FallgitterAnimEvents::TriggerTRex(const std::string& name) { Fire(*this, tRex.Get(), "FallgitterAnimEvents", "tRex", name); }
void FallgitterAnimEvents::TriggerParticles() { scenarios::Play(particles); }
