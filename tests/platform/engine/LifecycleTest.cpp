/*
 * Checks when component hooks, scene changes and destruction take effect. Components append
 * "id.Hook" strings to one shared list, and the tests compare that list after direct calls and
 * after stepped frames, which shows what happens at once and what waits for a frame. The fixture
 * clears the list before each test, and some tests clear it again midway to isolate one stretch.
 * The scene tests register a provider that returns JSON for the names it knows, start an
 * asynchronous operation, and step a frame before reading its result.
 */
#include "EngineTestSupport.h"

#include "engine/Component.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

class Recorder : public engine::Component {
 public:
  // Read when a hook runs, so a change renames later entries and leaves earlier ones as they were.
  std::string id = "r";

 protected:
  void Awake() override { calls.push_back(id + ".Awake"); }
  void OnEnable() override { calls.push_back(id + ".OnEnable"); }
  void Start() override { calls.push_back(id + ".Start"); }
  void Update() override { calls.push_back(id + ".Update"); }
  void LateUpdate() override { calls.push_back(id + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(id + ".OnDestroy"); }
  void OnApplicationPause(bool paused) override { calls.push_back(id + (paused ? ".Pause" : ".Resume")); }
};

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    calls.clear();
  }
};

TEST_F(LifecycleTest, HooksRunInOrderAcrossFrames) {
  auto* object = engine::SceneObject::Create("A");
  object->AddComponent<Recorder>();
  // Adding to an active object wakes and enables the component inside AddComponent; Start waits
  // for the next frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  calls.clear();
  engine::Application::Pause();
  engine::Application::Resume();
  object->SetActive(false);
  // A frame spent inactive must add no entry. Turning the object on again gives OnEnable but no
  // second Awake or Start.
  Frames(1);
  object->SetActive(true);
  engine::SceneObject::Destroy(object);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Pause", "r.Resume", "r.OnDisable", "r.OnEnable"}));
  Frames(1);  // destruction happens at the end of the frame, after this frame's hooks
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Pause", "r.Resume", "r.OnDisable", "r.OnEnable", "r.Update",
                                             "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

// Adds a recorder to another object from its own Start.
class Spawner : public engine::Component {
 protected:
  void Start() override {
    calls.push_back("spawner.Start");
    // This runs in the middle of a frame, so the new recorder wakes at once but gets its Start,
    // and with it its updates, in the next frame.
    engine::SceneObject::Create("Spawned")->AddComponent<Recorder>()->id = "late";
  }
};

TEST_F(LifecycleTest, AComponentAddedDuringAnotherStartStartsBeforeItsFirstUpdate) {
  engine::SceneObject::Create("S")->AddComponent<Spawner>();
  Frames(1);
  // The recorder's id is set after AddComponent returns, so its first two hooks carry the default.
  EXPECT_EQ(calls, (std::vector<std::string>{"spawner.Start", "r.Awake", "r.OnEnable"})) << "no Update before Start";
  calls.clear();
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationAndRefsExpire) {
  auto* parent = engine::SceneObject::Create("Parent");
  // The parent is off before the child exists, so the child is inactive in the hierarchy and
  // AddComponent runs no hook, not even Awake.
  parent->SetActive(false);
  auto* child = engine::SceneObject::Create("Child", parent);
  engine::Ref<Recorder> ref(child->AddComponent<Recorder>());
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  EXPECT_TRUE(ref);
  // Destroying the parent takes the child and its component along at once; the Ref then reads as
  // empty instead of dangling.
  engine::SceneObject::DestroyImmediate(parent);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifecycleTest, DisabledComponentAwakesButIsNotEnabled) {
  auto* object = engine::SceneObject::Create("A");
  object->SetActive(false);
  auto* r = object->AddComponent<Recorder>();
  // Disabled before its first wake, so the later activation runs Awake alone and the frame adds
  // neither Start nor Update.
  r->SetEnabled(false);
  object->SetActive(true);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake"}));
  r->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, SurvivingObjectKeepsLivingWhenASingleLoadReplacesTheScene) {
  engine::SceneManager::CreateScene("Boot");
  auto* keep = engine::SceneObject::Create("Keep");
  keep->AddComponent<Recorder>()->id = "keep";
  // Keep is taken out of reach of the coming load, while Gone stays in Boot as the contrast.
  engine::SceneManager::DontDestroyOnLoad(keep);
  auto* gone = engine::SceneObject::Create("Gone");
  gone->AddComponent<Recorder>()->id = "gone";
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    // An empty optional says that this provider has no scene of that name.
    if (name != "Next") return std::nullopt;
    return engine::SceneSource{"Next.scene.json", R"({"objects": [{"name": "Fresh"}]})"};
  });
  calls.clear();
  auto op = engine::SceneManager::LoadSceneAsync("Next");
  // The call itself never completes the load; the next frame does.
  EXPECT_FALSE(op->isDone);
  Frames(1);
  ASSERT_TRUE(op->isDone);
  EXPECT_TRUE(op->error.empty());
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Next");
  EXPECT_NE(engine::SceneObject::Find("Keep"), nullptr);
  EXPECT_NE(engine::SceneObject::Find("Fresh"), nullptr);
  EXPECT_EQ(engine::SceneObject::Find("Gone"), nullptr);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "gone.OnDestroy"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "keep.OnDestroy"), 0);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, AdditiveScenesLoadBesideTheActiveOneAndUnloadOnTheirOwn) {
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != "Main" && name != "Extra") return std::nullopt;
    // The raw strings are joined around the name: "Main" gives {"objects": [{"name":
    // "MainRoot"}]}.
    return engine::SceneSource{name + ".scene.json", R"({"objects": [{"name": ")" + name + R"(Root"}]})"};
  });
  auto main = engine::SceneManager::LoadSceneAsync("Main");
  Frames(1);
  auto extra = engine::SceneManager::LoadSceneAsync("Extra", engine::LoadSceneMode::Additive);
  Frames(1);
  ASSERT_TRUE(main->isDone && extra->isDone);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
  EXPECT_NE(engine::SceneObject::Find("MainRoot"), nullptr);
  EXPECT_NE(engine::SceneObject::Find("ExtraRoot"), nullptr);
  // Extra becomes the active scene first, so that unloading it has to hand the active role back to
  // Main.
  EXPECT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Extra")));
  auto unload = engine::SceneManager::UnloadSceneAsync("Extra");
  Frames(1);
  ASSERT_TRUE(unload->isDone);
  EXPECT_TRUE(unload->error.empty());
  EXPECT_EQ(engine::SceneObject::Find("ExtraRoot"), nullptr);
  EXPECT_NE(engine::SceneObject::Find("MainRoot"), nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
  // Extra is already gone and the provider does not know Nowhere. Both operations report through
  // their error text after a frame, and Main stays loaded.
  auto missing = engine::SceneManager::UnloadSceneAsync("Extra");
  auto nowhere = engine::SceneManager::LoadSceneAsync("Nowhere");
  Frames(1);
  EXPECT_FALSE(missing->error.empty());
  EXPECT_FALSE(nowhere->error.empty());
  EXPECT_NE(engine::SceneObject::Find("MainRoot"), nullptr);
}

}  // namespace
