#pragma once
// The engine's JSON utility for plain records: public fields matched by their exact names,
// members the record does not name ignored, missing ones left at their defaults, no type tags.
// A document must be one JSON object; malformed JSON and wrong JSON types are errors
// ("<JSON path>: <what is wrong>"). Records are described in a JsonTypeRegistry.

#include <memory>
#include <string>
#include <string_view>

#include "json/JsonTypeRegistry.h"

namespace engine {

class JsonUtility {
 public:
  explicit JsonUtility(const JsonTypeRegistry& registry) : registry_(registry) {}

  // A new record read from the text, or an error.
  template <class T>
  JsonResult<T> FromJson(std::string_view text) const {
    JsonResult<T> result;
    auto record = std::make_shared<T>();
    result.error = FromJsonOverwrite(text, *record);
    if (!result.Failed()) result.value = std::move(record);
    return result;
  }

  // Reads the text over an existing record; returns the error text, empty on success. On failure
  // the record may be partly overwritten.
  template <class T>
  std::string FromJsonOverwrite(std::string_view text, T& record) const {
    OrderedJson document;
    std::string error;
    if (!ParseObject(text, document, error)) return error;
    JsonReadContext context(registry_, JsonReadOptions{});
    if (!JsonCodec<T>::Read(document, record, context)) return context.Error();
    return {};
  }

  // The record's fields as one JSON object, in declaration order (base class fields first).
  template <class T>
  std::string ToJson(const T& record, bool pretty = false) const {
    OrderedJson out;
    JsonCodec<T>::Write(record, out, registry_);
    return Dump(out, pretty);
  }

 private:
  static bool ParseObject(std::string_view text, OrderedJson& document, std::string& error);
  static std::string Dump(const OrderedJson& document, bool pretty);

  const JsonTypeRegistry& registry_;
};

}  // namespace engine
