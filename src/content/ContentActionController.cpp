/*
 * Turns taps on an image target's buttons into an opened app link, a played video or a 3D scenario
 * placed on its page. It works in two phases over the message bus: a validate message stores the
 * tapped action in the shared model, prepares its link, address or scenario and, where it is
 * ready, answers with ActionIsValidMessage; a later perform message consumes what was stored.
 * Scenario loads run through AssetBundleManager and report back by callbacks carrying a load id,
 * so a cancelled load cannot act for its successor. An application pause drops the loaded
 * scenarios and resets the model.
 */
#include "content/ContentActionController.h"

#include "app/AppController.h"
#include "app/ConnectionChecker.h"
#include "app/Constants.h"
#include "app/ContentButtonGroup.h"
#include "content/AssetBundleManager.h"
#include "ar/ContentContainerView.h"
#include "data/ImageTargetActionData.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "video/VideoHost.h"
#include "video/VideoUtils.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>

namespace {

using engine::Log;
using localization::LocalizationManager;

// Identifiers are ASCII; casing follows the invariant rules.
std::string Upper(std::string text) {
  // The parameter is unsigned char because toupper is undefined for negative values, which a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Text(const std::string& key) { return LocalizationManager::GetTranslation(key); }

// A null action yields an empty id, so log lines and translation keys can be built without a check
// at each caller.
std::string IdOf(const std::shared_ptr<const ImageTargetBaseActionData>& action) { return action ? action->Id : std::string(); }

template <class T>
bool IsExactly(const std::shared_ptr<const ImageTargetBaseActionData>& action) {
  // A null action matches no type and so ends in the callers' "No matching type" branch.
  if (!action) return false;
  const auto& value = *action;  // typeid of a named object: no call inside typeid
  // The dynamic type must be T itself: an action of a class derived from T does not match, as it
  // would with dynamic_cast.
  return typeid(value) == typeid(T);
}

}  // namespace

void ContentActionController::Reflect(engine::TypeBuilder<ContentActionController>&) {}

void ContentActionController::Awake() {
  // Each listener added here has its counterpart in OnDestroy; a handler added to one list belongs
  // in the other too.
  msgbus::MessageBus::AddListener(this, &ContentActionController::OnValidateAndPrepareAction);
  msgbus::MessageBus::AddListener(this, &ContentActionController::OnPerformAction);
  msgbus::MessageBus::AddListener(this, &ContentActionController::OnApplicationPauseMessage);
}

void ContentActionController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &ContentActionController::OnValidateAndPrepareAction);
  msgbus::MessageBus::RemoveListener(this, &ContentActionController::OnPerformAction);
  msgbus::MessageBus::RemoveListener(this, &ContentActionController::OnApplicationPauseMessage);
}

std::string ContentActionController::Describe() const { return name() + " (ContentActionController)"; }

std::string ContentActionController::LinkSuffix() {
  // Every platform other than iOS takes the Android link, the desktop included: id "Lion" gives
  // the key "Lion_ANDROID" there.
  return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer ? "_IOS" : "_ANDROID";
}

bool ContentActionController::IsComingSoon(const std::string& identifier) {
  // A development build can skip the check through the constant, so unfinished scenarios can still
  // be loaded.
  if (engine::Application::isDevelopmentBuild() && Constants::MODEL_IGNORE_COMING_SOON) return false;
  // The mere presence of an error text marks a scenario as coming soon: for "Lion" a non-empty
  // translation of "LION_ERROR" refuses the load. The key is upper-cased here, while app and video
  // actions look up their "_ERROR" text with the id as it stands.
  return !Text(Upper(identifier) + "_ERROR").empty();
}

ContentButtonGroup* ContentActionController::Operations(const engine::Ref<ButtonGroupView>& group) {
  // The group is looked up by handle and cast to the class that carries the loading display. The
  // result may be null, so callers test it before each use.
  return dynamic_cast<ContentButtonGroup*>(engine::Object::Lookup(group.Handle()));
}

engine::SceneObject* ContentActionController::GroupObject(const engine::Ref<ButtonGroupView>& group) {
  auto* component = dynamic_cast<engine::Component*>(engine::Object::Lookup(group.Handle()));
  return component ? &component->gameObject() : nullptr;
}

engine::SceneObject* ContentActionController::FindContentContainer(const engine::Ref<ButtonGroupView>& group) {
  // Null comes back both when the group has no object and when no ContentContainerView lies
  // beneath it; OnLoadCompleted tells the two cases apart by calling GroupObject itself.
  engine::SceneObject* object = GroupObject(group);
  if (!object) return nullptr;
  auto* view = object->GetComponentInChildren<ContentContainerView>(true);
  return view ? &view->gameObject() : nullptr;
}

// The title is a translation key, but the text must already be translated, which is why callers
// wrap it in Text().
void ContentActionController::PostDialog(const std::string& titleKey, const std::string& text, DialogType type) {
  msgbus::MessageBus::Post(ShowDialogMessage(Text(titleKey), "", text, type, nullptr));
}

// 1. Validate and prepare.
void ContentActionController::OnValidateAndPrepareAction(const ValidateAndPrepareActionMessage& message) {
  if (!Model()) return;  // not bound yet
  auto& model = *Model();
  // While a scenario is active, taps are dropped before they touch the tapped fields. Within this
  // class the flag is cleared only by OnApplicationPauseMessage.
  if (model.ModelActive) return;
  // The tap is stored before the dispatch because PrepareAppAction and PrepareModelAction read it
  // from the model rather than from a parameter.
  model.TappedButtonGroupView = message.ButtonGroupView;
  model.TappedActionData = message.ActionData;
  const auto& action = message.ActionData;
  if (IsExactly<ImageTargetAppActionData>(action)) {
    PrepareAppAction();
  } else if (IsExactly<ImageTargetVideoActionData>(action)) {
    Log::Info("PerformTapAction: Video");
    // The action is passed along because the routine suspends, and another tap may have replaced
    // TappedActionData by the time it resumes.
    StartRoutine(PrepareVideoAction(action));
  } else if (IsExactly<ImageTargetModelActionData>(action)) {
    PrepareModelAction();
  } else {
    Log::Info(Describe() + ": No matching type found for " + IdOf(action));
  }
}

// 2. App action: the link of the platform, or the action's own error dialog.
void ContentActionController::PrepareAppAction() {
  auto& model = *Model();
  const std::string id = IdOf(model.TappedActionData);
  const std::string link = Text(id + LinkSuffix());
  if (link.empty()) {
    const std::string title = Text(id + "_ERROR_TITLE");
    const std::string text = Text(id + "_ERROR");
    // The dialog needs both texts; if either is missing, the tap ends without a dialog.
    if (!title.empty() && !text.empty()) msgbus::MessageBus::Post(ShowDialogMessage(title, "", text, DialogType::Error, nullptr));
    return;
  }
  // Stored before the message goes out, so a listener that performs the action at once finds the
  // link.
  model.StoredAppUrl = link;
  msgbus::MessageBus::Post(ActionIsValidMessage{});
}

// 3.
void ContentActionController::PerformAppAction() {
  auto& model = *Model();
  Log::Info("Open app store link: " + model.StoredAppUrl);
  engine::Application::OpenURL(model.StoredAppUrl);
  // Cleared after use, so a link serves one perform and must be prepared again by a new tap.
  model.StoredAppUrl.clear();
}

// 4. Video action: fetch the description through the probe and pick the rendition.
engine::Routine ContentActionController::PrepareVideoAction(std::shared_ptr<const ImageTargetBaseActionData> action) {
  // The controller can be destroyed while the check is awaited; this reference lets the routine
  // notice before it touches a member.
  engine::Ref<ContentActionController> self(this);
  const std::string id = IdOf(action);
  const std::string address = VideoHost::Apply(Text(id));
  Log::Info("videoURL= " + address + " is the value!");
  if (address.empty()) {
    // The action's own error text is preferred; the general coming-soon text stands in when there
    // is none.
    std::string text = Text(id + "_ERROR");
    if (text.empty()) text = Text("WARNING_VIDEO_COMING_SOON");
    PostDialog("WARNING_VIDEO_NOT_AVAILABLE_TITLE", text, DialogType::Warning);
    co_return;
  }
  ConnectionChecker* checker = ConnectionChecker::Instance();
  if (!checker) checker = gameObject().AddComponent<ConnectionChecker>();
  // The probe is shared with the check, which leaves the connection type and the request in it.
  // The request's text is the video description, so no second fetch is needed.
  auto probe = std::make_shared<ConnectionProbe>();
  co_await checker->Check(address, probe);
  if (!self) co_return;
  if (probe->connectionType == InternetConnectionType::None) {
    PostDialog("ERROR_VIDEO_INTERNET_CONNECTION_TITLE", Text("ERROR_VIDEO_INTERNET_CONNECTION_DESC"), DialogType::Error);
    co_return;
  }
  // Without an application model the profile is empty, and the choice of rendition is left to
  // GetVideoUrlFromJson.
  const std::string profile = AppController::Model ? AppController::Model->ProfileResolution : std::string();
  const auto url = VideoUtils::GetVideoUrlFromJson(probe->request ? probe->request->Text() : std::string(), profile);
  if (!url) co_return;
  // The rendition lives on the video host too, so the desktop run's host override applies to it as well;
  // the selection's line names the description's address, this one the address played.
  Model()->StoredVideoUrl = VideoHost::Apply(*url);
  if (Model()->StoredVideoUrl != *url) Log::Info("Video host override: playing " + Model()->StoredVideoUrl);
  msgbus::MessageBus::Post(ActionIsValidMessage{});
}

// 5.
void ContentActionController::PerformVideoAction() {
  auto& model = *Model();
  msgbus::MessageBus::Post(ShowVideoPlayerMessage(model.StoredVideoUrl));
  model.StoredVideoUrl.clear();
}

// 6. Model action: show a placed scenario again, refuse one coming soon, or load it.
void ContentActionController::PrepareModelAction() {
  auto& model = *Model();
  // Looked up afresh on each tap; it may be null, in which case the tap goes on to the coming-soon
  // check and a load.
  engine::SceneObject* container = FindContentContainer(model.TappedButtonGroupView);
  model.TappedContentContainer = container;
  const std::string id = IdOf(model.TappedActionData);
  // A container with children already holds its placed scenario, so nothing is loaded: the message
  // is enough, and PerformModelAction activates the content later.
  if (container && !container->children().empty()) {
    Log::Info("Activated Content: " + id);
    msgbus::MessageBus::Post(ActionIsValidMessage{});
    return;
  }
  if (IsComingSoon(id)) {
    PostDialog("WARNING_MODEL_NOT_AVAILABLE_TITLE", Text(Upper(id) + "_ERROR"), DialogType::Warning);
    return;
  }
  // The old load is cancelled first because CancelLoading reads the Loading fields to reset the
  // old group's display, and StartLoading overwrites them.
  if (model.SceneLoading) CancelLoading();
  StartLoading();
}

void ContentActionController::CancelLoading() {
  auto& model = *Model();
  Log::Info("Canceled Loading of " + IdOf(model.LoadingModelActionData));
  // StopLoading returns without stopping anything while a scene is being added. That load still
  // completes, and OnLoadCompleted then removes its scene because its id is no longer current.
  AssetBundles::AssetBundleManager::Instance()->StopLoading();
  model.SceneLoading = false;
  // From here on the old load's callbacks are stale.
  currentLoadId_ = 0;
  if (auto* group = Operations(model.LoadingButtonGroupView)) group->SetLoadingState(false, false);
}

// 8. Start a scenario load.
void ContentActionController::StartLoading() {
  auto& model = *Model();
  const std::string id = IdOf(model.TappedActionData);
  Log::Info("Start Loading Id: " + id);
  // The load keeps its own copy of the tap, since a video or app tap during loading replaces the
  // Tapped fields without cancelling the load.
  model.LoadingButtonGroupView = model.TappedButtonGroupView;
  model.LoadingModelActionData = model.TappedActionData;
  model.SceneLoading = true;
  if (auto* group = Operations(model.LoadingButtonGroupView)) group->SetLoadingState(true, false);
  // The engine keeps no light probes, so there is no probe set to clear.
  const std::uint64_t loadId = nextLoadId_++;
  // The callbacks below capture this id and compare it with the current one. The value 0 means
  // that no load is current, so an id handed out must never be 0.
  currentLoadId_ = loadId;
  engine::Ref<ContentActionController> self(this);
  auto* manager = AssetBundles::AssetBundleManager::Instance();
  auto progress = [self, loadId](float value) {
    if (!self || self->currentLoadId_ != loadId) return;
    if (auto* group = Operations(self->Model()->LoadingButtonGroupView)) group->SetContentLoadingProgressState(value);
  };
  auto completed = [self, loadId, id] {
    if (self) self->OnLoadCompleted(loadId, id);
  };
  auto failed = [self, loadId] {
    if (self) self->OnLoadFailed(loadId);
  };
  auto foundLocal = [self, loadId] {
    if (!self || self->currentLoadId_ != loadId) return;
    if (auto* group = Operations(self->Model()->LoadingButtonGroupView)) group->SetLoadLocalAnimation();
  };
  // The bundle name is lower-cased while the scene name keeps its casing: id "Lion" loads scene
  // "Lion" from bundle "lion". The manager waits two seconds before it begins, so a cancel within
  // that time starts no download.
  StartRoutine(manager->LoadLevelAsyncAdditive(Lower(id), id, progress, completed, failed, foundLocal));
}

// 9. Failed.
void ContentActionController::OnLoadFailed(std::uint64_t loadId) {
  if (loadId != currentLoadId_) return;
  auto& model = *Model();
  Log::Info(" Failed Loading Scenario " + IdOf(model.LoadingModelActionData));
  PostDialog("ERROR_SCENARIO_INTERNET_CONNECTION_TITLE", Text("ERROR_SCENARIO_INTERNET_CONNECTION_DESC"), DialogType::Error);
  if (auto* group = Operations(model.LoadingButtonGroupView)) {
    group->SetLoadingFailedAnimation();
    group->SetLoadingState(false, false);
  }
}

// 10. Place a loaded scenario. The scene load calls this before any of the scene's objects wakes, so the
// content is on its page and hidden before its components first run: nothing of it records, starts or
// tweens from where the content stood in its own scene.
void ContentActionController::OnLoadCompleted(std::uint64_t loadId, const std::string& sceneName) {
  auto& model = *Model();
  // This branch returns before the end of the method, leaving the Loading fields alone: they may
  // already belong to the load that replaced this one.
  if (loadId != currentLoadId_) {
    // A load cancelled while its scene was being added: its content is hidden and its scene unloaded.
    Log::Info("Loaded Scene " + sceneName + " of a canceled load");
    // The scene name is compared so that a container of the same name from another scene is not
    // hidden by mistake.
    if (auto* content = engine::SceneObject::Find("ContentContainer"); content && content->scene() &&
                                                                       content->scene()->name() == sceneName) {
      content->SetActive(false);
    }
    UnloadScene(sceneName);
    return;
  }
  model.SceneLoading = false;
  const std::string id = IdOf(model.LoadingModelActionData);
  Log::Info("Loaded Scene " + id);
  if (auto* camera = engine::SceneObject::Find("ContentCamera")) engine::SceneObject::Destroy(camera);
  engine::SceneObject* content = engine::SceneObject::Find("ContentContainer");
  if (!content) {
    Log::Error("ContentActionController: scene " + sceneName + " holds no active object named \"ContentContainer\"");
    PostDialog("ERROR_SCENARIO_INTERNET_CONNECTION_TITLE", Text("ERROR_SCENARIO_INTERNET_CONNECTION_DESC"), DialogType::Error);
    if (auto* group = Operations(model.LoadingButtonGroupView)) {
      group->SetLoadingFailedAnimation();
      group->SetLoadingState(false, false);
    }
    // The scene may not exist at all: the manager also calls completed for a bundle without
    // scenes, and in the editor for a scene it could not add.
    if (engine::SceneManager::GetSceneByName(sceneName)) UnloadScene(sceneName);
  } else if (GroupObject(model.LoadingButtonGroupView)) {
    model.ModelActive = true;
    engine::SceneObject* container = FindContentContainer(model.LoadingButtonGroupView);
    // With no container the content stays where it is in its own scene, but it is still renamed,
    // hidden and recorded below so that it can be unloaded later.
    if (container) {
      content->transform().SetParent(&container->transform(), true);
      // The content takes the container's position and rotation; its scale is not set here. The
      // quaternion is the identity, with w given first.
      content->transform().localPosition = glm::vec3(0.0f);
      content->transform().localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    // The new name, such as "Content_Lion", keeps the next load's search for "ContentContainer"
    // from finding this scenario again.
    content->SetName("Content_" + id);
    content->SetActive(false);
    AddLoadedContainerAndScene(container, sceneName);
    if (auto* group = Operations(model.LoadingButtonGroupView)) group->SetLoadingState(false, false);
  } else {
    // The button group disappeared during the load, so there is no page to place the content on
    // and its scene is dropped.
    Log::Info("Loaded Scene without ContentContainer");
    content->SetActive(false);
    UnloadScene(sceneName);
  }
  model.LoadingButtonGroupView.Reset();
  model.LoadingModelActionData.reset();
}

// 11. Record a loaded scenario; the previous one goes.
void ContentActionController::AddLoadedContainerAndScene(engine::SceneObject* container, const std::string& sceneName) {
  auto& model = *Model();
  // A null container is recorded all the same, which keeps the two lists in step;
  // PerformModelAction stops when it meets one.
  if (!container) Log::Info("Container during AddLoadedContainerAndScene is null!");
  // The lists are parallel and hold at most one scenario. With "Lion" recorded and "Bear"
  // arriving, Lion's content is destroyed, its scene unloaded and both entries erased before Bear
  // is appended.
  if (!model.LoadedContainers.empty()) {
    if (engine::SceneObject* previous = model.LoadedContainers.front().Get(); previous && !previous->children().empty()) {
      engine::SceneObject::Destroy(previous->children().front().get());
    }
    model.LoadedContainers.erase(model.LoadedContainers.begin());
    if (!model.LoadedScenes.empty()) {
      UnloadScene(model.LoadedScenes.front());
      model.LoadedScenes.erase(model.LoadedScenes.begin());
    }
  }
  model.LoadedContainers.emplace_back(container);
  model.LoadedScenes.push_back(sceneName);
}

// 12. Perform.
void ContentActionController::OnPerformAction(const PerformActionMessage& message) {
  if (!Model()) return;
  const auto& action = message.ActionData;
  // Reset first, so that a refused or unknown action leaves it false. App and video actions set it
  // here; PerformModelAction sets it itself once the scenario is shown.
  Model()->PerformAccepted = false;
  if (IsExactly<ImageTargetAppActionData>(action)) {
    PerformAppAction();
    Model()->PerformAccepted = true;
  } else if (IsExactly<ImageTargetVideoActionData>(action)) {
    PerformVideoAction();
    Model()->PerformAccepted = true;
  } else if (IsExactly<ImageTargetModelActionData>(action)) {
    PerformModelAction(message);
  } else {
    Log::Info(Describe() + ": No matching type found for " + IdOf(Model()->TappedActionData));
  }
}

void ContentActionController::PerformModelAction(const PerformActionMessage& message) {
  auto& model = *Model();
  // Each early return here leaves PerformAccepted false, which marks the request as not carried
  // out.
  if (model.LoadedContainers.empty()) return;
  engine::SceneObject* container = model.LoadedContainers.front().Get();
  if (!container) return;
  // Only the page that holds the placed scenario may show it: the end of a cancelled load's
  // animation on another page must neither show this one nor act for the load that replaced it.
  if (FindContentContainer(message.ButtonGroupView) != container) {
    Log::Info("Perform of " + IdOf(message.ActionData) + " ignored: its page holds no placed scenario");
    return;
  }
  // The scenario's scene becomes the active one before its content is switched on; if the scene is
  // not found, the content is shown regardless.
  if (engine::Scene* scene = engine::SceneManager::GetSceneByName(model.LoadedScenes.front())) {
    engine::SceneManager::SetActiveScene(scene);
  }
  if (!container->children().empty()) container->children().front()->SetActive(true);
  model.ModelActive = true;
  model.PerformAccepted = true;
}

// 13. Reset on pause.
void ContentActionController::OnApplicationPauseMessage(const ApplicationPauseMessage&) {
  if (!Model()) return;
  auto& model = *Model();
  // The content is destroyed separately from its scene because OnLoadCompleted moved it under the
  // page's container.
  for (size_t i = 0; i < model.LoadedContainers.size(); ++i) {
    if (engine::SceneObject* container = model.LoadedContainers[i].Get(); container && !container->children().empty()) {
      engine::SceneObject::Destroy(container->children().front().get());
    }
    if (i < model.LoadedScenes.size()) UnloadScene(model.LoadedScenes[i]);
  }
  // This has to precede the resets below: CancelLoading needs the loading group to end its display
  // and the loading action for its log line.
  if (model.SceneLoading) CancelLoading();
  // Also needed when nothing is loading, since a finished load's id stays current until it is
  // replaced or cleared.
  currentLoadId_ = 0;
  model.LoadedContainers.clear();
  model.LoadedScenes.clear();
  model.LoadingButtonGroupView.Reset();
  model.LoadingModelActionData.reset();
  model.TappedActionData.reset();
  model.TappedButtonGroupView.Reset();
  model.TappedContentContainer.Reset();
  model.ModelActive = false;
  model.SceneLoading = false;
  model.StoredAppUrl.clear();
  model.StoredVideoUrl.clear();
  model.PerformAccepted = false;
}

// 14.
void ContentActionController::UnloadScene(const std::string& sceneName) {
  // The unload is only started here, not awaited, so the log line marks the request and not its
  // end.
  engine::SceneManager::UnloadSceneAsync(sceneName);
  Log::Info("Unload Scene " + sceneName);
}
