/*
 * Gives the harnesses their log switch and file access. Files go below one scratch folder, named
 * by process id so that parallel fuzzing processes do not overwrite each other's input.
 */
#include "FuzzSupport.h"

#include "engine/Log.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fuzzsupport {
namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    dir = std::filesystem::temp_directory_path() / ("catalive-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~Scratch() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the process.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

void QuietLog() { engine::Log::SetTerminalEnabled(std::getenv("CATALIVE_FUZZ_LOG") != nullptr); }

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::string WriteScratchFile(const std::string& relative, std::string_view bytes) {
  const auto path = ScratchDir() / relative;
  std::filesystem::create_directories(path.parent_path());
  // Truncating matters because inputs reuse the same path: a shorter input must not keep the tail
  // of a longer one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::filesystem::path SourceDir() { return CATALIVE_SOURCE_DIR; }

}  // namespace fuzzsupport
