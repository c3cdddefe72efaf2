/*
 * Formats the object's local position to two decimals in a fixed buffer; snprintf truncates an
 * overlong text instead of overrunning it.
 */
#include "scenarios/KofferHelper.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

#include <cstdio>

void KofferHelper::Update() {
  const glm::vec3 p = transform().localPosition;
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
  engine::Log::Info(gameObject().name() + " " + text);
}
