/*
 * Converts between calendar fields, ISO 8601 text and a count of ticks. Parsing scans the text
 * into fields, lets FromCivil validate them and then removes the offset; writing splits the ticks
 * into day and time of day. The two day conversions are inverses and count years from March, which
 * puts the leap day at the end of the year.
 */
#include "engine/DateTime.h"

#include <cstdio>

namespace engine {

namespace {

constexpr std::int64_t kTicksPerDay = 86'400 * DateTime::kTicksPerSecond;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table; FromCivil checks that first.
int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 0001-01-01 of the proleptic Gregorian calendar (after H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(int year, int month, int day) {
  // January and February belong to the previous March-based year. For valid years y is at least 0,
  // so the plain division below rounds down as needed.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  // Day of the March-based year from 0: 1 March gives 0, 1 January gives 306 and 29 February gives
  // 365.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr std::int64_t kDaysToYearOne = 306;  // 0000-03-01 .. 0001-01-01
  return std::int64_t{era} * 146097 + doe - kDaysToYearOne;
}

// Day 0 becomes z = 306, which yields year 0, day 306 and mp 10, and so 1 January of year 1.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  const std::int64_t z = days + 306;
  const std::int64_t era = z / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters on the final day of the
  // 400-year cycle: 146096 would otherwise give year 400 instead of 399.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Needs exactly count digits. On failure the digits already read stay consumed, so callers give
  // up rather than try another form.
  bool Digits(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = Peek();
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return true;
  }
  // Fraction digits as ticks: the first seven count, the rest are dropped.
  bool Fraction(std::int64_t& ticks) {
    ticks = 0;
    int count = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      if (count < 7) ticks = ticks * 10 + (Peek() - '0');
      ++count;
      ++pos_;
    }
    // Pads to seven digits: .25 is read as 25 and becomes 2,500,000 ticks. Longer fractions need
    // no padding.
    for (int i = count; i < 7; ++i) ticks *= 10;
    return count > 0;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                                            std::int64_t subsecondTicks) {
  // The month is tested before DaysInMonth uses it as an index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  // Second 60 and hour 24 are refused, so a leap second does not parse.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  if (subsecondTicks < 0 || subsecondTicks >= kTicksPerSecond) return std::nullopt;
  const std::int64_t seconds = std::int64_t{hour} * 3600 + minute * 60 + second;
  return DateTime(DaysFromCivil(year, month, day) * kTicksPerDay + seconds * kTicksPerSecond + subsecondTicks);
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
  Scanner in(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int64_t fraction = 0;
  if (!in.Digits(4, year) || !in.Take('-') || !in.Digits(2, month) || !in.Take('-') || !in.Digits(2, day)) return std::nullopt;
  std::int64_t offsetSeconds = 0;
  if (!in.AtEnd()) {
    if (!in.Take('T') && !in.Take('t') && !in.Take(' ')) return std::nullopt;
    if (!in.Digits(2, hour) || !in.Take(':') || !in.Digits(2, minute)) return std::nullopt;
    if (in.Take(':')) {
      if (!in.Digits(2, second)) return std::nullopt;
      if ((in.Take('.') || in.Take(',')) && !in.Fraction(fraction)) return std::nullopt;
    }
    // Z leaves the offset at zero, just as a text without a zone does.
    if (in.Take('Z') || in.Take('z')) {
    } else if (in.Peek() == '+' || in.Peek() == '-') {
      const int sign = in.Take('-') ? -1 : 1;
      in.Take('+');
      int offsetHours = 0, offsetMinutes = 0;
      if (!in.Digits(2, offsetHours)) return std::nullopt;
      if (in.Take(':')) {
        if (!in.Digits(2, offsetMinutes)) return std::nullopt;
      } else if (!in.AtEnd() && !in.Digits(2, offsetMinutes)) {
        return std::nullopt;
      }
      if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
      offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
  }
  if (!in.AtEnd()) return std::nullopt;
  const auto local = FromCivil(year, month, day, hour, minute, second, fraction);
  if (!local) return std::nullopt;
  // 12:00+02:00 is 10:00 UTC.
  const std::int64_t ticks = local->ticks_ - offsetSeconds * kTicksPerSecond;
  constexpr std::int64_t kEnd = 3'652'059 * kTicksPerDay;  // 10000-01-01
  // The offset can move a valid local time out of range: 0001-01-01T00:00+01:00 would fall before
  // the first tick.
  if (ticks < 0 || ticks >= kEnd) return std::nullopt;
  return DateTime(ticks);
}

std::string DateTime::ToIso8601() const {
  int year = 0, month = 0, day = 0;
  CivilFromDays(ticks_ / kTicksPerDay, year, month, day);
  const std::int64_t inDay = ticks_ % kTicksPerDay;
  const auto seconds = static_cast<int>(inDay / kTicksPerSecond);
  auto fraction = static_cast<int>(inDay % kTicksPerSecond);
  char text[40];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, seconds / 3600,
                             seconds / 60 % 60, seconds % 60);
  if (fraction != 0) {
    int digits = 7;
    // Drops trailing zeros while tracking the width: 500,000 ticks become 5 with two digits,
    // printed as .05.
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%0*d", digits, fraction);
  }
  return std::string(text, static_cast<size_t>(length)) + "Z";
}

}  // namespace engine
