#pragma once
// The content action dispatcher: validates and performs a tapped button's action. A store link is
// looked up by term key and opened; a video's description is fetched through the connectivity probe
// and reduced to one playable address; a scenario is loaded through the bundle manager and placed
// under the page's content container. Bound to the shared ContentActionModel at start.
//
// Every scenario load gets an id. Callbacks of a load that was cancelled or replaced carry an old id:
// they never touch the current load, and a late completion only hides and unloads its own scene.

#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <cstdint>
#include <memory>
#include <string>

class ContentButtonGroup;

class ContentActionController : public engine::Component, public msgbus::Controller<ContentActionModel> {
 public:
  void OnValidateAndPrepareAction(const ValidateAndPrepareActionMessage& message);
  void OnPerformAction(const PerformActionMessage& message);
  // Named apart from the engine's OnApplicationPause(bool) hook, which it would otherwise hide.
  void OnApplicationPauseMessage(const ApplicationPauseMessage& message);

  // The platform suffix of store-link keys: "_IOS" on iPhone builds, "_ANDROID" otherwise.
  static std::string LinkSuffix();
  // Coming soon: the "{ID}_ERROR" text exists (never in a development build that ignores it).
  static bool IsComingSoon(const std::string& identifier);

  // Id of the load under way or last started; 0 before the first.
  std::uint64_t currentLoadId() const { return currentLoadId_; }

  static void Reflect(engine::TypeBuilder<ContentActionController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void PrepareAppAction();
  void PerformAppAction();
  engine::Routine PrepareVideoAction(std::shared_ptr<const ImageTargetBaseActionData> action);
  void PerformVideoAction();
  void PrepareModelAction();
  void PerformModelAction(const PerformActionMessage& message);
  void CancelLoading();
  void StartLoading();
  void OnLoadCompleted(std::uint64_t loadId, const std::string& sceneName);
  void OnLoadFailed(std::uint64_t loadId);
  void AddLoadedContainerAndScene(engine::SceneObject* container, const std::string& sceneName);
  void UnloadScene(const std::string& sceneName);
  void PostDialog(const std::string& titleKey, const std::string& text, DialogType type);
  std::string Describe() const;

  static ContentButtonGroup* Operations(const engine::Ref<ButtonGroupView>& group);
  static engine::SceneObject* GroupObject(const engine::Ref<ButtonGroupView>& group);
  static engine::SceneObject* FindContentContainer(const engine::Ref<ButtonGroupView>& group);

  std::uint64_t currentLoadId_ = 0;
  std::uint64_t nextLoadId_ = 1;
};
