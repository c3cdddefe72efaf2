// rate: rates how well an image will work as a target and can write a heatmap of its features.

#include <filesystem>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "ToolCommand.h"
#include "imagetarget/ImageFileHeader.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/TargetQuality.h"

namespace {

// Run checks the size before and after decoding, rates the grayscale image, writes the heatmap if
// asked and prints the report last, so a failed heatmap leaves no rating on stdout.
class RateCommand : public ToolCommand {
 public:
  std::string Name() const override { return "rate"; }
  std::string Description() const override { return "rate an image as a target (0..5) and explain why"; }

  void Setup(CLI::App& c) override {
    c.add_option("image", image_, "image file to rate")->required();
    c.add_option("--heatmap", heatmap_, "write a PNG heatmap of the features here");
    AddJsonFlag(c);
  }

  int Run() override {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(image_, ec)) return Fail("image file '" + image_ + "' does not exist");
    using imagetarget::TargetDatabase;
    // Returns an empty string when the size is acceptable, otherwise the full refusal text. The
    // shorter side is held to the minimum and the longer to the maximum, both inclusive: for
    // 3000x100, 100 is tested against the minimum and 3000 against the maximum.
    auto sizeRefusal = [&](cv::Size size) -> std::string {
      if (std::min(size.width, size.height) >= TargetDatabase::kMinImageSide &&
          std::max(size.width, size.height) <= TargetDatabase::kMaxImageSide) {
        return {};
      }
      return "image file '" + image_ + "' is " + std::to_string(size.width) + "x" + std::to_string(size.height) +
             " px; targets need " + std::to_string(TargetDatabase::kMinImageSide) + " to " +
             std::to_string(TargetDatabase::kMaxImageSide) + " px a side";
    };
    // The declared size first: a small file may declare an image far too large to decode.
    if (const auto declared = imagetarget::ImageFileHeader::DeclaredSize(image_)) {
      if (std::string refusal = sizeRefusal(*declared); !refusal.empty()) return Fail(refusal);
    }
    cv::Mat image = cv::imread(image_, cv::IMREAD_GRAYSCALE);
    if (image.empty()) return Fail("image file '" + image_ + "' cannot be decoded");
    // Repeats the test on the decoded pixels, which covers files whose header gave no size or a
    // different one.
    if (std::string refusal = sizeRefusal(image.size()); !refusal.empty()) return Fail(refusal);
    const auto report = imagetarget::TargetQuality::Rate(image);
    if (!heatmap_.empty()) {
      bool written = false;
      // OpenCV can fail in two ways: imwrite returns false, or it throws, for example when no
      // encoder fits the file extension. Both end in the same message.
      try {
        written = cv::imwrite(heatmap_, imagetarget::TargetQuality::Heatmap(image));
      } catch (const cv::Exception&) {
        written = false;
      }
      if (!written) return Fail("cannot write heatmap '" + heatmap_ + "'");
    }
    if (json_) {
      // The heatmap member is always present and is null when none was asked for. Both arms of
      // that choice are wrapped in json because the conditional operator needs one common type.
      PrintJson({{"ok", true},
                 {"image", image_},
                 {"rating", report.rating},
                 {"reasons", report.reasons},
                 {"features", report.featureCount},
                 {"spread", report.spread},
                 {"repetition", report.repetition},
                 {"contrast", report.contrast},
                 {"width", report.size.width},
                 {"height", report.size.height},
                 {"heatmap", heatmap_.empty() ? nlohmann::json(nullptr) : nlohmann::json(heatmap_)}});
    } else {
      // Spread and repetition are shown as percentages, while contrast is printed without scaling.
      // int() cuts off instead of rounding, so a spread of 0.299 shows as 29%; the JSON output
      // keeps the full values.
      std::cout << image_ << ": rating " << report.rating << "/5 (" << imagetarget::TargetQuality::Summary(report)
                << "); " << report.featureCount << " features, spread " << int(report.spread * 100)
                << "%, repetition " << int(report.repetition * 100) << "%, contrast " << int(report.contrast)
                << std::endl;
    }
    return 0;
  }

 private:
  std::string image_, heatmap_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeRateCommand() { return std::make_unique<RateCommand>(); }
