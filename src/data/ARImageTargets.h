#pragma once
// A parsed catalogue data set: its version stamp and its pages in data-set order. Built by
// DataSetParser, then shared read-only (StartImageTargetsConstructionMessage carries it).

#include "data/ImageTargetActionData.h"
#include "engine/DateTime.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One recognisable page.
class ImageTargetData {
 public:
  // File name of the page image, relative to the data-set folder (server) or region folder (device).
  std::string Image;
  std::string Name;
  // Printed size: [0] width, [1] height.
  std::vector<float> Size;
  // The page's buttons; absent (no canvas at all) differs from an empty list (a canvas without buttons).
  std::optional<std::vector<std::shared_ptr<const ImageTargetBaseActionData>>> Action;
};

class ARImageTargets {
 public:
  // The earliest representable date when the document has no stamp.
  engine::DateTime VersionTimestamp;
  std::vector<ImageTargetData> Images;
};
