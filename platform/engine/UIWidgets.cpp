/*
 * Implements the behaviour of the UI components and the audio source, and describes their scene
 * fields to the type registry. Presses enter through Press, which checks that the widget can
 * respond before it changes state or raises an event. A Toggle and its ToggleGroup call each
 * other: switching one on makes the group switch the others off through the same SetIsOn.
 * AudioSource models playback as a log of plays and an end time compared with the engine clock.
 */
#include "engine/UIWidgets.h"

#include "engine/FieldCodec.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <algorithm>

namespace engine {

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("renderMode", &Canvas::renderMode).Field("sortingOrder", &Canvas::sortingOrder); }

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color);
}

void Image::Reflect(TypeBuilder<Image>& t) { t.Field("sprite", &Image::sprite).Field("color", &Image::color); }

bool Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

void Button::Reflect(TypeBuilder<Button>& t) { t.Field("interactable", &Button::interactable); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& ref : toggles_) {
    if (Toggle* t = ref.Get(); t && t->isOn()) out.push_back(t);
  }
  return out;
}

void ToggleGroup::Register(Toggle& toggle) {
  if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(&toggle)) == toggles_.end()) toggles_.emplace_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), Ref<Toggle>(&toggle)), toggles_.end());
}

// Switching the others off does not lead back here, because SetIsOn notifies the group only when a
// toggle goes on.
void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
  // Copy: turning others off raises their events, which may change the group.
  auto members = toggles_;
  for (auto& ref : members) {
    Toggle* other = ref.Get();
    if (other && other != &toggle && other->isOn()) other->SetIsOn(false);
  }
}

void ToggleGroup::Reflect(TypeBuilder<ToggleGroup>& t) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

// The state is stored before anything is called, so a handler that sets the same value again
// returns at once. The group goes first: with A on, switching B on raises A's off event before B's
// on event.
void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  if (on && group) group->NotifyToggleOn(*this);
  onValueChanged.Invoke(on);
}

bool Toggle::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // The group needs one toggle on, so pressing the active one changes nothing and raises no event,
  // yet still counts as handled.
  if (isOn_ && group && !group->allowSwitchOff) return true;
  SetIsOn(!isOn_);
  return true;
}

// Membership follows the enabled state: a disabled toggle is neither listed by ActiveToggles nor
// switched off by its group.
void Toggle::OnEnable() {
  if (group) group->Register(*this);
}

void Toggle::OnDisable() {
  if (group) group->Unregister(*this);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
  // isOn is bound to the field itself, so loading it bypasses SetIsOn and raises no event.
  t.Field("group", &Toggle::group).Field("interactable", &Toggle::interactable).Field("isOn", &Toggle::isOn_);
}

void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
  t.Field("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition);
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha).Field("interactable", &CanvasGroup::interactable);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  float width = paddingLeft;
  bool first = true;
  for (const auto& child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    if (!first) width += spacing;
    first = false;
    if (auto* rect = child->rectTransform()) width += rect->sizeDelta.x;
  }
  preferredWidth_ = width;
}

void HorizontalLayoutGroup::SetLayoutHorizontal() {
  float x = paddingLeft;
  for (const auto& child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    auto* rect = child->rectTransform();
    if (!rect) continue;
    // The anchored position places the pivot, not the left edge. With padding 10, spacing 5 and
    // two children 100 wide with pivot 0.5, the pivots land at 60 and 165.
    rect->anchoredPosition.x = x + rect->sizeDelta.x * rect->pivot.x;
    x += rect->sizeDelta.x + spacing;
  }
  ++layoutPasses_;
}

void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
  t.Field("spacing", &HorizontalLayoutGroup::spacing).Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft);
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
  if (!clip) return;
  plays_.push_back(PlayRecord{clip->name(), Time::timeAsDouble(), false});
  // Replaces the end time, so playing again restarts the count even if an earlier sound would have
  // lasted longer.
  playingUntil_ = Time::timeAsDouble() + clip->length();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float /*volumeScale*/) {
  if (!oneShot) return;
  plays_.push_back(PlayRecord{oneShot->name(), Time::timeAsDouble(), true});
  // Keeps the later end: a 1 s one-shot at time 10 leaves a clip that ends at 15 playing until 15.
  playingUntil_ = std::max(playingUntil_, Time::timeAsDouble() + oneShot->length());
}

// An end time below zero makes isPlaying false at once; the log of plays is kept.
void AudioSource::Stop() { playingUntil_ = -1.0; }

bool AudioSource::isPlaying() const { return Time::timeAsDouble() < playingUntil_; }

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("playOnAwake", &AudioSource::playOnAwake);
}

// These strings are the names the scene loader creates components by, so renaming one breaks scene
// data that uses it.
void RegisterEngineTypes() {
  TypeRegistry::Register<Canvas>("Canvas");
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<Button>("Button");
  TypeRegistry::Register<ToggleGroup>("ToggleGroup");
  TypeRegistry::Register<Toggle>("Toggle");
  TypeRegistry::Register<ScrollRect>("ScrollRect");
  TypeRegistry::Register<CanvasGroup>("CanvasGroup");
  TypeRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  TypeRegistry::Register<AudioSource>("AudioSource");
  TypeRegistry::Register<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
