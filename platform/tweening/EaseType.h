#pragma once
// Ease curves for tweens, in their stored order (scene data names them by number): ease-in, ease-out
// and ease-in-out of quad, cubic, quart, quint, sine, expo and circ; linear; spring; bounce, back and
// elastic in the same three forms; punch. Each maps progress 0..1 to a blend factor that starts at 0 and
// ends at 1 (back, elastic and spring overshoot on the way); punch starts and ends at 0.

#include <optional>
#include <string_view>

namespace tweening {

enum class EaseType {
  EaseInQuad = 0, EaseOutQuad, EaseInOutQuad,
  EaseInCubic, EaseOutCubic, EaseInOutCubic,
  EaseInQuart, EaseOutQuart, EaseInOutQuart,
  EaseInQuint, EaseOutQuint, EaseInOutQuint,
  EaseInSine, EaseOutSine, EaseInOutSine,
  EaseInExpo, EaseOutExpo, EaseInOutExpo,
  EaseInCirc, EaseOutCirc, EaseInOutCirc,
  Linear = 21,
  Spring = 22,
  EaseInBounce = 23, EaseOutBounce, EaseInOutBounce,
  EaseInBack = 26, EaseOutBack, EaseInOutBack,
  EaseInElastic = 29, EaseOutElastic, EaseInOutElastic,
  Punch = 32,
};
inline constexpr int kEaseTypeCount = 33;

// The blend factor at progress t (0..1).
float Ease(EaseType type, float t);
// "easeInQuad", "linear", "spring", "punch", ... (the names' letter case as written here).
std::optional<EaseType> EaseTypeFromName(std::string_view name);
const char* EaseTypeName(EaseType type);

}  // namespace tweening
