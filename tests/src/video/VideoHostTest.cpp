/*
 * Runs a table of override, address and expected result through VideoHost, setting the override
 * before each Apply. The rows cover an empty override, a trailing slash, a path prefix and
 * addresses that must come back unchanged.
 */
#include "video/VideoHost.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoHostTest, TheOverrideReplacesSchemeHostAndPortAndKeepsThePath) {
  struct Case {
    const char* override;
    const char* address;
    const char* expected;
  } cases[] = {
      {"", "http://videos.example/meta/a.js", "http://videos.example/meta/a.js"},
      {"http://127.0.0.1:8081", "http://videos.example/meta/a.js?x=1", "http://127.0.0.1:8081/meta/a.js?x=1"},
      {"http://127.0.0.1:8081/", "https://videos.example:443/meta/a.js", "http://127.0.0.1:8081/meta/a.js"},
      {"http://127.0.0.1:8081/prefix", "http://videos.example/meta/a.js", "http://127.0.0.1:8081/prefix/meta/a.js"},
      {"http://127.0.0.1:8081", "http://videos.example", "http://127.0.0.1:8081/"},
      {"http://127.0.0.1:8081", "", ""},
      {"http://127.0.0.1:8081", "file:///tmp/a.js", "file:///tmp/a.js"},
      {"http://127.0.0.1:8081", "not an address", "not an address"},
  };
  for (const auto& c : cases) {
    VideoHost::SetOverride(c.override);
    EXPECT_EQ(VideoHost::Apply(c.address), c.expected) << c.override << " + " << c.address;
  }
  // The override is static and outlives the test, so it is cleared for the tests that follow.
  VideoHost::SetOverride({});
}

}  // namespace
