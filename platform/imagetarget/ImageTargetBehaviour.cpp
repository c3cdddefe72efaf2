#include "imagetarget/ImageTargetBehaviour.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetDatabase.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <filesystem>

namespace imagetarget {

void ImageTargetBehaviour::Reflect(engine::TypeBuilder<ImageTargetBehaviour>& t) {
  t.Field("imagePath", &ImageTargetBehaviour::imagePath)
      .Field("storageType", &ImageTargetBehaviour::storageType)
      .Field("targetName", &ImageTargetBehaviour::targetName)
      .Field("printedWidth", &ImageTargetBehaviour::printedWidth);
}

void ImageTargetBehaviour::SubscribeFound(const void* owner, const std::string& key, Listener listener) {
  found_.AddListener(owner, key, std::move(listener));
}
void ImageTargetBehaviour::SubscribeLost(const void* owner, const std::string& key, Listener listener) {
  lost_.AddListener(owner, key, std::move(listener));
}
void ImageTargetBehaviour::UnsubscribeFound(const void* owner, const std::string& key) { found_.RemoveListener(owner, key); }
void ImageTargetBehaviour::UnsubscribeLost(const void* owner, const std::string& key) { lost_.RemoveListener(owner, key); }

std::string ImageTargetBehaviour::ResolvedImagePath() const {
  if (storageType == Absolute) return imagePath;
  return (std::filesystem::path(engine::Application::streamingAssetsPath()) / imagePath).string();
}

void ImageTargetBehaviour::Awake() { ArEngine::Instance().Register(*this); }

void ImageTargetBehaviour::Start() {
  // Handles: a child's OnDisable may add, move or destroy children while they are hidden.
  const engine::Ref<ImageTargetBehaviour> self(this);
  std::vector<engine::Ref<engine::SceneObject>> children;
  for (const auto& child : gameObject().children()) children.emplace_back(child.get());
  for (auto& child : children) {
    if (!self) return;
    if (child) child->SetActive(false);
  }
  if (!self) return;
  const std::string name = targetName.empty() ? gameObject().name() : targetName;
  // The database names the file and the reason in its own error line.
  auto result = ArEngine::Instance().Database().AddTarget(name, ResolvedImagePath(), printedWidth);
  if (result.ok()) targetId_ = result.id;
}

void ImageTargetBehaviour::OnDestroy() {
  ArEngine::Instance().Unregister(*this);
  if (targetId_ != kNoTarget) ArEngine::Instance().Database().RemoveTarget(targetId_);
  targetId_ = kNoTarget;
}

bool ImageTargetBehaviour::SetShown(bool shown) {
  // Children first when hiding, the object first when showing, so every child's hooks run once.
  // The hooks that run may destroy this page's object; stop as soon as it is gone.
  const engine::Ref<ImageTargetBehaviour> self(this);
  if (shown) gameObject().SetActive(true);
  if (!self) return false;
  std::vector<engine::Ref<engine::SceneObject>> children;
  for (const auto& child : gameObject().children()) children.emplace_back(child.get());
  for (auto& child : children) {
    if (child) child->SetActive(shown);
    if (!self) return false;
  }
  if (!shown) gameObject().SetActive(false);
  return static_cast<bool>(self);
}

void ImageTargetBehaviour::NotifyFound() {
  tracked_ = true;
  if (SetShown(true)) found_.Invoke(*this);
}

void ImageTargetBehaviour::NotifyLost() {
  tracked_ = false;
  if (SetShown(false)) lost_.Invoke(*this);
}

void ImageTargetBehaviour::ApplyPose(const Pose& pose) {
  // The tracker's pose maps page points to the camera in OpenCV's right-handed frames. The engine's
  // camera looks along +Z with Y up, and the page object lies in its XZ plane with +Y out of the page
  // and +Z towards the page's top edge: camera' = S * camera, page = M * page', S = diag(1,-1,1),
  // M = [x, -z, -y]. Both flips together make a proper rotation.
  const cv::Matx33d S(1, 0, 0, 0, -1, 0, 0, 0, 1);
  const cv::Matx33d M(1, 0, 0, 0, 0, -1, 0, -1, 0);
  const cv::Matx33d r = S * pose.rotation * M;
  const cv::Vec3d t = S * pose.translation;
  glm::mat4 local(1.0f);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) local[col][row] = static_cast<float>(r(row, col));
  }
  local[3] = glm::vec4(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]), 1.0f);
  glm::mat4 world = local;
  if (engine::Camera* camera = engine::Camera::main()) world = camera->transform().localToWorldMatrix() * local;
  glm::vec3 scale, translation, skew;
  glm::vec4 perspective;
  glm::quat rotation;
  glm::decompose(world, scale, rotation, translation, skew, perspective);
  engine::Transform& own = transform();
  own.SetPosition(translation);
  own.SetRotation(glm::normalize(rotation));
  // The page spans one unit across in its own space, so its scale is its printed width.
  own.localScale = glm::vec3(printedWidth);
}

}  // namespace imagetarget
