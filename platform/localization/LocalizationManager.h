#pragma once
// The process-wide localisation facility: term keys with one text per language, read from a CSV table whose
// first column is "Key" and whose other columns are the languages, headed by their names. The device's
// language is current when the table has it, the table's first language otherwise, until another is
// chosen. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace localization {

class LocalizationManager {
 public:
  using ListenerId = std::uint64_t;
  using ChangedListener = std::function<void(const std::string& language)>;

  // Makes path the terms source and reads it. On a missing or malformed file: one error line, false,
  // and the terms read before stay in use.
  static bool LoadTerms(const std::string& path);
  // Reads the source given to the last LoadTerms again (false with an error line when there is none).
  static bool UpdateSources();
  static const std::string& SourcePath();

  // The key's text in the current language; empty when the key or its text is missing.
  static std::string GetTranslation(std::string_view key);
  // The key's text in the named language; empty when the language, the key or its text is missing.
  static std::string GetTranslation(std::string_view key, std::string_view language);
  static bool HasTerm(std::string_view key);
  static std::vector<std::string> TermKeys();

  // Empty before any terms are loaded.
  static const std::string& CurrentLanguage();
  // Switches to a language of the table; false (and nothing changes) for a name it does not have.
  static bool SetCurrentLanguage(std::string_view language);
  static bool HasLanguage(std::string_view language);
  static const std::vector<std::string>& Languages();

  // The device's language as an ISO 639 code ("de", "deu"; any case). It becomes current at once when the
  // table has it, and is the language every later load starts in until another is chosen.
  static void SetDeviceLanguage(std::string_view code);
  // The table's language for an ISO 639 code: a column named after the code itself, or its language's
  // English name ("de" -> "German"); empty when the table has neither.
  static std::string LanguageOfCode(std::string_view code);

  // Listeners run after the current language changed and after terms were (re)loaded, so localised labels
  // can look their texts up again. A listener removed while others run is not called afterwards.
  static ListenerId AddChangedListener(const void* owner, ChangedListener listener);
  static bool RemoveChangedListener(ListenerId id);
  static std::size_t RemoveChangedListeners(const void* owner);

  // Forgets terms, source, current and device language and listeners (tests).
  static void Reset();
};

}  // namespace localization
