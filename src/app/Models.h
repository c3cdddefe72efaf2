#pragma once
// The model records bound to the model-bound controllers at start. Each registers itself with the
// bus's model registry when it is created.

#include "engine/Object.h"
#include "msgbus/Model.h"

#include <memory>
#include <string>
#include <vector>

class ImageTargetBaseActionData;
class ButtonGroupView;
namespace engine {
class SceneObject;
}
namespace imagetarget {
class ImageTargetBehaviour;
}

struct PermissionModel : msgbus::Model {};
struct UIModel : msgbus::Model {};
struct HUDModel : msgbus::Model {};

struct RegionModel : msgbus::Model {
  std::string FALLBACK_REGION = "FR";
  std::string CurrentSelectedRegion = "DE";
  bool IsReadingRegion = false;
};

struct DataSetLoadingModel : msgbus::Model {
  std::string DataSetFolderName = "DataSets";
  std::string DataSetNamePrefix = "ZarurudorArav-";
  std::string FallbackDataSetName = "ZarurudorArav-DE.json";
  std::string SavedDataSetVersionKey = "SavedDataSetVersionKey";
  std::string FilePrefixIOS = "file:///";
  std::string FilePrefixAndorid = "file://";
  std::string RegionCode;
};

struct ImageTargetModel : msgbus::Model {
  std::vector<engine::Ref<imagetarget::ImageTargetBehaviour>> ImageTargetBehaviours;
  std::shared_ptr<const ImageTargetBaseActionData> TappeActionData;
  std::vector<engine::Ref<ButtonGroupView>> ActiveButtonGroupViews;
  bool MenuOpen = false;
  bool TargetFound = false;
};

struct ContentActionModel : msgbus::Model {
  engine::Ref<ButtonGroupView> TappedButtonGroupView;
  std::shared_ptr<const ImageTargetBaseActionData> TappedActionData;
  engine::Ref<engine::SceneObject> TappedContentContainer;
  engine::Ref<ButtonGroupView> LoadingButtonGroupView;
  std::shared_ptr<const ImageTargetBaseActionData> LoadingModelActionData;
  std::vector<engine::Ref<engine::SceneObject>> LoadedContainers;
  std::vector<std::string> LoadedScenes;
  bool SceneLoading = false;
  bool ModelActive = false;
  std::string StoredAppUrl;
  std::string StoredVideoUrl;
  // Set by the dispatcher while it handles PerformActionMessage: whether it acted. The end of a
  // cancelled load's animation is refused, and then the other buttons must not hide either.
  bool PerformAccepted = false;
};
