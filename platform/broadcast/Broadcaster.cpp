/*
 * Keeps a process-wide table from event names to listeners and checks that those who add, remove
 * and broadcast agree on the argument types. A delivery is bracketed by BeginDelivery and
 * EndDelivery, with the listeners fetched by index between them. Removal marks a listener dead at
 * first, and the slot is pruned when no delivery of that name is running, so callbacks may remove
 * listeners, themselves included. The table has no lock, so its use has to stay on one thread at a
 * time.
 */
#include "broadcast/Broadcaster.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <locale>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/Log.h"

namespace broadcast {
namespace detail {

// The alive count leaves out dead entries still in the vector, so it can be smaller than the
// vector's size. The delivering count is a depth, since a callback may broadcast the same name
// again.
struct Event {
  std::string name;
  std::type_index signature = typeid(void);
  std::string (*describe)() = nullptr;
  std::vector<Listener> listeners;
  std::size_t alive = 0;
  int delivering = 0;
  bool hasDead = false;
};

namespace {

// The transparent hash and comparison let a string_view be looked up without building a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct State {
  // Node-based, so an Event stays put while other names are added during a delivery.
  std::unordered_map<std::string, Event, NameHash, std::equal_to<>> events;
  // Kept apart from the events, so a name stays permanent even when its event is erased for lack
  // of listeners.
  std::set<std::string, std::less<>> permanent;
  ListenerId lastId = 0;
};

State& S() {
  static State state;
  return state;
}

Event* Find(std::string_view name) {
  auto& events = S().events;
  auto it = events.find(name);
  return it == events.end() ? nullptr : &it->second;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The slot stays in place so that the indexes of a running delivery remain valid. The listener
// must be alive, or the count would drop twice for it.
void Kill(Event& event, std::size_t index) {
  Listener& l = event.listeners[index];
  l.alive = false;
  --event.alive;
  event.hasDead = true;
}

// Prunes tombstones and forgets a name without listeners, once no delivery of it is running.
void Settle(std::string_view name, Event& event) {
  if (event.delivering > 0) return;
  if (event.hasDead) {
    std::erase_if(event.listeners, [](const Listener& l) { return !l.alive; });
    event.hasDead = false;
  }
  // Destroys the event, so callers must not touch it after Settle.
  if (event.listeners.empty()) S().events.erase(S().events.find(name));
}

}  // namespace

// Falls back to the raw type name when demangling fails. The demangled text is allocated with
// malloc and so is freed here, after the copy.
std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  std::free(demangled);
  // The spelling libstdc++ gives std::string; it is shortened wherever it occurs, also inside
  // other template arguments.
  const std::string longString = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
  for (auto pos = name.find(longString); pos != std::string::npos; pos = name.find(longString, pos)) {
    name.replace(pos, longString.size(), "std::string");
  }
  return name;
}

// Returns 0 when refused. Valid ids start at 1 and are not reused, so a stale id cannot hit a
// later listener.
ListenerId Add(std::string_view name, const Signature& signature, Listener&& listener) {
  Event* event = Find(name);
  if (event == nullptr) {
    event = &S().events.try_emplace(std::string(name)).first->second;
    event->name = std::string(name);
  }
  if (event->alive == 0) {
    // A name without live listeners takes the signature of its next listener.
    event->signature = signature.type;
    event->describe = signature.describe;
  } else if (event->signature != signature.type) {
    engine::Log::Error("Broadcaster::AddListener(): " + Quoted(name) + " takes " + event->describe() +
                       ", refused a listener taking " + signature.describe());
    return 0;
  }
  listener.id = ++S().lastId;
  listener.alive = true;
  const ListenerId id = listener.id;
  event->listeners.push_back(std::move(listener));
  ++event->alive;
  return id;
}

// Removes the first live match, so a method added twice has to be removed twice. A wrong signature
// or a name without listeners is logged, while a receiver or method that is not found just returns
// false.
bool RemoveMethod(std::string_view name, const Signature& signature, void* receiver, const MethodKey& method) {
  Event* event = Find(name);
  if (event == nullptr || event->alive == 0) {
    engine::Log::Error("Broadcaster::RemoveListener(): " + Quoted(name) + " has no listeners, refused removing a "
                       "listener taking " + signature.describe());
    return false;
  }
  if (event->signature != signature.type) {
    engine::Log::Error("Broadcaster::RemoveListener(): " + Quoted(name) + " takes " + event->describe() +
                       ", refused removing a listener taking " + signature.describe());
    return false;
  }
  for (std::size_t i = 0; i < event->listeners.size(); ++i) {
    const Listener& l = event->listeners[i];
    if (l.alive && l.receiver == receiver && l.method == method) {
      Kill(*event, i);
      Settle(name, *event);
      return true;
    }
  }
  return false;
}

// Returns a reference, so the same function serves to read the hook and to set it.
TraceHook& Tracer() {
  static TraceHook hook = nullptr;
  return hook;
}

std::string ArgumentText(bool value) { return value ? "true" : "false"; }
std::string ArgumentText(int value) { return std::to_string(value); }
std::string ArgumentText(float value) { return ArgumentText(static_cast<double>(value)); }
// The classic locale keeps the decimal point a point whatever the global locale is. Six
// significant digits hide the widening of a float: 0.1f prints as 0.1.
std::string ArgumentText(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}
std::string ArgumentText(const std::string& value) { return "\"" + value + "\""; }
std::string ArgumentText(std::string_view value) { return ArgumentText(std::string(value)); }
// Without this overload a C string would convert to bool and print as true. Null prints as an
// empty string.
std::string ArgumentText(const char* value) { return ArgumentText(std::string(value ? value : "")); }

// Null means there is nothing to deliver, be it for lack of listeners or for a mismatch, which is
// logged. Each non-null result needs one EndDelivery; until then the event is not erased.
Event* BeginDelivery(std::string_view name, const Signature& signature) {
  Event* event = Find(name);
  if (event == nullptr || event->alive == 0) return nullptr;
  if (event->signature != signature.type) {
    engine::Log::Error("Broadcaster::Broadcast(): " + Quoted(name) + " takes " + event->describe() +
                       ", refused arguments " + signature.describe());
    return nullptr;
  }
  ++event->delivering;
  return event;
}

bool Accepts(std::string_view name, const Signature& signature) {
  const Event* event = Find(name);
  return event == nullptr || event->alive == 0 || event->signature == signature.type;
}

// Counts dead slots too, as it bounds the indexes for DeliveryListener, which returns null for
// those.
std::size_t DeliveryCount(Event& event) { return event.listeners.size(); }

// The pointer leads into the event's vector, which adding a listener to the same name may
// reallocate, so it does not outlast such a call.
const Listener* DeliveryListener(Event& event, std::size_t index) {
  const Listener& l = event.listeners[index];
  return l.alive ? &l : nullptr;
}

void EndDelivery(Event& event) {
  --event.delivering;
  if (event.delivering > 0) return;
  // Without dead entries there is nothing to prune, and the event still has its listeners.
  if (!event.hasDead) return;
  const std::string name = event.name;  // Settle may erase the event and its name with it
  Settle(name, event);
}

}  // namespace detail

namespace {

// Marks matches in a first pass and settles the touched names in a second, because Settle may
// erase an event from the map being walked. The names are copied, as their originals vanish with
// the event.
template <class Match>
std::size_t RemoveWhere(Match match) {
  auto& events = detail::S().events;
  std::size_t removed = 0;
  std::vector<std::string> touched;
  for (auto& [name, event] : events) {
    bool any = false;
    for (std::size_t i = 0; i < event.listeners.size(); ++i) {
      if (event.listeners[i].alive && match(name, event.listeners[i])) {
        detail::Kill(event, i);
        ++removed;
        any = true;
      }
    }
    if (any) touched.push_back(name);
  }
  for (const auto& name : touched) {
    if (auto* event = detail::Find(name)) detail::Settle(name, *event);
  }
  return removed;
}

}  // namespace

// Searches all names, since an id does not tell which event it belongs to. The flag stops further
// matches and doubles as the result.
bool Broadcaster::RemoveListener(ListenerId id) {
  if (id == 0) return false;
  bool done = false;
  RemoveWhere([&](const std::string&, const detail::Listener& l) {
    if (done || l.id != id) return false;
    done = true;
    return true;
  });
  return done;
}

std::size_t Broadcaster::RemoveListeners(const void* owner) {
  return RemoveWhere([&](const std::string&, const detail::Listener& l) { return l.owner == owner; });
}

std::size_t Broadcaster::ListenerCount(std::string_view name) {
  const detail::Event* event = detail::Find(name);
  return event == nullptr ? 0 : event->alive;
}

void Broadcaster::SetPermanent(std::string_view name, bool permanent) {
  auto& names = detail::S().permanent;
  if (permanent) {
    names.emplace(name);
  } else if (auto it = names.find(name); it != names.end()) {
    names.erase(it);
  }
}

bool Broadcaster::IsPermanent(std::string_view name) { return detail::S().permanent.contains(name); }

std::size_t Broadcaster::DropNonPermanentListeners() {
  return RemoveWhere([](const std::string& name, const detail::Listener&) { return !IsPermanent(name); });
}

// Also works from within a delivery: the remaining listeners are dead at once, and their slots go
// when it ends. The id counter runs on, so ids from before stay invalid.
void Broadcaster::Reset() {
  RemoveWhere([](const std::string&, const detail::Listener&) { return true; });
  detail::S().permanent.clear();
}

}  // namespace broadcast
