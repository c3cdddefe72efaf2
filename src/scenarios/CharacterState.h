/*
 * Holds one flag per character, which CharacterStateManager reads to pick out those left behind.
 */
#pragma once
// Whether a character has got into the vehicle: CharacterEnteredTruck(), Reset().

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/TypeRegistry.h"

class CharacterState : public engine::Component {
 public:
  bool hasEnteredTruck = false;
  void CharacterEnteredTruck() { hasEnteredTruck = true; }
  // Makes the character count as left behind again; its animator is not touched, so any animation
  // already started carries on.
  void Reset() { hasEnteredTruck = false; }
  static void Reflect(engine::TypeBuilder<CharacterState>& t) {
    t.Field("hasEnteredTruck", &CharacterState::hasEnteredTruck)
        .Operation("CharacterEnteredTruck", &CharacterState::CharacterEnteredTruck)
        .Operation("Reset", &CharacterState::Reset);
  }
};
