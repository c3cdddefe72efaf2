#pragma once
// Small helpers the scenario scripts share: the state machine a script drives (a given one or its
// own object's) and playing the i-th of a list of particle systems.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"

#include <string>
#include <vector>

namespace scenarios {

// The given animator, else the first on the component's object.
engine::Animator* AnimatorOf(const engine::Component& self, const engine::Ref<engine::Animator>& given);
// Plays (or stops) entry i; an index outside the list is one warning naming the script and object.
void PlayListed(const engine::Component& self, const std::vector<engine::Ref<engine::ParticleSystem>>& list, int index,
                bool play, const std::string& script);
void Play(const engine::Ref<engine::ParticleSystem>& particles);
void Stop(const engine::Ref<engine::ParticleSystem>& particles);
void Trigger(const engine::Ref<engine::Animator>& animator, const std::string& trigger);
// A field that scene data left empty or set wrongly: one warning per component and field,
// "<script> on '<object>': <what>", however often the script runs into it.
void WarnOnce(const engine::Component& self, const std::string& script, const std::string& what);
// Switches an object on or off; an empty reference does nothing.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active);

}  // namespace scenarios
