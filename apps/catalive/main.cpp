// catalive: the desktop development run.
#include "DesktopRun.h"

#include "net/WebClient.h"

// In a window, SDL talks to the session bus; libdbus keeps a one-off buffer for the whole process,
// which LeakSanitizer would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  DesktopOptions options;
  if (auto code = DesktopRun::ParseArguments(argc, argv, options)) return *code;
  if (!DesktopRun::Start(options)) {
    DesktopRun::Stop();
    return 1;
  }
  const int code = DesktopRun::Loop(options);
  DesktopRun::Stop();
  engine::WebClient::Shutdown();
  return code;
}
