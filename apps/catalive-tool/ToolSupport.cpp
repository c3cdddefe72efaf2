/*
 * Turns tracker results into JSON or text for the commands, and loads folders of images as
 * targets.
 */
#include "ToolSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tool {

// Later errors overwrite earlier ones, so the last one wins; with no error line the result is
// empty.
std::string QuietLog::LastError() const {
  std::string text;
  for (const auto& line : capture_.Lines()) {
    if (line.level == engine::LogLevel::Error) text = line.text;
  }
  // Cuts through the first "(): ", which is 4 characters long: "Db::Add(): too small" becomes "too
  // small".
  const auto colon = text.find("(): ");
  return colon == std::string::npos ? text : text.substr(colon + 4);
}

nlohmann::json CornersJson(const imagetarget::Corners& corners) {
  nlohmann::json j = nlohmann::json::array();
  // Rounds to three decimals: 12.34567 becomes 12345.67, then 12346, then 12.346.
  for (const auto& c : corners) j.push_back({std::round(c.x * 1000) / 1000, std::round(c.y * 1000) / 1000});
  return j;
}

nlohmann::json MatrixJson(const cv::Matx33d& m) {
  nlohmann::json j = nlohmann::json::array();
  for (int r = 0; r < 3; ++r) j.push_back({m(r, 0), m(r, 1), m(r, 2)});
  return j;
}

nlohmann::json PoseJson(const imagetarget::Pose& pose) {
  // An invalid pose becomes JSON null, so its rotation and translation are not shown as if they
  // were real.
  if (!pose.valid) return nullptr;
  nlohmann::json r = nlohmann::json::array();
  for (int i = 0; i < 3; ++i) r.push_back({pose.rotation(i, 0), pose.rotation(i, 1), pose.rotation(i, 2)});
  return {{"rotation", r}, {"translation", {pose.translation[0], pose.translation[1], pose.translation[2]}}};
}

std::string CornersText(const imagetarget::Corners& corners) {
  std::string s;
  char buf[64];
  for (const auto& c : corners) {
    // The separating space is left out before the first corner, while s is still empty.
    std::snprintf(buf, sizeof buf, "%s(%.1f, %.1f)", s.empty() ? "" : " ", c.x, c.y);
    s += buf;
  }
  return s;
}

bool IsImageFile(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The extension keeps its dot and is lowered first, so PAGE.PNG matches ".png".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* e : {".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp", ".pgm", ".ppm"}) {
    if (ext == e) return true;
  }
  return false;
}

int AddTargetsFromFolder(imagetarget::TargetDatabase& db, const std::string& dir, double widthMetres) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error_code form, a folder that cannot be opened gives an empty loop and a result of
  // 0.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && IsImageFile(entry.path().string())) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes targets enter the database in the same order on
  // repeated runs.
  std::sort(files.begin(), files.end());
  int added = 0;
  for (const auto& f : files) {
    if (db.AddTarget(f.stem().string(), f.string(), widthMetres).ok()) ++added;
  }
  return added;
}

}  // namespace tool
