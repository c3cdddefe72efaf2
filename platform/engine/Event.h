#pragma once
// A multicast callback (a button's click, a toggle's value change). Listeners run in adding order;
// a listener removed during a call is not called afterwards, one added waits for the next call.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() = default;
  // A copy gets listeners of its own: removing from one never silences the other.
  Event(const Event& other) : nextId_(other.nextId_) { CopyFrom(other); }
  Event& operator=(const Event& other) {
    if (this != &other) {
      RemoveAllListeners();
      nextId_ = other.nextId_;
      CopyFrom(other);
    }
    return *this;
  }
  Event(Event&& other) noexcept : entries_(std::move(other.entries_)), nextId_(other.nextId_) { other.entries_.clear(); }
  Event& operator=(Event&& other) noexcept {
    if (this != &other) {
      RemoveAllListeners();
      entries_ = std::move(other.entries_);
      other.entries_.clear();
      nextId_ = other.nextId_;
    }
    return *this;
  }
  // An event destroyed by one of its own listeners calls none of the rest.
  ~Event() { RemoveAllListeners(); }

  int AddListener(Listener fn) { return Add(nullptr, {}, std::move(fn)); }
  // A keyed listener: the same owner and key name it for removal.
  int AddListener(const void* owner, std::string key, Listener fn) { return Add(owner, std::move(key), std::move(fn)); }
  bool HasListener(const void* owner, const std::string& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e->alive && e->owner == owner && e->key == key; });
  }
  void RemoveListener(int id) {
    Remove([id](const Entry& e) { return e.id == id; });
  }
  void RemoveListener(const void* owner, const std::string& key) {
    Remove([&](const Entry& e) { return e.owner == owner && e.key == key; });
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e->alive = false;
    entries_.clear();
  }
  size_t ListenerCount() const { return entries_.size(); }

  void Invoke(Args... args) {
    auto snapshot = entries_;
    for (auto& e : snapshot) {
      if (e->alive) e->fn(args...);
    }
  }

 private:
  struct Entry {
    int id;
    const void* owner;
    std::string key;
    Listener fn;
    bool alive = true;
  };
  int Add(const void* owner, std::string key, Listener fn) {
    auto e = std::make_shared<Entry>(Entry{nextId_++, owner, std::move(key), std::move(fn)});
    entries_.push_back(e);
    return e->id;
  }
  void CopyFrom(const Event& other) {
    for (const auto& e : other.entries_) {
      if (e->alive) entries_.push_back(std::make_shared<Entry>(Entry{e->id, e->owner, e->key, e->fn}));
    }
  }
  template <class Pred>
  void Remove(Pred pred) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return pred(*e); });
    if (it == entries_.end()) return;
    (*it)->alive = false;
    entries_.erase(it);
  }
  std::vector<std::shared_ptr<Entry>> entries_;
  int nextId_ = 1;
};

}  // namespace engine
