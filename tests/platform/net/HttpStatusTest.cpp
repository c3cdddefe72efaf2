#include "net/HttpStatus.h"

#include <gtest/gtest.h>

namespace {

// The library's table answers "Internal Server Error" for codes it does not know; those must come
// back empty, so an error line never names the wrong reason.
TEST(HttpStatusTest, KnownCodesHaveTheirPhraseAndUnknownOnesNone) {
  const std::pair<int, const char*> cases[] = {
      {200, "OK"},
      {206, "Partial Content"},
      {404, "Not Found"},
      {408, "Request Timeout"},
      {416, "Range Not Satisfiable"},
      {500, "Internal Server Error"},
      {503, "Service Unavailable"},
      {299, ""},
      {599, ""},
      {0, ""},
      {-1, ""},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(engine::HttpReasonPhrase(status), phrase) << status;
}

}  // namespace
