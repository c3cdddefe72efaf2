#pragma once
// The engine's log: info, warning and error lines, fanned out to sinks.
// The terminal sink is on by default; tests add a LogCapture to assert exact lines.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

  // Terminal output (stderr) can be muted, e.g. by tests that capture lines instead.
  static void SetTerminalEnabled(bool enabled);
  // Appends every line to a file; an empty path closes it. Returns false when the file cannot be opened.
  static bool SetLogFile(const std::string& path);
};

// Records every line written while it lives. Thread-safe, since web and AR workers may log.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view text) const;
  // Whether some line contains the fragment.
  bool ContainsFragment(std::string_view fragment) const;
  size_t Count(std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int sinkId_;
};

}  // namespace engine
