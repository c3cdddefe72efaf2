#pragma once
// Creates state behaviours by the type name a controller file gives. A type registers once with
//   StateMachineBehaviourRegistry::Register<MyBehaviour>("MyBehaviour");
// and may list fields that the file sets, beside its class:
//   static void Reflect(BehaviourTypeBuilder<MyBehaviour>& t) { t.Field("delay", &MyBehaviour::delay); }
// Fields take plain values (numbers, booleans, text, vectors, lists of those), read as scene fields are.

#include "animation/StateMachineBehaviour.h"
#include "engine/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BehaviourTypeInfo {
  std::string name;
  std::function<std::unique_ptr<StateMachineBehaviour>()> create;
  std::vector<std::pair<std::string, std::function<bool(StateMachineBehaviour&, const nlohmann::json&, LoadContext&)>>>
      fields;
};

template <class T>
class BehaviourTypeBuilder {
 public:
  explicit BehaviourTypeBuilder(BehaviourTypeInfo& info) : info_(info) {}
  template <class M, class C>
  BehaviourTypeBuilder& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.emplace_back(name, [member](StateMachineBehaviour& b, const nlohmann::json& value, LoadContext& ctx) {
      return FieldCodec<M>::Read(value, static_cast<T&>(b).*member, ctx);
    });
    return *this;
  }

 private:
  BehaviourTypeInfo& info_;
};

class StateMachineBehaviourRegistry {
 public:
  template <class T>
  static void Register(const std::string& name) {
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>);
    BehaviourTypeInfo info;
    info.name = name;
    info.create = [] { return std::unique_ptr<StateMachineBehaviour>(new T()); };
    BehaviourTypeBuilder<T> builder(info);
    if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
    Add(std::move(info));
  }

  static bool Has(std::string_view name);
  // A new instance with its fields set from fields (an object of field names); null with error
  // naming the type or field when the type is unknown or a field is unknown or of the wrong kind.
  static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name, const nlohmann::json& fields,
                                                       std::string& error);
  // For tests that register types of their own under names used elsewhere.
  static void Unregister(std::string_view name);

 private:
  // A later registration under the same name replaces the earlier one.
  static void Add(BehaviourTypeInfo info);
};

}  // namespace engine
