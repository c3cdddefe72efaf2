/*
 * Runs the catalogue app as a desktop program, from command line to exit status. ParseArguments
 * fills the options, Start sets up the engine and its services from them and loads the boot scene,
 * Loop steps frames until a limit, a quit or an awaited log line, and Stop takes everything down
 * again. The hook and sink numbers, the awaited frames, the manual clock and the terminal state
 * are shared through variables of this file, so one run can be active at a time. Stop has to come
 * between two runs, as it returns these and the engine's global state to their start values.
 */
#include "DesktopRun.h"
#include "SceneTypes.h"

#include "DesktopScript.h"
#include "DesktopWindow.h"

#include "audio/AudioSystem.h"
#include "ar/WorldButtonView.h"
#include "ar/ArEngineStarter.h"
#include "broadcast/Broadcaster.h"
#include "broadcast/BroadcasterCompanion.h"
#include "data/PathUtils.h"
#include "bundles/AssetBundle.h"
#include "engine/Application.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "physics/Collider.h"
#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "net/Reachability.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "ui/UIWidgets.h"
#include "net/WebClient.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "render/GraphicsWindow.h"
#include "render/RenderSystem.h"
#include "native/LocaleService.h"
#include "native/PermissionService.h"
#include "uiflow/LocalizedText.h"
#include "uiflow/UIFlow.h"
#include "video/MoviePlayer.h"
#include "video/VideoHost.h"
#include "video/VideoPlayer.h"

#include <CLI/CLI.hpp>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Number of the engine hook added by Start; 0 means there is none, which lets Stop run after a
// Start that failed earlier.
int nativePollHook = 0;
// The frame of the first awaited line, set once by whichever thread writes it (web and AR workers log
// too) and read by the frame loop.
class FirstLineFrame {
 public:
  void Reset() { frame_.store(kNone); }
  // The exchange succeeds only while no frame is stored, so the first caller wins: after lines in
  // frames 12 and 15 the value is still 12. A failed exchange overwrites only the local variable.
  void Note(long frame) {
    long none = kNone;
    frame_.compare_exchange_strong(none, frame);
  }
  bool Seen() const { return frame_.load() != kNone; }
  long Frame() const { return frame_.load(); }

 private:
  // Negative, so that a line written in frame 0 still counts as seen.
  static constexpr long kNone = -1;
  std::atomic<long> frame_{kNone};
};

int untilLogSink = 0;
FirstLineFrame untilLogFrame;
int endLogSink = 0;
FirstLineFrame endLogFrame;
std::string recordAudioPath;  // where Stop writes the sound of the run; empty: not recorded
// Set only when Start makes the clock itself. Loop takes a non-null pointer as the sign to advance
// app time by fixed steps and not to sleep between frames.
std::shared_ptr<engine::ManualClock> manualClock;
bool terminalRaw = false;
// Holds valid settings only while terminalRaw is true.
termios savedTerminal{};

// Reached from Stop and again at process exit; the flag turns the second call into nothing. The
// exit handler covers runs that end without Stop.
void RestoreTerminal() {
  if (terminalRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalRaw = false;
  }
}

// Single key presses without Enter; the terminal is restored at exit.
void EnableTerminalKeys() {
  // Input from a pipe or file has no terminal modes to change. When raw mode is already on, a
  // second pass would save the raw settings as the ones to restore.
  if (!isatty(STDIN_FILENO) || terminalRaw) return;
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  termios raw = savedTerminal;
  // Without ICANON bytes arrive before Enter, and without ECHO they aren't shown. Signal keys stay
  // on, so Ctrl+C still interrupts the run.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // Zero for both makes read return at once, even with no input, so the frame loop can't block on
  // the keyboard.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    terminalRaw = true;
    std::atexit(RestoreTerminal);
  }
}

// Gathers all waiting input before counting. Counting buffer by buffer could cut an arrow key
// after its Escape byte, and that byte would then pass for the Escape key.
void PollTerminalKeys() {
  if (!terminalRaw) return;
  std::string bytes;
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
    char buffer[64];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    // At end of input poll keeps reporting data while read returns 0; without this break the loop
    // would not end.
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  for (int i = DesktopRun::CountEscapeKeys(bytes); i > 0; --i) engine::Input::PressKey(engine::KeyCode::Escape);
}

std::string FormatSeconds(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

// Walks parents before children, in child order. An inactive object ends its branch, because
// nothing beneath it is drawn.
void CollectButtons(engine::SceneObject& object, std::vector<WorldButtonView*>& out) {
  if (!object.activeSelf()) return;
  for (WorldButtonView* view : object.GetComponents<WorldButtonView>()) out.push_back(view);
  for (const auto& child : object.children()) CollectButtons(*child, out);
}

// Where the button of an action is drawn now: its centre projected through the AR camera.
std::optional<glm::vec2> LocateActionButton(const std::string& actionId) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return std::nullopt;
  std::vector<WorldButtonView*> buttons;
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    for (engine::SceneObject* root : scene->GetRootGameObjects()) CollectButtons(*root, buttons);
  }
  // The first button that has the action's id, is active and lies on the screen wins. One that
  // fails a test is passed over, so a second button for the same action can still be found.
  for (WorldButtonView* button : buttons) {
    const auto& data = button->ImageTargetActionData;
    engine::RectTransform* rect = button->gameObject().rectTransform();
    if (!data || data->Id != actionId || !rect || !button->isActiveAndEnabled()) continue;
    const auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their mean is the centre: (0, 0) and (4, 2) give
    // (2, 1).
    const glm::vec3 screen = camera->WorldToScreenPoint((corners[0] + corners[2]) * 0.5f);
    // A z of 0 or less means the point isn't in front of the camera, where its x and y say nothing
    // about a place to tap.
    if (screen.z <= 0.0f || screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(engine::Screen::width()) ||
        screen.y > static_cast<float>(engine::Screen::height())) {
      continue;
    }
    return glm::vec2(screen);
  }
  return std::nullopt;
}

// The order of out is what LocateObject's index counts in: scene by scene, root by root, parents
// before children, active objects only.
void CollectNamed(engine::SceneObject& object, const std::string& name, std::vector<engine::SceneObject*>& out) {
  if (!object.activeSelf()) return;
  if (object.name() == name) out.push_back(&object);
  for (const auto& child : object.children()) CollectNamed(*child, name, out);
}

// Where an active object is drawn now: the centre of its collider, which is where a tap finds it, or
// its origin when it has none, projected through the main camera.
std::optional<glm::vec2> LocateObject(const std::string& name, int index) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return std::nullopt;
  std::vector<engine::SceneObject*> found;
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    for (engine::SceneObject* root : scene->GetRootGameObjects()) CollectNamed(*root, name, found);
  }
  // The index starts at 0, so with two objects of the name only 0 and 1 are valid.
  if (index < 0 || static_cast<size_t>(index) >= found.size()) return std::nullopt;
  engine::SceneObject& object = *found[static_cast<size_t>(index)];
  glm::vec3 world = object.transform().position();
  if (auto* collider = object.GetComponent<physics::Collider>(); collider && collider->isActiveAndEnabled()) {
    // The collider's centre is given in the object's own space. The 1 as fourth component makes
    // the matrix apply the position as well as rotation and scale.
    world = glm::vec3(object.transform().localToWorldMatrix() * glm::vec4(collider->center, 1.0f));
  }
  const glm::vec3 screen = camera->WorldToScreenPoint(world);
  // The index names one particular object, so when that one is out of view no other of the same
  // name is tried.
  if (screen.z <= 0.0f || screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(engine::Screen::width()) ||
      screen.y > static_cast<float>(engine::Screen::height())) {
    return std::nullopt;
  }
  return glm::vec2(screen);
}

// Takes "1280x720": the x is at 4, stoi uses 4 characters for the width and 3 for the height,
// which is all of the rest. "1280x720p" fails because 3 of 4 characters are used. An empty or
// overflowing number makes stoi throw and also gives false. On false, w and h may already have
// been changed.
bool ParseScreen(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    size_t used = 0;
    w = std::stoi(text.substr(0, x), &used);
    if (used != x) return false;
    h = std::stoi(text.substr(x + 1), &used);
    if (used != text.size() - x - 1) return false;
  } catch (...) {
    return false;
  }
  return w > 0 && h > 0;
}

}  // namespace

// Works on one gathered batch of input and keeps nothing between calls, so an Escape at the very
// end counts as the key.
int DesktopRun::CountEscapeKeys(std::string_view bytes) {
  // Arrow, function and Alt keys arrive as Escape followed by more bytes in the same read; only an
  // Escape on its own is the key.
  int count = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    // In Escape, Escape, '[', 'A' the first Escape counts here, and the other three bytes are then
    // skipped as an arrow key, so the result is 1.
    if (i + 1 == bytes.size() || bytes[i + 1] == '\x1b') {
      ++count;
      continue;
    }
    if (bytes[i + 1] == '[' || bytes[i + 1] == 'O') {
      // A control sequence ends with its first byte from '@' to '~' after the introducer.
      size_t j = i + 2;
      while (j < bytes.size() && (bytes[j] < '@' || bytes[j] > '~')) ++j;
      // Leaves i on the closing byte, and the loop's increment steps past it. For Escape, '[', 'A'
      // that is index 2. A sequence without a closing byte uses up the rest of the input.
      i = j;
    } else {
      ++i;  // Alt and a key
    }
  }
  return count;
}

// Tries XDG_DATA_HOME, then HOME, then the temporary folder; a variable set to nothing counts as
// unset. With only HOME=/home/me the result is /home/me/.local/share/catalive.
std::string DesktopRun::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "catalive").string();
  if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".local/share/catalive").string();
  return (fs::temp_directory_path() / "catalive").string();
}

std::string DesktopRun::DefaultAssetsDir() {
  // The build tree and an installed program both find the assets beside the sources or the binary.
  std::error_code ec;
  // The link exists on Linux. Where it can't be read, the fallback is "assets" relative to the
  // working directory.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the binary's folder: for /opt/app/bin/catalive it tries /opt/app/bin, /opt/app
    // and /opt, but not the root itself.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      // Looks for the boot scene rather than just a folder called assets, so an unrelated folder
      // of that name on the way up isn't taken.
      if (fs::exists(dir / "assets" / "scenes" / "Boot.scene.json")) return (dir / "assets").string();
    }
  }
  return "assets";
}

// An empty result means go on with the run. A number is the exit status to end with at once, which
// is 0 after --help and not 0 after a mistake.
std::optional<int> DesktopRun::ParseArguments(int argc, char** argv, DesktopOptions& o) {
  CLI::App cli{"catalive: the desktop development run of the catalogue app"};
  // Starts as the default size in text form, so a run without --screen passes through the same
  // ParseScreen check as one with it.
  std::string screen = std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight);
  // Frames, seconds and seed are read into locals first. The optional fields of o are set below
  // only when the option was given, because an empty field means no limit or no seed.
  long frames = 0;
  double seconds = 0;
  cli.add_option("--platform", o.platform, "desktop, android or ios")->check(CLI::IsMember({"desktop", "android", "ios"}));
  cli.add_flag("--dev-build", o.devBuild, "behave as a development build");
  cli.add_option("--permissions", o.permissions, "simulated answers: granted, denied or ask")
      ->check(CLI::IsMember({"granted", "denied", "ask"}));
  cli.add_option("--locale", o.locale, "device locale as ll_CC, e.g. de_DE");
  cli.add_option("--network", o.network, "device reachability: wifi, carrier or none")
      ->check(CLI::IsMember({"wifi", "carrier", "none"}));
  cli.add_option("--screen", screen, "screen size WxH");
  cli.add_option("--data-dir", o.dataDir, "persistent data folder");
  cli.add_option("--assets-dir", o.assetsDir, "packaged assets folder");
  auto* framesOpt = cli.add_option("--frames", frames, "stop after this many frames")->check(CLI::PositiveNumber);
  auto* secondsOpt = cli.add_option("--seconds", seconds, "stop after this many seconds")->check(CLI::PositiveNumber);
  bool headless = false;
  cli.add_flag("--headless", headless, "draw offscreen instead of in a window (also when no display is there)");
  cli.add_option("--screenshot-dir", o.screenshotDir, "folder for F12 and script screenshots");
  cli.add_flag("--dev-overlay", o.devOverlay, "show the developer overlay from the start (F1 toggles it)");
  cli.add_flag("--auto-accept-dialogs", o.autoAcceptDialogs, "press a shown dialog's button after a short moment");
  cli.add_option("--log-file", o.logFile, "append every log line to this file");
  cli.add_option("--content-url", o.contentUrl, "content server base URL, replacing the configured one");
  cli.add_option("--until-log", o.untilLog,
                 "end the run at the first log line containing TEXT; the frame or time limit coming first is a failure");
  cli.add_option("--end-log", o.endLog,
                 "report the frame of the first log line containing TEXT when the run ends; ending without it is a failure");
  cli.add_option("--video-url", o.videoUrl, "video host base URL, replacing the host of every video description address");
  cli.add_flag("--open-urls", o.openUrls, "open store links with the desktop's handler (otherwise they are only logged)");
  cli.add_option("--script", o.scriptFile, "timed input steps (taps, keys, screenshots, quit) from a JSON file");
  cli.add_flag("--trace-messages", o.traceMessages, "log every message posted on the bus");
  cli.add_flag("--trace-broadcasts", o.traceBroadcasts, "log every broadcaster event with its arguments");
  cli.add_flag("--trace-sounds", o.traceSounds, "log every sound started, stopped, paused or resumed, with the app's time");
  uint32_t seed = 0;
  auto* seedOpt = cli.add_option("--seed", seed, "seed of the engine's random generator (a repeatable run)");
  cli.add_option("--manual-clock", o.manualClockFps,
                 "run on a manual clock at FPS frames per second of app time, frame for frame the same on any machine")
      ->check(CLI::Range(1, 1000));
  cli.add_option("--record-audio", o.recordAudio,
                 "write the final mix of the run to this WAV file (32-bit float stereo, 48 kHz) when it ends");
  cli.add_option("--camera", o.camera, "camera source: webcam:N, file:PATH, image:PATH, dir:PATH or synthetic:SCRIPT");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (!ParseScreen(screen, o.screenWidth, o.screenHeight)) {
    std::cerr << "--screen: expected WxH with positive numbers, got '" << screen << "'\n";
    return 2;
  }
  o.render = true;
  // A machine without a display falls back to drawing offscreen instead of failing to open a
  // window.
  o.headless = headless || !render::GraphicsWindow::DisplayAvailable();
  if (*framesOpt) o.frames = frames;
  if (*secondsOpt) o.seconds = seconds;
  if (*seedOpt) o.seed = seed;
  return std::nullopt;
}

// Gives false at the first step that fails and undoes nothing itself; log sinks, the hook, the
// terminal mode or the window may be in place by then, and Stop is what removes them.
bool DesktopRun::Start(const DesktopOptions& o, std::shared_ptr<engine::Clock> clock) {
  if (!o.logFile.empty() && !engine::Log::SetLogFile(o.logFile)) {
    engine::Log::Error("DesktopRun::Start(): cannot open the log file " + o.logFile);
    return false;
  }
  // Cleared before the sink goes in, so a line seen by an earlier run isn't taken for this one's.
  // The sinks are added this early so that lines logged during the rest of Start count as well.
  untilLogFrame.Reset();
  if (!o.untilLog.empty()) {
    untilLogSink = engine::Log::AddSink([text = o.untilLog](const engine::LogLine& line) {
      // Seen only saves the text search once a line was found. Two threads may both get past it;
      // Note then keeps the first frame stored.
      if (!untilLogFrame.Seen() && line.text.find(text) != std::string::npos) untilLogFrame.Note(engine::Time::frameCount());
    });
  }
  endLogFrame.Reset();
  if (!o.endLog.empty()) {
    endLogSink = engine::Log::AddSink([text = o.endLog](const engine::LogLine& line) {
      // A line written during Start, before any frame has run, is reported as frame 1 rather than
      // 0.
      if (!endLogFrame.Seen() && line.text.find(text) != std::string::npos) endLogFrame.Note(std::max(1L, engine::Time::frameCount()));
    });
  }
  engine::RuntimePlatform platform{};
  if (!engine::ParsePlatform(o.platform, platform)) {
    engine::Log::Error("DesktopRun::Start(): unknown platform '" + o.platform + "'");
    return false;
  }
  engine::Application::SetPlatform(platform);
  engine::Application::SetDevelopmentBuild(o.devBuild);
  engine::Screen::SetSize(o.screenWidth, o.screenHeight);

  const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  std::error_code ec;
  // A folder that already exists is no error here; ec is set only when the path can't be made a
  // directory.
  fs::create_directories(dataDir, ec);
  if (ec) {
    engine::Log::Error("DesktopRun::Start(): cannot create the data folder " + dataDir + ": " + ec.message());
    return false;
  }
  engine::Application::SetPersistentDataPath(fs::absolute(dataDir).string());
  const std::string assetsDir = o.assetsDir.empty() ? DefaultAssetsDir() : o.assetsDir;
  if (!fs::is_directory(assetsDir)) {
    engine::Log::Error("DesktopRun::Start(): no assets folder at " + assetsDir);
    return false;
  }
  engine::Application::SetStreamingAssetsPath(fs::absolute(assetsDir).string());
  engine::Settings::OpenDefault();

  auto reachability = engine::Reachability::Parse(o.network);
  // A network name that doesn't parse leaves the reachability as it was, whereas an unknown
  // permission mode below ends the start.
  if (reachability) engine::Reachability::Set(*reachability);
  auto mode = native::ParsePermissionMode(o.permissions);
  if (!mode) {
    engine::Log::Error("DesktopRun::Start(): unknown permission mode '" + o.permissions + "'");
    return false;
  }
  native::PermissionService::Instance().SetMode(*mode);
  if (!o.locale.empty() && !native::LocaleService::Instance().SetLocale(o.locale)) return false;

  PathUtils::SetContentUrlOverride(o.contentUrl);
  VideoHost::SetOverride(o.videoUrl);
  video::MoviePlayer::SetHeadless(o.headless);
  if (!o.openUrls) {
    // A development run records links instead of leaving for a browser.
    engine::Application::SetUrlOpener([](const std::string& url) {
      engine::Log::Info("DesktopRun: link not opened (no --open-urls): " + url);
      return true;
    });
  }
  localization::LocalizationManager::LoadTerms((fs::path(assetsDir) / "localization" / "terms.csv").string());
  // As on a device, the texts start in the device's language when the terms have it.
  localization::LocalizationManager::SetDeviceLanguage(native::LocaleService::Instance().DefaultLocale().LanguageCode());
  uiflow::UIFlow::SetAutoAcceptDialogs(o.autoAcceptDialogs);

  // Has to come before the boot scene is loaded at the end of Start.
  RegisterSceneTypes();

  if (o.seed) engine::Random::InitState(*o.seed);
  // A clock passed in by the caller takes precedence. manualClock then stays null, and Loop paces
  // its frames by real time.
  if (!clock && o.manualClockFps > 0) clock = manualClock = std::make_shared<engine::ManualClock>();
  if (clock) engine::Engine::SetClock(std::move(clock));
  nativePollHook = engine::Engine::AddHook(engine::FramePhase::BeforeRoutines, [] {
    native::PermissionService::Instance().Poll();
    native::LocaleService::Instance().Poll();
  });
  // In Ask mode the terminal keeps its normal line mode, where typed text is echoed and arrives
  // with Enter.
  if (o.terminalKeys && *mode != native::PermissionMode::Ask) EnableTerminalKeys();

  if (o.render && !DesktopWindow::Start(o)) return false;
  if (o.render) {
    std::string audioError;
    // Under a manual clock the mixer follows the app's time, not a sound card's: a recording of it
    // repeats sample for sample. In real time a recording keeps the blocks the sound card was sent.
    const bool record = !o.recordAudio.empty();
    // With --manual-clock 30 the output is Recording when --record-audio is given and Silent
    // otherwise. Without a manual clock it is the sound card, and the record flag passed to Start
    // asks for a copy.
    const auto output = o.manualClockFps > 0 ? (record ? audio::OutputKind::Recording : audio::OutputKind::Silent)
                                             : audio::OutputKind::Device;
    // Missing sound is only a warning; the run goes on without it.
    if (!audio::AudioSystem::Instance().Start(output, audioError, record)) engine::Log::Warning(audioError);
    // Kept in a file variable because Stop isn't given the options.
    recordAudioPath = o.recordAudio;
  }
  broadcast::BroadcasterCompanion::Ensure();
  imagetarget::ArEngine::Instance().SetCameraSource(o.camera);
  {
    // Page recognition spreads its work over frames by a wall-clock budget; on the manual clock it does a
    // frame's whole work, so a page is found in the same frame however loaded the machine.
    imagetarget::TrackerSettings settings = imagetarget::ArEngine::Instance().Tracker().Settings();
    // 1e9 ms is more than eleven days, so no frame uses it up. The other branch sets the default
    // explicitly, because the engine is a single instance that could still hold the big value from
    // an earlier manual run.
    settings.recognitionBudgetMs = manualClock ? 1e9 : imagetarget::TrackerSettings{}.recognitionBudgetMs;
    imagetarget::ArEngine::Instance().SetTrackerSettings(settings);
  }
  ArEngineStarter::GlobalStartup();
  engine::Log::Info("Catalive " + engine::Application::version() + " on " + engine::PlatformName(platform) +
                    ", screen " + std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight) + ", data " +
                    engine::Application::persistentDataPath());
  if (o.traceMessages) {
    msgbus::MessageBus::SetTraceHook([](const char* name) { engine::Log::Info(std::string("[bus] ") + name); });
  }
  if (o.traceSounds) {
    audio::AudioSystem::Instance().SetTraceHook([](const std::string& line) { engine::Log::Info(line); });
  }
  if (o.traceBroadcasts) {
    broadcast::Broadcaster::SetTraceHook([](std::string_view name, const std::string& arguments) {
      engine::Log::Info("[broadcast] " + std::string(name) + (arguments.empty() ? "" : " " + arguments));
    });
  }
  if (!o.scriptFile.empty()) {
    std::string error;
    auto steps = DesktopScript::Load(o.scriptFile, &error);
    if (!steps) {
      engine::Log::Error("DesktopRun::Start(): " + error);
      return false;
    }
    // The script receives the two lookup functions, not positions, so it can ask where a target is
    // at the moment a step needs it. Without rendering there is no window to capture, hence the
    // null screenshot taker.
    DesktopScript::Run(std::move(*steps), LocateActionButton,
                       o.render ? DesktopScript::ScreenshotTaker([](const std::string& name) { DesktopWindow::Screenshot(name); })
                                : nullptr,
                       LocateObject);
  }
  // Loaded last, so the scene starts with services, scene types and trace hooks in place, and the
  // traces include what it does first.
  if (!engine::SceneManager::LoadSceneNow(o.bootScene, engine::LoadSceneMode::Single)) return false;
  return true;
}

// Gives 0 for a run that ended as asked, or kUntilLogMissed when an awaited line or the end line
// didn't come. Needs a Start with the same options, which installs the sinks this loop relies on.
int DesktopRun::Loop(const DesktopOptions& o) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  const int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
  const auto frameTime = duration_cast<steady_clock::duration>(duration<double>(1.0 / fps));
  auto next = steady_clock::now();
  const bool awaiting = !o.untilLog.empty();
  for (long frame = 0;; ++frame) {
    // Tested before the limits, so a line written in the very last allowed frame is still a
    // success, and one already written during Start ends the run before any frame.
    if (awaiting && untilLogFrame.Seen()) break;
    // With --frames 3 the frames 0, 1 and 2 are stepped, and the run ends when the counter reaches
    // 3.
    const bool outOfFrames = o.frames && frame >= *o.frames;
    // On the manual clock --seconds measures app time, so the limit falls on the same frame on a
    // slow machine as on a fast one.
    const double elapsed = manualClock ? manualClock->Now() : duration<double>(steady_clock::now() - start).count();
    const bool outOfTime = o.seconds && elapsed >= *o.seconds;
    if (outOfFrames || outOfTime) {
      // Reaching a limit is the normal end of a run, but a failure when a log line was being
      // waited for. The quit below is treated the same way.
      if (!awaiting) break;
      engine::Log::Error("DesktopRun::Loop(): no log line containing '" + o.untilLog + "' within " +
                         (outOfFrames ? std::to_string(*o.frames) + " frames" : FormatSeconds(*o.seconds) + " s"));
      return kUntilLogMissed;
    }
    if (engine::Application::quitRequested()) {
      engine::Log::Info("Application quit");
      if (!awaiting) break;
      engine::Log::Error("DesktopRun::Loop(): the app quit before a log line containing '" + o.untilLog + "'");
      return kUntilLogMissed;
    }
    PollTerminalKeys();
    DesktopWindow::Pump();
    if (manualClock) {
      // What the last frame started in the background ends before this one begins. A server that never
      // answers is left to the requests' own time-outs after a generous wait.
      if (!engine::WebClient::WaitUntilSettled(std::chrono::seconds(60))) {
        engine::Log::Warning("DesktopRun::Loop(): downloads still running after 60 s; going on");
      }
      engine::AssetBundle::WaitForOpenings();
      // Time moves before the step, so the frame already sees its new time; at 50 frames per
      // second that is 0.02 s more each time.
      manualClock->Advance(1.0 / o.manualClockFps);
      engine::Engine::Step();
      if (awaiting && untilLogFrame.Seen()) break;
      // Skips the pacing below: a manual run goes as fast as its work allows.
      continue;
    }
    engine::Engine::Step();
    if (awaiting && untilLogFrame.Seen()) break;
    // Counted on from the previous due time, not from now, so a sleep that lasts a little too long
    // doesn't delay all later frames.
    next += frameTime;
    const auto now = steady_clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      // After a 100 ms stall the next frame is due one full frame time from now, instead of
      // several frames being rushed through without a pause.
      next = now;  // running late: don't try to catch up
    }
  }
  // With an awaited line the loop can be left this way only after the line was seen; the limits
  // and the quit return directly.
  if (awaiting) {
    engine::Log::Info("DesktopRun::Loop(): the awaited log line was written in frame " + std::to_string(untilLogFrame.Frame()) +
                      "; ending the run");
  }
  // The end line doesn't stop the run, it is only checked once the run is over. The error returns
  // inside the loop don't get here, so they report only the missed awaited line.
  if (!o.endLog.empty()) {
    if (!endLogFrame.Seen()) {
      engine::Log::Error("DesktopRun::Loop(): the run ended without a log line containing '" + o.endLog + "'");
      return kUntilLogMissed;
    }
    engine::Log::Info("DesktopRun::Loop(): the end line was written in frame " + std::to_string(endLogFrame.Frame()));
  }
  return 0;
}

// Stops the script and the trace hooks first, so neither acts on an app that is being taken down.
// Numbers that are 0 are skipped, which makes it usable after a Start that gave up halfway.
void DesktopRun::Stop() {
  DesktopScript::Stop();
  msgbus::MessageBus::SetTraceHook(nullptr);
  broadcast::Broadcaster::SetTraceHook(nullptr);
  audio::AudioSystem::Instance().SetTraceHook(nullptr);
  manualClock.reset();
  if (nativePollHook) engine::Engine::RemoveHook(nativePollHook);
  nativePollHook = 0;
  // The sinks go before the shutdown below, so lines logged from there on are no longer searched
  // and can't count for the next run.
  if (untilLogSink) engine::Log::RemoveSink(untilLogSink);
  untilLogSink = 0;
  if (endLogSink) engine::Log::RemoveSink(endLogSink);
  endLogSink = 0;
  imagetarget::ArEngine::Instance().Shutdown();
  DesktopWindow::Stop();
  audio::AudioSystem::Instance().Stop();
  // Written only after the mixer has stopped, when no more sound is added to the recording.
  if (!recordAudioPath.empty()) {
    std::string error;
    const auto& rec = audio::AudioSystem::Instance().recording();
    if (audio::AudioSystem::Instance().WriteRecording(recordAudioPath, error)) {
      // The samples are interleaved stereo, two floats for each moment: 960000 floats are 480000
      // stereo samples, which at 48 kHz make 10 s.
      engine::Log::Info("DesktopRun: recorded " + FormatSeconds(static_cast<double>(rec.size() / 2) / audio::kSampleRate) +
                        " s of sound to " + recordAudioPath);
    } else {
      engine::Log::Error("DesktopRun::Stop(): " + error);
    }
    // Emptied after a failed write too, so a later run without --record-audio doesn't write to
    // this path.
    recordAudioPath.clear();
  }
  PathUtils::ResetContentUrls();
  // The overrides, the URL opener and the state reset below belong to the whole process; left
  // alone, they would carry over into the next run.
  VideoHost::SetOverride({});
  engine::Application::SetUrlOpener(nullptr);
  engine::Engine::Reset();
  msgbus::MessageBus::Reset();
  broadcast::Broadcaster::Reset();
  uiflow::UIFlow::Reset();
  native::PermissionService::Instance().Reset();
  // The next run starts from the environment's locale, and no country-code answer queued for this
  // run's controllers reaches the next one's.
  native::LocaleService::Instance().Reset();
  localization::LocalizationManager::Reset();
  engine::Application::ClearQuit();
  // Gives the shell its line mode and echo back now rather than at process exit, which matters
  // when the program goes on after the run.
  RestoreTerminal();
  // Comes last so that what is logged while stopping, such as the result of the sound recording,
  // still goes to the run's log file.
  engine::Log::SetLogFile("");
}
