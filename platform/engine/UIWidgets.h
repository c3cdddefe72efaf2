#pragma once
// The logical UI toolkit: canvases, labels, images, buttons, toggles, scroll views, canvas groups and
// layout groups. They hold state and raise events; drawing them is the renderer's business.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  static void Reflect(TypeBuilder<Canvas>& t);
};

class Text : public Component {
 public:
  std::string text;
  float fontSize = 14.0f;
  glm::vec4 color{1.0f};
  static void Reflect(TypeBuilder<Text>& t);
};

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  glm::vec4 color{1.0f};
  static void Reflect(TypeBuilder<Image>& t);
};

// Raises onClick when pressed while active, enabled and interactable.
class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;
  // A user's press; false when the button cannot be pressed now.
  bool Press();
  static void Reflect(TypeBuilder<Button>& t);
};

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  // Toggles of this group that are on, in the order they joined.
  std::vector<Toggle*> ActiveToggles() const;
  void NotifyToggleOn(Toggle& toggle);
  void Register(Toggle& toggle);
  void Unregister(Toggle& toggle);
  static void Reflect(TypeBuilder<ToggleGroup>& t);

 private:
  std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Component {
 public:
  Ref<ToggleGroup> group;
  bool interactable = true;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the state changes; a group turns the others off.
  void SetIsOn(bool on);
  // A user's press: turns the toggle over (a grouped toggle that is on stays on unless the group allows none).
  bool Press();
  static void Reflect(TypeBuilder<Toggle>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleGroup;
  void SetSilently(bool on) { isOn_ = on; }
  bool isOn_ = false;
};

class ScrollRect : public Component {
 public:
  // 1 is the top, 0 the bottom.
  float verticalNormalizedPosition = 1.0f;
  static void Reflect(TypeBuilder<ScrollRect>& t);
};

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  static void Reflect(TypeBuilder<CanvasGroup>& t);
};

// Lays its children out left to right by their widths.
class HorizontalLayoutGroup : public Component {
 public:
  float spacing = 0.0f;
  float paddingLeft = 0.0f;
  void CalculateLayoutInputHorizontal();
  void SetLayoutHorizontal();
  // How many times the layout was computed; the hint bar's relayout is observable through it.
  int layoutPasses() const { return layoutPasses_; }
  float preferredWidth() const { return preferredWidth_; }
  static void Reflect(TypeBuilder<HorizontalLayoutGroup>& t);

 private:
  float preferredWidth_ = 0.0f;
  int layoutPasses_ = 0;
};

// Plays clips. Until real sound output exists, every play is recorded so behaviour can be checked.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool playOnAwake = false;

  struct PlayRecord {
    std::string clip;
    double time;
    bool oneShot;
  };
  void Play();
  // Layers the clip over whatever plays already.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  void Stop();
  bool isPlaying() const;
  const std::vector<PlayRecord>& plays() const { return plays_; }
  static void Reflect(TypeBuilder<AudioSource>& t);

 protected:
  void Awake() override;

 private:
  std::vector<PlayRecord> plays_;
  double playingUntil_ = -1.0;
};

// Registers the engine's own component types with the type registry.
void RegisterEngineTypes();

}  // namespace engine
