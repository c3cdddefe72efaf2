#pragma once
// The clip player: plays one animation clip at a time by name on its object and the object's
// descendants (curve paths as in AnimationClip), without a state machine. A clip's name is its file
// name up to the first dot ("animations/Take 001.clip.json" is "Take 001"). Markers on the clip (also
// those added at run time with AnimationClip::AddMarker) call their operation on every component of
// this object when playback passes them. Stepped in the frame's animation phase, after the animators.
//
// Play restarts a clip that is not playing and leaves a playing one where it is; a clip without loop
// stops at its end and keeps its last pose. Stop rewinds without changing the pose; Sample applies the
// pose at the current time at once.

#include "animation/AnimationClip.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animation : public Component {
 public:
  std::shared_ptr<AnimationClip> clip;                 // the default clip
  std::vector<std::shared_ptr<AnimationClip>> clips;   // every clip it can play (the default is added)
  bool playAutomatically = true;                       // play the default clip when first enabled

  Animation();
  ~Animation() override;
  static void Reflect(TypeBuilder<Animation>& t);

  // False (with a warning) when there is no clip of that name.
  bool Play();
  bool Play(std::string_view clipName);
  void Stop();
  void Rewind();
  void Sample();
  bool isPlaying() const { return playing_ != nullptr; }
  bool IsPlaying(std::string_view clipName) const;
  // Seconds into the current clip.
  float time() const { return static_cast<float>(time_); }
  AnimationClip* GetClip(std::string_view clipName) const;
  void AddClip(const std::shared_ptr<AnimationClip>& added);

  static std::string ClipName(const AnimationClip& clip);
  static void StepAll(float deltaTime);

 protected:
  void OnEnable() override;

 private:
  struct Binding {
    Ref<SceneObject> object;
    Ref<Component> color;  // for colour and opacity curves
  };
  void Step(float deltaTime);
  bool FireMarkers(double from, double to, bool inclusive);
  bool ApplyPose(double at);
  void Bind(AnimationClip& played);

  AnimationClip* current_ = nullptr;  // the clip the time belongs to (kept after it stops)
  AnimationClip* playing_ = nullptr;
  double time_ = 0.0;
  bool firstAdvance_ = true;
  bool everEnabled_ = false;
  AnimationClip* bound_ = nullptr;
  std::vector<Binding> bindings_;  // one per curve of bound_
};

}  // namespace engine
