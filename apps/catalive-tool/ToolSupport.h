#pragma once
// Helpers shared by the image-target commands of catalive-tool.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetDatabase.h"

#include "engine/Log.h"

namespace tool {

// While alive, log lines go to a capture instead of the terminal, so a command can report a failure once, in
// its own words.
class QuietLog {
 public:
  QuietLog() { engine::Log::SetTerminalEnabled(false); }
  ~QuietLog() { engine::Log::SetTerminalEnabled(true); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  // Text of the last error line, without the class and operation prefix.
  std::string LastError() const;

 private:
  engine::LogCapture capture_;
};

nlohmann::json CornersJson(const imagetarget::Corners& corners);
nlohmann::json MatrixJson(const cv::Matx33d& m);
nlohmann::json PoseJson(const imagetarget::Pose& pose);
std::string CornersText(const imagetarget::Corners& corners);
// Adds every image file of `dir` as a target named by its file name without extension; returns how many
// were added. Refused files are logged by the database.
int AddTargetsFromFolder(imagetarget::TargetDatabase& db, const std::string& dir, double widthMetres);
bool IsImageFile(const std::string& path);

}  // namespace tool
