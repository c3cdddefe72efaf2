// dataset validate: reads a catalogue data set as the app does and lists every problem (JSON path and
// what is wrong) and every warning (image names the app will not fetch, short sizes, duplicates).

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ToolCommand.h"
#include "data/DataSetParser.h"
#include "data/PathUtils.h"
#include "engine/DateTime.h"
#include "engine/FileUtil.h"

namespace {

using Json = nlohmann::ordered_json;

// One line of the report: a JSON path such as $.Images[2].Size and what is wrong there.
struct Finding {
  std::string path;
  std::string message;
};

// Walks the document by the data-set rules to find every problem, not only the first one the reader stops at.
class DataSetChecker {
 public:
  std::vector<Finding> problems;
  std::vector<Finding> warnings;

  // Fills problems and warnings from the root down. A wrong type at one level ends the walk of
  // that branch, because the checks below it need an object or array to look into.
  void Check(const Json& root) {
    if (!root.is_object()) return Problem("$", std::string("expected an object, found ") + root.type_name());
    if (const Json* stamp = Member(root, "VersionTimestamp")) {
      // The type test must come first: get<std::string>() throws on a value that is not a string.
      if (!stamp->is_string() || !engine::DateTime::ParseIso8601(stamp->get<std::string>())) {
        Problem("$.VersionTimestamp", "expected an ISO 8601 date-time, found " + stamp->dump());
      }
    } else {
      Warning("$", "no \"VersionTimestamp\": the data set counts as older than any stamped one");
    }
    const Json* images = Member(root, "Images");
    if (!images || images->is_null()) return Problem("$", "required member \"Images\" is missing or null");
    if (!images->is_array()) return Problem("$.Images", std::string("expected an array, found ") + images->type_name());
    // Maps an image name to the path of the first page that uses it; shared by all CheckImage
    // calls of this walk so that repeats can be found.
    std::map<std::string, std::string> firstPathOfImage;
    for (size_t i = 0; i < images->size(); ++i) CheckImage((*images)[i], "$.Images[" + std::to_string(i) + "]", firstPathOfImage);
  }

 private:
  static std::string Lower(std::string text) {
    // tolower needs a value in the unsigned char range; a negative char would be undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }
  // Exact match first, then regardless of case, as the app's reader matches members.
  static const Json* Member(const Json& object, const std::string& name) {
    // With both "image" and "Image" present, a lookup of "Image" takes the exact one. The result
    // points into the document, so it is valid while the document lives unchanged.
    if (auto it = object.find(name); it != object.end()) return &*it;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (Lower(it.key()) == Lower(name)) return &*it;
    }
    return nullptr;
  }
  void Problem(const std::string& path, const std::string& message) { problems.push_back({path, message}); }
  void Warning(const std::string& path, const std::string& message) { warnings.push_back({path, message}); }

  void CheckString(const Json& object, const std::string& member, const std::string& path) {
    const Json* value = Member(object, member);
    // A missing or null member passes; just a value of another type is a problem.
    if (value && !value->is_null() && !value->is_string()) {
      Problem(path + "." + member, std::string("expected a string, found ") + value->type_name());
    }
  }
  // Returns how many numbers the list holds, or -1 when it is missing or wrong.
  int CheckNumbers(const Json& object, const std::string& member, const std::string& path) {
    const Json* value = Member(object, member);
    if (!value || value->is_null()) return -1;
    if (!value->is_array()) {
      Problem(path + "." + member, std::string("expected an array, found ") + value->type_name());
      return -1;
    }
    // Stops at the first element that is not a number, so one bad list gives one problem rather
    // than a run of them.
    for (size_t i = 0; i < value->size(); ++i) {
      if (!(*value)[i].is_number()) {
        Problem(path + "." + member + "[" + std::to_string(i) + "]", std::string("expected a number, found ") + (*value)[i].type_name());
        return -1;
      }
    }
    return static_cast<int>(value->size());
  }

  // A null page is a warning and a page of another type is a problem; both end the check of this
  // page, while Check goes on with the next one.
  void CheckImage(const Json& image, const std::string& path, std::map<std::string, std::string>& firstPathOfImage) {
    if (image.is_null()) return Warning(path, "null page: it stands for a page with no image");
    if (!image.is_object()) return Problem(path, std::string("expected an object, found ") + image.type_name());
    CheckString(image, "Image", path);
    CheckString(image, "Name", path);
    if (const Json* file = Member(image, "Image"); file && file->is_string()) {
      const std::string name = file->get<std::string>();
      if (!PathUtils::IsPlainFileName(name)) {
        Warning(path + ".Image", "\"" + name + "\" is not a plain file name; the app never fetches or stores it");
      } else if (auto [it, added] = firstPathOfImage.emplace(name, path); !added) {
        Warning(path + ".Image", "\"" + name + "\" is also the image of " + it->second + "; it is fetched and stored once");
      }
    } else if (!Member(image, "Image")) {
      Warning(path, "no \"Image\": the page cannot be tracked");
    }
    const int size = CheckNumbers(image, "Size", path);
    // CheckNumbers gives -1 for no usable list, so this covers lists of 0 or 1 numbers. The next
    // line warns of a missing member; a wrong type was already reported as a problem.
    if (size >= 0 && size < 2) Warning(path + ".Size", "fewer than two numbers (width, height)");
    if (size == -1 && !Member(image, "Size")) Warning(path, "no \"Size\": fewer than two numbers (width, height)");
    const Json* actions = Member(image, "Action");
    // A page without actions is valid and gets no message.
    if (!actions || actions->is_null()) return;
    if (!actions->is_array()) return Problem(path + ".Action", std::string("expected an array, found ") + actions->type_name());
    for (size_t i = 0; i < actions->size(); ++i) CheckAction((*actions)[i], path + ".Action[" + std::to_string(i) + "]");
  }

  // Works out the kind of the action from its "$type" tag, then checks the members that kind uses.
  // The base kind is the starting value, so an action without a usable tag ends up as a button
  // that does nothing.
  void CheckAction(const Json& action, const std::string& path) {
    if (action.is_null()) return Warning(path, "null action: the button has no action");
    if (!action.is_object()) return Problem(path, std::string("expected an object, found ") + action.type_name());
    std::string kind = "ImageTargetBaseActionData";
    // The position of "$type" matters, and ordered_json keeps members in file order. The default
    // nlohmann::json sorts its keys, which would hide a misplaced tag.
    const auto first = action.begin();
    if (first != action.end() && first.key() == "$type") {
      if (!first->is_string()) return Problem(path + ".$type", std::string("expected a string, found ") + first->type_name());
      const std::string tag = first->get<std::string>();
      // Keeps the class name before the comma: "ImageTargetVideoActionData , X" becomes
      // "ImageTargetVideoActionData " and the next line drops the trailing space. Without a comma,
      // find gives npos and the whole tag is kept.
      kind = tag.substr(0, tag.find(','));
      // For a name made of spaces alone, npos + 1 wraps to 0 and the whole string is erased.
      kind.erase(kind.find_last_not_of(' ') + 1);
      static const char* kKnown[] = {"ImageTargetBaseActionData", "ImageTargetVideoActionData", "ImageTargetAppActionData",
                                     "ImageTargetModelActionData"};
      if (std::find(std::begin(kKnown), std::end(kKnown), kind) == std::end(kKnown)) {
        return Problem(path + ".$type", "unknown record class '" + kind + "'; the whole data set is unreadable");
      }
    } else if (action.contains("$type")) {
      Warning(path + ".$type", "not the first member, so it is not honoured: the button has no kind");
    }
    if (kind == "ImageTargetBaseActionData") Warning(path, "action without a kind: its button does nothing");
    CheckString(action, "Id", path);
    if (kind == "ImageTargetVideoActionData") {
      // Unlike the string and number members, a null here is a problem, since null is not a
      // boolean.
      if (const Json* mapped = Member(action, "Mapped"); mapped && !mapped->is_boolean()) {
        Problem(path + ".Mapped", std::string("expected a boolean, found ") + mapped->type_name());
      }
    }
    const int position = CheckNumbers(action, "RelPosition", path);
    if (position >= 0 && position < 2) Warning(path + ".RelPosition", "fewer than two numbers (horizontal, vertical)");
  }
};

class DatasetCommand : public ToolCommand {
 public:
  std::string Name() const override { return "dataset"; }
  std::string Description() const override { return "check catalogue data sets"; }

  void Setup(CLI::App& c) override {
    // Exactly one nested subcommand must be given, so a bare "dataset" is refused by CLI11 before
    // Run.
    c.require_subcommand(1);
    CLI::App* validate = c.add_subcommand("validate", "read a data set as the app does and list its problems and warnings");
    validate->add_option("file", file_, "data-set JSON file")->required();
    // The flag belongs to the nested command, so it is written after validate.
    AddJsonFlag(*validate);
  }

  // Reads the text twice: DataSetParser gives the verdict, and DataSetChecker walks a separate
  // JSON tree to list the details. The two results are then merged into one report.
  int Run() override {
    std::string text;
    std::string error;
    if (!engine::ReadTextFile(file_, text, &error)) return Fail(error, 1);

    DataSetChecker checker;
    const auto parsed = DataSetParser::Parse(text);
    // With exceptions off, a syntax error yields a discarded value. The walk is then skipped and
    // the reader's error stands alone.
    Json document = Json::parse(text, nullptr, false);
    if (!document.is_discarded() && !document.is_null()) checker.Check(document);
    if (parsed.Failed()) {
      // The reader's own verdict always shows, even where the walk found nothing.
      const auto split = parsed.error.rfind('$', 0) == 0 ? parsed.error.find(": ") : std::string::npos;
      Finding reader = split == std::string::npos ? Finding{"$", parsed.error}
                                                  : Finding{parsed.error.substr(0, split), parsed.error.substr(split + 2)};
      // Problems are compared by path alone, because the two sides may word the same fault
      // differently. An error at a new path goes to the front of the list.
      const bool known = std::any_of(checker.problems.begin(), checker.problems.end(),
                                     [&](const Finding& f) { return f.path == reader.path; });
      if (!known) checker.problems.insert(checker.problems.begin(), reader);
    } else if (!parsed.value) {
      checker.problems.push_back({"$", "the document is empty"});
    }
    // The cast is needed because char may be signed, and a signed byte never reaches 0x80. any_of
    // gives one warning however many such bytes there are.
    if (std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
      checker.warnings.push_back({"$", "characters outside ASCII; write them as \\u escapes"});
    }

    // The reader alone decides "ok" and the exit code. A problem found just by the walk is listed
    // but does not change them.
    const bool accepted = !parsed.Failed() && parsed.value;
    size_t actions = 0;
    if (accepted) {
      // A page whose Action is not set counts as 0.
      for (const auto& image : parsed.value->Images) actions += image.Action ? image.Action->size() : 0;
    }
    if (json_) {
      auto findings = [](const std::vector<Finding>& list) {
        Json out = Json::array();
        for (const auto& f : list) out.push_back({{"path", f.path}, {"message", f.message}});
        return out;
      };
      Json doc = {{"ok", accepted}, {"file", file_}, {"problems", findings(checker.problems)}, {"warnings", findings(checker.warnings)}};
      // These members exist just for an accepted file, since they are read from the parsed value;
      // consumers should test "ok" first.
      if (accepted) {
        doc["pages"] = parsed.value->Images.size();
        doc["actions"] = actions;
        doc["versionTimestamp"] = parsed.value->VersionTimestamp.ToIso8601();
      }
      std::cout << doc.dump(2) << std::endl;
    } else {
      for (const auto& f : checker.problems) std::cout << file_ << ": error: " << f.path << ": " << f.message << "\n";
      for (const auto& f : checker.warnings) std::cout << file_ << ": warning: " << f.path << ": " << f.message << "\n";
      if (accepted) {
        std::cout << file_ << ": ok: " << parsed.value->Images.size() << " pages, " << actions << " actions, stamp "
                  << parsed.value->VersionTimestamp.ToIso8601() << "\n";
      } else {
        std::cout << file_ << ": the app cannot read this data set\n";
      }
      std::cout.flush();
    }
    return accepted ? 0 : 1;
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeDatasetCommand() { return std::make_unique<DatasetCommand>(); }
