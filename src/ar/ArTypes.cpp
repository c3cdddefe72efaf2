#include "ar/ArTypes.h"

#include "ar/ArEngineStarter.h"
#include "ar/BackgroundPlaneController.h"
#include "ar/CustomImageTargetController.h"
#include "ar/ImageTargetModelFitter.h"
#include "ar/PositionInFrontOfCamera.h"

void RegisterArTypes() {
  engine::TypeRegistry::Register<CustomImageTargetController>("CustomImageTargetController");
  engine::TypeRegistry::Register<ArEngineStarter>("ArEngineStarter");
  engine::TypeRegistry::Register<BackgroundPlaneController>("BackgroundPlaneController");
  engine::TypeRegistry::Register<ImageTargetModelFitter>("ImageTargetModelFitter");
  engine::TypeRegistry::Register<PositionInFrontOfCamera>("PositionInFrontOfCamera");
}
