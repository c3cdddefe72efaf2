// A page lying in the world at a known pose: its button is drawn where the camera projects it.

#include "RenderTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render::test {
namespace {

struct PoseCase {
  const char* name;
  glm::vec3 pagePosition;
  glm::vec3 pageEuler;
  glm::vec2 buttonAt;   // anchored position on the page, page units
  bool offCentreLens;   // a custom projection with the principal point off the centre, as a camera's intrinsics give
};

class PageButton : public OffscreenTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PageButton, ItsCentreLandsOnTheProjectedPixel) {
  const PoseCase& c = GetParam();
  engine::Camera* camera = AddCamera();
  camera->gameObject().tag = "MainCamera";
  if (c.offCentreLens) {
    glm::mat4 p = glm::perspectiveLH_NO(glm::radians(50.0f), float(kWidth) / kHeight, 0.05f, 100.0f);
    p[2][0] = 0.12f;  // shifts the image right
    p[2][1] = -0.08f;
    camera->SetCustomProjection(p);
  }
  // The page: a world canvas 0.3 x 0.4 units (rect units are scaled down by 1/1000).
  auto* page = engine::SceneObject::Create("Page", nullptr, nullptr, true);
  page->transform().localPosition = c.pagePosition;
  page->transform().SetLocalEulerAngles(c.pageEuler);
  page->transform().localScale = glm::vec3(0.001f);
  page->rectTransform()->sizeDelta = {300, 400};
  page->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
  auto* button = engine::SceneObject::Create("Button", page, nullptr, true);
  button->rectTransform()->sizeDelta = {40, 40};
  button->rectTransform()->anchoredPosition = c.buttonAt;
  button->AddComponent<engine::Image>()->color = {1, 0, 0, 1};
  button->AddComponent<engine::Button>();

  const ImageData frame = Draw();
  const auto corners = button->rectTransform()->GetWorldCorners();
  const glm::vec3 centre = (corners[0] + corners[2]) * 0.5f;
  const glm::vec3 expected = camera->WorldToScreenPoint(centre);
  ASSERT_GT(expected.z, 0.0f);
  // The red blob's centroid.
  glm::dvec2 sum(0.0);
  int count = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const glm::vec4 p = PixelAt(frame, x, y);
      if (p.r > 0.5f && p.g < 0.2f) {
        sum += glm::dvec2(x + 0.5, y + 0.5);
        ++count;
      }
    }
  }
  ASSERT_GT(count, 20) << "the button should be visible";
  const glm::dvec2 centroid = sum / static_cast<double>(count);
  EXPECT_NEAR(centroid.x, expected.x, 2.0);
  EXPECT_NEAR(centroid.y, expected.y, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PageButton,
    ::testing::Values(PoseCase{"FacingTheCamera", {0, 0, 1}, {0, 0, 0}, {60, -80}, false},
                      PoseCase{"LyingTiltedAway", {0.05f, -0.1f, 0.8f}, {60, 10, 0}, {-50, 120}, false},
                      PoseCase{"TurnedAndOffCentreLens", {-0.05f, 0.05f, 0.9f}, {30, -25, 15}, {80, 40}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render::test
