#include "msgbus/Model.h"

#include "msgbus/Models.h"

namespace msgbus {

Model::Model() { Models::Register(this); }

// A copy is owned apart from the original, so its weak self starts empty.
Model::Model(const Model&) : std::enable_shared_from_this<Model>() { Models::Register(this); }

Model::~Model() { Models::Unregister(this); }

}  // namespace msgbus
