/*
 * Plays one clip at a time by evaluating its curves and writing the results straight into the
 * targeted objects. Play resolves a name to a clip, binds its curves to objects and resets the
 * clock; StepAll then drives Step, which advances the time, delivers the markers passed and writes
 * the pose. Marker operations and switching objects on or off may stop, switch or destroy the
 * player, so these steps hold a Ref to it and give up when it or the clip has changed. After a
 * stop current_ still names the last clip, so Sample can pose it.
 */
#include "animation/Animation.h"

#include "engine/ColorAnimatable.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Created on first use and never freed, so a player destroyed late in shutdown can still
// unregister.
std::vector<Animation*>& Registered() {
  static auto* players = new std::vector<Animation*>();
  return *players;
}

}  // namespace

Animation::Animation() { Registered().push_back(this); }

Animation::~Animation() {
  auto& r = Registered();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Animation::Reflect(TypeBuilder<Animation>& t) {
  t.Field("clip", &Animation::clip).Field("clips", &Animation::clips).Field("playAutomatically", &Animation::playAutomatically);
  // The lambda picks the overload without arguments and drops its result.
  t.Operation("Play", [](Animation& a) { a.Play(); });
  t.Operation("Stop", &Animation::Stop);
}

std::string Animation::ClipName(const AnimationClip& c) {
  const std::string stem = c.name();
  return stem.substr(0, stem.find('.'));
}

AnimationClip* Animation::GetClip(std::string_view clipName) const {
  // The default clip is tried first, so it wins over a listed clip of the same name.
  if (clip && ClipName(*clip) == clipName) return clip.get();
  for (const auto& c : clips) {
    if (c && ClipName(*c) == clipName) return c.get();
  }
  return nullptr;
}

void Animation::AddClip(const std::shared_ptr<AnimationClip>& added) {
  if (added && std::find(clips.begin(), clips.end(), added) == clips.end()) clips.push_back(added);
}

void Animation::OnEnable() {
  // Automatic play is tied to the first enable; disabling and enabling again does not start the
  // clip a second time.
  if (!everEnabled_) {
    everEnabled_ = true;
    if (playAutomatically && clip) Play();
  }
}

bool Animation::Play() {
  if (!clip) {
    Log::Warning("Animation '" + gameObject().name() + "': no default clip to play");
    return false;
  }
  return Play(ClipName(*clip));
}

bool Animation::Play(std::string_view clipName) {
  AnimationClip* c = GetClip(clipName);
  if (!c) {
    Log::Warning("Animation '" + gameObject().name() + "': no clip '" + std::string(clipName) + "'");
    return false;
  }
  // A playing clip keeps its current time; a stopped one falls through, keeps its bindings and
  // starts from zero.
  if (playing_ == c) return true;
  if (current_ != c) Bind(*c);
  current_ = playing_ = c;
  time_ = 0.0;
  // Makes the next step include its start point; otherwise a marker at time 0 would be missed.
  firstAdvance_ = true;
  return true;
}

bool Animation::IsPlaying(std::string_view clipName) const { return playing_ && ClipName(*playing_) == clipName; }

void Animation::Stop() {
  playing_ = nullptr;
  time_ = 0.0;
  firstAdvance_ = true;
}

void Animation::Rewind() {
  time_ = 0.0;
  firstAdvance_ = true;
}

void Animation::Sample() {
  if (current_) ApplyPose(time_);
}

// Resolves the curves to objects once, so that posing needs no search by name. Colour and opacity
// curves take the first component that implements ColorAnimatable.
void Animation::Bind(AnimationClip& played) {
  bound_ = &played;
  bindings_.clear();
  SceneObject& self = gameObject();
  for (const auto& curve : played.curves()) {
    Binding b;
    SceneObject* target = FindCurveTarget(self, curve.path);
    if (!target) {
      Log::Error("Animation '" + self.name() + "': clip '" + ClipName(played) + "': path '" + curve.path +
                 "' names no object below '" + self.name() + "'");
    } else {
      b.object = Ref<SceneObject>(target);
      if (curve.property == AnimatedProperty::Color || curve.property == AnimatedProperty::Opacity) {
        for (const auto& component : target->components()) {
          if (dynamic_cast<ColorAnimatable*>(component.get())) {
            b.color = Ref<Component>(component.get());
            break;
          }
        }
      }
    }
    // An unresolved curve still gets an empty entry, since ApplyPose pairs curves and bindings by
    // index.
    bindings_.push_back(b);
  }
}

void Animation::StepAll(float deltaTime) {
  // Players are stepped through handles because a marker may create or destroy players and so
  // change the registry during the walk.
  std::vector<Ref<Animation>> snapshot;
  snapshot.reserve(Registered().size());
  for (Animation* a : Registered()) {
    if (a->playing_) snapshot.emplace_back(a);
  }
  for (auto& ref : snapshot) {
    Animation* a = ref.Get();
    if (a && a->playing_ && a->isActiveAndEnabled()) a->Step(deltaTime);
  }
}

void Animation::Step(float deltaTime) {
  AnimationClip* c = playing_;
  const double length = c->length();
  const double from = time_;
  time_ += deltaTime;
  const bool inclusive = firstAdvance_;
  firstAdvance_ = false;
  Ref<Animation> self(this);
  if (!FireMarkers(from, time_, inclusive)) return;
  if (!self.Get() || playing_ != c) return;
  // time_ is read after the markers have run, so a marker that rewinds a clip at its end keeps it
  // playing.
  const bool ended = !c->loop() && time_ >= length;
  if (!ApplyPose(time_) || !self.Get()) return;
  if (ended && playing_ == c) playing_ = nullptr;
}

bool Animation::FireMarkers(double from, double to, bool inclusive) {
  AnimationClip* c = playing_;
  const auto& markers = c->markers();
  if (markers.empty()) return true;
  const double length = c->length();
  Ref<Animation> self(this);
  // The interval is open at its start and closed at its end, so a marker on the border of two
  // steps fires once.
  auto passes = [inclusive](double a, double b, double at) { return (inclusive ? at >= a : at > a) && at <= b; };
  auto fire = [&](const ClipMarker& m) {
    DeliverClipMarker(gameObject(), m);
    return self.Get() && playing_ == c && isActiveAndEnabled();
  };
  // Markers are copied before firing: an operation may add markers to the same clip.
  const std::vector<ClipMarker> list = markers;
  if (!c->loop() || length <= 0.0) {
    const double a = std::min(from, length), b = std::min(to, length);
    if (b <= a && !inclusive) return true;
    for (const auto& m : list) {
      if (passes(a, b, m.time) && !fire(m)) return false;
    }
    return true;
  }
  // Starts at the repeat that holds from. With length 2 and a step from 1.9 to 2.1, a marker at 0
  // is tested at 0 and then at 2, where it fires. The walk covers at most 8 repeats.
  double loopStart = std::floor(from / length) * length;
  for (int repeat = 0; repeat < 8 && loopStart <= to; ++repeat, loopStart += length) {
    for (const auto& m : list) {
      if (passes(from, to, loopStart + m.time) && !fire(m)) return false;
    }
  }
  return true;
}

bool Animation::ApplyPose(double at) {
  AnimationClip* c = current_;
  if (!c) return true;
  if (bound_ != c) Bind(*c);
  const double length = c->length();
  // A loop wraps and a single run clamps: with length 2, time 4.5 samples 0.5 in a loop and 2
  // otherwise.
  const float t = static_cast<float>(c->loop() && length > 0.0 ? std::fmod(at, length) : std::clamp(at, 0.0, length));
  const auto& curves = c->curves();
  Ref<Animation> self(this);
  for (size_t i = 0; i < curves.size() && i < bindings_.size(); ++i) {
    SceneObject* object = bindings_[i].object.Get();
    if (!object) continue;
    const auto& ch = curves[i].channels;
    glm::vec4 v(0.0f);
    for (size_t k = 0; k < ch.size() && k < 4; ++k) v[static_cast<glm::length_t>(k)] = ch[k].Evaluate(t);
    Transform& tr = object->transform();
    switch (curves[i].property) {
      case AnimatedProperty::Position: tr.localPosition = glm::vec3(v); break;
      case AnimatedProperty::Euler: tr.localRotation = EulerToQuat(glm::vec3(v)); break;
      case AnimatedProperty::Rotation: {
        // Keys are joined component-wise; normalising gives the rotation between them.
        const float n = glm::length(v);
        tr.localRotation = n > 1e-6f ? glm::quat(v.w / n, v.x / n, v.y / n, v.z / n) : glm::quat(1, 0, 0, 0);
        break;
      }
      case AnimatedProperty::Scale: tr.localScale = glm::vec3(v); break;
      case AnimatedProperty::Color:
        if (auto* comp = bindings_[i].color.Get()) dynamic_cast<ColorAnimatable*>(comp)->SetAnimatedColor(v);
        break;
      case AnimatedProperty::Opacity:
        if (auto* comp = bindings_[i].color.Get()) {
          auto* color = dynamic_cast<ColorAnimatable*>(comp);
          glm::vec4 rgba = color->animatedColor();
          rgba.a = v.x;
          color->SetAnimatedColor(rgba);
        }
        break;
      case AnimatedProperty::Active: {
        const bool on = v.x >= 0.5f;
        // Switching is limited to real changes, and what it triggers may destroy the player or
        // change its clip; the remaining curves would then belong to the wrong clip, so the pose
        // is abandoned.
        if (object->activeSelf() != on) {
          object->SetActive(on);
          if (!self.Get() || current_ != c) return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace engine
