// A model's node hierarchy as objects and its own animations played by an Animator, on the windmill
// that scripts/make-test-models.py writes (see there for its nodes and animations).

#include "RenderTestSupport.h"

#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "animation/AnimatorController.h"
#include "render/GltfModel.h"
#include "render/Light.h"
#include "render/ModelRenderer.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace render::test {
namespace {

const std::string kWindmill = std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/render/Windmill.glb";

glm::quat AboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

// The same rotation, whichever sign the quaternion carries.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b, const char* what) {
  // q and -q turn a vector the same way, hence the absolute value. For unit quaternions the dot
  // product is the cosine of half the angle between them, so 1e-4 lets through about 1.6 degrees.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << what;
}

TEST(GltfAnimations, NodesAndAnimationsAreReadInTheEnginesSpace) {
  GltfModel model;
  std::string error;
  ASSERT_TRUE(GltfModel::Load(kWindmill, model, error)) << error;
  // Asserted, not just expected, because the lines below index into the vector; the same goes for
  // parts, animations and curves.
  ASSERT_EQ(model.nodes.size(), 3u);
  EXPECT_EQ(model.nodes[0].path, "Windmill");
  EXPECT_EQ(model.nodes[1].path, "Windmill/Tower");
  EXPECT_EQ(model.nodes[2].path, "Windmill/Rotor");
  EXPECT_EQ(model.nodes[2].parent, 0);
  // z is mirrored: the rotor sits 0.15 in front of the tower, towards -Z.
  EXPECT_NEAR(model.nodes[2].position.z, -0.15f, 1e-6f);
  ASSERT_EQ(model.parts.size(), 2u);
  EXPECT_EQ(model.parts[1].nodeIndex, 2);

  ASSERT_EQ(model.animations.size(), 2u);
  const ModelAnimation* spin = model.FindAnimation("Spin");
  ASSERT_TRUE(spin);
  // Comparing addresses shows that the lookup returns the model's own entry and not a copy. A
  // number is tried as an index, and one beyond the two animations, such as "7" below, gives null.
  EXPECT_EQ(model.FindAnimation("1"), &model.animations[1]) << "by index too";
  EXPECT_FALSE(model.FindAnimation("Missing"));
  EXPECT_FALSE(model.FindAnimation("7"));
  EXPECT_FLOAT_EQ(spin->clip->length(), 2.0f);
  EXPECT_TRUE(spin->clip->loop());
  ASSERT_EQ(spin->clip->curves().size(), 1u);
  // The curve carries the same path as nodes[2]. It starts at the model's root node, so it
  // resolves from the object that holds the model, where AddWindmill puts the Animator.
  EXPECT_EQ(spin->clip->curves()[0].path, "Windmill/Rotor");
  EXPECT_EQ(spin->clip->curves()[0].property, engine::AnimatedProperty::Rotation);

  // Reading only the hierarchy gives the same nodes and clips without geometry.
  GltfModel rig;
  ASSERT_TRUE(GltfModel::Load(kWindmill, rig, error, GltfModel::Parts::Rig)) << error;
  EXPECT_TRUE(rig.meshes.empty());
  EXPECT_EQ(rig.nodes.size(), 3u);
  EXPECT_EQ(rig.animations.size(), 2u);
}

class ModelAnimationTest : public OffscreenTest {
 protected:
  void SetUp() override {
    OffscreenTest::SetUp();
    engine::RegisterAnimationTypes();
    RegisterRenderTypes();
  }

  // The windmill 3 units ahead with its rotor at the frame's centre, played by an animator whose
  // controller has the model's two animations as states.
  engine::Animator* AddWindmill(bool bobFirst = false) {
    mill_ = engine::SceneObject::Create("Mill");
    // Kept inactive while it is put together, so that the model and the controller are both set
    // when SetActive(true) brings the components to life. The node objects exist as soon as that
    // call returns: tests look them up without stepping a frame.
    mill_->SetActive(false);
    // The rotor rests at y = 1 and z = -0.15 in the model, so this offset brings it to y = 0, 2.85
    // units ahead of a camera at the origin.
    mill_->transform().localPosition = {0, -1.0f, 3.0f};
    mill_->AddComponent<ModelRenderer>()->model = kWindmill;
    auto* animator = mill_->AddComponent<engine::Animator>();
    // A clip is named as file#animation, here once by name and once by index to cover both forms.
    // The path goes into the JSON unescaped, so it must not contain a backslash or a quote.
    const std::string spin = R"({"name": "Spin", "clip": ")" + kWindmill + R"(#Spin"})";
    const std::string bob = R"({"name": "Bob", "clip": ")" + kWindmill + R"(#1"})";
    // The layer starts in the state listed first, so bobFirst decides what plays before any call
    // to Play.
    const std::string text =
        R"({"layers": [{"name": "Base", "states": [)" + (bobFirst ? bob + "," + spin : spin + "," + bob) + "]}]}";
    animator->controller = engine::AnimatorController::FromText(text, "Windmill.controller.json");
    EXPECT_TRUE(animator->controller->valid()) << animator->controller->error();
    mill_->SetActive(true);
    return animator;
  }
  // Walks down from mill_ one name at a time. For "Windmill/Rotor" the pieces are [0, 8) and [9,
  // 14); min turns the npos after the last slash into the path's length, and start = 15 then ends
  // the loop. A name that isn't found gives null, and among children of the same name the last one
  // wins.
  engine::SceneObject* Node(const std::string& path) const {
    engine::SceneObject* o = mill_;
    size_t start = 0;
    while (o && start <= path.size()) {
      const size_t end = std::min(path.find('/', start), path.size());
      engine::SceneObject* next = nullptr;
      for (const auto& c : o->children()) {
        if (c->name() == path.substr(start, end - start)) next = c.get();
      }
      o = next;
      start = end + 1;
    }
    return o;
  }
  engine::SceneObject* mill_ = nullptr;
};

TEST_F(ModelAnimationTest, TheNodesBecomeChildObjectsAtTheirRestPlaces) {
  AddWindmill();
  engine::SceneObject* rotor = Node("Windmill/Rotor");
  ASSERT_TRUE(rotor);
  ASSERT_TRUE(Node("Windmill/Tower"));
  EXPECT_NEAR(rotor->transform().localPosition.y, 1.0f, 1e-6f);
  EXPECT_NEAR(rotor->transform().localPosition.z, -0.15f, 1e-6f);
  EXPECT_EQ(mill_->GetComponent<ModelRenderer>()->nodeObjects().size(), 3u);
}

TEST_F(ModelAnimationTest, TheSpinTurnsTheRotorAsTheClockRuns) {
  engine::Animator* animator = AddWindmill();
  engine::SceneObject* rotor = Node("Windmill/Rotor");
  ASSERT_TRUE(rotor);
  // Keys every 0.5 s, 90 degrees apart; between keys the quaternions are joined and normalised.
  const float keys[] = {0, 90, 180, 270, 360};
  // 20 frames of 0.125 s make 2.5 s, more than the clip's 2 s, so the loop's seam is crossed too.
  for (int frame = 0; frame < 20; ++frame) {
    engine::Engine::StepFrames(1, 0.125);
    const engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    ASSERT_TRUE(info.IsName("Spin"));
    // The time comes from the animator itself and not from the frame count, so the pose is checked
    // against the moment it was sampled at. At t = 0.625, k is 1 and f is 0.25; k stops at 3 so
    // that keys[k + 1] stays inside the array.
    const float t = std::fmod(info.normalizedTime * info.length, 2.0f);
    const int k = std::min(static_cast<int>(t / 0.5f), 3);
    const float f = (t - 0.5f * static_cast<float>(k)) / 0.5f;
    glm::quat a = AboutZ(keys[k]), b = AboutZ(keys[k + 1]);
    // Quaternions of opposite sign would be blended the long way round.
    if (glm::dot(a, b) < 0.0f) b = -b;
    const glm::quat expected = glm::normalize(a * (1.0f - f) + b * f);
    ExpectSameRotation(rotor->transform().localRotation, expected, ("at " + std::to_string(t) + " s").c_str());
  }
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f) << "it loops";
}

TEST_F(ModelAnimationTest, StepAndCubicChannelsMoveTheirNodes) {
  engine::Animator* animator = AddWindmill(true);
  animator->speed = 0.0f;  // held, so each pose is sampled at exactly the time asked for
  engine::SceneObject* root = Node("Windmill");
  engine::SceneObject* tower = Node("Windmill/Tower");
  ASSERT_TRUE(root && tower);
  // Play's last argument is a share of the clip's length: 0.5 is 0.5 s in the 1 s Bob, while 0.125
  // is 0.25 s in the 2 s Spin. The pose reaches the objects with the next frame step.
  animator->Play("Bob", 0, 0.5f);  // 0.5 s: the middle key
  engine::Engine::StepFrames(1, 0.125);
  EXPECT_NEAR(root->transform().localPosition.y, 0.5f, 1e-5f);
  EXPECT_NEAR(root->transform().localPosition.z, 1.0f, 1e-5f) << "z mirrored";
  EXPECT_NEAR(tower->transform().localScale.x, 2.0f, 1e-5f);
  animator->Play("Bob", 0, 0.25f);  // 0.25 s: the scale still holds its first key
  engine::Engine::StepFrames(1, 0.125);
  // A linear channel would be at 1.5 here, halfway from 1 to 2.
  EXPECT_NEAR(tower->transform().localScale.x, 1.0f, 1e-5f);
  EXPECT_GT(root->transform().localPosition.y, 0.0f);
  EXPECT_LT(root->transform().localPosition.y, 0.5f);
}

TEST_F(ModelAnimationTest, TheDrawnRotorFollowsItsAnimatedObject) {
  AddCamera({0, 0, 0, 1}, 60.0f);
  engine::SceneObject::Create("Sun")->AddComponent<Light>()->intensity = 1.0f;
  engine::Animator* animator = AddWindmill();
  animator->speed = 0.0f;
  // Half a unit of bar 2.85 units away spans this many pixels from the centre.
  const float arm = 0.5f / 2.85f / std::tan(glm::radians(30.0f)) * (kHeight / 2.0f);
  // The arm is about 36 pixels long. Both samples lie 70% of the way out, one 25 pixels along the
  // axis and the other 18 across and 18 up, so each hits a bar in one pose and the gap between
  // bars in the other.
  const int along = static_cast<int>(arm * 0.7f), diagonal = static_cast<int>(arm * 0.7f / std::sqrt(2.0f));
  // Asks for a hue more than a brightness: a shaded red still passes, while grey or white, with as
  // much green as red, doesn't.
  auto red = [](const glm::vec4& p) { return p.r > 0.15f && p.r > 2.0f * p.g; };

  animator->Play("Spin", 0, 0.0f);  // a "+"
  ImageData frame = Draw();
  EXPECT_TRUE(red(PixelAt(frame, kWidth / 2 + along, kHeight / 2)));
  EXPECT_FALSE(red(PixelAt(frame, kWidth / 2 + diagonal, kHeight / 2 + diagonal)));

  animator->Play("Spin", 0, 0.125f);  // 0.25 s: turned 45 degrees, an "x"
  frame = Draw();
  EXPECT_FALSE(red(PixelAt(frame, kWidth / 2 + along, kHeight / 2)));
  EXPECT_TRUE(red(PixelAt(frame, kWidth / 2 + diagonal, kHeight / 2 + diagonal)));

  // A node switched off takes its part away.
  Node("Windmill/Rotor")->SetActive(false);
  // The pose is still the "x", so the pixel that was red a frame ago must now have lost it.
  frame = Draw();
  EXPECT_FALSE(red(PixelAt(frame, kWidth / 2 + diagonal, kHeight / 2 + diagonal)));
}

TEST_F(ModelAnimationTest, AnAnimationTheModelDoesNotHaveLeavesTheControllerFaulty) {
  const std::string text = R"({"layers": [{"name": "Base", "states": [{"name": "Run", "clip": ")" + kWindmill + R"(#Run"}]}]})";
  // A clip that can't be resolved still yields a controller object; the failure is told through
  // valid() and error().
  const auto controller = engine::AnimatorController::FromText(text, "Broken.controller.json");
  EXPECT_FALSE(controller->valid());
  EXPECT_NE(controller->error().find("has no animation 'Run'"), std::string::npos) << controller->error();
  // The message concerns the file's extension, so it makes no difference that there is no x.fbx.
  const auto noReader = engine::AnimatorController::FromText(
      R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "x.fbx#Run"}]}]})", "Other.controller.json");
  EXPECT_NE(noReader->error().find("no clips can be read from '.fbx' files"), std::string::npos) << noReader->error();
}

}  // namespace
}  // namespace render::test
