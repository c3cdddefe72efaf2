#pragma once
// A static content server for the app's content tree: GET and HEAD of the files below one root
// folder (single byte ranges included), nothing outside it and no folder listings, with fault
// injection for tests (forced statuses by path pattern, a delay before every answer, bodies cut
// after N bytes). A client that sends its request too slowly is cut off; others are served
// meanwhile.
// catalive-server wraps it; tests start it in-process on a free loopback port.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}

namespace contentserver {

// Requests whose path matches the glob (fnmatch, '*' also spans '/') are answered with the status.
struct FailRule {
  std::string glob;
  int status = 500;
};

// Requests whose path matches the glob wait this much longer before their answer (a slow file).
struct DelayRule {
  std::string glob;
  std::chrono::milliseconds delay{0};
};

struct ContentServerOptions {
  std::filesystem::path root;
  std::string host = "127.0.0.1";
  // 0 picks a free port.
  int port = 0;
  std::vector<FailRule> failRules;
  std::chrono::milliseconds delay{0};
  std::vector<DelayRule> delayRules;  // the first matching one applies, after `delay`
  // Sends this many bytes of a file's body, then closes the connection.
  std::optional<std::size_t> dropAfterBytes;
  // A request (request line, headers and any body) must arrive whole within this time, however
  // slowly its bytes come; else the connection is answered 408 and closed.
  std::chrono::milliseconds requestTimeout{10000};
};

// What a Range header asks of a file of a given size: the whole file (no header, or one that is
// ignored), the bytes first..last (inclusive), or nothing the file holds.
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  uint64_t first = 0;
  uint64_t last = 0;
};

class ContentServer {
 public:
  explicit ContentServer(ContentServerOptions options);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds and serves on a background thread. On failure returns false and sets `error`.
  bool Start(std::string& error);
  // Stops serving and joins the thread; also done by the destructor.
  void Stop();

  int Port() const { return port_; }
  // "http://HOST:PORT", without a trailing slash.
  std::string BaseUrl() const;

  // "GLOB=STATUS" with a status from 100 to 599; the last '=' separates them.
  static std::optional<FailRule> ParseFailRule(std::string_view text);
  // "GLOB=MS" with MS from 0 to 600000.
  static std::optional<DelayRule> ParseDelayRule(std::string_view text);
  static std::string ContentTypeFor(const std::filesystem::path& file);
  // One byte range, as HTTP reads it: "bytes=10-19", "bytes=10-" or the suffix "bytes=-10"; a last
  // position past the end is clamped to it. Other units, several ranges and malformed headers are
  // ignored (Whole).
  static ByteRange ReadRange(std::string_view header, uint64_t size);

 private:
  // The regular file below the root that a decoded request path names, if any.
  std::optional<std::filesystem::path> Resolve(const std::string& requestPath) const;
  const FailRule* MatchFailRule(const std::string& requestPath) const;
  void Serve(const httplib::Request& req, httplib::Response& res) const;

  class HttpServer;

  ContentServerOptions options_;
  std::filesystem::path canonicalRoot_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace contentserver
