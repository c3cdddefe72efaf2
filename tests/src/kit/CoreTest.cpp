// The event–condition–action rules every component follows.

#include "KitTestHost.h"
#include "kit/ActivationEvent.h"
#include "kit/EmitParticlesAction.h"

#include "engine/ParticleSystem.h"

namespace kittest {
namespace {

// Checks the rules by which an event runs its actions: condition first, then the actions in list
// order, then the broadcast of its name. The fixture puts one event on one object and three
// counting actions on another, so either side can be switched off without the other. The tests
// call Dispatch and compare the counters, or step frames to watch the per-frame path, which
// follows rules of its own.
class CoreTest : public KitTest {
 protected:
  // An event on "Trigger" with three probe actions on "Actors".
  void SetUp() override {
    KitTest::SetUp();
    trigger_ = engine::SceneObject::Create("Trigger");
    actors_ = engine::SceneObject::Create("Actors");
    event_ = Add<EventBase>(trigger_);
    for (int i = 0; i < 3; ++i) {
      probes_.push_back(Add<ProbeAction>(actors_));
      event_->actions.emplace_back(probes_.back());
    }
    // Lets the probes pass their first frame, so each test starts with set-up done and counters at
    // zero.
    Frames(1);
  }
  // Gives the counters in the order the probes were created, which is also their order in the
  // event's list, so a result of 1, 0, 1 means the middle one was skipped.
  std::vector<int> Executed() const {
    std::vector<int> n;
    for (auto* p : probes_) n.push_back(p->executed);
    return n;
  }

  engine::SceneObject* trigger_ = nullptr;
  engine::SceneObject* actors_ = nullptr;
  EventBase* event_ = nullptr;
  std::vector<ProbeAction*> probes_;
};

TEST_F(CoreTest, ActionsRunInOrderThenTheNameIsBroadcastWithItself) {
  // Listening with true means with a text argument; what is heard is noted as "Name(argument)".
  // The event sends its own name as that argument.
  Listen("Opened", true);
  event_->eventMessage = "Opened";
  event_->actions.insert(event_->actions.begin() + 1, engine::Ref<ActionBase>());  // an empty entry is skipped
  event_->Dispatch();
  EXPECT_EQ(Executed(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(heard_, std::vector<std::string>{"Opened(Opened)"});
}

// The event's condition guards the broadcast too, not just the actions.
TEST_F(CoreTest, FalseEventConditionRunsNothingAndBroadcastsNothing) {
  auto* no = Add<FixedCondition>(trigger_);
  no->answer = false;
  Listen("Opened", true);
  event_->eventMessage = "Opened";
  event_->precondition = engine::Ref<ConditionBase>(no);
  event_->Dispatch();
  EXPECT_EQ(Executed(), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(heard_.empty());
}

TEST_F(CoreTest, FalseActionConditionSkipsOnlyThatAction) {
  auto* no = Add<FixedCondition>(actors_);
  no->answer = false;
  probes_[1]->precondition = engine::Ref<ConditionBase>(no);
  event_->Dispatch();
  EXPECT_EQ(Executed(), (std::vector<int>{1, 0, 1}));
}

// The per-frame path goes straight to the execution and doesn't ask the condition, unlike a run
// started by an event: four frames give four runs although the condition is false.
TEST_F(CoreTest, EveryFrameRunsEachFrameWhateverItsCondition) {
  auto* no = Add<FixedCondition>(actors_);
  no->answer = false;
  probes_[0]->precondition = engine::Ref<ConditionBase>(no);
  probes_[0]->everyFrame = true;
  Frames(4);
  EXPECT_EQ(probes_[0]->executed, 4);
}

TEST_F(CoreTest, InactiveAtFirstFrameStillRunsForEventsButNotPerFrame) {
  auto* late = engine::SceneObject::Create("Late");
  auto* probe = Add<ProbeAction>(late);
  probe->deactivateAtFirstFrame = true;
  probe->everyFrame = true;
  // The probe joins the event's list as well, so the same inactive action can be tried on both
  // paths: three frames give 0 runs, one dispatch gives 1.
  event_->actions.emplace_back(probe);
  Frames(3);
  EXPECT_FALSE(probe->IsActive);
  EXPECT_TRUE(log_.Contains("probe: incomplete"));
  EXPECT_EQ(probe->executed, 0);
  event_->Dispatch();
  EXPECT_EQ(probe->executed, 1);
}

TEST_F(CoreTest, AnEventBeforeTheActionsFirstFrameRunsItsSetUpFirst) {
  auto* later = engine::SceneObject::Create("Later");
  auto* probe = Add<ProbeAction>(later);
  probe->deactivateAtFirstFrame = true;
  EXPECT_FALSE(probe->isSetUp());
  // The object was just created and has seen no frame. Execution has to bring the set-up forward,
  // or the action would work with unchecked fields; the later first frame must then not repeat it.
  probe->ValidateAndExecute();
  EXPECT_TRUE(probe->isSetUp());
  EXPECT_FALSE(probe->IsActive);
  EXPECT_EQ(log_.Count("probe: incomplete"), 1u);
  Frames(2);
  EXPECT_EQ(log_.Count("probe: incomplete"), 1u);  // set up once
}

TEST_F(CoreTest, DeactivationResetsByDefaultAndNothingReplaysOnReactivation) {
  // Opting out is per action: the first probe is reset by the deactivation, this one is not.
  probes_[2]->resetOnDeactivation = false;
  actors_->SetActive(false);
  EXPECT_EQ(probes_[0]->resets, 1);
  EXPECT_EQ(probes_[2]->resets, 0);
  actors_->SetActive(true);
  Frames(1);
  EXPECT_EQ(Executed(), (std::vector<int>{0, 0, 0}));
  probes_[1]->SetEnabled(false);  // disabling the component alone counts too
  // Two resets in all: one from switching the object off above, one from disabling the component
  // here.
  EXPECT_EQ(probes_[1]->resets, 2);
}

TEST_F(CoreTest, TwoExecutionsWithinADelayGiveTwoEffectsAndDeactivationCancelsBoth) {
  auto* fx = engine::SceneObject::Create("Sparks");
  auto* ps = Add<engine::ParticleSystem>(fx);
  auto* emit = Add<EmitParticlesAction>(fx);
  emit->delay = 1.0f;
  Frames(1);
  emit->ValidateAndExecute();
  Frames(3);
  emit->ValidateAndExecute();
  // The executions at 0 s and 0.3 s fall due at 1.0 s and 1.3 s, and the frames reach 1.5 s, so
  // both have had their effect.
  Frames(12);
  EXPECT_EQ(ps->playCount(), 2);

  emit->ValidateAndExecute();
  Frames(3);
  emit->ValidateAndExecute();
  fx->SetActive(false);
  // Switched on again at once, so only the cancelling can keep the two pending starts from
  // happening in the 1.5 s that follow.
  fx->SetActive(true);
  Frames(15);
  EXPECT_EQ(ps->playCount(), 2);
}

TEST_F(CoreTest, EmptyEventMessageBroadcastsNothing) {
  Listen("", true);
  event_->Dispatch();
  EXPECT_TRUE(heard_.empty());
}

// The event broadcasts with an argument while the listener takes none. The clash must end in a
// logged line, not stop the dispatch, and the actions have already run by then.
TEST_F(CoreTest, NameListenedToWithoutArgumentIsNamedInOneLineAfterTheActionsRan) {
  Listen("Opened", false);
  event_->eventMessage = "Opened";
  event_->Dispatch();
  EXPECT_EQ(Executed(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{
      "EventBase on 'Trigger': field 'eventMessage': \"Opened\" is listened to without argument, so it cannot be "
      "broadcast with its name"});
}

TEST_F(CoreTest, AnEventMayDeactivateItsOwnObjectMidList) {
  auto* off = engine::SceneObject::Create("Switch");
  auto* activation = Add<ActivationEvent>(off);
  (void)activation;
  // The middle action switches the event's own object off; the rest of the list still runs.
  class SwitchOff : public ActionBase {
   public:
    engine::SceneObject* target = nullptr;
    void Execute() override { target->SetActive(false); }
  };
  auto* s = Add<SwitchOff>(actors_);
  s->target = trigger_;
  // Placed at index 1, so two probes come after it. They still run, which means the dispatch
  // doesn't check its object again between actions.
  event_->actions.insert(event_->actions.begin() + 1, engine::Ref<ActionBase>(s));
  event_->Dispatch();
  EXPECT_EQ(Executed(), (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(trigger_->activeSelf());
}

}  // namespace
}  // namespace kittest
