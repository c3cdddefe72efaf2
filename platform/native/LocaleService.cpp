/*
 * Holds one current locale and a queue of callbacks waiting for its country code. The locale
 * starts from the environment and can be replaced through either SetLocale, while requests only
 * join the queue that Poll empties.
 */
#include "native/LocaleService.h"

#include <cstdlib>

#include "engine/Log.h"

namespace native {

LocaleService::LocaleService() : locale_(FromEnvironment()) {}

LocaleService::LocaleService(Locale locale) : locale_(std::move(locale)) {}

LocaleService& LocaleService::Instance() {
  static LocaleService service;
  return service;
}

Locale LocaleService::FromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so empty LC_ALL and LC_MESSAGES with LANG=de_DE give
    // de_DE; the first non-empty one ends the search even when it is "C".
    if (value != nullptr && *value != '\0') return Locale::Parse(value);
  }
  return Locale();
}

bool LocaleService::SetLocale(std::string_view setting) {
  auto locale = Locale::FromSetting(setting);
  if (!locale) {
    engine::Log::Error("LocaleService::SetLocale(): \"" + std::string(setting) + "\" is not a locale of the form ll or ll_CC");
    return false;
  }
  locale_ = std::move(*locale);
  return true;
}

void LocaleService::SetLocale(Locale locale) { locale_ = std::move(locale); }

const Locale& LocaleService::DefaultLocale() const { return locale_; }

void LocaleService::RequestCountryCode(CountryCallback callback) {
  if (callback) pending_.push_back(std::move(callback));
}

std::size_t LocaleService::Poll() {
  // Taking the queue out first lets a callback make a new request without altering the vector
  // being looped over; that request waits for the next Poll.
  auto due = std::move(pending_);
  pending_.clear();
  // The answer is the locale at delivery time, as the system reads it when it calls back.
  for (auto& callback : due) callback(locale_.CountryCode());
  return due.size();
}

std::size_t LocaleService::PendingCallbacks() const { return pending_.size(); }

void LocaleService::Reset() {
  locale_ = FromEnvironment();
  pending_.clear();
}

}  // namespace native
