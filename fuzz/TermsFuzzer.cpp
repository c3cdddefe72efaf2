// The terms table: a CSV file of term keys with one column per language.

#include "FuzzSupport.h"
#include "localization/LocalizationManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using localization::LocalizationManager;
  const std::string path = fuzzsupport::WriteScratchFile("localization/terms.csv", fuzzsupport::Text(data, size));
  if (LocalizationManager::LoadTerms(path)) {
    const auto keys = LocalizationManager::TermKeys();
    const auto languages = LocalizationManager::Languages();
    // Each key is looked up twice per language, once through the current language and once by
    // naming it, so 3 languages and 10 keys make 60 lookups.
    for (const auto& language : languages) {
      LocalizationManager::SetCurrentLanguage(language);
      for (const auto& key : keys) {
        (void)LocalizationManager::GetTranslation(key);
        (void)LocalizationManager::GetTranslation(key, language);
      }
    }
    LocalizationManager::UpdateSources();
  }
  // Runs after a refused file too, since the manager's state is static and would otherwise last
  // into the next input.
  LocalizationManager::Reset();
  return 0;
}
