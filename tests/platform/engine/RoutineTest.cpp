/*
 * Checks when coroutine routines resume within a frame, what ends them early, and where their
 * errors go. Runner's routines append their steps to the shared trace; a test steps time with
 * Frames() and compares the list with the expected order. The fixture empties trace and puts a
 * Runner on an object named R, which owns most routines started here. StartRoutine runs a body at
 * once up to its first wait, and the scheduler resumes it in later frames until it finishes, fails
 * or is stopped, or its owner is deactivated or destroyed.
 */
#include "EngineTestSupport.h"

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> trace;

class Runner : public engine::Component {
 public:
  engine::Routine Child() {
    trace.push_back("child.begin");
    co_await engine::NextFrame{};
    trace.push_back("child.end");
  }
  engine::Routine Main() {
    trace.push_back("main.begin f" + std::to_string(engine::Time::frameCount()));
    co_await engine::NextFrame{};
    trace.push_back("main.nextframe f" + std::to_string(engine::Time::frameCount()));
    // Reached in frame 2 with steps of 0.1 s, this wait has 0.4 s behind it in frame 6 and 0.5 s
    // in frame 7, so it ends in frame 7.
    co_await engine::WaitForSeconds{0.45f};
    trace.push_back("main.seconds f" + std::to_string(engine::Time::frameCount()));
    // Awaiting a routine runs it as part of this one: the child begins in the same frame, and its
    // own wait holds the caller back too.
    co_await Child();
    trace.push_back("main.afterchild f" + std::to_string(engine::Time::frameCount()));
    co_await engine::WaitForEndOfFrame{};
    trace.push_back("main.endofframe f" + std::to_string(engine::Time::frameCount()));
    // The lambda is a named local, so it lives in the coroutine's frame and stays valid while the
    // routine is suspended. It reads the flag anew on each call.
    auto raised = [this] { return flag; };
    co_await engine::WaitUntil(raised);
    trace.push_back("main.until");
  }
  void Tick() { trace.push_back("tick"); }
  // The string given here is the name by which Invoke, IsInvoking and CancelInvoke find the
  // method.
  static void Reflect(engine::TypeBuilder<Runner>& t) { t.Operation("Tick", &Runner::Tick); }
  bool flag = false;

 protected:
  // Marks LateUpdate in the trace, which separates the waits that resume before it from the
  // end-of-frame wait that resumes after it.
  void LateUpdate() override { trace.push_back("late"); }
};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trace.clear();
    engine::TypeRegistry::Register<Runner>("Runner");
    runner = engine::SceneObject::Create("R")->AddComponent<Runner>();
  }
  Runner* runner = nullptr;
};

TEST_F(RoutineTest, WaitsResumeAtTheirPointOfTheFrame) {
  Frames(1, 0.1);  // frame 1
  trace.clear();
  runner->StartRoutine(runner->Main());
  // No frame has passed since the start, so this entry shows that the first stretch of the body
  // runs inside StartRoutine.
  EXPECT_EQ(trace, (std::vector<std::string>{"main.begin f1"}));
  trace.clear();
  Frames(1, 0.1);  // frame 2
  EXPECT_EQ(trace, (std::vector<std::string>{"main.nextframe f2", "late"}));
  trace.clear();
  Frames(5, 0.1);  // frames 3..7: 0.45 s after frame 2 is reached in frame 7
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "main.seconds f7"), 1) << ::testing::PrintToString(trace);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "child.begin"), 1);
  trace.clear();
  Frames(1, 0.1);  // frame 8: the child ends and the caller goes straight on, then waits for the frame's end
  EXPECT_EQ(trace, (std::vector<std::string>{"child.end", "main.afterchild f8", "late", "main.endofframe f8"}));
  trace.clear();
  Frames(3, 0.1);
  EXPECT_TRUE(std::find(trace.begin(), trace.end(), "main.until") == trace.end());
  runner->flag = true;
  Frames(1, 0.1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "main.until"), 1);
  // Main returns after its last entry, and a finished routine must leave the scheduler by itself.
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
}

TEST_F(RoutineTest, DeactivationAndStopEndRoutines) {
  auto handle = runner->StartRoutine(runner->Main());
  EXPECT_TRUE(engine::RoutineScheduler::Instance().IsRunning(handle));
  runner->gameObject().SetActive(false);
  // Checked without stepping a frame: deactivating the object ends its routines on the spot.
  EXPECT_FALSE(engine::RoutineScheduler::Instance().IsRunning(handle));
  runner->gameObject().SetActive(true);
  trace.clear();
  handle = runner->StartRoutine(runner->Main());
  runner->StopRoutine(handle);
  Frames(3);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "main.nextframe f2"), 0);
  // Starting on an inactive object is refused with an error line.
  runner->gameObject().SetActive(false);
  // A refused start hands back a handle that tests false.
  EXPECT_FALSE(runner->StartRoutine(runner->Main()));
  EXPECT_TRUE(log_.ContainsFragment("Component::StartRoutine()"));
}

// The coroutine keeps a reference to the caller's variable, which must therefore outlive the
// routine. An ordered comparison with NaN is false, so a check such as "elapsed >= seconds" would
// leave this wait hanging for good.
engine::Routine WaitNaN(bool& done) {
  co_await engine::WaitForSeconds{std::numeric_limits<float>::quiet_NaN()};
  done = true;
}

TEST_F(RoutineTest, ANaNWaitEndsAtTheNextPass) {
  bool done = false;
  runner->StartRoutine(WaitNaN(done));
  Frames(1);
  EXPECT_TRUE(done);
}

// Main cannot finish on its own here, since nobody raises the flag it waits for at the end. A
// count of zero therefore comes from the destroyed owner.
TEST_F(RoutineTest, DestroyedOwnerEndsItsRoutines) {
  runner->StartRoutine(runner->Main());
  engine::SceneObject::Destroy(&runner->gameObject());
  Frames(2);
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
}

// Starts a routine that waits one frame from its Start and from its first Update.
class FrameWaiter : public engine::Component {
 protected:
  void Start() override { StartRoutine(WaitAFrame("start")); }
  void Update() override {
    if (!updated_) StartRoutine(WaitAFrame("update"));
    updated_ = true;
  }
  // The text is taken by value so that the coroutine's frame holds its own copy. A reference to
  // the temporary made from the literal would dangle after the first wait.
  engine::Routine WaitAFrame(std::string from) {
    const long begun = engine::Time::frameCount();
    co_await engine::NextFrame{};
    resumed.push_back(from + " f" + std::to_string(begun) + " -> f" + std::to_string(engine::Time::frameCount()));
  }

 public:
  // Static, so it outlives the component and carries over between tests; a test has to clear it
  // before use.
  static inline std::vector<std::string> resumed;

 private:
  bool updated_ = false;
};

TEST_F(RoutineTest, ANextFrameWaitBegunInStartOrUpdateEndsInTheFollowingFrame) {
  // The routine phase follows Update within a frame: a wait begun before it must not end in it.
  Frames(1);
  FrameWaiter::resumed.clear();
  engine::SceneObject::Create("W")->AddComponent<FrameWaiter>();
  // The object is created between frames, so its Start and first Update both run in the next one.
  // With one frame already stepped, that is frame 2, and the expected entries read "start f2 ->
  // f3" and "update f2 -> f3".
  const long first = engine::Time::frameCount() + 1;
  Frames(1);
  EXPECT_TRUE(FrameWaiter::resumed.empty()) << ::testing::PrintToString(FrameWaiter::resumed);
  Frames(1);
  const std::string f0 = "f" + std::to_string(first), f1 = "f" + std::to_string(first + 1);
  EXPECT_EQ(FrameWaiter::resumed, (std::vector<std::string>{"start " + f0 + " -> " + f1, "update " + f0 + " -> " + f1}));
}

// With wait false the exception leaves the body during StartRoutine itself, with wait true during
// a later resume. Both must end up in the log and not in the caller of StartRoutine.
engine::Routine Throws(bool wait, const char* what) {
  if (wait) co_await engine::NextFrame{};
  trace.push_back("throwing");
  throw std::runtime_error(what);
}

// An int carries no what() text, so the log falls back to "unknown error".
engine::Routine ThrowsSomethingElse() {
  co_await engine::NextFrame{};
  throw 42;
}

// A child's exception comes out of the co_await expression, where an ordinary catch can take it.
// The wait after the catch shows that the caller can still be suspended and resumed.
engine::Routine CatchesItsChild() {
  try {
    co_await Throws(true, "caught");
  } catch (const std::runtime_error& e) {
    trace.push_back(std::string("caught ") + e.what());
  }
  co_await engine::NextFrame{};
  trace.push_back("went on");
}

engine::Routine LetsItsChildFail() {
  co_await Throws(true, "from the child");
  trace.push_back("never");
}

// Here the condition throws, not the routine's own code, yet the error still counts as this
// routine's.
engine::Routine WaitsOnAFailingCondition() {
  auto fails = []() -> bool { throw std::runtime_error("the condition failed"); };
  co_await engine::WaitUntil(fails);
  trace.push_back("never");
}

// Never returns, so something else has to stop it. It writes through a reference to the caller's
// counter on each resume.
engine::Routine Counts(int& frames) {
  for (;;) {
    co_await engine::NextFrame{};
    ++frames;
  }
}

TEST_F(RoutineTest, AnErrorEndsOnlyItsRoutineAndIsLoggedWithItsOwner) {
  struct Case {
    const char* name;
    std::function<engine::Routine()> make;
    std::vector<std::string> trace;
    const char* logged;  // empty: nothing logged
  };
  const Case cases[] = {
      {"before the first wait", [] { return Throws(false, "at once"); }, {"throwing"},
       "UnhandledException: at once (in a routine of Runner on 'R')"},
      {"after a wait", [] { return Throws(true, "later"); }, {"throwing"},
       "UnhandledException: later (in a routine of Runner on 'R')"},
      {"not a standard error", [] { return ThrowsSomethingElse(); }, {}, "UnhandledException: unknown error (in a routine of Runner on 'R')"},
      {"in a child, uncaught", [] { return LetsItsChildFail(); }, {"throwing"},
       "UnhandledException: from the child (in a routine of Runner on 'R')"},
      {"in a child, caught by its caller", [] { return CatchesItsChild(); }, {"throwing", "caught caught", "went on"}, ""},
      {"in the condition it waits for", [] { return WaitsOnAFailingCondition(); }, {},
       "UnhandledException: the condition failed (in a routine of Runner on 'R')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    log_.Clear();
    int frames = 0;
    // This healthy neighbour on the same owner shows that a failure stays confined to its own
    // routine. It resumes once per frame, hence the 4 expected after four frames.
    runner->StartRoutine(Counts(frames));
    runner->StartRoutine(c.make());
    Frames(4);
    std::erase(trace, "late");  // the runner's own LateUpdate
    EXPECT_EQ(trace, c.trace);
    if (*c.logged) {
      ASSERT_EQ(log_.Lines().size(), 1u);
      EXPECT_EQ(log_.Lines()[0].text, c.logged);
      EXPECT_EQ(log_.Lines()[0].level, engine::LogLevel::Error);
    } else {
      EXPECT_TRUE(log_.Lines().empty());
    }
    EXPECT_EQ(frames, 4) << "the owner's other routine runs on";
    EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 1u) << "the failed routine is gone";
    // Must run before the loop body ends: Counts still holds a reference to the local counter,
    // which goes out of scope here.
    runner->StopAllRoutines();
  }
}

// Two calls pending under one name stay separate. In steps of 0.1 s the first is due in the third
// frame (0.3 s) and the second in the fifth (0.5 s), so the count goes 1, then 2.
TEST_F(RoutineTest, DelayedCallsByNameEachScheduleTheirOwnCall) {
  runner->Invoke("Tick", 0.25f);
  runner->Invoke("Tick", 0.5f);
  EXPECT_TRUE(runner->IsInvoking("Tick"));
  Frames(3, 0.1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "tick"), 1);
  Frames(2, 0.1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "tick"), 2);
  runner->Invoke("Tick", 0.1f);
  runner->CancelInvoke("Tick");
  Frames(3, 0.1);
  // Three frames pass the 0.1 s delay, so an uncancelled call would have raised the count to 3.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "tick"), 2);
  runner->Invoke("Missing", 0.0f);
  Frames(1);
  EXPECT_TRUE(log_.ContainsFragment("no operation 'Missing'"));
}

}  // namespace
