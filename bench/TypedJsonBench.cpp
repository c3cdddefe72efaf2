// Reading a catalogue data set of 1,000 pages with three tagged actions each through the typed
// JSON reader (goal: at most 10 ms per read in a release build).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/TypedJsonReader.h"

namespace {

// Measures how fast a typed reader turns JSON text into C++ objects, including lists whose
// elements pick their own type. Describe ties JSON names to the structs' members, DataSet
// generates matching text, and the benchmark reads that text again and again with one reader. The
// three must agree: a renamed type or key has to change in both Describe and DataSet.
struct BaseAction {
  virtual ~BaseAction() = default;
  std::string Id;
  std::vector<float> RelPosition;
};
struct VideoAction : BaseAction {
  bool Mapped = false;
};
// Adds no members. It exists so that its own "$type" name leads to a distinct C++ type.
struct AppAction : BaseAction {};
struct ModelAction : BaseAction {};
struct Image {
  std::string ImageFile;
  std::string Name;
  std::vector<float> Size;
  // Pointers to the base let one list mix the action types. The optional tells a missing list from
  // an empty one.
  std::optional<std::vector<std::shared_ptr<const BaseAction>>> Action;
};
struct Targets {
  engine::DateTime VersionTimestamp;
  std::vector<Image> Images;
};

// Base<BaseAction>() links a derived type to the Id and RelPosition described once above. Keys
// needn't match member names: "Image" fills ImageFile.
void Describe(engine::JsonTypeRegistry& registry) {
  registry.Register<BaseAction>("ImageTargetBaseActionData")
      .Field("Id", &BaseAction::Id)
      .Field("RelPosition", &BaseAction::RelPosition);
  registry.Register<VideoAction>("ImageTargetVideoActionData").Base<BaseAction>().Field("Mapped", &VideoAction::Mapped);
  registry.Register<AppAction>("ImageTargetAppActionData").Base<BaseAction>();
  registry.Register<ModelAction>("ImageTargetModelActionData").Base<BaseAction>();
  registry.Register<Image>("ImageTargetData")
      .Field("Image", &Image::ImageFile)
      .Field("Name", &Image::Name)
      .Field("Size", &Image::Size)
      .Field("Action", &Image::Action);
  registry.Register<Targets>("ARImageTargets")
      .Field("VersionTimestamp", &Targets::VersionTimestamp)
      .Field("Images", &Targets::Images);
}

// The "$type" values carry a suffix after the comma that the registered names lack. Zero pages
// gives a valid, empty Images array.
std::string DataSet(int pages) {
  std::string text = R"({"VersionTimestamp": "2024-03-01T12:30:00", "Images": [)";
  for (int i = 0; i < pages; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += R"(
  {"Image": "page)" + n + R"(.jpg", "Name": "Page)" + n + R"(", "Size": [0.21, 0.297], "Action": [
    {"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_)" + n + R"(", "RelPosition": [0.25, 0.75], "Mapped": false},
    {"$type": "ImageTargetAppActionData, Catalive.Data", "Id": "SHOP_)" + n + R"(", "RelPosition": [0.5, 0.75]},
    {"$type": "ImageTargetModelActionData, Catalive.Data", "Id": "Scenario)" + n + R"(", "RelPosition": [0.75, 0.75]}]})";
  }
  return text + "]}";
}

void BM_ReadDataSet(benchmark::State& state) {
  engine::JsonTypeRegistry registry;
  Describe(registry);
  const engine::TypedJsonReader reader(registry);
  const std::string text = DataSet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto result = reader.Read<Targets>(text);
    // Failed() is tested first, so value is only dereferenced after a successful read. The count
    // check keeps an incomplete read from passing as a fast one.
    if (result.Failed() || result.value->Images.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  // Total bytes over all iterations, from which the library reports throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDataSet)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
