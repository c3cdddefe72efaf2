/*
 * Checks that JSON text becomes C++ records, and records become JSON text again, by way of a
 * registry that maps member names to fields. The fixture registers three nested records for each
 * test, and one JsonUtility then reads into new values, merges into existing ones or writes. A
 * failed read yields text made of a path from the root $ and a reason, so the tests compare
 * strings.
 */
#include "json/JsonUtility.h"

#include <gtest/gtest.h>

namespace {

// Records shaped like a video description.
struct Meta {
  std::string title;
  int duration = 0;
};
struct Media {
  std::string src;
  std::string profileLabel;
  std::string format;
  long long updated = 0;
};
struct Video {
  std::string id;
  Meta meta;
  std::vector<Media> media;
};

class JsonUtilityTest : public ::testing::Test {
 protected:
  JsonUtilityTest() {
    registry_.Register<Meta>("Meta").Field("title", &Meta::title).Field("duration", &Meta::duration);
    registry_.Register<Media>("Media")
        .Field("src", &Media::src)
        .Field("profileLabel", &Media::profileLabel)
        .Field("format", &Media::format)
        .Field("updated", &Media::updated);
    registry_.Register<Video>("Video").Field("id", &Video::id).Field("meta", &Video::meta).Field("media", &Video::media);
  }

  // Declared before json_, since members are built in declaration order and json_ takes the
  // registry. The constructor body registers the records after both exist, so json_ has to see
  // later registrations.
  engine::JsonTypeRegistry registry_;
  engine::JsonUtility json_{registry_};
};

TEST_F(JsonUtilityTest, ReadsFieldsByExactName) {
  // "ID" and "Format" differ from the registered names only in case and must not replace "v1" and
  // "mpeg4". "updated" is a field of Media but not of Meta, so its string value inside "meta" is
  // passed over instead of failing as a non-number.
  const auto result = json_.FromJson<Video>(R"({"$type": "Other", "id": "v1", "ID": "no", "unknown": {"a": [1]},
      "meta": {"title": "Farm", "duration": 95, "updated": "2024-01-01"},
      "media": [{"src": "http://v/1.mp4", "profileLabel": "High", "format": "mpeg4", "updated": 1700000000000,
                 "bitrate": "1200", "Format": "webm"}, {"src": "http://v/2.webm"}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  const Video& video = *result.value;
  EXPECT_EQ(video.id, "v1");
  EXPECT_EQ(video.meta.title, "Farm");
  EXPECT_EQ(video.meta.duration, 95);
  ASSERT_EQ(video.media.size(), 2u);
  EXPECT_EQ(video.media[0].format, "mpeg4");
  EXPECT_EQ(video.media[0].updated, 1700000000000);
  EXPECT_EQ(video.media[1].src, "http://v/2.webm");
  EXPECT_EQ(video.media[1].format, "");
  EXPECT_EQ(video.media[1].profileLabel, "");
}

TEST_F(JsonUtilityTest, FailsOnBadText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each error is a fragment to look for. The integer 99999999999 is valid JSON but exceeds
  // 2147483647, the largest 32-bit int.
  const Case cases[] = {
      {"", "empty document"},
      {"{\"id\": \"v1\"", "unexpected end of input"},
      {"[1]", "$: expected an object, found array"},
      {"\"text\"", "$: expected an object, found string"},
      {R"({"media": {}})", "$.media: expected an array, found object"},
      {R"({"meta": {"duration": 1.5}})", "$.meta.duration: expected an integer, found number"},
      {R"({"meta": {"duration": 99999999999}})", "$.meta.duration: integer 99999999999 is out of range"},
      {R"({"media": [{"src": 5}]})", "$.media[0].src: expected a string, found number"},
  };
  for (const Case& c : cases) {
    const auto result = json_.FromJson<Video>(c.text);
    EXPECT_FALSE(result.value) << c.text;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.text << "\n  got: " << result.error;
  }
}

TEST_F(JsonUtilityTest, OverwriteKeepsWhatTheTextDoesNotName) {
  Video video;
  video.id = "kept";
  video.meta.title = "old";
  // An empty return means success. The nested record is merged, not replaced: only duration
  // changes, and title stays "old".
  EXPECT_EQ(json_.FromJsonOverwrite(R"({"meta": {"duration": 3}})", video), "");
  EXPECT_EQ(video.id, "kept");
  EXPECT_EQ(video.meta.title, "old");
  EXPECT_EQ(video.meta.duration, 3);
}

TEST_F(JsonUtilityTest, WritesFieldsInDeclarationOrderAndReadsThemBack) {
  Video video;
  video.id = "v\"1";
  video.meta = {"Farm", 95};
  video.media.push_back({"http://v/1.mp4", "High", "mpeg4", 7});
  const std::string text = json_.ToJson(video);
  EXPECT_EQ(text,
            R"({"id":"v\"1","meta":{"title":"Farm","duration":95},)"
            R"("media":[{"src":"http://v/1.mp4","profileLabel":"High","format":"mpeg4","updated":7}]})");
  const auto back = json_.FromJson<Video>(text);
  ASSERT_FALSE(back.Failed()) << back.error;
  // The records have no operator==, so writing the value read back and comparing the text stands
  // in for comparing fields.
  EXPECT_EQ(json_.ToJson(*back.value), text);
}

}  // namespace
