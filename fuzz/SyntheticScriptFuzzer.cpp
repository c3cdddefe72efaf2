// The synthetic camera script: pages, keyframes and effects, then its first and last frames drawn
// when they are small.
// Scripts name their images relative to their folder; the harness offers small stand-ins under the
// names the sample and fixture scripts use, so reading does not cost a full photo decode each time.

#include "FuzzSupport.h"
#include "imagetarget/SyntheticScript.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {
std::string baseDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  const auto scripts = fuzzsupport::ScratchDir() / "samples" / "camera";
  const auto fixtures = fuzzsupport::ScratchDir() / "tests" / "fixtures" / "imagetarget";
  std::filesystem::create_directories(scripts);
  std::filesystem::create_directories(fixtures);
  cv::Mat image(48, 64, CV_8UC3, cv::Scalar(200, 180, 160));
  cv::rectangle(image, {8, 8}, {40, 30}, cv::Scalar(20, 40, 60), cv::FILLED);
  cv::circle(image, {48, 34}, 9, cv::Scalar(90, 10, 200), cv::FILLED);
  for (const char* name : {"box.png", "home.jpg", "fruits.jpg", "building.jpg"}) {
    cv::imwrite((scripts / name).string(), image);
    cv::imwrite((fixtures / name).string(), image);
  }
  baseDir = scripts.string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto script = imagetarget::SyntheticScript::FromJsonText(std::string(fuzzsupport::Text(data, size)), baseDir, &error);
  if (!script) return 0;
  // Drawing costs the frame's area; large frames are read but not drawn, to keep the run fast.
  const cv::Size frame = script->FrameSize();
  if (double(frame.width) * frame.height > 320.0 * 240.0) return 0;
  std::vector<imagetarget::PageTruth> truth;
  for (const int index : {0, script->FrameCount() - 1}) {
    const cv::Mat image = script->Render(index, &truth);
    if (image.size() != frame || truth.size() != script->Pages().size()) std::abort();
  }
  return 0;
}
