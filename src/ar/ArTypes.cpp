#include "ar/ArTypes.h"

#include "ar/CustomImageTargetController.h"

void RegisterArTypes() { engine::TypeRegistry::Register<CustomImageTargetController>("CustomImageTargetController"); }
