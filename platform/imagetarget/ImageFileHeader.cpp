#include "imagetarget/ImageFileHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <istream>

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

}  // namespace

std::optional<cv::Size> ImageFileHeader::DeclaredSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 8> magic{};
  if (!in.read(reinterpret_cast<char*>(magic.data()), 2)) return std::nullopt;
  if (magic[0] == 0xFF && magic[1] == 0xD8) return JpegSize(in);
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in.read(reinterpret_cast<char*>(magic.data()) + 2, 6)) return std::nullopt;
  for (int i = 0; i < 8; ++i) {
    if (magic[i] != kPng[i]) return std::nullopt;
  }
  in.seekg(0);
  return PngSize(in);
}

}  // namespace imagetarget
