/*
 * Exposes two particle systems as operations, each handed to the shared Play helper, so a caller
 * needs only the operation's name and no reference to the particles.
 */
#include "scenarios/EmoteParticles.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void EmoteParticles::Reflect(engine::TypeBuilder<EmoteParticles>& t) {
  t.Field("exclamation", &EmoteParticles::exclamation)
      .Field("question", &EmoteParticles::question)
      .Operation("Exclamation", &EmoteParticles::Exclamation)
      .Operation("Question", &EmoteParticles::Question);
}

void EmoteParticles::Exclamation() { scenarios::Play(exclamation); }
void EmoteParticles::Question() { scenarios::Play(question); }
