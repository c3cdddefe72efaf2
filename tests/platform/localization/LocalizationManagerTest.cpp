/*
 * Checks the loading of a translation table from a CSV file, the lookup of texts by key and
 * language, and the switching of languages with notices to listeners. LocalizationManager keeps
 * its terms, current language and device language in static state, so the fixture resets it around
 * each test and gives each test a directory for its files. The captured log lets the tests check
 * errors and warnings, and that a normal load stays silent. The last test reads the packaged table
 * instead of a written one.
 */
#include "localization/LocalizationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using localization::LocalizationManager;
namespace fs = std::filesystem;

class LocalizationTest : public testing::Test {
 protected:
  void SetUp() override {
    LocalizationManager::Reset();
    // The tests provoke errors on purpose, and this keeps them off the terminal. LogCapture still
    // receives the lines, and TearDown turns the terminal on again for the tests that follow.
    engine::Log::SetTerminalEnabled(false);
    // The test's own name in the path keeps the files of two tests in one run apart.
    dir_ = fs::temp_directory_path() / ("catalive-l10n-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    LocalizationManager::Reset();
    engine::Log::SetTerminalEnabled(true);
    fs::remove_all(dir_);
  }
  // Binary mode keeps "\r\n" and "\n" as written on platforms that translate line ends. The stream
  // is a temporary, so it is flushed and closed at the end of its statement, before the path goes
  // to LoadTerms. Writing to the same name replaces the old content.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
  engine::LogCapture log;
};

// The first column holds the keys and each further one a language. The last row stops after
// English, which makes its German and French texts missing rather than malformed.
const std::string kTable =
    "\xEF\xBB\xBFKey,English,German,French\r\n"
    "HELLO,Hello,Hallo,Bonjour\r\n"
    "LIST,\"one, two\",\"eins, zwei\",\"un, deux\"\r\n"
    "QUOTE,\"say \"\"hi\"\"\",\"sag \"\"hallo\"\"\",\"dis \"\"salut\"\"\"\r\n"
    "LINES,\"first\nsecond\",\"erste\nzweite\",\"premi\xC3\xA8re\nseconde\"\r\n"
    "ONLY_ENGLISH,Just English\r\n";

TEST_F(LocalizationTest, LoadsTheTableAndStartsInItsFirstLanguage) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  EXPECT_EQ(LocalizationManager::Languages(), (std::vector<std::string>{"English", "German", "French"}));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "English");
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "Hello");
  EXPECT_EQ(LocalizationManager::GetTranslation("LIST"), "one, two");
  EXPECT_EQ(LocalizationManager::GetTranslation("QUOTE"), "say \"hi\"");
  // Naming a language reads its column without making it the current one.
  EXPECT_EQ(LocalizationManager::GetTranslation("LINES", "French"), "premi\xC3\xA8re\nseconde");
  // The short last row is accepted without a warning.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LocalizationTest, MissingKeyOrTextGivesEmptyText) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  EXPECT_EQ(LocalizationManager::GetTranslation("NO_SUCH_KEY"), "");
  EXPECT_EQ(LocalizationManager::GetTranslation("hello"), "");  // keys are compared exactly
  ASSERT_TRUE(LocalizationManager::SetCurrentLanguage("German"));
  // The missing German text gives an empty string; there is no fallback to the English one.
  EXPECT_EQ(LocalizationManager::GetTranslation("ONLY_ENGLISH"), "");
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO", "Klingon"), "");
}

TEST_F(LocalizationTest, UnknownLanguageIsRefusedAndChangesNothing) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  ASSERT_TRUE(LocalizationManager::SetCurrentLanguage("French"));
  int notified = 0;
  LocalizationManager::AddChangedListener(this, [&](const std::string&) { ++notified; });
  // A language that the table lacks, one that differs only in case, and an empty name are refused
  // alike.
  for (const char* name : {"Spanish", "french", ""}) {
    EXPECT_FALSE(LocalizationManager::HasLanguage(name));
    EXPECT_FALSE(LocalizationManager::SetCurrentLanguage(name));
  }
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "French");
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "Bonjour");
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(log.Contains("LocalizationManager::SetCurrentLanguage(): unknown language \"Spanish\""));
}

TEST_F(LocalizationTest, ListenersHearLanguageChangesUntilRemoved) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  std::vector<std::string> heard;
  int owner = 0;
  const auto id = LocalizationManager::AddChangedListener(&owner, [&](const std::string& language) {
    // Looking up a text inside the callback shows that the new language is already in force when
    // listeners run: the first entry is "German:Hallo", not "German:Hello".
    heard.push_back(language + ":" + LocalizationManager::GetTranslation("HELLO"));
  });
  LocalizationManager::SetCurrentLanguage("German");
  LocalizationManager::SetCurrentLanguage("German");  // no change, no call
  LocalizationManager::SetCurrentLanguage("French");
  EXPECT_TRUE(LocalizationManager::RemoveChangedListener(id));
  LocalizationManager::SetCurrentLanguage("English");
  EXPECT_EQ(heard, (std::vector<std::string>{"German:Hallo", "French:Bonjour"}));
}

TEST_F(LocalizationTest, ListenerRemovedByAnotherDuringNotificationIsNotCalled) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  int first = 0;
  int second = 0;
  std::vector<std::string> heard;
  // Listeners run in the order they were added, so this one removes the second before its turn.
  // The second was registered when the notification began and must be skipped all the same, since
  // its owner may be gone by then.
  LocalizationManager::AddChangedListener(&first, [&](const std::string&) {
    heard.push_back("first");
    LocalizationManager::RemoveChangedListeners(&second);
  });
  LocalizationManager::AddChangedListener(&second, [&](const std::string&) { heard.push_back("second"); });
  LocalizationManager::SetCurrentLanguage("German");
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

TEST_F(LocalizationTest, UpdateSourcesRereadsTheFileAndKeepsTheLanguage) {
  const auto path = Write("terms.csv", kTable);
  ASSERT_TRUE(LocalizationManager::LoadTerms(path));
  ASSERT_TRUE(LocalizationManager::SetCurrentLanguage("German"));
  // UpdateSources takes no path: it reads again the file that was loaded last, so the new text has
  // to go to the same name.
  Write("terms.csv", "Key,English,German\nHELLO,Hi,Servus\nNEW,New,Neu\n");
  ASSERT_TRUE(LocalizationManager::UpdateSources());
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "German");
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "Servus");
  EXPECT_EQ(LocalizationManager::GetTranslation("NEW"), "Neu");
  // The new table replaces the old one instead of being merged into it, so terms and languages it
  // no longer has disappear.
  EXPECT_FALSE(LocalizationManager::HasTerm("LIST"));
  EXPECT_FALSE(LocalizationManager::HasLanguage("French"));
}

// The device's language code picks the start language: by the language's English name or by a column
// named after the code; a language the table lacks leaves the first.
TEST_F(LocalizationTest, StartsInTheDevicesLanguageWhenTheTableHasIt) {
  struct Case {
    const char* code;
    const char* table;
    // Two-letter and three-letter codes work in either case: "de", "DE" and "deu" all give German.
    // "it" has no column, so the first one, English, is used. In the second table the columns are
    // themselves codes, so "de" picks "de", and "fr" falls back to "en".
    const char* language;
  } cases[] = {{"de", "main", "German"},   {"DE", "main", "German"}, {"deu", "main", "German"}, {"fr", "main", "French"},
               {"en", "main", "English"},  {"it", "main", "English"}, {"", "main", "English"},  {"de", "codes", "de"},
               {"fr", "codes", "en"}};
  const auto main = Write("terms.csv", kTable);
  const auto codes = Write("codes.csv", "Key,en,de\nHELLO,Hello,Hallo\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " in " + c.table);
    // The device language is static too. It is cleared for each case and set before LoadTerms,
    // which picks the start language.
    LocalizationManager::Reset();
    LocalizationManager::SetDeviceLanguage(c.code);
    ASSERT_TRUE(LocalizationManager::LoadTerms(std::string(c.table) == "main" ? main : codes));
    EXPECT_EQ(LocalizationManager::CurrentLanguage(), c.language);
  }
  // A device language that the table lacks is normal and logs nothing, whereas SetCurrentLanguage
  // logs an unknown name.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LocalizationTest, TheDevicesLanguageSwitchesLoadedTermsAndAChosenLanguageOutlivesAReload) {
  const auto path = Write("terms.csv", kTable);
  ASSERT_TRUE(LocalizationManager::LoadTerms(path));
  std::vector<std::string> heard;
  int owner = 0;
  LocalizationManager::AddChangedListener(&owner, [&](const std::string& language) { heard.push_back(language); });
  // The terms are loaded already, so this switches at once and notifies the listener.
  LocalizationManager::SetDeviceLanguage("fr");
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "Bonjour");
  ASSERT_TRUE(LocalizationManager::SetCurrentLanguage("German"));
  ASSERT_TRUE(LocalizationManager::UpdateSources());
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "German") << "the user's choice stays";
  // A table without the chosen language starts in the device's.
  Write("terms.csv", "Key,English,French\nHELLO,Hello,Bonjour\n");
  ASSERT_TRUE(LocalizationManager::UpdateSources());
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "French");
  // The first French comes from the device, the first German from the choice. The second German
  // comes from the reload: listeners are told even though the language stayed, since the texts may
  // have changed. The last French comes from the table without German.
  EXPECT_EQ(heard, (std::vector<std::string>{"French", "German", "German", "French"}));
  LocalizationManager::SetDeviceLanguage("ja");  // not in the table: no change
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "French");
  EXPECT_EQ(LocalizationManager::LanguageOfCode("ja"), "");
  EXPECT_EQ(LocalizationManager::LanguageOfCode("FRA"), "French");
}

TEST_F(LocalizationTest, BadSourcesAreRefusedAndKeepTheLoadedTerms) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", kTable)));
  struct BadSource {
    std::string file;
    std::string text;
    std::string errorFragment;
  };
  // An empty file name stands for a file that does not exist. The other cases fail on the header
  // row, on duplicate columns or on the CSV syntax.
  const BadSource cases[] = {
      {"", "", "LoadTerms(): cannot open "},
      {"header.csv", "Id,English\nHELLO,Hi\n", "the first row must be \"Key\" followed by one column per language"},
      {"nolanguage.csv", "Key\nHELLO\n", "the first row must be \"Key\""},
      {"twice.csv", "Key,English,English\nHELLO,a,b\n", "language columns need distinct, non-empty names"},
      {"quote.csv", "Key,English\nHELLO,\"open\n", "quoted field opened on line 2 is not closed"},
  };
  for (const auto& bad : cases) {
    // Cleared for each case, so that the count below means exactly one line for this load.
    log.Clear();
    const auto path = bad.file.empty() ? (dir_ / "missing.csv").string() : Write(bad.file, bad.text);
    EXPECT_FALSE(LocalizationManager::LoadTerms(path)) << bad.file;
    ASSERT_EQ(log.Lines().size(), 1u) << bad.file;
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(bad.errorFragment), std::string::npos) << log.Lines()[0].text;
    // A refused source must not touch the terms in use, so the text of the first load is still
    // there.
    EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "Hello");
  }
  LocalizationManager::Reset();
  // After the reset there is no remembered path to read again.
  EXPECT_FALSE(LocalizationManager::UpdateSources());
  EXPECT_TRUE(log.Contains("LocalizationManager::UpdateSources(): no terms file has been loaded"));
}

TEST_F(LocalizationTest, DuplicateKeyKeepsTheFirstRowWithAWarning) {
  ASSERT_TRUE(LocalizationManager::LoadTerms(Write("terms.csv", "Key,English\nHELLO,first\nHELLO,second\n")));
  EXPECT_EQ(LocalizationManager::GetTranslation("HELLO"), "first");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
}

TEST_F(LocalizationTest, PackagedTermsHaveEveryKeyTheAppUsesInEveryLanguage) {
  // A key that the app starts to use has to be added here as well, or a missing text for it goes
  // unnoticed.
  const char* keys[] = {
      "OK",
      "HINT_TITLE",
      "HINT_SAFETY",
      "HINT_USAGE_ANDROID",
      "HINT_USAGE_IOS",
      "USAGE_TITLE",
      "ANDROID_EXTERNAL_WRITE_HINT_DESC",
      "ANDROID_CAMERA_HINT_DESC",
      "IOS_CAMERA_HINT_DESC",
      "BUTTON_SHOW_PERMISSION_DIALOG",
      "ERROR_REGION_NOT_SUPPORTED_TITLE",
      "ERROR_REGION_NOT_SUPPORTED_DESC",
      "ERROR_COULD_NOT_LOAD_UPDATES_TITLE",
      "ERROR_COULD_NOT_LOAD_UPDATES_DESCRIPTION",
      "ERROR_SCENARIO_INTERNET_CONNECTION_TITLE",
      "ERROR_SCENARIO_INTERNET_CONNECTION_DESC",
      "ERROR_VIDEO_INTERNET_CONNECTION_TITLE",
      "ERROR_VIDEO_INTERNET_CONNECTION_DESC",
      "WARNING_VIDEO_NOT_AVAILABLE_TITLE",
      "WARNING_VIDEO_COMING_SOON",
      "WARNING_MODEL_NOT_AVAILABLE_TITLE",
  };
  ASSERT_TRUE(LocalizationManager::LoadTerms(std::string(CATALIVE_SOURCE_DIR) + "/assets/localization/terms.csv"));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(LocalizationManager::Languages(), (std::vector<std::string>{"English", "German", "French"}));
  for (const auto& language : LocalizationManager::Languages()) {
    for (const char* key : keys) {
      // A missing key and an empty cell both give empty text, so this one check catches both.
      EXPECT_FALSE(LocalizationManager::GetTranslation(key, language).empty()) << key << " in " << language;
    }
  }
}

}  // namespace
