// Concrete events and conditions.

#include "KitTestHost.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "kit/ActivationEvent.h"
#include "kit/AnimationFinishedEvent.h"
#include "kit/AnimationStartedEvent.h"
#include "kit/AnimatorBoleanStateInactiveCondition.h"
#include "kit/AnimatorStateFinishedEvent.h"
#include "kit/BroadcastNameEvent.h"
#include "kit/MultipleEventsTriggeredEvent.h"
#include "kit/ObjectActiveCondition.h"

namespace kittest {
namespace {

// Checks what makes each kind of event fire and what makes each condition true. An event is given
// a counting action on a separate object, so switching the event's own object off leaves the
// counter alone. Several events read their fields when they are enabled, so those tests create the
// object switched off, fill the fields and only then switch it on. Named broadcasts reach
// listeners within the call, so such tests need no frames.
class EventsTest : public KitTest {
 protected:
  // Each call puts its new probe into probe_, so a test with two events has to save the first
  // pointer before making the second.
  template <class E>
  E* EventWithProbe(engine::SceneObject* object) {
    auto* e = Add<E>(object);
    probe_ = Add<ProbeAction>(engine::SceneObject::Create("Actor"));
    e->actions.emplace_back(probe_);
    return e;
  }
  ProbeAction* probe_ = nullptr;
};

TEST_F(EventsTest, ActivationEventFiresOnEveryEnabling) {
  auto* o = engine::SceneObject::Create("Lamp");
  // Off from the start, so adding the event doesn't count as an enabling and the two activations
  // below give exactly 2.
  o->SetActive(false);
  auto* e = EventWithProbe<ActivationEvent>(o);
  (void)e;
  EXPECT_EQ(probe_->executed, 0);
  o->SetActive(true);
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(probe_->executed, 2);
}

TEST_F(EventsTest, AnimationFinishedFiresAtLengthMinusOffsetAndStartedAtItsDelay) {
  Write("animations/Long.clip.json", R"({"length": 3, "curves": []})");
  auto clip = Load<engine::AnimationClip>("animations/Long.clip.json");
  auto* o = engine::SceneObject::Create("Model");
  // The clips must be set before the events are enabled; on an active object, adding the component
  // would already log the missing clip.
  o->SetActive(false);
  auto* player = Add<engine::Animation>(o);
  player->playAutomatically = false;
  player->clip = clip;
  auto* finished = EventWithProbe<AnimationFinishedEvent>(o);
  finished->animationClip = clip;
  finished->timeOffset = 0.5f;
  // Saved here because the next EventWithProbe call replaces probe_ with the probe of the started
  // event.
  ProbeAction* finishedProbe = probe_;
  auto* started = EventWithProbe<AnimationStartedEvent>(o);
  started->animationClip = clip;
  started->delay = 0.2f;
  o->SetActive(true);
  player->Play();
  // 0.2 s after the clip starts, which is just the delay of the started event.
  Frames(2);
  EXPECT_EQ(probe_->executed, 1);
  Frames(22);  // 2.4 s
  EXPECT_EQ(finishedProbe->executed, 0);
  // The finished event is due at length minus offset, 3 - 0.5 = 2.5 s. The frames so far make 2.4
  // s, so this one reaches it.
  Frames(1);
  EXPECT_EQ(finishedProbe->executed, 1);
  // Runs on to 3.5 s, past the real end of the clip, to show that the end doesn't fire the event a
  // second time.
  Frames(10);
  EXPECT_EQ(finishedProbe->executed, 1);
}

// The object is active, so both checks run as the components are added and the lines are there
// without a frame.
TEST_F(EventsTest, AnimationEventsWithoutClipWarnAndStayInert) {
  auto* o = engine::SceneObject::Create("Model");
  Add<AnimationFinishedEvent>(o);
  Add<AnimationStartedEvent>(o);
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
      "AnimationFinishedEvent: No animation clip definied!",
      "AnimationStartedEvent on 'Model': field 'animationClip': no animation clip defined"}));
}

TEST_F(EventsTest, AnimatorStateFinishedEventFiresWhenItsOperationIsCalled) {
  auto* o = engine::SceneObject::Create("Model");
  EventWithProbe<AnimatorStateFinishedEvent>(o);
  // The event is reached through this exact name, so its spelling is part of the contract with
  // whoever sends the message.
  o->SendMessage("OnAnimatiorStateFinished");
  EXPECT_EQ(probe_->executed, 1);
}

TEST_F(EventsTest, BroadcastNameEventListensOnlyWhileEnabled) {
  auto* o = engine::SceneObject::Create("Ear");
  o->SetActive(false);
  auto* e = EventWithProbe<BroadcastNameEvent>(o);
  e->eventName = "Ring";
  o->SetActive(true);
  broadcast::Broadcaster::Broadcast("Ring");
  // Disabling ends the listening and enabling starts it again, so of the three broadcasts the
  // middle one is missed. Nothing is stored for later.
  e->SetEnabled(false);
  broadcast::Broadcaster::Broadcast("Ring");
  e->SetEnabled(true);
  broadcast::Broadcaster::Broadcast("Ring");
  EXPECT_EQ(probe_->executed, 2);
}

// A name is bound to one form, with or without an argument. The listener that takes a text came
// first, so the event, which wants none, is refused with a line in the log.
TEST_F(EventsTest, BroadcastNameEventRefusesANameUsedWithAText) {
  Listen("Ring", true);
  auto* o = engine::SceneObject::Create("Ear");
  o->SetActive(false);
  auto* e = EventWithProbe<BroadcastNameEvent>(o);
  e->eventName = "Ring";
  o->SetActive(true);
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{
      "BroadcastNameEvent on 'Ear': field 'eventName': \"Ring\" is already broadcast with a text argument; it is "
      "heard only without one"});
  // Broadcast in the form already in use, to show that the refused event doesn't hear it either.
  broadcast::Broadcaster::Broadcast("Ring", std::string("Ring"));
  EXPECT_EQ(probe_->executed, 0);
}

// Sets up an event that waits for both "A" and "B". The names must be in place before the object
// is switched on, because listening starts from them.
class AllOfTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    object_ = engine::SceneObject::Create("Gate");
    object_->SetActive(false);
    event_ = EventWithProbe<MultipleEventsTriggeredEvent>(object_);
    event_->receivingEventMessages = {"A", "B"};
    object_->SetActive(true);
  }
  // Sends the name as its own argument, the form in which an event broadcasts its name.
  void Say(const std::string& name) { broadcast::Broadcaster::Broadcast(name, name); }
  engine::SceneObject* object_ = nullptr;
  MultipleEventsTriggeredEvent* event_ = nullptr;
};

TEST_F(AllOfTest, FiresOnceWhenEveryNameWasHeardInAnyOrderThenNeedsThemAgain) {
  Say("A");
  // A repeated name counts once, so two "A"s don't stand in for the missing "B".
  Say("A");
  EXPECT_EQ(probe_->executed, 0);
  Say("B");
  EXPECT_EQ(probe_->executed, 1);
  EXPECT_TRUE(event_->receivedEventMessages.empty());
  // Firing has emptied the list, so this "B" is the first name of a new round, and the "A" after
  // it completes that round.
  Say("B");
  EXPECT_EQ(probe_->executed, 1);
  Say("A");
  EXPECT_EQ(probe_->executed, 2);
}

// Disabling doesn't end the listening here, unlike with BroadcastNameEvent. Only enabling clears
// the list of names heard.
TEST_F(AllOfTest, EnablingForgetsWhatWasHeardButWhileDisabledItStillCountsAndFires) {
  Say("A");
  event_->SetEnabled(false);
  event_->SetEnabled(true);
  // The "A" from before was forgotten on enabling, so "B" stands alone. It stays in the list
  // through the next disabling, which lets the "A" below complete the set.
  Say("B");
  EXPECT_EQ(probe_->executed, 0);
  event_->SetEnabled(false);
  Say("A");
  EXPECT_EQ(probe_->executed, 1);
  // Heard while disabled and then wiped by the enabling, so the last "B" is alone again and the
  // count stays at 1.
  Say("A");
  event_->SetEnabled(true);
  Say("B");
  EXPECT_EQ(probe_->executed, 1);
}

TEST_F(AllOfTest, StopsListeningWhenDestroyed) {
  engine::SceneObject::Destroy(object_);
  // The frame lets the destruction take effect. Since disabling keeps the listener, destruction
  // has to remove it, or broadcasts would call into a component that is gone.
  Frames(1);
  EXPECT_EQ(broadcast::Broadcaster::ListenerCount("A"), 0u);
}

TEST_F(EventsTest, ChainingThroughNamesRunsBeforeTheFirstDispatchReturns) {
  auto* first = engine::SceneObject::Create("First");
  auto* e1 = Add<EventBase>(first);
  e1->eventMessage = "Step1";
  auto* gateObject = engine::SceneObject::Create("Gate");
  gateObject->SetActive(false);
  auto* gate = EventWithProbe<MultipleEventsTriggeredEvent>(gateObject);
  gate->receivingEventMessages = {"Step1"};
  gateObject->SetActive(true);
  // The first event's name completes the gate's list, and the gate runs its probe inside this
  // call; no frame is stepped before the check.
  e1->Dispatch();
  EXPECT_EQ(probe_->executed, 1);
}

TEST_F(EventsTest, ObjectActiveConditionReadsTheObjectsOwnFlag) {
  auto* parent = engine::SceneObject::Create("Parent");
  auto* child = engine::SceneObject::Create("Child", parent);
  auto* c = Add<ObjectActiveCondition>(engine::SceneObject::Create("Checker"));
  c->validationObject = engine::Ref<engine::SceneObject>(child);
  c->validationActiveState = false;
  child->SetActive(false);
  EXPECT_TRUE(c->Validate());
  child->SetActive(true);
  // The child's own flag is still true although its parent is off. The condition reads that flag,
  // so expecting false fails and expecting true succeeds.
  parent->SetActive(false);
  EXPECT_FALSE(c->Validate());
  c->validationActiveState = true;
  EXPECT_TRUE(c->Validate());
  // With no object the answer is false whatever state is expected. It is asked twice because the
  // fault may be logged only once, however often an event checks the condition.
  c->validationObject.Reset();
  EXPECT_FALSE(c->Validate());
  EXPECT_FALSE(c->Validate());
  EXPECT_EQ(log_.Count("ObjectActiveCondition on 'Checker': field 'validationObject': no object set; the condition is "
                       "false"),
            1u);
}

TEST_F(EventsTest, AnimatorBoolConditionIsTrueOnlyWhenEveryParameterIsFalse) {
  Write("animations/Lamp.controller.json", R"({"parameters": [{"name": "On", "type": "bool"}, {"name": "Open", "type": "bool"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
  auto* o = engine::SceneObject::Create("Lamp");
  auto* animator = Add<engine::Animator>(o);
  animator->controller = Load<engine::AnimatorController>("animations/Lamp.controller.json");
  auto* c = Add<AnimatorBoleanStateInactiveCondition>(o);
  // No parameter is listed, so none can be true and the condition holds.
  EXPECT_TRUE(c->Validate());  // empty list
  c->Booleans = {{engine::Ref<engine::Animator>(animator), "On"}, {engine::Ref<engine::Animator>(animator), "Open"}};
  Frames(1);
  EXPECT_TRUE(c->Validate());
  // One true parameter is enough to make the condition false, even though "On" is still false.
  animator->SetBool("Open", true);
  EXPECT_FALSE(c->Validate());
  animator->SetBool("Open", false);
  // The machine has no parameter "Lit". It is read as false, which here lets the condition hold,
  // and the line naming index 2 comes once for two checks.
  c->Booleans.push_back({engine::Ref<engine::Animator>(animator), "Lit"});
  log_.Clear();
  EXPECT_TRUE(c->Validate());
  EXPECT_TRUE(c->Validate());
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{
      "AnimatorBoleanStateInactiveCondition on 'Lamp': field 'Booleans[2]': 'Lit': no such parameter; read as false"});
}

}  // namespace
}  // namespace kittest
