#include "data/DataSetLoadingController.h"

#include "engine/FieldCodec.h"

void DataSetLoadingController::Reflect(engine::TypeBuilder<DataSetLoadingController>&) {}
