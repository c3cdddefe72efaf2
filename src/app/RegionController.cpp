/*
 * Turns a country code into a catalogue group name. A finished scene load starts one of three
 * platform-specific readings, and they all meet in SetRegion, which stores the code in the
 * RegionModel and loads the regions file through the LoadingManager. The loader's completion or
 * error handler then leads to FinishRegionHandling, directly or through FallBack, and that posts
 * RegionSetMessage. IsReadingRegion in the model guards the reading phase only, not the file load
 * that follows.
 */
#include "app/RegionController.h"

#include "app/Constants.h"
#include "data/AssetLoader.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "native/LocaleService.h"

#include <algorithm>
#include <cctype>
#include <memory>

using Raziroradu::Modules::Utils::Loading::AssetLoader;
using Raziroradu::Modules::Utils::Loading::Loader;
using Raziroradu::Modules::Utils::Loading::LoadingManager;

namespace {

// The key under which the controller's completion handler sits on a loader.
constexpr const char* kCompleteKey = "OnCatalogueLoaderCompleteHandler";

// The lambda takes unsigned char because std::toupper is undefined for negative values other than
// EOF, which a plain char above 127 can become.
std::string ToUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Builds a log line: a group DE with the regions DE and AT gives "CatalogueGroup DE [DE, AT]".
std::string Describe(const CatalogueGroup& group) {
  std::string regions;
  for (const auto& region : group.Regions) regions += (regions.empty() ? "" : ", ") + region;
  return "CatalogueGroup " + group.GroupName + " [" + regions + "]";
}

}  // namespace

void RegionController::Awake() { msgbus::MessageBus::AddListener(this, &RegionController::OnSceneLoadingComplete); }

// iOS is left out because its reading is a service request, not a routine; the answer can still
// arrive and clear the flag in SetRegion.
void RegionController::OnDisable() {
  // Deactivation stops the locale reading; left set, the flag would refuse every later determination.
  if (Model() && engine::Application::platform() != engine::RuntimePlatform::IPhonePlayer) Model()->IsReadingRegion = false;
}

void RegionController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &RegionController::OnSceneLoadingComplete);
}

void RegionController::OnSceneLoadingComplete(const SceneLoadingCompleteMessage&) {
  const auto& model = Model();
  if (!model) {
    engine::Log::Error("RegionController::OnSceneLoadingComplete(): no RegionModel is bound");
    return;
  }
  // A second scene load during a running reading is ignored, otherwise two readings would each
  // load the file and announce a region. The flag is set before the reading starts and cleared in
  // SetRegion.
  if (model->IsReadingRegion) return;
  model->IsReadingRegion = true;
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android: StartRoutine(ReadLocale()); break;
    case engine::RuntimePlatform::IPhonePlayer: RequestIOSCountryCode(); break;
    default: StartRoutine(OnGetLocaleInEditorHandler()); break;
  }
}

engine::Routine RegionController::ReadLocale() {
  engine::Log::Info("ReadLocale");
  co_await engine::WaitForSeconds{1.0f};
  if (Model()) Model()->IsReadingRegion = true;
  const std::string code = native::LocaleService::Instance().DefaultLocale().CountryCode();
  engine::Log::Info("currentLocale.CountryCode: " + code);
  SetRegion(code);
}

void RegionController::RequestIOSCountryCode() {
  // The answer may come after this component is destroyed, so the callback tests the Ref first.
  engine::Ref<RegionController> self(this);
  native::LocaleService::Instance().RequestCountryCode([self](const std::string& countryCode) {
    if (self) self->OnGetLocaleOniOSHandler(countryCode);
  });
}

void RegionController::OnGetLocaleOniOSHandler(const std::string& countryCode) {
  engine::Log::Info("SetregionIOS");
  SetRegion(countryCode);
}

engine::Routine RegionController::OnGetLocaleInEditorHandler() {
  co_await engine::WaitForSeconds{0.1f};
  SetRegion(Constants::EDITOR_TEST_REGION);
}

// Common end of the three readings. The flag is cleared before the file load, so a later scene
// load can start a new determination. The code is stored in upper case because the group lookup
// compares exactly: "de" becomes "DE" and matches a listed "DE".
void RegionController::SetRegion(const std::string& regionCode) {
  const auto& model = Model();
  if (!model) {
    engine::Log::Error("RegionController::SetRegion(): no RegionModel is bound");
    return;
  }
  model->IsReadingRegion = false;
  model->CurrentSelectedRegion = ToUpper(regionCode);
  LoadCatalogueGroups();
}

void RegionController::LoadCatalogueGroups() {
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("RegionController::LoadCatalogueGroups(): there is no LoadingManager");
    return;
  }
  auto loader = std::make_shared<AssetLoader>(PathUtils::GetStreamingAssetsPath(regionJsonData), regionJsonData);
  engine::Ref<RegionController> self(this);
  // Both listeners are attached before the routine starts, so a load that ends at once still finds
  // them. They share one key, which UnregisterFrom needs to remove them again.
  loader->OnComplete.AddListener(this, kCompleteKey, [self](Loader& l) {
    if (self) self->OnCatalogueLoaderCompleteHandler(l);
  });
  // The loader reports a failed load through its error callback, never through completion.
  loader->OnError.AddListener(this, kCompleteKey, [self](Loader& l) {
    if (self) self->OnCatalogueLoaderErrorHandler(l);
  });
  StartRoutine(manager->LoadAsset(loader));
}

// Whichever handler runs first removes both listeners, so one loader cannot finish the region
// handling twice.
void RegionController::UnregisterFrom(Loader& loader) {
  loader.OnComplete.RemoveListener(this, kCompleteKey);
  loader.OnError.RemoveListener(this, kCompleteKey);
}

void RegionController::OnCatalogueLoaderCompleteHandler(Loader& loader) {
  engine::Log::Info("LoaderComplete");
  UnregisterFrom(loader);
  // Completion alone does not prove success: the asset's request can still carry an error text,
  // and then the result must not be parsed.
  if (const auto* asset = dynamic_cast<const AssetLoader*>(&loader);
      asset && asset->Request && !asset->Request->Error().empty()) {
    FallBack("OnCatalogueLoaderCompleteHandler", "cannot be loaded: " + asset->Request->Error());
    return;
  }
  engine::Log::Info(loader.TextResult());
  const auto catalogues = Catalogues::Read(loader.TextResult());
  // A parse error and a result without a value both take the fallback path; only the logged reason
  // differs.
  if (catalogues.Failed() || !catalogues.value) {
    FallBack("OnCatalogueLoaderCompleteHandler",
             "cannot be read: " + (catalogues.Failed() ? catalogues.error : std::string("the file is empty")));
    return;
  }
  FinishRegionHandling(*catalogues.value);
}

void RegionController::OnCatalogueLoaderErrorHandler(Loader& loader) {
  engine::Log::Info("LoaderComplete");
  UnregisterFrom(loader);
  const auto* asset = dynamic_cast<const AssetLoader*>(&loader);
  // A plain file read has no request error; the loading manager logs the reason itself.
  const std::string why = asset && asset->Request && !asset->Request->Error().empty() ? ": " + asset->Request->Error() : "";
  FallBack("OnCatalogueLoaderErrorHandler", "cannot be loaded" + why);
}

// Passes an empty Catalogues on, so the search finds nothing and the ordinary not-listed branch
// shows the dialog and picks the fallback. The literal FR serves only the log text when no model
// is bound.
void RegionController::FallBack(const std::string& operation, const std::string& why) {
  const auto& model = Model();
  engine::Log::Error("RegionController::" + operation + "(): " + regionJsonData + " " + why +
                     "; using the fallback group " + (model ? model->FALLBACK_REGION : std::string("FR")));
  FinishRegionHandling(Catalogues{});
}

// The first group listing the region wins, even if a later one lists it too. With a group DE
// holding DE and AT, the region AT stays selected while the message carries DE. If no group lists
// US, the selected region and the announced group both become FR, without checking that the file
// has such a group.
void RegionController::FinishRegionHandling(const Catalogues& catalogues) {
  const auto& model = Model();
  if (!model) return;
  const CatalogueGroup* found = nullptr;
  for (const auto& group : catalogues.CatalogueGroups) {
    if (std::find(group.Regions.begin(), group.Regions.end(), model->CurrentSelectedRegion) != group.Regions.end()) {
      found = &group;
      break;
    }
  }
  // Declared outside the branch because found may point to it until the message is posted at the
  // end.
  CatalogueGroup fallback;
  if (found) {
    engine::Log::Info(Describe(*found));
  } else {
    engine::Log::Info("CatalogueGroup: none lists " + model->CurrentSelectedRegion);
    msgbus::MessageBus::Post(
        ShowErrorDialogMessage(localization::LocalizationManager::GetTranslation("ERROR_REGION_NOT_SUPPORTED_TITLE"),
                               localization::LocalizationManager::GetTranslation("ERROR_REGION_NOT_SUPPORTED_DESC")));
    model->CurrentSelectedRegion = model->FALLBACK_REGION;
    fallback.GroupName = model->FALLBACK_REGION;
    found = &fallback;
  }
  engine::Log::Info("Region was set to " + model->CurrentSelectedRegion + ", Region is in Group " + found->GroupName);
  msgbus::MessageBus::Post(RegionSetMessage(found->GroupName));
}

void RegionController::Reflect(engine::TypeBuilder<RegionController>& t) {
  t.Field("regionJsonData", &RegionController::regionJsonData);
}
