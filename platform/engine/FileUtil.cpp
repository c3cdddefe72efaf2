#include "engine/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace engine {

bool ReadTextFile(const std::string& path, std::string& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  out = buffer.str();
  return true;
}

bool ReadBinaryFile(const std::string& path, std::vector<unsigned char>& out, std::string* error) {
  std::string text;
  if (!ReadTextFile(path, text, error)) return false;
  out.assign(text.begin(), text.end());
  return true;
}

namespace {

constexpr size_t kFlushThreads = 16;

// An open temporary file beside its target, written in full.
struct TempFile {
  std::string temp;
  int fd = -1;
};

bool WriteTemp(const std::string& path, std::string_view data, TempFile& out, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::random_device rd;
  const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      fs::remove(temp, ec);
      if (error) *error = "cannot write " + temp.string() + ": " + reason;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  out.temp = temp.string();
  out.fd = fd;
  return true;
}

// Renames the flushed temporary file over the target; removes it on failure.
bool RenameTemp(const std::string& path, const std::string& temp, std::string* error) {
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    if (error) *error = "cannot replace " + path + ": " + reason;
    return false;
  }
  return true;
}

bool FlushFailed(const std::string& temp, int flushErrno, std::string* error) {
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  if (error) *error = "cannot flush " + temp + ": " + std::strerror(flushErrno);
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  TempFile file;
  if (!WriteTemp(path, data, file, error)) return false;
  // Close even when the flush fails, so a full disk does not leak the descriptor.
  const bool flushed = ::fsync(file.fd) == 0;
  const int flushErrno = errno;
  const bool closed = ::close(file.fd) == 0;
  if (!flushed || !closed) return FlushFailed(file.temp, flushed ? errno : flushErrno, error);
  return RenameTemp(path, file.temp, error);
}

std::vector<std::string> WriteFilesAtomically(const std::vector<FileWrite>& files) {
  std::vector<std::string> errors(files.size());
  std::vector<std::string> temps(files.size());
  // Written and closed at once, so a thousand files never need a thousand descriptors.
  for (size_t i = 0; i < files.size(); ++i) {
    TempFile file;
    if (!WriteTemp(files[i].path, files[i].data, file, &errors[i])) continue;
    if (::close(file.fd) != 0) {
      FlushFailed(file.temp, errno, &errors[i]);
      continue;
    }
    temps[i] = file.temp;
  }
  // The flushes run side by side: the file system then commits many of them at once, where one
  // after the other each would wait for a commit of its own.
  std::vector<int> flushErrors(files.size(), 0);
  std::atomic<size_t> next{0};
  auto flush = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      if (temps[i].empty()) continue;
      const int fd = ::open(temps[i].c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) flushErrors[i] = errno;
      if (fd >= 0 && ::close(fd) != 0 && flushErrors[i] == 0) flushErrors[i] = errno;
    }
  };
  std::vector<std::thread> workers;
  const size_t count = std::min<size_t>(kFlushThreads, files.size());
  for (size_t t = 1; t < count; ++t) workers.emplace_back(flush);
  flush();
  for (auto& worker : workers) worker.join();
  // Every file's data is on disk before any is renamed, as with a flush per file.
  for (size_t i = 0; i < files.size(); ++i) {
    if (temps[i].empty()) continue;
    if (flushErrors[i] != 0) {
      FlushFailed(temps[i], flushErrors[i], &errors[i]);
      continue;
    }
    RenameTemp(files[i].path, temps[i], &errors[i]);
  }
  return errors;
}

}  // namespace engine
