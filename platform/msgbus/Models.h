#pragma once
// The model registry: every live model record in the order of creation.
// First<T>() finds the first registered record that is a T (or derives from one).

#include <cstddef>
#include <memory>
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

  // The same record as a weak handle, which expires when its owner drops it; keep this rather than the
  // pointer. Empty when there is none or no shared_ptr owns it.
  template <class T>
  static std::weak_ptr<T> FirstWeak();

  static std::size_t Count();

 private:
  friend class Model;
  static const std::vector<Model*>& Registered();
  static void Register(Model* model);
  static void Unregister(Model* model);
};

}  // namespace msgbus

#include "msgbus/Model.h"

template <class T>
std::weak_ptr<T> msgbus::Models::FirstWeak() {
  T* model = First<T>();
  if (!model) return {};
  std::shared_ptr<Model> owner = model->weak_from_this().lock();
  if (!owner) return {};
  return std::shared_ptr<T>(owner, model);
}
