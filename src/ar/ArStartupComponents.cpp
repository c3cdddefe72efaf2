// The small components around the AR engine: start-up, camera background and placement.
#include "ar/ArEngineStarter.h"
#include "ar/BackgroundPlaneController.h"
#include "ar/ImageTargetModelFitter.h"
#include "ar/PositionInFrontOfCamera.h"
#include "broadcast/Broadcaster.h"
#include "broadcast/GlobalAppEvents.h"
#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "imagetarget/ArEngine.h"

#include <charconv>
#include <cstdlib>
#include <exception>

namespace {

void LogUnhandledError() {
  std::string what = "unknown error";
  // current_exception is null when terminate was reached without an exception, for example by
  // destroying a joinable std::thread; the text then stays "unknown error".
  if (std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  engine::Log::Error("UnhandledException: " + what);
  std::abort();
}

// std::atexit accepts only a plain function without arguments, so the call on the engine instance
// is wrapped here.
void ResetArLogAtExit() { imagetarget::ArEngine::Instance().ResetLog(); }

// Shortest text that reads back as the same float: 0.5, 1, 0.25.
std::string FloatText(float value) {
  // The shortest form of a float fits easily into 32 characters, so the result's error code is not
  // examined. to_chars writes no terminating zero, which is why the string is built from
  // result.ptr.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

void ArEngineStarter::GlobalStartup() {
  // Cleared first, so that a repeated start that fails does not leave an earlier true behind.
  Initialized = false;
  if (!imagetarget::ArEngine::Instance().Start()) {
    engine::Log::Error("ArEngineStarter: the AR engine's initialisation failed");
    return;
  }
  Initialized = true;
  std::set_terminate(LogUnhandledError);
  static bool unloadHookInstalled = false;
  if (!unloadHookInstalled) {
    unloadHookInstalled = std::atexit(ResetArLogAtExit) == 0;
  }
}

void ArEngineStarter::Awake() { StartRoutine(ShowStatus()); }

engine::Routine ArEngineStarter::ShowStatus() {
  co_await engine::WaitForSeconds{1.0f};
  auto& ar = imagetarget::ArEngine::Instance();
  if (Initialized) {
    ar.ShowPopup(std::string(imagetarget::ArEngine::kName) + " " + ar.Version(), 5.0f);
  } else {
    ar.ShowPopup("The AR engine could not be initialised.", 10000.0f);
  }
}

void ArEngineStarter::OnApplicationPause(bool paused) { imagetarget::ArEngine::Instance().Pause(paused); }

void ArEngineStarter::Reflect(engine::TypeBuilder<ArEngineStarter>&) {}

void BackgroundPlaneController::Start() {
  broadcast::Broadcaster::AddListener(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, this,
                                      &BackgroundPlaneController::OnChangeSceneLightIntensity);
  listening_ = true;
  // Without a Renderer the material is left as it was, and an intensity change on a null material
  // is only logged.
  if (auto* renderer = gameObject().GetComponent<engine::Renderer>()) backgroundPlaneMaterial = renderer->material();
}

void BackgroundPlaneController::OnDestroy() {
  // A component destroyed before its Start has no listener to remove.
  if (listening_) {
    broadcast::Broadcaster::RemoveListener(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, this,
                                           &BackgroundPlaneController::OnChangeSceneLightIntensity);
  }
}

void BackgroundPlaneController::OnChangeSceneLightIntensity(float intensity) {
  engine::Log::Info("OnChangeSceneLightIntensity " + FloatText(intensity));
  if (backgroundPlaneMaterial) backgroundPlaneMaterial->color = glm::vec4(intensity, intensity, intensity, 1.0f);
}

void BackgroundPlaneController::Reflect(engine::TypeBuilder<BackgroundPlaneController>&) {}

// Cancels the parent's scale axis by axis: a scale of (1, 1, 1) under a parent of (2, 4, 1)
// becomes (0.5, 0.25, 1). It divides the current scale, so calling it again would divide once
// more.
void ImageTargetModelFitter::Adjust() {
  engine::SceneObject* parent = gameObject().parent();
  if (!parent) return;
  const glm::vec3 p = parent->transform().localScale;
  glm::vec3& s = transform().localScale;
  // A zero parent axis would give an infinite scale; that axis is left as authored.
  for (int i = 0; i < 3; ++i) {
    if (p[i] != 0.0f) s[i] /= p[i];
  }
}

void ImageTargetModelFitter::Reflect(engine::TypeBuilder<ImageTargetModelFitter>& t) {
  t.Operation("Adjust", &ImageTargetModelFitter::Adjust);
}

void PositionInFrontOfCamera::Update() {
  if (!EveryFrame) return;
  // Looked up on each update, so the target follows whichever camera is the main one at that
  // moment.
  engine::Camera* camera = engine::Camera::main();
  engine::SceneObject* target = Target.Get();
  if (!camera || !target) return;
  const engine::Transform& eye = camera->transform();
  target->transform().SetRotation(eye.rotation());
  // With the eye at the origin, forward (0, 0, 1) and Distance 2, the target lands at (0, 0, 2).
  target->transform().SetPosition(eye.position() + eye.forward() * Distance);
}

void PositionInFrontOfCamera::Reflect(engine::TypeBuilder<PositionInFrontOfCamera>& t) {
  t.Field("Target", &PositionInFrontOfCamera::Target)
      .Field("EveryFrame", &PositionInFrontOfCamera::EveryFrame)
      .Field("Distance", &PositionInFrontOfCamera::Distance);
}
