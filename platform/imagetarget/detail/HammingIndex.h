#pragma once
// Locality-sensitive hash index over 256-bit binary descriptors (ORB): several tables, each keyed by a
// fixed random choice of bits. Adding is incremental and cheap; a query scans only the buckets it hashes
// to, so its cost grows slowly with the number of stored descriptors.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

namespace imagetarget::detail {

struct IndexMatch {
  uint32_t entry = UINT32_MAX;
  int distance = 1 << 20;
};

class HammingIndex {
 public:
  static constexpr int kDescriptorBytes = 32;

  explicit HammingIndex(int tables = 8, int keyBits = 18, uint64_t seed = 0x5eedULL);

  // Appends descriptor rows (CV_8U, 32 columns); returns the entry number of the first row.
  uint32_t Add(const cv::Mat& descriptors, int owner);
  // Entries of a removed owner are skipped by queries.
  void SetOwnerActive(int owner, bool active);

  // Best and second-best active entry for one descriptor (distances over all tables' candidates).
  void Search(const uint8_t* query, IndexMatch& best, IndexMatch& second) const;

  int Owner(uint32_t entry) const { return entries_[entry].owner; }
  uint32_t Size() const { return uint32_t(entries_.size()); }
  size_t MemoryBytes() const;

  static int Distance(const uint8_t* a, const uint8_t* b) {
    uint64_t x[4], y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return std::popcount(x[0] ^ y[0]) + std::popcount(x[1] ^ y[1]) + std::popcount(x[2] ^ y[2]) +
           std::popcount(x[3] ^ y[3]);
  }

 private:
  uint32_t Key(const uint8_t* d, int table) const;

  int tables_;
  int keyBits_;
  std::vector<std::vector<uint16_t>> bits_;  // per table: bit positions that form its key
  std::vector<uint32_t> heads_;              // tables x 2^keyBits, first entry of each bucket
  std::vector<uint32_t> next_;               // entries x tables, next entry in the same bucket
  // Descriptor and owner side by side: one cache line per candidate.
  struct Entry {
    uint8_t descriptor[kDescriptorBytes];
    int32_t owner;
  };
  std::vector<Entry> entries_;
  std::vector<uint8_t> ownerActive_;
};

}  // namespace imagetarget::detail
