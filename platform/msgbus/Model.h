#pragma once
// Base of every model record: a record registers itself with Models when it is created and leaves when it
// is destroyed, so any part can reach the first live record of a type without holding it.

#include <memory>

namespace msgbus {

// Records are owned through shared_ptr (a controller binds one), so others can keep a weak handle.
class Model : public std::enable_shared_from_this<Model> {
 public:
  virtual ~Model();

 protected:
  Model();
  // A copy is a record of its own and registers as well.
  Model(const Model&);
  Model& operator=(const Model&) = default;
};

}  // namespace msgbus
