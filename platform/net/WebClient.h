#pragma once
// The engine's web client: one libcurl multi handle driven on one worker thread. Requests are
// handed over by WebRequest::Send(); finished results are handed back on the main thread by
// Poll(), which the frame loop calls once per frame (tests call it in a loop).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class WebRequest;

namespace detail {
struct WebTransfer;
}

struct WebClientSettings {
  // Time allowed to establish the connection (including name resolution and TLS).
  std::chrono::milliseconds connectTimeout{10000};
  // A transfer that receives no byte for this long ends with an error.
  std::chrono::milliseconds stallTimeout{30000};
  // A body larger than this ends the request with an error.
  std::size_t maxResponseBytes = std::size_t{64} << 20;
  // Extra trusted certificates (PEM file); empty: the system's store only.
  std::string caFile;
};

// Requests sent in one group are in flight at most maxInFlight at a time; the others wait in the
// order they were sent, and the worker starts the next as soon as one of the group ends, without
// waiting for the main thread's next frame.
class WebRequestGroup {
 public:
  explicit WebRequestGroup(std::size_t maxInFlight) : maxInFlight_(std::max<std::size_t>(1, maxInFlight)) {}
  std::size_t maxInFlight() const { return maxInFlight_; }

 private:
  std::size_t maxInFlight_;
};

class WebClient {
 public:
  // Applies to requests sent afterwards.
  static void SetSettings(const WebClientSettings& settings);
  static WebClientSettings Settings();

  // Main thread: completes every request whose transfer has ended. Returns how many were completed.
  static std::size_t Poll();

  // Blocks until every request sent so far has ended on the worker, its result waiting for Poll(), or
  // until the limit has passed (false then). A run under a manual clock calls it before each frame, so
  // every answer arrives in the frame after its request, however fast the machine or the server.
  static bool WaitUntilSettled(std::chrono::milliseconds limit);

  // Cancels every transfer and joins the worker. Also runs at process exit; a later Send starts a new worker.
  static void Shutdown();

 private:
  friend class WebRequest;
  static void Start(const std::shared_ptr<WebRequest>& request, std::shared_ptr<const WebRequestGroup> group);
  static void Cancel(const std::shared_ptr<detail::WebTransfer>& transfer);
};

}  // namespace engine
