#include "data/DataTypes.h"

#include "data/DataSetLoadingController.h"

void RegisterDataTypes() { engine::TypeRegistry::Register<DataSetLoadingController>("DataSetLoadingController"); }
