#pragma once
// Picks the one playable address of a video description ("videoMeta(" JSON ");") for the device's
// resolution profile: the first "mpeg4" rendition whose profile label equals the profile name.

#include "video/VideoData.h"

#include <memory>
#include <optional>
#include <string>

class VideoUtils {
 public:
  static inline std::string jsonPrefix = "videoMeta(";
  static inline std::string jsonPostfix = ");";
  static inline std::string CurrentVideoFormat = "mpeg4";
  static inline std::string CurrentVideoProfile;
  static inline std::shared_ptr<VideoData> debugData;

  // Descriptions are a few KB; anything larger than this is refused unread.
  static constexpr std::size_t kMaxDescriptionBytes = std::size_t{1} << 20;

  // The src of the chosen rendition; nullopt (with one error line) when the text cannot be read or no
  // rendition matches.
  static std::optional<std::string> GetVideoUrlFromJson(const std::string& jsonString, const std::string& videoProfile);
  // Removes the wrapper by its length, after dropping white space around the whole text.
  static std::string PrepareJSON(const std::string& rawJson);
  // Null with an error text when the JSON is not a description.
  static std::shared_ptr<VideoData> ParseJSON(const std::string& json, std::string* error = nullptr);
};
