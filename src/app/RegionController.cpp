#include "app/RegionController.h"

#include "engine/FieldCodec.h"

void RegionController::Reflect(engine::TypeBuilder<RegionController>& t) {
  t.Field("regionJsonData", &RegionController::regionJsonData);
}
