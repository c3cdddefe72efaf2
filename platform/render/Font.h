#pragma once
// A TrueType font through FreeType, with a glyph atlas per font: glyphs are rasterised once per pixel
// size into one coverage texture. Layout turns UTF-8 text into positioned glyph quads inside a
// rectangle: word wrapping, nine alignments, and best fit (the largest size in a range that fits).

#include "render/RenderDevice.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace render {

// Text anchors, row by row from the top: upper, middle, lower; left, centre, right.
enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

struct TextStyle {
  float size = 14.0f;  // pixels
  TextAlign align = TextAlign::MiddleCenter;
  bool wrap = true;
  bool bestFit = false;
  float minSize = 10.0f, maxSize = 40.0f;
  float lineSpacing = 1.0f;
};

struct GlyphQuad {
  glm::vec2 min, max;      // in the rectangle's pixels, origin bottom-left, y up
  glm::vec2 uvMin, uvMax;  // uv y from the top of the atlas
};

struct TextLayoutResult {
  std::vector<GlyphQuad> quads;
  float size = 0;  // the pixel size used
  int lines = 0;
  glm::vec2 extent{0.0f};  // width of the widest line, height of all lines
  bool fits = true;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  static std::unique_ptr<Font> Load(const std::string& path, std::string& error);

  // Lays the text out in a rectangle of the given size. Glyphs missing from the atlas are added
  // (uploaded on the next Upload).
  TextLayoutResult Layout(const std::string& utf8, glm::vec2 rectSize, const TextStyle& style);
  // Creates or refreshes the atlas texture; one upload per frame at most.
  void Upload(RenderDevice& device);
  TextureHandle texture() const { return texture_; }
  void Release(RenderDevice& device);
  const std::string& path() const { return path_; }
  bool HasGlyph(uint32_t codepoint) const;

  static std::vector<uint32_t> DecodeUtf8(const std::string& text);

 private:
  struct Glyph {
    glm::vec2 size{0}, bearing{0};
    float advance = 0;
    glm::vec2 uvMin{0}, uvMax{0};
  };
  struct Metrics {
    float ascender, descender, lineHeight;
  };
  Font() = default;
  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize);
  Metrics MetricsAt(int pixelSize);
  float Kerning(uint32_t left, uint32_t right, int pixelSize);
  TextLayoutResult LayoutUncached(const std::string& utf8, glm::vec2 rect, const TextStyle& style);
  TextLayoutResult LayoutAt(const std::vector<uint32_t>& text, glm::vec2 rect, const TextStyle& style, int pixelSize);
  void ResetAtlas();

  void* library_ = nullptr;
  void* face_ = nullptr;
  std::string path_;
  std::map<uint64_t, Glyph> glyphs_;
  // Labels rarely change between frames, so their layouts are kept.
  std::map<std::string, TextLayoutResult> layouts_;
  static constexpr int kAtlasSize = 1024;
  std::vector<uint8_t> atlas_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool dirty_ = true;
  TextureHandle texture_;
  int currentSize_ = -1;
};

}  // namespace render
