// Physics and drawing together: bodies fall onto a floor, offscreen frames show them resting there.
#include "RenderTestSupport.h"

#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "render/Light.h"
#include "render/ModelRenderer.h"

#include <unistd.h>

namespace render::test {
namespace {

// Physics::Reset runs on both sides of a test because the physics world is reached through static
// calls and would otherwise outlive it. The fixed step of 1/60 s matters to the tests below: each
// of their 1/30 s frames spans two fixed steps, so 120 frames cover 240.
class PhysicsDrawTest : public OffscreenTest {
 protected:
  void SetUp() override {
    OffscreenTest::SetUp();
    physics::RegisterPhysicsTypes();
    physics::Physics::Reset();
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
  }
  void TearDown() override {
    OffscreenTest::TearDown();
    physics::Physics::Reset();
  }
};

TEST_F(PhysicsDrawTest, FallingCratesComeToRestOnTheFloorInTheFrame) {
  const auto dir = TempDir("physics");
  const std::string cube = WriteCube(dir);
  engine::Camera* camera = AddCamera({0.05f, 0.05f, 0.1f, 1}, 50.0f);
  camera->transform().SetPosition({0, 2.5f, -7});
  camera->transform().SetLocalEulerAngles({15, 0, 0});
  auto* sun = engine::SceneObject::Create("Sun");
  sun->transform().SetLocalEulerAngles({40, 20, 0});
  sun->AddComponent<Light>()->intensity = 1.0f;

  auto* floor = engine::SceneObject::Create("Floor");
  floor->transform().localScale = {6, 0.2f, 4};
  floor->AddComponent<ModelRenderer>()->model = cube;
  floor->AddComponent<physics::BoxCollider>();  // a unit box, scaled with its object
  std::vector<engine::SceneObject*> crates;
  for (int i = 0; i < 3; ++i) {
    auto* crate = engine::SceneObject::Create("Crate" + std::to_string(i));
    // The crates start at x = -1.5, 0 and 1.5 and at heights 2, 3 and 4. The turns grow with i, so
    // the first lands flat while the other two come down tilted and have to topple onto a face.
    crate->transform().SetPosition({-1.5f + 1.5f * i, 2.0f + i, 0});
    crate->transform().SetLocalEulerAngles({0, 20.0f * i, 10.0f * i});
    crate->transform().localScale = glm::vec3(0.6f);
    crate->AddComponent<ModelRenderer>()->model = cube;
    crate->AddComponent<engine::Renderer>()->material()->color = {1.0f, 0.25f, 0.1f, 1.0f};
    crate->AddComponent<physics::BoxCollider>();
    crate->AddComponent<physics::Rigidbody>();
    crates.push_back(crate);
  }
  engine::Engine::StepFrames(120, 1.0 / 30);  // four seconds: fallen, tumbled, at rest
  const ImageData frame = Draw();
  for (engine::SceneObject* crate : crates) {
    SCOPED_TRACE(crate->name());
    const glm::vec3 p = crate->transform().position();
    // The floor is 0.2 thick around y = 0, which puts its top at 0.1, and a 0.6 crate lying flat
    // has its centre 0.3 higher. A crate balanced on an edge at 45 degrees would sit near 0.52 and
    // fail.
    EXPECT_NEAR(p.y, 0.1f + 0.3f, 0.05f);  // on the floor's top, a face down
    const glm::vec3 screen = camera->WorldToScreenPoint(p);
    const glm::vec4 pixel = PixelAt(frame, static_cast<int>(screen.x), static_cast<int>(screen.y));
    EXPECT_GT(pixel.r, 0.2f);
    // The crate's colour has four times as much red as green, so asking for twice leaves room for
    // lighting. A grey pixel has about equal parts and fails.
    EXPECT_GT(pixel.r, 2.0f * pixel.g);  // the crate's red, not the grey floor
  }
  std::string error;
  // The checks in the loop are EXPECTs, which do not end the test, so the picture is written even
  // when a crate is out of place.
  ASSERT_TRUE(frame.WritePng((dir / "crates.png").string(), error)) << error;
}

TEST_F(PhysicsDrawTest, ATableOfChildPartsStandsOnItsLegs) {
  // The body carries no collider of its own: its top and legs are children, each a drawn, collided box.
  const auto dir = TempDir("physics-table");
  const std::string cube = WriteCube(dir);
  engine::Camera* camera = AddCamera({0.05f, 0.05f, 0.1f, 1}, 50.0f);
  camera->transform().SetPosition({0, 2.0f, -6});
  camera->transform().SetLocalEulerAngles({10, 0, 0});
  auto* sun = engine::SceneObject::Create("Sun");
  sun->transform().SetLocalEulerAngles({40, 20, 0});
  sun->AddComponent<Light>()->intensity = 1.0f;
  auto* floor = engine::SceneObject::Create("Floor");
  floor->transform().localScale = {6, 0.2f, 4};
  floor->AddComponent<ModelRenderer>()->model = cube;
  floor->AddComponent<physics::BoxCollider>();

  auto* table = engine::SceneObject::Create("Table");
  table->transform().SetPosition({0, 2.5f, 0});
  table->AddComponent<physics::Rigidbody>();
  // Makes one child box under the table, with its place and size given in the table's space. The
  // legs are 1.0 high around y = -0.6, so they run from -1.1 up to -0.1, exactly the underside of
  // the 0.2 thick top.
  auto part = [&](const std::string& name, glm::vec3 at, glm::vec3 size, glm::vec4 colour) {
    auto* o = engine::SceneObject::Create(name, table);
    o->transform().localPosition = at;
    o->transform().localScale = size;
    o->AddComponent<ModelRenderer>()->model = cube;
    o->AddComponent<engine::Renderer>()->material()->color = colour;
    o->AddComponent<physics::BoxCollider>();
    return o;
  };
  const glm::vec4 blue{0.1f, 0.3f, 1.0f, 1.0f}, red{1.0f, 0.25f, 0.1f, 1.0f};
  part("Top", {0, 0, 0}, {2.4f, 0.2f, 1.2f}, blue);
  auto* left = part("LegL", {-1.0f, -0.6f, 0}, {0.2f, 1.0f, 1.0f}, red);
  part("LegR", {1.0f, -0.6f, 0}, {0.2f, 1.0f, 1.0f}, red);
  engine::Engine::StepFrames(120, 1.0 / 30);
  const ImageData frame = Draw();
  std::string error;
  // Written ahead of the checks on position and colour, so a failure there still leaves a picture
  // to look at.
  ASSERT_TRUE(frame.WritePng((dir / "table.png").string(), error)) << error;

  // Legs 1.1 below the body's origin, on the floor's top at 0.1.
  EXPECT_NEAR(table->transform().position().y, 1.2f, 0.05f);
  EXPECT_NEAR(table->transform().position().x, 0.0f, 0.05f);
  auto at = [&](glm::vec3 world) {
    const glm::vec3 screen = camera->WorldToScreenPoint(world);
    return PixelAt(frame, static_cast<int>(screen.x), static_cast<int>(screen.y));
  };
  const glm::vec4 leg = at(left->transform().position());
  EXPECT_GT(leg.r, 2.0f * leg.b);  // a red leg where the left leg stands
  // The top is 1.2 deep, so z = -0.6 is the edge facing the camera, which stands at z = -6.
  const glm::vec4 top = at(table->transform().position() + glm::vec3(0, 0, -0.6f));
  EXPECT_GT(top.b, 2.0f * top.r);  // the blue top's front edge
  // The legs' inner faces are at x = -0.9 and 0.9, and the opening runs from y = 0.1 to 1.1, so
  // this point is in the middle of the gap. Grey passes both checks: 0.3 against 0.65. The added
  // 0.05 keeps the strict comparison true for a black pixel.
  const glm::vec4 under = at({0, 0.6f, -0.6f});
  EXPECT_LT(under.r, 2.0f * under.b + 0.05f);  // between the legs: no leg
  EXPECT_LT(under.b, 2.0f * under.r + 0.05f);  // and no top
}

}  // namespace
}  // namespace render::test
