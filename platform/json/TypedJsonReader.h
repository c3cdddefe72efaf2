#pragma once
// Reads a JSON document into registered records, honouring type tags: an object whose first
// member is "$type" is read as the class named before the comma in its value ("Class, Module"),
// which must be the declared class or a subclass. Members match exactly, else regardless of
// case; undeclared members are skipped; missing ones keep their defaults. Any malformed JSON,
// wrong JSON type or unknown class fails the whole document with "<JSON path>: <what is wrong>".

#include <memory>
#include <string>
#include <string_view>

#include "json/JsonTypeRegistry.h"

namespace engine {

class TypedJsonReader {
 public:
  explicit TypedJsonReader(const JsonTypeRegistry& registry) : registry_(registry) {}

  // The record, or an error. Blank text and the document null yield neither: no record, no failure.
  template <class T>
  JsonResult<T> Read(std::string_view text) const {
    JsonResult<T> result;
    OrderedJson document;
    if (!Parse(text, document, result.error)) return result;
    JsonReadContext context(registry_, Options());
    if (!JsonCodec<std::shared_ptr<T>>::Read(document, result.value, context)) {
      result.value.reset();
      result.error = context.Error();
    }
    return result;
  }

  static JsonReadOptions Options() { return {.honourTypeTags = true, .caseInsensitiveMembers = true}; }

 private:
  // False for blank text (no error) and for malformed JSON (error set).
  static bool Parse(std::string_view text, OrderedJson& document, std::string& error);

  const JsonTypeRegistry& registry_;
};

}  // namespace engine
