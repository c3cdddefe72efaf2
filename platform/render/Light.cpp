#include "render/Light.h"

#include "engine/FieldCodec.h"

namespace render {

void Light::Reflect(engine::TypeBuilder<Light>& t) {
  // "type" is taken by the component entry itself in scene files, so scenes set the kind as "lightType".
  t.Field("type", &Light::type)
      .Field("lightType", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows)
      .Field("cullingMask", &Light::cullingMask);
}

}  // namespace render
