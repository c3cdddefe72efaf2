/*
 * Checks how engine::DateTime reads ISO 8601 text, prints it and orders points in time, with no
 * fixture or shared state. Accepted texts are parsed, printed in UTC and parsed again, while
 * refused ones must give an empty optional. The last test ties the default value, the comparison
 * and the tick count to one epoch.
 */
#include "engine/DateTime.h"

#include <gtest/gtest.h>

namespace {

using engine::DateTime;

TEST(DateTimeTest, ParsesIso8601Forms) {
  struct Case {
    const char* text;
    const char* utc;
  };
  // An offset is subtracted to reach UTC: 00:30 at +0100 is 23:30 the day before, 29 February in a
  // leap year. Digits past the seventh are cut, not rounded.
  const Case cases[] = {
      {"2024-03-01", "2024-03-01T00:00:00Z"},
      {"2024-03-01T12:30", "2024-03-01T12:30:00Z"},
      {"2024-03-01T12:30:45", "2024-03-01T12:30:45Z"},
      {"2024-03-01 12:30:45", "2024-03-01T12:30:45Z"},
      {"2024-03-01T12:30:45.5", "2024-03-01T12:30:45.5Z"},
      {"2024-03-01T12:30:45,1234567", "2024-03-01T12:30:45.1234567Z"},
      {"2024-03-01T12:30:45.123456789", "2024-03-01T12:30:45.1234567Z"},
      {"2024-03-01T12:30:45Z", "2024-03-01T12:30:45Z"},
      {"2024-03-01T12:30:45+02:00", "2024-03-01T10:30:45Z"},
      {"2024-03-01T00:30:00+0100", "2024-02-29T23:30:00Z"},
      {"2023-12-31T23:00:00-02", "2024-01-01T01:00:00Z"},
      {"0001-01-01T00:00:00", "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.9999999", "9999-12-31T23:59:59.9999999Z"},
      {"2000-02-29T00:00:00", "2000-02-29T00:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto parsed = DateTime::ParseIso8601(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->ToIso8601(), c.utc) << c.text;
    EXPECT_EQ(DateTime::ParseIso8601(parsed->ToIso8601()), parsed) << c.text;
  }
}

TEST(DateTimeTest, RefusesWhatIsNotADate) {
  // 1900 is no leap year, and the first midnight of year 1 at +01:00 would fall before the
  // earliest value.
  for (const char* text : {"", "yesterday", "2024-3-1", "2024-13-01", "2024-02-30", "1900-02-29", "0000-01-01",
                           "2024-03-01T", "2024-03-01T25:00", "2024-03-01T12:60", "2024-03-01T12:30:61",
                           "2024-03-01T12:30:45.", "2024-03-01T12:30:45+25:00", "2024-03-01Z", "2024-03-01T12:30:45 ",
                           "0001-01-01T00:00:00+01:00", "20240301T123045"}) {
    EXPECT_FALSE(DateTime::ParseIso8601(text).has_value()) << text;
  }
}

TEST(DateTimeTest, TheDefaultIsTheEarliestAndOrderFollowsTime) {
  EXPECT_EQ(DateTime(), DateTime::Earliest());
  EXPECT_EQ(DateTime().Ticks(), 0);
  // Noon at +01:00 is 11:00 UTC, so it precedes 11:30Z although its clock reads later.
  const auto earlier = DateTime::ParseIso8601("2024-03-01T12:00:00+01:00");
  const auto later = DateTime::ParseIso8601("2024-03-01T11:30:00Z");
  ASSERT_TRUE(earlier && later);
  EXPECT_LT(*earlier, *later);
  EXPECT_LT(DateTime::Earliest(), *earlier);
  // 2001-01-01 lies 631139040000000000 ticks after the epoch.
  EXPECT_EQ(DateTime::FromCivil(2001, 1, 1)->Ticks(), 631139040000000000);
}

}  // namespace
