/*
 * Brings the AR engine up, records the outcome in the static Initialized flag and reports it in a
 * popup one second after the component awakes. GlobalStartup has to run before ShowStatus reads
 * the flag. Only a successful start replaces the terminate handler and registers the log reset for
 * process exit.
 */
#include "ar/ArEngineStarter.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "imagetarget/ArEngine.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Installed as the terminate handler, so it must not return and ends in abort. Rethrowing is the
// way to reach the exception's what() text; a thrown int, for example, leaves "unknown error".
void LogUnhandledError() {
  std::string what = "unknown error";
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

void ResetArLogAtExit() { imagetarget::ArEngine::Instance().ResetLog(); }

}  // namespace

void ArEngineStarter::GlobalStartup() {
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
