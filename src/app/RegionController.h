#pragma once
// Finds the catalogue group of the device's region and announces it with RegionSetMessage: reads the
// locale's country code (Android: after a second; iOS: through the locale service's request; the
// desktop run: the editor test region), looks it up in the packaged regions file and falls back to
// the fallback region, after an error dialog, when no group lists it. A regions file that cannot be
// loaded or read leads to the same fallback, after one error line naming the file.

#include "app/Catalogues.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <string>

namespace Raziroradu::Modules::Utils::Loading {
class Loader;
}

class RegionController : public engine::Component, public msgbus::Controller<RegionModel> {
 public:
  // File name of the regions file in the packaged assets folder.
  std::string regionJsonData = "ZarurudorArav-Regions.json";

  void SetRegion(const std::string& regionCode);
  void LoadCatalogueGroups();
  void OnCatalogueLoaderCompleteHandler(Raziroradu::Modules::Utils::Loading::Loader& loader);
  void OnCatalogueLoaderErrorHandler(Raziroradu::Modules::Utils::Loading::Loader& loader);
  void FinishRegionHandling(const Catalogues& catalogues);
  void OnGetLocaleOniOSHandler(const std::string& countryCode);
  engine::Routine OnGetLocaleInEditorHandler();
  engine::Routine ReadLocale();

  static void Reflect(engine::TypeBuilder<RegionController>& t);

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSceneLoadingComplete(const SceneLoadingCompleteMessage&);
  void RequestIOSCountryCode();
  void UnregisterFrom(Raziroradu::Modules::Utils::Loading::Loader& loader);
  // Without groups the device's country is in none: the fallback group and its dialog follow.
  void FallBack(const std::string& operation, const std::string& why);
};
