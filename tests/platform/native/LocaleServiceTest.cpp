/*
 * Checks how locale names are split and validated, and how the service applies and reports them.
 * Parse is lenient and reads system-style names, while FromSetting accepts only a language with an
 * optional country. The service keeps one current locale, which a valid setting replaces and an
 * invalid one leaves alone. Country code requests are queued and answered only from Poll.
 */
#include "native/LocaleService.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using native::Locale;
using native::LocaleService;

struct LocaleCase {
  const char* text;
  const char* language;
  const char* country;
};

TEST(Locale, ParseKeepsTheCaseGiven) {
  // An encoding after a dot or a modifier after an at sign is dropped, and a script part is
  // skipped: "zh-Hans-CN" gives "zh" and "CN". "C" and "POSIX" name no language, so both parts are
  // empty.
  const LocaleCase cases[] = {
      {"de_DE", "de", "DE"},       {"fr", "fr", ""},       {"de_de", "de", "de"},     {"en-GB", "en", "GB"},
      {"de_AT.UTF-8", "de", "AT"}, {"fr_FR@euro", "fr", "FR"}, {"zh-Hans-CN", "zh", "CN"}, {"C.UTF-8", "", ""},
      {"POSIX", "", ""},           {"", "", ""},
  };
  for (const auto& c : cases) {
    const Locale locale = Locale::Parse(c.text);
    EXPECT_EQ(locale.LanguageCode(), c.language) << c.text;
    EXPECT_EQ(locale.CountryCode(), c.country) << c.text;
  }
}

TEST(Locale, SettingMustBeLanguageAndOptionalCountry) {
  const LocaleCase valid[] = {{"de_DE", "de", "DE"}, {"fr", "fr", ""}, {"es_419", "es", "419"}, {"de-ch", "de", "ch"}};
  for (const auto& c : valid) {
    const auto locale = Locale::FromSetting(c.text);
    ASSERT_TRUE(locale.has_value()) << c.text;
    EXPECT_EQ(locale->LanguageCode(), c.language);
    EXPECT_EQ(locale->CountryCode(), c.country);
  }
  // Length and kind of character both count: "es_419" passes with three digits, while "de_DEU"
  // fails with three letters and "de_D1" for mixing the two.
  for (const char* bad : {"", "d", "deutsch", "de_", "de_DEU", "de_D1", "12_DE", "de_DE.UTF-8"}) {
    EXPECT_EQ(Locale::FromSetting(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(Locale("de", "DE").Name(), "de_DE");
  EXPECT_EQ(Locale("fr", "").Name(), "fr");
}

TEST(LocaleService, DefaultLocaleFollowsTheSetting) {
  // The refused setting below is logged on purpose; the capture still receives the message while
  // the terminal stays quiet.
  engine::Log::SetTerminalEnabled(false);
  engine::LogCapture log;
  LocaleService service(Locale("en", "US"));
  EXPECT_TRUE(service.SetLocale("de_DE"));
  EXPECT_EQ(service.DefaultLocale().CountryCode(), "DE");
  EXPECT_TRUE(service.SetLocale("fr"));
  EXPECT_EQ(service.DefaultLocale().CountryCode(), "");
  EXPECT_TRUE(service.SetLocale("de_de"));
  EXPECT_EQ(service.DefaultLocale().CountryCode(), "de");
  EXPECT_FALSE(service.SetLocale("German"));
  // The refused "German" leaves the last valid locale in place.
  EXPECT_EQ(service.DefaultLocale().Name(), "de_de");
  EXPECT_TRUE(log.Contains("LocaleService::SetLocale(): \"German\" is not a locale of the form ll or ll_CC"));
  engine::Log::SetTerminalEnabled(true);
}

TEST(LocaleService, CountryCodeRequestAnswersOnPollOnly) {
  LocaleService service(Locale("it", "IT"));
  std::vector<std::string> answers;
  service.RequestCountryCode([&](const std::string& code) {
    answers.push_back(code);
    // A request made inside a callback joins the queue for the next Poll, so the first Poll
    // returns 1 and not 2.
    service.RequestCountryCode([&](const std::string& again) { answers.push_back("again:" + again); });
  });
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(service.PendingCallbacks(), 1u);
  EXPECT_EQ(service.Poll(), 1u);
  EXPECT_EQ(answers, std::vector<std::string>{"IT"});
  // The second request was queued while the locale was still it_IT. Its answer is "BE", so the
  // code is read at delivery and not when asked for.
  service.SetLocale(Locale("fr", "BE"));
  EXPECT_EQ(service.Poll(), 1u);
  EXPECT_EQ(answers, (std::vector<std::string>{"IT", "again:BE"}));
  EXPECT_EQ(service.Poll(), 0u);
}

}  // namespace
