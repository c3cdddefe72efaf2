#pragma once
// The string-keyed broadcaster for scene content: events named by text with zero to three typed arguments.
// Each name has one argument signature while it has listeners; listeners or broadcasts of other argument
// types are refused with an error line. Delivery is synchronous in adding order; a listener removed during
// a delivery is not called afterwards, one added during it waits for the next broadcast. Main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "msgbus/MethodKey.h"

namespace broadcast {

// Identifies one registration; 0 is never handed out.
using ListenerId = std::uint64_t;

namespace detail {

using MethodKey = msgbus::detail::MethodKey;

struct Listener;
// args points at a std::tuple<const A&...> of the broadcast's decayed argument types.
using Invoker = void (*)(const Listener&, const void* args);

struct Listener {
  void* receiver = nullptr;
  const void* owner = nullptr;
  MethodKey method;
  Invoker invoke = nullptr;
  std::unique_ptr<void, void (*)(void*)> handler{nullptr, nullptr};
  ListenerId id = 0;
  bool alive = true;
};

// The argument types of a listener or broadcast, compared by type; the text is only built for error lines.
struct Signature {
  std::type_index type;
  std::string (*describe)();
};

template <class... A>
struct SignatureTag {};

std::string TypeName(const std::type_info& type);

// Called with the name and the arguments as text before every broadcast, listened to or not.
using TraceHook = void (*)(std::string_view name, const std::string& arguments);
TraceHook& Tracer();

std::string ArgumentText(bool value);
std::string ArgumentText(int value);
std::string ArgumentText(float value);
std::string ArgumentText(double value);
std::string ArgumentText(const std::string& value);
std::string ArgumentText(std::string_view value);
std::string ArgumentText(const char* value);
template <class T>
std::string ArgumentText(const T&) {
  return "<" + TypeName(typeid(T)) + ">";
}

template <class... A>
std::string ArgumentsText(const A&... args) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + ArgumentText(args)), ...);
  return text;
}

template <class... A>
std::string Describe() {
  std::string text = "(";
  bool first = true;
  ((text += (first ? "" : ", ") + TypeName(typeid(A)), first = false), ...);
  return text + ")";
}

template <class... A>
Signature SignatureOf() {
  return Signature{std::type_index(typeid(SignatureTag<std::remove_cvref_t<A>...>)),
                   &Describe<std::remove_cvref_t<A>...>};
}

template <class P>
inline constexpr bool kPassable =
    !std::is_rvalue_reference_v<P> &&
    (!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>);

template <class C, class M, class... P>
void InvokeMethod(const Listener& l, const void* args) {
  using Packed = std::tuple<const std::remove_cvref_t<P>&...>;
  C* object = static_cast<C*>(l.receiver);
  const M method = l.method.As<M>();
  std::apply([&](const auto&... a) { (object->*method)(a...); }, *static_cast<const Packed*>(args));
}

template <class... P>
void InvokeHandler(const Listener& l, const void* args) {
  using Packed = std::tuple<const std::remove_cvref_t<P>&...>;
  auto* handler = static_cast<std::function<void(P...)>*>(l.handler.get());
  std::apply([&](const auto&... a) { (*handler)(a...); }, *static_cast<const Packed*>(args));
}

struct Event;
ListenerId Add(std::string_view name, const Signature& signature, Listener&& listener);
bool RemoveMethod(std::string_view name, const Signature& signature, void* receiver, const MethodKey& method);
// The event with this name ready for delivery, or nullptr (no listeners, or refused arguments).
Event* BeginDelivery(std::string_view name, const Signature& signature);
bool Accepts(std::string_view name, const Signature& signature);
std::size_t DeliveryCount(Event& event);
const Listener* DeliveryListener(Event& event, std::size_t index);
void EndDelivery(Event& event);

struct DeliveryScope {
  explicit DeliveryScope(Event& e) : event(e) {}
  ~DeliveryScope() { EndDelivery(event); }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  Event& event;
};

}  // namespace detail

class Broadcaster {
 public:
  // Adds receiver->method for the name; the method's parameters (by value or const reference) are the
  // listener's argument types. Refused (error line, returns 0) when the name's listeners take other types.
  template <class R, class C, class... P>
  static ListenerId AddListener(std::string_view name, R* receiver, void (C::*method)(P...)) {
    return AddMethod<C, P...>(name, receiver, method);
  }
  template <class R, class C, class... P>
  static ListenerId AddListener(std::string_view name, R* receiver, void (C::*method)(P...) const) {
    return AddMethod<C, P...>(name, receiver, method);
  }

  // Adds a function or lambda; the argument types are given explicitly unless there are none:
  // AddListener<float>("ON_X", this, [](float v) { ... }). Owner identifies who added it (RemoveListeners).
  template <class... P>
  static ListenerId AddListener(std::string_view name, const void* owner,
                                std::type_identity_t<std::function<void(P...)>> handler) {
    static_assert(sizeof...(P) <= 3, "broadcaster events carry at most three arguments");
    static_assert((detail::kPassable<P> && ...), "arguments are taken by value or const reference");
    if (!handler) return 0;
    detail::Listener l;
    l.owner = owner;
    l.invoke = &detail::InvokeHandler<P...>;
    l.handler = std::unique_ptr<void, void (*)(void*)>(new std::function<void(P...)>(std::move(handler)), [](void* p) {
      delete static_cast<std::function<void(P...)>*>(p);
    });
    return detail::Add(name, detail::SignatureOf<P...>(), std::move(l));
  }

  // Removes the first listener of the name whose receiver and method equal those given. Refused with an
  // error line when the name has no listeners or its listeners take other types; false if none matched.
  template <class R, class C, class... P>
  static bool RemoveListener(std::string_view name, R* receiver, void (C::*method)(P...)) {
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class");
    return detail::RemoveMethod(name, detail::SignatureOf<P...>(), static_cast<C*>(receiver),
                                detail::MethodKey::Of(method));
  }
  template <class R, class C, class... P>
  static bool RemoveListener(std::string_view name, R* receiver, void (C::*method)(P...) const) {
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class");
    return detail::RemoveMethod(name, detail::SignatureOf<P...>(), static_cast<C*>(receiver),
                                detail::MethodKey::Of(method));
  }

  // Removes the registration with this id; false when it is not registered.
  static bool RemoveListener(ListenerId id);
  // Removes every listener added with this owner (or receiver) pointer, of every name; returns how many.
  static std::size_t RemoveListeners(const void* owner);

  // Calls the name's listeners in adding order. Nothing happens for a name without listeners; arguments
  // of other types than the name's listeners take are refused with an error line.
  template <class... A>
  static void Broadcast(std::string_view name, const A&... args) {
    static_assert(sizeof...(A) <= 3, "broadcaster events carry at most three arguments");
    if (detail::Tracer()) detail::Tracer()(name, detail::ArgumentsText(args...));
    detail::Event* event = detail::BeginDelivery(name, detail::SignatureOf<A...>());
    if (event == nullptr) return;
    detail::DeliveryScope scope(*event);
    const std::tuple<const std::remove_cvref_t<A>&...> packed(args...);
    const std::size_t count = detail::DeliveryCount(*event);  // later additions wait for the next broadcast
    for (std::size_t i = 0; i < count; ++i) {
      if (const detail::Listener* l = detail::DeliveryListener(*event, i)) l->invoke(*l, &packed);
    }
  }

  static std::size_t ListenerCount(std::string_view name);
  // Whether a listener or broadcast with these argument types would be taken (the name has no
  // listeners, or its listeners take these types); lets callers name the culprit in their own line.
  template <class... A>
  static bool Accepts(std::string_view name) {
    return detail::Accepts(name, detail::SignatureOf<A...>());
  }

  // Permanent names keep their listeners through DropNonPermanentListeners. None is permanent by default.
  static void SetPermanent(std::string_view name, bool permanent);
  static bool IsPermanent(std::string_view name);
  // Drops every listener of every name that is not permanent; returns how many were dropped.
  static std::size_t DropNonPermanentListeners();

  // Drops every listener and every permanent mark (tests).
  static void Reset();

  // Sees every broadcast (name and arguments as text) before it is delivered; null: none.
  static void SetTraceHook(detail::TraceHook hook) { detail::Tracer() = hook; }

 private:
  template <class C, class... P, class R, class M>
  static ListenerId AddMethod(std::string_view name, R* receiver, M method) {
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class");
    static_assert(sizeof...(P) <= 3, "broadcaster events carry at most three arguments");
    static_assert((detail::kPassable<P> && ...), "arguments are taken by value or const reference");
    if (receiver == nullptr || method == nullptr) return 0;
    detail::Listener l;
    l.receiver = static_cast<C*>(receiver);
    l.owner = static_cast<const void*>(receiver);
    l.method = detail::MethodKey::Of(method);
    l.invoke = &detail::InvokeMethod<C, M, P...>;
    return detail::Add(name, detail::SignatureOf<P...>(), std::move(l));
  }
};

}  // namespace broadcast
