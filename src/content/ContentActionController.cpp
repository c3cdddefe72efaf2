#include "content/ContentActionController.h"

#include "engine/FieldCodec.h"

void ContentActionController::Reflect(engine::TypeBuilder<ContentActionController>&) {}
