#pragma once
// Marker relays that show or hide renderers: Event_SetVisibility (a character's skinned mesh),
// MeshVisibility (one renderer), ObjectVisibility (a list of meshes), ActivateTrailRender (trails,
// switched on and off). Each has Show(), Hide() and SetVisibility(0 or 1).

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

#include <vector>

class Event_SetVisibility : public engine::Component {
 public:
  engine::Ref<engine::Renderer> skinnedMesh;
  static void Reflect(engine::TypeBuilder<Event_SetVisibility>& t);
  void SetVisibility(int visible);
  void Show() { SetVisibility(1); }
  void Hide() { SetVisibility(0); }
};

class MeshVisibility : public engine::Component {
 public:
  engine::Ref<engine::Renderer> mesh;
  static void Reflect(engine::TypeBuilder<MeshVisibility>& t);
  void SetVisibility(int visible);
  void Show() { SetVisibility(1); }
  void Hide() { SetVisibility(0); }
};

class ObjectVisibility : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> meshes;
  static void Reflect(engine::TypeBuilder<ObjectVisibility>& t);
  void SetVisibility(int visible);
  void Show() { SetVisibility(1); }
  void Hide() { SetVisibility(0); }
};

class ActivateTrailRender : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> trails;
  static void Reflect(engine::TypeBuilder<ActivateTrailRender>& t);
  void SetVisibility(int visible);
  void Show() { SetVisibility(1); }
  void Hide() { SetVisibility(0); }
};
