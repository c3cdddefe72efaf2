#include "engine/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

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

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::random_device rd;
  const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  // Close even when the flush fails, so a full disk does not leak the descriptor.
  const bool flushed = ::fsync(fd) == 0;
  const int flushErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!flushed || !closed) {
    const std::string reason = std::strerror(flushed ? errno : flushErrno);
    fs::remove(temp, ec);
    if (error) *error = "cannot flush " + temp.string() + ": " + reason;
    return false;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    fs::remove(temp, ec);
    if (error) *error = "cannot replace " + path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace engine
