/*
 * Keeps one process-wide base address and rewrites web addresses onto it.
 */
#include "video/VideoHost.h"

namespace {
std::string& OverrideUrl() {
  static std::string url;
  return url;
}
}  // namespace

// Trailing slashes are cut because the path that Apply appends brings its own.
void VideoHost::SetOverride(std::string baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  OverrideUrl() = std::move(baseUrl);
}

const std::string& VideoHost::Override() { return OverrideUrl(); }

std::string VideoHost::Apply(const std::string& address) {
  if (OverrideUrl().empty()) return address;
  const size_t scheme = address.find("://");
  if (scheme == std::string::npos) return address;
  const std::string name = address.substr(0, scheme);
  if (name != "http" && name != "https") return address;
  // For "http" the search starts at index 7, past "://", so the slash found begins the path and
  // any port goes with the host.
  const size_t path = address.find('/', scheme + 3);
  return OverrideUrl() + (path == std::string::npos ? std::string("/") : address.substr(path));
}
