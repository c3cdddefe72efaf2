// The catalogue data-set format as the app reads it: type tags, missing and empty lists, letter
// case, unknown members, stamps, and failures that make the whole document unreadable.

#include "data/DataSetParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Splices extra into the still open image object, right behind Size, so a non-empty extra must
// begin with a comma. Page("") closes at once and gives one image with Image, Name and Size.
std::string Page(const std::string& extra) {
  return R"({"Images": [{"Image": "a.jpg", "Name": "A", "Size": [0.2, 0.3])" + extra + "}]}";
}

TEST(DataSetFormatTest, ActionRecordsByTypeTag) {
  const auto result = DataSetParser::Parse(Page(R"(, "Action": [
      {"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_A", "RelPosition": [0.1, 0.2], "Mapped": true},
      {"$type": "ImageTargetAppActionData, Catalive.Data", "Id": "SHOP_A", "RelPosition": [0.3, 0.4]},
      {"$type": "ImageTargetModelActionData, Other.Module", "Id": "Farm", "RelPosition": [0.5, 0.6, 9]},
      {"$type": "ImageTargetBaseActionData, Catalive.Data", "Id": "BASE", "RelPosition": [0, 0]},
      {"Id": "UNTAGGED", "RelPosition": [1, 1]},
      {"Id": "LATE", "$type": "ImageTargetVideoActionData, Catalive.Data", "RelPosition": [1.4, -0.2]}])"));
  // Stops here on a failure, because the lines below dereference the value and the optional action
  // list.
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_TRUE(result.value);
  const auto& actions = *result.value->Images.at(0).Action;
  ASSERT_EQ(actions.size(), 6u);
  // The list holds pointers to the base type, so a cast that succeeds shows which class the parser
  // created.
  const auto* video = dynamic_cast<const ImageTargetVideoActionData*>(actions[0].get());
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->Mapped);
  EXPECT_EQ(video->Id, "VIDEO_A");
  EXPECT_EQ(video->RelPosition, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_NE(dynamic_cast<const ImageTargetAppActionData*>(actions[1].get()), nullptr);
  // This record's tag names "Other.Module" after the comma, and the class is still found: the part
  // before the comma decides.
  EXPECT_NE(dynamic_cast<const ImageTargetModelActionData*>(actions[2].get()), nullptr);
  EXPECT_EQ(actions[2]->RelPosition.size(), 3u);  // further numbers are kept; users read the first two
  // Compares the exact type. A dynamic_cast to the base would succeed for the derived kinds as
  // well and prove nothing.
  for (size_t i : {3u, 4u, 5u}) {
    // No kind: the tag names the base, is missing, or does not stand first.
    EXPECT_EQ(typeid(*actions[i]), typeid(ImageTargetBaseActionData)) << actions[i]->Id;
  }
  EXPECT_EQ(actions[5]->RelPosition, (std::vector<float>{1.4f, -0.2f}));  // clamping is the builder's matter
}

// A list that is absent and one that is null both leave the optional without a value, while []
// gives a present, empty list. Code that reads Action must therefore test for the value before it
// asks for the size.
TEST(DataSetFormatTest, MissingNullAndEmptyActionLists) {
  const auto result = DataSetParser::Parse(R"({"Images": [
      {"Image": "a.jpg", "Name": "A", "Size": [1, 1]},
      {"Image": "b.jpg", "Name": "B", "Size": [1, 1], "Action": null},
      {"Image": "c.jpg", "Name": "C", "Size": [1, 1], "Action": []}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  const auto& images = result.value->Images;
  EXPECT_FALSE(images[0].Action.has_value());
  EXPECT_FALSE(images[1].Action.has_value());
  ASSERT_TRUE(images[2].Action.has_value());
  EXPECT_TRUE(images[2].Action->empty());
}

// Images has to be present but may be empty; leaving it out is a failure, as the table of
// unreadable documents shows.
TEST(DataSetFormatTest, EmptyImagesIsAValidDataSet) {
  const auto result = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T12:00:00Z", "Images": []})");
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_TRUE(result.value);
  EXPECT_TRUE(result.value->Images.empty());
}

TEST(DataSetFormatTest, MembersMatchRegardlessOfCaseAndUnknownOnesAreSkipped) {
  // The unknown members hold an object, a text and a number, and each must be skipped as a whole
  // for the members behind it to be read.
  const auto result = DataSetParser::Parse(R"({"versiontimestamp": "2024-03-01T12:00:00", "comment": {"x": [1, 2]},
      "IMAGES": [{"image": "a.jpg", "name": "A", "size": [1, 2], "note": "skip me",
                  "action": [{"$type": "ImageTargetAppActionData, M", "id": "SHOP", "relposition": [0.5, 0.5], "extra": 1}]}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  const auto& image = result.value->Images.at(0);
  EXPECT_EQ(image.Image, "a.jpg");
  EXPECT_EQ(image.Name, "A");
  EXPECT_EQ(image.Size, (std::vector<float>{1, 2}));
  ASSERT_TRUE(image.Action);
  EXPECT_EQ(image.Action->at(0)->Id, "SHOP");
  EXPECT_EQ(image.Action->at(0)->RelPosition, (std::vector<float>{0.5f, 0.5f}));
  // The stamp carries no zone and is taken as it stands: 12:00 stays 12:00.
  EXPECT_EQ(result.value->VersionTimestamp, *engine::DateTime::FromCivil(2024, 3, 1, 12));
}

// Two documents without a stamp must compare equal, which rules out the current time as the
// default. The offset is applied before comparing: 12:00 at +02:00 is 10:00 UTC, the same moment
// as the last document's stamp.
TEST(DataSetFormatTest, StampsCompareAndAMissingStampIsTheEarliest) {
  const auto none = DataSetParser::Parse(R"({"Images": []})");
  const auto none2 = DataSetParser::Parse(R"({"Images": []})");
  // One second after the start of year 1, the closest neighbour tested against the default.
  const auto early = DataSetParser::Parse(R"({"VersionTimestamp": "0001-01-01T00:00:01", "Images": []})");
  const auto later = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T12:00:00+02:00", "Images": []})");
  const auto utc = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T10:00:00Z", "Images": []})");
  EXPECT_EQ(none.value->VersionTimestamp, engine::DateTime::Earliest());
  EXPECT_EQ(none.value->VersionTimestamp, none2.value->VersionTimestamp);
  EXPECT_LT(none.value->VersionTimestamp, early.value->VersionTimestamp);
  EXPECT_LT(early.value->VersionTimestamp, later.value->VersionTimestamp);
  EXPECT_EQ(later.value->VersionTimestamp, utc.value->VersionTimestamp);
}

// Blank text is a third outcome beside record and failure: neither flag is set. A caller that
// checks Failed() alone would go on to dereference an empty value.
TEST(DataSetFormatTest, BlankTextYieldsNoRecordAndNoFailure) {
  for (const char* text : {"", "   \n\t", "null"}) {
    const auto result = DataSetParser::Parse(text);
    EXPECT_FALSE(result.Failed()) << text;
    EXPECT_FALSE(result.value) << text;
  }
}

TEST(DataSetFormatTest, DocumentsThatCannotBeRead) {
  // Each text must end in a failure with no value. For the Size row, the 10 characters of "[0.2,
  // 0.3]" are cut out of the page and 0.2 put in their place, which leaves valid JSON with a
  // number where an array belongs.
  const std::pair<const char*, std::string> table[] = {
      {"malformed", R"({"Images": [)"},
      {"not an object", R"([1, 2, 3])"},
      {"no Images", R"({"VersionTimestamp": "2024-03-01T12:00:00Z"})"},
      {"Images null", R"({"VersionTimestamp": "2024-03-01T12:00:00Z", "Images": null})"},
      {"images null in other case", R"({"images": null})"},
      {"stamp not a date", R"({"VersionTimestamp": "yesterday", "Images": []})"},
      {"stamp a number", R"({"VersionTimestamp": 20240301, "Images": []})"},
      {"Size not an array", Page("").replace(Page("").find("[0.2, 0.3]"), 10, "0.2")},
      {"Image a number", R"({"Images": [{"Image": 7}]})"},
      {"unknown class", Page(R"(, "Action": [{"$type": "ImageTargetSoundActionData, X", "Id": "S"}])")},
      {"class of another record", Page(R"(, "Action": [{"$type": "ImageTargetData, X", "Id": "S"}])")},
  };
  for (const auto& [name, text] : table) {
    const auto result = DataSetParser::Parse(text);
    EXPECT_TRUE(result.Failed()) << name;
    EXPECT_FALSE(result.value) << name;
  }
  // The failure names where the document went wrong.
  const auto unknown = DataSetParser::Parse(Page(R"(, "Action": [{"Id": "A"}, {"$type": "Nope, X"}])"));
  // The first action has no tag and is accepted, so the path must point at the second one. Indices
  // count from 0, hence Action[1] inside Images[0].
  EXPECT_NE(unknown.error.find("$.Images[0].Action[1]"), std::string::npos) << unknown.error;
}

TEST(DataSetFormatTest, ShippedDataSetsAreReadable) {
  // The version macro is a string literal that the compiler joins with its neighbours, so the
  // server samples are looked up under the version being built.
  for (const char* path : {"assets/DE/DE.json", "assets/FR/FR.json", "samples/server/" CATALIVE_VERSION "/DataSets/DE/DE.json",
                           "samples/server/" CATALIVE_VERSION "/DataSets/FR/FR.json",
                           "samples/server/" CATALIVE_VERSION "/DataSets/UK/UK.json"}) {
    // Prefixed with the source folder, so the test does not depend on the directory it is run
    // from.
    std::ifstream in(std::string(CATALIVE_SOURCE_DIR) + "/" + path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const auto result = DataSetParser::Parse(text.str());
    ASSERT_FALSE(result.Failed()) << path << ": " << result.error;
    ASSERT_TRUE(result.value) << path;
    EXPECT_GE(result.value->Images.size(), 2u) << path;
    // A missing stamp would read as the earliest one, so a greater value proves that the file
    // carries its own.
    EXPECT_GT(result.value->VersionTimestamp, engine::DateTime::Earliest()) << path;
  }
}

}  // namespace

namespace {

// Hostile documents end as a record or a failure, never as a crash: deep nesting (in a skipped
// member and where a record is declared), numbers beyond every range, odd text and stamps.
TEST(DataSetFormatTest, HostileDocumentsAreReadOrRefusedWithoutHarm) {
  // 200000 opened and closed arrays: well-formed text, so a refusal can only be due to the depth.
  // A reader that calls itself once per level could exhaust the stack here.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The same for objects: 100000 times {"a": around a single 1, then as many closing braces.
  const std::string deepObject = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += R"({"a":)";
    text += "1";
    return text + std::string(100000, '}');
  }();
  // Most rows leave open whether the text is read or refused; the loop below just demands one of
  // the two. The four deep rows are checked again for a failure.
  const std::pair<const char*, std::string> table[] = {
      {"deep skipped member", R"({"_note": )" + deep + R"(, "Images": []})"},
      {"deep object skipped", R"({"_note": )" + deepObject + R"(, "Images": []})"},
      {"deep action", Page(R"(, "Action": )" + deep)},
      {"deep unclosed", std::string(300000, '[')},
      {"huge size", Page("").replace(Page("").find("[0.2, 0.3]"), 10, "[1e400, -1e400, 1e39, 1e-400]")},
      {"huge integer", Page("").replace(Page("").find("[0.2, 0.3]"), 10, "[123456789012345678901234567890, 1]")},
      {"huge position", Page(R"(, "Action": [{"Id": "A", "RelPosition": [1e308, -1e308]}])")},
      {"NUL in name", R"({"Images": [{"Image": "a\u0000b.png", "Name": "\u0000"}]})"},
      {"lone surrogate", R"({"Images": [{"Image": "\ud800.png"}]})"},
      {"invalid UTF-8", "{\"Images\": [{\"Image\": \"\xC3\x28\xFF.png\"}]}"},
      {"huge year", R"({"VersionTimestamp": "999999999-01-01T00:00:00Z", "Images": []})"},
      {"year zero", R"({"VersionTimestamp": "0000-00-00T00:00:00Z", "Images": []})"},
      {"huge offset", R"({"VersionTimestamp": "2024-03-01T12:00:00+99:99", "Images": []})"},
      {"many fractional digits", R"({"VersionTimestamp": "2024-03-01T12:00:00.)" + std::string(10000, '9') + R"(Z", "Images": []})"},
      {"empty arrays", R"({"Images": [{"Image": "a.png", "Size": [], "Action": [{"RelPosition": []}]}]})"},
      {"type tag not text", Page(R"(, "Action": [{"$type": 7, "Id": "A"}])")},
      {"type tag without comma", Page(R"(, "Action": [{"$type": "ImageTargetAppActionData", "Id": "A"}])")},
      {"type tag empty", Page(R"(, "Action": [{"$type": "", "Id": "A"}])")},
  };
  for (const auto& [name, text] : table) {
    const auto result = DataSetParser::Parse(text);
    // With two bools, != is an exclusive or: a failure that also carries a value is wrong, and so
    // is a result with neither.
    EXPECT_TRUE(result.Failed() != static_cast<bool>(result.value)) << name << ": " << result.error;
  }
  // These names must equal the row names above, as the inner loop tests just the rows that match.
  for (const char* name : {"deep skipped member", "deep object skipped", "deep action", "deep unclosed"}) {
    for (const auto& [rowName, text] : table) {
      // Wrapped in std::string so that the characters are compared and not two pointers.
      if (std::string(rowName) == name) {
        EXPECT_TRUE(DataSetParser::Parse(text).Failed()) << name;
      }
    }
  }
  // Nesting up to the limit is read, one level more is refused.
  const size_t inner = DataSetParser::kMaxNesting - 1;  // below the root object
  const auto atLimit = DataSetParser::Parse(R"({"_note": )" + std::string(inner, '[') + std::string(inner, ']') + R"(, "Images": []})");
  EXPECT_TRUE(atLimit.value) << atLimit.error;
  EXPECT_TRUE(DataSetParser::Parse(R"({"_note": )" + std::string(inner + 1, '[') + std::string(inner + 1, ']') + R"(, "Images": []})").Failed());
  // Brackets inside text do not count.
  EXPECT_TRUE(DataSetParser::Parse(R"({"_note": ")" + std::string(1000, '[') + R"(\"", "Images": []})").value);
  const auto nul = DataSetParser::Parse(R"({"Images": [{"Image": "a\u0000b.png"}]})");
  ASSERT_TRUE(nul.value);
  // The length is given because a C string would end at the NUL: a, NUL, b, the dot and png make 7
  // characters.
  EXPECT_EQ(nul.value->Images[0].Image, std::string("a\0b.png", 7));
}

}  // namespace
