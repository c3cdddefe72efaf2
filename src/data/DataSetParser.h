#pragma once
// Reads catalogue data-set text into ARImageTargets with the type-tag-honouring JSON reader. The
// same reader settings serve every call; blank text yields no record and no failure.

#include "data/ARImageTargets.h"
#include "json/JsonTypeRegistry.h"
#include "json/TypedJsonReader.h"

#include <memory>
#include <string_view>

class DataSetParser {
 public:
  // The data set, or a failure "<JSON path>: <what is wrong>"; neither for blank text.
  static engine::JsonResult<ARImageTargets> Parse(std::string_view text);

  // Deepest nesting of arrays and objects a document may have. The JSON library copies and frees
  // nested values recursively, so a deeper document would overflow the stack; no data set needs more.
  static constexpr size_t kMaxNesting = 64;
  // The position of the first bracket that opens a level deeper than maxNesting, or npos.
  static size_t FindTooDeepNesting(std::string_view text, size_t maxNesting = kMaxNesting);

  // The record classes of a data set, described once.
  static const engine::JsonTypeRegistry& Registry();
};
