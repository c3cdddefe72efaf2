/*
 * Spins one rotor at a speed that can be changed from outside at any time, since each Update reads
 * it afresh.
 */
#include "scenarios/Rotor_Rotation_Drones.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void Rotor_Rotation_Drones::Reflect(engine::TypeBuilder<Rotor_Rotation_Drones>& t) {
  t.Field("speed", &Rotor_Rotation_Drones::speed);
}

void Rotor_Rotation_Drones::Start() { transform().Rotate({0.0f, engine::Random::Range(0.0f, 360.0f), 0.0f}); }

// At a speed of 15 this makes 1500 degrees per second.
void Rotor_Rotation_Drones::Update() { transform().Rotate({0.0f, speed * engine::Time::deltaTime() * 100.0f, 0.0f}); }
