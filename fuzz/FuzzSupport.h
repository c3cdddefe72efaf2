#pragma once
// Shared pieces of the fuzz harnesses: the input as text, a quiet log and a scratch folder of this
// process for readers that take a file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Readers log every refusal; the terminal stays quiet unless CATALIVE_FUZZ_LOG is set.
void QuietLog();

// A folder of this process's own below the system's temp folder, created on first use and removed at exit.
const std::filesystem::path& ScratchDir();

// Writes bytes to ScratchDir()/relative (creating its folders) and returns the file's path.
std::string WriteScratchFile(const std::string& relative, std::string_view bytes);

// The repository's root, for the packaged assets and the fixtures.
std::filesystem::path SourceDir();

}  // namespace fuzzsupport
