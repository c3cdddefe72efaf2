#pragma once
// The record classes that the JSON readers know, by C++ type and by class name (the name a type
// tag uses). Each class is described once, where its records are defined:
//   registry.Register<ImageTargetData>("ImageTargetData").Field("Image", &ImageTargetData::Image);
//   registry.Register<VideoAction>("VideoAction").Base<BaseAction>().Field("Mapped", &VideoAction::Mapped);
// Register at start-up; reading only looks up, so one registry may serve reads on any thread.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "json/JsonCodec.h"
#include "json/JsonRecordType.h"

namespace engine {

template <class T>
class JsonRecordBuilder;

namespace detail {
void ReportMissingJsonBase(const std::string& name);
}

class JsonTypeRegistry {
 public:
  JsonTypeRegistry() = default;
  JsonTypeRegistry(const JsonTypeRegistry&) = delete;
  JsonTypeRegistry& operator=(const JsonTypeRegistry&) = delete;

  // Registers T under its class name; registering T again starts its description afresh.
  template <class T>
  JsonRecordBuilder<T> Register(std::string name);

  const JsonRecordType* Find(std::type_index type) const;
  template <class T>
  const JsonRecordType* Find() const {
    return Find(typeid(T));
  }
  const JsonRecordType* FindByName(std::string_view name) const;

 private:
  JsonRecordType& Add(std::string name, std::type_index type, std::shared_ptr<void> (*create)());

  std::vector<std::unique_ptr<JsonRecordType>> types_;
  std::unordered_map<std::type_index, JsonRecordType*> byType_;
  std::unordered_map<std::string_view, JsonRecordType*> byName_;
};

// Adds the base class and the fields of one registered record class.
template <class T>
class JsonRecordBuilder {
 public:
  JsonRecordBuilder(JsonTypeRegistry& registry, JsonRecordType& type) : registry_(registry), type_(type) {}

  // The base class must be registered first; its fields are read into the base part of T.
  template <class B>
  JsonRecordBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs a base class of T");
    type_.base_ = registry_.Find<B>();
    if (type_.base_ == nullptr) {
      detail::ReportMissingJsonBase(type_.Name());
      return *this;
    }
    type_.toBase_ = [](void* record) -> void* { return static_cast<B*>(static_cast<T*>(record)); };
    type_.toBaseConst_ = [](const void* record) -> const void* {
      return static_cast<const B*>(static_cast<const T*>(record));
    };
    return *this;
  }

  // A field read from and written to the member of that name; a required one must be present.
  template <class M, class C>
  JsonRecordBuilder& Field(std::string name, M C::*member, bool required = false) {
    static_assert(std::is_base_of_v<C, T>, "Field(): the member must belong to T");
    JsonRecordType::Field field;
    field.name = std::move(name);
    field.required = required;
    field.read = [member](void* record, const OrderedJson& value, JsonReadContext& context) {
      return JsonCodec<M>::Read(value, static_cast<T*>(record)->*member, context);
    };
    field.write = [member](const void* record, OrderedJson& out, const JsonTypeRegistry& registry) {
      JsonCodec<M>::Write(static_cast<const T*>(record)->*member, out, registry);
    };
    type_.AddField(std::move(field));
    return *this;
  }

 private:
  JsonTypeRegistry& registry_;
  JsonRecordType& type_;
};

template <class T>
JsonRecordBuilder<T> JsonTypeRegistry::Register(std::string name) {
  std::shared_ptr<void> (*create)() = nullptr;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    create = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
  }
  return JsonRecordBuilder<T>(*this, Add(std::move(name), typeid(T), create));
}

}  // namespace engine
