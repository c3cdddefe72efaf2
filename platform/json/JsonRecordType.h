#pragma once
// Describes one record class to the JSON readers: its class name, its base class, how to create
// it and its fields, each read and written through a member pointer. Built by
// JsonTypeRegistry::Register<T>(name); readers look fields up by member name.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "json/JsonReadContext.h"

namespace engine {

class JsonTypeRegistry;

class JsonRecordType {
 public:
  // Reads a JSON value into the field of the record (which points to the declaring class).
  using ReadField = std::function<bool(void* record, const OrderedJson& value, JsonReadContext& context)>;
  using WriteField = std::function<void(const void* record, OrderedJson& out, const JsonTypeRegistry& registry)>;

  struct Field {
    std::string name;
    ReadField read;
    WriteField write;
    bool required = false;
  };

  JsonRecordType(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}

  const std::string& Name() const { return name_; }
  std::type_index Type() const { return type_; }
  const JsonRecordType* Base() const { return base_; }
  // Own fields, in declaration order (the base's fields are the base's).
  const std::vector<Field>& Fields() const { return fields_; }
  bool HasRequiredFields() const { return hasRequired_; }

  // A new default record (the shared pointer points to this class), or null for an abstract class.
  std::shared_ptr<void> Create() const { return create_ ? create_() : nullptr; }
  // This class or one of its subclasses.
  bool IsA(const JsonRecordType& other) const;
  // Converts a pointer to a record of this class into a pointer to its base part of `target`,
  // which must be this class or one of its bases.
  void* UpcastTo(const JsonRecordType& target, void* record) const;
  const void* UpcastTo(const JsonRecordType& target, const void* record) const;

  const Field* FindExact(std::string_view name) const;
  // `folded` is the member name in lower case.
  const Field* FindFolded(std::string_view folded) const;

 private:
  template <class T>
  friend class JsonRecordBuilder;
  friend class JsonTypeRegistry;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

  void AddField(Field field);
  void Reset();

  std::string name_;
  std::type_index type_;
  const JsonRecordType* base_ = nullptr;
  void* (*toBase_)(void*) = nullptr;
  const void* (*toBaseConst_)(const void*) = nullptr;
  std::shared_ptr<void> (*create_)() = nullptr;
  std::vector<Field> fields_;
  NameIndex exact_;
  NameIndex folded_;
  bool hasRequired_ = false;
};

}  // namespace engine
