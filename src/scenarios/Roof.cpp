/*
 * Passes one call on to two animators as the same trigger; the helper skips an empty reference, so
 * either bird may be missing.
 */
#include "scenarios/Roof.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void Roof::Reflect(engine::TypeBuilder<Roof>& t) {
  t.Field("rooster", &Roof::rooster).Field("layingHen", &Roof::layingHen).Operation("ConfusedChickens", &Roof::ConfusedChickens);
}

void Roof::ConfusedChickens() {
  scenarios::Trigger(rooster, "alert");
  scenarios::Trigger(layingHen, "alert");
}
