#include "net/HttpStatus.h"

#include <cstring>

// The packaged cpp-httplib is built as a library whose header leaves out the declaration of its
// reason-phrase table; the function itself is exported.
namespace httplib::detail {
const char* status_message(int status);
}

namespace engine {

std::string HttpReasonPhrase(int status) {
  // The table answers "Internal Server Error" for every code it does not know.
  constexpr const char* kFallback = "Internal Server Error";
  const char* phrase = httplib::detail::status_message(status);
  if (phrase == nullptr || (status != 500 && std::strcmp(phrase, kFallback) == 0)) return "";
  return phrase;
}

}  // namespace engine
