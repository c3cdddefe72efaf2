/*
 * Turns locale text into a language and a country by two routes. Parse drops what it does not need
 * and accepts whatever remains, while FromSetting checks lengths and characters and refuses the
 * whole text on a mismatch. Neither changes letter case.
 */
#include "native/Locale.h"

#include <algorithm>
#include <cctype>

namespace native {

Locale::Locale(std::string language, std::string country) : language_(std::move(language)), country_(std::move(country)) {}

Locale Locale::Parse(std::string_view text) {
  // The cut comes first so that "C.UTF-8" is recognised as "C" below, and so that the hyphen in
  // "fr.UTF-8" is not taken for a separator.
  if (auto cut = text.find_first_of(".@"); cut != std::string_view::npos) text = text.substr(0, cut);
  if (text.empty() || text == "C" || text == "POSIX") return Locale();
  const auto separator = text.find_first_of("_-");
  if (separator == std::string_view::npos) return Locale(std::string(text), "");
  std::string_view country = text.substr(separator + 1);
  // BCP-47 may put a script before the region ("zh-Hans-CN"): the region is the last part.
  if (auto last = country.find_last_of("_-"); last != std::string_view::npos) country = country.substr(last + 1);
  return Locale(std::string(text.substr(0, separator)), std::string(country));
}

std::optional<Locale> Locale::FromSetting(std::string_view text) {
  auto letters = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
  };
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  const auto separator = text.find_first_of("_-");
  const std::string_view language = text.substr(0, separator);
  if (language.size() < 2 || language.size() > 3 || !letters(language)) return std::nullopt;
  if (separator == std::string_view::npos) return Locale(std::string(language), "");
  const std::string_view country = text.substr(separator + 1);
  // "es_419" passes with its three digits; "de_" fails on its empty country, and "zh-Hans-CN"
  // fails because everything after the first separator, "Hans-CN", is tested.
  const bool valid = (country.size() == 2 && letters(country)) || (country.size() == 3 && digits(country));
  if (!valid) return std::nullopt;
  return Locale(std::string(language), std::string(country));
}

std::string Locale::Name() const { return country_.empty() ? language_ : language_ + "_" + country_; }

}  // namespace native
