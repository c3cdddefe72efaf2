#pragma once
// Turns a parsed data set into trackable pages: per page an object with a button group and an image
// target, a canvas laid on the page with one button per action, and a content container per scenario
// action; then posts the pages for the tracking controller. Works on StartImageTargetsConstructionMessage.
// Broken page data (a size or position with fewer than two numbers, a missing template) stops the build
// with an exception that reaches the data-set loading, which posted the message.

#include "app/Messages.h"
#include "ar/WorldButtonView.h"
#include "data/ARImageTargets.h"
#include "engine/Component.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "imagetarget/ImageTrackerBehaviour.h"

#include <memory>
#include <string>

class TargetSetBuilder : public engine::Component {
 public:
  bool Build3DMarker = false;
  std::shared_ptr<engine::Template> CanvasTemplate;
  std::shared_ptr<engine::Template> ButtonTemplate;
  std::shared_ptr<engine::Template> MarkerTemplate;
  StorageType TargetStorageType = StorageType::Packaged;
  engine::Ref<imagetarget::ImageTrackerBehaviour> tracker;
  std::string userRegion;

  void CreateTargets(const ARImageTargets& targets);
  imagetarget::ImageTargetBehaviour* CreateTarget(const ImageTargetData& target);
  WorldButtonView* SetupButton(engine::SceneObject& parentCanvas, const ActionDataPtr& data);
  void OnStartTargetsConstructionHandler(const StartImageTargetsConstructionMessage& message);

  static void Reflect(engine::TypeBuilder<TargetSetBuilder>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
