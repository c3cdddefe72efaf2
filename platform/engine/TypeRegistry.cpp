/*
 * Keeps one table of component type descriptions for the whole process and looks them up by name
 * or by C++ type. TypeRegistry::Register stores an entry through Add and then fills in its fields
 * and operations through the returned reference, so an entry can be found before it is complete.
 * Searches within a TypeInfo start at the type itself and follow the base links, so a derived
 * type's entry hides a base's entry of the same name.
 */
#include "engine/TypeRegistry.h"

#include <deque>

namespace engine {
namespace {

struct Registry {
  std::deque<TypeInfo> types;  // deque: pointers stay valid as types are added
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::map<std::type_index, TypeInfo*> byType;
};

// Built on the first call, so registration works even from another file's static initialisers.
Registry& Types() {
  static Registry registry;
  return registry;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const auto& f : t->fields) {
      if (f.name == field) return &f;
    }
  }
  return nullptr;
}

const std::function<void(Component&)>* TypeInfo::FindOperation(std::string_view operation) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->operations.find(operation);
    if (it != t->operations.end()) return &it->second;
  }
  return nullptr;
}

// Operations with no argument, an int or a text live in separate maps, so one name can exist in
// each form.
const std::function<void(Component&, int)>* TypeInfo::FindIntOperation(std::string_view operation) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->intOperations.find(operation);
    if (it != t->intOperations.end()) return &it->second;
  }
  return nullptr;
}

const std::function<void(Component&, const std::string&)>* TypeInfo::FindTextOperation(
    std::string_view operation) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->textOperations.find(operation);
    if (it != t->textOperations.end()) return &it->second;
  }
  return nullptr;
}

bool TypeInfo::IsA(std::string_view typeName) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (t->name == typeName) return true;
  }
  return false;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& r = Types();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
  auto& r = Types();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
  auto& r = Types();
  r.types.push_back(std::move(info));
  TypeInfo* stored = &r.types.back();
  // A second type with the same name takes over the name lookup, whereas emplace below keeps the
  // first entry for a type.
  r.byName[stored->name] = stored;
  r.byType.emplace(stored->type, stored);
  return *stored;
}

}  // namespace engine
