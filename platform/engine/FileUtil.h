#pragma once
// File helpers shared by the engine: whole-file reads and atomic writes.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

bool ReadTextFile(const std::string& path, std::string& out, std::string* error = nullptr);
bool ReadBinaryFile(const std::string& path, std::vector<unsigned char>& out, std::string* error = nullptr);
// Writes to a temporary file in the same folder, flushes it to disk and renames it over the target,
// so a failed write leaves the old file as it was. Creates missing parent folders.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

struct FileWrite {
  std::string path;
  std::string_view data;
};
// Writes several files as WriteFileAtomically does, flushing them to disk side by side instead of one
// after the other: each goes to a temporary file, all are flushed, then each is renamed over its
// target. Returns one error text per file, in order; empty for a file written.
std::vector<std::string> WriteFilesAtomically(const std::vector<FileWrite>& files);

}  // namespace engine
