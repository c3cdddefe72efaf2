#pragma once
// Reason phrases of HTTP status codes, from the HTTP library's own table.

#include <string>

namespace engine {

// "Not Found" for 404; empty for a code the table does not know (e.g. 299).
std::string HttpReasonPhrase(int status);

}  // namespace engine
