/*
 * Stores what the bus templates share, namely channels, ids and type names, and carries out the
 * removals that need only an id or an owner. Posting and removal cooperate through two channel
 * fields: delivering is above zero while a post walks the entries, and hasDead tells the last
 * delivery to leave that it must prune.
 */
#include "msgbus/MessageBus.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

namespace msgbus {
namespace detail {
namespace {

// Channels are created once per message type and never freed, so ChannelOf can cache a reference.
std::deque<Channel>& AllChannels() {
  static std::deque<Channel> channels;
  return channels;
}

ListenerId& LastId() {
  static ListenerId id = 0;
  return id;
}

}  // namespace

Channel& NewChannel() { return AllChannels().emplace_back(); }

TraceHook& Tracer() {
  static TraceHook hook = nullptr;
  return hook;
}

const char* TypeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  const std::size_t colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  // One small string per message type for the life of the process.
  static std::deque<std::string> names;
  // Growing a deque at its end does not move the strings already in it, so pointers handed out
  // earlier stay valid.
  return names.emplace_back(std::move(name)).c_str();
}

ListenerId NextId() { return ++LastId(); }

void Prune(Channel& channel) {
  std::erase_if(channel.entries, [](const Registration& r) { return !r.alive; });
  channel.hasDead = false;
}

bool Remove(Channel& channel, std::size_t index) {
  // Post walks by index up to a count taken at its start. With A, B and C listening and A removing
  // B, an erase would move C to index 1 and leave index 2 past the end, while a mark keeps each
  // position.
  if (channel.delivering > 0) {
    channel.entries[index].alive = false;
    channel.hasDead = true;
  } else {
    channel.entries.erase(channel.entries.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return true;
}

}  // namespace detail

bool MessageBus::RemoveListener(ListenerId id) {
  if (id == 0) return false;
  for (auto& channel : detail::AllChannels()) {
    for (std::size_t i = 0; i < channel.entries.size(); ++i) {
      if (channel.entries[i].alive && channel.entries[i].id == id) return detail::Remove(channel, i);
    }
  }
  return false;
}

std::size_t MessageBus::RemoveListeners(const void* owner) {
  std::size_t removed = 0;
  for (auto& channel : detail::AllChannels()) {
    for (std::size_t i = 0; i < channel.entries.size();) {
      auto& r = channel.entries[i];
      if (r.alive && r.owner == owner) {
        ++removed;
        // Read before the removal: after an erase the next entry slides into index i, so i must
        // not advance, whereas a marked entry stays and is stepped over.
        const bool erased = channel.delivering == 0;
        detail::Remove(channel, i);
        if (erased) continue;
      }
      ++i;
    }
  }
  return removed;
}

void MessageBus::Reset() {
  for (auto& channel : detail::AllChannels()) {
    if (channel.delivering > 0) {
      for (auto& r : channel.entries) r.alive = false;
      channel.hasDead = !channel.entries.empty();
    } else {
      channel.entries.clear();
      channel.hasDead = false;
    }
  }
}

}  // namespace msgbus
