/*
 * Builds a polyline point by point and reveals it over time. AddPoint accumulates segment weights
 * in totalLineLength, Update turns elapsed time into animationProgress, and GetCurrentPoints
 * combines the two to cut the line at the current tip. LateUpdate maps the result through the
 * camera on the same object and draws it.
 */
#include "kit/Line2dAnimator.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "render/Lines.h"

namespace Raziroradu::Modules::Utils {

void Line2dAnimator::Reflect(engine::TypeBuilder<Line2dAnimator>& t) {
  t.Field("AnimationTime", &Line2dAnimator::AnimationTime).Field("points", &Line2dAnimator::points);
  t.Operation("Play", &Line2dAnimator::Play).Operation("Show", &Line2dAnimator::Show).Operation("Hide", &Line2dAnimator::Hide);
}

Line2dAnimator* Line2dAnimator::CreateInstance(float animationTime) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    engine::Log::Error("Line2dAnimator.CreateInstance(): there is no main camera to draw on");
    return nullptr;
  }
  auto* line = camera->gameObject().AddComponent<Line2dAnimator>();
  line->material = std::make_shared<engine::Material>();
  line->material->name = "Unlit/Texture";
  line->AnimationTime = animationTime;
  return line;
}

// Each point has to come through here for its segment to count in totalLineLength, which
// GetCurrentPoints scales by the progress.
void Line2dAnimator::AddPoint(const glm::vec3& point) {
  points.push_back(point);
  if (points.size() >= 2) {
    const glm::vec3 d = points[points.size() - 1] - points[points.size() - 2];
    totalLineLength += glm::dot(d, d);
  }
}

void Line2dAnimator::Play() {
  isEnabled = true;
  isPlaying = true;
  currentAnimationTime = 0.0f;
  animationProgress = 0.0f;
}

void Line2dAnimator::Update() {
  // Hiding pauses the clock as well, so Show resumes the growth where it stopped.
  if (!isPlaying || !isEnabled) return;
  currentAnimationTime += engine::Time::deltaTime();
  // A zero or negative AnimationTime gives the full line and finishes on the first update.
  animationProgress = AnimationTime > 0.0f ? currentAnimationTime / AnimationTime : 1.0f;
  if (currentAnimationTime >= AnimationTime) {
    // Cleared before the listeners run, so one that calls Play() again keeps its restart.
    isPlaying = false;
    OnAnimationFinished.Invoke();
  }
}

// Walks the segments until the target weight falls inside one, then cuts that one. With segment
// lengths 0.2 and 0.4 the weights are 0.04 and 0.16; at progress 0.6 the target is 0.12, so the
// first segment is whole and the second ends at (0.12 - 0.04) / 0.16 = 0.5.
std::vector<glm::vec3> Line2dAnimator::GetCurrentPoints() const {
  std::vector<glm::vec3> result;
  if (points.empty()) return result;
  result.push_back(points[0]);
  const float target = totalLineLength * animationProgress;
  float sum = 0.0f;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 d = points[i + 1] - points[i];
    const float w = glm::dot(d, d);
    if (target > sum + w) {
      sum += w;
      result.push_back(points[i + 1]);
      continue;
    }
    const float f = w > 0.0f ? (target - sum) / w : 1.0f;
    result.push_back(points[i] + d * f);
    return result;
  }
  // Reached when progress overshoots 1 or when there is a single point; the result is then the
  // whole list.
  return result;
}

void Line2dAnimator::LateUpdate() {
  if (!isEnabled) return;
  const std::vector<glm::vec3> visible = GetCurrentPoints();
  if (visible.size() < 2) return;
  auto* camera = gameObject().GetComponent<engine::Camera>();
  if (!camera) return;
  const glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
  // Just beyond the near plane, so the line lies over everything the camera draws.
  const float depth = camera->nearClipPlane * 1.5f;
  auto place = [&](const glm::vec3& p) {
    // Fractions become pixels: (0.5, 0.5) on a 1920 x 1080 screen is (960, 540). The z of a point
    // is not used for placement.
    const engine::Ray ray = camera->ScreenPointToRay(glm::vec2(p.x, p.y) * screen);
    return ray.origin + ray.direction * depth;
  };
  for (size_t i = 0; i + 1 < visible.size(); ++i) render::Lines::Draw(place(visible[i]), place(visible[i + 1]));
}

}  // namespace Raziroradu::Modules::Utils
