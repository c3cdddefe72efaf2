/*
 * Checks a bundle archive completely, then unpacks it. UnpackBundle first goes through the zip
 * directory against the limits, then reads and parses bundle.json, then compares its lists with
 * the entries in both directions, and only after that creates files. ReadEntry does the reading
 * for both the manifest and the assets, with a sink deciding where the bytes go. The limits are
 * tested on declared sizes, and ReadEntry makes those sizes binding for the real data.
 */
#include "bundles/detail/BundleReader.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace engine::detail {
namespace {

// Discard rather than close: the archive is only read, so there is nothing to write back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// What the directory pass learns about an entry. The size is the declared one, which ReadEntry
// later holds the data to.
struct Entry {
  zip_uint64_t index = 0;
  zip_uint64_t size = 0;
  bool directory = false;
};

// For a failed zip_open, where there is no archive to ask for the error. The text belongs to e, so
// it is copied before zip_error_fini frees it.
std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Reads one entry, refusing more bytes than it declares; each chunk goes to sink.
template <class Sink>
bool ReadEntry(zip_t* zip, const std::string& name, const Entry& entry, std::string& what, Sink&& sink,
               UnpackProgress* progress) {
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip, entry.index, 0));
  if (!file) {
    what = "entry '" + name + "' cannot be read (" + zip_strerror(zip) + ")";
    return false;
  }
  // Data moves in pieces of at most 1 MiB, so a large asset is never held in memory whole.
  std::vector<char> buffer(std::size_t{1} << 20);
  zip_uint64_t read = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      what = "entry '" + name + "' is damaged (" + zip_file_strerror(file.get()) + ")";
      return false;
    }
    if (n == 0) break;
    read += static_cast<zip_uint64_t>(n);
    // Tested before the sink sees the chunk. If an entry declares 10 bytes and the first read
    // returns 12, nothing is passed on.
    if (read > entry.size) {
      what = "entry '" + name + "' holds more bytes than it declares";
      return false;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
      what = "entry '" + name + "' cannot be written";
      return false;
    }
    // Counted only once the sink has accepted the bytes. The manifest is read with a null
    // progress, which matches total, the sum of the listed entries alone.
    if (progress) progress->done += static_cast<std::uint64_t>(n);
  }
  if (read != entry.size) {
    what = "entry '" + name + "' is shorter than it declares";
    return false;
  }
  return true;
}

// write may take fewer bytes than asked: if it takes 600 of 1000, the next round offers the
// remaining 400 from where it stopped. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The caller's manifest is set only after the last file is written. A failure during unpacking
// leaves the files written so far in the folder.
bool UnpackBundle(const std::string& archivePath, const std::string& folder, const BundleLimits& limits,
                  BundleManifest& manifest, std::string& error, UnpackProgress* progress) {
  auto fail = [&](const std::string& what) {
    error = "AssetBundle::LoadFromFile(): " + archivePath + ": " + what;
    return false;
  };
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) {
    // Separates a file that cannot be opened from one that opens but is not a proper archive.
    if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN) return fail("cannot open the file (" + ZipErrorText(code) + ")");
    return fail("not a readable bundle archive (" + ZipErrorText(code) + ")");
  }
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return fail("not a readable bundle archive");
  if (static_cast<zip_uint64_t>(count) > limits.maxEntries) {
    return fail("holds " + std::to_string(count) + " entries, more than the " + std::to_string(limits.maxEntries) + " allowed");
  }

  // Every entry is checked before anything is written.
  std::map<std::string, Entry> entries;
  zip_uint64_t declaredTotal = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // st.valid tells which fields libzip filled in. Name and size are used below without another
    // test, so both are required here.
    if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
      return fail("entry " + std::to_string(i) + " cannot be read (" + zip_strerror(zip.get()) + ")");
    }
    std::string name = st.name;
    Entry entry{i, st.size, false};
    // Folder entries end in '/', which IsSafeEntryName would refuse as an empty last part.
    // Dropping the slash also makes a file "a" and a folder "a/" collide in the duplicate check
    // below.
    if (!name.empty() && name.back() == '/') {
      entry.directory = true;
      name.pop_back();
    }
    if (!BundleManifest::IsSafeEntryName(name)) return fail("entry '" + std::string(st.name) + "' has an unsafe name");
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The type bits mean something only for entries marked as made on Unix. A type of 0 means none
    // was recorded, and the entry is treated as an ordinary file.
    if (zip_file_get_external_attributes(zip.get(), i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
      const mode_t type = static_cast<mode_t>((attributes >> 16) & S_IFMT);
      if (type == S_IFLNK) return fail("entry '" + name + "' is a link");
      if (type != 0 && type != S_IFREG && type != S_IFDIR) return fail("entry '" + name + "' is not a regular file");
      if (type == S_IFDIR) entry.directory = true;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      return fail("entry '" + name + "' is encrypted");
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
      return fail("entry '" + name + "' uses an unsupported compression method");
    }
    if (st.size > limits.maxEntryBytes) {
      return fail("entry '" + name + "' declares " + std::to_string(st.size) + " bytes, more than the " +
                  std::to_string(limits.maxEntryBytes) + " allowed");
    }
    // The entry's own limit is tested first, so each step adds at most maxEntryBytes to a sum no
    // larger than maxTotalBytes; the sum cannot wrap while those two limits together fit in 64
    // bits.
    declaredTotal += st.size;
    if (declaredTotal > limits.maxTotalBytes) {
      return fail("entries declare more than the " + std::to_string(limits.maxTotalBytes) + " bytes allowed in all");
    }
    if (!entries.emplace(name, entry).second) return fail("entry '" + name + "' appears twice");
  }

  const auto manifestIt = entries.find(BundleManifest::kFileName);
  if (manifestIt == entries.end() || manifestIt->second.directory) return fail("no bundle.json");
  // The manifest is gathered in memory rather than streamed to a file, so it has a limit of its
  // own.
  if (manifestIt->second.size > limits.maxManifestBytes) return fail("bundle.json is larger than allowed");
  std::string manifestText;
  std::string what;
  if (!ReadEntry(zip.get(), BundleManifest::kFileName, manifestIt->second, what,
                 [&](const char* data, std::size_t size) {
                   manifestText.append(data, size);
                   return true;
                 },
                 nullptr)) {
    return fail(what);
  }
  BundleManifest parsed;
  if (!BundleManifest::Parse(manifestText, parsed, what)) return fail(what);

  // Parse has refused repeated paths across both lists, so no entry is counted or unpacked twice.
  std::vector<std::string> listed = parsed.scenes;
  listed.insert(listed.end(), parsed.assets.begin(), parsed.assets.end());
  const std::set<std::string> listedSet(listed.begin(), listed.end());
  std::uint64_t listedBytes = 0;
  for (const auto& path : listed) {
    const auto it = entries.find(path);
    if (it == entries.end() || it->second.directory) return fail("bundle.json lists '" + path + "', which the archive does not hold");
    listedBytes += it->second.size;
  }
  // The reverse check: each file in the archive must be listed. Folder entries are passed over,
  // since folders are created from the paths of the files below.
  for (const auto& [name, entry] : entries) {
    if (entry.directory || name == BundleManifest::kFileName) continue;
    if (!listedSet.count(name)) return fail("entry '" + name + "' is not listed in bundle.json");
  }
  // Known only after the checks, so a thread watching the progress sees a total of 0 until then.
  if (progress) progress->total = listedBytes;

  const std::filesystem::path base(folder);
  for (const auto& path : listed) {
    const Entry& entry = entries.at(path);
    const std::filesystem::path target = base / path;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail("entry '" + path + "' cannot be unpacked (" + ec.message() + ")");
    // O_EXCL and O_NOFOLLOW: the folder is fresh, so nothing may already stand at the target.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Two listed names that differ only in case also end up here on a file system that ignores
    // case, because the second open finds the first file.
    if (fd < 0) return fail("entry '" + path + "' cannot be unpacked (" + std::strerror(errno) + ")");
    const bool ok = ReadEntry(zip.get(), path, entry, what,
                              [fd](const char* data, std::size_t size) { return WriteAll(fd, data, size); }, progress);
    ::close(fd);
    // Tested after the close so that the descriptor is released on failure too.
    if (!ok) return fail(what);
  }
  manifest = std::move(parsed);
  return true;
}

}  // namespace engine::detail
