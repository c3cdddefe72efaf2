/*
 * Builds zip archives with libzip, from entries in memory or from a source folder. Pack parses the
 * folder's bundle.json, loads each listed file into a BundleEntry, then walks the folder for
 * unlisted files; only when all that succeeds does WriteArchive touch the disk. The whole content
 * is therefore held in memory while packing.
 */
#include "bundles/BundleWriter.h"

#include "engine/FileUtil.h"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace engine {
namespace {
namespace fs = std::filesystem;
}

bool BundleWriter::WriteArchive(const std::string& out, const std::vector<BundleEntry>& entries, std::string& error) {
  // Written beside the target and renamed over it, so a failed pack leaves an older archive intact.
  const std::string temp = out + ".part-" + std::to_string(::getpid());
  // Clears a leftover of the same name; the error is ignored because usually there is none.
  std::error_code ec;
  fs::remove(temp, ec);
  int code = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = "BundleWriter: " + out + ": cannot create (" + zip_error_strerror(&e) + ")";
    zip_error_fini(&e);
    return false;
  }
  for (const auto& entry : entries) {
    // The last argument, 0, leaves the bytes owned by entries; libzip neither copies nor frees
    // them.
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    // A successful zip_file_add takes over the source, so it is freed by hand only on failure.
    // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
    const zip_int64_t index = source ? zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      error = "BundleWriter: " + out + ": cannot add '" + entry.name + "' (" + zip_strerror(zip) + ")";
      zip_discard(zip);
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip, i, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    // Zip keeps the Unix mode in the upper 16 bits of the attributes: S_IFREG | 0644 is 0x81A4 and
    // is stored as 0x81A40000. UnpackBundle shifts it back to check the file type.
    if (entry.unixMode) zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
  }
  // The buffers above must live until the archive is closed.
  if (zip_close(zip) != 0) {
    // libzip does its compressing and writing on close, so a full disk shows up here. A failed
    // close leaves the handle open, hence the discard, which must come after the error text is
    // read.
    error = "BundleWriter: " + out + ": cannot write (" + zip_strerror(zip) + ")";
    zip_discard(zip);
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, out, ec);
  if (ec) {
    error = "BundleWriter: " + out + ": cannot write (" + ec.message() + ")";
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool BundleWriter::Pack(const std::string& dir, const std::string& out, std::string& error) {
  const fs::path base(dir);
  std::string manifestText;
  if (!ReadTextFile((base / BundleManifest::kFileName).string(), manifestText)) {
    error = "bundle pack: " + dir + ": no bundle.json";
    return false;
  }
  BundleManifest manifest;
  std::string what;
  if (!BundleManifest::Parse(manifestText, manifest, what)) {
    error = "bundle pack: " + dir + ": " + what;
    return false;
  }
  std::vector<BundleEntry> entries;
  // The manifest goes in exactly as read, not rebuilt through ToJson.
  entries.push_back(BundleEntry{BundleManifest::kFileName, manifestText});
  std::vector<std::string> listed = manifest.scenes;
  listed.insert(listed.end(), manifest.assets.begin(), manifest.assets.end());
  const std::set<std::string> listedSet(listed.begin(), listed.end());
  for (const auto& path : listed) {
    const fs::path file = base / path;
    std::error_code ec;
    // is_regular_file follows links, so the link test is needed to refuse a link that points to a
    // regular file.
    if (fs::is_symlink(file, ec) || !fs::is_regular_file(file, ec)) {
      error = "bundle pack: " + dir + ": '" + path + "' is listed but is not a regular file";
      return false;
    }
    BundleEntry entry{path, {}};
    if (!ReadTextFile(file.string(), entry.data, &what)) {
      error = "bundle pack: " + dir + ": '" + path + "': " + what;
      return false;
    }
    entry.unixMode = S_IFREG | 0644;
    entries.push_back(std::move(entry));
  }
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), base).generic_string();
    // A hidden folder is skipped with everything below it. This affects only the search for
    // unlisted files; a hidden file that the manifest lists has already been added above.
    if (it->path().filename().string().front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory() || rel == BundleManifest::kFileName) continue;
    if (!listedSet.count(rel)) {
      error = "bundle pack: " + dir + ": '" + rel + "' is not listed in bundle.json";
      return false;
    }
  }
  return WriteArchive(out, entries, error);
}

}  // namespace engine
