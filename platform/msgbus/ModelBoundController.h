#pragma once
// The untyped face of a model-bound controller, so a bootstrap can bind records generically:
// it finds the controllers among its components and hands each a fresh record of the matching type.

#include <memory>

#include "msgbus/Model.h"

namespace msgbus {

class ModelBoundController {
 public:
  virtual ~ModelBoundController() = default;

  // Binds the record when it is of the controller's model type; otherwise binds nothing and returns false.
  virtual bool BindModel(std::shared_ptr<msgbus::Model> model) = 0;
  // The bound record, or nullptr before binding.
  virtual msgbus::Model* BoundModel() const = 0;

 protected:
  ModelBoundController() = default;
  ModelBoundController(const ModelBoundController&) = default;
  ModelBoundController& operator=(const ModelBoundController&) = default;
};

}  // namespace msgbus
