/*
 * Checks how a video description, JSON inside a videoMeta(...); wrapper, is turned into the
 * address of one rendition. Two builders assemble descriptions, a table of cases pairs each with a
 * profile and the expected address, and one parameterized test runs them all. A separate test
 * covers the removal of the wrapper and the static state that VideoUtils keeps after a call.
 */
#include "video/VideoUtils.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The arguments are pasted in unescaped, so a quote or backslash in one would break the JSON.
// Sizes and bitrate are quoted strings while updated is a bare number, so the parser has to take
// both.
std::string Media(const std::string& format, const std::string& label, const std::string& src) {
  return R"({"src": ")" + src + R"(", "profile": "p1", "profileLabel": ")" + label + R"(", "protocol": "http", "updated": 1700000000,
             "bitrate": "800", "width": "640", "height": "360", "size": "1000", "format": ")" + format + R"("})";
}

// Takes zero or more entries already joined by commas. The unknownKey member makes every case
// built here also show that an unfamiliar key does not stop the parse.
std::string Description(const std::string& media) {
  return R"(videoMeta({"id": "v42", "meta": {"title": "T", "updated": "2026-01-01", "duration": 30, "description": "d"},
           "unknownKey": true, "media": [)" + media + "]});";
}

struct SelectionCase {
  const char* name;
  std::string description;
  std::string profile;
  // nullopt means that no address comes back and exactly one error is logged.
  std::optional<std::string> expected;
};

class VideoSelectionTest : public ::testing::TestWithParam<SelectionCase> {
 protected:
  void SetUp() override { engine::Log::SetTerminalEnabled(false); }
  engine::LogCapture log_;
};

TEST_P(VideoSelectionTest, PicksTheFirstMpeg4RenditionOfTheProfile) {
  const auto& c = GetParam();
  const auto url = VideoUtils::GetVideoUrlFromJson(c.description, c.profile);
  EXPECT_EQ(url, c.expected);
  // Checked for failing cases too: the requested profile is recorded even when nothing is
  // selected.
  EXPECT_EQ(VideoUtils::CurrentVideoProfile, c.profile);
  if (c.expected) {
    EXPECT_TRUE(log_.Contains("id: v42"));
    EXPECT_TRUE(log_.Contains("Selected (format:mpeg4, profile=" + c.profile + ") video=" + *c.expected));
  } else {
    size_t errors = 0;
    // The comparison adds 1 for an error and 0 for other levels, so extra lines of lower severity
    // do not fail the case.
    for (const auto& line : log_.Lines()) errors += line.level == engine::LogLevel::Error;
    EXPECT_EQ(errors, 1u) << "one clear line";
  }
}

// The webm entry comes first and shares the High label, so a choice by label alone would give
// h.webm; with the format checked too, h1.mp4 wins over h2.mp4 by order.
const std::string kAll = Media("webm", "High", "h.webm") + "," + Media("mpeg4", "Low", "l.mp4") + "," +
                         Media("mpeg4", "Medium", "m.mp4") + "," + Media("mpeg4", "High", "h1.mp4") + "," +
                         Media("mpeg4", "High", "h2.mp4");

// DeepNesting opens 100000 arrays and closes none, which must end in an error and not a stack
// overflow. FiftyMegabytes adds 52428800 blanks to a description that otherwise yields h1.mp4, so
// its length alone must get it refused. The case names become test names, so they must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, VideoSelectionTest,
    ::testing::Values(
        SelectionCase{"FirstOfTwoHigh", Description(kAll), "High", "h1.mp4"},
        SelectionCase{"Low", Description(kAll), "Low", "l.mp4"},
        SelectionCase{"Medium", Description(kAll), "Medium", "m.mp4"},
        SelectionCase{"OnlyWebm", Description(Media("webm", "High", "a.webm")), "High", std::nullopt},
        SelectionCase{"NoNeighbouringProfile", Description(Media("mpeg4", "Low", "l.mp4") + "," + Media("mpeg4", "High", "h.mp4")),
                      "Medium", std::nullopt},
        SelectionCase{"FormatInCapitals", Description(Media("MPEG4", "High", "h.mp4")), "High", std::nullopt},
        SelectionCase{"ProfileInSmallLetters", Description(Media("mpeg4", "high", "h.mp4")), "High", std::nullopt},
        SelectionCase{"NumberIsNotTheName", Description(Media("mpeg4", "720", "h.mp4")), "High", std::nullopt},
        SelectionCase{"TrailingLineBreak", Description(kAll) + "\n", "High", "h1.mp4"},
        SelectionCase{"WindowsLineBreakAndLeadingBlank", "  " + Description(kAll) + "\r\n", "Low", "l.mp4"},
        SelectionCase{"EntryWithoutFormat", Description(R"({"src": "x.mp4", "profileLabel": "High"})"), "High", std::nullopt},
        SelectionCase{"NoMedia", R"(videoMeta({"id": "v42"});)", "High", std::nullopt},
        SelectionCase{"EmptyMedia", R"(videoMeta({"id": "v42", "media": []});)", "High", std::nullopt},
        SelectionCase{"NotJson", "videoMeta(<html>not found</html>);", "High", std::nullopt},
        SelectionCase{"ShorterThanTheWrapper", "videoMeta()", "High", std::nullopt},
        SelectionCase{"Empty", "", "High", std::nullopt},
        SelectionCase{"MediaNotAnArray", R"(videoMeta({"id": "v42", "media": 5});)", "High", std::nullopt},
        SelectionCase{"DeepNesting", "videoMeta(" + std::string(100000, '[') + ");", "High", std::nullopt},
        SelectionCase{"FiftyMegabytes", Description(kAll) + std::string(50u << 20, ' '), "High", std::nullopt}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(VideoUtilsTest, PrepareRemovesTheWrapperByLengthAndKeepsTheParsedRecord) {
  EXPECT_EQ(VideoUtils::PrepareJSON("videoMeta({\"id\":\"a\"});"), "{\"id\":\"a\"}");
  // Ten characters go from the front and two from the back, the lengths of "videoMeta(" and ");".
  EXPECT_EQ(VideoUtils::PrepareJSON("XXXXXXXXXX{}YY"), "{}") << "by length alone, whatever the characters";
  // The line break has to go before the two are cut, or a parenthesis would stay behind.
  EXPECT_EQ(VideoUtils::PrepareJSON("videoMeta({});\n"), "{}");
  ASSERT_TRUE(VideoUtils::GetVideoUrlFromJson(Description(kAll), "High"));
  ASSERT_TRUE(VideoUtils::debugData);
  EXPECT_EQ(VideoUtils::debugData->meta.duration, 30);
  // The record holds all the entries, webm included, not just the selected one.
  EXPECT_EQ(VideoUtils::debugData->media.size(), 5u);
  EXPECT_EQ(VideoUtils::debugData->media[0].updated, 1700000000);
  EXPECT_EQ(VideoUtils::CurrentVideoFormat, "mpeg4");
}

}  // namespace
