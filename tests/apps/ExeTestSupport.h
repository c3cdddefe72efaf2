#pragma once
// Runs the real executables for end-to-end tests: a content server on a free loopback port, and the
// desktop run headless with its log read from stderr. Runs end by themselves (a script's quit); the
// --seconds given is only a safety limit.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exetest {

inline std::filesystem::path TempDir(const std::string& what) {
  return std::filesystem::temp_directory_path() / ("catalive-e2e-" + what + "-" + std::to_string(::getpid()));
}

// catalive-server over a folder (a full path); stopped when it goes out of scope.
class ContentServer {
 public:
  explicit ContentServer(const std::string& root, const std::string& extraArgs = "") {
    log_ = TempDir("server-log-" + std::to_string(++count_));
    const std::string command = std::string(CATALIVE_SERVER_EXE) + " --root " + root +
                                " --port 0 " + extraArgs + " > " + log_.string() + " 2>&1 & echo $!";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return;
    char pidText[32] = {0};
    if (std::fgets(pidText, sizeof pidText, pipe)) pid_ = std::atoi(pidText);
    ::pclose(pipe);
    // The server prints its URL as its first line once it serves; a sanitized start on a busy machine
    // can take a while, so the wait ends early only when the server is gone.
    for (int i = 0; i < 4800 && url_.empty() && Running(); ++i) {
      ::usleep(25000);
      std::ifstream in(log_);
      std::getline(in, url_);
      if (in.eof()) url_.clear();  // a first line still being written
    }
  }
  ~ContentServer() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 1200 && Running(); ++i) ::usleep(25000);
    if (Running()) ::kill(pid_, SIGKILL);  // nothing is left running after a test
    pid_ = 0;
    std::filesystem::remove(log_);
  }
  const std::string& url() const { return url_; }

 private:
  // The server is not a child of the test (the shell started it), so an ended one may linger as a
  // zombie until it is reaped; that counts as gone.
  bool Running() const {
    if (pid_ <= 0 || ::kill(pid_, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
  }

  static inline int count_ = 0;
  pid_t pid_ = 0;
  std::string url_;
  std::filesystem::path log_;
};

struct Run {
  int exitCode = -1;
  std::vector<std::string> lines;

  size_t IndexOf(const std::string& line, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i] == line) return i;
    }
    return lines.size();
  }
  size_t IndexOfFragment(const std::string& fragment, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].find(fragment) != std::string::npos) return i;
    }
    return lines.size();
  }
  // True when each line appears, in this order (other lines may come between).
  ::testing::AssertionResult InOrder(const std::vector<std::string>& expected) const {
    size_t at = 0;
    for (const std::string& line : expected) {
      const size_t found = IndexOf(line, at);
      if (found == lines.size()) {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return ::testing::AssertionFailure() << "'" << line << "' missing after line " << at << " of:\n" << all;
      }
      at = found + 1;
    }
    return ::testing::AssertionSuccess();
  }
};

// The arguments are fixed by the tests; the shell only joins the streams.
inline Run RunCatalive(const std::string& args, const std::filesystem::path& dataDir) {
  const std::string command = std::string(CATALIVE_EXE) + " " + args + " --data-dir " + dataDir.string() +
                              " --assets-dir " + CATALIVE_SOURCE_DIR + "/assets 2>&1 </dev/null";
  Run run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  std::string output;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

}  // namespace exetest
