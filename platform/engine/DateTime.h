#pragma once
// A calendar date and time of day in UTC, counted in 100 ns ticks from 0001-01-01T00:00:00, so
// the default value is the earliest representable date (what a data set without a stamp gets).
// Read from and written as ISO 8601 text; offsets are folded into UTC, a text without one is UTC.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DateTime {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;

  constexpr DateTime() = default;
  static constexpr DateTime FromTicks(std::int64_t ticks) { return DateTime(ticks); }
  static constexpr DateTime Earliest() { return DateTime(); }

  // Years 1 to 9999; nothing for an invalid date or time.
  static std::optional<DateTime> FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                           std::int64_t subsecondTicks = 0);
  // Extended ISO 8601: YYYY-MM-DD, optionally followed by T (or a space) and hh:mm, hh:mm:ss or
  // hh:mm:ss.fraction (up to 7 digits count), then optionally Z or an offset (+hh:mm, +hhmm, +hh).
  static std::optional<DateTime> ParseIso8601(std::string_view text);

  // "YYYY-MM-DDThh:mm:ssZ", with a fraction when there is one.
  std::string ToIso8601() const;

  constexpr std::int64_t Ticks() const { return ticks_; }
  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  constexpr explicit DateTime(std::int64_t ticks) : ticks_(ticks) {}
  std::int64_t ticks_ = 0;
};

}  // namespace engine
