#include "imagetarget/CameraIntrinsics.h"

#include <gtest/gtest.h>

namespace {

// Where a camera-space point (engine axes: x right, y up, z forward) lands on the screen, in pixels from the
// top-left corner, through the projection made for that screen.
glm::vec2 OnScreen(const glm::mat4& projection, glm::vec2 screen, glm::vec3 p) {
  const glm::vec4 clip = projection * glm::vec4(p, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {(ndc.x + 1.0f) * 0.5f * screen.x, (1.0f - ndc.y) * 0.5f * screen.y};
}

TEST(ScreenProjectionTest, TheSceneLinesUpWithTheCameraImageFillingTheScreen) {
  imagetarget::CameraIntrinsics k;
  k.fx = 500;
  k.fy = 510;
  k.cx = 330;  // a principal point off the image centre
  k.cy = 230;
  k.imageSize = cv::Size(640, 480);

  struct Case {
    const char* name;
    glm::vec2 screen;
  };
  const Case cases[] = {{"same size", {640, 480}}, {"portrait phone", {1080, 1920}}, {"wide window", {1280, 540}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::mat4 projection = k.ScreenProjection(c.screen, 0.01f, 100.0f);
    const double s = k.FillScale(c.screen);
    // The image fills the screen: it is scaled by the larger ratio and centred.
    EXPECT_GE(640 * s, c.screen.x - 1e-3);
    EXPECT_GE(480 * s, c.screen.y - 1e-3);
    for (const glm::vec3 p : {glm::vec3(0, 0, 1), glm::vec3(0.2f, 0.1f, 2), glm::vec3(-0.3f, -0.25f, 1.5f)}) {
      // The camera sees the point at this image pixel (its y axis points down) ...
      const double u = k.fx * p.x / p.z + k.cx, v = k.fy * -p.y / p.z + k.cy;
      // ... which the fill puts here on the screen.
      const glm::vec2 expected(static_cast<float>(c.screen.x / 2 + (u + 0.5 - 320) * s),
                               static_cast<float>(c.screen.y / 2 + (v + 0.5 - 240) * s));
      const glm::vec2 got = OnScreen(projection, c.screen, p);
      EXPECT_NEAR(got.x, expected.x, 0.05f);
      EXPECT_NEAR(got.y, expected.y, 0.05f);
    }
    // Depth runs from the near to the far plane.
    const glm::vec4 nearClip = projection * glm::vec4(0, 0, 0.01f, 1);
    const glm::vec4 farClip = projection * glm::vec4(0, 0, 100.0f, 1);
    EXPECT_NEAR(nearClip.z / nearClip.w, -1.0f, 1e-4f);
    EXPECT_NEAR(farClip.z / farClip.w, 1.0f, 1e-4f);
  }
}

}  // namespace
