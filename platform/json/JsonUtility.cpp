/*
 * Applies the whole-document rules: blank text and a root that is no object are errors, so [1]
 * gives "$: expected an object, found array".
 */
#include "json/JsonUtility.h"

namespace engine {

bool JsonUtility::ParseObject(std::string_view text, OrderedJson& document, std::string& error) {
  if (detail::IsBlankJson(text)) {
    error = "empty document";
    return false;
  }
  if (!detail::ParseJsonDocument(text, document, error)) return false;
  if (!document.is_object()) {
    error = std::string("$: expected an object, found ") + document.type_name();
    return false;
  }
  return true;
}

// An indent of -1 writes everything on one line; 2 puts members on lines of their own.
std::string JsonUtility::Dump(const OrderedJson& document, bool pretty) {
  // Replacing invalid UTF-8 keeps the writer free of exceptions.
  return document.dump(pretty ? 2 : -1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace engine
