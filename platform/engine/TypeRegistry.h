#pragma once
// Reflection of component types: each type describes itself once (its scene-data fields and its named
// operations) beside its class, in a static Reflect(TypeBuilder<T>&) that a library's registration
// function hands to TypeRegistry::Register. The scene loader creates components by type name.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class LoadContext;

template <class T>
struct FieldCodec;  // defined in FieldCodec.h: how a field's value is read from scene data

struct FieldInfo {
  std::string name;
  // Reads the JSON value into the component's field; on failure reports through the context.
  std::function<bool(Component&, const nlohmann::json&, LoadContext&)> read;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, std::function<void(Component&)>, std::less<>> operations;
  std::map<std::string, std::function<void(Component&, int)>, std::less<>> intOperations;
  std::map<std::string, std::function<void(Component&, const std::string&)>, std::less<>> textOperations;
  const TypeInfo* base = nullptr;

  const FieldInfo* FindField(std::string_view field) const;
  const std::function<void(Component&)>* FindOperation(std::string_view operation) const;
  const std::function<void(Component&, int)>* FindIntOperation(std::string_view operation) const;
  const std::function<void(Component&, const std::string&)>* FindTextOperation(std::string_view operation) const;
  bool IsA(std::string_view typeName) const;
};

class TypeRegistry {
 public:
  template <class T>
  static void Register(const std::string& name);

  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(std::type_index type);
  static TypeInfo& Add(TypeInfo info);
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class C>
  TypeBuilder& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.push_back(FieldInfo{name, [member](Component& c, const nlohmann::json& value, LoadContext& ctx) {
                                       return FieldCodec<M>::Read(value, static_cast<T&>(c).*member, ctx);
                                     }});
    return *this;
  }

  template <class C>
  TypeBuilder& Operation(const std::string& name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.operations[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

  // An operation with one whole-number argument (scene bindings such as a page index).
  template <class C>
  TypeBuilder& Operation(const std::string& name, void (C::*method)(int)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.intOperations[name] = [method](Component& c, int arg) { (static_cast<T&>(c).*method)(arg); };
    return *this;
  }

  // An operation with one text argument (tween completions name theirs with a parameter).
  template <class C>
  TypeBuilder& Operation(const std::string& name, void (C::*method)(const std::string&)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.textOperations[name] = [method](Component& c, const std::string& arg) { (static_cast<T&>(c).*method)(arg); };
    return *this;
  }

  TypeBuilder& Operation(const std::string& name, std::function<void(T&)> fn) {
    info_.operations[name] = [fn = std::move(fn)](Component& c) { fn(static_cast<T&>(c)); };
    return *this;
  }

  // The base's fields and operations come with it (the base is registered first).
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.base = TypeRegistry::Find(typeid(B));
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
void TypeRegistry::Register(const std::string& name) {
  if (Find(typeid(T))) return;  // registration functions may run more than once
  TypeInfo info;
  info.name = name;
  info.type = typeid(T);
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.create = [] { return std::unique_ptr<Component>(new T()); };
  }
  TypeInfo& stored = Add(std::move(info));
  TypeBuilder<T> builder(stored);
  if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
}

}  // namespace engine
