#pragma once
// What the app may ask of the device: platform, build flags, folders, screen, pause and resume,
// quitting and opening links. The desktop run fills it in from its command line.

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, OSXPlayer, WindowsPlayer, WebGLPlayer, LinuxPlayer, Desktop };

// Parses "desktop", "android", "ios" (and the other platform names); false when unknown.
bool ParsePlatform(const std::string& text, RuntimePlatform& out);
const char* PlatformName(RuntimePlatform platform);

// The screen's orientation as an app may force it (a phone turns its display; the desktop only records it).
enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetSize(int width, int height) { width_ = width; height_ = height; }
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
  static int sleepTimeout() { return sleepTimeout_; }
  static void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }
  static ScreenOrientation orientation() { return orientation_; }
  static void SetOrientation(ScreenOrientation orientation) { orientation_ = orientation; }

 private:
  static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
  static inline int width_ = 1080;
  static inline int height_ = 1920;
  static inline int sleepTimeout_ = SystemSetting;
};

class Application {
 public:
  static RuntimePlatform platform() { return platform_; }
  static void SetPlatform(RuntimePlatform p) { platform_ = p; }
  static bool isMobilePlatform() {
    return platform_ == RuntimePlatform::Android || platform_ == RuntimePlatform::IPhonePlayer;
  }
  static bool isDevelopmentBuild() { return developmentBuild_; }
  static void SetDevelopmentBuild(bool on) { developmentBuild_ = on; }
  static const std::string& version() { return version_; }

  static const std::string& persistentDataPath() { return persistentDataPath_; }
  static void SetPersistentDataPath(std::string path) { persistentDataPath_ = std::move(path); }
  static const std::string& streamingAssetsPath() { return streamingAssetsPath_; }
  static void SetStreamingAssetsPath(std::string path) { streamingAssetsPath_ = std::move(path); }

  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Sends OnApplicationPause(true/false) to every live component.
  static void Pause();
  static void Resume();
  static bool isPaused() { return paused_; }

  static void Quit();
  static bool quitRequested() { return quitRequested_; }
  static void ClearQuit() { quitRequested_ = false; }

  // Opens http, https and store links with the desktop's opener (never through a shell).
  // Returns false for other schemes or when the opener cannot start.
  static bool OpenURL(const std::string& url);
  static bool IsOpenableUrl(const std::string& url);
  // Tests and headless runs record links instead of starting a browser.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener_ = std::move(opener); }

  static void ResetForTests();

 private:
  static inline RuntimePlatform platform_ = RuntimePlatform::Desktop;
  static inline bool developmentBuild_ = false;
  static inline std::string version_ = CATALIVE_VERSION;
  static inline std::string persistentDataPath_;
  static inline std::string streamingAssetsPath_ = "assets";
  static inline int targetFrameRate_ = 60;
  static inline bool paused_ = false;
  static inline bool quitRequested_ = false;
  static inline std::function<bool(const std::string&)> urlOpener_;
};

}  // namespace engine
