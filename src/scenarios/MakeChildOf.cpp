/*
 * Attaches the object to a listed target and then notifies its CharacterState, if it has one; a
 * rejected index changes neither.
 */
#include "scenarios/MakeChildOf.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "scenarios/CharacterState.h"

void MakeChildOf::Reflect(engine::TypeBuilder<MakeChildOf>& t) {
  t.Field("targets", &MakeChildOf::targets).Operation("MakeChild", &MakeChildOf::MakeChild);
}

void MakeChildOf::MakeChild(int index) {
  // The range tests must come before the last one, which reads the list at that index.
  if (index < 0 || static_cast<size_t>(index) >= targets.size() || !targets[static_cast<size_t>(index)]) {
    engine::Log::Warning("MakeChildOf on '" + name() + "': no target " + std::to_string(index));
    return;
  }
  transform().SetParent(&targets[static_cast<size_t>(index)]->transform(), true);
  if (auto* state = gameObject().GetComponent<CharacterState>()) state->CharacterEnteredTruck();
}
