#pragma once
// Handles to renderer resources: a slot index plus the slot's generation when the handle was made.
// Freeing a slot bumps its generation, so a handle kept past its resource is detected, never used.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace render {

template <class Tag>
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live slot
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

struct TextureTag;
struct MeshTag;
struct RenderTargetTag;
using TextureHandle = Handle<TextureTag>;
using MeshHandle = Handle<MeshTag>;
using RenderTargetHandle = Handle<RenderTargetTag>;

template <class T, class Tag>
class ResourcePool {
 public:
  Handle<Tag> Add(T value) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.value = std::move(value);
    return {index, slot.generation};
  }

  // Null for a stale or empty handle.
  T* Get(Handle<Tag> h) {
    if (!h || h.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[h.index];
    return slot.value && slot.generation == h.generation ? &*slot.value : nullptr;
  }
  const T* Get(Handle<Tag> h) const { return const_cast<ResourcePool*>(this)->Get(h); }

  // Hands the value back for its owner to release; nothing for a stale handle.
  std::optional<T> Remove(Handle<Tag> h) {
    if (!Get(h)) return std::nullopt;
    Slot& slot = slots_[h.index];
    std::optional<T> out = std::move(slot.value);
    slot.value.reset();
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(h.index);
    return out;
  }

  template <class F>
  void ForEach(F&& f) {
    for (Slot& s : slots_) {
      if (s.value) f(*s.value);
    }
  }
  size_t size() const { return slots_.size() - free_.size(); }
  void Clear() {
    slots_.clear();
    free_.clear();
  }

 private:
  struct Slot {
    std::optional<T> value;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace render
