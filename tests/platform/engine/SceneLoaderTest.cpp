/*
 * Checks how JSON scenes and templates become live objects, and how bad data is refused. For
 * scenes, the fixture serves its text member under the name T, so a test assigns the JSON and then
 * loads T. Templates are read from files that the tests write to a temporary directory, and are
 * copied under a parent object. Good input is checked through the built components and their
 * references. Bad input must give one error line naming the place of the fault, and must leave the
 * earlier scene or the parent as it was.
 */
#include "EngineTestSupport.h"

#include "engine/FieldCodec.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/EngineTypes.h"
#include "ui/UIWidgets.h"

#include <filesystem>
#include <fstream>

namespace {

// Offers one field for each kind of value the tests need: an object reference, a component
// reference, a list of references, an integer and a vector.
class Holder : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;
  engine::Ref<engine::Text> label;
  std::vector<engine::Ref<engine::Toggle>> toggles;
  int count = 0;
  glm::vec2 rel{0.0f};
  // The names given here are the keys a scene file uses, and they also appear in the error lines.
  static void Reflect(engine::TypeBuilder<Holder>& t) {
    t.Field("target", &Holder::target).Field("label", &Holder::label).Field("toggles", &Holder::toggles)
        .Field("count", &Holder::count).Field("rel", &Holder::rel);
  }
};

// Removes its object as soon as it wakes.
class SelfRemoving : public engine::Component {
 protected:
  void Awake() override { engine::SceneObject::DestroyImmediate(&gameObject()); }
};

class SceneLoaderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    // The loader finds component types by these names, so they must be registered before a scene
    // that uses them is loaded.
    engine::TypeRegistry::Register<Holder>("Holder");
    engine::TypeRegistry::Register<SelfRemoving>("SelfRemoving");
    // The lambda reads the member when a scene is loaded, not when the provider is added. That
    // lets a test load different contents under the same name by assigning text again.
    engine::SceneManager::AddSourceProvider([this](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != "T") return std::nullopt;
      // This path is what the error lines begin with, as the expected fragments show.
      return engine::SceneSource{"scenes/T.scene.json", text};
    });
  }
  std::string text;
};

TEST_F(SceneLoaderTest, BuildsObjectsComponentsAndReferences) {
  // Root's Holder refers to ids that appear further down in the text, so a reference may point
  // forward. The toggles entries name just an object; the component to take from it follows from
  // the field's type.
  text = R"({"objects": [
    {"name": "Root", "id": "root", "position": [1, 2, 3], "euler": [0, 90, 0], "components": [
      {"type": "Holder", "target": {"object": "child"}, "label": {"object": "child", "component": "Text"},
       "toggles": [{"object": "t1"}, {"object": "t2"}], "count": 7, "rel": [0.25, 0.5]}],
     "children": [
      {"name": "Child", "id": "child", "active": false, "rect": {"size": [100, 50]},
       "components": [{"type": "Text", "text": "hello"}]},
      {"name": "T1", "id": "t1", "components": [{"type": "Toggle", "isOn": true}]},
      {"name": "T2", "id": "t2", "components": [{"type": "Toggle"}]},
      {"name": "Frame", "components": [{"type": "Image", "imageType": 1, "border": [4, 5, 6, 7]}]}]}]})";
  engine::Scene* scene = engine::SceneManager::LoadSceneNow("T", engine::LoadSceneMode::Single);
  ASSERT_NE(scene, nullptr);
  auto* root = engine::SceneObject::Find("Root");
  ASSERT_NE(root, nullptr);
  auto* holder = root->GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->target->name(), "Child");
  EXPECT_EQ(holder->label->text, "hello");
  ASSERT_EQ(holder->toggles.size(), 2u);
  EXPECT_TRUE(holder->toggles[0]->isOn());
  EXPECT_EQ(holder->count, 7);
  EXPECT_FLOAT_EQ(holder->rel.y, 0.5f);
  // The child is inactive, yet the reference to it was still resolved.
  EXPECT_FALSE(holder->target->activeSelf());
  EXPECT_FLOAT_EQ(holder->target->rectTransform()->rectSize().x, 100.0f);
  // A yaw of 90 degrees turns the forward axis from +z to +x. The tolerance absorbs the rounding
  // of the rotation.
  EXPECT_NEAR(root->transform().forward().x, 1.0f, 1e-5f);
  auto* frame = engine::SceneObject::Find("Frame")->GetComponent<engine::Image>();
  EXPECT_EQ(frame->type, engine::Image::Type::Sliced);
  // The four border numbers fill x, y, z and w in order, so w is the last one, 7.
  EXPECT_FLOAT_EQ(frame->border.w, 7.0f);
}

// Shared by the scene test and the template test: the text is a whole scene in the first and a
// single root object in the second.
struct BadCase {
  const char* label;
  const char* text;
  const char* expected;  // fragment of the one error line
};

TEST_F(SceneLoaderTest, BadDataIsRefusedWithOneLineNamingFileObjectAndField) {
  // The range cases use numbers that are valid JSON but too big for the field. 1e39 fits a double
  // but exceeds the float maximum of about 3.4e38; 4294967296 is 2^32, which would become 0 if cut
  // to 32 bits; -3000000000 lies below the 32-bit minimum of -2147483648. In "wrong component" the
  // object exists but has no Text, which is a different error from a dangling id.
  const BadCase cases[] = {
      {"invalid json", R"({"objects": [)", "scenes/T.scene.json: invalid JSON"},
      {"unknown type", R"({"objects": [{"name": "Root", "components": [{"type": "Nope"}]}]})",
       "scenes/T.scene.json: object 'Root': unknown component type 'Nope'"},
      {"unknown field", R"({"objects": [{"name": "Root", "components": [{"type": "Text", "txt": "x"}]}]})",
       "object 'Root': field 'txt': unknown field of Text"},
      {"wrong type", R"({"objects": [{"name": "Root", "components": [{"type": "Holder", "count": "7"}]}]})",
       "object 'Root': field 'count': expected an integer"},
      {"dangling", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": {"object": "zz"}}]}]})",
       "object 'A': field 'target': dangling reference to 'zz'"},
      {"wrong component", R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Holder", "label": {"object": "a"}}]}]})",
       "object 'A': field 'label': object 'A' has no component"},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "object 'A': field 'colour': unknown key"},
      {"number beyond float", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "rel": [1e39, 0]}]}]})",
       "object 'A': field 'rel': number out of range"},
      {"integer beyond int", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 4294967296}]}]})",
       "object 'A': field 'count': integer out of range"},
      {"layer beyond int", R"({"objects": [{"name": "A", "layer": -3000000000}]})", "object 'A': field 'layer': integer out of range"},
      {"missing asset", R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": {"asset": "nope.png"}}]}]})",
       "field 'sprite': missing asset 'nope.png'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    log_.Clear();
    text = c.text;
    // The asynchronous load reports failure through the operation's error text, so the test reads
    // the fault there and separately counts the lines in the log.
    auto op = engine::SceneManager::LoadSceneAsync("T");
    Frames(2);
    ASSERT_TRUE(op->isDone);
    EXPECT_NE(op->error.find(c.expected), std::string::npos) << op->error;
    const auto lines = log_.Lines();
    // Exactly one line: a fault must not set off follow-up errors. The assertion also guards the
    // index below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("T"), nullptr);
    // Most cases name their object A, so finding it would mean that part of the refused scene had
    // been built.
    EXPECT_EQ(engine::SceneObject::Find("A"), nullptr);
  }
}

TEST_F(SceneLoaderTest, ARefusedSceneLeavesTheCurrentSceneRunning) {
  text = R"({"objects": [{"name": "Keep"}]})";
  ASSERT_NE(engine::SceneManager::LoadSceneNow("T", engine::LoadSceneMode::Single), nullptr);
  // The same scene name now delivers bad contents. The loader has to find the fault before it
  // gives up the running scene, or Keep would be gone.
  text = R"({"objects": [{"name": "Root", "components": [{"type": "Nope"}]}]})";
  auto op = engine::SceneManager::LoadSceneAsync("T");
  Frames(2);
  EXPECT_FALSE(op->error.empty());
  EXPECT_NE(engine::SceneObject::Find("Keep"), nullptr);
}

TEST_F(SceneLoaderTest, TemplatesInstantiateFreshCopies) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-tpl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "templates");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Load reads it.
  std::ofstream(dir / "templates" / "Item.json") << R"({"name": "Item", "id": "me", "components": [
      {"type": "Holder", "target": {"object": "me"}}]})";
  std::string error;
  auto tpl = engine::Template::Load("templates/Item.json", error, dir.string());
  ASSERT_TRUE(tpl) << error;
  auto* parent = engine::SceneObject::Create("Parent");
  auto* a = tpl->Instantiate(parent);
  auto* b = tpl->Instantiate(parent);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // The id "me" is resolved anew for each copy, so a's reference leads to a and b's to b, not to
  // the first object that had the id.
  EXPECT_EQ(a->GetComponent<Holder>()->target.Get(), a);
  EXPECT_EQ(b->GetComponent<Holder>()->target.Get(), b);
  // A copy that removes itself as it wakes is no copy; the parent keeps what it had.
  std::ofstream(dir / "templates" / "Gone.json") << R"({"name": "Gone", "components": [{"type": "SelfRemoving"}]})";
  auto gone = engine::Template::Load("templates/Gone.json", error, dir.string());
  ASSERT_TRUE(gone) << error;
  // The object is destroyed during its own Awake, inside Instantiate, so there is nothing left to
  // return and the caller gets null.
  EXPECT_EQ(gone->Instantiate(parent), nullptr);
  // The two children are a and b from above; the vanished copy has left no entry behind.
  EXPECT_EQ(parent->children().size(), 2u);
  std::filesystem::remove_all(dir);
}

// A template is checked once and kept; a bad one fails every copy with the one line a reader meets first
// (a field value before a later object's fault), and leaves nothing of the copy behind.
TEST_F(SceneLoaderTest, ABadTemplateFailsEveryCopyWithTheSameLine) {
  // In "value before a later fault" both the count and the child's unknown key are wrong, and the
  // count wins because it comes first in the text. "fault in a later child" shows that the whole
  // tree is examined, not just the root. An object without a name is shown as '?' in its error
  // line.
  const BadCase cases[] = {
      {"unknown type", R"({"name": "A", "components": [{"type": "Nope"}]})", "object 'A': unknown component type 'Nope'"},
      {"wrong field value", R"({"name": "A", "components": [{"type": "Holder", "count": "7"}]})",
       "object 'A': field 'count': expected an integer"},
      {"value before a later fault",
       R"({"name": "A", "components": [{"type": "Holder", "count": "7"}], "children": [{"name": "B", "colour": 1}]})",
       "object 'A': field 'count': expected an integer"},
      {"fault in a later child",
       R"({"name": "A", "children": [{"name": "B"}, {"name": "C", "components": [{"type": "Text", "txt": 1}]}]})",
       "object 'C': field 'txt': unknown field of Text"},
      {"enabled not a flag", R"({"name": "A", "components": [{"type": "Text", "enabled": 1}]})",
       "object 'A': field 'enabled': expected a boolean"},
      {"children not a list", R"({"name": "A", "components": [{"type": "Text"}], "children": 3})",
       "object 'A': field 'children': expected an array"},
      {"rect key", R"({"name": "A", "rect": {"width": 3}})", "object 'A': field 'rect': unknown key 'width'"},
      {"id twice", R"({"name": "A", "id": "x", "children": [{"name": "B", "id": "x"}]})",
       "object 'B': field 'id': id 'x' is used twice"},
      {"dangling", R"({"name": "A", "components": [{"type": "Holder", "target": {"object": "zz"}}]})",
       "object 'A': field 'target': dangling reference to 'zz'"},
      {"no name", R"({"name": "A", "children": [{"id": "b"}]})", "object '?': an object needs a \"name\""},
  };
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-badtpl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "templates");
  auto* parent = engine::SceneObject::Create("Parent");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case overwrites the same file, so it can pass only if Load reads the contents afresh.
    std::ofstream(dir / "templates" / "Bad.json") << c.text;
    std::string error;
    auto tpl = engine::Template::Load("templates/Bad.json", error, dir.string());
    // Loading succeeds even for these texts; the fault comes out when a copy is made.
    ASSERT_TRUE(tpl) << error;
    // The second round shows that a later copy is refused just like the first, with the line
    // logged again. The log is cleared each time so that the lines are counted per copy.
    for (int copy = 0; copy < 2; ++copy) {
      log_.Clear();
      EXPECT_EQ(tpl->Instantiate(parent), nullptr);
      const auto lines = log_.Lines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
      EXPECT_NE(lines[0].text.find("templates/Bad.json: " + std::string(c.expected)), std::string::npos) << lines[0].text;
      EXPECT_TRUE(parent->children().empty());
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(SceneLoaderTest, DeepNestingIsRefusedBeforeItExhaustsTheStack) {
  // Wraps one Leaf in the given number of N objects, then closes each level and finally the outer
  // list. nested(1) yields {"objects": [{"name": "N", "children": [{"name": "Leaf"}]}]}.
  auto nested = [](int depth) {
    std::string t = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) t += R"({"name": "N", "children": [)";
    t += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) t += "]}";
    return t + "]}";
  };
  // 100 wrappers put the leaf on level 101, well within the limit of 256 that the error text below
  // states.
  text = nested(100);
  std::string error;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("T", engine::LoadSceneMode::Single, &error), nullptr) << error;
  EXPECT_NE(engine::SceneObject::Find("Leaf"), nullptr);
  // Recursing once per level through 50000 levels could overflow the stack, so the load has to end
  // with an ordinary error at the depth limit.
  text = nested(50000);
  EXPECT_EQ(engine::SceneManager::LoadSceneNow("T", engine::LoadSceneMode::Single, &error), nullptr);
  EXPECT_NE(error.find("object 'N': field 'children': objects nested more than 256 deep"), std::string::npos) << error;
  EXPECT_NE(engine::SceneObject::Find("Leaf"), nullptr);  // the scene before stays
}

}  // namespace
