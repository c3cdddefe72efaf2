#pragma once
// Starts the AR engine once when the application loads, tells the user a second after its creation
// whether the engine runs, logs otherwise unhandled errors and passes pause and resume on.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"

class ArEngineStarter : public engine::Component {
 public:
  static inline bool Initialized = false;

  // Run once by the application before the first scene is loaded.
  static void GlobalStartup();
  static void Reflect(engine::TypeBuilder<ArEngineStarter>& t);

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine ShowStatus();
};
