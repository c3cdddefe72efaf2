#pragma once
// Addresses of packaged files for loaders that read them through a web request, with accented Latin
// letters escaped as their Windows-1252 codes (the form the packaged-asset reader expects).

#include <string>

namespace Raziroradu::Modules::Core::Data {

class PathManager {
 public:
  // Android: "jar:file://" + package path + "!/assets/" + filePath; elsewhere "file://" + packaged
  // assets folder + "/" + filePath; escaped with ConvertFilePath either way.
  static std::string GetStreamingAssetPath(const std::string& filePath);
  // Each of the 73 accented letters and signs (Ž ž Ÿ, ¡ to ª, À to Ö, Ù to ß, à to ö, ù to ÿ) becomes
  // "%" and its Windows-1252 code in upper-case hex; everything else passes unchanged.
  static std::string ConvertFilePath(const std::string& address);

  // Where the app package lies on an Android device.
  static void SetAndroidPackagePath(std::string path);
  static const std::string& AndroidPackagePath();
};

}  // namespace Raziroradu::Modules::Core::Data
