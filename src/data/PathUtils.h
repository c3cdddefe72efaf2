#pragma once
// The location rules for content: the content server base URL chosen by the build type, the packaged
// assets folder, the loader framework's local file addresses and the platform's bundle folder.
// Stateless apart from the content server settings, which the desktop run may replace.

#include <string>
#include <string_view>

class PathUtils {
 public:
  // The content server base URL, ending in "/": the development URL in a development build, the
  // production URL otherwise; a URL given with SetContentUrlOverride replaces whichever is in use.
  static std::string GetOnlineDataPath();
  // Packaged assets folder + "/" + fileName.
  static std::string GetStreamingAssetsPath(const std::string& fileName);
  // "file://" + path, each segment escaped as EscapeUrlPathSegment does: how the loader framework
  // reads a device file through a web request. Ordinary paths pass unchanged.
  static std::string GetAssetLoaderPath(const std::string& path);
  static std::string GetPersistenAssetsPath(const std::string& filename);
  // "file://" + path on Android and iPhone; the path unchanged elsewhere.
  static std::string GetPathByPlatform(const std::string& path);

  // The server folder of the running platform's bundles ("Android", "iOS", ...); empty for others.
  static std::string GetPlatformFolder();

  // True for a name that can only name a file inside its folder: not empty, not "." or "..",
  // no "/" or "\" and no NUL.
  static bool IsPlainFileName(std::string_view name);
  // The name with every byte outside the URL-safe path characters percent-encoded, so a file name
  // always addresses the server file of exactly that name.
  static std::string EscapeUrlPathSegment(std::string_view name);

  // Content server settings. A URL without a final "/" gets one.
  static void SetProductionUrl(std::string url);
  static void SetDevelopmentUrl(std::string url);
  static void SetContentUrlOverride(std::string url);  // empty: no override
  static const std::string& ProductionUrl();
  static const std::string& DevelopmentUrl();
  static void ResetContentUrls();

  static constexpr const char* kDefaultProductionUrl = "http://content.catalive.example/zarurudoraravapp/";
  static constexpr const char* kDefaultDevelopmentUrl = "https://dev-content.catalive.example/downloads/ZarurudorArav/";
};
