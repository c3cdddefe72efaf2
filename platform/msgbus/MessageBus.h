#pragma once
// The process-wide typed message bus: controllers publish plain message records and listen by record type.
// Delivery is synchronous and in the order listeners were added; a listener removed during a delivery is not
// called afterwards, one added during a delivery waits for the next post. Main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "msgbus/MethodKey.h"

namespace msgbus {

// Identifies one registration; 0 is never handed out.
using ListenerId = std::uint64_t;

namespace detail {


struct Registration;
using Invoker = void (*)(const Registration&, const void* message);

struct Registration {
  void* receiver = nullptr;     // object a method is called on, as the method's class
  const void* owner = nullptr;  // pointer given at add, for RemoveListeners(owner)
  MethodKey method;             // empty for callable handlers
  Invoker invoke = nullptr;
  std::unique_ptr<void, void (*)(void*)> handler{nullptr, nullptr};  // callable handlers only
  ListenerId id = 0;
  bool alive = true;
};

// Listeners of one message type. Removal during delivery leaves a tombstone that is pruned once the
// outermost delivery of the type has returned, so posting iterates by index without copying the list.
struct Channel {
  std::vector<Registration> entries;
  int delivering = 0;
  bool hasDead = false;
};

Channel& NewChannel();

// Called with the record's type name before each post, when set (debug tracing of message chains).
using TraceHook = void (*)(const char* typeName);
TraceHook& Tracer();
const char* TypeNameOf(const std::type_info& type);  // demangled, without namespaces; kept for the process
ListenerId NextId();
void Prune(Channel& channel);
bool Remove(Channel& channel, std::size_t index);

template <class T>
Channel& ChannelOf() {
  static Channel& channel = NewChannel();
  return channel;
}

template <class Msg, class C, class M>
void InvokeMethod(const Registration& r, const void* message) {
  C* object = static_cast<C*>(r.receiver);
  const M method = r.method.As<M>();
  (object->*method)(*static_cast<const Msg*>(message));
}

template <class Msg>
void InvokeHandler(const Registration& r, const void* message) {
  // The handler lives on the heap, so it stays put even if the list grows during the call.
  auto* handler = static_cast<std::function<void(const Msg&)>*>(r.handler.get());
  (*handler)(*static_cast<const Msg*>(message));
}

struct DeliveryScope {
  explicit DeliveryScope(Channel& c) : channel(c) { ++channel.delivering; }
  ~DeliveryScope() {
    if (--channel.delivering == 0 && channel.hasDead) Prune(channel);
  }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  Channel& channel;
};

template <class Arg, class Msg>
inline constexpr bool kTakesMessage =
    std::is_same_v<std::remove_cvref_t<Arg>, Msg> &&
    (!std::is_reference_v<Arg> || std::is_const_v<std::remove_reference_t<Arg>>);

}  // namespace detail

class MessageBus {
 public:
  // Adds receiver->method as a listener of messages of type T (deduced from the method's parameter when
  // omitted). The method takes the message by value or by const reference. Adding twice registers twice.
  template <class T = void, class R, class C, class Ret, class Arg>
  static ListenerId AddListener(R* receiver, Ret (C::*method)(Arg)) {
    return AddMethod<T, Arg, C>(receiver, method);
  }
  template <class T = void, class R, class C, class Ret, class Arg>
  static ListenerId AddListener(R* receiver, Ret (C::*method)(Arg) const) {
    return AddMethod<T, Arg, C>(receiver, method);
  }

  // Adds a free function or lambda; owner is any pointer that identifies who added it (for RemoveListeners).
  // Such a listener is removed by the returned id.
  template <class T>
  static ListenerId AddListener(const void* owner, std::function<void(const T&)> handler) {
    using Msg = std::remove_cvref_t<T>;
    if (!handler) return 0;
    detail::Registration r;
    r.owner = owner;
    r.invoke = &detail::InvokeHandler<Msg>;
    r.handler = std::unique_ptr<void, void (*)(void*)>(
        new std::function<void(const Msg&)>(std::move(handler)),
        [](void* p) { delete static_cast<std::function<void(const Msg&)>*>(p); });
    r.id = detail::NextId();
    const ListenerId id = r.id;
    detail::ChannelOf<Msg>().entries.push_back(std::move(r));
    return id;
  }

  // Removes the first registration of type T whose receiver and method equal those given.
  // Returns false (and does nothing) when there is none.
  template <class T = void, class R, class C, class Ret, class Arg>
  static bool RemoveListener(R* receiver, Ret (C::*method)(Arg)) {
    return RemoveMethod<T, Arg, C>(receiver, method);
  }
  template <class T = void, class R, class C, class Ret, class Arg>
  static bool RemoveListener(R* receiver, Ret (C::*method)(Arg) const) {
    return RemoveMethod<T, Arg, C>(receiver, method);
  }

  // Removes the registration with this id, of whatever type. False when it is not registered.
  static bool RemoveListener(ListenerId id);
  // Removes every registration added with this owner (or receiver) pointer; returns how many.
  static std::size_t RemoveListeners(const void* owner);

  // Delivers the message to every listener of exactly its type, in adding order, before returning.
  template <class T>
  static void Post(const T& message) {
    using Msg = std::remove_cvref_t<T>;
    if (detail::Tracer()) {
      static const char* const name = detail::TypeNameOf(typeid(Msg));
      detail::Tracer()(name);
    }
    detail::Channel& channel = detail::ChannelOf<Msg>();
    const std::size_t count = channel.entries.size();  // listeners added from here on wait for the next post
    if (count == 0) return;
    detail::DeliveryScope scope(channel);
    for (std::size_t i = 0; i < count; ++i) {
      const detail::Registration& r = channel.entries[i];
      if (r.alive) r.invoke(r, &message);
    }
  }

  // Number of live registrations for type T.
  template <class T>
  static std::size_t ListenerCount() {
    std::size_t n = 0;
    for (const auto& r : detail::ChannelOf<std::remove_cvref_t<T>>().entries) n += r.alive ? 1 : 0;
    return n;
  }

  // Sets or clears (nullptr) the function told of every post, listened to or not.
  static void SetTraceHook(detail::TraceHook hook) { detail::Tracer() = hook; }

  // Drops every registration of every type (tests).
  static void Reset();

 private:
  template <class T, class Arg>
  using MessageOf = std::conditional_t<std::is_void_v<T>, std::remove_cvref_t<Arg>, std::remove_cvref_t<T>>;

  template <class T, class Arg, class C, class R, class M>
  static ListenerId AddMethod(R* receiver, M method) {
    using Msg = MessageOf<T, Arg>;
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class");
    static_assert(detail::kTakesMessage<Arg, Msg>, "the method must take the message by value or const reference");
    if (receiver == nullptr || method == nullptr) return 0;
    detail::Registration r;
    r.receiver = static_cast<C*>(receiver);
    r.owner = static_cast<const void*>(receiver);
    r.method = detail::MethodKey::Of(method);
    r.invoke = &detail::InvokeMethod<Msg, C, M>;
    r.id = detail::NextId();
    const ListenerId id = r.id;
    detail::ChannelOf<Msg>().entries.push_back(std::move(r));
    return id;
  }

  template <class T, class Arg, class C, class R, class M>
  static bool RemoveMethod(R* receiver, M method) {
    using Msg = MessageOf<T, Arg>;
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class");
    if (receiver == nullptr) return false;
    void* object = static_cast<C*>(receiver);
    const detail::MethodKey key = detail::MethodKey::Of(method);
    detail::Channel& channel = detail::ChannelOf<Msg>();
    for (std::size_t i = 0; i < channel.entries.size(); ++i) {
      const detail::Registration& r = channel.entries[i];
      if (r.alive && r.receiver == object && r.method == key) return detail::Remove(channel, i);
    }
    return false;
  }
};

}  // namespace msgbus
