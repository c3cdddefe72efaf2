/*
 * Pins down the rules of the broadcaster, which delivers typed arguments to listeners registered
 * under a name. Listeners append a line to a shared list of calls, so a test compares one list to
 * check who was called, in which order and with what. Errors are read from a log capture in the
 * same way, and an empty log is itself an expectation in several tests. The broadcaster is static,
 * so the fixture resets it before and after each test. A last group checks the table of global
 * event names and the trace hook.
 */
#include "broadcast/Broadcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "broadcast/GlobalAppEvents.h"
#include "engine/Log.h"

namespace {

using broadcast::Broadcaster;

// Shared by listeners, free lambdas and tests, so that one list shows the order across all of
// them. The fixture empties it before each test.
std::vector<std::string> calls;

struct Listener {
  explicit Listener(std::string n) : name(std::move(n)) {}
  void OnNothing() { calls.push_back(name + "()"); }
  // The value is written in tenths as a whole number, so 0.5 reads as 5 and expected strings do
  // not depend on how a float is printed.
  void OnFloat(float v) { calls.push_back(name + "(" + std::to_string(static_cast<int>(v * 10)) + ")"); }
  void OnOtherFloat(float) { calls.push_back(name + ".other"); }
  void OnInt(int v) { calls.push_back(name + "(int " + std::to_string(v) + ")"); }
  // A const method with a reference parameter, so registration is also exercised for this kind of
  // member pointer.
  void OnThree(const std::string& s, int i, bool b) const {
    calls.push_back(name + "(" + s + "," + std::to_string(i) + "," + (b ? "true" : "false") + ")");
  }
  std::string name;
};

class BroadcasterTest : public testing::Test {
 protected:
  void SetUp() override {
    Broadcaster::Reset();
    calls.clear();
    engine::Log::SetTerminalEnabled(false);
  }
  void TearDown() override {
    Broadcaster::Reset();
    engine::Log::SetTerminalEnabled(true);
  }
  engine::LogCapture log;
};

// One misuse of the broadcaster: the script runs while a float listener is registered under
// ON_LIGHT and must cause exactly the given error line.
struct RefusalCase {
  const char* name;
  std::function<void(Listener&)> script;
  const char* errorLine;
};

class BroadcasterRefusals : public BroadcasterTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(BroadcasterRefusals, AreRefusedWithOneErrorLineAndChangeNothing) {
  Listener a("a");
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  // Cleared after the valid registration, so the single line counted below can only come from the
  // script.
  log.Clear();
  GetParam().script(a);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].text, GetParam().errorLine);
  calls.clear();
  // The probe shows that the refused call left the registration alone: the original listener still
  // answers, and once.
  Broadcaster::Broadcast("ON_LIGHT", 0.5f);
  EXPECT_EQ(calls, std::vector<std::string>{"a(5)"});
}

// Types must match exactly, with no conversion: a double is refused where a float is taken,
// although C++ would convert it. In the messages a const std::string& parameter is named
// std::string, so references and const do not count as part of the signature.
const RefusalCase kRefusals[] = {
    {"AddWithOtherTypes", [](Listener& a) { Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnInt); },
     "Broadcaster::AddListener(): \"ON_LIGHT\" takes (float), refused a listener taking (int)"},
    {"AddLambdaWithOtherTypes",
     [](Listener& a) { Broadcaster::AddListener<const std::string&, int, bool>("ON_LIGHT", &a, [](auto&&...) {}); },
     "Broadcaster::AddListener(): \"ON_LIGHT\" takes (float), refused a listener taking (std::string, int, bool)"},
    {"AddWithoutArguments", [](Listener& a) { Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnNothing); },
     "Broadcaster::AddListener(): \"ON_LIGHT\" takes (float), refused a listener taking ()"},
    {"RemoveWithOtherTypes", [](Listener& a) { Broadcaster::RemoveListener("ON_LIGHT", &a, &Listener::OnInt); },
     "Broadcaster::RemoveListener(): \"ON_LIGHT\" takes (float), refused removing a listener taking (int)"},
    {"RemoveFromNameWithoutListeners",
     [](Listener& a) { Broadcaster::RemoveListener("ON_DARK", &a, &Listener::OnFloat); },
     "Broadcaster::RemoveListener(): \"ON_DARK\" has no listeners, refused removing a listener taking (float)"},
    {"BroadcastWithOtherTypes", [](Listener&) { Broadcaster::Broadcast("ON_LIGHT", 0.5); },
     "Broadcaster::Broadcast(): \"ON_LIGHT\" takes (float), refused arguments (double)"},
};

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BroadcasterRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(BroadcasterTest, DeliversInAddingOrderWithZeroToThreeArguments) {
  Listener a("a");
  Listener b("b");
  // Listener b is added before a, so an order by name could not pass for the order of adding.
  Broadcaster::AddListener("ON_LIGHT", &b, &Listener::OnFloat);
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  Broadcaster::AddListener<float>("ON_LIGHT", &a, [](float) { calls.push_back("lambda"); });
  Broadcaster::AddListener("ON_START", &a, &Listener::OnNothing);
  Broadcaster::AddListener("ON_START", &a, [] { calls.push_back("lambda()"); });
  Broadcaster::AddListener("ON_THREE", &a, &Listener::OnThree);
  Broadcaster::Broadcast("ON_LIGHT", 0.3f);
  Broadcaster::Broadcast("ON_START");
  Broadcaster::Broadcast("ON_THREE", std::string("x"), 2, true);
  // A broadcast that nobody listens to is normal and logs nothing, whereas removing a listener
  // from a name that has none is an error.
  Broadcaster::Broadcast("ON_NOBODY", 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"b(3)", "a(3)", "lambda", "a()", "lambda()", "a(x,2,true)"}));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BroadcasterTest, RemovalTakesTheFirstEqualRegistrationOnly) {
  Listener a("a");
  Listener b("b");
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  Broadcaster::AddListener("ON_LIGHT", &b, &Listener::OnFloat);
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnOtherFloat);
  // The order before is a, b, a, a.other. Taking the first match leaves b, a, a.other; taking the
  // last would leave a, b, a.other.
  EXPECT_TRUE(Broadcaster::RemoveListener("ON_LIGHT", &a, &Listener::OnFloat));
  Broadcaster::Broadcast("ON_LIGHT", 0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"b(1)", "a(1)", "a.other"}));
  // Same types but never added: nothing happens and nothing is logged.
  Listener c("c");
  EXPECT_FALSE(Broadcaster::RemoveListener("ON_LIGHT", &c, &Listener::OnFloat));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BroadcasterTest, TokensAndOwnersRemoveTheirListeners) {
  int owner = 0;
  Listener a("a");
  const auto token = Broadcaster::AddListener<float>("ON_LIGHT", &owner, [](float) { calls.push_back("token"); });
  Broadcaster::AddListener("ON_START", &owner, [] { calls.push_back("owned"); });
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  EXPECT_NE(token, 0u);
  EXPECT_TRUE(Broadcaster::RemoveListener(token));
  // A token is spent once its listener is gone: the second removal reports false.
  EXPECT_FALSE(Broadcaster::RemoveListener(token));
  // The owner had two listeners under two names. One already went by its token, so one is left to
  // count.
  EXPECT_EQ(Broadcaster::RemoveListeners(&owner), 1u);
  Broadcaster::Broadcast("ON_LIGHT", 0.2f);
  Broadcaster::Broadcast("ON_START");
  EXPECT_EQ(calls, std::vector<std::string>{"a(2)"});
  // For a listener given as an object and a method, the object itself is the owner.
  EXPECT_EQ(Broadcaster::RemoveListeners(&a), 1u);
  EXPECT_EQ(Broadcaster::ListenerCount("ON_LIGHT"), 0u);
}

TEST_F(BroadcasterTest, NameWithoutListenersTakesANewSignature) {
  Listener a("a");
  Broadcaster::AddListener("ON_VALUE", &a, &Listener::OnFloat);
  Broadcaster::RemoveListener("ON_VALUE", &a, &Listener::OnFloat);
  // The signature belongs to the current listeners, not to the name. Once the last float listener
  // is removed, the name accepts an int.
  EXPECT_NE(Broadcaster::AddListener("ON_VALUE", &a, &Listener::OnInt), 0u);
  Broadcaster::Broadcast("ON_VALUE", 4);
  EXPECT_EQ(calls, std::vector<std::string>{"a(int 4)"});
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BroadcasterTest, DropNonPermanentListenersKeepsOnlyPermanentNames) {
  Listener a("a");
  EXPECT_FALSE(Broadcaster::IsPermanent(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY));
  // Permanence is a mark on the name, so it can be set before there is any listener and covers
  // those added later.
  Broadcaster::SetPermanent("ON_KEEP", true);
  Broadcaster::AddListener("ON_KEEP", &a, &Listener::OnNothing);
  Broadcaster::AddListener(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, &a, &Listener::OnFloat);
  Broadcaster::AddListener("ON_THREE", &a, &Listener::OnThree);
  // The two dropped are the light and the three-argument listener; the count is of listeners, not
  // of names.
  EXPECT_EQ(Broadcaster::DropNonPermanentListeners(), 2u);
  Broadcaster::Broadcast("ON_KEEP");
  Broadcaster::Broadcast(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, 1.0f);
  Broadcaster::Broadcast("ON_THREE", std::string("x"), 1, false);
  EXPECT_EQ(calls, std::vector<std::string>{"a()"});
  Broadcaster::SetPermanent("ON_KEEP", false);
  EXPECT_EQ(Broadcaster::DropNonPermanentListeners(), 1u);
}

// A listener removed during a delivery is no longer called in it, and one added during a delivery
// has to wait for the next broadcast.
TEST_F(BroadcasterTest, ChangesDuringDeliveryFollowTheBusRule) {
  Listener later("later");
  Listener added("added");
  int owner = 0;
  Broadcaster::AddListener("ON_START", &owner, [&] {
    calls.push_back("first");
    Broadcaster::RemoveListener("ON_START", &later, &Listener::OnNothing);
    Broadcaster::AddListener("ON_START", &added, &Listener::OnNothing);
  });
  Broadcaster::AddListener("ON_START", &later, &Listener::OnNothing);
  Broadcaster::Broadcast("ON_START");
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  calls.clear();
  // Without this the first listener would run again in the next broadcast and add a second copy of
  // the new one.
  Broadcaster::RemoveListeners(&owner);
  Broadcaster::Broadcast("ON_START");
  EXPECT_EQ(calls, std::vector<std::string>{"added()"});
}

TEST_F(BroadcasterTest, DropDuringDeliveryStopsTheRemainingListeners) {
  Listener a("a");
  int owner = 0;
  Broadcaster::AddListener("ON_START", &owner, [] {
    calls.push_back("dropper");
    Broadcaster::DropNonPermanentListeners();
  });
  Broadcaster::AddListener("ON_START", &a, &Listener::OnNothing);
  Broadcaster::Broadcast("ON_START");
  // The second broadcast finds nobody, as the dropper removed itself along with the rest.
  Broadcaster::Broadcast("ON_START");
  EXPECT_EQ(calls, std::vector<std::string>{"dropper"});
  EXPECT_EQ(Broadcaster::ListenerCount("ON_START"), 0u);
}

TEST_F(BroadcasterTest, NestedBroadcastIsDeliveredBeforeTheListenerContinues) {
  Listener a("a");
  int owner = 0;
  Broadcaster::AddListener<float>("ON_LIGHT", &owner, [](float v) {
    calls.push_back("outer");
    // The limit ends the recursion: 0.9 triggers one inner broadcast with 0.2, which triggers
    // none. The inner one reaches both listeners before the outer one goes on, hence a(2) before
    // a(9).
    if (v > 0.5f) Broadcaster::Broadcast("ON_LIGHT", 0.2f);
    calls.push_back("outer-end");
  });
  Broadcaster::AddListener("ON_LIGHT", &a, &Listener::OnFloat);
  Broadcaster::Broadcast("ON_LIGHT", 0.9f);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "outer", "outer-end", "a(2)", "outer-end", "a(9)"}));
}

// Pairs the constant's identifier, as text, with its address, so a constant whose value differs
// from its own name shows up.
#define NAME_ROW(constant) {#constant, &broadcast::GlobalAppEvents::constant}

TEST(GlobalAppEvents, EveryConstantHoldsItsOwnName) {
  const std::pair<const char*, const std::string*> rows[] = {
      NAME_ROW(ON_LOADING_START),
      NAME_ROW(ON_LOADING_COMPLETE),
      NAME_ROW(ON_LOADING_PROGESS_UPDATE),
      NAME_ROW(ON_MENU_OPENED),
      NAME_ROW(ON_MENU_CLOSED),
      NAME_ROW(ON_CHANGE_SCENE_LIGHT_INTENSITY),
      NAME_ROW(ON_CONTENT_SCENE_LOADED),
      NAME_ROW(ON_SHOW_ERROR_DIALOG),
      NAME_ROW(ON_REQUEST_ANDROID_PERMISSIONS),
      NAME_ROW(ON_ANDROID_PERMISSIONS_ACCEPTED),
      NAME_ROW(ON_SHOW_ANDROID_CAMERA_PERMISSION_WARNING),
      NAME_ROW(ON_SHOW_ANDROID_EXTERNAL_WRITE_PERMISSION_WARNING),
      NAME_ROW(ON_REQUEST_IOS_PERMISSIONS),
      NAME_ROW(ON_IOS_PERMISSIONS_ACCEPTED),
      NAME_ROW(ON_SHOW_IOS_CAMERA_PERMISSION_WARNING),
      NAME_ROW(ON_TRIGGER_BUTTON_TAPPED),
      NAME_ROW(ON_SHOW_TRIGGER_BUTTONS),
      NAME_ROW(ON_SHOW_VIDEOPLAYER),
      NAME_ROW(ON_HIDE_VIDEOPLAYER),
      NAME_ROW(ON_VIDEO_END),
      NAME_ROW(ON_SHOW_MENU_BUTTON),
  };
  std::set<std::string> listed;
  for (const auto* name : broadcast::GlobalAppEvents::All()) listed.insert(*name);
  // The set merges equal values, so a size that matches the rows rules out a constant listed only
  // here or only in All(), and two constants sharing one text.
  ASSERT_EQ(listed.size(), std::size(rows));
  for (const auto& [constant, value] : rows) {
    EXPECT_EQ(*value, constant);
    EXPECT_TRUE(listed.contains(constant)) << constant;
  }
}

}  // namespace

namespace {

// Kept outside the test so that the hook can be a lambda without captures.
std::vector<std::string> traced;

TEST_F(BroadcasterTest, TheTraceHookSeesEveryBroadcastWithItsArgumentsListenedToOrNot) {
  traced.clear();
  Broadcaster::SetTraceHook([](std::string_view name, const std::string& arguments) {
    traced.push_back(std::string(name) + "|" + arguments);
  });
  Listener a("a");
  Broadcaster::AddListener("FLOAT", &a, &Listener::OnFloat);
  Broadcaster::Broadcast("FLOAT", 0.1f);
  Broadcaster::Broadcast("NOBODY");
  Broadcaster::Broadcast("THREE", std::string("x"), 2, true);
  // An int is given where the listener takes a float, so tracing happens whether or not the
  // delivery is accepted.
  Broadcaster::Broadcast("FLOAT", 3);  // refused for its type, traced all the same
  // From here on broadcasts are delivered but not traced, so a(10) appears among the calls and has
  // no counterpart in the trace.
  Broadcaster::SetTraceHook(nullptr);
  Broadcaster::Broadcast("FLOAT", 1.0f);
  EXPECT_EQ(traced, (std::vector<std::string>{"FLOAT|0.1", "NOBODY|", "THREE|\"x\", 2, true", "FLOAT|3"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"a(1)", "a(10)"}));
}

}  // namespace
