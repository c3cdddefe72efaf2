// The slider and the button's press tint, driven through the event system.

#include "ui/Slider.h"

#include "ui/EventSystem.h"

#include "EngineTestSupport.h"
#include "engine/Camera.h"
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"

#include <algorithm>
#include <vector>

namespace {

// Fixture with a slider, its fill and its handle on a screen canvas. The raw pointers stay valid
// only while the scene built in SetUp does. changes_ records each value passed to onValueChanged,
// so comparing it checks both the values and how often they were reported.
class SliderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    engine::Screen::SetSize(800, 600);
    engine::SceneManager::CreateScene("Main");
    auto* canvasObject = engine::SceneObject::Create("UI", nullptr, nullptr, true);
    canvasObject->AddComponent<engine::Canvas>();
    // A 400 x 40 slider centred on the screen: x from 200 to 600.
    object_ = engine::SceneObject::Create("Slider", canvasObject, nullptr, true);
    object_->rectTransform()->sizeDelta = {400, 40};
    object_->AddComponent<engine::Image>();
    // With a zero size delta the fill is exactly the span between its anchors: full height, and
    // zero width until the right edge moves.
    fill_ = Child("Fill", {0, 0});
    fill_->rectTransform()->anchorMin = {0, 0};
    fill_->rectTransform()->anchorMax = {0, 1};
    handle_ = Child("Handle", {20, 40});
    // Both anchors sit at one point at half height, so the handle keeps its 20 x 40 size wherever
    // it travels.
    handle_->rectTransform()->anchorMin = {0, 0.5f};
    handle_->rectTransform()->anchorMax = {0, 0.5f};
    slider_ = object_->AddComponent<engine::Slider>();
    slider_->fillRect = engine::Ref<engine::SceneObject>(fill_);
    slider_->handleRect = engine::Ref<engine::SceneObject>(handle_);
    slider_->onValueChanged.AddListener([this](float v) { changes_.push_back(v); });
    Frames(1);
    engine::EventSystem::FitScreenCanvases();
  }

  // Parents the new object to object_, so SetUp has to create the slider object before calling
  // this.
  engine::SceneObject* Child(const char* name, glm::vec2 size) {
    auto* o = engine::SceneObject::Create(name, object_, nullptr, true);
    o->rectTransform()->sizeDelta = size;
    o->AddComponent<engine::Image>();
    return o;
  }

  // Corners 0 and 2 are diagonally opposite, so their mean is the centre in world x, whatever the
  // pivot is. On this unscaled canvas that equals screen pixels.
  float HandleCentreX() {
    const auto c = handle_->rectTransform()->GetWorldCorners();
    return (c[0].x + c[2].x) * 0.5f;
  }

  engine::SceneObject* object_ = nullptr;
  engine::SceneObject* fill_ = nullptr;
  engine::SceneObject* handle_ = nullptr;
  engine::Slider* slider_ = nullptr;
  std::vector<float> changes_;
};

TEST_F(SliderTest, APressSetsTheValueUnderThePointerAndMovesFillAndHandle) {
  struct Case {
    float x;
    float value;
  };
  // The value is (x - 200) / 400, so 300 gives 0.25 and 500 gives 0.75. Neighbouring cases differ,
  // so each press changes the value once and the five presses make five reports.
  for (const Case c : {Case{300, 0.25f}, Case{500, 0.75f}, Case{200, 0.0f}, Case{600, 1.0f}, Case{400, 0.5f}}) {
    SCOPED_TRACE(c.x);
    engine::Input::QueuePointer(engine::PointerPhase::Down, {c.x, 300});
    engine::Input::QueuePointer(engine::PointerPhase::Up, {c.x, 300});
    Frames(1);
    EXPECT_NEAR(slider_->value(), c.value, 1e-5f);
    EXPECT_NEAR(HandleCentreX(), c.x, 1e-3f);
    const auto fill = fill_->rectTransform()->GetWorldCorners();
    EXPECT_NEAR(fill[0].x, 200.0f, 1e-3f);
    EXPECT_NEAR(fill[2].x, c.x, 1e-3f);
  }
  EXPECT_EQ(changes_.size(), 5u);
}

TEST_F(SliderTest, ADragFollowsThePointerAndClampsAtTheEnds) {
  engine::Input::QueuePointer(engine::PointerPhase::Down, {400, 300});
  Frames(1);
  // The press itself already set 0.5 and reported it; dropping that leaves only what the moves
  // report.
  changes_.clear();
  // One frame per move keeps each position a separate report. 450 gives 250 / 400 = 0.625 and 520
  // gives 0.8. 900 would give 1.75 and 100 would give -0.25, both off the slider, so they end at 1
  // and 0. The release at 300 repeats the last position and adds no report.
  for (float x : {450.0f, 520.0f, 900.0f, 100.0f, 300.0f}) {
    engine::Input::QueuePointer(engine::PointerPhase::Move, {x, 310});
    Frames(1);
  }
  engine::Input::QueuePointer(engine::PointerPhase::Up, {300, 310});
  Frames(1);
  EXPECT_EQ(changes_, (std::vector<float>{0.625f, 0.8f, 1.0f, 0.0f, 0.25f}));
}

TEST_F(SliderTest, CodeSetsTheValueWithinTheRangeAndOnlyRealChangesAreReported) {
  slider_->minValue = 10.0f;
  slider_->maxValue = 20.0f;
  // The second 15 changes nothing and is not reported; 99 is clamped to 20 and -1 to 10 before
  // being stored, and the clamped values are what listeners get.
  slider_->SetValue(15.0f);
  slider_->SetValue(15.0f);
  slider_->SetValue(99.0f);
  slider_->SetValue(-1.0f);
  EXPECT_EQ(changes_, (std::vector<float>{15.0f, 20.0f, 10.0f}));
  // Skips the listeners but still moves the visuals: (12.5 - 10) / (20 - 10) = 0.25, which puts
  // the handle at 200 + 0.25 * 400 = 300.
  slider_->SetValueWithoutNotify(12.5f);
  EXPECT_EQ(changes_.size(), 3u);
  EXPECT_FLOAT_EQ(slider_->normalizedValue(), 0.25f);
  EXPECT_NEAR(HandleCentreX(), 300.0f, 1e-3f);

  // Not interactable: presses leave it alone.
  slider_->interactable = false;
  // If accepted, this press would give 350 / 400 = 0.875 of the range, that is 18.75.
  engine::Input::QueuePointer(engine::PointerPhase::Down, {550, 300});
  engine::Input::QueuePointer(engine::PointerPhase::Up, {550, 300});
  Frames(1);
  EXPECT_FLOAT_EQ(slider_->value(), 12.5f);
}

TEST_F(SliderTest, AHandleInAnInsetAreaIsUnderTheFingerAndTheValueIsMeasuredThere) {
  // The handle travels across an area inset by 50 px on each side: x from 250 to 550.
  auto* area = engine::SceneObject::Create("HandleArea", object_, nullptr, true);
  // Stretched anchors take the parent's size and the size delta is added to it: 400 - 100 = 300
  // wide.
  area->rectTransform()->anchorMin = {0, 0};
  area->rectTransform()->anchorMax = {1, 1};
  area->rectTransform()->sizeDelta = {-100, 0};
  handle_->Reparent(area);
  // 325 is a quarter of the way along the travel. 220 is left of the travel but still on the
  // slider's own image, so the press arrives and the handle stops at 250.
  for (const float x : {325.0f, 550.0f, 220.0f}) {
    SCOPED_TRACE(x);
    engine::Input::QueuePointer(engine::PointerPhase::Down, {x, 300});
    engine::Input::QueuePointer(engine::PointerPhase::Up, {x, 300});
    Frames(1);
    EXPECT_NEAR(HandleCentreX(), std::clamp(x, 250.0f, 550.0f), 1e-3f);
  }
  float t = 0.0f;
  // (220 - 250) / 300 = -0.1. The result is asserted first because t means something only when the
  // call succeeds.
  ASSERT_TRUE(slider_->NormalizedAt({220, 300}, t));
  EXPECT_NEAR(t, -0.1f, 1e-5f) << "beside the travel the fraction is not clamped";
}

TEST_F(SliderTest, ASliderOnAWorldCanvasMapsThePointerThroughTheCamera) {
  auto* cameraObject = engine::SceneObject::Create("Camera");
  cameraObject->tag = "MainCamera";
  const auto* camera = cameraObject->AddComponent<engine::Camera>();
  auto* world = engine::SceneObject::Create("World", nullptr, nullptr, true);
  world->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
  world->rectTransform()->sizeDelta = {2.0f, 0.2f};
  world->transform().localPosition = {0.0f, 0.0f, 4.0f};
  // This slider has neither fill nor handle, so its own rectangle is the travel: 2 units wide
  // around x = 0, from -1 to 1. World x 0.5 is then 1.5 / 2 = 0.75. Starting t at -1 makes an
  // unwritten result fail the check.
  auto* slider = world->AddComponent<engine::Slider>();
  float t = -1.0f;
  ASSERT_TRUE(slider->NormalizedAt(glm::vec2(camera->WorldToScreenPoint({0.5f, 0.0f, 4.0f})), t));
  EXPECT_NEAR(t, 0.75f, 1e-4f);
}

TEST_F(SliderTest, AButtonIsTintedWhileHeldAndPressesStopAtIt) {
  auto* view = engine::SceneObject::Find("UI");
  auto* object = engine::SceneObject::Create("Play", view, nullptr, true);
  // 200 above the screen centre (400, 300), which is where the pointer presses at (400, 500).
  object->rectTransform()->anchoredPosition = {0, 200};
  object->rectTransform()->sizeDelta = {100, 100};
  object->AddComponent<engine::Image>();
  auto* button = object->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_EQ(button->tint(), button->normalColor);
  // Press and release go into separate frames, so the held state can be seen in between.
  engine::Input::QueuePointer(engine::PointerPhase::Down, {400, 500});
  Frames(1);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(button->tint(), button->pressedColor);
  engine::Input::QueuePointer(engine::PointerPhase::Up, {400, 500});
  Frames(1);
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(button->tint(), button->normalColor);
  EXPECT_EQ(clicks, 1);
  // No frame runs before the check, so the tint has to follow interactable at once.
  button->interactable = false;
  EXPECT_EQ(button->tint(), button->disabledColor);
}

}  // namespace
