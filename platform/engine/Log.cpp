#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  int nextId = 1;
  bool terminal = true;
  std::ofstream file;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogLine line{level, std::string(text)};
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(State().mutex);
    auto& state = State();
    if (state.terminal || state.file.is_open()) {
      std::string formatted = level == LogLevel::Info ? line.text : std::string("[") + ToString(level) + "] " + line.text;
      if (state.terminal) std::fprintf(stderr, "%s\n", formatted.c_str());
      if (state.file.is_open()) state.file << formatted << '\n' << std::flush;
    }
    for (auto& [id, sink] : state.sinks) sinks.push_back(sink);
  }
  // Sinks run outside the lock so a sink may log or add sinks itself.
  for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(State().mutex);
  int id = State().nextId++;
  State().sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(State().mutex);
  State().sinks.erase(id);
}

void Log::SetTerminalEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().terminal = enabled;
}

bool Log::SetLogFile(const std::string& path) {
  std::lock_guard lock(State().mutex);
  auto& file = State().file;
  if (file.is_open()) file.close();
  if (path.empty()) return true;
  file.open(path, std::ios::app);
  return file.is_open();
}

LogCapture::LogCapture() {
  sinkId_ = Log::AddSink([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& line : lines_) texts.push_back(line.text);
  return texts;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsFragment(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
