/*
 * Parses JSON text and moves data between JSON objects and registered records, using the field
 * tables of a class and its bases. For a record, the codecs first resolve the class from the
 * object's leading type tag and then read the members into an instance of it; field readers may
 * come back here for nested records. The read context carries the options, the registry, the path
 * to the current member and the failure, and the first failure ends the read.
 */
#include "json/JsonCodec.h"

#include <algorithm>

#include "json/JsonTypeRegistry.h"

namespace engine::detail {

namespace {

// Collects the parser's message; used only once a parse has failed.
class ParseErrorCollector : public nlohmann::json_sax<OrderedJson> {
 public:
  std::string message;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false stops the parser at the first error; the other events return true so that it
  // gets that far.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    message = error.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (const auto end = message.find("] "); message.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    return false;
  }
};

// Folds ASCII letters only, independent of the locale; the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The field that a member name selects, in this class or a base, with the matching record pointer.
const JsonRecordType::Field* FindField(const JsonRecordType& type, void* record, std::string_view name,
                                       bool caseInsensitive, void*& target) {
  // Moves up together with `level`: a base part may lie at another address than the whole object,
  // and a field must be read through a pointer to the class that declares it.
  void* part = record;
  for (const JsonRecordType* level = &type; level != nullptr; level = level->Base()) {
    if (const auto* field = level->FindExact(name)) {
      target = part;
      return field;
    }
    if (level->Base() != nullptr) part = level->UpcastTo(*level->Base(), part);
  }
  // Folded names are tried only after the whole chain had its chance at an exact match. With "Id"
  // in the class and "id" in its base, the member "id" therefore goes to the base's field.
  if (!caseInsensitive) return nullptr;
  const std::string folded = Fold(name);
  part = record;
  for (const JsonRecordType* level = &type; level != nullptr; level = level->Base()) {
    if (const auto* field = level->FindFolded(folded)) {
      target = part;
      return field;
    }
    if (level->Base() != nullptr) part = level->UpcastTo(*level->Base(), part);
  }
  return nullptr;
}

}  // namespace

bool IsBlankJson(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

bool ParseJsonDocument(std::string_view text, OrderedJson& document, std::string& error) {
  // With exceptions turned off, malformed text gives a discarded value without a message. The text
  // is then parsed a second time just to collect one, so valid input pays for a single parse.
  document = OrderedJson::parse(text.begin(), text.end(), nullptr, false);
  if (!document.is_discarded()) return true;
  ParseErrorCollector collector;
  OrderedJson::sax_parse(text.begin(), text.end(), &collector);
  error = collector.message.empty() ? "malformed JSON" : collector.message;
  return false;
}

const JsonRecordType* FindJsonRecordType(const JsonTypeRegistry& registry, std::type_index type) {
  return registry.Find(type);
}

bool FailUnregisteredJsonType(JsonReadContext& context, const std::type_info& type) {
  return context.Fail(std::string("no record class is registered for C++ type ") + type.name());
}

// Only the first member can be a type tag; without one there, or with tags switched off, the
// declared class is used. Null means that the failure has already been put into the context.
const JsonRecordType* ResolveJsonRecordType(const OrderedJson& object, const JsonRecordType& declared,
                                            JsonReadContext& context) {
  if (!context.Options().honourTypeTags || object.empty()) return &declared;
  const auto first = object.begin();
  if (first.key() != JsonReadContext::kTypeTag) return &declared;
  context.PushMember(JsonReadContext::kTypeTag);
  if (!first.value().is_string()) {
    context.FailType("a class name", first.value());
    return nullptr;
  }
  // "ClassName, Module": only the class name counts.
  std::string_view tag = first.value().get_ref<const std::string&>();
  // Without a comma, find gives npos and the whole tag is the name; "Circle , Shapes" gives
  // "Circle". The view points into the document's string, so nothing is copied for the lookup.
  const std::string_view name = TrimSpaces(tag.substr(0, tag.find(',')));
  const JsonRecordType* type = context.Registry().FindByName(name);
  if (type == nullptr) {
    context.Fail("unknown class '" + std::string(name) + "'");
    return nullptr;
  }
  // Callers convert the created record to the declared class, which is only valid for that class
  // or a subclass of it.
  if (!type->IsA(declared)) {
    context.Fail("class '" + type->Name() + "' is not '" + declared.Name() + "' or one of its subclasses");
    return nullptr;
  }
  context.Pop();
  return type;
}

// Fields without a member in the object keep the value they had. A failure returns at once and
// leaves the fields read so far changed. If two members select the same field, as "id" and "ID"
// can when case is ignored, the later one is read over the earlier.
bool ReadJsonRecordFields(const OrderedJson& object, const JsonRecordType& type, void* record,
                          JsonReadContext& context) {
  const bool tags = context.Options().honourTypeTags;
  const bool caseInsensitive = context.Options().caseInsensitiveMembers;
  bool checkRequired = false;
  for (const JsonRecordType* level = &type; level != nullptr; level = level->Base()) {
    checkRequired = checkRequired || level->HasRequiredFields();
  }
  std::vector<const JsonRecordType::Field*> seen;

  bool first = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    // Matches the rule for resolving the class: a tag further down, or with tags switched off, is
    // looked up like an ordinary member.
    if (first && tags && key == JsonReadContext::kTypeTag) {
      first = false;
      continue;
    }
    first = false;
    void* target = nullptr;
    const JsonRecordType::Field* field = FindField(type, record, key, caseInsensitive, target);
    if (field == nullptr) continue;  // members the record does not declare are skipped
    context.PushMember(key);
    const bool ok = field->read(target, it.value(), context);
    context.Pop();
    if (!ok) return false;
    // A required list or record given as null is as good as missing.
    if (checkRequired && !it.value().is_null()) seen.push_back(field);
  }

  if (checkRequired) {
    for (const JsonRecordType* level = &type; level != nullptr; level = level->Base()) {
      for (const auto& field : level->Fields()) {
        // Fields are compared by address, so `field` has to be a reference to the registered
        // entry; a copy would never be found in `seen`.
        if (field.required && std::find(seen.begin(), seen.end(), &field) == seen.end()) {
          return context.Fail("missing required member \"" + field.name + "\" (null counts as missing)");
        }
      }
    }
  }
  return true;
}

void WriteJsonRecordFields(const JsonRecordType& type, const void* record, OrderedJson& out,
                           const JsonTypeRegistry& registry) {
  // Base fields first, as the classes declare them.
  std::vector<std::pair<const JsonRecordType*, const void*>> levels;
  // Collected from the class up to its root, each with the pointer to its own part of the record,
  // then walked backwards for writing.
  for (const JsonRecordType* level = &type; level != nullptr; level = level->Base()) {
    levels.emplace_back(level, record);
    if (level->Base() != nullptr) record = level->UpcastTo(*level->Base(), record);
  }
  // Makes a record without fields come out as {} instead of null. No type tag is added here.
  out = OrderedJson::object();
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    // If a class repeats a field name of its base, its value replaces the base's but stays at the
    // base's position in the output.
    for (const auto& field : level->first->Fields()) field.write(level->second, out[field.name], registry);
  }
}

}  // namespace engine::detail
