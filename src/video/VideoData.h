#pragma once
// The records of a video description: one video with its renditions, as the video host lists them.

#include <string>
#include <vector>

enum class VideoFormat { webm = 0, mpeg4 = 1 };

struct VideoMetaData {
  std::string title;
  std::string updated;
  long long duration = 0;
  std::string description;
};

struct MediaData {
  std::string src;
  std::string profile;
  std::string profileLabel;
  std::string protocol;
  long long updated = 0;
  std::string bitrate;
  std::string width;
  std::string height;
  std::string size;
  std::string format;
};

struct VideoData {
  std::string id;
  VideoMetaData meta;
  std::vector<MediaData> media;

  // Logs "id: " + id.
  void PrettyPrint() const;
};
