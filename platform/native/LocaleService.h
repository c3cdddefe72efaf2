#pragma once
// The native locale service as the desktop run simulates it: the device's default locale comes from the
// --locale setting (or the environment's LC_ALL, LC_MESSAGES, LANG). The iOS-style country code request
// answers through a callback queued for the next Poll(), never inside the request.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "native/Locale.h"

namespace native {

class LocaleService {
 public:
  using CountryCallback = std::function<void(const std::string& countryCode)>;

  // Starts with the environment's locale.
  LocaleService();
  explicit LocaleService(Locale locale);

  // The service the app uses.
  static LocaleService& Instance();
  static Locale FromEnvironment();

  // Applies a --locale value; false (with an error line) and no change when it is not of the form ll or ll_CC.
  bool SetLocale(std::string_view setting);
  void SetLocale(Locale locale);
  const Locale& DefaultLocale() const;

  // Queues callback with the default locale's country code for the next Poll().
  void RequestCountryCode(CountryCallback callback);
  // Runs the callbacks queued before this call; returns how many ran.
  std::size_t Poll();
  std::size_t PendingCallbacks() const;

  // Back to the environment's locale, nothing queued.
  void Reset();

 private:
  Locale locale_;
  std::vector<CountryCallback> pending_;
};

}  // namespace native
