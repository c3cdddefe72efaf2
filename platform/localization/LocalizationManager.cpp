/*
 * Serves translated texts from one process-wide state shared by the static methods. Loading parses
 * and checks the table in local variables, moves it into the state once it is valid, settles the
 * current language and then notifies the listeners. A lookup turns the language name into a column
 * index and uses it in the key's list of texts, so each list must be as long as the language list.
 */
#include "localization/LocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/Log.h"
#include "localization/CsvTable.h"

namespace localization {
namespace {

// One registration. The owner pointer is compared when listeners are removed and is not
// dereferenced.
struct Listener {
  LocalizationManager::ListenerId id;
  const void* owner;
  std::shared_ptr<LocalizationManager::ChangedListener> call;
};

// Between calls, currentName equals languages[current], or is empty while no table is loaded.
struct State {
  std::string source;
  std::vector<std::string> languages;
  std::map<std::string, std::vector<std::string>, std::less<>> terms;  // key -> text per language
  std::size_t current = 0;
  std::string currentName;
  std::string deviceCode;
  std::vector<Listener> listeners;
  // Reset() leaves this counter running, so an id from before a reset does not match a later
  // listener.
  LocalizationManager::ListenerId lastId = 0;
};

// Built on first use, so it is ready even for calls made while other static objects are being
// constructed.
State& S() {
  static State state;
  return state;
}

const std::string kEmpty;

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast is needed because std::tolower is undefined for negative values other than EOF, and a
  // plain char may be negative for non-ASCII bytes.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// ISO 639-1 and -2 codes of the languages a catalogue is likely to come in, by their English names.
struct CodeName {
  const char* code;
  const char* name;
};
// Codes are in lower case because they are compared with a lowered input. Several may lead to one
// name: "de", "deu" and "ger" all give German.
constexpr CodeName kLanguageNames[] = {
    {"en", "English"},    {"eng", "English"},  {"de", "German"},     {"deu", "German"},    {"ger", "German"},
    {"fr", "French"},     {"fra", "French"},   {"fre", "French"},    {"es", "Spanish"},    {"spa", "Spanish"},
    {"it", "Italian"},    {"ita", "Italian"},  {"nl", "Dutch"},      {"nld", "Dutch"},     {"dut", "Dutch"},
    {"pt", "Portuguese"}, {"por", "Portuguese"}, {"pl", "Polish"},   {"pol", "Polish"},    {"da", "Danish"},
    {"dan", "Danish"},    {"sv", "Swedish"},   {"swe", "Swedish"},   {"nb", "Norwegian"},  {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"nor", "Norwegian"}, {"fi", "Finnish"},   {"fin", "Finnish"},   {"cs", "Czech"},
    {"ces", "Czech"},     {"cze", "Czech"},    {"hu", "Hungarian"},  {"hun", "Hungarian"}, {"tr", "Turkish"},
    {"tur", "Turkish"},   {"ru", "Russian"},   {"rus", "Russian"},   {"ja", "Japanese"},   {"jpn", "Japanese"},
    {"zh", "Chinese"},    {"zho", "Chinese"},  {"chi", "Chinese"},   {"ko", "Korean"},     {"kor", "Korean"},
};

// The first language of the table unless it has the device's.
std::size_t StartLanguage() {
  // Searches the languages in the state, so Read must have stored the new ones first. An unmatched
  // code gives an empty name, which no column has, and the result is 0.
  const std::string name = LocalizationManager::LanguageOfCode(S().deviceCode);
  const auto& languages = S().languages;
  const auto it = std::find(languages.begin(), languages.end(), name);
  return it == languages.end() ? 0 : static_cast<std::size_t>(it - languages.begin());
}

void NotifyChanged() {
  // Listeners are called from a snapshot of ids; each is looked up again, so removals take effect at once
  // and additions wait for the next change.
  std::vector<LocalizationManager::ListenerId> ids;
  for (const auto& l : S().listeners) ids.push_back(l.id);
  for (const auto id : ids) {
    auto& listeners = S().listeners;
    auto it = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& l) { return l.id == id; });
    if (it == listeners.end()) continue;
    const auto call = it->call;  // keeps the callable alive should it remove itself
    // Copied for each call, as a listener may itself switch the language; those after it then
    // receive the newer name.
    const std::string language = S().currentName;
    (*call)(language);
  }
}

// Leaves the state untouched on failure and leaves notifying to the caller; operation merely names
// that caller in the log.
bool Read(const std::string& path, const char* operation) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    engine::Log::Error(std::string("LocalizationManager::") + operation + "(): cannot open " + path);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();

  std::vector<CsvTable::Row> rows;
  std::string error;
  if (!CsvTable::Parse(text.str(), rows, error)) {
    engine::Log::Error(std::string("LocalizationManager::") + operation + "(): " + path + ": " + error);
    return false;
  }
  // The heading must be exactly "Key", with at least one language after it. A blank file fails
  // here too, as it has no rows.
  if (rows.empty() || rows[0].empty() || rows[0][0] != "Key" || rows[0].size() < 2) {
    engine::Log::Error(std::string("LocalizationManager::") + operation + "(): " + path +
                       ": the first row must be \"Key\" followed by one column per language");
    return false;
  }
  std::vector<std::string> languages(rows[0].begin() + 1, rows[0].end());
  for (const auto& language : languages) {
    // Columns are found by name, so the second of two equal names could not be reached, and an
    // empty name would match the "no language" result in StartLanguage.
    if (language.empty() || std::count(languages.begin(), languages.end(), language) > 1) {
      engine::Log::Error(std::string("LocalizationManager::") + operation + "(): " + path +
                         ": language columns need distinct, non-empty names");
      return false;
    }
  }
  std::map<std::string, std::vector<std::string>, std::less<>> terms;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    auto& row = rows[r];
    // Rows without a key, such as ",note", are dropped without a warning.
    if (row.empty() || row[0].empty()) continue;
    // Sized by the header, not by the row: with two languages, "k,a" gives "a" and an empty text,
    // and the last cell of "k,a,b,c" is ignored. GetTranslation relies on this length.
    std::vector<std::string> texts(languages.size());
    for (std::size_t c = 1; c < row.size() && c <= languages.size(); ++c) texts[c - 1] = std::move(row[c]);
    if (!terms.emplace(row[0], std::move(texts)).second) {
      engine::Log::Warning(std::string("LocalizationManager::") + operation + "(): " + path + ": key \"" + row[0] +
                           "\" appears again; the first row is kept");
    }
  }

  State& s = S();
  // Copied before the table is replaced. It is empty on the first load, matches no column and so
  // leads to StartLanguage.
  const std::string previous = s.currentName;
  s.languages = std::move(languages);
  s.terms = std::move(terms);
  // Keep the chosen language when the new table still has it.
  auto it = std::find(s.languages.begin(), s.languages.end(), previous);
  s.current = it == s.languages.end() ? StartLanguage() : static_cast<std::size_t>(it - s.languages.begin());
  s.currentName = s.languages[s.current];
  return true;
}

// Returns the number of languages when the name is unknown, which callers must test for before
// indexing. The comparison is case-sensitive.
std::size_t LanguageIndex(std::string_view language) {
  const auto& languages = S().languages;
  return static_cast<std::size_t>(std::find(languages.begin(), languages.end(), language) - languages.begin());
}

}  // namespace

bool LocalizationManager::LoadTerms(const std::string& path) {
  // Set before the read, so after a failed load UpdateSources tries this new path although the
  // earlier terms are still in use.
  S().source = path;
  if (!Read(path, "LoadTerms")) return false;
  NotifyChanged();
  return true;
}

bool LocalizationManager::UpdateSources() {
  if (S().source.empty()) {
    engine::Log::Error("LocalizationManager::UpdateSources(): no terms file has been loaded");
    return false;
  }
  if (!Read(S().source, "UpdateSources")) return false;
  // Sent even if the language is the same, because the texts may have changed.
  NotifyChanged();
  return true;
}

const std::string& LocalizationManager::SourcePath() { return S().source; }

std::string LocalizationManager::GetTranslation(std::string_view key) {
  if (S().languages.empty()) return {};
  return GetTranslation(key, S().currentName);
}

std::string LocalizationManager::GetTranslation(std::string_view key, std::string_view language) {
  const std::size_t index = LanguageIndex(language);
  if (index >= S().languages.size()) return {};
  auto it = S().terms.find(key);
  if (it == S().terms.end()) return {};
  // The index is in range because Read gives each key one text per language.
  return it->second[index];
}

bool LocalizationManager::HasTerm(std::string_view key) { return S().terms.find(key) != S().terms.end(); }

// Keys come in the map's sorted order, not in that of the table.
std::vector<std::string> LocalizationManager::TermKeys() {
  std::vector<std::string> keys;
  for (const auto& [key, texts] : S().terms) keys.push_back(key);
  return keys;
}

const std::string& LocalizationManager::CurrentLanguage() { return S().languages.empty() ? kEmpty : S().currentName; }

bool LocalizationManager::SetCurrentLanguage(std::string_view language) {
  const std::size_t index = LanguageIndex(language);
  if (index >= S().languages.size()) {
    engine::Log::Warning("LocalizationManager::SetCurrentLanguage(): unknown language \"" + std::string(language) +
                         "\"");
    return false;
  }
  // Choosing the current language again succeeds without notifying anyone.
  if (index == S().current && S().currentName == language) return true;
  S().current = index;
  S().currentName = S().languages[index];
  NotifyChanged();
  return true;
}

bool LocalizationManager::HasLanguage(std::string_view language) {
  return LanguageIndex(language) < S().languages.size();
}

const std::vector<std::string>& LocalizationManager::Languages() { return S().languages; }

void LocalizationManager::SetDeviceLanguage(std::string_view code) {
  // Stored before the lookup, so a code set while no table is loaded still guides the next load.
  S().deviceCode = std::string(code);
  const std::string name = LanguageOfCode(code);
  // A match replaces a language chosen earlier. Without one, the current language stays as it is.
  if (!name.empty()) SetCurrentLanguage(name);
}

// Column names are tried first, so for "de" a column "DE" wins over "German" and is returned in
// its own spelling. The code is compared whole, so "de-DE" fits just a column of that name.
std::string LocalizationManager::LanguageOfCode(std::string_view code) {
  if (code.empty()) return {};
  const std::string lower = Lower(code);
  for (const auto& language : S().languages) {
    if (Lower(language) == lower) return language;
  }
  for (const auto& entry : kLanguageNames) {
    if (lower == entry.code && HasLanguage(entry.name)) return entry.name;
  }
  return {};
}

LocalizationManager::ListenerId LocalizationManager::AddChangedListener(const void* owner, ChangedListener listener) {
  if (!listener) return 0;
  // Incremented before use, so the first id is 1 and 0 can stand for a refused empty listener.
  const ListenerId id = ++S().lastId;
  S().listeners.push_back({id, owner, std::make_shared<ChangedListener>(std::move(listener))});
  return id;
}

bool LocalizationManager::RemoveChangedListener(ListenerId id) {
  auto& listeners = S().listeners;
  auto it = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& l) { return l.id == id; });
  if (it == listeners.end()) return false;
  listeners.erase(it);
  return true;
}

// Returns how many were removed. A null owner removes the listeners that were added with null.
std::size_t LocalizationManager::RemoveChangedListeners(const void* owner) {
  return static_cast<std::size_t>(std::erase_if(S().listeners, [&](const Listener& l) { return l.owner == owner; }));
}

// Listeners are dropped without being called. From inside a listener this also ends the running
// round, as the remaining ids are no longer found.
void LocalizationManager::Reset() {
  State& s = S();
  s.source.clear();
  s.languages.clear();
  s.terms.clear();
  s.current = 0;
  s.currentName.clear();
  s.deviceCode.clear();
  s.listeners.clear();
}

}  // namespace localization
