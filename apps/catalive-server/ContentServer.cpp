#include "catalive-server/ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>

#include "engine/Log.h"
#include "net/HttpStatus.h"

namespace contentserver {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Connections served at once; each holds one worker thread while it is open.
constexpr size_t kMaxConnections = 128;
// Time allowed for the first byte of a request once a connection is open or idle.
constexpr std::chrono::seconds kKeepAliveTimeout{1};
// Time allowed for each read of a body or each write of an answer.
constexpr std::chrono::seconds kReadTimeout{5};
constexpr std::chrono::seconds kWriteTimeout{5};

void SetPlainStatus(httplib::Response& res, int status) {
  res.status = status;
  std::string text = std::to_string(status);
  if (const std::string reason = engine::HttpReasonPhrase(status); !reason.empty()) text += " " + reason;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Compares whole path components, so /srv/root-private is not below /srv/root.
bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only; a number too large for 64 bits saturates, which keeps its meaning as a
// position (past any file) or a suffix length (longer than any file).
std::optional<uint64_t> ReadPosition(std::string_view digits) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<uint64_t>::max();
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Worker threads started only when no idle one is waiting, up to a cap, so a few slow
// connections never queue the others behind them.
class GrowingThreadPool final : public httplib::TaskQueue {
 public:
  explicit GrowingThreadPool(size_t maxThreads) : maxThreads_(maxThreads) {}

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { Work(); });
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      shuttingDown_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return shuttingDown_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool shuttingDown_ = false;
};

// One connection's socket as the HTTP library reads and writes it. While a request (its head and
// any body) is read, reads end at one deadline however slowly the bytes trickle in, and at once when
// the server stops; after either, nothing more is written by the library.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}

  // False when the connection closed, the server stopped or nothing came within the time-out.
  bool WaitForRequest(std::chrono::milliseconds timeout) {
    requestDeadline_.reset();
    return Buffered() > 0 || WaitReadable(Clock::now() + timeout);
  }
  // The deadline holds until the answer starts.
  void StartRequest(std::chrono::milliseconds limit) { requestDeadline_ = Clock::now() + limit; }
  bool RequestTimedOut() const { return requestTimedOut_; }
  // The request timed out or the server stopped while reading: the connection is only closed.
  bool Abandoned() const { return requestTimedOut_ || stopped_; }

  bool is_readable() const override { return Buffered() > 0 || WaitReadable(ReadDeadline()); }
  bool is_writable() const override {
    return !Abandoned() && WaitFor(fd_, POLLOUT, Clock::now() + kWriteTimeout, -1) == Wait::Ready;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (Buffered() == 0) {
      if (!WaitReadable(ReadDeadline())) return -1;
      ssize_t n = 0;
      do {
        n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t count = std::min(size, Buffered());
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    requestDeadline_.reset();
    ssize_t n = 0;
    do {
      n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  enum class Wait { Ready, TimedOut, Stopped };

  size_t Buffered() const { return end_ - begin_; }

  // A request has one deadline in all; once the answer started, each read has its own time-out.
  Clock::time_point ReadDeadline() const { return requestDeadline_ ? *requestDeadline_ : Clock::now() + kReadTimeout; }

  bool WaitReadable(Clock::time_point deadline) const {
    if (Abandoned()) return false;
    // Checked before waiting too: a client that keeps bytes coming must not outlast the deadline.
    const auto pastRequestDeadline = [this] { return requestDeadline_ && Clock::now() >= *requestDeadline_; };
    const Wait result = pastRequestDeadline() ? Wait::TimedOut : WaitFor(fd_, POLLIN, deadline, stopFd_);
    if (result == Wait::Stopped) stopped_ = true;
    if (result == Wait::TimedOut && pastRequestDeadline()) requestTimedOut_ = true;
    return result == Wait::Ready;
  }

  static Wait WaitFor(int fd, short events, Clock::time_point deadline, int stopFd) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      const int result = ::poll(fds, stopFd < 0 ? 1 : 2, static_cast<int>(std::max<decltype(left)>(left, 0)));
      if (result < 0 && errno == EINTR) continue;
      if (result > 0 && fds[1].revents != 0) return Wait::Stopped;
      return result > 0 ? Wait::Ready : Wait::TimedOut;
    }
  }

  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (get(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
      ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
      port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
      port = ntohs(v6.sin6_port);
    }
    ip = text;
  }

  const int fd_;
  const int stopFd_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
  std::optional<Clock::time_point> requestDeadline_;
  mutable bool requestTimedOut_ = false;
  mutable bool stopped_ = false;
};

// The connection whose request this worker thread is answering; lets the logger leave out the
// answers the library would have made to an abandoned request.
thread_local const ConnectionStream* currentConnection = nullptr;

}  // namespace

// The HTTP library's server with our own connection loop: a request must arrive whole within the
// request time-out, and ranges are left to the file handler.
class ContentServer::HttpServer final : public httplib::Server {
 public:
  explicit HttpServer(std::chrono::milliseconds requestTimeout) : requestTimeout_(requestTimeout) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    new_task_queue = [] { return new GrowingThreadPool(kMaxConnections); };
  }
  ~HttpServer() override {
    for (int fd : stopPipe_) {
      if (fd >= 0) ::close(fd);
    }
  }

  // The library listens with a backlog of 5; connections beyond it wait a second or more for
  // their SYN to be resent. Listening again on the bound socket only changes the backlog.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  // Ends every wait for a request, so a stop does not wait for idle or slow connections.
  void WakeWaiters() {
    const char byte = 1;
    if (stopPipe_[1] >= 0) (void)!::write(stopPipe_[1], &byte, 1);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    ConnectionStream stream(sock, stopPipe_[0]);
    currentConnection = &stream;
    bool ok = true;
    for (size_t served = 0; served < keep_alive_max_count_ && svr_sock_ != INVALID_SOCKET; ++served) {
      if (!stream.WaitForRequest(kKeepAliveTimeout)) break;
      stream.StartRequest(requestTimeout_);
      bool closed = false;
      ok = process_request(stream, served + 1 == keep_alive_max_count_, closed, [](httplib::Request& req) {
        // The file handler answers ranges itself (the library mishandles ranges past the end).
        req.ranges.clear();
      });
      if (stream.RequestTimedOut()) {
        static constexpr char kTimeout[] =
            "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 20\r\n"
            "Connection: close\r\n\r\n408 Request Timeout\n";
        (void)!::send(sock, kTimeout, sizeof kTimeout - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        engine::Log::Info("catalive-server: request not received within " + std::to_string(requestTimeout_.count()) +
                          " ms, connection closed 408");
        break;
      }
      if (!ok || closed || stream.Abandoned()) break;
    }
    currentConnection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  const std::chrono::milliseconds requestTimeout_;
  int stopPipe_[2] = {-1, -1};
};

ContentServer::ContentServer(ContentServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { Stop(); }

std::optional<FailRule> ContentServer::ParseFailRule(std::string_view text) {
  const auto separator = text.rfind('=');
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::string_view digits = text.substr(separator + 1);
  int status = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (ec != std::errc() || end != digits.data() + digits.size() || status < 100 || status > 599) return std::nullopt;
  return FailRule{std::string(text.substr(0, separator)), status};
}

std::optional<DelayRule> ContentServer::ParseDelayRule(std::string_view text) {
  const auto separator = text.rfind('=');
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::string_view digits = text.substr(separator + 1);
  long long ms = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (ec != std::errc() || end != digits.data() + digits.size() || ms < 0 || ms > 600000) return std::nullopt;
  return DelayRule{std::string(text.substr(0, separator)), std::chrono::milliseconds(ms)};
}

ByteRange ContentServer::ReadRange(std::string_view header, uint64_t size) {
  const ByteRange whole{ByteRange::Kind::Whole, 0, size == 0 ? 0 : size - 1};
  header = TrimSpaces(header);
  const auto equals = header.find('=');
  if (equals == std::string_view::npos) return whole;
  std::string unit(header.substr(0, equals));
  std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view rangeSet = TrimSpaces(header.substr(equals + 1));
  // Other units, several ranges and malformed ones are ignored: the whole file is an allowed answer.
  const auto dash = rangeSet.find('-');
  if (unit != "bytes" || rangeSet.find(',') != std::string_view::npos || dash == std::string_view::npos) return whole;
  const std::string_view firstText = rangeSet.substr(0, dash);
  const std::string_view lastText = rangeSet.substr(dash + 1);
  if (firstText.empty()) {
    const auto suffix = ReadPosition(lastText);
    if (!suffix) return whole;
    if (size == 0) return whole;
    if (*suffix == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    return {ByteRange::Kind::Part, size - std::min(*suffix, size), size - 1};
  }
  const auto first = ReadPosition(firstText);
  const auto last = lastText.empty() ? std::optional<uint64_t>(std::numeric_limits<uint64_t>::max()) : ReadPosition(lastText);
  if (!first || !last || *last < *first) return whole;
  if (*first >= size) return {ByteRange::Kind::Unsatisfiable, 0, 0};
  return {ByteRange::Kind::Part, *first, std::min(*last, size - 1)};
}

std::string ContentServer::ContentTypeFor(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::pair<const char*, const char*> types[] = {
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".version", "text/plain; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".glb", "model/gltf-binary"},
      {".gltf", "model/gltf+json"},
  };
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

std::string ContentServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

const FailRule* ContentServer::MatchFailRule(const std::string& requestPath) const {
  for (const FailRule& rule : options_.failRules) {
    if (fnmatch(rule.glob.c_str(), requestPath.c_str(), 0) == 0) return &rule;
  }
  return nullptr;
}

std::optional<fs::path> ContentServer::Resolve(const std::string& requestPath) const {
  // httplib hands over the path percent-decoded, so encoded dot-dots and slashes show here as plain ones.
  if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string::npos) return std::nullopt;
  fs::path relative;
  std::string_view last;
  size_t start = 1;
  while (start <= requestPath.size()) {
    size_t end = requestPath.find('/', start);
    if (end == std::string::npos) end = requestPath.size();
    const std::string_view segment(requestPath.data() + start, end - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") relative /= std::string(segment);
    last = segment;
    start = end + 1;
  }
  // A path ending in "/" or "/." names a folder, even when what stands before it is a file.
  if (relative.empty() || last.empty() || last == ".") return std::nullopt;
  // Links are followed, then the real location must still lie below the root.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(canonicalRoot_ / relative, ec);
  if (ec || !IsWithin(real, canonicalRoot_)) return std::nullopt;
  if (!fs::is_regular_file(real, ec) || ec) return std::nullopt;
  return real;
}

void ContentServer::Serve(const httplib::Request& req, httplib::Response& res) const {
  if (options_.delay.count() > 0) std::this_thread::sleep_for(options_.delay);
  for (const DelayRule& rule : options_.delayRules) {
    if (fnmatch(rule.glob.c_str(), req.path.c_str(), 0) != 0) continue;
    std::this_thread::sleep_for(rule.delay);
    break;
  }
  if (const FailRule* rule = MatchFailRule(req.path)) {
    SetPlainStatus(res, rule->status);
    return;
  }
  const auto file = Resolve(req.path);
  std::error_code ec;
  const uint64_t size = file ? fs::file_size(*file, ec) : 0;
  if (!file || ec) {
    SetPlainStatus(res, 404);
    return;
  }
  auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
  if (!*stream) {
    SetPlainStatus(res, 404);
    return;
  }
  // No validators are sent, so an If-Range can never match and the whole file is the answer.
  ByteRange range{ByteRange::Kind::Whole, 0, size == 0 ? 0 : size - 1};
  if (req.has_header("Range") && !req.has_header("If-Range")) range = ReadRange(req.get_header_value("Range"), size);
  res.set_header("Accept-Ranges", "bytes");
  if (range.kind == ByteRange::Kind::Unsatisfiable) {
    SetPlainStatus(res, 416);
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  // The type follows the name asked for, so a link serves as what it is called.
  const std::string type = ContentTypeFor(fs::path(req.path));
  if (size == 0) {
    res.status = 200;
    res.set_content("", type);
    return;
  }
  const uint64_t first = range.first;
  const uint64_t length = range.last - range.first + 1;
  if (range.kind == ByteRange::Kind::Part) {
    res.status = 206;
    res.set_header("Content-Range",
                   "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size));
  } else {
    res.status = 200;
  }
  const uint64_t limit = std::min<uint64_t>(options_.dropAfterBytes.value_or(length), length);
  res.set_content_provider(
      static_cast<size_t>(length), type, [stream, first, limit](size_t offset, size_t wanted, httplib::DataSink& sink) {
        // Cutting the body: send up to the limit, then fail, which closes the connection.
        if (offset >= limit) return false;
        char buffer[64 * 1024];
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>({wanted, sizeof buffer, limit - offset}));
        stream->seekg(static_cast<std::streamoff>(first + offset));
        stream->read(buffer, static_cast<std::streamsize>(chunk));
        const auto got = static_cast<size_t>(stream->gcount());
        if (got == 0) return false;
        return sink.write(buffer, got);
      });
}

bool ContentServer::Start(std::string& error) {
  if (server_) {
    error = "already started";
    return false;
  }
  std::error_code ec;
  canonicalRoot_ = fs::canonical(options_.root, ec);
  if (ec || !fs::is_directory(canonicalRoot_)) {
    error = "content root " + options_.root.string() + " is not a folder";
    engine::Log::Error("ContentServer::Start(): " + error);
    return false;
  }
  if (options_.requestTimeout.count() <= 0) {
    error = "the request time-out must be positive";
    engine::Log::Error("ContentServer::Start(): " + error);
    return false;
  }

  server_ = std::make_unique<HttpServer>(options_.requestTimeout);
  auto& server = *server_;
  server.set_keep_alive_timeout(kKeepAliveTimeout.count());
  server.set_read_timeout(kReadTimeout);
  server.set_write_timeout(kWriteTimeout);
  // Without this, each response's last segment waits for the client's delayed ACK (about 40 ms).
  server.set_tcp_nodelay(true);

  server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
  auto refuse = [](const httplib::Request&, httplib::Response& res) {
    SetPlainStatus(res, 405);
    res.set_header("Allow", "GET, HEAD");
  };
  server.Post(".*", refuse);
  server.Put(".*", refuse);
  server.Patch(".*", refuse);
  server.Delete(".*", refuse);
  server.Options(".*", refuse);

  // Answers the library makes itself before any handler runs (a malformed head, a Range header it
  // cannot read) get a text body; a Range it refused is answered as the file handler reads it.
  server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty() || !req.ranges.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 416 && (req.method == "GET" || req.method == "HEAD")) {
      res.headers.clear();
      Serve(req, res);
    } else {
      SetPlainStatus(res, res.status);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));

  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (currentConnection != nullptr && currentConnection->Abandoned()) return;
    const std::string length = res.get_header_value("Content-Length");
    engine::Log::Info("catalive-server: " + req.method + " " + req.target + " " + std::to_string(res.status) + " " +
                      (length.empty() ? "0" : length));
  });

  if (options_.port == 0) {
    port_ = server.bind_to_any_port(options_.host);
  } else {
    port_ = server.bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    engine::Log::Error("ContentServer::Start(): " + error);
    server_.reset();
    port_ = 0;
    return false;
  }
  server.WidenBacklog();
  thread_ = std::thread([&server] { server.listen_after_bind(); });
  // A stop before the listening loop runs would leave that thread blocked in accept(), so only return
  // once it is serving.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.is_running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ContentServer::Stop() {
  if (!server_) return;
  server_->stop();
  server_->WakeWaiters();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace contentserver
