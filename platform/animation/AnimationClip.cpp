/*
 * Turns clip text into curves and markers, resolves the objects that curves address and delivers
 * markers to components. FromText walks the JSON through a FileReader that holds the error; the
 * helpers return false on a bad entry, the loops stop there, and a half-read clip is dropped. One
 * property table drives the accepted names, the channel counts and the names given back by
 * ToString. Clips embedded in other files go through a process-wide map from extension to reader,
 * so a reader has to be registered before LoadEmbedded is called for its extension.
 */
#include "animation/AnimationClip.h"

#include "animation/detail/FileReader.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

namespace engine {
namespace {

// Ties a property's name in files to its enum value and to the number of channels a key fills.
// ReadCurve passes ReadValue a buffer of four floats, so channels must not exceed 4.
struct PropertyShape {
  const char* name;
  AnimatedProperty property;
  int channels;
};

constexpr PropertyShape kProperties[] = {
    {"position", AnimatedProperty::Position, 3}, {"euler", AnimatedProperty::Euler, 3},
    {"scale", AnimatedProperty::Scale, 3},       {"active", AnimatedProperty::Active, 1},
    {"color", AnimatedProperty::Color, 4},       {"opacity", AnimatedProperty::Opacity, 1},
    {"rotation", AnimatedProperty::Rotation, 4},
};

// A local static is built on first use, so readers can be registered during static initialisation
// in any order.
std::map<std::string, AnimationClip::EmbeddedReader>& EmbeddedReaders() {
  static std::map<std::string, AnimationClip::EmbeddedReader> readers;
  return readers;
}

bool ReadInterpolation(detail::FileReader& reader, const nlohmann::json& key, AnimatedProperty property,
                       Interpolation& out, const std::string& entry) {
  // The default depends on the property: the active flag holds its value between keys, the others
  // run linearly. An empty name keeps this default.
  out = property == AnimatedProperty::Active ? Interpolation::Constant : Interpolation::Linear;
  std::string name;
  if (!reader.String(key, "interpolation", name, entry)) return false;
  if (name.empty()) return true;
  if (name == "constant") out = Interpolation::Constant;
  else if (name == "linear") out = Interpolation::Linear;
  else if (name == "smooth") out = Interpolation::Smooth;
  else return reader.Fail(entry, "'interpolation': expected \"linear\", \"constant\" or \"smooth\", not '" + name + "'");
  if (property == AnimatedProperty::Active && out != Interpolation::Constant)
    return reader.Fail(entry, "'interpolation': the active flag only holds (\"constant\")");
  return true;
}

// A key's value: a boolean for the active flag, a number for opacity, an array of 3 or (colour) 4
// numbers for the others.
bool ReadValue(detail::FileReader& reader, const nlohmann::json& key, const PropertyShape& shape, float* out,
               const std::string& entry) {
  // Writes the key's numbers to out, which must have room for four floats; even three-channel
  // properties set the fourth.
  auto it = key.find("value");
  if (it == key.end()) return reader.Fail(entry, "missing 'value'");
  if (shape.property == AnimatedProperty::Active) {
    if (!it->is_boolean()) return reader.Fail(entry, "'value': expected a boolean");
    out[0] = it->get<bool>() ? 1.0f : 0.0f;
    return true;
  }
  if (shape.channels == 1) return reader.ToFloat(*it, out[0], entry, "'value'");
  // A colour may leave out its alpha: [1, 0.5, 0] passes with three numbers and becomes 1, 0.5, 0,
  // 1 through the preset below.
  const bool colorWithoutAlpha = shape.property == AnimatedProperty::Color && it->is_array() && it->size() == 3;
  if (!it->is_array() || (it->size() != static_cast<size_t>(shape.channels) && !colorWithoutAlpha))
    return reader.Fail(entry, "'value': expected " + std::to_string(shape.channels) + " numbers");
  out[3] = 1.0f;
  for (size_t i = 0; i < it->size(); ++i) {
    if (!reader.ToFloat((*it)[i], out[i], entry, "'value'")) return false;
  }
  return true;
}

// Reads one curve and splits its keys into one AnimationCurve per channel. On failure curve may be
// partly filled, and the caller discards it.
bool ReadCurve(detail::FileReader& reader, const nlohmann::json& data, ClipCurve& curve, const std::string& entry) {
  if (!reader.Object(data, entry, {"path", "property", "keys"})) return false;
  if (!reader.String(data, "path", curve.path, entry)) return false;
  std::string propertyName;
  if (!reader.String(data, "property", propertyName, entry, true)) return false;
  const PropertyShape* shape = nullptr;
  for (const auto& candidate : kProperties) {
    if (propertyName == candidate.name) shape = &candidate;
  }
  if (!shape)
    return reader.Fail(entry, "unknown property '" + propertyName +
                                  "' (expected position, euler, rotation, scale, active, color or opacity)");
  curve.property = shape->property;
  const nlohmann::json* keys = reader.Array(data, "keys", entry, true);
  if (!keys) return false;
  // An accepted curve therefore has a last key in each channel, from which FromText takes the
  // latest time.
  if (keys->empty()) return reader.Fail(entry, "'keys': a curve needs at least one key");
  std::vector<std::vector<Keyframe>> channels(static_cast<size_t>(shape->channels));
  float lastTime = 0.0f;
  for (size_t k = 0; k < keys->size(); ++k) {
    const std::string keyEntry = entry + ": key " + std::to_string(k + 1);
    const nlohmann::json& key = (*keys)[k];
    if (!reader.Object(key, keyEntry, {"time", "value", "interpolation"})) return false;
    float time = 0.0f;
    if (!reader.Number(key, "time", time, keyEntry, true)) return false;
    if (time < 0.0f) return reader.Fail(keyEntry, "'time' must not be negative");
    // Equal times are allowed and make a jump; going backwards is refused because curve evaluation
    // searches the keys by time.
    if (k > 0 && time < lastTime) return reader.Fail(keyEntry, "'time' must not be earlier than the key before");
    lastTime = time;
    Interpolation interpolation;
    if (!ReadInterpolation(reader, key, shape->property, interpolation, keyEntry)) return false;
    float values[4] = {0, 0, 0, 1};
    if (!ReadValue(reader, key, *shape, values, keyEntry)) return false;
    // The channels share time and interpolation: two position keys become three channels of two
    // keys each.
    for (size_t c = 0; c < channels.size(); ++c) channels[c].push_back(Keyframe{time, values[c], interpolation});
  }
  for (auto& keysOfChannel : channels) curve.channels.emplace_back(std::move(keysOfChannel));
  return true;
}

}  // namespace

void DeliverClipMarker(SceneObject& owner, const ClipMarker& m) {
  // Without an argument the marker goes out as a message; otherwise each component is called
  // directly with the text or the number.
  if (!m.argument && !m.textArgument) {
    owner.SendMessage(m.operation);
    return;
  }
  // Handles are collected first because an operation may add or remove components while the calls
  // are made. The owner is not read again after this loop.
  std::vector<Ref<Component>> targets;
  for (const auto& c : owner.components()) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.Get();
    if (!c) continue;
    if (m.textArgument) c->CallOperation(m.operation, *m.textArgument);
    else c->CallOperation(m.operation, *m.argument);
  }
}

SceneObject* FindCurveTarget(SceneObject& root, const std::string& path) {
  SceneObject* current = &root;
  if (path.empty()) return current;
  std::stringstream parts(path);
  std::string part;
  // Descends one level per part, so "Arm/Hand" finds the child Arm and then its child Hand. With
  // siblings of the same name the first wins, and one pending destruction is passed over so that
  // its replacement can be found.
  while (std::getline(parts, part, '/')) {
    SceneObject* next = nullptr;
    for (const auto& child : current->children()) {
      if (child->name() == part && !child->pendingDestroy()) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return current;
}

const char* ToString(AnimatedProperty property) {
  for (const auto& shape : kProperties) {
    if (shape.property == property) return shape.name;
  }
  return "?";
}

// Keeps markers_ sorted. upper_bound places a new marker behind those of equal time, so markers at
// one moment fire in the order they were added. The clip's length is not extended, and a player of
// a non-looping clip does not reach markers beyond it.
void AnimationClip::AddMarker(float time, std::string operation, std::optional<int> argument) {
  ClipMarker marker{time, std::move(operation), argument};
  auto at = std::upper_bound(markers_.begin(), markers_.end(), time,
                             [](float t, const ClipMarker& m) { return t < m.time; });
  markers_.insert(at, std::move(marker));
}

void AnimationClip::AddMarker(float time, std::string operation, std::string textArgument) {
  // The number stays unset here, which keeps the rule that a marker carries one kind of argument.
  ClipMarker marker{time, std::move(operation), std::nullopt, std::move(textArgument)};
  auto at = std::upper_bound(markers_.begin(), markers_.end(), time,
                             [](float t, const ClipMarker& m) { return t < m.time; });
  markers_.insert(at, std::move(marker));
}

// Builds a clip or returns null with the reader's error. error is written on failure and left
// alone on success.
std::shared_ptr<AnimationClip> AnimationClip::FromText(const std::string& text, const std::string& file,
                                                       std::string& error) {
  detail::FileReader reader(file);
  auto clip = std::make_shared<AnimationClip>();
  // Parsing with exceptions turned off gives a discarded value for bad text, which is tested next.
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded()) {
    reader.Fail("", "not valid JSON");
  } else if (reader.Object(data, "", {"length", "loop", "curves", "markers"})) {
    // -1 marks a length that was not given. An explicit negative number is told apart by looking
    // for the key in the data.
    float length = -1.0f;
    reader.Number(data, "length", length, "");
    reader.Bool(data, "loop", clip->loop_, "");
    if (!reader.failed() && data.contains("length") && length < 0.0f) reader.Fail("", "'length' must not be negative");
    float latest = 0.0f;
    if (const nlohmann::json* curves = reader.Array(data, "curves", "")) {
      for (size_t i = 0; i < curves->size() && !reader.failed(); ++i) {
        ClipCurve curve;
        const std::string entry = "curve " + std::to_string(i + 1);
        if (ReadCurve(reader, (*curves)[i], curve, entry)) {
          latest = std::max(latest, curve.channels.front().lastTime());
          clip->curves_.push_back(std::move(curve));
        }
      }
    }
    if (const nlohmann::json* markers = reader.Array(data, "markers", "")) {
      for (size_t i = 0; i < markers->size() && !reader.failed(); ++i) {
        const std::string entry = "marker " + std::to_string(i + 1);
        const nlohmann::json& m = (*markers)[i];
        if (!reader.Object(m, entry, {"time", "operation", "argument"})) break;
        float time = 0.0f;
        std::string operation;
        int argument = 0;
        std::string text;
        // The argument is a whole number or a name.
        const bool textual = m.contains("argument") && m["argument"].is_string();
        if (!reader.Number(m, "time", time, entry, true) || !reader.String(m, "operation", operation, entry, true) ||
            (textual ? !reader.String(m, "argument", text, entry, true) : !reader.Integer(m, "argument", argument, entry)))
          break;
        if (time < 0.0f) reader.Fail(entry, "'time' must not be negative");
        else if (operation.empty()) reader.Fail(entry, "'operation' must not be empty");
        else if (length >= 0.0f && time > length) reader.Fail(entry, "'time' lies beyond the clip's length");
        if (reader.failed()) break;
        latest = std::max(latest, time);
        if (textual) clip->AddMarker(time, operation, std::move(text));
        else clip->AddMarker(time, operation, m.contains("argument") ? std::optional<int>(argument) : std::nullopt);
      }
    }
    // Without a given length the clip ends at its latest key or marker: keys up to 1.5 and a
    // marker at 2 give length 2. A given length wins even if keys lie beyond it.
    clip->length_ = length >= 0.0f ? length : latest;
  }
  if (reader.failed()) {
    error = reader.error();
    return nullptr;
  }
  return clip;
}

// Takes the curves as they are; the length is not worked out from the keys, and a negative one
// becomes 0.
std::shared_ptr<AnimationClip> AnimationClip::FromCurves(std::vector<ClipCurve> curves, float length, bool loop) {
  auto clip = std::make_shared<AnimationClip>();
  clip->curves_ = std::move(curves);
  clip->length_ = std::max(length, 0.0f);
  clip->loop_ = loop;
  return clip;
}

void AnimationClip::RegisterEmbeddedReader(const std::string& extension, EmbeddedReader reader) {
  // Registering an extension again replaces its reader. The key is stored as given, while the
  // lookup uses lower case.
  EmbeddedReaders()[extension] = std::move(reader);
}

std::shared_ptr<AnimationClip> AnimationClip::LoadEmbedded(const std::string& path, const std::string& root,
                                                           std::string& error) {
  // Splits at the first '#', so a clip name may itself contain one. "models/Robot.GLB#Wave" gives
  // the file "models/Robot.GLB", the name "Wave" and, after lowering, the extension ".glb".
  // Without '#' the name stays empty and is refused below.
  const size_t hash = path.find('#');
  const std::string file = path.substr(0, hash), name = hash == std::string::npos ? std::string() : path.substr(hash + 1);
  if (file.empty() || name.empty()) {
    error = "expected '<file>#<clip>'";
    return nullptr;
  }
  std::string extension = std::filesystem::path(file).extension().string();
  // The lambda takes unsigned char because tolower is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = EmbeddedReaders().find(extension);
  if (it == EmbeddedReaders().end()) {
    error = "no clips can be read from '" + extension + "' files";
    return nullptr;
  }
  return it->second(AssetDatabase::Resolve(file, root), name, error);
}

}  // namespace engine
