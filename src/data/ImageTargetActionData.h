#pragma once
// The action records of a catalogue page: one per button. A record's class is its kind (video,
// store or app link, scenario); the base record alone is a button without a kind. Parsed once and
// shared read-only by the buttons, the tap messages and the content action dispatcher.

#include <string>
#include <vector>

// The kinds as numbers; no record carries this, a record's kind is its class.
enum class TargetType { Video = 0, Url = 1, Model = 2, Scene = 3 };

class ImageTargetBaseActionData {
 public:
  virtual ~ImageTargetBaseActionData() = default;

  // Compared as text, ordinal and case-sensitive.
  std::string Id;
  // Position on the page's canvas as fractions of its width and height ([0] horizontal, [1] vertical).
  std::vector<float> RelPosition;
};

class ImageTargetVideoActionData : public ImageTargetBaseActionData {
 public:
  bool Mapped = false;
};

class ImageTargetAppActionData : public ImageTargetBaseActionData {};

class ImageTargetModelActionData : public ImageTargetBaseActionData {};
