/*
 * Resets the engine's static state before each test and again after it, and installs a ManualClock
 * so that time moves only by stepped frames; a derived fixture that overrides SetUp has to call
 * this one first.
 */
#pragma once
// A test host: manual clock, clean engine state and a captured log.

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <memory>

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
  }
  void TearDown() override { engine::Engine::Reset(); }

  void Frames(int n, double dt = 1.0 / 60.0) { engine::Engine::StepFrames(n, dt); }

  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
};
