/*
 * Makes three component classes known to the engine's type registry, each under a text name equal
 * to its unqualified class name.
 */
#include "data/DataTypes.h"

#include "data/DataSetLoadingController.h"
#include "data/ImportUtils.h"
#include "data/LoadingManager.h"

void RegisterDataTypes() {
  engine::TypeRegistry::Register<DataSetLoadingController>("DataSetLoadingController");
  engine::TypeRegistry::Register<Raziroradu::Modules::Utils::Loading::LoadingManager>("LoadingManager");
  engine::TypeRegistry::Register<ImportUtils>("ImportUtils");
}
