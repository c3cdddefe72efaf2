/*
 * Copies x and z from the followed object in LateUpdate; the height is a fixed world value, so a
 * jump of the followed object does not lift this one.
 */
#include "scenarios/Follow_Character.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"

void Follow_Character::Reflect(engine::TypeBuilder<Follow_Character>& t) {
  t.Field("followed", &Follow_Character::followed).Field("floorOffset", &Follow_Character::floorOffset);
}

void Follow_Character::LateUpdate() {
  engine::SceneObject* f = followed.Get();
  if (!f) return;
  const glm::vec3 p = f->transform().position();
  transform().SetPosition({p.x, floorOffset, p.z});
}
