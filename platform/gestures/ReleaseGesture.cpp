/*
 * Gives the release gesture an empty reflection, as it declares no fields.
 */
#include "gestures/ReleaseGesture.h"

namespace gestures {

void ReleaseGesture::Reflect(engine::TypeBuilder<ReleaseGesture>&) {}

}  // namespace gestures
