#pragma once
// An animation clip (`*.clip.json`): curves over properties of an object and its descendants, found
// by a path of child names relative to the object that plays the clip ("" for that object), and
// markers that call a named operation on the playing object's components when playback passes them.
// Clips are shared assets: every object playing a clip sees markers added to it at run time.
// The file format is described in docs/animation.md.

#include "animation/AnimationCurve.h"
#include "engine/Assets.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Rotation is a local rotation as a quaternion (x, y, z, w), as models keep it; Euler is degrees.
enum class AnimatedProperty { Position, Euler, Scale, Active, Color, Opacity, Rotation };

// The name a file uses for a property ("position", "euler", ...).
const char* ToString(AnimatedProperty property);

class SceneObject;

struct ClipCurve {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<AnimationCurve> channels;  // x, y, z; r, g, b, a; or one value (opacity, active as 0/1)
};

// The object a curve's path names: an exact path of direct children below root ("" is root itself);
// null when one is missing.
SceneObject* FindCurveTarget(SceneObject& root, const std::string& path);

struct ClipMarker {
  float time = 0.0f;
  std::string operation;
  std::optional<int> argument;
  std::optional<std::string> textArgument;  // a name passed on (a trigger, a state); never both
};

// Calls a marker's operation on every component of owner (by message when it has no argument); a
// component removed by an earlier call is skipped.
void DeliverClipMarker(SceneObject& owner, const ClipMarker& marker);

class AnimationClip : public Asset {
 public:
  float length() const { return length_; }
  bool loop() const { return loop_; }
  const std::vector<ClipCurve>& curves() const { return curves_; }
  // In time order.
  const std::vector<ClipMarker>& markers() const { return markers_; }
  void AddMarker(float time, std::string operation, std::optional<int> argument = std::nullopt);
  void AddMarker(float time, std::string operation, std::string textArgument);

  // Null with "<file>: <entry>: <what>" in error when the text is not a valid clip.
  static std::shared_ptr<AnimationClip> FromText(const std::string& text, const std::string& file, std::string& error);
  static std::shared_ptr<AnimationClip> FromSource(const AssetSource& source, std::string& error) {
    return FromText(source.text, source.path, error);
  }
  // A clip built by code (a model's own animation): keys in time order per channel.
  static std::shared_ptr<AnimationClip> FromCurves(std::vector<ClipCurve> curves, float length, bool loop);

  // Clips kept inside other files, named "<file>#<clip>" ("models/Robot.glb#Wave"). The library that
  // reads such files registers a reader for their extension (lower case, with the dot).
  using EmbeddedReader =
      std::function<std::shared_ptr<AnimationClip>(const std::string& fullPath, const std::string& clip, std::string& error)>;
  static void RegisterEmbeddedReader(const std::string& extension, EmbeddedReader reader);
  static bool IsEmbeddedPath(const std::string& path) { return path.find('#') != std::string::npos; }
  // Null with an error text when the file cannot be read, has no reader or no clip of that name.
  static std::shared_ptr<AnimationClip> LoadEmbedded(const std::string& path, const std::string& root, std::string& error);

 private:
  float length_ = 0.0f;
  bool loop_ = false;
  std::vector<ClipCurve> curves_;
  std::vector<ClipMarker> markers_;
};

}  // namespace engine
