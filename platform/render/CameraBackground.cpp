/*
 * Supplies an empty Reflect, so nothing is added to the type builder.
 */
#include "render/CameraBackground.h"

namespace render {

void CameraBackground::Reflect(engine::TypeBuilder<CameraBackground>&) {}

}  // namespace render
