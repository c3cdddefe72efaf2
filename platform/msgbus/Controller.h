#pragma once
// A controller bound to one model record: Bind(model) stores the record and then runs Initialize().
// App controllers derive from engine::Component and from Controller<TheirModel>.

#include <memory>
#include <type_traits>
#include <utility>

#include "msgbus/Model.h"
#include "msgbus/ModelBoundController.h"

namespace msgbus {

template <class TModel>
class Controller : public ModelBoundController {
 public:
  using ModelType = TModel;

  void Bind(std::shared_ptr<TModel> model) {
    static_assert(std::is_base_of_v<msgbus::Model, TModel>, "a controller's model must be a msgbus::Model");
    model_ = std::move(model);
    Initialize();
  }

  bool BindModel(std::shared_ptr<msgbus::Model> model) override {
    auto typed = std::dynamic_pointer_cast<TModel>(std::move(model));
    if (!typed) return false;
    Bind(std::move(typed));
    return true;
  }

  msgbus::Model* BoundModel() const override { return model_.get(); }

  const std::shared_ptr<TModel>& Model() const { return model_; }

 protected:
  // The controller's own initialisation, run right after each binding.
  virtual void Initialize() {}

 private:
  std::shared_ptr<TModel> model_;
};

}  // namespace msgbus
