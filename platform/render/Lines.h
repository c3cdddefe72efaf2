#pragma once
// Immediate-mode lines in world space: drawn by every camera in the frame they are added, then gone.

#include <glm/glm.hpp>

#include <vector>

namespace render {

class Lines {
 public:
  static void Draw(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color = glm::vec4(1.0f));
  struct Segment {
    glm::vec3 from, to;
    glm::vec4 color;
  };
  static const std::vector<Segment>& Pending() { return pending_; }
  static void Clear() { pending_.clear(); }

 private:
  static inline std::vector<Segment> pending_;
};

}  // namespace render
