/*
 * Steps rotor animations by frames and compares speeds, angles and blur with values worked out by
 * hand. Drone rotors get their speed from a controller on their parent, which eases it and changes
 * state only when the ease is done; blades ease their own speed and fade their blur renderers
 * along with it. A default frame lasts 1/60 s, so frame counts stand for durations, and longer
 * frames are passed where an angle is measured.
 */
#include "ScenarioTestSupport.h"

#include "scenarios/BladeRotation.h"
#include "scenarios/RotorSpeedController.h"
#include "tweening/Tweener.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <numbers>

namespace {

class RotorsTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    tweening::RegisterTweening();
  }
};

TEST_F(RotorsTest, TakeOffRaisesEveryRotorAlongAnEaseOutSineCurve) {
  auto* drone = engine::SceneObject::Create("Drone");
  auto* controller = drone->AddComponent<RotorSpeedController>();
  Rotor_Rotation_Drones* rotors[2];
  // The rotors are children of the drone, and the controller has collected them once the first
  // frame has run.
  for (int i = 0; i < 2; ++i) rotors[i] = engine::SceneObject::Create("Rotor", drone)->AddComponent<Rotor_Rotation_Drones>();
  EXPECT_FLOAT_EQ(rotors[0]->speed, 2.0f);  // a rotor's own default until the controller starts
  Frames(1);
  ASSERT_EQ(controller->rotors().size(), 2u);
  for (auto* r : rotors) EXPECT_FLOAT_EQ(r->speed, 0.0f);

  controller->TakeOff(2.0f);
  for (int step = 1; step <= 4; ++step) {
    Frames(30);  // half a second
    // At step 1 a quarter of the time is gone: 15 × sin(22.5°) is about 5.7, already more than a
    // third of full speed.
    const float expected = 15.0f * std::sin(std::min(step * 0.25f, 1.0f) * std::numbers::pi_v<float> / 2.0f);
    for (auto* r : rotors) EXPECT_NEAR(r->speed, expected, 0.4f) << "at " << step * 0.5f << " s";
    if (step < 4) {
      EXPECT_EQ(controller->currentState(), RotorState::OFF);
    }
  }
  Frames(1);
  EXPECT_EQ(controller->currentState(), RotorState::TAKE_OFF);
  for (auto* r : rotors) EXPECT_FLOAT_EQ(r->speed, 15.0f);

  // From TAKE_OFF to HOVER by a marker (whole seconds).
  drone->SendMessage("Initialize");  // back to OFF at once
  EXPECT_EQ(controller->currentState(), RotorState::OFF);
  controller->Fly(1.0f);
  // One second is 60 frames; the extra one lets the completion set the state.
  Frames(61);
  EXPECT_EQ(controller->currentState(), RotorState::FLYING);
  EXPECT_FLOAT_EQ(rotors[0]->speed, 20.0f);
}

TEST_F(RotorsTest, RotorsTurnBySpeedTimesFrameTimesAHundredDegrees) {
  auto* rotor = engine::SceneObject::Create("Rotor")->AddComponent<Rotor_Rotation_Drones>();
  // Without speed the first frame cannot turn the rotor, so only its start angle is read.
  rotor->speed = 0.0f;
  Frames(1);
  const glm::quat start = rotor->transform().localRotation;  // a random start angle about the vertical
  EXPECT_NEAR(glm::length(glm::vec3(start.x, start.z, 0.0f)), 0.0f, 1e-5f);
  rotor->speed = 1.5f;
  Frames(1, 0.1);  // 1.5 × 0.1 × 100 = 15 degrees
  const float turned = glm::degrees(glm::angle(glm::inverse(start) * rotor->transform().localRotation));
  EXPECT_NEAR(turned, 15.0f, 0.01f);
}

TEST_F(RotorsTest, BladesSpinUpAndFadeTheirBlurInThenStopWhenDisabled) {
  auto* blades = engine::SceneObject::Create("Blades");
  auto* rotation = blades->AddComponent<BladeRotation>();
  auto* blur = engine::SceneObject::Create("Blur", blades)->AddComponent<render::ModelRenderer>();
  rotation->motionBlurRenderers = {blur};
  Frames(1);
  EXPECT_FLOAT_EQ(blur->color.a, 0.0f);
  blades->SendMessage("Activate");
  Frames(90);  // half of the 3 s adaption time, linear
  EXPECT_NEAR(rotation->currentRotorSpeed, 50.0f, 1.0f);
  EXPECT_NEAR(blur->color.a, 0.5f, 0.02f);
  // 190 frames in all are about 3.2 s, past the adaption time, so both values must sit exactly at
  // their ends.
  Frames(100);
  EXPECT_FLOAT_EQ(rotation->currentRotorSpeed, 100.0f);
  EXPECT_FLOAT_EQ(blur->color.a, 1.0f);
  // One frame of 0.1 s at full speed turns the blades by 10 degrees about their axis.
  const glm::quat before = blades->transform().localRotation;
  Frames(1, 0.1);
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * blades->transform().localRotation)), 10.0f, 0.01f);

  rotation->Deactivate();
  // 0.75 s is a quarter of the 3 s, so the speed falls from 100 to 75.
  Frames(45);
  EXPECT_NEAR(rotation->currentRotorSpeed, 75.0f, 1.5f);
  // Disabling in mid-fade drops the speed to zero at once and must also remove the running tween.
  rotation->SetEnabled(false);
  EXPECT_FLOAT_EQ(rotation->currentRotorSpeed, 0.0f);
  EXPECT_EQ(tweening::Tweener::Count(*blades), 0u);
}

}  // namespace
