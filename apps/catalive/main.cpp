// catalive: the desktop development run.
#include "DesktopRun.h"

#include "net/WebClient.h"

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
