#include "engine/Log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace engine {
namespace {

// A sink runs outside the lock, so removing it waits until no other thread is inside it: its owner
// may be destroyed the moment RemoveSink returns (a log capture on a test's stack, say).
struct SinkEntry {
  Log::Sink sink;
  int running = 0;  // calls in progress, on any thread
};

struct LogState {
  std::mutex mutex;
  std::condition_variable sinkReturned;
  std::map<int, std::shared_ptr<SinkEntry>> sinks;
  int nextId = 1;
  bool terminal = true;
  std::ofstream file;
};

LogState& State() {
  static LogState state;
  return state;
}

// The sinks this thread is inside right now: a sink that removes itself must not wait for itself.
thread_local std::vector<const SinkEntry*> runningHere;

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
  std::vector<std::shared_ptr<SinkEntry>> sinks;
  auto& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (state.terminal || state.file.is_open()) {
      std::string formatted = level == LogLevel::Info ? line.text : std::string("[") + ToString(level) + "] " + line.text;
      if (state.terminal) std::fprintf(stderr, "%s\n", formatted.c_str());
      if (state.file.is_open()) state.file << formatted << '\n' << std::flush;
    }
    for (auto& [id, entry] : state.sinks) sinks.push_back(entry);
  }
  // Sinks run outside the lock so a sink may log or add and remove sinks itself. A sink removed since
  // it was listed is skipped; one still listed is marked as running before the lock is let go.
  for (const auto& entry : sinks) {
    {
      std::lock_guard lock(state.mutex);
      const bool listed = std::any_of(state.sinks.begin(), state.sinks.end(), [&](const auto& s) { return s.second == entry; });
      if (!listed) continue;
      ++entry->running;
    }
    runningHere.push_back(entry.get());
    entry->sink(line);
    runningHere.pop_back();
    std::lock_guard lock(state.mutex);
    --entry->running;
    state.sinkReturned.notify_all();
  }
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(State().mutex);
  int id = State().nextId++;
  State().sinks.emplace(id, std::make_shared<SinkEntry>(SinkEntry{std::move(sink), 0}));
  return id;
}

void Log::RemoveSink(int id) {
  auto& state = State();
  std::unique_lock lock(state.mutex);
  auto it = state.sinks.find(id);
  if (it == state.sinks.end()) return;
  std::shared_ptr<SinkEntry> entry = it->second;
  state.sinks.erase(it);
  const auto own = std::count(runningHere.begin(), runningHere.end(), entry.get());
  state.sinkReturned.wait(lock, [&] { return entry->running <= own; });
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
