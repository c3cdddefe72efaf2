#pragma once
// State of one JSON read into registered records: the registry, the reading rules, the JSON path
// of the value being read and the first failure, which ends the read ("$.Images[2].Size: ...").

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonTypeRegistry;

using OrderedJson = nlohmann::ordered_json;

struct JsonReadOptions {
  // A first member named "$type" names the object's class (class name, then optionally a comma and a module).
  bool honourTypeTags = false;
  // Failing an exact match, members are matched to fields without regard to (ASCII) letter case.
  bool caseInsensitiveMembers = false;
};

// The outcome of a read: a record, or an error text. A blank document read by the typed reader
// yields neither (no record, no failure).
template <class T>
struct JsonResult {
  std::shared_ptr<T> value;
  std::string error;

  bool Failed() const { return !error.empty(); }
};

class JsonReadContext {
 public:
  static constexpr std::string_view kTypeTag = "$type";

  JsonReadContext(const JsonTypeRegistry& registry, JsonReadOptions options) : registry_(registry), options_(options) {}

  const JsonTypeRegistry& Registry() const { return registry_; }
  const JsonReadOptions& Options() const { return options_; }

  void PushMember(std::string_view name) { path_.push_back({name, 0, false}); }
  void PushIndex(std::size_t index) { path_.push_back({{}, index, true}); }
  void Pop() { path_.pop_back(); }

  // Records the failure at the current path (the first one wins) and returns false.
  bool Fail(std::string_view what);
  // "expected <expected>, found <JSON type>".
  bool FailType(std::string_view expected, const OrderedJson& found);

  const std::string& Error() const { return error_; }
  std::string Path() const;

 private:
  struct Segment {
    std::string_view member;
    std::size_t index;
    bool isIndex;
  };

  const JsonTypeRegistry& registry_;
  JsonReadOptions options_;
  std::vector<Segment> path_;
  std::string error_;
};

}  // namespace engine
