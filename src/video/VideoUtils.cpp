/*
 * Turns the text of a video description into the address of one rendition. GetVideoUrlFromJson
 * drives the steps: it checks the size, has PrepareJSON cut the wrapper off, has ParseJSON build a
 * VideoData through a registry that maps JSON members to fields, then scans the media list. Each
 * failing step writes one error line and ends the call with nullopt. The chosen profile and the
 * last parsed description stay behind in static members shared by all callers.
 */
#include "video/VideoUtils.h"

#include "data/DataSetParser.h"
#include "engine/Log.h"
#include "json/JsonTypeRegistry.h"
#include "json/JsonUtility.h"

namespace {

const engine::JsonTypeRegistry& Registry() {
  static engine::JsonTypeRegistry registry;
  // The initializer of a static local runs once, so the fields are described on the first call and
  // later calls return the filled registry.
  static const bool described = [] {
    registry.Register<VideoMetaData>("VideoMetaData")
        .Field("title", &VideoMetaData::title)
        .Field("updated", &VideoMetaData::updated)
        .Field("duration", &VideoMetaData::duration)
        .Field("description", &VideoMetaData::description);
    registry.Register<MediaData>("MediaData")
        .Field("src", &MediaData::src)
        .Field("profile", &MediaData::profile)
        .Field("profileLabel", &MediaData::profileLabel)
        .Field("protocol", &MediaData::protocol)
        .Field("updated", &MediaData::updated)
        .Field("bitrate", &MediaData::bitrate)
        .Field("width", &MediaData::width)
        .Field("height", &MediaData::height)
        .Field("size", &MediaData::size)
        .Field("format", &MediaData::format);
    registry.Register<VideoData>("VideoData")
        .Field("id", &VideoData::id)
        .Field("meta", &VideoData::meta)
        .Field("media", &VideoData::media);
    return true;
  }();
  (void)described;
  return registry;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void VideoData::PrettyPrint() const { engine::Log::Info("id: " + id); }

std::string VideoUtils::PrepareJSON(const std::string& rawJson) {
  // A description saved with a final line break would otherwise lose ";\n" instead of ");".
  size_t begin = 0;
  // One past the last character kept, so an all-blank text ends with begin equal to end.
  size_t end = rawJson.size();
  while (begin < end && IsBlank(rawJson[begin])) ++begin;
  while (end > begin && IsBlank(rawJson[end - 1])) --end;
  // 10 + 2 = 12 characters with the default wrapper. The wrapper's text is not compared: "not a
  // description" (17 characters) leaves the 5 characters "ripti", which the JSON parser then
  // refuses.
  const size_t cut = jsonPrefix.size() + jsonPostfix.size();
  if (end - begin < cut) return {};
  return rawJson.substr(begin + jsonPrefix.size(), end - begin - cut);
}

std::shared_ptr<VideoData> VideoUtils::ParseJSON(const std::string& json, std::string* error) {
  std::string what;
  std::shared_ptr<VideoData> data;
  // Tested before the parser runs, so text nested too deep never reaches FromJson.
  if (const size_t at = DataSetParser::FindTooDeepNesting(json); at != std::string::npos) {
    what = "arrays and objects nested too deep at offset " + std::to_string(at);
  } else {
    auto result = engine::JsonUtility(Registry()).FromJson<VideoData>(json);
    if (result.Failed()) what = result.error;
    else data = result.value;
  }
  if (!data) {
    if (error) *error = what;
    return nullptr;
  }
  data->PrettyPrint();
  return data;
}

std::optional<std::string> VideoUtils::GetVideoUrlFromJson(const std::string& jsonString, const std::string& videoProfile) {
  // Set before any check, so it holds the latest request's profile even when that request fails.
  CurrentVideoProfile = videoProfile;
  if (jsonString.size() > kMaxDescriptionBytes) {
    engine::Log::Error("VideoUtils.GetVideoUrlFromJson(): the description is " + std::to_string(jsonString.size()) +
                       " bytes, more than the " + std::to_string(kMaxDescriptionBytes) + " allowed");
    return std::nullopt;
  }
  const std::string json = PrepareJSON(jsonString);
  if (json.empty()) {
    engine::Log::Error("VideoUtils.GetVideoUrlFromJson(): the description is shorter than its wrapper");
    return std::nullopt;
  }
  std::string error;
  auto data = ParseJSON(json, &error);
  if (!data) {
    engine::Log::Error("VideoUtils.GetVideoUrlFromJson(): the description is not valid JSON: " + error);
    return std::nullopt;
  }
  // Replaced only after a successful parse; a failed call leaves the previous description here.
  debugData = data;
  // Format and label must both match exactly, case included, and the first match in list order
  // wins.
  for (const MediaData& media : data->media) {
    if (media.format == CurrentVideoFormat && media.profileLabel == CurrentVideoProfile) {
      engine::Log::Info("Selected (format:" + CurrentVideoFormat + ", profile=" + CurrentVideoProfile + ") video=" + media.src);
      return media.src;
    }
  }
  engine::Log::Error("VideoUtils.GetVideoUrlFromJson(): no \"" + CurrentVideoFormat + "\" rendition for profile \"" +
                     CurrentVideoProfile + "\" in video " + data->id);
  return std::nullopt;
}
