#include "data/DataSetParser.h"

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
  static const bool described = (Describe(registry), true);
  (void)described;
  return registry;
}

engine::JsonResult<ARImageTargets> DataSetParser::Parse(std::string_view text) {
  const engine::TypedJsonReader reader(Registry());
  return reader.Read<ARImageTargets>(text);
}
