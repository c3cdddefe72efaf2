/*
 * Keeps raw, non-owning pointers to the live records in one function-local list, which Model's
 * constructors append to and its destructor removes from; erasing preserves creation order, which
 * First relies on.
 */
#include "msgbus/Models.h"

#include <algorithm>

#include "msgbus/Model.h"

namespace msgbus {
namespace {

std::vector<Model*>& Records() {
  static std::vector<Model*> records;
  return records;
}

}  // namespace

std::size_t Models::Count() { return Records().size(); }

const std::vector<Model*>& Models::Registered() { return Records(); }

void Models::Register(Model* model) { Records().push_back(model); }

void Models::Unregister(Model* model) {
  auto& records = Records();
  if (auto it = std::find(records.begin(), records.end(), model); it != records.end()) records.erase(it);
}

}  // namespace msgbus
