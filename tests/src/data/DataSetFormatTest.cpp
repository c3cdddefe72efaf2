// The catalogue data-set format as the app reads it: type tags, missing and empty lists, letter
// case, unknown members, stamps, and failures that make the whole document unreadable.

#include "data/DataSetParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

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
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_TRUE(result.value);
  const auto& actions = *result.value->Images.at(0).Action;
  ASSERT_EQ(actions.size(), 6u);
  const auto* video = dynamic_cast<const ImageTargetVideoActionData*>(actions[0].get());
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->Mapped);
  EXPECT_EQ(video->Id, "VIDEO_A");
  EXPECT_EQ(video->RelPosition, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_NE(dynamic_cast<const ImageTargetAppActionData*>(actions[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<const ImageTargetModelActionData*>(actions[2].get()), nullptr);
  EXPECT_EQ(actions[2]->RelPosition.size(), 3u);  // further numbers are kept; users read the first two
  for (size_t i : {3u, 4u, 5u}) {
    // No kind: the tag names the base, is missing, or does not stand first.
    EXPECT_EQ(typeid(*actions[i]), typeid(ImageTargetBaseActionData)) << actions[i]->Id;
  }
  EXPECT_EQ(actions[5]->RelPosition, (std::vector<float>{1.4f, -0.2f}));  // clamping is the builder's matter
}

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

TEST(DataSetFormatTest, EmptyImagesIsAValidDataSet) {
  const auto result = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T12:00:00Z", "Images": []})");
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_TRUE(result.value);
  EXPECT_TRUE(result.value->Images.empty());
}

TEST(DataSetFormatTest, MembersMatchRegardlessOfCaseAndUnknownOnesAreSkipped) {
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
  EXPECT_EQ(result.value->VersionTimestamp, *engine::DateTime::FromCivil(2024, 3, 1, 12));
}

TEST(DataSetFormatTest, StampsCompareAndAMissingStampIsTheEarliest) {
  const auto none = DataSetParser::Parse(R"({"Images": []})");
  const auto none2 = DataSetParser::Parse(R"({"Images": []})");
  const auto early = DataSetParser::Parse(R"({"VersionTimestamp": "0001-01-01T00:00:01", "Images": []})");
  const auto later = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T12:00:00+02:00", "Images": []})");
  const auto utc = DataSetParser::Parse(R"({"VersionTimestamp": "2024-03-01T10:00:00Z", "Images": []})");
  EXPECT_EQ(none.value->VersionTimestamp, engine::DateTime::Earliest());
  EXPECT_EQ(none.value->VersionTimestamp, none2.value->VersionTimestamp);
  EXPECT_LT(none.value->VersionTimestamp, early.value->VersionTimestamp);
  EXPECT_LT(early.value->VersionTimestamp, later.value->VersionTimestamp);
  EXPECT_EQ(later.value->VersionTimestamp, utc.value->VersionTimestamp);
}

TEST(DataSetFormatTest, BlankTextYieldsNoRecordAndNoFailure) {
  for (const char* text : {"", "   \n\t", "null"}) {
    const auto result = DataSetParser::Parse(text);
    EXPECT_FALSE(result.Failed()) << text;
    EXPECT_FALSE(result.value) << text;
  }
}

TEST(DataSetFormatTest, DocumentsThatCannotBeRead) {
  const std::pair<const char*, std::string> table[] = {
      {"malformed", R"({"Images": [)"},
      {"not an object", R"([1, 2, 3])"},
      {"no Images", R"({"VersionTimestamp": "2024-03-01T12:00:00Z"})"},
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
  EXPECT_NE(unknown.error.find("$.Images[0].Action[1]"), std::string::npos) << unknown.error;
}

TEST(DataSetFormatTest, ShippedDataSetsAreReadable) {
  for (const char* path : {"assets/DE/DE.json", "assets/FR/FR.json", "samples/server/" CATALIVE_VERSION "/DataSets/DE/DE.json",
                           "samples/server/" CATALIVE_VERSION "/DataSets/FR/FR.json",
                           "samples/server/" CATALIVE_VERSION "/DataSets/UK/UK.json"}) {
    std::ifstream in(std::string(CATALIVE_SOURCE_DIR) + "/" + path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const auto result = DataSetParser::Parse(text.str());
    ASSERT_FALSE(result.Failed()) << path << ": " << result.error;
    ASSERT_TRUE(result.value) << path;
    EXPECT_GE(result.value->Images.size(), 2u) << path;
    EXPECT_GT(result.value->VersionTimestamp, engine::DateTime::Earliest()) << path;
  }
}

}  // namespace
