/*
 * Reacts to the player entering a volume by playing a source or by fading the audio mix to a set
 * of group volumes. Both handlers filter with IsPlayer first, so other colliders cause neither
 * sound nor warnings.
 */
#include "scenarios/Trigger_PlaySound.h"

#include "audio/AudioSystem.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "scenarios/ScenarioSupport.h"

namespace {
constexpr const char* kNoSource = "No AudioSource defined. Can't play audioclip.";
// A collision whose object reference is empty counts as not the player.
bool IsPlayer(const physics::Collision& other) {
  const engine::SceneObject* o = other.gameObject.Get();
  return o && o->tag == "Player";
}
}  // namespace

void Trigger_PlaySound::Reflect(engine::TypeBuilder<Trigger_PlaySound>& t) {
  t.Field("audioSource", &Trigger_PlaySound::audioSource);
}

void Trigger_PlaySound::OnTriggerEnter(const physics::Collision& other) {
  if (!IsPlayer(other)) return;
  if (auto* s = audioSource.Get()) s->Play();
  else engine::Log::Warning(kNoSource);
}

void Trigger_AmbienceSwitch::Reflect(engine::TypeBuilder<Trigger_AmbienceSwitch>& t) {
  t.Field("snapshotName", &Trigger_AmbienceSwitch::snapshotName)
      .Field("groups", &Trigger_AmbienceSwitch::groups)
      .Field("volumes", &Trigger_AmbienceSwitch::volumes);
}

void Trigger_AmbienceSwitch::OnTriggerEnter(const physics::Collision& other) {
  if (!IsPlayer(other)) return;
  // Checked before the lengths, because two empty lists would match and pass as a snapshot without
  // volumes.
  if (groups.empty()) {
    engine::Log::Warning(kNoSource);
    return;
  }
  if (volumes.size() != groups.size()) {
    scenarios::WarnOnce(*this, "Trigger_AmbienceSwitch", "groups and volumes differ in length (" + std::to_string(groups.size()) +
                                                             " and " + std::to_string(volumes.size()) + ")");
    return;
  }
  audio::Snapshot snapshot;
  snapshot.name = snapshotName;
  // Pairs by index: groups {A, B} with volumes {0.2, 1} set A to 0.2 and B to 1. The equal lengths
  // checked above keep volumes[i] in range.
  for (size_t i = 0; i < groups.size(); ++i) snapshot.groupVolumes[groups[i]] = volumes[i];
  audio::AudioSystem::Instance().TransitionTo(snapshot, kTransitionTime);
}
