#pragma once
// One GET of an http, https or file address. Created, sent and read on the main thread; the
// WebClient's worker performs it, and its results appear at the WebClient::Poll() that picks
// them up, so everything read here stays constant between two polls.

#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

class WebRequestGroup;

namespace detail {
struct WebTransfer;
}

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // A GET request for the address; nothing happens until Send().
  static std::shared_ptr<WebRequest> Get(std::string url);

  WebRequest(Passkey, std::string url);
  // Dropping an unfinished request cancels its transfer.
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Hands the request to the worker. A second call is ignored with a warning.
  void Send();
  // As Send(), in a group that limits how many of its requests are in flight at once (none: no limit).
  void Send(std::shared_ptr<const WebRequestGroup> group);
  // Ends an unfinished request at once with the error "Request aborted"; no later result replaces it.
  void Abort();

  const std::string& Url() const { return url_; }
  bool IsSent() const { return sent_; }
  bool IsDone() const { return done_; }
  // Empty on success; set for transport errors, time-outs, the size limit and HTTP status 400 and above
  // (then the status line, e.g. "HTTP/1.1 404 Not Found").
  const std::string& Error() const { return error_; }
  // The final HTTP status; 0 for file addresses and when no response arrived.
  long ResponseCode() const { return responseCode_; }
  // The body as received (also kept for HTTP error statuses; cleared after a transport error).
  const std::string& Text() const { return body_; }
  std::span<const std::uint8_t> Bytes() const;
  // 0..1: 1 once done, the received share while the size is known, 0 while it is not.
  float DownloadProgress() const;
  std::uint64_t DownloadedBytes() const;

 private:
  friend class WebClient;
  void Finish(std::string error, long responseCode, std::string body);

  std::string url_;
  std::shared_ptr<detail::WebTransfer> transfer_;
  bool sent_ = false;
  bool done_ = false;
  std::string error_;
  long responseCode_ = 0;
  std::string body_;
};

// Waits until a web request has completed (its result is picked up after Update, before routines run).
WaitUntil WaitFor(std::shared_ptr<WebRequest> request);

}  // namespace engine
