#include "msgbus/Model.h"

#include "msgbus/Models.h"

namespace msgbus {

Model::Model() { Models::Register(this); }

Model::Model(const Model&) { Models::Register(this); }

Model::~Model() { Models::Unregister(this); }

}  // namespace msgbus
