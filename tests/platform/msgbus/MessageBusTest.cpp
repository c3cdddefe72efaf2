/*
 * Checks a message bus that calls listeners synchronously, by message type and in the order they
 * were added. The listeners append to one shared list of strings, and each test compares that list
 * with the exact sequence expected. A table of small scripts covers the delivery and removal
 * rules, a fixture covers listeners that change the list during a delivery, and the remaining
 * tests cover virtual methods, owners and ids. The bus and the list are both global, so tests
 * reset them before they start.
 */
#include "msgbus/MessageBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct PingMessage {
  int value = 0;
};
struct PongMessage {
  int value = 0;
};
// Has no listeners of its own. Posting it must not reach those of PingMessage, although it
// converts to one.
struct DerivedPingMessage : PingMessage {};

std::vector<std::string> calls;

struct Receiver {
  explicit Receiver(std::string n) : name(std::move(n)) {}
  void OnPing(const PingMessage& m) { calls.push_back(name + ".ping" + std::to_string(m.value)); }
  void OnPingOther(const PingMessage& m) { calls.push_back(name + ".other" + std::to_string(m.value)); }
  void OnPingByValue(PingMessage m) { calls.push_back(name + ".byvalue" + std::to_string(m.value)); }
  void OnPingConst(const PingMessage& m) const { calls.push_back(name + ".const" + std::to_string(m.value)); }
  // Differs from OnPing in the message type, so a script can register one receiver for two types.
  void OnPong(const PongMessage& m) { calls.push_back(name + ".pong" + std::to_string(m.value)); }
  std::string name;
};

// With Derived, shows that a listener registered through the base's method pointer runs the
// override.
struct Base {
  virtual ~Base() = default;
  virtual void OnPing(const PingMessage&) { calls.push_back("base"); }
};
struct Derived : Base {
  void OnPing(const PingMessage&) override { calls.push_back("derived"); }
};

using msgbus::MessageBus;

// The script gets two fresh receivers, and expected is the full content of calls afterwards, so an
// extra call fails as surely as a missing one.
struct BusCase {
  const char* name;
  std::function<void(Receiver& a, Receiver& b)> script;
  std::vector<std::string> expected;
};

class MessageBusRules : public testing::TestWithParam<BusCase> {
 protected:
  void SetUp() override {
    MessageBus::Reset();
    calls.clear();
  }
  void TearDown() override { MessageBus::Reset(); }
};

TEST_P(MessageBusRules, DeliversAsTheRulesSay) {
  // The receivers are locals and end before TearDown resets the bus. Nothing may post in between,
  // since registrations may still point to them.
  Receiver a("a");
  Receiver b("b");
  GetParam().script(a, b);
  EXPECT_EQ(calls, GetParam().expected);
}

const BusCase kBusCases[] = {
    {"AddingOrder",
     [](Receiver& a, Receiver& b) {
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPingOther);
       MessageBus::Post(PingMessage{1});
     },
     {"b.ping1", "a.ping1", "b.other1"}},
    {"PostWithoutListenersDoesNothing",
     [](Receiver& a, Receiver&) {
       // Posted before there is a listener: the message is not kept for one added later.
       MessageBus::Post(PingMessage{1});
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
     },
     {}},
    {"DuplicateIsCalledTwice",
     [](Receiver& a, Receiver&) {
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::Post(PingMessage{2});
     },
     {"a.ping2", "a.ping2"}},
    {"RemoveTakesOneOfTwoDuplicates",
     [](Receiver& a, Receiver&) {
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::RemoveListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::Post(PingMessage{3});
     },
     {"a.ping3"}},
    {"RemoveTakesTheFirstEqualRegistration",
     [](Receiver& a, Receiver& b) {
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPingOther);
       // The list is a.ping, b.ping, a.ping, a.other. Taking the first match leaves b.ping,
       // a.ping, a.other; taking the last would have put a.ping before b.ping.
       MessageBus::RemoveListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::Post(PingMessage{4});
     },
     {"b.ping4", "a.ping4", "a.other4"}},
    {"HandlerBuiltAnewRemovesTheEarlierRegistration",
     [](Receiver& a, Receiver&) {
       auto firstHandler = &Receiver::OnPing;
       MessageBus::AddListener<PingMessage>(&a, firstHandler);
       // Method pointers are compared by value, so one assigned separately still finds the
       // registration. The message type is deduced from its signature, so RemoveListener needs no
       // template argument.
       void (Receiver::*builtAnew)(const PingMessage&) = nullptr;
       builtAnew = &Receiver::OnPing;
       MessageBus::RemoveListener(&a, builtAnew);
       MessageBus::Post(PingMessage{5});
     },
     {}},
    {"RemoveNeedsBothReceiverAndMethodEqual",
     [](Receiver& a, Receiver& b) {
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::RemoveListener<PingMessage>(&b, &Receiver::OnPing);
       MessageBus::RemoveListener<PingMessage>(&a, &Receiver::OnPingOther);
       MessageBus::Post(PingMessage{6});
     },
     {"a.ping6"}},
    {"RemoveUnregisteredDoesNothing",
     [](Receiver& a, Receiver& b) {
       MessageBus::RemoveListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
       // Removing from one message type leaves the same receiver's registration for another alone.
       MessageBus::RemoveListener<PongMessage>(&b, &Receiver::OnPong);
       MessageBus::Post(PingMessage{7});
     },
     {"b.ping7"}},
    {"ListenersReceiveOnlyTheirType",
     [](Receiver& a, Receiver& b) {
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PongMessage>(&b, &Receiver::OnPong);
       MessageBus::Post(PongMessage{8});
       // The static type of the argument selects the listeners, so this reaches no one.
       MessageBus::Post(DerivedPingMessage{});
       MessageBus::Post(PingMessage{9});
     },
     {"b.pong8", "a.ping9"}},
    {"MethodsByValueAndConstAreListeners",
     [](Receiver& a, Receiver&) {
       // The message type is deduced from the method's parameter, whether that is a value or a
       // const reference.
       MessageBus::AddListener(&a, &Receiver::OnPingByValue);
       MessageBus::AddListener(&a, &Receiver::OnPingConst);
       MessageBus::Post(PingMessage{10});
       MessageBus::RemoveListener(&a, &Receiver::OnPingConst);
       MessageBus::Post(PingMessage{11});
     },
     {"a.byvalue10", "a.const10", "a.byvalue11"}},
    {"NestedPostIsDeliveredBeforeTheHandlerContinues",
     [](Receiver& a, Receiver& b) {
       static Receiver* target = nullptr;
       target = &b;
       // The unary plus turns the lambda into a plain function pointer, which is possible only
       // because it captures nothing.
       MessageBus::AddListener<PingMessage>(&a, +[](const PingMessage& m) {
         calls.push_back("outer-start" + std::to_string(m.value));
         // Both pong listeners finish inside this call, before "outer-end12". The second ping
         // listener, a.ping12, has to wait until the whole handler returns.
         MessageBus::Post(PongMessage{m.value});
         calls.push_back("outer-end" + std::to_string(m.value));
       });
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PongMessage>(target, &Receiver::OnPong);
       MessageBus::AddListener<PongMessage>(&a, &Receiver::OnPong);
       MessageBus::Post(PingMessage{12});
     },
     {"outer-start12", "b.pong12", "a.pong12", "outer-end12", "a.ping12"}},
    {"NestedPostOfTheSameTypeRunsFully",
     [](Receiver& a, Receiver&) {
       MessageBus::AddListener<PingMessage>(&a, +[](const PingMessage& m) {
         calls.push_back("first" + std::to_string(m.value));
         // The condition ends the recursion: message 2 does not post again. It reaches both
         // listeners before message 1 goes on to the second, hence a.ping2 before a.ping1.
         if (m.value == 1) MessageBus::Post(PingMessage{2});
       });
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::Post(PingMessage{1});
     },
     {"first1", "first2", "a.ping2", "a.ping1"}},
    // The list of the outer delivery must keep its places until the outermost delivery ends, even
    // when a nested one of the same type removes a listener that stands before the outer position.
    {"RemovalInANestedPostOfTheSameTypeKeepsTheOuterDelivery",
     [](Receiver& a, Receiver& b) {
       // Static, so that the captureless lambda below can use it; it is pointed at the current
       // receiver on each run.
       static Receiver* first = nullptr;
       static Receiver c("c");
       first = &a;
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&b, +[](const PingMessage& m) {
         calls.push_back("poster" + std::to_string(m.value));
         if (m.value == 1) MessageBus::Post(PingMessage{2});
         // At this moment the outer delivery of message 1 stands at position 1 of a, poster, b, c.
         // If a were erased at once, b would move to position 1, the outer loop would go on at
         // position 2 with c, and b.ping1 would be lost.
         if (m.value == 2) MessageBus::RemoveListener<PingMessage>(first, &Receiver::OnPing);
       });
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&c, &Receiver::OnPing);
       MessageBus::Post(PingMessage{1});
       // Posted after the outermost delivery has ended, to show that a is really gone and the
       // others kept their order.
       MessageBus::Post(PingMessage{3});
     },
     {"a.ping1", "poster1", "a.ping2", "poster2", "b.ping2", "c.ping2", "b.ping1", "c.ping1", "poster3", "b.ping3", "c.ping3"}},
    // A destroyed receiver removes all its registrations at once; none may be left behind to call it.
    {"RemoveListenersTakesAdjacentRegistrationsOfOneOwner",
     [](Receiver& a, Receiver& b) {
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPingOther);
       MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
       MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPingOther);
       MessageBus::AddListener<PongMessage>(&a, &Receiver::OnPong);
       // Counts across message types: three ping registrations and one pong. The three stand side
       // by side, so a loop that erases one and then steps on would miss its neighbour.
       calls.push_back("removed " + std::to_string(MessageBus::RemoveListeners(&a)));
       MessageBus::Post(PingMessage{1});
       MessageBus::Post(PongMessage{2});
       calls.push_back("left " + std::to_string(MessageBus::ListenerCount<PingMessage>()));
     },
     {"removed 4", "b.ping1", "b.other1", "left 2"}},
};

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }
// The suffix has to be unique and limited to letters, digits and underscores, because it becomes
// part of the test name.
INSTANTIATE_TEST_SUITE_P(Table, MessageBusRules, testing::ValuesIn(kBusCases),
                         [](const testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

// Re-entrancy: listeners that change the list while a message of their own type is delivered.
class MessageBusReentrancy : public testing::Test {
 protected:
  void SetUp() override {
    MessageBus::Reset();
    calls.clear();
  }
  void TearDown() override { MessageBus::Reset(); }
};

// A listener that records its call and then runs an action, with which a test changes the listener
// list in the middle of a delivery. An empty action does nothing, so a test can clear it to act
// only once.
struct Mutator {
  std::function<void()> action;
  void OnPing(const PingMessage& m) {
    calls.push_back("mutator" + std::to_string(m.value));
    if (action) action();
  }
};

TEST_F(MessageBusReentrancy, ListenerRemovedDuringDeliveryIsNotCalledAfterwards) {
  Receiver later("later");
  Mutator mutator;
  // Runs on both posts. The second time there is nothing left to remove, and that must do no harm.
  mutator.action = [&] { MessageBus::RemoveListener<PingMessage>(&later, &Receiver::OnPing); };
  MessageBus::AddListener<PingMessage>(&mutator, &Mutator::OnPing);
  MessageBus::AddListener<PingMessage>(&later, &Receiver::OnPing);
  MessageBus::Post(PingMessage{1});
  MessageBus::Post(PingMessage{2});
  EXPECT_EQ(calls, (std::vector<std::string>{"mutator1", "mutator2"}));
  EXPECT_EQ(MessageBus::ListenerCount<PingMessage>(), 1u);
}

TEST_F(MessageBusReentrancy, ListenerRemovingItselfKeepsTheOthers) {
  Receiver before("before");
  Receiver after("after");
  Mutator mutator;
  // Removes the registration whose handler is running. "after" must still get message 1, although
  // it stands behind the removed place.
  mutator.action = [&] { MessageBus::RemoveListener<PingMessage>(&mutator, &Mutator::OnPing); };
  MessageBus::AddListener<PingMessage>(&before, &Receiver::OnPing);
  MessageBus::AddListener<PingMessage>(&mutator, &Mutator::OnPing);
  MessageBus::AddListener<PingMessage>(&after, &Receiver::OnPing);
  MessageBus::Post(PingMessage{1});
  MessageBus::Post(PingMessage{2});
  EXPECT_EQ(calls, (std::vector<std::string>{"before.ping1", "mutator1", "after.ping1", "before.ping2", "after.ping2"}));
}

TEST_F(MessageBusReentrancy, ListenerAddedDuringDeliveryWaitsForTheNextPost) {
  Receiver added("added");
  Mutator mutator;
  mutator.action = [&] {
    MessageBus::AddListener<PingMessage>(&added, &Receiver::OnPing);
    // Clearing the action keeps message 2 from adding the receiver again. It must stay the last
    // statement, because it destroys the lambda that is running, captures included.
    mutator.action = nullptr;
  };
  MessageBus::AddListener<PingMessage>(&mutator, &Mutator::OnPing);
  MessageBus::Post(PingMessage{1});
  MessageBus::Post(PingMessage{2});
  EXPECT_EQ(calls, (std::vector<std::string>{"mutator1", "mutator2", "added.ping2"}));
}

TEST_F(MessageBusReentrancy, RemovedThenAddedAgainDuringDeliveryWaitsForTheNextPost) {
  Receiver other("other");
  Mutator mutator;
  mutator.action = [&] {
    // Adding it again makes a new registration at the end and does not revive the old one. Message
    // 1 therefore skips "other", although it was registered when the post began and is registered
    // when it ends.
    MessageBus::RemoveListener<PingMessage>(&other, &Receiver::OnPing);
    MessageBus::AddListener<PingMessage>(&other, &Receiver::OnPing);
    mutator.action = nullptr;
  };
  MessageBus::AddListener<PingMessage>(&mutator, &Mutator::OnPing);
  MessageBus::AddListener<PingMessage>(&other, &Receiver::OnPing);
  MessageBus::Post(PingMessage{1});
  MessageBus::Post(PingMessage{2});
  EXPECT_EQ(calls, (std::vector<std::string>{"mutator1", "mutator2", "other.ping2"}));
}

TEST_F(MessageBusReentrancy, ManyAdditionsDuringDeliveryAreSafe) {
  // Growing the list while it is iterated must not disturb the running delivery.
  std::vector<Receiver> receivers;
  receivers.reserve(64);
  // The vector is complete before an address is taken from it, so the pointers given to the bus
  // stay valid.
  for (int i = 0; i < 64; ++i) receivers.emplace_back("r" + std::to_string(i));
  Mutator mutator;
  mutator.action = [&] {
    for (auto& r : receivers) MessageBus::AddListener<PingMessage>(&r, &Receiver::OnPing);
    mutator.action = nullptr;
  };
  MessageBus::AddListener<PingMessage>(&mutator, &Mutator::OnPing);
  MessageBus::Post(PingMessage{1});
  EXPECT_EQ(calls, (std::vector<std::string>{"mutator1"}));
  // The 64 receivers and the mutator itself.
  EXPECT_EQ(MessageBus::ListenerCount<PingMessage>(), 65u);
}

TEST(MessageBusForms, VirtualMethodsAndBaseMethodsCompareByMethod) {
  // These tests use no fixture, so each clears the bus and the call list itself.
  MessageBus::Reset();
  calls.clear();
  Derived d;
  // The removal below has to name the same base method, since it compares the method pointer and
  // not the override that runs.
  MessageBus::AddListener<PingMessage>(&d, &Base::OnPing);  // virtual: the override runs
  MessageBus::Post(PingMessage{});
  EXPECT_TRUE(MessageBus::RemoveListener<PingMessage>(&d, &Base::OnPing));
  // False tells the caller that no registration matched, since the first call already took it.
  EXPECT_FALSE(MessageBus::RemoveListener<PingMessage>(&d, &Base::OnPing));
  MessageBus::Post(PingMessage{});
  EXPECT_EQ(calls, (std::vector<std::string>{"derived"}));
}

TEST(MessageBusForms, HandlersWithOwnerAreRemovedByIdOrOwner) {
  MessageBus::Reset();
  calls.clear();
  int ownerA = 0;
  int ownerB = 0;
  // A lambda cannot be compared like a method pointer, so the returned id or the owner's address
  // identifies it for removal.
  const auto first = MessageBus::AddListener<PingMessage>(&ownerA, [](const PingMessage&) { calls.push_back("a1"); });
  MessageBus::AddListener<PongMessage>(&ownerA, [](const PongMessage&) { calls.push_back("a2"); });
  MessageBus::AddListener<PingMessage>(&ownerB, [](const PingMessage&) { calls.push_back("b"); });
  MessageBus::Post(PingMessage{});
  EXPECT_TRUE(MessageBus::RemoveListener(first));
  EXPECT_FALSE(MessageBus::RemoveListener(first));
  MessageBus::Post(PingMessage{});
  MessageBus::AddListener<PingMessage>(&ownerA, [](const PingMessage&) { calls.push_back("a3"); });
  // Takes "a2" and "a3", which are for different message types. "a1" is not counted, because it
  // was already removed by its id.
  EXPECT_EQ(MessageBus::RemoveListeners(&ownerA), 2u);
  MessageBus::Post(PingMessage{});
  MessageBus::Post(PongMessage{});
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b", "b", "b"}));
  MessageBus::Reset();
}

TEST(MessageBusForms, RemoveListenersOfOwnerDuringDelivery) {
  MessageBus::Reset();
  calls.clear();
  Receiver a("a");
  Receiver b("b");
  MessageBus::AddListener<PingMessage>(&b, [&](const PingMessage&) {
    calls.push_back("remover");
    // Both of a's registrations are still to come in this delivery and must be skipped, while b's
    // own later one still runs.
    MessageBus::RemoveListeners(&a);
  });
  MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPing);
  MessageBus::AddListener<PingMessage>(&a, &Receiver::OnPingOther);
  MessageBus::AddListener<PingMessage>(&b, &Receiver::OnPing);
  MessageBus::Post(PingMessage{1});
  EXPECT_EQ(calls, (std::vector<std::string>{"remover", "b.ping1"}));
  // Left are the remover itself and b's OnPing, both owned by b.
  EXPECT_EQ(MessageBus::ListenerCount<PingMessage>(), 2u);
  // The bus outlives the test, while the lambda refers to the local a, so the registrations are
  // dropped before the locals end.
  MessageBus::Reset();
}

}  // namespace
