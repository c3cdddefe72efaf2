/*
 * Reports blank text as false with the error untouched, which Read returns as an empty result.
 */
#include "json/TypedJsonReader.h"

namespace engine {

bool TypedJsonReader::Parse(std::string_view text, OrderedJson& document, std::string& error) {
  if (detail::IsBlankJson(text)) return false;
  return detail::ParseJsonDocument(text, document, error);
}

}  // namespace engine
