/*
 * Reflects no fields: the component has no settings of its own.
 */
#include "engine/CameraBackground.h"

namespace engine {

void CameraBackground::Reflect(TypeBuilder<CameraBackground>&) {}

}  // namespace engine
