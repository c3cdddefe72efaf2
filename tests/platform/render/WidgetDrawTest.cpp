// The slider and the button's tints in real frames drawn offscreen.

#include "RenderTestSupport.h"

namespace render::test {
namespace {

engine::SceneObject* Rect(const char* name, engine::SceneObject* parent, glm::vec2 size, glm::vec4 color) {
  auto* o = engine::SceneObject::Create(name, parent, nullptr, true);
  o->rectTransform()->sizeDelta = size;
  o->AddComponent<engine::Image>()->color = color;
  return o;
}

class WidgetDrawTest : public OffscreenTest {
 protected:
  // The canvas has the frame's size, so the tests can give sizes and positions in pixels.
  engine::SceneObject* Canvas() {
    auto* canvas = engine::SceneObject::Create("Canvas", nullptr, nullptr, true);
    canvas->rectTransform()->sizeDelta = {kWidth, kHeight};
    canvas->AddComponent<engine::Canvas>();
    return canvas;
  }
};

TEST_F(WidgetDrawTest, ASliderDrawsItsFillUpToTheValueAndItsHandleThere) {
  // A 200 x 20 slider centred in the frame (x 60..260): grey track, red fill, white handle.
  auto* slider = Rect("Slider", Canvas(), {200, 20}, {0.3f, 0.3f, 0.3f, 1});
  auto* fill = Rect("Fill", slider, {0, 0}, {1, 0, 0, 1});
  // Both anchors sit on the track's left edge and the size is zero, so the fill starts with full
  // height and no width. Red pixels appear only once the slider widens it.
  fill->rectTransform()->anchorMin = {0, 0};
  fill->rectTransform()->anchorMax = {0, 1};
  auto* handle = Rect("Handle", slider, {10, 30}, {1, 1, 1, 1});
  auto* s = slider->AddComponent<engine::Slider>();
  s->fillRect = engine::Ref<engine::SceneObject>(fill);
  s->handleRect = engine::Ref<engine::SceneObject>(handle);

  struct Case {
    float value;
    int handleX;
  };
  // The track starts at x 60 and is 200 wide, so 0.25 puts the handle at 60 + 50 = 110 and 0.75 at
  // 60 + 150 = 210.
  for (const Case c : {Case{0.25f, 110}, Case{0.75f, 210}}) {
    SCOPED_TRACE(c.value);
    s->SetValue(c.value);
    const ImageData frame = Draw();
    const glm::vec4 filled = PixelAt(frame, 62, 120), empty = PixelAt(frame, 258, 120);
    EXPECT_GT(filled.r, 0.95f);
    EXPECT_LT(filled.g, 0.05f);
    EXPECT_NEAR(empty.r, 0.3f, 0.02f);
    EXPECT_NEAR(PixelAt(frame, c.handleX - 10, 120).r, 1.0f, 0.02f) << "red up to the value";
    EXPECT_NEAR(PixelAt(frame, c.handleX - 10, 120).g, 0.0f, 0.02f);
    EXPECT_NEAR(PixelAt(frame, c.handleX + 10, 120).r, 0.3f, 0.02f) << "grey beyond it";
    // The handle stands above and below the track at the value.
    EXPECT_GT(PixelAt(frame, c.handleX, 133).g, 0.95f);
    // Row 133 is 13 above the middle: outside the track, which reaches 10, but inside the handle,
    // which reaches 15. The handle is 5 wide to each side, so 15 to its left only the black
    // background is left.
    EXPECT_LT(PixelAt(frame, c.handleX - 15, 133).r, 0.05f);
  }
}

TEST_F(WidgetDrawTest, AButtonIsDrawnDarkerWhileHeldAndFadedWhenItCannotBePressed) {
  auto* object = Rect("Button", Canvas(), {100, 60}, {1, 1, 1, 1});
  auto* button = object->AddComponent<engine::Button>();
  EXPECT_NEAR(PixelAt(Draw(), 160, 120).r, 1.0f, 0.01f);
  // The handlers are called directly, with no pointer routed through the scene. The image is
  // white, so the pixel shows the tint itself, and the tint has to be complete in the single frame
  // that Draw steps.
  button->OnPointerDown(engine::PointerEventData{});
  EXPECT_NEAR(PixelAt(Draw(), 160, 120).r, button->pressedColor.r, 0.01f);
  button->OnPointerUp(engine::PointerEventData{});
  EXPECT_NEAR(PixelAt(Draw(), 160, 120).r, 1.0f, 0.01f);
  button->interactable = false;
  // Disabled: 0.78 grey at half opacity over black.
  EXPECT_NEAR(PixelAt(Draw(), 160, 120).r, 0.78f * 0.5f, 0.02f);
}

}  // namespace
}  // namespace render::test
