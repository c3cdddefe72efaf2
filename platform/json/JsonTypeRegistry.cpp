/*
 * Stores the record descriptions and finds them by C++ type or by class name. Each sits behind a
 * unique_ptr, so the pointers in both maps and the string views that key byName_ stay valid while
 * types_ grows.
 */
#include "json/JsonTypeRegistry.h"

#include "engine/Log.h"

namespace engine {

void detail::ReportMissingJsonBase(const std::string& name) {
  Log::Error("JsonTypeRegistry::Register(): the base class of " + name + " is not registered");
}

const JsonRecordType* JsonTypeRegistry::Find(std::type_index type) const {
  const auto found = byType_.find(type);
  return found == byType_.end() ? nullptr : found->second;
}

const JsonRecordType* JsonTypeRegistry::FindByName(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

JsonRecordType& JsonTypeRegistry::Add(std::string name, std::type_index type, std::shared_ptr<void> (*create)()) {
  JsonRecordType* record = nullptr;
  if (const auto found = byType_.find(type); found != byType_.end()) {
    record = found->second;
    // The key is a view of the record's own name, so the entry must go before that name is
    // replaced. An entry that belongs to another class is left alone.
    if (const auto named = byName_.find(record->Name()); named != byName_.end() && named->second == record) {
      byName_.erase(named);
    }
    // Reusing the object keeps the base_ pointers of its subclasses valid.
    record->Reset();
    record->name_ = std::move(name);
  } else {
    types_.push_back(std::make_unique<JsonRecordType>(std::move(name), type));
    record = types_.back().get();
    byType_.emplace(type, record);
  }
  record->create_ = create;
  if (!byName_.emplace(record->Name(), record).second) {
    Log::Error("JsonTypeRegistry::Register(): the class name " + record->Name() + " is already taken");
  }
  return *record;
}

}  // namespace engine
