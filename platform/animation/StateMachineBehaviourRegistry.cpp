/*
 * Keeps one list of behaviour types for the whole program and builds instances from it by name.
 * Registering replaces an entry of the same name, and Create makes an instance, then sets its
 * fields from JSON, giving up at the first bad one.
 */
#include "animation/StateMachineBehaviourRegistry.h"

#include "engine/SceneLoader.h"

#include <algorithm>

namespace engine {
namespace {

// Being local to the function, the list is built on first use, so types may register during static
// initialisation in any order.
std::vector<BehaviourTypeInfo>& Types() {
  static std::vector<BehaviourTypeInfo> types;
  return types;
}

const BehaviourTypeInfo* Find(std::string_view name) {
  for (const auto& t : Types()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

}  // namespace

void StateMachineBehaviourRegistry::Add(BehaviourTypeInfo info) {
  // Removing the old entry first keeps names unique, so Find has at most one match.
  Unregister(info.name);
  Types().push_back(std::move(info));
}

void StateMachineBehaviourRegistry::Unregister(std::string_view name) {
  auto& types = Types();
  types.erase(std::remove_if(types.begin(), types.end(), [name](const BehaviourTypeInfo& t) { return t.name == name; }),
              types.end());
}

bool StateMachineBehaviourRegistry::Has(std::string_view name) { return Find(name) != nullptr; }

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view name,
                                                                             const nlohmann::json& fields,
                                                                             std::string& error) {
  const BehaviourTypeInfo* type = Find(name);
  if (!type) {
    error = "unknown behaviour type '" + std::string(name) + "'";
    return nullptr;
  }
  auto behaviour = type->create();
  // Fields that the JSON leaves out keep the values the constructor gave them.
  for (const auto& item : fields.items()) {
    auto field = std::find_if(type->fields.begin(), type->fields.end(),
                              [&](const auto& f) { return f.first == item.key(); });
    if (field == type->fields.end()) {
      error = "behaviour '" + type->name + "' has no field '" + item.key() + "'";
      return nullptr;
    }
    // A fresh context for each field keeps its error text apart from the others.
    LoadContext ctx;
    if (!field->second(*behaviour, item.value(), ctx) || ctx.failed()) {
      // The context's message leads with its (empty) file and object names; keep only the fault.
      const std::string& why = ctx.error;
      // For example, "object '': bad value" is cut to "bad value"; a message without this lead is
      // kept whole.
      const std::string lead = "object '': ";
      const size_t at = why.find(lead);
      error = "behaviour '" + type->name + "': field '" + item.key() + "': " +
              (at == std::string::npos ? why : why.substr(at + lead.size()));
      return nullptr;
    }
  }
  return behaviour;
}

}  // namespace engine
