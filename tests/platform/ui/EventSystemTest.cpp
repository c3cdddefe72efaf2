#include "ui/EventSystem.h"

#include "EngineTestSupport.h"
#include "engine/Camera.h"
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace {

// Records the pointer events that reach its object.
class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
 public:
  std::vector<std::string>* events = nullptr;
  void OnPointerDown(const engine::PointerEventData&) override { Add("down"); }
  void OnPointerUp(const engine::PointerEventData&) override { Add("up"); }
  void OnPointerClick(const engine::PointerEventData&) override { Add("click"); }
  void OnBeginDrag(const engine::PointerEventData&) override { Add("begin-drag"); }
  void OnDrag(const engine::PointerEventData&) override { Add("drag"); }
  void OnEndDrag(const engine::PointerEventData&) override { Add("end-drag"); }

 private:
  void Add(const char* what) { events->push_back(gameObject().name() + ":" + what); }
};

class EventSystemTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    engine::Screen::SetSize(800, 600);
    engine::SceneManager::CreateScene("Main");
  }

  engine::Canvas* ScreenCanvas(const std::string& name, int sortingOrder) {
    auto* object = engine::SceneObject::Create(name, nullptr, nullptr, true);
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
  }

  // A box with an image, centred at (x, y) in its parent's rectangle, measured from the parent's bottom-left.
  engine::SceneObject* Box(const std::string& name, engine::SceneObject* parent, glm::vec2 centre, glm::vec2 size) {
    auto* object = engine::SceneObject::Create(name, parent, nullptr, true);
    auto* rect = object->rectTransform();
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->anchoredPosition = centre;
    rect->sizeDelta = size;
    object->AddComponent<engine::Image>();
    object->AddComponent<Recorder>()->events = &events_;
    return object;
  }

  void Tap(glm::vec2 at) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, at);
    engine::Input::QueuePointer(engine::PointerPhase::Up, at);
    Frames(1);
  }

  std::string Topmost(glm::vec2 at) {
    const auto hits = engine::EventSystem::RaycastAll(at);
    return hits.empty() ? "" : hits.front().object->name();
  }

  std::vector<std::string> events_;
};

TEST_F(EventSystemTest, ScreenCanvasesHitByOrderSiblingsAndCanvasGroups) {
  engine::Canvas* low = ScreenCanvas("Low", 0);
  engine::Canvas* high = ScreenCanvas("High", 5);
  Box("Back", &low->gameObject(), {100, 100}, {100, 100});
  Box("Front", &low->gameObject(), {120, 100}, {100, 100});
  Box("Overlay", &high->gameObject(), {400, 300}, {100, 100});
  engine::SceneObject* glass = Box("Glass", &high->gameObject(), {700, 500}, {100, 100});
  Frames(1);

  struct Case {
    glm::vec2 at;
    const char* topmost;
  };
  const Case cases[] = {
      {{60, 100}, "Back"},      // only the back box lies here
      {{110, 100}, "Front"},    // both: the later sibling is on top
      {{400, 300}, "Overlay"},  // the higher sorting order
      {{700, 500}, "Glass"},
      {{300, 500}, ""},         // nothing
  };
  for (const Case& c : cases) EXPECT_EQ(Topmost(c.at), c.topmost) << c.at.x << "," << c.at.y;

  // A canvas group that does not block raycasts lets presses through its subtree.
  glass->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  EXPECT_EQ(Topmost({700, 500}), "");
  // Inactive objects are not hit.
  glass->SetActive(false);
  EXPECT_EQ(Topmost({700, 500}), "");

  // Neither is an element whose image is disabled, nor one that is gone; one woken again is hit again.
  engine::SceneObject* front = engine::SceneObject::Find("Front");
  front->GetComponent<engine::Image>()->SetEnabled(false);
  EXPECT_EQ(Topmost({110, 100}), "Back");
  front->GetComponent<engine::Image>()->SetEnabled(true);
  EXPECT_EQ(Topmost({110, 100}), "Front");
  engine::SceneObject::DestroyImmediate(front);
  EXPECT_EQ(Topmost({110, 100}), "Back");
  glass->SetActive(true);
  EXPECT_EQ(Topmost({700, 500}), "");  // its group still lets presses through
}

TEST_F(EventSystemTest, PressReleaseClickAndDragGoToTheHandlersOfTheHitObject) {
  engine::Canvas* canvas = ScreenCanvas("UI", 0);
  engine::SceneObject* button = Box("Button", &canvas->gameObject(), {200, 200}, {100, 60});
  // A label on the button takes the hit; its events go up to the button.
  auto* label = engine::SceneObject::Create("Label", button, nullptr, true);
  label->AddComponent<engine::Text>()->text = "OK";
  Frames(1);

  Tap({200, 200});
  EXPECT_EQ(events_, (std::vector<std::string>{"Button:down", "Button:up", "Button:click"}));

  // Released elsewhere: no click.
  events_.clear();
  engine::Input::QueuePointer(engine::PointerPhase::Down, {200, 200});
  Frames(1);
  engine::Input::QueuePointer(engine::PointerPhase::Up, {600, 500});
  Frames(1);
  EXPECT_EQ(events_, (std::vector<std::string>{"Button:down", "Button:begin-drag", "Button:drag", "Button:up",
                                               "Button:end-drag"}));

  // Moving less than the drag threshold is still a click.
  events_.clear();
  engine::Input::QueuePointer(engine::PointerPhase::Down, {200, 200});
  engine::Input::QueuePointer(engine::PointerPhase::Move, {203, 202});
  engine::Input::QueuePointer(engine::PointerPhase::Up, {204, 202});
  Frames(1);
  EXPECT_EQ(events_, (std::vector<std::string>{"Button:down", "Button:up", "Button:click"}));
}

TEST_F(EventSystemTest, AButtonIsClickedThroughTheEventSystem) {
  engine::Canvas* canvas = ScreenCanvas("UI", 0);
  auto* object = engine::SceneObject::Create("OK", &canvas->gameObject(), nullptr, true);
  object->rectTransform()->sizeDelta = {200, 100};  // centred on the screen
  object->AddComponent<engine::Image>();
  auto* button = object->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Frames(1);
  Tap({400, 300});
  Tap({10, 10});
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  Tap({400, 300});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, WorldCanvasesAreHitAlongTheCameraRayNearestFirstAndAfterScreenCanvases) {
  auto* cameraObject = engine::SceneObject::Create("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  // Two world canvases facing the camera at 2 and 3 units, overlapping in the middle of the view.
  auto makeWorld = [&](const std::string& name, float z, float x) {
    auto* object = engine::SceneObject::Create(name, nullptr, nullptr, true);
    object->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
    object->rectTransform()->sizeDelta = {1.0f, 1.0f};
    object->transform().localPosition = {x, 0.0f, z};
    Box(name + "Button", object, {0.5f, 0.5f}, {1.0f, 1.0f});
    return object;
  };
  makeWorld("Far", 3.0f, 0.0f);
  makeWorld("Near", 2.0f, 0.3f);
  Frames(1);

  const engine::Camera* camera = engine::Camera::main();
  auto screenOf = [&](glm::vec3 p) { return glm::vec2(camera->WorldToScreenPoint(p)); };
  EXPECT_EQ(Topmost(screenOf({0.1f, 0.0f, 2.0f})), "NearButton");  // both lie under this point: nearest first
  EXPECT_EQ(Topmost(screenOf({-0.4f, 0.0f, 3.0f})), "FarButton");
  EXPECT_EQ(Topmost(screenOf({0.0f, 2.0f, 3.0f})), "");

  const auto hits = engine::EventSystem::RaycastAll(screenOf({0.1f, 0.0f, 2.0f}));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].worldPosition.z, 2.0f, 1e-4f);
  EXPECT_LT(hits[0].distance, hits[1].distance);

  // A screen canvas over the same point wins.
  engine::Canvas* overlay = ScreenCanvas("Overlay", 0);
  Box("Dialog", &overlay->gameObject(), {400, 300}, {800, 600});
  EXPECT_EQ(Topmost(screenOf({0.1f, 0.0f, 2.0f})), "Dialog");
}

TEST(RectLayoutTest, AnchoredPositionPlacesTheRectangleInItsParent) {
  engine::Engine::Reset();
  engine::SceneManager::CreateScene("Layout");
  auto* parent = engine::SceneObject::Create("Parent", nullptr, nullptr, true);
  parent->rectTransform()->sizeDelta = {200, 100};
  parent->transform().localPosition = {1000, 0, 0};
  auto* child = engine::SceneObject::Create("Child", parent, nullptr, true);
  auto* rect = child->rectTransform();
  rect->sizeDelta = {20, 10};

  struct Case {
    glm::vec2 anchor, pivot, anchored;
    glm::vec2 expectedCentre;  // world x, y of the child's centre
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 0}},
      {{0, 0}, {0.5f, 0.5f}, {0, 0}, {900, -50}},     // parent's bottom-left corner
      {{1, 1}, {0.5f, 0.5f}, {-10, -5}, {1090, 45}},  // inside the top-right corner
      {{0, 0}, {0, 0}, {0, 0}, {910, -45}},           // pivot at the child's own corner
  };
  for (const Case& c : cases) {
    rect->anchorMin = rect->anchorMax = c.anchor;
    rect->pivot = c.pivot;
    rect->anchoredPosition = c.anchored;
    const auto corners = rect->GetWorldCorners();
    const glm::vec3 centre = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(centre.x, c.expectedCentre.x, 1e-3f);
    EXPECT_NEAR(centre.y, c.expectedCentre.y, 1e-3f);
  }
  // Setting the world position keeps the anchoring: the object lands where it was asked to.
  rect->SetPosition({950, 20, 0});
  EXPECT_NEAR(rect->position().x, 950.0f, 1e-3f);
  EXPECT_NEAR(rect->position().y, 20.0f, 1e-3f);
  engine::Engine::Reset();
}

}  // namespace

namespace {

TEST_F(EventSystemTest, AScreenCanvasWithAReferenceResolutionScalesToTheScreen) {
  // Laid out for 1600x1200 on the 800x600 screen: everything at half size, hits included.
  engine::Canvas* canvas = ScreenCanvas("UI", 0);
  canvas->referenceResolution = {1600, 1200};
  engine::SceneObject* box = Box("Box", &canvas->gameObject(), {1200, 900}, {200, 100});
  EXPECT_EQ(Topmost({600, 450}), "Box");
  EXPECT_EQ(Topmost({660, 450}), "") << "the box reaches 50 screen pixels right of its centre";
  const auto corners = box->rectTransform()->GetWorldCorners();
  EXPECT_NEAR(corners[2].x - corners[0].x, 100.0f, 1e-3f);

  struct Case {
    glm::vec2 screen, reference;
    float match, scale;
  };
  const Case cases[] = {
      {{800, 600}, {0, 0}, 0.5f, 1.0f},         // no reference: screen pixels
      {{540, 960}, {1080, 1920}, 0.5f, 0.5f},   // same shape, half size
      {{1080, 1920}, {1080, 1920}, 0.0f, 1.0f},
      {{720, 1920}, {1080, 1920}, 0.0f, 2.0f / 3.0f},  // matches the width
      {{720, 1920}, {1080, 1920}, 1.0f, 1.0f},         // matches the height
      {{720, 1920}, {1080, 1920}, 0.5f, std::sqrt(2.0f / 3.0f)},
  };
  for (const Case& c : cases) {
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFor(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
  }
}

}  // namespace
