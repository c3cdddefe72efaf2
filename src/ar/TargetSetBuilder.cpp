/*
 * Builds the scene objects for a data set when the start message arrives. The handler first stores
 * the storage type and region, which CreateTarget reads for every image path, then CreateTargets
 * makes the pages one by one, and SetupButton fills each page's canvas. The finished pages go out
 * in a single message at the end, so an exception on any page means that no page is announced. The
 * work runs inside the message handler, on the poster's call.
 */
#include "ar/TargetSetBuilder.h"

#include "ar/ButtonGroupView.h"
#include "ar/ContentContainerView.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "msgbus/MessageBus.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace {

// Depth-first search that tests the object itself before its children, so a tracker higher up a
// branch wins over one below it. Null if the whole branch has none.
imagetarget::ImageTrackerBehaviour* FindTracker(engine::SceneObject& object) {
  if (auto* t = object.GetComponent<imagetarget::ImageTrackerBehaviour>()) return t;
  for (const auto& child : object.children()) {
    if (auto* t = FindTracker(*child)) return t;
  }
  return nullptr;
}

// Never returns null, so callers use the result unchecked; `what` only names the template in the
// error text.
engine::SceneObject* InstantiateOrThrow(const std::shared_ptr<engine::Template>& tmpl, engine::SceneObject* parent,
                                        const char* what) {
  if (!tmpl) throw std::runtime_error(std::string("TargetSetBuilder: no ") + what + " template");
  engine::SceneObject* object = tmpl->Instantiate(parent);
  if (!object) throw std::runtime_error(std::string("TargetSetBuilder: the ") + what + " template could not be built");
  return object;
}

}  // namespace

void TargetSetBuilder::Awake() {
  msgbus::MessageBus::AddListener(this, &TargetSetBuilder::OnStartTargetsConstructionHandler);
}

void TargetSetBuilder::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &TargetSetBuilder::OnStartTargetsConstructionHandler);
}

void TargetSetBuilder::Start() {
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    for (engine::SceneObject* root : scene->GetRootGameObjects()) {
      // The first tracker found is kept, in the order of the loaded scenes and their roots; later
      // roots are then not searched.
      if (!tracker) tracker = FindTracker(*root);
    }
  }
  // Only a log entry: the build itself throws once it needs the missing template. MarkerTemplate
  // is not checked here, as it is used only with Build3DMarker on.
  if (!CanvasTemplate || !ButtonTemplate) {
    engine::Log::Error(gameObject().name() + ": TargetSetBuilder is missing its button or canvas template");
  }
}

void TargetSetBuilder::OnStartTargetsConstructionHandler(const StartImageTargetsConstructionMessage& message) {
  // Must be set before CreateTargets, as must userRegion below: CreateTarget takes both from the
  // members, not from the message.
  TargetStorageType = message.PathType;
  engine::Log::Info(std::string("TargetStorageType: ") +
                    (TargetStorageType == StorageType::Absolute ? "Absolute" : "Packaged"));
  userRegion = message.UserRegion;
  if (!message.Targets) throw std::runtime_error("TargetSetBuilder: the data set has no Images");
  CreateTargets(*message.Targets);
}

// Keeps the order of Images in the posted list. An empty Images still posts, with an empty list.
void TargetSetBuilder::CreateTargets(const ARImageTargets& targets) {
  std::vector<engine::Ref<imagetarget::ImageTargetBehaviour>> list;
  for (const ImageTargetData& target : targets.Images) list.emplace_back(CreateTarget(target));
  msgbus::MessageBus::Post(ImageTargetsConstructionCompleteMessage(std::move(list)));
}

imagetarget::ImageTargetBehaviour* TargetSetBuilder::CreateTarget(const ImageTargetData& target) {
  engine::SceneObject* page = engine::SceneObject::Create(target.Name);
  page->AddComponent<ButtonGroupView>();
  page->transform().localPosition = glm::vec3(0.0f);
  auto* imageTarget = page->AddComponent<imagetarget::ImageTargetBehaviour>();

  imageTarget->targetName = target.Name;
  imageTarget->storageType = TargetStorageType == StorageType::Absolute ? imagetarget::ImageTargetBehaviour::Absolute
                                                                        : imagetarget::ImageTargetBehaviour::Packaged;
  // Region "r1" and image "a.jpg" give "r1/a.jpg" for packaged data, and the same below the
  // persistent data folder for absolute data.
  if (TargetStorageType == StorageType::Absolute) {
    imageTarget->imagePath = engine::Application::persistentDataPath() + "/" + userRegion + "/" + target.Image;
  } else {
    imageTarget->imagePath = userRegion + "/" + target.Image;
    engine::Log::Info(imageTarget->imagePath);
  }
  // Checked before the elements are read, since indexing a shorter vector is undefined behaviour.
  if (target.Size.size() < 2) throw std::runtime_error("TargetSetBuilder: the page " + target.Name + " has no Size of two numbers");
  const float width = target.Size[0], height = target.Size[1];
  imageTarget->printedWidth = width;
  // A page without an action list can still be tracked: it has its button group but no canvas. An
  // empty list, in contrast, gets a canvas without buttons.
  if (!target.Action) return imageTarget;

  engine::SceneObject* canvas = InstantiateOrThrow(CanvasTemplate, page, "canvas");
  auto* buttonGroup = page->GetComponent<ButtonGroupView>();
  for (const ActionDataPtr& action : *target.Action) {
    engine::Log::Info("Create action: " + (action ? action->Id : std::string()));
    // Gives the canvas the page's proportions for a width of 1: a page of 0.2 by 0.3 gets a height
    // of 1.5. The values are the same for every action, so repeating this per button changes
    // nothing.
    if (engine::RectTransform* rect = canvas->rectTransform()) rect->sizeDelta.y = 1.0f / (width / height);
    canvas->transform().SetLocalEulerAngles({90.0f, 0.0f, 180.0f});
    WorldButtonView* view = SetupButton(*canvas, action);
    if (buttonGroup) buttonGroup->TrackerActions.emplace_back(view);
  }
  return imageTarget;
}

// Puts one button on the canvas and returns it for the page's group. The data is checked only
// after the object is built, and a null action fails the same check as a short position.
WorldButtonView* TargetSetBuilder::SetupButton(engine::SceneObject& parentCanvas, const ActionDataPtr& data) {
  engine::SceneObject* object =
      Build3DMarker ? InstantiateOrThrow(MarkerTemplate, &parentCanvas, "marker")
                    : InstantiateOrThrow(ButtonTemplate, &parentCanvas, "button");
  auto* view = object->GetComponent<WorldButtonView>();
  if (!view) throw std::runtime_error("TargetSetBuilder: the button template has no WorldButtonView");
  if (!data || data->RelPosition.size() < 2) {
    throw std::runtime_error("TargetSetBuilder: the action " + (data ? data->Id : std::string()) +
                             " has no RelPosition of two numbers");
  }
  // Keeps the button within the page: (1.2, -0.1) becomes (1, 0).
  view->RelPosition = {std::clamp(data->RelPosition[0], 0.0f, 1.0f), std::clamp(data->RelPosition[1], 0.0f, 1.0f)};
  const auto& value = *data;
  // typeid of the dereferenced object gives its dynamic type, and the comparison is exact: a class
  // derived from one of these kinds would land in the last branch, which leaves the view's action
  // data as it was.
  const std::type_info& kind = typeid(value);
  if (kind == typeid(ImageTargetVideoActionData) || kind == typeid(ImageTargetAppActionData)) {
    view->ImageTargetActionData = data;
  } else if (kind == typeid(ImageTargetModelActionData)) {
    view->ImageTargetActionData = data;
    // Parented to the page, beside the canvas and not on it, so it does not take on the canvas's
    // rotation.
    engine::SceneObject* container = engine::SceneObject::Create("ScenarioContainer", parentCanvas.parent());
    container->transform().localPosition = glm::vec3(0.0f);
    container->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    container->AddComponent<ContentContainerView>();
  } else {
    engine::Log::Info("No special type defined for " + data->Id);
  }
  view->SetType(data);
  return view;
}

void TargetSetBuilder::Reflect(engine::TypeBuilder<TargetSetBuilder>& t) {
  t.Field("Build3DMarker", &TargetSetBuilder::Build3DMarker)
      .Field("CanvasTemplate", &TargetSetBuilder::CanvasTemplate)
      .Field("ButtonTemplate", &TargetSetBuilder::ButtonTemplate)
      .Field("MarkerTemplate", &TargetSetBuilder::MarkerTemplate);
}
