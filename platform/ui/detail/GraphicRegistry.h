#pragma once
// The UI elements a press can hit (images and texts that are raycast targets), the canvases and the
// canvas groups, while they are enabled on active objects, so a press neither walks every object of the scenes nor
// looks at the many images that only decorate.

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

namespace detail {

class GraphicRegistry {
 public:
  // Lists or unlists an image or text as a raycast target (a listed one is listed once).
  static void ListTarget(Component* graphic, bool listed) {
    if (listed) {
      Targets().Add(graphic);
    } else {
      Targets().Remove(graphic);
    }
  }
  static void AddGroup(Component* group) { Groups().Add(group); }
  static void RemoveGroup(Component* group) { Groups().Remove(group); }
  static void AddCanvas(Component* canvas) { CanvasList().Add(canvas); }
  static void RemoveCanvas(Component* canvas) { CanvasList().Remove(canvas); }
  static const std::vector<Component*>& RaycastTargets() { return Targets().items; }
  static const std::vector<Component*>& CanvasGroups() { return Groups().items; }
  // In no particular order.
  static const std::vector<Component*>& Canvases() { return CanvasList().items; }

 private:
  // Adding and removing in constant time: thousands of page images come and go at once.
  struct List {
    std::vector<Component*> items;
    std::unordered_map<const Component*, std::size_t> index;
    void Add(Component* c) {
      if (index.emplace(c, items.size()).second) items.push_back(c);
    }
    void Remove(Component* c) {
      const auto it = index.find(c);
      if (it == index.end()) return;
      const std::size_t i = it->second;
      index.erase(it);
      if (i + 1 != items.size()) {
        items[i] = items.back();
        index[items[i]] = i;
      }
      items.pop_back();
    }
  };
  static List& Targets() {
    static List list;
    return list;
  }
  static List& Groups() {
    static List list;
    return list;
  }
  static List& CanvasList() {
    static List list;
    return list;
  }
};

}  // namespace detail
}  // namespace engine
