// Hooks, routines, delayed calls and events that change the engine's state while it walks it:
// objects destroyed or toggled from their own hooks, scenes unloading under their objects' hooks.

#include "EngineTestSupport.h"

#include "engine/Component.h"
#include "engine/DelayedCalls.h"
#include "engine/Event.h"
#include "engine/FieldCodec.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Kept outside the components, so the entries can still be read after the objects that wrote them
// are destroyed.
std::vector<std::string> calls;

// A component whose hooks run whatever the test hands them, once each unless told otherwise.
class Scripted : public engine::Component {
 public:
  std::string id = "s";
  // Each of these is moved out of its member before it runs. A hook that triggers itself again
  // therefore finds nothing to call, and the running function lives in a temporary rather than in
  // the component, which it may destroy. The call is the last thing each hook does, so nothing
  // touches the component afterwards.
  std::function<void(Scripted&)> onDisable, onDestroy, onEnable, update;

  void Pong() { calls.push_back(id + ".Pong"); }
  // Unlike the four above, this one stays in place and runs on every Ping, so it must not destroy
  // the component that holds it.
  std::function<void(Scripted&)> onPing;
  void PingHook() {
    calls.push_back(id + ".Ping");
    if (onPing) onPing(*this);
  }
  // Ties the names that the delayed-call test passes as strings, "Ping" and "Pong", to member
  // functions.
  static void Reflect(engine::TypeBuilder<Scripted>& t) {
    t.Operation("Ping", &Scripted::PingHook).Operation("Pong", &Scripted::Pong);
  }

 protected:
  void OnEnable() override {
    calls.push_back(id + ".OnEnable");
    if (onEnable) std::exchange(onEnable, nullptr)(*this);
  }
  void Update() override {
    calls.push_back(id + ".Update");
    if (update) std::exchange(update, nullptr)(*this);
  }
  void OnDisable() override {
    calls.push_back(id + ".OnDisable");
    if (onDisable) std::exchange(onDisable, nullptr)(*this);
  }
  void OnDestroy() override {
    calls.push_back(id + ".OnDestroy");
    if (onDestroy) std::exchange(onDestroy, nullptr)(*this);
  }
};

// The object takes ownership of the component; the returned pointer is valid only until the
// component or its object is destroyed.
Scripted* Add(engine::SceneObject* object, const std::string& id) {
  auto made = std::make_unique<Scripted>();
  made->id = id;  // before it wakes, so its first hooks carry the id
  return static_cast<Scripted*>(object->AddComponent(std::move(made)));
}

size_t Count(const std::string& call) { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }

class ReentrancyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::TypeRegistry::Register<Scripted>("Scripted");
    calls.clear();
  }
};

TEST_F(ReentrancyTest, ObjectTurnedBackOnFromOnDisableKeepsEveryComponentRunning) {
  auto* object = engine::SceneObject::Create("A");
  auto* first = Add(object, "a");
  Add(object, "b");
  Frames(1);
  // Turns the object on again while SetActive(false) is still going through its components. Both
  // components have to end up enabled, and each updates exactly once in the next frame, neither
  // dropped nor listed twice.
  first->onDisable = [](Scripted& s) { s.gameObject().SetActive(true); };
  calls.clear();
  object->SetActive(false);
  EXPECT_TRUE(object->activeSelf());
  EXPECT_TRUE(first->isActiveAndEnabled());
  // The order of the nested hooks is left open; what counts is the state they end in.
  calls.clear();
  Frames(1);
  EXPECT_EQ(Count("a.Update"), 1u);
  EXPECT_EQ(Count("b.Update"), 1u);
}

TEST_F(ReentrancyTest, ObjectTurnedOffFromOnEnableEndsDisabled) {
  auto* object = engine::SceneObject::Create("A");
  auto* first = Add(object, "a");
  Add(object, "b");
  object->SetActive(false);
  // Set after the object was switched off, so it fires in the SetActive(true) below and not in the
  // first enabling done by Add.
  first->onEnable = [](Scripted& s) { s.gameObject().SetActive(false); };
  calls.clear();
  object->SetActive(true);
  EXPECT_FALSE(object->activeSelf());
  // The counts only have to balance: b may be enabled and then disabled, or never be reached at
  // all.
  EXPECT_EQ(Count("a.OnEnable"), Count("a.OnDisable"));
  EXPECT_EQ(Count("b.OnEnable"), Count("b.OnDisable"));
  calls.clear();
  Frames(1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ReentrancyTest, OnDisableThatDestroysItsOwnObjectAtOnce) {
  auto* root = engine::SceneObject::Create("Root");
  auto* object = engine::SceneObject::Create("A", root);
  auto* s = Add(object, "a");
  Add(object, "b");
  // Switching off the root reaches A through the hierarchy, and A's first component then frees A,
  // together with the second component, while that walk is still under way.
  s->onDisable = [](Scripted& self) { engine::SceneObject::DestroyImmediate(&self.gameObject()); };
  engine::Ref<engine::SceneObject> ref(object);
  root->SetActive(false);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Count("a.OnDestroy"), 1u);
  EXPECT_EQ(Count("b.OnDestroy"), 1u);
  // The root must have let go of the child, or it would keep a pointer to a freed object.
  EXPECT_TRUE(root->children().empty());
}

// Every way a dying child can take its parent with it at once; ASan reports a freed object used
// while its own teardown is still on the stack.
TEST_F(ReentrancyTest, HooksThatDestroyTheirParentAtOnceDuringTeardown) {
  // How the child's end begins: at once, or queued for the end of the frame as a component or as a
  // whole object. The flag in Case picks the hook from which the parent is then destroyed.
  enum class Start { DestroyImmediateChild, DestroyChildComponent, DestroyChildObject };
  struct Case {
    const char* label;
    Start start;
    bool inOnDisable;
  };
  const Case cases[] = {
      {"immediate, OnDestroy", Start::DestroyImmediateChild, false},
      {"immediate, OnDisable", Start::DestroyImmediateChild, true},
      {"component at end of frame, OnDestroy", Start::DestroyChildComponent, false},
      {"object at end of frame, OnDisable", Start::DestroyChildObject, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    calls.clear();
    auto* parent = engine::SceneObject::Create("Parent");
    Add(parent, "p");
    auto* child = engine::SceneObject::Create("Child", parent);
    auto* dying = Add(child, "c");
    Add(child, "c2");
    Add(engine::SceneObject::Create("Sibling", parent), "sib");
    // The parent is looked up inside the hook, so the child must still be attached to it while its
    // own teardown runs.
    auto destroyParent = [](Scripted& s) { engine::SceneObject::DestroyImmediate(s.gameObject().parent()); };
    (c.inOnDisable ? dying->onDisable : dying->onDestroy) = destroyParent;
    engine::Ref<engine::SceneObject> parentRef(parent);
    switch (c.start) {
      case Start::DestroyImmediateChild: engine::SceneObject::DestroyImmediate(child); break;
      case Start::DestroyChildComponent: engine::SceneObject::Destroy(dying); break;
      case Start::DestroyChildObject: engine::SceneObject::Destroy(child); break;
    }
    // The queued cases happen in this frame; in the immediate ones the parent is already gone.
    Frames(1);
    EXPECT_FALSE(parentRef);
    // The child's teardown and the parent's both lead to c and c2, yet each component may get
    // OnDestroy only once. The sibling goes with the parent.
    for (const char* id : {"p", "c", "c2", "sib"}) EXPECT_EQ(Count(std::string(id) + ".OnDestroy"), 1u) << id;
  }
}

TEST_F(ReentrancyTest, ComponentWhoseOnDestroyDestroysItsObjectAtOnce) {
  auto* object = engine::SceneObject::Create("A");
  auto* s = Add(object, "a");
  Add(object, "b");
  // Only the component is queued for destruction, but its hook destroys the whole object. That
  // second teardown meets the same component again and must not repeat its OnDestroy, while b
  // still gets its own.
  s->onDestroy = [](Scripted& self) { engine::SceneObject::DestroyImmediate(&self.gameObject()); };
  engine::Ref<engine::SceneObject> ref(object);
  engine::SceneObject::Destroy(s);
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Count("a.OnDestroy"), 1u);
  EXPECT_EQ(Count("b.OnDestroy"), 1u);
}

TEST_F(ReentrancyTest, SingleLoadSurvivesHooksThatMoveCreateAndDestroyRoots) {
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != "Next") return std::nullopt;
    return engine::SceneSource{"scenes/Next.scene.json", R"({"objects": [{"name": "Fresh"}]})"};
  });
  engine::Scene* old = engine::SceneManager::CreateScene("Old");
  std::vector<engine::Ref<engine::SceneObject>> roots;
  // Six roots, R0 to R5, held by Ref so that the hooks and the final check can tell which ones are
  // gone.
  for (int i = 0; i < 6; ++i) roots.emplace_back(engine::SceneObject::Create("R" + std::to_string(i), nullptr, old));
  auto* keeper = Add(roots[0].Get(), "keeper");
  // R0 leaves the old scene from inside the scene's teardown, so the set of roots shrinks while it
  // is being worked through.
  keeper->onDisable = [](Scripted& s) { engine::SceneManager::DontDestroyOnLoad(&s.gameObject()); };
  auto* killer = Add(roots[1].Get(), "killer");
  // R1 destroys two other roots at once. R2 carries the victim component, whose OnDestroy must
  // still run exactly once.
  killer->onDisable = [&roots](Scripted&) {
    engine::SceneObject::DestroyImmediate(roots[2].Get());
    engine::SceneObject::DestroyImmediate(roots[4].Get());
  };
  Add(roots[2].Get(), "victim");
  auto* maker = Add(roots[3].Get(), "maker");
  // R3 adds eight new roots to the scene that is being torn down, so the set of roots can also
  // grow during the walk.
  maker->onDestroy = [old](Scripted&) {
    for (int i = 0; i < 8; ++i) Add(engine::SceneObject::Create("Late" + std::to_string(i), nullptr, old), "late");
  };
  auto op = engine::SceneManager::LoadSceneAsync("Next");
  Frames(2);
  ASSERT_TRUE(op->isDone);
  EXPECT_TRUE(op->error.empty());
  EXPECT_NE(engine::SceneObject::Find("Fresh"), nullptr);
  EXPECT_EQ(Count("victim.OnDestroy"), 1u);
  EXPECT_EQ(Count("maker.OnDestroy"), 1u);
  // Objects made while the scene went were woken, so they are put to rest with it.
  EXPECT_EQ(Count("late.OnEnable"), Count("late.OnDestroy"));
  // Starts at 1 because R0 moved itself out of the scene and is not expected to go with it.
  for (size_t i = 1; i < roots.size(); ++i) EXPECT_FALSE(roots[i]) << i;
}

TEST_F(ReentrancyTest, ReparentingBelowItselfIsRefused) {
  auto* a = engine::SceneObject::Create("A");
  auto* b = engine::SceneObject::Create("B", a);
  auto* c = engine::SceneObject::Create("C", b);
  // Asking for the current parent is accepted quietly. The next two calls would make A its own
  // ancestor or its own parent, and each is refused with one log line, which accounts for the two
  // lines counted below.
  c->Reparent(b);  // already there
  a->Reparent(c);
  a->Reparent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(c->parent(), b);
  EXPECT_EQ(engine::SceneObject::Find("C"), c);
  // The capture covers the whole test, so any other line logged by the engine here would break
  // this count.
  EXPECT_EQ(log_.Lines().size(), 2u);
}

TEST_F(ReentrancyTest, DelayedCallCancelsOneDueInTheSameFrame) {
  auto* object = engine::SceneObject::Create("A");
  auto* s = Add(object, "a");
  Frames(1);
  // Starts as true, so that false at the end proves that the callback ran and saw its own call as
  // no longer pending.
  bool invokingDuringCall = true;
  s->onPing = [&](Scripted& self) {
    invokingDuringCall = self.IsInvoking("Ping");
    // Cancels by name, so it takes both waiting Pongs: the one due at this same moment and the one
    // due at 0.2 s.
    self.CancelInvoke("Pong");
  };
  s->Invoke("Ping", 0.1f);
  s->Invoke("Pong", 0.1f);
  s->Invoke("Pong", 0.2f);
  calls.clear();
  // 30 frames are 0.5 s, well past both due times, so a Pong that was not cancelled would have
  // been counted.
  Frames(30);
  EXPECT_EQ(Count("a.Ping"), 1u);
  EXPECT_EQ(Count("a.Pong"), 0u);
  EXPECT_FALSE(invokingDuringCall);
}

TEST_F(ReentrancyTest, EventDestroyedByItsListenerCallsNoMore) {
  auto event = std::make_unique<engine::Event<int>>();
  std::vector<int> heard;
  event->AddListener([&](int v) {
    heard.push_back(v);
    // Frees the event and its list of listeners in the middle of Invoke. The second listener,
    // which would add 10, must not be reached.
    event.reset();
  });
  event->AddListener([&](int v) { heard.push_back(v * 10); });
  event->Invoke(1);
  EXPECT_EQ(heard, (std::vector<int>{1}));

  engine::Event<> original;
  int originalCalls = 0;
  // The address of the counter and the key "k" together identify the listener, and RemoveListener
  // takes the same pair.
  original.AddListener(&originalCalls, "k", [&] { ++originalCalls; });
  engine::Event<> copy = original;
  // A copied event has its own list, so removing from the copy leaves the original's listener in
  // place. Invoking both then counts one call.
  copy.RemoveListener(&originalCalls, "k");
  original.Invoke();
  copy.Invoke();
  EXPECT_EQ(originalCalls, 1);
  EXPECT_EQ(copy.ListenerCount(), 0u);
}

TEST_F(ReentrancyTest, HookRemovedByAnEarlierHookOfTheSamePhaseIsNotCalled) {
  int second = 0;
  int secondId = 0;
  // The id is captured by reference because it is known only once the second hook is added. By the
  // first frame it is set, and the second hook is removed just before its turn; in the second
  // frame the removal finds nothing left to remove.
  engine::Engine::AddHook(engine::FramePhase::Input, [&] { engine::Engine::RemoveHook(secondId); });
  secondId = engine::Engine::AddHook(engine::FramePhase::Input, [&] { ++second; });
  Frames(2);
  EXPECT_EQ(second, 0);
}

// A routine frame whose locals start routines when they go: stopping many such routines grows
// the scheduler's list while it is being walked.
struct StartsOnDestruction {
  // Must still be alive when the guard goes, because the destructor starts a routine on it.
  engine::Component* owner;
  ~StartsOnDestruction();
};
engine::Routine Idle() {
  // Never ends by itself, so it stays in the scheduler's count until it is stopped.
  for (;;) co_await engine::NextFrame{};
}
StartsOnDestruction::~StartsOnDestruction() { owner->StartRoutine(Idle()); }
engine::Routine Guarded(engine::Component* owner) {
  // Lives in the coroutine's frame: destroying the suspended frame runs the guard's destructor,
  // which starts an Idle routine on the owner.
  StartsOnDestruction guard{owner};
  for (;;) co_await engine::NextFrame{};
}

TEST_F(ReentrancyTest, StoppingRoutinesWhoseFramesStartRoutines) {
  auto* object = engine::SceneObject::Create("A");
  auto* s = Add(object, "a");
  auto* other = Add(object, "b");
  std::vector<engine::RoutineHandle> handles;
  // The routines run on s, but their guards start new ones on the other component. StopAllRoutines
  // on s therefore leaves the 600 replacements running.
  for (int i = 0; i < 600; ++i) handles.push_back(s->StartRoutine(Guarded(other)));
  s->StopAllRoutines();
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 600u);  // the ones their frames started
  for (int i = 0; i < 600; ++i) handles.push_back(s->StartRoutine(Guarded(other)));
  // The first 600 handles were stopped above. Stopping the second 600 one by one adds another 600
  // Idle routines, 1200 in all.
  for (size_t i = 600; i < handles.size(); ++i) s->StopRoutine(handles[i]);
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 1200u);
  // Idle holds no guard, so stopping these starts nothing new and the count can reach zero.
  other->StopAllRoutines();
  Frames(1);
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
}

engine::Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner.begin");
  co_await engine::NextFrame{};
  log.push_back("inner.end");
}
engine::Routine Outer(std::vector<std::string>& log, engine::Component& self, engine::RoutineHandle& victim) {
  log.push_back("outer.begin");
  // Runs Inner as a nested level and comes back here once it has finished, one frame later.
  co_await Inner(log);
  self.StopRoutine(victim);
  log.push_back("outer.stopped other");
  // Destroys the component that this routine runs on, while it is running. The body still goes on
  // to its next co_await but is never resumed there. From here on self is a dangling reference;
  // the log belongs to the test and stays usable.
  engine::SceneObject::DestroyImmediate(&self.gameObject());
  log.push_back("outer.destroyed owner");
  co_await engine::NextFrame{};
  log.push_back("outer.never");
}

TEST_F(ReentrancyTest, RoutineStopsAnotherThenDestroysItsOwner) {
  auto* object = engine::SceneObject::Create("A");
  auto* s = Add(object, "a");
  std::vector<std::string> log;
  engine::RoutineHandle victim;
  // StartRoutine runs the body up to its first wait, so Outer begins while victim is still empty.
  // Outer reads victim a frame later, after the next line has filled it in.
  s->StartRoutine(Outer(log, *s, victim));
  victim = s->StartRoutine(Inner(log));
  engine::Ref<engine::SceneObject> ref(object);
  Frames(3);
  EXPECT_FALSE(ref);
  // The two "inner.begin" entries are the nested Inner and the separate one. There is a single
  // "inner.end" because Outer stops the separate routine before it is resumed.
  EXPECT_EQ(log, (std::vector<std::string>{"outer.begin", "inner.begin", "inner.begin", "inner.end",
                                           "outer.stopped other", "outer.destroyed owner"}));
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
}

TEST_F(ReentrancyTest, ToggleDestroyedByAnotherToggleItTurnedOff) {
  auto* holder = engine::SceneObject::Create("Group");
  auto* group = holder->AddComponent<engine::ToggleGroup>();
  auto* a = engine::SceneObject::Create("A");
  auto* b = engine::SceneObject::Create("B");
  // Both objects are off while their toggles are added, so the toggles have their group before
  // they first wake.
  a->SetActive(false);
  b->SetActive(false);
  auto* first = a->AddComponent<engine::Toggle>();
  auto* second = b->AddComponent<engine::Toggle>();
  first->group = group;
  second->group = group;
  a->SetActive(true);
  b->SetActive(true);
  first->SetIsOn(true);
  // When first is turned off, this destroys the object of the toggle that is just being turned on.
  first->onValueChanged.AddListener([b](bool on) {
    if (!on) engine::SceneObject::DestroyImmediate(b);
  });
  bool secondHeard = false;
  second->onValueChanged.AddListener([&](bool) { secondHeard = true; });
  engine::Ref<engine::SceneObject> ref(b);
  // Turning second on makes the group turn first off, whose listener frees second while this call
  // is still running. The call must then stop without notifying second's own listeners.
  second->SetIsOn(true);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(first->isOn());
  EXPECT_FALSE(secondHeard);
}

// Counts live frames: every nested level must be freed when its chain is stopped.
struct Alive {
  int& count;
  explicit Alive(int& c) : count(c) { ++count; }
  ~Alive() { --count; }
};
// The callback is taken by value, so it is kept in the coroutine's frame across the wait. The
// counter and the log are references and have to outlive the routine.
engine::Routine Leaf(int& live, std::vector<std::string>& log, std::function<void()> atEnd) {
  Alive alive(live);
  co_await engine::WaitForSeconds{0.1f};
  log.push_back("leaf.woke");
  // Runs three levels deep in the chain that it may stop. The leaf still goes on to its next
  // co_await, and after that no level may be resumed.
  if (atEnd) atEnd();
  co_await engine::NextFrame{};
  log.push_back("leaf.after");
}
engine::Routine Middle(int& live, std::vector<std::string>& log, std::function<void()> atEnd) {
  Alive alive(live);
  co_await Leaf(live, log, std::move(atEnd));
  log.push_back("middle.after");
}
engine::Routine Top(int& live, std::vector<std::string>& log, std::function<void()> atEnd) {
  Alive alive(live);
  co_await Middle(live, log, std::move(atEnd));
  log.push_back("top.after");
}

TEST_F(ReentrancyTest, NestedRoutinesStoppedMidWayFreeEveryLevel) {
  enum class Stop { ByHandleFromOutside, ByTheLeafItself, ByDeactivatingFromTheLeaf, ByDestroyingFromTheLeaf };
  struct Case {
    const char* label;
    Stop how;
  };
  const Case cases[] = {{"outside", Stop::ByHandleFromOutside},
                        {"leaf stops its chain", Stop::ByTheLeafItself},
                        {"leaf deactivates the owner", Stop::ByDeactivatingFromTheLeaf},
                        {"leaf destroys the owner", Stop::ByDestroyingFromTheLeaf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto* object = engine::SceneObject::Create("Owner");
    auto* s = Add(object, "o");
    // The routine frames refer to this counter and to the log, so no frame may be left when the
    // case ends.
    int live = 0;
    std::vector<std::string> log;
    engine::RoutineHandle handle;
    std::function<void()> atEnd;
    switch (c.how) {
      case Stop::ByHandleFromOutside: break;
      // The handle is captured by reference because StartRoutine returns it only later; it is read
      // when the leaf wakes after 0.1 s.
      case Stop::ByTheLeafItself: atEnd = [&] { s->StopRoutine(handle); }; break;
      case Stop::ByDeactivatingFromTheLeaf: atEnd = [&] { object->SetActive(false); }; break;
      case Stop::ByDestroyingFromTheLeaf: atEnd = [&] { engine::SceneObject::DestroyImmediate(object); }; break;
    }
    handle = s->StartRoutine(Top(live, log, atEnd));
    // Starting the routine runs straight down to the leaf's first wait, so all three levels are
    // already alive.
    EXPECT_EQ(live, 3);
    if (c.how == Stop::ByHandleFromOutside) {
      // One frame is about 0.017 s, so the leaf is still in its 0.1 s wait when the chain is
      // stopped from outside.
      Frames(1);
      s->StopRoutine(handle);
    } else {
      // 12 frames are 0.2 s: enough for the leaf to wake and run its callback, with frames to
      // spare in which a wrongly kept chain would write its "after" entries.
      Frames(12);
    }
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(engine::RoutineScheduler::Instance().IsRunning(handle));
    EXPECT_EQ(std::count(log.begin(), log.end(), "leaf.after"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "top.after"), 0);
    Frames(1);
    EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
    // In the destroying case the object is already gone and the pointer must not be used again. In
    // the others it is removed here so that the next case starts without it.
    if (c.how != Stop::ByDestroyingFromTheLeaf) engine::SceneObject::DestroyImmediate(object);
  }
}

TEST_F(ReentrancyTest, RefToADestroyedObjectStaysEmptyWhenItsSlotIsReused) {
  auto* first = engine::SceneObject::Create("First");
  engine::Ref<engine::SceneObject> old(first);
  engine::Ref<Scripted> oldComponent(Add(first, "a"));
  engine::SceneObject::DestroyImmediate(first);
  // Made right after First was freed, so it may take over the same slot. The old Refs must stay
  // empty all the same and not point to the newcomer.
  auto* second = engine::SceneObject::Create("Second");
  auto* component = Add(second, "b");
  EXPECT_FALSE(old);
  EXPECT_FALSE(oldComponent);
  EXPECT_FALSE(old == second);
  // A Ref to a living component does compare equal, which shows that the comparison above is not
  // false for every Ref.
  EXPECT_TRUE(engine::Ref<Scripted>(component) == component);
}

}  // namespace
