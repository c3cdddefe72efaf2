#pragma once
// The key/value argument table a tween is started with, in the order the keys were set:
//   TweenArgs().Set("x", 1.0f).Set("time", 0.5f).Set("easetype", EaseType::EaseOutBack)
// Which keys a tween takes and of which types is checked when it starts (see Tweener.h).

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "tweening/EaseType.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tweening {

enum class LoopType { None = 0, Loop = 1, PingPong = 2 };

using TweenValue = std::variant<float, int, bool, std::string, glm::vec3, engine::Ref<engine::SceneObject>, EaseType,
                                LoopType, std::function<void(float)>>;

class TweenArgs {
 public:
  TweenArgs& Set(std::string key, TweenValue value) {
    for (auto& [k, v] : entries_) {
      if (k == key) {
        v = std::move(value);
        return *this;
      }
    }
    entries_.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  TweenArgs& Set(std::string key, double value) { return Set(std::move(key), TweenValue(static_cast<float>(value))); }
  TweenArgs& Set(std::string key, int value) { return Set(std::move(key), TweenValue(value)); }
  TweenArgs& Set(std::string key, const char* value) { return Set(std::move(key), TweenValue(std::string(value))); }
  TweenArgs& Set(std::string key, engine::SceneObject* object) {
    return Set(std::move(key), TweenValue(engine::Ref<engine::SceneObject>(object)));
  }

  const TweenValue* Find(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  const std::vector<std::pair<std::string, TweenValue>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, TweenValue>> entries_;
};

}  // namespace tweening
