#pragma once
// The desktop development run: sets the engine up as a device would (platform, folders, screen,
// permissions, locale, network), loads the boot scene and steps frames until the time is up or the
// app quits. Tests drive the same set-up with a manual clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Clock;
}

struct DesktopOptions {
  std::string platform = "desktop";
  bool devBuild = false;
  std::string permissions = "granted";
  std::string locale;  // ll_CC; empty: from the environment
  std::string network = "wifi";
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::string dataDir;    // empty: $XDG_DATA_HOME/catalive or ~/.local/share/catalive
  std::string assetsDir;  // empty: the packaged assets next to the program, else ./assets
  std::optional<long> frames;
  std::optional<double> seconds;
  // Ends the run (exit code 0) after the frame in which a log line containing this text was written;
  // reaching the frame or time limit first, or a quit, is a failure. Empty: not used.
  std::string untilLog;
  // Notes the frame of the first log line containing this text and reports it when the run ends (a
  // script's quit); a run that ends without it is a failure. Empty: not used.
  std::string endLog;
  bool autoAcceptDialogs = false;
  std::string logFile;
  std::string contentUrl;  // replaces the content server base URL in use
  std::string videoUrl;    // replaces scheme, host and port of every video description address
  bool openUrls = false;   // hand store links to the desktop's opener; otherwise they are only logged
  std::string camera;  // camera source for the AR engine; empty: none
  std::string bootScene = "Boot";
  bool terminalKeys = true;  // Escape on the terminal is the back key
  bool render = false;       // draw frames (the program always does; most tests do not)
  bool headless = true;      // offscreen drawing instead of a window
  // Writes the final mix to this WAV file when the run ends: along the app's time under a manual clock
  // (repeatable), else the blocks the sound card was sent. Empty: not recorded.
  std::string recordAudio;
  std::string screenshotDir;  // where F12 and script screenshots go; empty: the working folder
  bool devOverlay = false;
  std::string scriptFile;    // timed input steps, see DesktopScript
  bool traceMessages = false;  // one log line per bus message posted
  bool traceBroadcasts = false;  // one log line per broadcaster event
  bool traceSounds = false;  // one log line per sound started, stopped, paused or resumed
  std::optional<uint32_t> seed;  // seeds the engine's random generator at start
  // Frames per second of app time under a manual clock: every frame advances the time by 1/fps, frames
  // run as fast as they are computed, and each waits for the downloads and bundle openings in flight, so
  // a scripted run goes the same way, frame for frame, on any machine. 0: real time.
  int manualClockFps = 0;
};

class DesktopRun {
 public:
  // Parses the command line; returns an exit code to stop with (help, bad flags) or nothing to go on.
  static std::optional<int> ParseArguments(int argc, char** argv, DesktopOptions& options);

  // Applies the options to the engine and loads the boot scene; false with an error line on failure.
  static bool Start(const DesktopOptions& options, std::shared_ptr<engine::Clock> clock = nullptr);
  // Steps frames in real time until the frame or time limit, a quit, or the awaited log line;
  // returns the exit code (kUntilLogMissed when the awaited line did not come).
  static int Loop(const DesktopOptions& options);
  static constexpr int kUntilLogMissed = 3;
  // Releases everything Start set up.
  static void Stop();

  // How many presses of the Escape key a chunk of terminal input holds; the escape sequences of
  // arrow, function and Alt keys are not presses.
  static int CountEscapeKeys(std::string_view bytes);

  static std::string DefaultDataDir();
  static std::string DefaultAssetsDir();
};
