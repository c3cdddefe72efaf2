/*
 * Checks the physics world from the outside: bodies fall, touch, rest and get pushed, triggers and
 * rays report what they meet, and unusable shapes are left out with one error line. A test builds
 * objects in code, from a scene file or from a bundle, advances time with Frames, then reads
 * transforms, ContactRecorder entries, ray hits or captured log lines. Physics is reached through
 * static calls, so the objects of a test share one world along with its gravity and ignored
 * layers. Frames advances 1/60 s per frame, and the expected heights and counts are worked out
 * from that. Several tests query without stepping first, because rays must see new, moved or
 * reshaped colliders at once.
 */
#include "PhysicsTestSupport.h"

#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "engine/Application.h"
#include "render/ModelRenderer.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using physics::Physics;
using physics::RaycastHit;

namespace {

// Normalizes the direction so that hit distances and length limits come out in world units. The
// direction must not be zero, since glm::normalize divides by its length.
engine::Ray RayFrom(glm::vec3 origin, glm::vec3 direction) {
  engine::Ray r;
  r.origin = origin;
  r.direction = glm::normalize(direction);
  return r;
}

}  // namespace

// Both objects carry a recorder because a touch is reported to each side separately, with the
// other object's name and with normals pointing opposite ways. The ball falls 2 m, which takes
// about 0.64 s or 38 frames, leaving some 80 of the 120 frames for the stay entries.
TEST_F(PhysicsTest, FallingBallTouchesTheFloorWithOneBeginAndOneEnd) {
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
  auto* floorLog = floor->AddComponent<ContactRecorder>();
  auto* ballLog = ball->AddComponent<ContactRecorder>();

  Frames(120);  // two seconds: the ball has landed and rests
  EXPECT_EQ(ballLog->Count("enter", "Floor"), 1);
  EXPECT_EQ(floorLog->Count("enter", "Ball"), 1);
  EXPECT_EQ(ballLog->Count("exit"), 0);
  EXPECT_GT(ballLog->Count("stay"), 10);
  EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.05f);  // resting on the floor's top at 0.5

  // The impact speed: fallen 2 m (less the contact margin) under gravity.
  const ContactRecorder::Entry* enter = ballLog->First("enter");
  ASSERT_NE(enter, nullptr);
  // The square root of 2 * 9.81 * 2 is about 6.26 m/s. The velocity must be the one from before
  // the impact was resolved, as the resting ball has almost none.
  EXPECT_NEAR(glm::length(enter->collision.relativeVelocity), std::sqrt(2 * 9.81f * 2.0f), 0.4f);
  EXPECT_GT(enter->collision.relativeVelocity.y, 0.0f);  // the floor rises towards the falling ball
  ASSERT_FALSE(enter->collision.contacts.empty());
  EXPECT_NEAR(enter->collision.contacts[0].point.y, 0.5f, 0.05f);
  EXPECT_NEAR(enter->collision.contacts[0].normal.y, 1.0f, 1e-3f);  // from the floor towards the ball
  const ContactRecorder::Entry* floorEnter = floorLog->First("enter");
  ASSERT_NE(floorEnter, nullptr);
  ASSERT_FALSE(floorEnter->collision.contacts.empty());
  EXPECT_NEAR(floorEnter->collision.contacts[0].normal.y, -1.0f, 1e-3f);
  // The collision's rigidbody is the other side's body as seen by the listener, so the floor,
  // which has none itself, is handed the ball's.
  EXPECT_EQ(floorEnter->collision.rigidbody.Get(), ball->GetComponent<physics::Rigidbody>());

  // Lifted away by hand: the touch ends, once on each side.
  ball->transform().SetPosition({0, 5, 0});
  // Two frames are far too short for the ball to fall the 4 m back to the floor, so the exit is
  // seen without a new enter.
  Frames(2);
  EXPECT_EQ(ballLog->Count("exit", "Floor"), 1);
  EXPECT_EQ(floorLog->Count("exit", "Ball"), 1);
  // A fall of 4 m takes about 0.9 s, or 54 frames, so the ball is down again well before the 120
  // are over.
  Frames(120);  // falls again: a second touch, a second begin
  EXPECT_EQ(ballLog->Count("enter", "Floor"), 2);
  EXPECT_EQ(ballLog->Count("exit", "Floor"), 1);
  // The pair is counted once, although both of its objects record the touch.
  EXPECT_EQ(Physics::contactPairCount(), 1);
}

// Twelve balls stand in a 4 by 3 grid, 0.9 apart with a diameter of 0.8, so neighbours begin close
// without touching. Each starts 0.6 higher than the one before, so they land one after another.
// Bounces and knocks between balls are allowed; what must hold is the order of events for each
// pair.
TEST_F(PhysicsTest, ManyBodiesGiveExactlyOneBeginAndEndPerPair) {
  Box("Floor", {0, 0, 0}, {20, 1, 20});
  std::vector<ContactRecorder*> logs;
  for (int i = 0; i < 12; ++i) {
    engine::SceneObject* b = Ball("Ball" + std::to_string(i), {(i % 4) * 0.9f - 1.5f, 2.0f + i * 0.6f, (i / 4) * 0.9f}, 0.4f);
    logs.push_back(b->AddComponent<ContactRecorder>());
  }
  Frames(240);
  for (ContactRecorder* log : logs) {
    // Per other object, begins and ends alternate, starting with a begin.
    std::map<std::string, int> open;
    for (const auto& e : log->entries) {
      if (e.what == "enter") {
        // The value before the increment must be 0, so a second enter without an exit between them
        // sees 1 and fails. The map supplies 0 for a name it has not met yet.
        EXPECT_EQ(open[e.other]++, 0) << log->gameObject().name() << " began twice with " << e.other;
      } else if (e.what == "exit") {
        // Decremented before the comparison: an exit after its enter goes from 1 to 0, while an
        // exit without one gives -1 and fails.
        EXPECT_EQ(--open[e.other], 0) << log->gameObject().name() << " ended twice with " << e.other;
      } else if (e.what == "stay") {
        EXPECT_EQ(open[e.other], 1) << log->gameObject().name() << " stayed without a begin with " << e.other;
      }
    }
    // However often a ball bounced, one touch with the floor must still be open at the end. The
    // highest ball starts at 8.6 and needs about 1.25 s of the four seconds to come down.
    EXPECT_EQ(open["Floor"], 1) << log->gameObject().name() << " rests on the floor";
  }
}

// Both balls start at y = 1 with radius 0.5, just on the floor's top at 0.5, so 30 frames are
// enough to get both enters.
TEST_F(PhysicsTest, DisablingOrDestroyingAColliderEndsItsTouchesOnce) {
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject* a = Ball("A", {-2, 1, 0}, 0.5f);
  engine::SceneObject* b = Ball("B", {2, 1, 0}, 0.5f);
  auto* floorLog = floor->AddComponent<ContactRecorder>();
  Frames(30);
  ASSERT_EQ(floorLog->Count("enter"), 2);

  // The two ways a touch can end without the shapes moving apart: A's collider is switched off
  // while its object lives on, B disappears with its whole object. The floor must hear one exit
  // for each.
  a->GetComponent<physics::SphereCollider>()->SetEnabled(false);
  engine::SceneObject::Destroy(b);
  Frames(3);
  EXPECT_EQ(floorLog->Count("exit", "A"), 1);
  EXPECT_EQ(floorLog->Count("exit"), 2);  // B's exit comes with its object gone
  // Another half second shows that the exits are not sent again, and the pair count of 0 that no
  // touch is left behind.
  Frames(30);
  EXPECT_EQ(floorLog->Count("exit"), 2);
  EXPECT_EQ(Physics::contactPairCount(), 0);
}

// The zone spans y = 1.5 to 2.5. The ball of radius 0.25 meets it after falling 1.25 m, around
// frame 30, and is clear after 2.75 m, around frame 45, so the frames between give the stay
// entries and 90 frames carry the ball below zero.
TEST_F(PhysicsTest, TriggerReportsEnterAndExitAndLetsBodiesThrough) {
  engine::SceneObject* zone = Box("Zone", {0, 2, 0}, {4, 1, 4}, true);
  engine::SceneObject* ball = Ball("Ball", {0, 4, 0}, 0.25f);
  auto* zoneLog = zone->AddComponent<ContactRecorder>();
  auto* ballLog = ball->AddComponent<ContactRecorder>();
  Frames(90);  // falls through the zone and on
  EXPECT_LT(ball->transform().position().y, 0.0f);
  EXPECT_EQ(zoneLog->Count("trigger-enter", "Ball"), 1);
  EXPECT_EQ(zoneLog->Count("trigger-exit", "Ball"), 1);
  EXPECT_EQ(ballLog->Count("trigger-enter", "Zone"), 1);
  EXPECT_EQ(ballLog->Count("trigger-exit", "Zone"), 1);
  EXPECT_GT(zoneLog->Count("trigger-stay"), 0);
  // A trigger must use only the trigger events; a plain enter or exit here would mean the zone was
  // also treated as solid.
  EXPECT_EQ(zoneLog->Count("enter") + zoneLog->Count("exit") + ballLog->Count("enter"), 0);
}

TEST_F(PhysicsTest, StaticTriggerSeesStaticCollidersMovedThroughIt) {
  // Objects moved by animation or tracking carry no body; a trigger still notices them.
  engine::SceneObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true);
  engine::SceneObject* anchor = Box("Anchor", {5, 0, 0}, {0.2f, 0.2f, 0.2f});
  auto* zoneLog = zone->AddComponent<ContactRecorder>();
  Frames(5);
  EXPECT_EQ(zoneLog->Count("trigger-enter"), 0);
  // Placed in one jump, not swept: the anchor now spans x = 0.1 to 0.3, inside the zone's -0.5 to
  // 0.5. The next jump puts it on the far side, clear of the zone again.
  anchor->transform().SetPosition({0.2f, 0, 0});
  Frames(3);
  EXPECT_EQ(zoneLog->Count("trigger-enter", "Anchor"), 1);
  anchor->transform().SetPosition({-5, 0, 0});
  Frames(3);
  EXPECT_EQ(zoneLog->Count("trigger-exit", "Anchor"), 1);
}

// The boxes are created as Far, Near, Middle so that creation order cannot pass for order by
// distance. In front of them stand a trigger and a box on layer 8, both closer to the ray's start,
// which makes each filter change the answer.
TEST_F(PhysicsTest, RaysFindTheNearestColliderFirst) {
  Box("Far", {0, 0, 10}, {1, 1, 1});
  Box("Near", {0, 0, 4}, {1, 1, 1});
  Box("Middle", {0, 0, 7}, {1, 1, 1});
  engine::SceneObject* trigger = Box("Trigger", {0, 0, 2}, {1, 1, 1}, true);
  engine::SceneObject* hidden = Box("Hidden", {0, 0, 1}, {1, 1, 1});
  hidden->layer = 8;
  const engine::Ray ray = RayFrom({0, 0, -5}, {0, 0, 1});
  // Clears bit 8 and keeps the other default layers, so Hidden is skipped while the boxes on their
  // own layers still count.
  const int withoutLayer8 = physics::kDefaultRaycastLayers & ~(1 << 8);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit, physics::kInfinity, withoutLayer8, false));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
  // Near is a unit box at z = 4, so its front face is at 3.5, which is 8.5 from the start at -5.
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 3.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  // With triggers let in, the zone at z = 2 comes first; the default mask after it also brings
  // back layer 8, and then Hidden at z = 1 is the nearest.
  ASSERT_TRUE(Physics::Raycast(ray, hit, physics::kInfinity, withoutLayer8, true));
  EXPECT_EQ(hit.gameObject(), trigger);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.gameObject(), hidden);

  const std::vector<RaycastHit> all = Physics::RaycastAll(ray, physics::kInfinity, withoutLayer8, false);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].gameObject()->name(), "Near");
  EXPECT_EQ(all[1].gameObject()->name(), "Middle");
  EXPECT_EQ(all[2].gameObject()->name(), "Far");

  // A length of 5 from z = -5 ends at z = 0, while Near begins at 3.5.
  EXPECT_FALSE(Physics::Raycast(ray, hit, 5.0f, withoutLayer8, false));  // stops short of Near
  EXPECT_FALSE(Physics::Raycast(RayFrom({0, 5, -5}, {0, 0, 1}), hit));  // passes above everything

  // A sphere swept beside the boxes catches their edge; a thin ray there misses.
  const engine::Ray beside = RayFrom({0.8f, 0, -5}, {0, 0, 1});
  // The ray runs at x = 0.8 and the boxes end at x = 0.5. The gap of 0.3 is missed by a ray but is
  // less than the sphere's radius of 0.5.
  EXPECT_FALSE(Physics::Raycast(beside, hit, physics::kInfinity, withoutLayer8, false));
  ASSERT_TRUE(Physics::SphereCast(beside, 0.5f, hit, physics::kInfinity, withoutLayer8, false));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
}

// No frame is stepped after the page moves, so the queries themselves have to pick up the new
// transforms. Only the parent changes; the collider's own object is never touched.
TEST_F(PhysicsTest, CollidersFollowTheirMovedParent) {
  auto* page = engine::SceneObject::Create("Page");
  auto* model = engine::SceneObject::Create("Model", page);
  model->transform().localPosition = {0, 0, 1};
  model->AddComponent<physics::SphereCollider>()->radius = 0.5f;
  Frames(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({0, 0, -5}, {0, 0, 1}), hit));
  // The sphere's centre is at z = 1 and its front at 0.5, so the ray from -5 travels 5.5.
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);

  // Tracking moves and turns the page between frames; queries see the new place at once.
  page->transform().SetPosition({3, 0, 0});
  page->transform().SetRotation(engine::EulerToQuat({0, 90, 0}));  // the model now sits at x = 4
  EXPECT_FALSE(Physics::Raycast(RayFrom({0, 0, -5}, {0, 0, 1}), hit));
  ASSERT_TRUE(Physics::Raycast(RayFrom({4, 0, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.gameObject(), model);
  // The turn carries the model's offset from z onto x, which leaves its centre at z = 0 and its
  // front at -0.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  // Scaling the page scales the shape.
  page->transform().localScale = glm::vec3(2.0f);
  // Doubling the page doubles both the offset and the radius: the centre moves to x = 3 + 2 = 5
  // and the front to z = -1, so the distance is 5 - 1 = 4.
  ASSERT_TRUE(Physics::Raycast(RayFrom({5, 0, -5}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  engine::SceneObject* pusher = Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1});
  pusher->AddComponent<physics::Rigidbody>()->isKinematic = true;
  engine::SceneObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate->AddComponent<physics::Rigidbody>();
  auto* crateLog = crate->AddComponent<ContactRecorder>();
  Frames(10);
  // Moves the pusher 0.05 per frame, about 3 m/s, with one step for each move so that the crate is
  // pushed along and not jumped over. The faces meet when the pusher reaches x = -1, at i = 40,
  // and the last move, i = 59, ends at -0.05.
  for (int i = 0; i < 60; ++i) {
    pusher->transform().SetPosition({-3 + i * 0.05f, 0.5f, 0});
    Frames(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, -0.05f, 1e-4f);  // the kinematic body stays where it is put
  // The pusher's front face ends at x = 0.45, so a crate ahead of it has its centre near 0.95 or
  // further.
  EXPECT_GT(crate->transform().position().x, 0.5f);  // pushed along
  EXPECT_EQ(crateLog->Count("enter", "Pusher"), 1);
}

// The pair is set as (9, 10) and read back as (10, 9), because the setting must hold in either
// order. Without the floor's resistance the ghost falls about 4.9 m in one second, well past y =
// -1, and neither side's touch may be recorded.
TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  floor->layer = 9;
  engine::SceneObject* ghost = Ball("Ghost", {0, 2, 0}, 0.5f);
  ghost->layer = 10;
  Physics::IgnoreLayerCollision(9, 10);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 9));
  auto* log = ghost->AddComponent<ContactRecorder>();
  Frames(60);
  EXPECT_LT(ghost->transform().position().y, -1.0f);
  EXPECT_TRUE(log->entries.empty());
}

// Gravity and drag are taken away so that velocities stay constant and positions follow by hand: 1
// m/s for 60 frames gives 1 m.
TEST_F(PhysicsTest, ForcesVelocitiesAndSleep) {
  Physics::SetGravity({0, 0, 0});
  engine::SceneObject* ball = Ball("Ball", {0, 0, 0}, 0.5f);
  auto* body = ball->GetComponent<physics::Rigidbody>();
  body->drag = 0.0f;
  body->SetVelocity({1, 0, 0});
  Frames(60);
  EXPECT_NEAR(ball->transform().position().x, 1.0f, 0.02f);
  EXPECT_NEAR(body->velocity().x, 1.0f, 1e-3f);
  // VelocityChange adds to the velocity directly, whatever the mass, so z must read 2 and still do
  // so half a second later.
  body->AddForce({0, 0, 2}, physics::ForceMode::VelocityChange);
  Frames(30);
  EXPECT_NEAR(body->velocity().z, 2.0f, 1e-3f);
  body->Sleep();
  Frames(2);
  EXPECT_TRUE(body->IsSleeping());
  const glm::vec3 still = ball->transform().position();
  Frames(30);
  EXPECT_NEAR(glm::distance(ball->transform().position(), still), 0.0f, 1e-5f);
  // By now the ball is near x = 1.5, z = 1, so a blast centred at x = -1 pushes it towards
  // positive x. The impulse must also wake the sleeping body.
  body->AddExplosionForce(5.0f, {-1, 0, 1.5f}, 10.0f, physics::ForceMode::Impulse);
  Frames(2);
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_GT(body->velocity().x, 0.0f);

  // A NaN is refused with one line and the body flies on.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  body->SetVelocity({nan, 0, 0});
  body->AddForce({0, nan, 0});
  Frames(2);
  EXPECT_TRUE(std::isfinite(ball->transform().position().x));
  EXPECT_EQ(log_.Count("Rigidbody on 'Ball': SetVelocity with (nan, 0.000000, 0.000000) is not a finite vector; ignored"), 1u);
  EXPECT_EQ(log_.Count("Rigidbody on 'Ball': AddForce with (0.000000, nan, 0.000000) is not a finite vector; ignored"), 1u);
}

// The index order makes both triangles face up. The ray is cast before any step, so a mesh set in
// code must be ready for queries at once; the ball then shows that the same surface also holds a
// body, at its radius of 0.5 above y = 0.
TEST_F(PhysicsTest, MeshColliderFromTrianglesInCode) {
  auto* ground = engine::SceneObject::Create("Ground");
  auto* mesh = ground->AddComponent<physics::MeshCollider>();
  mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({1, 3, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.gameObject(), ground);
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
  engine::SceneObject* ball = Ball("Ball", {0, 2, 0}, 0.5f);
  Frames(90);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.06f);
}

// The height of 2 includes the rounded ends: with the centre at y = 1 the top is at 2, not 2.25.
// Laid along x, the same capsule reaches 1 to each side of the centre, so the side ray stops at x
// = -1 and no longer at the radius of 0.25. The new direction is seen without a step.
TEST_F(PhysicsTest, CapsuleStandsOnItsAxis) {
  auto* pole = engine::SceneObject::Create("Pole");
  auto* capsule = pole->AddComponent<physics::CapsuleCollider>();
  capsule->radius = 0.25f;
  capsule->height = 2.0f;
  capsule->center = {0, 1, 0};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({0, 5, 0}, {0, -1, 0}), hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 5e-3f);
  ASSERT_TRUE(Physics::Raycast(RayFrom({-5, 1, 0}, {1, 0, 0}), hit));
  EXPECT_NEAR(hit.point.x, -0.25f, 5e-3f);  // Bullet meets rounded shapes to within its tolerance
  capsule->direction = 0;  // lying along x now
  ASSERT_TRUE(Physics::Raycast(RayFrom({-5, 1, 0}, {1, 0, 0}), hit));
  EXPECT_NEAR(hit.point.x, -1.0f, 5e-3f);
}

TEST_F(PhysicsTest, BadShapesAreReportedOnceAndLeftOut) {
  // One broken setup: make puts it on a fresh object called name, and fragment is text that the
  // log must then contain. The name has to match the one inside the fragment, since the messages
  // quote the object.
  struct Case {
    const char* name;
    std::function<void(engine::SceneObject&)> make;
    const char* fragment;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Covers sizes, radius, axis, mesh data, the body's mass and the object's own position.
  // MissingModel checks only the start of its message, so the reason that follows may be worded
  // freely.
  const std::vector<Case> cases = {
      {"NanBox", [nan](engine::SceneObject& o) { o.AddComponent<physics::BoxCollider>()->size = {1, nan, 1}; },
       "BoxCollider on 'NanBox': size (1, nan, 1) must be finite and not negative; the collider is left out"},
      {"NegativeBall", [](engine::SceneObject& o) { o.AddComponent<physics::SphereCollider>()->radius = -1.0f; },
       "SphereCollider on 'NegativeBall': radius -1.000000 must be a finite number above 0"},
      {"OddCapsule", [](engine::SceneObject& o) { o.AddComponent<physics::CapsuleCollider>()->direction = 5; },
       "CapsuleCollider on 'OddCapsule': direction 5 must be 0 (x), 1 (y) or 2 (z)"},
      {"NoMesh", [](engine::SceneObject& o) { o.AddComponent<physics::MeshCollider>(); },
       "MeshCollider on 'NoMesh': no mesh: neither a model nor a ModelRenderer's model is set"},
      {"MissingModel", [](engine::SceneObject& o) { o.AddComponent<physics::MeshCollider>()->model = "models/None.glb"; },
       "MeshCollider on 'MissingModel': "},
      {"BadIndex", [](engine::SceneObject& o) { o.AddComponent<physics::MeshCollider>()->SetMesh({{0, 0, 0}}, {0, 1, 2}); },
       "MeshCollider on 'BadIndex': the mesh has an index beyond its 1 vertices"},
      {"Weightless",
       [](engine::SceneObject& o) {
         o.AddComponent<physics::BoxCollider>();
         o.AddComponent<physics::Rigidbody>()->mass = 0.0f;
       },
       "BoxCollider on 'Weightless': the Rigidbody's mass 0.000000 must be a finite number above 0"},
      {"NanPlace",
       [nan](engine::SceneObject& o) {
         o.transform().localPosition = {nan, 0, 0};
         o.AddComponent<physics::BoxCollider>();
       },
       "BoxCollider on 'NanPlace': its object's position or rotation is not a finite number; the collider is left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Objects from earlier cases stay in the scene while the log starts empty, so a count of one
    // also shows that none of them is reported again.
    log_.Clear();
    auto* o = engine::SceneObject::Create(c.name);
    c.make(*o);
    Ball("Visitor", {0, 0, 0}, 0.3f);  // something that would touch it
    Frames(5);
    int lines = 0;
    // Adds 1 for each line at Error level and 0 for others. Five frames were stepped, so a report
    // repeated on each step would be counted here.
    for (const auto& line : log_.Lines()) lines += line.level == engine::LogLevel::Error;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log_.ContainsFragment(c.fragment)) << (log_.Texts().empty() ? "" : log_.Texts().front());
    // Looked up through the base type, which lets one check serve the box, sphere, capsule and
    // mesh cases.
    auto* collider = o->GetComponent<physics::Collider>();
    EXPECT_FALSE(collider->inWorld());
    RaycastHit hit;
    // The result is ignored on purpose, as a visitor may or may not be in the way; the query only
    // has to come through with the broken collider present.
    Physics::Raycast(RayFrom({0, 0, -5}, {0, 0, 1}), hit);  // queries still work
  }
}

// Setting the field is all it takes: the next frame notices the new size and adds the collider,
// with no call to re-enable it. The message still counts once after the two frames spent broken.
TEST_F(PhysicsTest, MendedShapeJoinsTheWorld) {
  auto* o = engine::SceneObject::Create("Box");
  auto* box = o->AddComponent<physics::BoxCollider>();
  box->size = {-1, 1, 1};
  Frames(2);
  EXPECT_FALSE(box->inWorld());
  box->size = {1, 1, 1};
  Frames(1);
  EXPECT_TRUE(box->inWorld());
  EXPECT_EQ(log_.Count("BoxCollider on 'Box': size (-1, 1, 1) must be finite and not negative; the collider is left out"), 1u);
}

TEST_F(PhysicsTest, SceneFilesNameThePhysicsComponents) {
  // Answers for the scene name P alone and returns nullopt for others. The scene uses every
  // collider type with its fields, so a name the loader does not know would show up in the checks
  // that follow.
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != "P") return std::nullopt;
    return engine::SceneSource{"scenes/P.scene.json", R"({"objects": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Crate", "position": [0, 3, 0], "layer": 0, "components": [
        {"type": "BoxCollider", "center": [0, 0.5, 0], "isTrigger": false, "friction": 0.8, "bounciness": 0.1},
        {"type": "Rigidbody", "mass": 2, "useGravity": true, "isKinematic": false, "drag": 0.1}]},
      {"name": "Pole", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 2}]},
      {"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.3, "isTrigger": true}]},
      {"name": "Ground", "components": [{"type": "MeshCollider", "convex": true}]}]})"};
  });
  std::string error;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("P", engine::LoadSceneMode::Single, &error), nullptr) << error;
  // The crate falls 2.5 m, about 43 frames. Pole and Ball sit at the origin with radii 0.2 and
  // 0.3, inside the floor's half height of 0.5, so they do not hold the crate up.
  Frames(120);
  engine::SceneObject* crate = engine::SceneObject::Find("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);  // its box sits 0.5 above its origin, on the floor's top
  EXPECT_EQ(crate->GetComponent<physics::Rigidbody>()->mass, 2.0f);
  // Ground names no model and has no renderer, so it is reported and left out while the other
  // objects of the scene work as usual.
  EXPECT_TRUE(log_.ContainsFragment("MeshCollider on 'Ground': no mesh"));
}

namespace {

// A 10 x 10 square at y = 0 (two triangles) as a .gltf with its .bin beside it.
std::string WriteSquareModel(const std::filesystem::path& dir) {
  // The sizes in the JSON must match the arrays: 12 floats are 48 bytes, 6 two-byte indices are
  // 12, together the 60 of the buffer, with the indices starting at offset 48. Change one and the
  // others have to follow.
  std::filesystem::create_directories(dir);
  const float pos[] = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
  const uint16_t idx[] = {0, 2, 1, 0, 3, 2};
  std::ofstream bin(dir / "square.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(pos), sizeof pos);
  bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
  // Closing flushes the data to disk before anything can open the model. The .gltf stream is a
  // temporary and closes at the end of its own statement.
  bin.close();
  std::ofstream(dir / "square.gltf") << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"mesh":0,"name":"Square","translation":[0,1,0]}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "buffers":[{"uri":"square.bin","byteLength":60}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-5,0,-5],"max":[5,0,5]},
                 {"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
  return (dir / "square.gltf").string();
}

}  // namespace

TEST_F(PhysicsTest, MeshColliderReadsItsModelOrTheRenderersModel) {
  // The process id keeps runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-physics-mesh-" + std::to_string(::getpid()));
  const std::string square = WriteSquareModel(dir);
  auto* named = engine::SceneObject::Create("Named");
  named->AddComponent<physics::MeshCollider>()->model = square;
  auto* drawn = engine::SceneObject::Create("Drawn");
  // The square reaches 5 to each side, so this one covers x = 15 to 25 and the first -5 to 5. Each
  // ray can meet only one of them, which tells the model named on the collider from the one taken
  // from the renderer.
  drawn->transform().SetPosition({20, 0, 0});
  drawn->AddComponent<render::ModelRenderer>()->model = square;
  drawn->AddComponent<physics::MeshCollider>();

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({1, 5, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.gameObject(), named);
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);  // the node lifts the square by one
  ASSERT_TRUE(Physics::Raycast(RayFrom({21, 5, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.gameObject(), drawn);
  // The message after the check is evaluated only on failure, when there is at least one text, so
  // front() is never called on an empty list.
  EXPECT_TRUE(log_.Texts().empty()) << log_.Texts().front();
  std::filesystem::remove_all(dir);
}

// Ground's model exists only in the bundle and Crate's only among the packaged assets, so the two
// rays together show that both places are searched. No frame is stepped, which means the hits rest
// on what the colliders read while the scene loaded.
TEST_F(PhysicsTest, MeshColliderInABundlesSceneReadsTheBundlesModelThenThePackagedOnes) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("catalive-physics-bundle-" + std::to_string(::getpid()));
  fs::remove_all(root);
  WriteSquareModel(root / "model");
  // Reads a whole file in binary mode, so the bytes packed into the bundle are the bytes on disk.
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The bundle holds the square; the cube is one of the packaged primitives.
  const std::string scene = R"({"objects": [
    {"name": "Ground", "components": [{"type": "MeshCollider", "model": "models/square.gltf"}]},
    {"name": "Crate", "position": [20, 0, 0],
     "components": [{"type": "MeshCollider", "model": "models/primitives/Cube.glb", "convex": true}]}]})";
  // The archive paths have to agree with each other: bundle.json lists the scene and assets by
  // them, the scene names models/square.gltf, and that file refers to square.bin beside it.
  const std::vector<engine::BundleEntry> entries = {
      {"bundle.json", R"({"name": "ground", "formatVersion": 1, "scenes": ["scenes/Ground.scene.json"],
                          "assets": ["models/square.gltf", "models/square.bin"]})"},
      {"scenes/Ground.scene.json", scene},
      {"models/square.gltf", read(root / "model" / "square.gltf")},
      {"models/square.bin", read(root / "model" / "square.bin")}};
  const std::string packed = (root / "ground.pak3d").string();
  std::string error;
  ASSERT_TRUE(engine::BundleWriter::WriteArchive(packed, entries, error)) << error;
  // Kept so it can be put back at the end; the path is static and would otherwise carry over into
  // later tests.
  const std::string assets = engine::Application::streamingAssetsPath();
  engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/assets");
  engine::AssetBundle::SetUnpackRoot((root / "unpack").string());
  auto bundle = engine::AssetBundle::LoadFromFile(packed, error);
  ASSERT_TRUE(bundle) << error;
  std::string why;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("Ground", engine::LoadSceneMode::Additive, &why), nullptr) << why;
  bundle->Unload();  // its files are gone before the first step; the collider read its model on waking

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({1, 5, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Ground");
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);  // the bundle's square, lifted by its node
  ASSERT_TRUE(Physics::Raycast(RayFrom({20, 5, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Crate");
  // Loose bounds around the cube's top: the check is that the packaged model was found and hit,
  // not what its exact size is.
  EXPECT_GT(hit.point.y, 0.0f);
  EXPECT_LT(hit.point.y, 2.0f);
  EXPECT_TRUE(log_.Texts().empty()) << log_.Texts().front();

  engine::AssetBundle::SetUnpackRoot({});
  engine::Application::SetStreamingAssetsPath(assets);
  fs::remove_all(root);
}

TEST_F(PhysicsTest, ReshapingATouchingColliderKeepsItsTouchUnbroken) {
  // A scale tween or a trigger turned solid rebuilds the shape; the touch goes on without a new begin.
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject* crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
  crate->AddComponent<physics::Rigidbody>();
  auto* log = floor->AddComponent<ContactRecorder>();
  Frames(30);
  ASSERT_EQ(log->Count("enter", "Crate"), 1);
  // The scale grows from 1.00 to 1.29, with a step after each change so that every size reaches
  // the world. The crate grows about its centre and so presses into the floor, which means the
  // shapes never part and an exit could come only from the rebuild itself.
  for (int i = 0; i < 30; ++i) {
    crate->transform().localScale = glm::vec3(1.0f + 0.01f * static_cast<float>(i));
    Frames(1);
  }
  EXPECT_EQ(log->Count("enter", "Crate"), 1);
  EXPECT_EQ(log->Count("exit", "Crate"), 0);
}

// The lid spans 0.5 to 0.7 above the crate's centre and is 0.1 wider on each side than the box.
// With the crate resting at y = 1 the lid's top is at 1.7, and a ray down at x = 0.55 passes
// beside the box but meets the lid.
TEST_F(PhysicsTest, ABodyWithTwoCollidersRestsOnEitherAndRaysNameThePartHit) {
  Box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
  auto* lid = crate->AddComponent<physics::BoxCollider>();
  lid->size = {1.2f, 0.2f, 1.2f};
  lid->center = {0, 0.6f, 0};
  crate->AddComponent<physics::Rigidbody>();
  Frames(120);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.05f);  // resting on its first box
  EXPECT_NEAR(crate->transform().position().x, 0.0f, 0.05f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({0.55f, 5, 0}, {0, -1, 0}), hit));  // beside the box, on the lid
  // Compares the collider, not the object, because box and lid sit on the same object and only the
  // collider tells them apart.
  EXPECT_EQ(hit.Get(), lid);
  EXPECT_NEAR(hit.point.y, 1.7f, 0.06f);
  EXPECT_EQ(Physics::colliderCount(), 3);
}

namespace {

// A cart: a flat box body with two legs on child objects, each leg a box collider without a body.
struct Cart {
  engine::SceneObject* body = nullptr;
  engine::SceneObject* legA = nullptr;
  engine::SceneObject* legB = nullptr;
};

Cart MakeCart(glm::vec3 position) {
  Cart cart;
  cart.body = engine::SceneObject::Create("Cart");
  cart.body->transform().SetPosition(position);
  cart.body->AddComponent<physics::BoxCollider>()->size = {1.0f, 0.2f, 1.0f};
  cart.body->AddComponent<physics::Rigidbody>();
  for (int i = 0; i < 2; ++i) {
    auto* leg = engine::SceneObject::Create(i == 0 ? "LegA" : "LegB", cart.body);
    leg->transform().localPosition = {i == 0 ? -0.4f : 0.4f, -0.5f, 0.0f};
    leg->AddComponent<physics::BoxCollider>()->size = {0.2f, 0.6f, 1.0f};
    (i == 0 ? cart.legA : cart.legB) = leg;
  }
  return cart;
}

}  // namespace

TEST_F(PhysicsTest, ChildCollidersJoinTheParentsBodyAndContactsNameTheChild) {
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  auto* floorLog = floor->AddComponent<ContactRecorder>();
  const Cart cart = MakeCart({0, 2, 0});
  auto* cartLog = cart.body->AddComponent<ContactRecorder>();
  auto* legLog = cart.legA->AddComponent<ContactRecorder>();
  auto* body = cart.body->GetComponent<physics::Rigidbody>();
  auto* legA = cart.legA->GetComponent<physics::BoxCollider>();
  auto* legB = cart.legB->GetComponent<physics::BoxCollider>();
  // Holds before the first frame, so a child finds its parent's body without a step.
  EXPECT_EQ(legA->attachedRigidbody(), body);

  Frames(120);
  // Standing on its legs: the floor's top 0.5, legs reaching 0.8 below the body's origin.
  EXPECT_NEAR(cart.body->transform().position().y, 1.3f, 0.05f);
  EXPECT_NEAR(cart.legA->transform().position().x, -0.4f, 0.02f);
  // The floor hears of the collider's own object, one enter for each leg, and none for the cart,
  // whose box hangs clear of the floor.
  EXPECT_EQ(floorLog->Count("enter", "LegA"), 1);
  EXPECT_EQ(floorLog->Count("enter", "LegB"), 1);
  EXPECT_EQ(floorLog->Count("enter", "Cart"), 0);
  EXPECT_EQ(floorLog->Count("exit"), 0);
  const ContactRecorder::Entry* floorEnter = floorLog->First("enter");
  ASSERT_NE(floorEnter, nullptr);
  EXPECT_EQ(floorEnter->collision.rigidbody.Get(), body);  // the leg's body is the cart's
  ASSERT_FALSE(floorEnter->collision.contacts.empty());
  EXPECT_NEAR(floorEnter->collision.contacts[0].point.y, 0.5f, 0.05f);
  EXPECT_NEAR(std::abs(floorEnter->collision.contacts[0].point.x), 0.4f, 0.15f);  // under a leg
  // The body's object hears the touches of all its parts, each leg's object its own.
  EXPECT_EQ(cartLog->Count("enter", "Floor"), 2);
  // The same touch reaches the leg's recorder as well, but only for this leg, so one where the
  // cart counts two.
  EXPECT_EQ(legLog->Count("enter", "Floor"), 1);
  ASSERT_NE(legLog->First("enter"), nullptr);
  EXPECT_EQ(legLog->First("enter")->collision.thisCollider.Get(), legA);
  EXPECT_GT(legLog->Count("stay"), 10);
  EXPECT_EQ(Physics::colliderCount(), 4);

  // Rays name the part they meet: from the side through both legs, from above onto the body's box.
  const std::vector<RaycastHit> side = Physics::RaycastAll(RayFrom({-5, 0.8f, 0}, {1, 0, 0}));
  ASSERT_EQ(side.size(), 2u);
  EXPECT_EQ(side[0].Get(), legA);
  EXPECT_EQ(side[1].Get(), legB);
  EXPECT_NEAR(side[0].point.x, -0.5f, 0.02f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(RayFrom({-0.4f, 5, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.Get(), cart.body->GetComponent<physics::BoxCollider>());
  // With a radius of 0.1 the sweep covers y = 0.7 to 0.9, clear of both the floor and the cart's
  // box, so the first leg is what it meets.
  ASSERT_TRUE(Physics::SphereCast(RayFrom({-5, 0.8f, 0}, {1, 0, 0}), 0.1f, hit));
  EXPECT_EQ(hit.Get(), legA);
  // A leg moved within the body carries its part along at once.
  cart.legA->transform().localPosition = {-0.2f, -0.5f, 0.0f};
  ASSERT_TRUE(Physics::Raycast(RayFrom({-5, 0.8f, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.Get(), legA);
  // The leg's centre is now at -0.2 and half its width is 0.1, so the outer face moves from -0.5
  // to -0.3 without a step.
  EXPECT_NEAR(hit.point.x, -0.3f, 0.02f);
}

TEST_F(PhysicsTest, DisablingOrDestroyingAChildColliderRebuildsItsBody) {
  engine::SceneObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
  auto* floorLog = floor->AddComponent<ContactRecorder>();
  const Cart cart = MakeCart({0, 2, 0});
  auto* cartLog = cart.body->AddComponent<ContactRecorder>();
  Frames(90);
  ASSERT_EQ(floorLog->Count("enter", "LegA"), 1);
  ASSERT_EQ(floorLog->Count("enter", "LegB"), 1);

  // Without its legs the cart drops onto its own box; every touch ends once.
  cart.legA->GetComponent<physics::BoxCollider>()->SetEnabled(false);
  engine::SceneObject::Destroy(cart.legB);
  Frames(120);
  EXPECT_EQ(floorLog->Count("exit", "LegA"), 1);
  EXPECT_EQ(floorLog->Count("exit"), 2);  // LegB's exit comes with its object gone
  EXPECT_EQ(cartLog->Count("exit", "Floor"), 2);
  EXPECT_EQ(floorLog->Count("enter", "Cart"), 1);
  // The floor's top at 0.5 plus half of the box's 0.2 height. The two colliders counted next are
  // the floor and that box.
  EXPECT_NEAR(cart.body->transform().position().y, 0.6f, 0.05f);
  EXPECT_EQ(Physics::colliderCount(), 2);

  // The leg's collider back on: the body stands on it again, a second touch for that leg.
  cart.legA->GetComponent<physics::BoxCollider>()->SetEnabled(true);
  // At y = 0.6 the leg comes back at heights -0.2 to 0.4, wholly inside the floor, so the solver
  // has to push the cart up and out.
  Frames(2);
  EXPECT_EQ(Physics::colliderCount(), 3);
  EXPECT_TRUE(cart.legA->GetComponent<physics::BoxCollider>()->inWorld());
  Frames(120);
  EXPECT_EQ(floorLog->Count("enter", "LegA"), 2);
  // With a single leg at one side the cart can lean, so the check asks only for more than the 0.6
  // it had without legs, not for the full 1.3.
  EXPECT_GT(cart.body->transform().position().y, 0.7f);  // lifted by the leg
}

TEST_F(PhysicsTest, AChildTriggerRidesWithItsBodyAndReportsWhatItMeets) {
  Box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject* post = Box("Post", {3, 1, 0}, {0.2f, 1, 0.2f});
  auto* crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
  // The crate starts just on the floor's top; without gravity it is not pressed down, so friction
  // does not use up the speed it is given later.
  crate->AddComponent<physics::Rigidbody>()->useGravity = false;
  auto* sensor = engine::SceneObject::Create("Sensor", crate);
  sensor->transform().localPosition = {1.5f, 0.3f, 0};  // clear of the floor
  auto* zone = sensor->AddComponent<physics::SphereCollider>();
  zone->radius = 0.5f;
  zone->isTrigger = true;
  auto* sensorLog = sensor->AddComponent<ContactRecorder>();
  auto* postLog = post->AddComponent<ContactRecorder>();
  Frames(5);
  EXPECT_EQ(sensorLog->Count("trigger-enter"), 0);
  // The sensor reaches x = 2.0 and the post begins at 2.9, a gap of 0.9. At 2 m/s the 40 frames
  // carry it up to 1.33, enough to meet the post, while the crate's own front face stays short of
  // it at about 1.83.
  crate->GetComponent<physics::Rigidbody>()->SetVelocity({2, 0, 0});  // the sensor reaches the post
  Frames(40);
  EXPECT_EQ(sensorLog->Count("trigger-enter", "Post"), 1);
  EXPECT_EQ(postLog->Count("trigger-enter", "Sensor"), 1);
  EXPECT_GT(crate->transform().position().x, 0.5f);  // a trigger does not stop its body
  // The child keeps its offset of 1.5 from the body's object, so the trigger moves with the
  // simulated body and has no motion of its own.
  EXPECT_NEAR(sensor->transform().position().x, crate->transform().position().x + 1.5f, 1e-3f);
}
