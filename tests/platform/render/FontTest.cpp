/*
 * Checks text layout against a real font file: decoding and glyph coverage, wrapping, best-fit
 * sizing and alignment. Each test loads the font anew through LoadFont, lays out a text in a
 * rectangle and judges the resulting quads, line count or size. Limits carry some slack, because
 * exact glyph edges depend on the font's outlines.
 */
#include "render/Font.h"

#include <gtest/gtest.h>

namespace render {
namespace {

std::unique_ptr<Font> LoadFont() {
  std::string error;
  auto f = Font::Load(std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf", error);
  EXPECT_TRUE(f) << error;
  return f;
}

// Allows one unit of overhang on each side. A result without quads passes, so callers also check
// lines, extent or fit.
void ExpectInside(const TextLayoutResult& r, glm::vec2 rect) {
  for (const GlyphQuad& q : r.quads) {
    EXPECT_GE(q.min.x, -1.0f);
    EXPECT_GE(q.min.y, -1.0f);
    EXPECT_LE(q.max.x, rect.x + 1.0f);
    EXPECT_LE(q.max.y, rect.y + 1.0f);
  }
}

TEST(Font, GermanAndFrenchLettersHaveGlyphs) {
  auto font = LoadFont();
  for (uint32_t c : Font::DecodeUtf8("äöüÄÖÜßéèêàâçÇœ€")) EXPECT_TRUE(font->HasGlyph(c)) << std::hex << c;
  // Decoding must yield code points, not bytes: "Größe" takes 7 bytes in UTF-8 but gives 5 values,
  // with ö as 0xF6 and ß as 0xDF.
  EXPECT_EQ(Font::DecodeUtf8("Größe"), (std::vector<uint32_t>{'G', 'r', 0xF6, 0xDF, 'e'}));
}

struct WrapCase {
  const char* name;
  const char* text;
  glm::vec2 rect;
  int lines;
};

class FontWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(FontWrap, BreaksAtSpacesToFitTheWidth) {
  auto font = LoadFont();
  TextStyle style;
  style.size = 20;
  const TextLayoutResult r = font->Layout(GetParam().text, GetParam().rect, style);
  EXPECT_EQ(r.lines, GetParam().lines);
  EXPECT_LE(r.extent.x, GetParam().rect.x + 0.5f);
  ExpectInside(r, GetParam().rect);
}

// The long word has no space to break at, so its 4 lines need breaks between letters. The names
// become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FontWrap,
                         ::testing::Values(WrapCase{"OneShortLine", "Hallo", {300, 100}, 1},
                                           WrapCase{"TwoWords", "Hallo Welt", {70, 100}, 2},
                                           WrapCase{"NewlineBreaks", "eins\nzwei", {300, 100}, 2},
                                           WrapCase{"LongWordBreaksInside", "Donaudampfschifffahrt", {80, 200}, 4},
                                           WrapCase{"AccentsWrapLikeLetters", "très été où ça", {60, 200}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Font, BestFitPicksTheLargestSizeThatFits) {
  auto font = LoadFont();
  TextStyle style;
  style.bestFit = true;
  style.minSize = 6;
  style.maxSize = 60;
  const glm::vec2 rect(200, 40);
  const std::string text = "Bitte prüfen Sie Ihre Internetverbindung.";
  const TextLayoutResult r = font->Layout(text, rect, style);
  EXPECT_TRUE(r.fits);
  // Strictly between both limits, so the size comes from the fit and not from a clamp to minSize
  // or maxSize.
  EXPECT_GT(r.size, 6);
  EXPECT_LT(r.size, 60);
  ExpectInside(r, rect);
  // One size larger with best fit off must no longer fit, which proves the chosen size is the
  // largest in whole steps.
  TextStyle bigger = style;
  bigger.bestFit = false;
  bigger.size = r.size + 1;
  EXPECT_FALSE(font->Layout(text, rect, bigger).fits);
}

TEST(Font, AlignmentPlacesTheBlockInTheRect) {
  auto font = LoadFont();
  const glm::vec2 rect(300, 100);
  auto bounds = [&](TextAlign a) {
    TextStyle s;
    s.size = 20;
    s.align = a;
    // Starts inverted so that the first quad replaces both corners. Without quads lo.x stays at
    // 1e9 and the first check below fails.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const GlyphQuad& q : font->Layout("Mitte", rect, s).quads) {
      lo = glm::min(lo, q.min);
      hi = glm::max(hi, q.max);
    }
    return std::pair(lo, hi);
  };
  auto [ulLo, ulHi] = bounds(TextAlign::UpperLeft);
  EXPECT_LT(ulLo.x, 3);
  // y grows upwards: text at the top of the 100 high rect must reach above 92, and text at the
  // bottom must start below 8.
  EXPECT_GT(ulHi.y, rect.y - 8);
  auto [lrLo, lrHi] = bounds(TextAlign::LowerRight);
  EXPECT_GT(lrHi.x, rect.x - 3);
  EXPECT_LT(lrLo.y, 8);
  auto [cLo, cHi] = bounds(TextAlign::MiddleCenter);
  EXPECT_NEAR((cLo.x + cHi.x) / 2, rect.x / 2, 3);
  EXPECT_NEAR((cLo.y + cHi.y) / 2, rect.y / 2, 4);
}

}  // namespace
}  // namespace render
