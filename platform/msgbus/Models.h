#pragma once
// The model registry: every live model record in the order of creation.
// First<T>() finds the first registered record that is a T (or derives from one).

#include <cstddef>
#include <vector>

namespace msgbus {

class Model;

class Models {
 public:
  // The first registered record of type T, or nullptr. The record stays owned by whoever created it.
  template <class T>
  static T* First() {
    for (Model* model : Registered()) {
      if (auto* typed = dynamic_cast<T*>(model)) return typed;
    }
    return nullptr;
  }

  static std::size_t Count();

 private:
  friend class Model;
  static const std::vector<Model*>& Registered();
  static void Register(Model* model);
  static void Unregister(Model* model);
};

}  // namespace msgbus
