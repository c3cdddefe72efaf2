/*
 * Moves an object between a hand and its earlier parent, with carried_ and previousParent_ linking
 * the two calls.
 */
#include "scenarios/KofferEvents.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"

void KofferEvents::Reflect(engine::TypeBuilder<KofferEvents>& t) {
  t.Field("koffer", &KofferEvents::koffer)
      .Field("hand", &KofferEvents::hand)
      .Operation("Koffer_Aufnehmen", &KofferEvents::Koffer_Aufnehmen)
      .Operation("Koffer_Set", &KofferEvents::Koffer_Set);
}

void KofferEvents::Koffer_Aufnehmen() {
  engine::Log::Info("Koffer_Aufnehmen");
  engine::SceneObject* k = koffer.Get();
  engine::SceneObject* h = hand.Get();
  if (!k || !h) return;
  // A second pick-up while carried must not store the parent again: it would be the hand, and
  // Koffer_Set() would then leave the case there.
  if (!carried_) previousParent_ = k->parent();
  carried_ = true;
  k->transform().SetParent(&h->transform(), false);
  k->transform().localPosition = {-1.0f, 0.0f, 0.0f};
}

void KofferEvents::Koffer_Set() {
  engine::Log::Info("Koffer_Set");
  engine::SceneObject* k = koffer.Get();
  if (!k || !carried_) return;
  carried_ = false;
  engine::SceneObject* back = previousParent_.Get();
  // A case that had no parent goes back to having none.
  k->transform().SetParent(back ? &back->transform() : nullptr, true);
}
