#pragma once
// The UI elements that can be hit (images and texts) and the canvas groups, while they are enabled on
// active objects, so a press does not walk every object of the scenes to find them.

#include <cstddef>
#include <vector>

namespace engine {

class Component;

namespace detail {

class GraphicRegistry {
 public:
  static void AddGraphic(Component* graphic) { Add(Graphics(), graphic); }
  static void RemoveGraphic(Component* graphic) { Remove(Graphics(), graphic); }
  static void AddGroup(Component* group) { Add(Groups(), group); }
  static void RemoveGroup(Component* group) { Remove(Groups(), group); }
  static std::vector<Component*>& Graphics() {
    static std::vector<Component*> list;
    return list;
  }
  static std::vector<Component*>& Groups() {
    static std::vector<Component*> list;
    return list;
  }

 private:
  static void Add(std::vector<Component*>& list, Component* c) {
    for (Component* existing : list) {
      if (existing == c) return;
    }
    list.push_back(c);
  }
  static void Remove(std::vector<Component*>& list, Component* c) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] == c) {
        list[i] = list.back();
        list.pop_back();
        return;
      }
    }
  }
};

}  // namespace detail
}  // namespace engine
