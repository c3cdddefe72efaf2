#include "engine/Camera.h"

#include "EngineTestSupport.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace {

class CameraTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetSize(640, 480);
    engine::SceneManager::CreateScene("Main");
    auto* object = engine::SceneObject::Create("Camera");
    object->tag = "MainCamera";
    camera_ = object->AddComponent<engine::Camera>();
  }
  engine::Camera* camera_ = nullptr;
};

TEST_F(CameraTest, ProjectsAlongItsViewWithYUpAndBackThroughItsRays) {
  // Straight ahead is the screen's centre; up and right in the world are up and right on the screen.
  const glm::vec3 centre = camera_->WorldToScreenPoint({0, 0, 5});
  EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
  const glm::vec3 upRight = camera_->WorldToScreenPoint({1, 1, 5});
  EXPECT_GT(upRight.x, 320.0f);
  EXPECT_GT(upRight.y, 240.0f);
  // The vertical field of view spans the screen's height: a point on its upper edge lands on the top row.
  const float halfHeight = 5.0f * std::tan(glm::radians(camera_->fieldOfView / 2.0f));
  EXPECT_NEAR(camera_->WorldToScreenPoint({0, halfHeight, 5}).y, 480.0f, 1e-2f);

  // Turned and moved, a point's ray passes back through it.
  camera_->transform().localPosition = {2, 1, -3};
  camera_->transform().SetLocalEulerAngles({10, 30, 5});
  const glm::vec3 world(2.5f, 1.2f, 4.0f);
  const glm::vec3 screen = camera_->WorldToScreenPoint(world);
  const engine::Ray ray = camera_->ScreenPointToRay(glm::vec2(screen));
  const glm::vec3 toPoint = world - ray.origin;
  const glm::vec3 closest = ray.origin + ray.direction * glm::dot(toPoint, ray.direction);
  EXPECT_NEAR(glm::length(closest - world), 0.0f, 1e-3f);
  EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
  // Behind the camera the depth is negative.
  EXPECT_LT(camera_->WorldToScreenPoint(camera_->transform().position() - camera_->transform().forward()).z, 0.0f);
}

}  // namespace
