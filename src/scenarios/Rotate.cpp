/*
 * Turns objects a little in each Update, with one small component per kind of spin. They keep no
 * angle of their own: each step is added to the transform. All but Rotate scale the step by the
 * frame time, so only Rotate's pace depends on the frame rate.
 */
#include "scenarios/Rotate.h"

#include "engine/FieldCodec.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "render/ModelRenderer.h"

void Rotate::Reflect(engine::TypeBuilder<Rotate>& t) {
  t.Field("rotationSpeed", &Rotate::rotationSpeed)
      .Field("rotateX", &Rotate::rotateX)
      .Field("rotateY", &Rotate::rotateY)
      .Field("rotateZ", &Rotate::rotateZ)
      .Field("colorActive", &Rotate::colorActive);
}

void Rotate::Update() {
  // No frame time enters here: the default 2 degrees makes 120 degrees per second at 60 frames per
  // second, but 60 at 30.
  transform().Rotate({rotateX ? rotationSpeed : 0.0f, rotateY ? rotationSpeed : 0.0f, rotateZ ? rotationSpeed : 0.0f});
  if (auto* model = gameObject().GetComponent<render::ModelRenderer>()) {
    // Written in every frame, so a colour set elsewhere on this model lasts only until the next
    // Update.
    model->color = colorActive ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1);
  }
}

void rotate::Update() { transform().Rotate({0.0f, kDegreesPerSecond * engine::Time::deltaTime(), 0.0f}); }

void TransformAnim::Reflect(engine::TypeBuilder<TransformAnim>& t) { t.Field("speed", &TransformAnim::speed); }

// The factor 100 makes the default y speed of 1.5 a turn of 150 degrees per second.
void TransformAnim::Update() { transform().Rotate(speed * engine::Time::deltaTime() * 100.0f); }

void Turbine_Rotator::Reflect(engine::TypeBuilder<Turbine_Rotator>& t) {
  t.Field("Speed", &Turbine_Rotator::Speed).Field("reverse", &Turbine_Rotator::reverse);
}

void Turbine_Rotator::Update() {
  // The sign flips whatever Speed holds, so a negative Speed with reverse set turns the positive
  // way.
  const float step = Speed * engine::Time::deltaTime() * (reverse ? -1.0f : 1.0f);
  transform().Rotate({0.0f, 0.0f, step});
}

void Caustics::Update() { transform().Rotate({0.0f, 0.0f, 5.0f * engine::Time::deltaTime()}); }
