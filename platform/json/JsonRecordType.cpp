/*
 * Walks the base chain of a record class and looks up the class's own fields by name. AddField
 * fills the field list and both name indexes together; the indexes hold positions, not pointers,
 * so they stay valid when the list grows.
 */
#include "json/JsonRecordType.h"

namespace engine {

namespace {

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

bool JsonRecordType::IsA(const JsonRecordType& other) const {
  for (const JsonRecordType* type = this; type != nullptr; type = type->base_) {
    if (type == &other) return true;
  }
  return false;
}

// Each step applies one class's own cast, because a base part may lie at another address than the
// whole record. A target that is not on the chain goes undetected: the walk then ends at the
// topmost base part.
void* JsonRecordType::UpcastTo(const JsonRecordType& target, void* record) const {
  const JsonRecordType* type = this;
  while (type != nullptr && type != &target) {
    record = type->toBase_(record);
    type = type->base_;
  }
  return record;
}

const void* JsonRecordType::UpcastTo(const JsonRecordType& target, const void* record) const {
  const JsonRecordType* type = this;
  while (type != nullptr && type != &target) {
    record = type->toBaseConst_(record);
    type = type->base_;
  }
  return record;
}

const JsonRecordType::Field* JsonRecordType::FindExact(std::string_view name) const {
  const auto found = exact_.find(name);
  return found == exact_.end() ? nullptr : &fields_[found->second];
}

const JsonRecordType::Field* JsonRecordType::FindFolded(std::string_view folded) const {
  const auto found = folded_.find(folded);
  return found == folded_.end() ? nullptr : &fields_[found->second];
}

void JsonRecordType::AddField(Field field) {
  // Taken before the push, so it is the position the field will get. For a repeated name, emplace
  // keeps the first position.
  const size_t index = fields_.size();
  hasRequired_ = hasRequired_ || field.required;
  exact_.emplace(field.name, index);
  // Two fields differing only in case: the first declared one takes the case-insensitive matches.
  folded_.emplace(Fold(field.name), index);
  fields_.push_back(std::move(field));
}

// Name, type and creator stay; JsonTypeRegistry::Add replaces the name and creator afterwards.
void JsonRecordType::Reset() {
  base_ = nullptr;
  toBase_ = nullptr;
  toBaseConst_ = nullptr;
  fields_.clear();
  exact_.clear();
  folded_.clear();
  hasRequired_ = false;
}

}  // namespace engine
