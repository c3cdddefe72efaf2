#pragma once
// How each kind of field value is read from and written to JSON: text, bool, integers, floating
// point numbers, date-times, registered records (by value or as shared pointers, which may hold a
// subclass named by a type tag), lists and optional values. Wrong JSON types are failures;
// null clears a value where the field can be empty and is a failure for numbers, bools and dates.

#include <concepts>
#include <memory>
#include <optional>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/DateTime.h"
#include "json/JsonReadContext.h"
#include "json/JsonRecordType.h"

namespace engine {

namespace detail {

// Parses the text, keeping member order; on malformed JSON returns false with the parser's message.
bool ParseJsonDocument(std::string_view text, OrderedJson& document, std::string& error);
bool IsBlankJson(std::string_view text);
const JsonRecordType* FindJsonRecordType(const JsonTypeRegistry& registry, std::type_index type);
bool FailUnregisteredJsonType(JsonReadContext& context, const std::type_info& type);
// The class to create for the object: the declared one, or the one its leading type tag names.
const JsonRecordType* ResolveJsonRecordType(const OrderedJson& object, const JsonRecordType& declared,
                                            JsonReadContext& context);
// Reads the object's members into the record (a pointer to an object of `type`).
bool ReadJsonRecordFields(const OrderedJson& object, const JsonRecordType& type, void* record, JsonReadContext& context);
void WriteJsonRecordFields(const JsonRecordType& type, const void* record, OrderedJson& out,
                           const JsonTypeRegistry& registry);

}  // namespace detail

// Registered records, by value: a type tag, if any, must name exactly the field's class.
template <class T>
struct JsonCodec {
  static_assert(std::is_class_v<T>, "JsonCodec: unsupported field type");

  static bool Read(const OrderedJson& value, T& out, JsonReadContext& context) {
    const JsonRecordType* declared = detail::FindJsonRecordType(context.Registry(), typeid(T));
    if (declared == nullptr) return detail::FailUnregisteredJsonType(context, typeid(T));
    if (value.is_null()) return true;
    if (!value.is_object()) return context.FailType("an object", value);
    const JsonRecordType* concrete = detail::ResolveJsonRecordType(value, *declared, context);
    if (concrete == nullptr) return false;
    if (concrete != declared) {
      return context.Fail("class '" + concrete->Name() + "' cannot stand here: this member holds exactly '" +
                          declared->Name() + "'");
    }
    return detail::ReadJsonRecordFields(value, *declared, &out, context);
  }

  static void Write(const T& value, OrderedJson& out, const JsonTypeRegistry& registry) {
    const JsonRecordType* declared = detail::FindJsonRecordType(registry, typeid(T));
    if (declared == nullptr) {
      out = nullptr;
      return;
    }
    detail::WriteJsonRecordFields(*declared, &value, out, registry);
  }
};

// Registered records behind a shared pointer: null stays empty, a type tag may name a subclass.
template <class T>
struct JsonCodec<std::shared_ptr<T>> {
  using Record = std::remove_const_t<T>;

  static bool Read(const OrderedJson& value, std::shared_ptr<T>& out, JsonReadContext& context) {
    const JsonRecordType* declared = detail::FindJsonRecordType(context.Registry(), typeid(Record));
    if (declared == nullptr) return detail::FailUnregisteredJsonType(context, typeid(Record));
    if (value.is_null()) {
      out.reset();
      return true;
    }
    if (!value.is_object()) return context.FailType("an object", value);
    const JsonRecordType* concrete = detail::ResolveJsonRecordType(value, *declared, context);
    if (concrete == nullptr) return false;
    std::shared_ptr<void> record = concrete->Create();
    if (!record) return context.Fail("class '" + concrete->Name() + "' is abstract and needs a type tag");
    if (!detail::ReadJsonRecordFields(value, *concrete, record.get(), context)) return false;
    out = std::shared_ptr<T>(record, static_cast<Record*>(concrete->UpcastTo(*declared, record.get())));
    return true;
  }

  static void Write(const std::shared_ptr<T>& value, OrderedJson& out, const JsonTypeRegistry& registry) {
    if (!value) {
      out = nullptr;
      return;
    }
    const JsonRecordType* type = nullptr;
    const void* record = value.get();
    if constexpr (std::is_polymorphic_v<Record>) {
      // Write the fields of the class the record really is.
      type = detail::FindJsonRecordType(registry, typeid(*value));
      if (type != nullptr) record = dynamic_cast<const void*>(value.get());
    }
    if (type == nullptr) type = detail::FindJsonRecordType(registry, typeid(Record));
    if (type == nullptr) {
      out = nullptr;
      return;
    }
    detail::WriteJsonRecordFields(*type, record, out, registry);
  }
};

template <>
struct JsonCodec<std::string> {
  static bool Read(const OrderedJson& value, std::string& out, JsonReadContext& context) {
    if (value.is_null()) {
      out.clear();
      return true;
    }
    if (!value.is_string()) return context.FailType("a string", value);
    out = value.get_ref<const std::string&>();
    return true;
  }
  static void Write(const std::string& value, OrderedJson& out, const JsonTypeRegistry&) { out = value; }
};

template <>
struct JsonCodec<bool> {
  static bool Read(const OrderedJson& value, bool& out, JsonReadContext& context) {
    if (!value.is_boolean()) return context.FailType("a boolean", value);
    out = value.get<bool>();
    return true;
  }
  static void Write(bool value, OrderedJson& out, const JsonTypeRegistry&) { out = value; }
};

template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct JsonCodec<T> {
  static bool Read(const OrderedJson& value, T& out, JsonReadContext& context) {
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (!std::in_range<T>(number)) return context.Fail("integer " + std::to_string(number) + " is out of range");
      out = static_cast<T>(number);
      return true;
    }
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (!std::in_range<T>(number)) return context.Fail("integer " + std::to_string(number) + " is out of range");
      out = static_cast<T>(number);
      return true;
    }
    return context.FailType("an integer", value);
  }
  static void Write(T value, OrderedJson& out, const JsonTypeRegistry&) { out = value; }
};

template <std::floating_point T>
struct JsonCodec<T> {
  static bool Read(const OrderedJson& value, T& out, JsonReadContext& context) {
    if (!value.is_number()) return context.FailType("a number", value);
    // Converting a double beyond the target's range is undefined, so such numbers are refused.
    const double wide = value.get<double>();
    if (std::abs(wide) > static_cast<double>(std::numeric_limits<T>::max())) {
      return context.Fail("the number " + value.dump() + " is out of range");
    }
    out = static_cast<T>(wide);
    return true;
  }
  static void Write(T value, OrderedJson& out, const JsonTypeRegistry&) { out = value; }
};

template <>
struct JsonCodec<DateTime> {
  static bool Read(const OrderedJson& value, DateTime& out, JsonReadContext& context) {
    if (!value.is_string()) return context.FailType("an ISO 8601 date-time string", value);
    const auto parsed = DateTime::ParseIso8601(value.get_ref<const std::string&>());
    if (!parsed) return context.Fail("expected an ISO 8601 date-time, found " + value.dump());
    out = *parsed;
    return true;
  }
  static void Write(const DateTime& value, OrderedJson& out, const JsonTypeRegistry&) { out = value.ToIso8601(); }
};

// A list; null leaves it empty. Use std::optional<std::vector<E>> where a missing list differs from an empty one.
template <class E>
struct JsonCodec<std::vector<E>> {
  static bool Read(const OrderedJson& value, std::vector<E>& out, JsonReadContext& context) {
    out.clear();
    if (value.is_null()) return true;
    if (!value.is_array()) return context.FailType("an array", value);
    out.reserve(value.size());
    std::size_t index = 0;
    for (const auto& element : value) {
      context.PushIndex(index++);
      E item{};
      const bool ok = JsonCodec<E>::Read(element, item, context);
      context.Pop();
      if (!ok) return false;
      out.push_back(std::move(item));
    }
    return true;
  }
  static void Write(const std::vector<E>& value, OrderedJson& out, const JsonTypeRegistry& registry) {
    out = OrderedJson::array();
    for (const E& item : value) {
      OrderedJson element;
      JsonCodec<E>::Write(item, element, registry);
      out.push_back(std::move(element));
    }
  }
};

// Absent when the member is missing or null.
template <class U>
struct JsonCodec<std::optional<U>> {
  static bool Read(const OrderedJson& value, std::optional<U>& out, JsonReadContext& context) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return JsonCodec<U>::Read(value, *out, context);
  }
  static void Write(const std::optional<U>& value, OrderedJson& out, const JsonTypeRegistry& registry) {
    if (!value) {
      out = nullptr;
      return;
    }
    JsonCodec<U>::Write(*value, out, registry);
  }
};

}  // namespace engine
