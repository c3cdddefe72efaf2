// The interaction kit's hot paths: events dispatching their action lists, and the tweens' step.
#include "broadcast/Broadcaster.h"
#include "engine/AudioSource.h"
#include "engine/DelayedCalls.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "kit/ActivateAction.h"
#include "kit/EmitParticlesAction.h"
#include "kit/EventBase.h"
#include "kit/KitTypes.h"
#include "kit/MoveToAction.h"
#include "kit/ObjectActiveCondition.h"
#include "kit/PlayAudioClipAction.h"
#include "kit/ScaleToAction.h"
#include "tweening/Tweener.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Raziroradu::Modules::Core;

void Fresh() {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  broadcast::Broadcaster::Reset();
  tweening::Tweener::StopAll();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::RegisterEngineTypes();
  RegisterKitTypes();
}

// range(0) 0: five instant actions per event (move, scale, switch on and off, each guarded by an
// object-active condition on two of them), the events broadcasting a name that one listener hears;
// 1: the sound and particle actions, which schedule delayed calls, plus the frame that runs them.
void DispatchThousandEvents(benchmark::State& state) {
  Fresh();
  const bool delayed = state.range(0) == 1;
  std::vector<EventBase*> events;
  auto* marker = engine::SceneObject::Create("Marker");
  int heard = 0;
  broadcast::Broadcaster::AddListener<const std::string&>("Fired", &heard, [&heard](const std::string&) { ++heard; });
  for (int i = 0; i < 1000; ++i) {
    auto* o = engine::SceneObject::Create("Model");
    auto* e = o->AddComponent<EventBase>();
    auto* cond = o->AddComponent<ObjectActiveCondition>();
    cond->validationObject = engine::Ref<engine::SceneObject>(marker);
    if (!delayed) {
      auto* move = o->AddComponent<MoveToAction>();
      move->targetPosition = {1, 2, 3};
      auto* scale = o->AddComponent<ScaleToAction>();
      scale->targetScale = {2, 2, 2};
      scale->precondition = engine::Ref<ConditionBase>(cond);
      auto* other = engine::SceneObject::Create("Part", o);
      auto* on = o->AddComponent<ActivateAction>();
      on->activateObjects = {engine::Ref<engine::SceneObject>(other)};
      on->deactivateObjects = {engine::Ref<engine::SceneObject>(other)};
      auto* move2 = o->AddComponent<MoveToAction>();
      move2->targetObject = engine::Ref<engine::SceneObject>(other);
      move2->precondition = engine::Ref<ConditionBase>(cond);
      auto* scale2 = o->AddComponent<ScaleToAction>();
      scale2->targetObject = engine::Ref<engine::SceneObject>(other);
      for (ActionBase* a : std::initializer_list<ActionBase*>{move, scale, on, move2, scale2}) e->actions.emplace_back(a);
    } else {
      o->AddComponent<engine::ParticleSystem>();
      auto* source = o->AddComponent<engine::AudioSource>();
      source->clip = std::make_shared<engine::AudioClip>();
      for (int k = 0; k < 3; ++k) e->actions.emplace_back(o->AddComponent<EmitParticlesAction>());
      for (int k = 0; k < 2; ++k) {
        auto* play = o->AddComponent<PlayAudioClipAction>();
        play->audioSource = engine::Ref<engine::AudioSource>(source);
        e->actions.emplace_back(play);
      }
    }
    e->eventMessage = "Fired";
    events.push_back(e);
  }
  engine::Engine::StepFrames(2, 1.0 / 60.0);  // first frames: set-ups done
  for (auto _ : state) {
    for (EventBase* e : events) e->Dispatch();
    if (delayed) engine::Engine::StepFrames(1, 1.0 / 60.0);
  }
  benchmark::DoNotOptimize(heard);
  state.counters["events"] = 1000;
  state.counters["actions"] = 5000;
  Fresh();  // nothing of the scene is left for static destruction
}
BENCHMARK(DispatchThousandEvents)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 2,000 move tweens that never end (ping-pong), stepped by one frame; range(0) 1 puts every object
// under a moved parent, so world positions go through the parent's matrix.
void StepTweens(benchmark::State& state) {
  Fresh();
  engine::SceneObject* parent = nullptr;
  if (state.range(0) == 1) {
    parent = engine::SceneObject::Create("Page");
    parent->transform().SetPosition({0.3f, 0, 1});
    parent->transform().SetLocalEulerAngles({90, 0, 180});
  }
  for (int i = 0; i < 2000; ++i) {
    auto* o = engine::SceneObject::Create("Model", parent);
    tweening::Tweener::MoveTo(*o, tweening::TweenArgs()
                                      .Set("position", glm::vec3(static_cast<float>(i % 7), 1.0f, 2.0f))
                                      .Set("time", 2.0f)
                                      .Set("easetype", tweening::EaseType::EaseInOutCubic)
                                      .Set("looptype", tweening::LoopType::PingPong));
  }
  tweening::Tweener::StepAll(0.016f);
  for (auto _ : state) tweening::Tweener::StepAll(0.016f);
  state.counters["tweens"] = static_cast<double>(tweening::Tweener::Count());
  Fresh();
}
BENCHMARK(StepTweens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
