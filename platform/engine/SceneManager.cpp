/*
 * Keeps the loaded scenes and carries out requests to load and unload them. The async calls only
 * queue a request; ProcessPending, meant to run once per frame, performs it and completes the
 * operation. A load finds its source, builds the scene with waking suspended, places it in the
 * list, wakes its roots and then tells the listeners. Hooks, callbacks and listeners may call back
 * in here at nearly every step, so the code moves or copies shared lists before walking them and
 * holds objects by Ref.
 */
#include "engine/SceneManager.h"

#include "engine/Application.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

struct PendingOp {
  enum Kind { Load, Unload } kind;
  std::string name;
  // Has no effect on an unload.
  LoadSceneMode mode;
  std::shared_ptr<AsyncOperation> op;
  long requestedFrame;
};

struct State {
  std::vector<std::unique_ptr<Scene>> scenes;
  // Kept apart from scenes, so a Single load does not unload the objects moved here.
  std::unique_ptr<Scene> persistent;
  Scene* active = nullptr;
  std::vector<std::pair<int, SceneManager::SourceProvider>> providers;
  int nextProviderId = 1;
  std::vector<PendingOp> pending;
  // Counts ProcessPending calls; requests are stamped with it.
  long processedFrames = 0;
  std::vector<std::pair<int, std::function<void(Scene&)>>> sceneLoaded;
  int nextListener = 0;
};

State& S() {
  static State state;
  return state;
}

// The fields are set before the callback, so it sees a finished operation. A failure sets isDone
// as well, which means waiting code must read error to tell the outcomes apart.
void Complete(AsyncOperation& op, std::string error) {
  op.error = std::move(error);
  op.progress = 1.0f;
  op.isDone = true;
  if (op.completed) op.completed(op);
}

}  // namespace

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  S().pending.push_back(PendingOp{PendingOp::Load, name, mode, op, S().processedFrames});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  S().pending.push_back(PendingOp{PendingOp::Unload, name, LoadSceneMode::Additive, op, S().processedFrames});
  return op;
}

// Loads synchronously and returns null on failure, with the reason in error if given.
// beforeActivation runs once the scene is listed but before its roots wake, so it can still
// prepare them.
Scene* SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode, std::string* error,
                                  const std::function<void(Scene&)>& beforeActivation) {
  auto source = FindSource(name);
  if (!source) {
    std::string message = "SceneManager::LoadScene(): no scene named '" + name + "'";
    Log::Error(message);
    if (error) *error = message;
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(name, source->path);
  scene->loaded_ = false;  // nothing wakes until the whole scene is built
  std::string buildError;
  {
    Lifecycle::SuspendScope suspend;
    // The old scenes are still untouched here, so a failed build leaves them as they were.
    if (!SceneLoader::Build(*source, *scene, buildError)) {
      Log::Error(buildError);
      if (error) *error = buildError;
      return nullptr;
    }
  }
  if (mode == LoadSceneMode::Single) {
    // Replace every scene but the one of surviving objects.
    auto old = std::move(S().scenes);
    // The old scenes leave the shared list before their teardown, so hooks that look up a scene no
    // longer find them.
    S().scenes.clear();
    S().active = nullptr;
    for (auto& s : old) UnloadNow(s.get());
    old.clear();
  }
  Scene* raw = scene.get();
  S().scenes.push_back(std::move(scene));
  raw->loaded_ = true;
  // An additive load becomes active only if no scene was.
  if (mode == LoadSceneMode::Single || !S().active) S().active = raw;
  if (beforeActivation) {
    beforeActivation(*raw);
    // Only a reset can take the scene away synchronously; then nothing is left to wake.
    if (std::none_of(S().scenes.begin(), S().scenes.end(), [raw](const auto& s) { return s.get() == raw; })) {
      const std::string message = "SceneManager::LoadScene(): scene '" + name + "' was removed while it was placed";
      if (error) *error = message;
      return nullptr;
    }
  }
  // Handles, not indices: a root may move itself to the surviving scene while it wakes.
  std::vector<Ref<SceneObject>> roots;
  for (const auto& root : raw->roots_) roots.emplace_back(root.get());
  for (auto& root : roots) {
    // The Ref is empty if waking an earlier root destroyed this one.
    if (SceneObject* r = root.Get()) Lifecycle::RefreshSubtree(*r);
  }
  // A copy: a listener may add or remove listeners, or unload the scene it is told of.
  const auto listeners = S().sceneLoaded;
  for (const auto& [id, listener] : listeners) {
    // Stops once a listener has unloaded the scene, before raw would be used again.
    if (GetSceneByName(name) != raw) break;
    const auto& live = S().sceneLoaded;
    // Skips a listener that an earlier one removed during this round.
    if (std::none_of(live.begin(), live.end(), [id = id](const auto& e) { return e.first == id; })) continue;
    listener(*raw);
  }
  return raw;
}

int SceneManager::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
  const int id = ++S().nextListener;
  S().sceneLoaded.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
  auto& list = S().sceneLoaded;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
}

// Tears down all roots through their hooks first and frees them only afterwards. The caller has
// already taken an ordinary scene out of the shared list.
void SceneManager::UnloadNow(Scene* scene) {
  if (!scene) return;
  // Handles, not iterators: hooks may destroy, move or create roots while the scene goes.
  // Roots created by those hooks are torn down too, until a pass finds nothing new.
  for (bool more = true; more;) {
    more = false;
    std::vector<Ref<SceneObject>> roots;
    for (const auto& root : scene->roots_) {
      // Roots already being destroyed are left out; otherwise they would count as new work and the
      // loop might not end.
      if (!root->destroying_) roots.emplace_back(root.get());
    }
    for (auto& ref : roots) {
      SceneObject* root = ref.Get();
      // Checked again, since tearing down an earlier root may have destroyed this one or moved it
      // to another scene.
      if (!root || root->scene() != scene || root->destroying_) continue;
      Lifecycle::TearDown(*root);
      more = true;
    }
  }
  scene->loaded_ = false;
  // Moved out first, so the scene shows no roots while their destructors run.
  auto owned = std::move(scene->roots_);
  scene->roots_.clear();
  owned.clear();
}

void SceneManager::ProcessPending() {
  ++S().processedFrames;
  // Requests made by hooks or callbacks during this call go into the emptied list and wait for the
  // next call.
  auto pending = std::move(S().pending);
  S().pending.clear();
  for (auto& p : pending) {
    // A load completes in the frame after its request.
    if (p.requestedFrame >= S().processedFrames) {
      S().pending.push_back(std::move(p));
      continue;
    }
    if (p.kind == PendingOp::Load) {
      std::string error;
      Scene* scene = LoadSceneNow(p.name, p.mode, &error, p.op->beforeActivation);
      Complete(*p.op, scene ? std::string() : error);
    } else {
      auto& scenes = S().scenes;
      // If several scenes share the name, the one loaded first is unloaded.
      auto it = std::find_if(scenes.begin(), scenes.end(), [&](const auto& s) { return s->name() == p.name; });
      if (it == scenes.end()) {
        Complete(*p.op, "SceneManager::UnloadScene(): no loaded scene named '" + p.name + "'");
        continue;
      }
      // Taken out of the list but kept alive until its teardown and the completion callback are
      // over.
      std::unique_ptr<Scene> owned = std::move(*it);
      scenes.erase(it);
      // The oldest remaining scene takes over, or none if the list is empty.
      if (S().active == owned.get()) S().active = scenes.empty() ? nullptr : scenes.front().get();
      UnloadNow(owned.get());
      Complete(*p.op, {});
    }
  }
}

Scene* SceneManager::GetActiveScene() { return S().active; }

// Accepts only a scene in the ordinary list; null and the persistent scene return false and leave
// the active scene as it was.
bool SceneManager::SetActiveScene(Scene* scene) {
  for (auto& s : S().scenes) {
    if (s.get() == scene) {
      S().active = scene;
      return true;
    }
  }
  return false;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
  for (auto& s : S().scenes) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

// The persistent scene, if it exists, comes last.
std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  for (auto& s : S().scenes) out.push_back(s.get());
  if (S().persistent) out.push_back(S().persistent.get());
  return out;
}

Scene* SceneManager::CreateScene(const std::string& name) {
  S().scenes.push_back(std::make_unique<Scene>(name));
  Scene* raw = S().scenes.back().get();
  if (!S().active) S().active = raw;
  return raw;
}

Scene* SceneManager::PersistentScene() {
  if (!S().persistent) S().persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  return S().persistent.get();
}

void SceneManager::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  // The whole tree moves, even when a nested object is passed.
  object->root().MoveToScene(PersistentScene());
}

int SceneManager::AddSourceProvider(SourceProvider provider) {
  const int id = S().nextProviderId++;
  S().providers.emplace_back(id, std::move(provider));
  return id;
}

void SceneManager::RemoveSourceProvider(int id) {
  auto& providers = S().providers;
  providers.erase(std::remove_if(providers.begin(), providers.end(), [id](const auto& p) { return p.first == id; }),
                  providers.end());
}

// Providers are asked in the order they were added and the first answer wins, so they take
// precedence over the packaged file. For "Level1" that file is scenes/Level1.scene.json under the
// streaming assets folder. A file that cannot be opened gives no source.
std::optional<SceneSource> SceneManager::FindSource(const std::string& name) {
  // A copy: a provider may add or remove providers while it is asked.
  const auto providers = S().providers;
  for (const auto& [id, provider] : providers) {
    if (auto source = provider(name)) return source;
  }
  const std::filesystem::path path = std::filesystem::path(Application::streamingAssetsPath()) / "scenes" / (name + ".scene.json");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return SceneSource{path.string(), text.str()};
}

void SceneManager::Reset() {
  auto scenes = std::move(S().scenes);
  S().scenes.clear();
  S().active = nullptr;
  for (auto& s : scenes) UnloadNow(s.get());
  scenes.clear();
  // The persistent scene goes last, so its objects are still there while the hooks of ordinary
  // scenes run.
  if (S().persistent) {
    UnloadNow(S().persistent.get());
    S().persistent.reset();
  }
  S().pending.clear();
  S().providers.clear();
  S().processedFrames = 0;
}

}  // namespace engine
