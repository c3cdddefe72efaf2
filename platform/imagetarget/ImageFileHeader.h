#pragma once
// The pixel size a PNG, JPEG, TIFF, WebP, BMP or PNM file declares in its header, read without decoding
// any pixels. A small file may declare an enormous image (a decompression bomb); checking the declared
// size first keeps such a file from costing the memory of its full decode.

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace imagetarget {

class ImageFileHeader {
 public:
  // The declared width and height; nullopt when the file is of another format, or its header is cut
  // short or unreadable (the decoder then has the last word).
  static std::optional<cv::Size> DeclaredSize(const std::string& path);
};

}  // namespace imagetarget
