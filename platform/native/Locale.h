#pragma once
// A device locale as language and country codes, kept in the case they were given
// ("de_DE" gives "de" and "DE", "fr" gives "fr" and no country).

#include <optional>
#include <string>
#include <string_view>

namespace native {

class Locale {
 public:
  Locale() = default;
  Locale(std::string language, std::string country);

  // Lenient reading of a POSIX or BCP-47 style name: "de_DE", "de-DE", "de_DE.UTF-8@euro", "fr".
  // "C", "POSIX" and empty text give a locale without language and country.
  static Locale Parse(std::string_view text);
  // Strict reading of the --locale setting: two or three letters, optionally '_' or '-' and a country of
  // two letters or three digits. nullopt for anything else.
  static std::optional<Locale> FromSetting(std::string_view text);

  const std::string& LanguageCode() const { return language_; }
  const std::string& CountryCode() const { return country_; }
  // "ll_CC", or "ll" without a country.
  std::string Name() const;

 private:
  std::string language_;
  std::string country_;
};

}  // namespace native
