/*
 * Swaps the global ambient light while enabled.
 */
#include "scenarios/AmbientColorChanger.h"

#include "engine/FieldCodec.h"
#include "render/RenderSettings.h"

void AmbientColorChanger::Reflect(engine::TypeBuilder<AmbientColorChanger>& t) {
  t.Field("ambientSkyColor", &AmbientColorChanger::ambientSkyColor);
}

void AmbientColorChanger::OnEnable() {
  // Saved on every enable and before the overwrite, so disabling returns to the colour found at
  // the latest enable.
  previous_ = render::RenderSettings::ambientLight;
  render::RenderSettings::ambientLight = ambientSkyColor;
}

void AmbientColorChanger::OnDisable() { render::RenderSettings::ambientLight = previous_; }
