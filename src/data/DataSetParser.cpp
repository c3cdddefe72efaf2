/*
 * Turns data-set JSON into ARImageTargets in two steps: a scan of the raw text refuses excessive
 * nesting, then a typed reader builds the records from the classes described in a registry. The
 * registry is filled on first use and shared by later calls.
 */
#include "data/DataSetParser.h"

#include <string>

namespace {

void Describe(engine::JsonTypeRegistry& registry) {
  registry.Register<ImageTargetBaseActionData>("ImageTargetBaseActionData")
      .Field("Id", &ImageTargetBaseActionData::Id)
      .Field("RelPosition", &ImageTargetBaseActionData::RelPosition);
  registry.Register<ImageTargetVideoActionData>("ImageTargetVideoActionData")
      .Base<ImageTargetBaseActionData>()
      .Field("Mapped", &ImageTargetVideoActionData::Mapped);
  registry.Register<ImageTargetAppActionData>("ImageTargetAppActionData").Base<ImageTargetBaseActionData>();
  registry.Register<ImageTargetModelActionData>("ImageTargetModelActionData").Base<ImageTargetBaseActionData>();
  registry.Register<ImageTargetData>("ImageTargetData")
      .Field("Image", &ImageTargetData::Image)
      .Field("Name", &ImageTargetData::Name)
      .Field("Size", &ImageTargetData::Size)
      .Field("Action", &ImageTargetData::Action);
  registry.Register<ARImageTargets>("ARImageTargets")
      .Field("VersionTimestamp", &ARImageTargets::VersionTimestamp)
      .Field("Images", &ARImageTargets::Images, /*required=*/true);
}

}  // namespace

const engine::JsonTypeRegistry& DataSetParser::Registry() {
  static engine::JsonTypeRegistry registry;
  // A function-local static is initialised once, so the classes are described a single time, after
  // the registry exists and before it is handed out.
  static const bool described = (Describe(registry), true);
  (void)described;
  return registry;
}

size_t DataSetParser::FindTooDeepNesting(std::string_view text, size_t maxNesting) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string and expose its
        // brackets to the count.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With maxNesting 1, the text [[ reaches depth 2 at its second bracket and returns position
      // 1.
      if (++depth > maxNesting) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Depth is unsigned, so a stray closing bracket at depth 0 is ignored rather than wrapping
      // the count.
      --depth;
    }
  }
  return std::string_view::npos;
}

engine::JsonResult<ARImageTargets> DataSetParser::Parse(std::string_view text) {
  // Has to run before the reader, whose recursion it bounds: 64 open levels pass, the 65th is
  // refused.
  if (const size_t at = FindTooDeepNesting(text); at != std::string_view::npos) {
    return {nullptr, "$: arrays and objects nested deeper than " + std::to_string(kMaxNesting) + " levels at offset " +
                         std::to_string(at)};
  }
  const engine::TypedJsonReader reader(Registry());
  return reader.Read<ARImageTargets>(text);
}
