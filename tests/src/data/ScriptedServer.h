#pragma once
// A loopback server for the loader tests: serves the files below a folder, answers nothing until a
// number of requests are there at once, answers chosen paths only after another path has been
// answered (so answers come out of order) or only after Release(), and records what it was asked,
// what it answered in which order and how many requests it handled at once.
// Paths are compared without their query.

#include "net/WebClient.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
 public:
  struct Options {
    std::filesystem::path root;
    // path -> the path whose answer it waits for (at most ten seconds)
    std::map<std::string, std::string> waitsFor;
    // paths answered only after Release() (or when the server stops)
    std::set<std::string> held;
    // a pause before every answer
    std::chrono::milliseconds delay{0};
    // the first answer waits (at most ten seconds) until this many requests are handled at once
    int gather = 1;
  };

  explicit ScriptedServer(Options options) : options_(std::move(options)) {
    // Enough workers for every request of a test at once, kept-alive connections included.
    server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_.set_keep_alive_timeout(1);
    server_.set_tcp_nodelay(true);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~ScriptedServer() {
    Release();
    engine::WebClient::Shutdown();  // drops the client's kept-alive connections, so the stop is quick
    server_.stop();
    thread_.join();
  }

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Waits (at most ten seconds) until every one of the paths has been asked for.
  bool WaitRequested(const std::vector<std::string>& paths) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::all_of(paths.begin(), paths.end(), [&](const std::string& p) { return Has(requested_, p); });
    });
  }

  int MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return most_;
  }
  std::vector<std::string> Answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  std::vector<std::string> Requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  static bool Has(const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    {
      std::unique_lock lock(mutex_);
      requested_.push_back(req.path);
      most_ = std::max(most_, ++current_);
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_ || most_ >= options_.gather; });
      if (const auto wait = options_.waitsFor.find(req.path); wait != options_.waitsFor.end()) {
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_ || Has(answered_, wait->second); });
      }
      if (options_.held.contains(req.path)) {
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
      }
    }
    if (options_.delay.count() > 0) std::this_thread::sleep_for(options_.delay);
    std::ifstream file(options_.root / req.path.substr(1), std::ios::binary);
    if (file) {
      std::stringstream body;
      body << file.rdbuf();
      res.set_content(body.str(), "application/octet-stream");
    } else {
      res.status = 404;
    }
    std::lock_guard lock(mutex_);
    --current_;
    answered_.push_back(req.path);
    changed_.notify_all();
  }

  Options options_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  int current_ = 0;
  int most_ = 0;
  std::vector<std::string> requested_;
  std::vector<std::string> answered_;
};
