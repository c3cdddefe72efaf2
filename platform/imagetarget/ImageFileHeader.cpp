#include "imagetarget/ImageFileHeader.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <limits>

namespace imagetarget {

namespace {

// JPEG files may carry large metadata segments before the frame header; past this we give up.
constexpr std::streamoff kMaxJpegHeaderBytes = 4 << 20;

uint32_t BigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::optional<cv::Size> SizeOf(uint32_t width, uint32_t height) {
  // cv::Size holds ints; a larger declaration is clamped, which is still far beyond any limit.
  constexpr uint32_t kMax = 0x7fffffff;
  if (width == 0 || height == 0) return std::nullopt;
  return cv::Size(static_cast<int>(std::min(width, kMax)), static_cast<int>(std::min(height, kMax)));
}

// The IHDR chunk must come first: 8-byte signature, length, "IHDR", width, height (big-endian).
std::optional<cv::Size> PngSize(std::istream& in) {
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return std::nullopt;
  return SizeOf(BigEndian(&head[16], 4), BigEndian(&head[20], 4));
}

bool IsFrameMarker(int m) {
  // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments after SOI up to the frame header: length, precision, height, width.
std::optional<cv::Size> JpegSize(std::istream& in) {
  while (in && in.tellg() < kMaxJpegHeaderBytes) {
    int c = in.get();
    if (c != 0xFF) return std::nullopt;
    while (c == 0xFF) c = in.get();  // fill bytes
    if (c == EOF) return std::nullopt;
    const int marker = c;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a segment
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;          // image data before any frame header
    std::array<unsigned char, 2> length{};
    if (!in.read(reinterpret_cast<char*>(length.data()), 2)) return std::nullopt;
    const uint32_t segment = BigEndian(length.data(), 2);
    if (segment < 2) return std::nullopt;
    if (IsFrameMarker(marker)) {
      std::array<unsigned char, 5> frame{};
      if (segment < 7 || !in.read(reinterpret_cast<char*>(frame.data()), frame.size())) return std::nullopt;
      return SizeOf(BigEndian(&frame[3], 2), BigEndian(&frame[1], 2));
    }
    in.seekg(segment - 2, std::ios::cur);
  }
  return std::nullopt;
}

uint64_t LittleEndian(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// TIFF: byte order ("II" or "MM"), 42 (or 43 for BigTIFF), the offset of the first directory; its
// entries (tag, type, count, value) hold ImageWidth (256) and ImageLength (257). The decoder reads the
// first directory's image, so that is the one checked.
std::optional<cv::Size> TiffSize(std::istream& in, bool little) {
  auto number = [little](const unsigned char* p, int bytes) {
    return little ? LittleEndian(p, bytes) : uint64_t(BigEndian(p, bytes));
  };
  std::array<unsigned char, 16> head{};
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(head.data()), 8)) return std::nullopt;
  const uint64_t version = number(&head[2], 2);
  if (version != 42 && version != 43) return std::nullopt;
  const bool big = version == 43;
  uint64_t directory = number(&head[4], 4);
  if (big) {
    // BigTIFF: offset size 8, a zero, then the 8-byte offset of the first directory.
    if (!in.read(reinterpret_cast<char*>(head.data()) + 8, 8) || number(&head[4], 2) != 8) return std::nullopt;
    directory = number(&head[8], 8);
  }
  const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
  if (directory > uint64_t(std::numeric_limits<std::streamoff>::max())) return std::nullopt;
  in.seekg(std::streamoff(directory));
  if (!in.read(reinterpret_cast<char*>(head.data()), countBytes)) return std::nullopt;
  // A classic directory holds at most 65535 entries; a BigTIFF one claiming more is refused here.
  const uint64_t entries = number(head.data(), countBytes);
  if (entries > 65535) return std::nullopt;
  uint64_t width = 0, height = 0;
  std::array<unsigned char, 20> entry{};
  for (uint64_t i = 0; i < entries && (width == 0 || height == 0); ++i) {
    if (!in.read(reinterpret_cast<char*>(entry.data()), entryBytes)) return std::nullopt;
    const uint64_t tag = number(&entry[0], 2), type = number(&entry[2], 2);
    if (tag != 256 && tag != 257) continue;
    // A value that fits its field stands there, left-justified: SHORT (3), LONG (4) or LONG8 (16).
    const unsigned char* value = &entry[4 + valueBytes];
    uint64_t v = 0;
    if (type == 3) v = number(value, 2);
    else if (type == 4) v = number(value, 4);
    else if (type == 16 && big) v = number(value, 8);
    else return std::nullopt;
    (tag == 256 ? width : height) = v;
  }
  if (width == 0 || height == 0) return std::nullopt;
  constexpr uint64_t kMax = 0xffffffff;
  return SizeOf(uint32_t(std::min(width, kMax)), uint32_t(std::min(height, kMax)));
}

// WebP: "RIFF", size, "WEBP", then the first chunk: "VP8 " (lossy: frame tag, start code 9D 01 2A,
// 14-bit width and height), "VP8L" (lossless: signature 2F, 14-bit width - 1 and height - 1) or "VP8X"
// (extended: flags, three reserved bytes, 24-bit canvas width - 1 and height - 1).
std::optional<cv::Size> WebpSize(std::istream& in) {
  std::array<unsigned char, 30> head{};
  in.seekg(0);
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const std::streamsize got = in.gcount();
  if (got < 25 || !std::equal(&head[0], &head[4], "RIFF") || !std::equal(&head[8], &head[12], "WEBP")) {
    return std::nullopt;
  }
  const unsigned char* chunk = &head[12];
  const unsigned char* data = &head[20];
  if (std::equal(chunk, chunk + 4, "VP8L")) {
    if (data[0] != 0x2F) return std::nullopt;
    const uint64_t bits = LittleEndian(&data[1], 4);
    return SizeOf(uint32_t(bits & 0x3FFF) + 1, uint32_t((bits >> 14) & 0x3FFF) + 1);
  }
  if (got < 30) return std::nullopt;
  if (std::equal(chunk, chunk + 4, "VP8 ")) {
    if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return std::nullopt;
    return SizeOf(uint32_t(LittleEndian(&data[6], 2) & 0x3FFF), uint32_t(LittleEndian(&data[8], 2) & 0x3FFF));
  }
  if (std::equal(chunk, chunk + 4, "VP8X")) {
    return SizeOf(uint32_t(LittleEndian(&data[4], 3)) + 1, uint32_t(LittleEndian(&data[7], 3)) + 1);
  }
  return std::nullopt;
}


// BMP: "BM", file size, reserved, pixel offset, then the DIB header: its size, and the width and height
// as 16-bit values in the old 12-byte core header, 32-bit signed ones in every later header (a negative
// height means rows stored top-down).
std::optional<cv::Size> BmpSize(std::istream& in) {
  std::array<unsigned char, 26> head{};
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(head.data()), 22)) return std::nullopt;
  const uint64_t dib = LittleEndian(&head[14], 4);
  if (dib == 12) return SizeOf(uint32_t(LittleEndian(&head[18], 2)), uint32_t(LittleEndian(&head[20], 2)));
  if (dib < 40 || !in.read(reinterpret_cast<char*>(&head[22]), 4)) return std::nullopt;
  const auto width = static_cast<int32_t>(uint32_t(LittleEndian(&head[18], 4)));
  const auto height = static_cast<int32_t>(uint32_t(LittleEndian(&head[22], 4)));
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return std::nullopt;
  return SizeOf(uint32_t(width), uint32_t(height < 0 ? -height : height));
}

// PBM, PGM and PPM: "P1" to "P6", then width and height as decimal text, separated by white space and
// "#" comments that run to the end of their line.
std::optional<cv::Size> PnmSize(std::istream& in) {
  uint32_t values[2] = {0, 0};
  for (uint32_t& value : values) {
    int c = in.get();
    while (c == '#' || std::isspace(c)) {
      if (c == '#') {
        while (c != EOF && c != '\n' && c != '\r') c = in.get();
      }
      c = in.get();
    }
    if (!std::isdigit(c)) return std::nullopt;
    uint64_t v = 0;
    for (; std::isdigit(c); c = in.get()) v = std::min<uint64_t>(v * 10 + uint64_t(c - '0'), 0xffffffffu);
    if (c != EOF && !std::isspace(c) && c != '#') return std::nullopt;
    if (c == '#') in.unget();
    value = uint32_t(v);
  }
  return SizeOf(values[0], values[1]);
}

}  // namespace

std::optional<cv::Size> ImageFileHeader::DeclaredSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 8> magic{};
  if (!in.read(reinterpret_cast<char*>(magic.data()), 2)) return std::nullopt;
  if (magic[0] == 0xFF && magic[1] == 0xD8) return JpegSize(in);
  if (magic[0] == 'I' && magic[1] == 'I') return TiffSize(in, true);
  if (magic[0] == 'M' && magic[1] == 'M') return TiffSize(in, false);
  if (magic[0] == 'R' && magic[1] == 'I') return WebpSize(in);
  if (magic[0] == 'B' && magic[1] == 'M') return BmpSize(in);
  if (magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6') return PnmSize(in);
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in.read(reinterpret_cast<char*>(magic.data()) + 2, 6)) return std::nullopt;
  for (int i = 0; i < 8; ++i) {
    if (magic[i] != kPng[i]) return std::nullopt;
  }
  in.seekg(0);
  return PngSize(in);
}

}  // namespace imagetarget
