#include "catalive-server/ContentServer.h"

#include <fnmatch.h>
#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/Log.h"

namespace contentserver {

namespace fs = std::filesystem;

namespace {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

void SetPlainStatus(httplib::Response& res, int status) {
  res.status = status;
  res.set_content(std::to_string(status) + " " + ReasonPhrase(status) + "\n", "text/plain; charset=utf-8");
}

bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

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
  size_t start = 1;
  while (start <= requestPath.size()) {
    size_t end = requestPath.find('/', start);
    if (end == std::string::npos) end = requestPath.size();
    const std::string_view segment(requestPath.data() + start, end - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") relative /= std::string(segment);
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  // Links are followed, then the real location must still lie below the root.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(canonicalRoot_ / relative, ec);
  if (ec || !IsWithin(real, canonicalRoot_)) return std::nullopt;
  if (!fs::is_regular_file(real, ec) || ec) return std::nullopt;
  return real;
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

  server_ = std::make_unique<httplib::Server>();
  auto& server = *server_;
  // Short keep-alive so a stop does not wait long for idle connections.
  server.set_keep_alive_timeout(1);
  // Without this, each response's last segment waits for the client's delayed ACK (about 40 ms).
  server.set_tcp_nodelay(true);

  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    if (options_.delay.count() > 0) std::this_thread::sleep_for(options_.delay);
    if (const FailRule* rule = MatchFailRule(req.path)) {
      SetPlainStatus(res, rule->status);
      return;
    }
    const auto file = Resolve(req.path);
    std::error_code ec;
    const auto size = file ? fs::file_size(*file, ec) : 0;
    if (!file || ec) {
      SetPlainStatus(res, 404);
      return;
    }
    auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
    if (!*stream) {
      SetPlainStatus(res, 404);
      return;
    }
    const auto limit = options_.dropAfterBytes.value_or(size);
    // The type follows the name asked for, so a link serves as what it is called.
    const std::string type = ContentTypeFor(fs::path(req.path));
    res.set_content_provider(
        static_cast<size_t>(size), type,
        [stream, limit](size_t offset, size_t length, httplib::DataSink& sink) {
          // Cutting the body: send up to the limit, then fail, which closes the connection.
          if (offset >= limit) return false;
          char buffer[64 * 1024];
          const size_t chunk = std::min({length, sizeof buffer, limit - offset});
          stream->seekg(static_cast<std::streamoff>(offset));
          stream->read(buffer, static_cast<std::streamsize>(chunk));
          const auto got = static_cast<size_t>(stream->gcount());
          if (got == 0) return false;
          return sink.write(buffer, got);
        });
  };
  server.Get(".*", serve);
  auto refuse = [](const httplib::Request&, httplib::Response& res) {
    SetPlainStatus(res, 405);
    res.set_header("Allow", "GET, HEAD");
  };
  server.Post(".*", refuse);
  server.Put(".*", refuse);
  server.Patch(".*", refuse);
  server.Delete(".*", refuse);
  server.Options(".*", refuse);

  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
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
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace contentserver
