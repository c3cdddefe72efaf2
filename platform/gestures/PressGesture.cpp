/*
 * Gives the press gesture an empty reflection, as it declares no fields.
 */
#include "gestures/PressGesture.h"

namespace gestures {

void PressGesture::Reflect(engine::TypeBuilder<PressGesture>&) {}

}  // namespace gestures
