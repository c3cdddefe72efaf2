// synth: renders a synthetic camera script to PNG frames plus a ground-truth JSON file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "ToolCommand.h"
#include "ToolSupport.h"
#include "imagetarget/SyntheticScript.h"

namespace {

// Run renders the script frame by frame, saving each image and collecting its page truth, and
// writes groundtruth.json after the last frame. A failure midway leaves the frames written so far
// in the folder.
class SynthCommand : public ToolCommand {
 public:
  std::string Name() const override { return "synth"; }
  std::string Description() const override { return "write a synthetic camera sequence as PNG frames with ground truth"; }

  void Setup(CLI::App& c) override {
    c.add_option("script", script_, "synthetic camera script (JSON)")->required();
    c.add_option("--out", out_, "output folder")->required();
    AddJsonFlag(c);
  }

  int Run() override {
    std::string error;
    auto script = imagetarget::SyntheticScript::Load(script_, &error);
    if (!script) return Fail(error);
    std::error_code ec;
    std::filesystem::create_directories(out_, ec);
    // The folder's presence decides, not the result of create_directories, so an existing folder
    // is fine and a path taken by a plain file is refused.
    if (!std::filesystem::is_directory(out_, ec)) return Fail("cannot create output folder '" + out_ + "'");
    nlohmann::json frames = nlohmann::json::array();
    std::vector<imagetarget::PageTruth> truth;
    for (int i = 0; i < script->FrameCount(); ++i) {
      // Hands back the image and, through truth, the state of the pages in it. The vector is
      // reused, so its contents must be copied to JSON before the next Render.
      cv::Mat image = script->Render(i, &truth);
      char name[32];
      // Zero padding makes name order match frame order up to frame 99999: frame 12 becomes
      // frame_00012.png. Even the longest int fits the 32-byte buffer.
      std::snprintf(name, sizeof name, "frame_%05d.png", i);
      const std::string path = (std::filesystem::path(out_) / name).string();
      bool ok = false;
      // An exception from OpenCV is turned into the same failure as a false result, so the command
      // ends with a message and an exit code.
      try {
        ok = cv::imwrite(path, image);
      } catch (const cv::Exception&) {
        ok = false;
      }
      if (!ok) return Fail("cannot write frame '" + path + "'");
      nlohmann::json pages = nlohmann::json::array();
      for (const auto& t : truth) {
        pages.push_back({{"name", t.name}, {"corners", tool::CornersJson(t.corners)}, {"visible", t.visible},
                         {"drawn", t.drawn}, {"occluded", t.occluded}, {"saturated", t.saturated}});
      }
      // File names are stored without the folder, so the output folder can be moved as a whole.
      // Frame 0 has time 0.
      frames.push_back({{"index", i}, {"file", name}, {"time", i / script->Fps()}, {"pages", pages}});
    }
    const std::string truthPath = (std::filesystem::path(out_) / "groundtruth.json").string();
    std::ofstream out(truthPath);
    nlohmann::json doc{{"script", script_},
                       {"size", {script->FrameSize().width, script->FrameSize().height}},
                       {"fps", script->Fps()},
                       {"frames", frames}};
    out << doc.dump(1) << "\n";
    // A failed open also shows here, because the stream keeps its failed state through the write.
    if (!out) return Fail("cannot write '" + truthPath + "'");
    if (json_) {
      PrintJson({{"ok", true}, {"frames", script->FrameCount()}, {"out", out_}, {"groundTruth", truthPath}});
    } else {
      std::cout << "wrote " << script->FrameCount() << " frames and " << truthPath << std::endl;
    }
    return 0;
  }

 private:
  std::string script_, out_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeSynthCommand() { return std::make_unique<SynthCommand>(); }
