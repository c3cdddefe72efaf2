/*
 * Hands each Object a table slot on construction and resolves handles back to pointers, raising
 * the slot's generation on destruction so that an old handle fails the comparison even after its
 * slot is reused.
 */
#include "engine/Object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct SlotTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
};

SlotTable& Table() {
  static SlotTable table;
  return table;
}

}  // namespace

Object::Object() {
  auto& table = Table();
  uint32_t slot;
  if (!table.free.empty()) {
    slot = table.free.back();
    table.free.pop_back();
  } else {
    slot = static_cast<uint32_t>(table.slots.size());
    table.slots.push_back(Slot{});
  }
  table.slots[slot].object = this;
  handle_ = ObjectHandle{slot, table.slots[slot].generation};
}

Object::~Object() {
  auto& table = Table();
  Slot& s = table.slots[handle_.slot];
  s.object = nullptr;
  // A handle {5, 1} stops matching here; the next object put in slot 5 gets {5, 2}.
  ++s.generation;
  table.free.push_back(handle_.slot);
}

Object* Object::Lookup(ObjectHandle handle) {
  auto& table = Table();
  if (handle.slot == 0 || handle.slot >= table.slots.size()) return nullptr;
  const Slot& s = table.slots[handle.slot];
  return s.generation == handle.generation ? s.object : nullptr;
}

}  // namespace engine
