/*
 * Puts together addresses as plain strings; nothing here opens a file or checks that one exists.
 * The content server settings live in function-local statics that are created on first use. The
 * setters write them through WithFinalSlash, and GetOnlineDataPath reads them again on each call,
 * so a changed URL shows in the next address asked for, while strings returned earlier keep the
 * old one.
 */
#include "data/PathUtils.h"

#include "engine/Application.h"

namespace {

std::string& Production() {
  static std::string url = PathUtils::kDefaultProductionUrl;
  return url;
}
std::string& Development() {
  static std::string url = PathUtils::kDefaultDevelopmentUrl;
  return url;
}
std::string& Override() {
  static std::string url;
  return url;
}

std::string WithFinalSlash(std::string url) {
  // An empty URL stays empty: with a slash added, clearing the override would store "/" and
  // GetOnlineDataPath would take that for an override.
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace

std::string PathUtils::GetOnlineDataPath() {
  if (!Override().empty()) return Override();
  return engine::Application::isDevelopmentBuild() ? Development() : Production();
}

std::string PathUtils::GetStreamingAssetsPath(const std::string& fileName) {
  return engine::Application::streamingAssetsPath() + "/" + fileName;
}

std::string PathUtils::GetAssetLoaderPath(const std::string& path) {
  // The web client decodes "%xx" in file addresses and stops at "?" and "#"; escaped segments keep
  // the address naming exactly this file, so "%2e%2e" cannot climb out of its folder.
  std::string address = "file://";
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    address += EscapeUrlPathSegment(std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    address += '/';
    start = slash + 1;
  }
  return address;
}

std::string PathUtils::GetPersistenAssetsPath(const std::string& filename) {
  return GetPathByPlatform(engine::Application::persistentDataPath() + "/" + filename);
}

std::string PathUtils::GetPathByPlatform(const std::string& path) {
  const auto platform = engine::Application::platform();
  if (platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer) {
    return "file://" + path;
  }
  return path;
}

std::string PathUtils::GetPlatformFolder() {
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android: return "Android";
    case engine::RuntimePlatform::IPhonePlayer: return "iOS";
    case engine::RuntimePlatform::OSXPlayer: return "OSX";
    case engine::RuntimePlatform::WindowsPlayer: return "Windows";
    case engine::RuntimePlatform::WebGLPlayer: return "WebGL";
    default: return "";
  }
}

bool PathUtils::IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 keeps the NUL in the search set; built from the literal alone, the view would end
  // before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string PathUtils::EscapeUrlPathSegment(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    // Unsigned, because a negative char would index outside kHex below. The two UTF-8 bytes C3 BC
    // of ü become "%C3%BC", and a "%" becomes "%25".
    const auto c = static_cast<unsigned char>(ch);
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::string_view("-._~!$&'()*+,;=:@").find(ch) != std::string_view::npos;
    if (safe) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

void PathUtils::SetProductionUrl(std::string url) { Production() = WithFinalSlash(std::move(url)); }
void PathUtils::SetDevelopmentUrl(std::string url) { Development() = WithFinalSlash(std::move(url)); }
void PathUtils::SetContentUrlOverride(std::string url) { Override() = WithFinalSlash(std::move(url)); }
// The reference is to the stored setting itself, so a caller that holds it sees later Set and
// Reset calls.
const std::string& PathUtils::ProductionUrl() { return Production(); }
const std::string& PathUtils::DevelopmentUrl() { return Development(); }

void PathUtils::ResetContentUrls() {
  Production() = kDefaultProductionUrl;
  Development() = kDefaultDevelopmentUrl;
  Override().clear();
}
