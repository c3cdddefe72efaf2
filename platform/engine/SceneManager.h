#pragma once
// Loads scenes by name, single (replacing all but the surviving objects) or additive, one frame
// after the request; unloads them; keeps the active scene and the scene of objects that survive loads.

#include "engine/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Scene;
class SceneObject;

enum class LoadSceneMode { Single, Additive };

// Progress of an asynchronous scene load or unload; awaited by routines through WaitUntil.
struct AsyncOperation {
  bool isDone = false;
  float progress = 0.0f;
  std::string error;  // empty unless the load failed
  std::function<void(AsyncOperation&)> completed;
  // Loads only: called once the scene is built and added, before any of its objects wakes (no Awake,
  // OnEnable, Start or routine has run), so the receiver can place, re-parent or hide them first.
  std::function<void(Scene&)> beforeActivation;
};

// Where a scene's file is found: a path and its text.
struct SceneSource {
  std::string path;
  std::string text;
  std::string assetRoot;  // folder the scene's asset and template paths are relative to; empty: packaged assets
};

class SceneManager {
 public:
  using SourceProvider = std::function<std::optional<SceneSource>(const std::string& name)>;

  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
  // Builds a scene at once from a source; used by tests and by the loader itself.
  static Scene* LoadSceneNow(const std::string& name, LoadSceneMode mode, std::string* error = nullptr,
                             const std::function<void(Scene&)>& beforeActivation = {});

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  static Scene* GetSceneByName(const std::string& name);
  static std::vector<Scene*> LoadedScenes();  // the surviving-objects scene included, last
  static Scene* CreateScene(const std::string& name);
  static void DontDestroyOnLoad(SceneObject* object);
  static Scene* PersistentScene();

  // Providers are asked in the order added; the packaged scenes folder is asked last.
  // Returns an id for RemoveSourceProvider (opened bundles come and go).
  static int AddSourceProvider(SourceProvider provider);
  static void RemoveSourceProvider(int id);
  static std::optional<SceneSource> FindSource(const std::string& name);

  // Told of every scene once it has been built and woken; returns an id for RemoveSceneLoadedListener.
  static int AddSceneLoadedListener(std::function<void(Scene&)> listener);
  static void RemoveSceneLoadedListener(int id);

  // Called by the frame loop: finishes the loads and unloads requested in earlier frames.
  static void ProcessPending();
  // Removes every scene and object; for tests and shut-down.
  static void Reset();

 private:
  static void UnloadNow(Scene* scene);
};

}  // namespace engine
