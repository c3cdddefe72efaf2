/*
 * Spins at a rate of 75 per second whatever the frame rate, and stands still without a parent.
 */
#include "app/LoaderRotation.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"

void LoaderRotation::Update() {
  engine::SceneObject* parent = gameObject().parent();
  if (gameObject().activeSelf() && parent && parent->activeSelf()) {
    transform().Rotate({0.0f, 75.0f * engine::Time::deltaTime(), 0.0f});
  }
}
