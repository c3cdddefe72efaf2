#include "data/PathManager.h"

#include "engine/Application.h"

#include <cstdint>

namespace Raziroradu::Modules::Core::Data {

namespace {

std::string& PackagePath() {
  static std::string path = "/data/app/catalive/base.apk";
  return path;
}

// The Windows-1252 code of an escaped code point, or 0 when it passes unchanged.
int EscapeCode(std::uint32_t cp) {
  switch (cp) {
    case 0x017D: return 0x8E;  // Ž
    case 0x017E: return 0x9E;  // ž
    case 0x0178: return 0x9F;  // Ÿ
    default: break;
  }
  const bool escaped = (cp >= 0xA1 && cp <= 0xAA) || (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD9 && cp <= 0xDF) ||
                       (cp >= 0xE0 && cp <= 0xF6) || (cp >= 0xF9 && cp <= 0xFF);
  return escaped ? static_cast<int>(cp) : 0;  // Latin-1 and Windows-1252 agree from A0 to FF
}

// Decodes the UTF-8 sequence at text[i]; returns its length, or 0 when it is not well formed.
size_t DecodeUtf8(const std::string& text, size_t i, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
  } else {
    return 0;  // ASCII, 4-byte sequences and stray bytes are never escaped
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // An overlong form (E0 83 BC for ü) is not well formed; it must not turn into an escape.
  if (length == 3 && cp < 0x800) return 0;
  return length;
}

}  // namespace

std::string PathManager::ConvertFilePath(const std::string& address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (size_t i = 0; i < address.size();) {
    std::uint32_t cp = 0;
    const size_t length = DecodeUtf8(address, i, cp);
    const int code = length ? EscapeCode(cp) : 0;
    if (code != 0) {
      out += '%';
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
      i += length;
    } else {
      const size_t n = length ? length : 1;
      out.append(address, i, n);
      i += n;
    }
  }
  return out;
}

std::string PathManager::GetStreamingAssetPath(const std::string& filePath) {
  if (engine::Application::platform() == engine::RuntimePlatform::Android) {
    return ConvertFilePath("jar:file://" + PackagePath() + "!/assets/" + filePath);
  }
  return ConvertFilePath("file://" + engine::Application::streamingAssetsPath() + "/" + filePath);
}

void PathManager::SetAndroidPackagePath(std::string path) { PackagePath() = std::move(path); }
const std::string& PathManager::AndroidPackagePath() { return PackagePath(); }

}  // namespace Raziroradu::Modules::Core::Data
