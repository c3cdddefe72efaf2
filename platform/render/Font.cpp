/*
 * Turns UTF-8 text into positioned glyph quads and fills the single-channel atlas they sample.
 * Layout returns a cached result or goes through LayoutUncached to LayoutAt, which breaks and
 * places the text at one pixel size, while GetGlyph renders glyphs into the atlas as they are
 * first needed. The FreeType face holds one current size, shared by metrics, kerning and
 * rendering, so MetricsAt has to set it before they are used. Laying out can change the atlas, so
 * Upload belongs between layout and drawing.
 */
#include "render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace render {
namespace {

FT_Face Face(void* f) { return static_cast<FT_Face>(f); }

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

// The lead byte's high bits give the sequence length and each following byte adds six bits: C3 A9
// becomes (3 << 6) | 0x29 = 0xE9. A stray continuation byte, or a sequence cut off by the end of
// the string, gives U+FFFD and moves on by one byte, so the loop always advances.
std::vector<uint32_t> Font::DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      n = 4;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  std::unique_ptr<Font> f(new Font);
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    error = "Font::Load(): FreeType does not start";
    return nullptr;
  }
  f->library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
    error = "Font::Load(): cannot read the font " + path;
    return nullptr;  // the destructor frees the library
  }
  f->face_ = face;
  f->path_ = path;
  f->atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  return f;
}

// The face goes before the library it was opened from. Either may be null when Load gave up early.
Font::~Font() {
  if (face_) FT_Done_Face(Face(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Font::HasGlyph(uint32_t codepoint) const { return FT_Get_Char_Index(Face(face_), codepoint) != 0; }

// Cached layouts hold atlas coordinates, so they are dropped together with the glyphs. The pen
// starts at 1 to leave an empty border pixel.
void Font::ResetAtlas() {
  glyphs_.clear();
  layouts_.clear();
  std::fill(atlas_.begin(), atlas_.end(), 0);
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  dirty_ = true;
}

// Changes the face's size only when it differs from the last one set. FreeType reports 64ths of a
// pixel, so 832 means 13; the descender is normally negative, lying below the baseline.
Font::Metrics Font::MetricsAt(int px) {
  if (currentSize_ != px) {
    FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(px));
    currentSize_ = px;
  }
  const FT_Size_Metrics& m = Face(face_)->size->metrics;
  return {m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
}

float Font::Kerning(uint32_t left, uint32_t right, int px) {
  FT_Face face = Face(face_);
  if (!FT_HAS_KERNING(face)) return 0;
  // FT_Get_Kerning scales its result to the face's current size, so that size has to be px first.
  MetricsAt(px);
  FT_Vector k;
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k) != 0) return 0;
  return k.x / 64.0f;
}

// The reference points into the glyph cache, which ResetAtlas clears, so do not keep it across a
// call for another glyph.
const Font::Glyph& Font::GetGlyph(uint32_t cp, int px) {
  // Size in the high half, character in the low: 'A' at 16 pixels is 0x1000000041.
  const uint64_t key = (static_cast<uint64_t>(px) << 32) | cp;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  MetricsAt(px);
  FT_Face face = Face(face_);
  Glyph g;
  // A character the font lacks loads glyph 0 without an error, so U+FFFD is tried only when
  // loading or rendering fails.
  if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0 || FT_Load_Char(face, 0xFFFD, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    g.size = {w, h};
    g.bearing = {face->glyph->bitmap_left, face->glyph->bitmap_top};
    g.advance = face->glyph->advance.x / 64.0f;
    if (w > 0 && h > 0 && w < kAtlasSize - 2 && h < kAtlasSize - 2) {
      // Glyphs fill rows from left to right; a new row starts below the tallest glyph of the
      // current one, with one pixel between neighbours so that filtering does not pick up the next
      // glyph.
      if (penX_ + w + 1 > kAtlasSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
      }
      if (penY_ + h + 1 > kAtlasSize) {
        // Full: start over; the glyphs of this frame are laid out again on demand.
        ResetAtlas();
        MetricsAt(px);
        FT_Load_Char(face, cp, FT_LOAD_RENDER);
      }
      // Copied row by row because bitmap rows lie pitch bytes apart and atlas rows kAtlasSize
      // apart.
      for (int y = 0; y < h; ++y) {
        std::memcpy(&atlas_[static_cast<size_t>(penY_ + y) * kAtlasSize + penX_], bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch,
                    static_cast<size_t>(w));
      }
      g.uvMin = {penX_ / static_cast<float>(kAtlasSize), penY_ / static_cast<float>(kAtlasSize)};
      g.uvMax = {(penX_ + w) / static_cast<float>(kAtlasSize), (penY_ + h) / static_cast<float>(kAtlasSize)};
      penX_ += w + 1;
      rowHeight_ = std::max(rowHeight_, h);
      dirty_ = true;
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

TextLayoutResult Font::LayoutAt(const std::vector<uint32_t>& text, glm::vec2 rect, const TextStyle& style, int px) {
  TextLayoutResult r;
  r.size = static_cast<float>(px);
  const Metrics m = MetricsAt(px);
  const float lineHeight = m.lineHeight * style.lineSpacing;

  // Breaks into lines: at newlines, and (when wrapping) before a word that would cross the right edge.
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  // Kerning with the next character is counted in this one's advance, so measuring and placing
  // agree.
  auto advanceOf = [&](size_t i) {
    float a = GetGlyph(text[i], px).advance;
    if (i + 1 < text.size()) a += Kerning(text[i], text[i + 1], px);
    return a;
  };
  size_t lineBegin = 0;
  float width = 0;
  size_t lastBreak = std::string::npos;  // index of the space where the line can break
  float widthAtBreak = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back({lineBegin, i, width});
      lineBegin = i + 1;
      width = 0;
      lastBreak = std::string::npos;
      continue;
    }
    const float a = advanceOf(i);
    // Spaces never cause a break, and i > lineBegin keeps at least one character on each wrapped
    // line, however narrow the rect.
    if (style.wrap && !IsSpace(text[i]) && width + a > rect.x + 0.01f && i > lineBegin) {
      if (lastBreak != std::string::npos) {
        lines.push_back({lineBegin, lastBreak, widthAtBreak});
        lineBegin = lastBreak + 1;
        width = 0;
        // The characters after the break move to the new line, so their width is measured again;
        // the space itself belongs to neither line.
        for (size_t j = lineBegin; j < i; ++j) width += advanceOf(j);
      } else {
        lines.push_back({lineBegin, i, width});  // one word wider than the rect: break inside it
        lineBegin = i;
        width = 0;
      }
      lastBreak = std::string::npos;
    }
    if (IsSpace(text[i])) {
      lastBreak = i;
      // Taken before the space is added, so a line broken here is measured without it.
      widthAtBreak = width;
    }
    width += a;
  }
  lines.push_back({lineBegin, text.size(), width});
  // Trailing spaces do not count toward alignment.
  for (Line& l : lines) {
    while (l.end > l.begin && IsSpace(text[l.end - 1])) {
      l.width -= GetGlyph(text[l.end - 1], px).advance;
      --l.end;
    }
  }

  r.lines = static_cast<int>(lines.size());
  const float blockHeight = lines.size() * lineHeight;
  float maxWidth = 0;
  for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);
  r.extent = {maxWidth, blockHeight};
  r.fits = maxWidth <= rect.x + 0.5f && blockHeight <= rect.y + 0.5f;

  // Alignment counts left to right, then top to bottom: 5 gives column 2, row 1, which is right
  // and middle.
  const int col = static_cast<int>(style.align) % 3, row = static_cast<int>(style.align) / 3;
  float top;  // the block's top edge, y up from the rect's bottom
  if (row == 0) top = rect.y;
  else if (row == 1) top = (rect.y + blockHeight) * 0.5f;
  else top = blockHeight;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float x = col == 0 ? 0 : col == 1 ? (rect.x - l.width) * 0.5f : rect.x - l.width;
    // Baseline: the line's top minus the ascender, with the line's spare height split evenly.
    const float lineTop = top - li * lineHeight;
    // With ascender 12, descender -4 and line height 20, the spare 4 is halved and the baseline
    // lies 14 below the line's top.
    const float baseline = lineTop - (lineHeight - (m.ascender - m.descender)) * 0.5f - m.ascender;
    for (size_t i = l.begin; i < l.end; ++i) {
      const Glyph& g = GetGlyph(text[i], px);
      if (g.size.x > 0 && g.size.y > 0) {
        GlyphQuad q;
        // Rounded to whole pixels so that atlas texels line up with screen pixels.
        q.min = {std::round(x + g.bearing.x), std::round(baseline + g.bearing.y - g.size.y)};
        q.max = q.min + g.size;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        r.quads.push_back(q);
      }
      x += advanceOf(i);
    }
  }
  return r;
}

TextLayoutResult Font::Layout(const std::string& utf8, glm::vec2 rect, const TextStyle& style) {
  char key[160];
  // Every input that shapes the result must be in this key, or different styles would share a
  // layout. Numbers are kept to three decimals.
  std::snprintf(key, sizeof key, "%.3f|%.3f|%.3f|%d|%d|%d|%.3f|%.3f|%.3f|", rect.x, rect.y, style.size, static_cast<int>(style.align),
                style.wrap, style.bestFit, style.minSize, style.maxSize, style.lineSpacing);
  std::string k = key + utf8;
  if (auto it = layouts_.find(k); it != layouts_.end()) return it->second;
  // Drops the whole cache past 1024 entries, which bounds its growth when text changes constantly.
  if (layouts_.size() > 1024) layouts_.clear();
  const size_t glyphsBefore = glyphs_.size();
  TextLayoutResult r = LayoutUncached(utf8, rect, style);
  // A layout made while the atlas was being refilled may point at glyphs that moved; keep only sound ones.
  if (glyphs_.size() >= glyphsBefore) layouts_.emplace(std::move(k), r);
  return r;
}

TextLayoutResult Font::LayoutUncached(const std::string& utf8, glm::vec2 rect, const TextStyle& style) {
  const std::vector<uint32_t> text = DecodeUtf8(utf8);
  if (!style.bestFit) return LayoutAt(text, rect, style, std::max(1, static_cast<int>(std::lround(style.size))));
  // The largest whole pixel size in the range that fits, found by halving the range.
  int lo = std::max(1, static_cast<int>(std::floor(style.minSize)));
  int hi = std::max(lo, static_cast<int>(std::floor(style.maxSize)));
  // The minimum size is the answer when nothing fits. For a range of 10 to 20 where 14 is the
  // largest fit, the probes are 15, 12, 13 and 14.
  int best = lo;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TextLayoutResult probe = LayoutAt(text, rect, style, mid);
    if (probe.fits) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // Laid out again because the last probe may have been a size that did not fit.
  return LayoutAt(text, rect, style, best);
}

// Does nothing while the texture is valid and the atlas unchanged; a texture the device no longer
// knows is created anew from the CPU copy.
void Font::Upload(RenderDevice& device) {
  if (!dirty_ && texture_ && device.IsValid(texture_)) return;
  if (texture_ && device.IsValid(texture_)) {
    device.UpdateTexture(texture_, kAtlasSize, kAtlasSize, PixelFormat::R8, atlas_.data());
  } else {
    texture_ = device.CreateTexture(kAtlasSize, kAtlasSize, PixelFormat::R8, atlas_.data());
  }
  dirty_ = false;
}

void Font::Release(RenderDevice& device) {
  if (texture_) device.DestroyTexture(texture_);
  texture_ = {};
  // Marks the atlas for upload, so the next Upload sends it whole.
  dirty_ = true;
}

}  // namespace render
