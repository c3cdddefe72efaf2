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
  static constexpr int kTables = 8;

  explicit HammingIndex(int keyBits = 18, uint64_t seed = 0x5eedULL);

  // Appends descriptor rows (CV_8U, 32 columns); returns the entry number of the first row.
  uint32_t Add(const cv::Mat& descriptors, int owner);
  // Entries of a removed owner are skipped by queries.
  void SetOwnerActive(int owner, bool active);

  // Best and second-best active entry for one descriptor (distances over all tables' candidates).
  void Search(const uint8_t* query, IndexMatch& best, IndexMatch& second) const;
  // The same for many descriptors (`queries[i]` of 32 bytes), into `best[i]` and `second[i]`: the memory
  // reads of the next queries are started while one is compared, so their latencies overlap.
  void SearchMany(const std::vector<const uint8_t*>& queries, std::vector<IndexMatch>& best,
                  std::vector<IndexMatch>& second) const;

  int Owner(uint32_t entry) const { return owners_[entry]; }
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
  void Keys(const uint8_t* d, uint32_t* slots) const;  // every table's bucket head slot
  void Walk(const uint8_t* query, uint32_t* at, IndexMatch& best, IndexMatch& second) const;

  int keyBits_;
  std::vector<std::vector<uint16_t>> bits_;  // per table: bit positions that form its key
  std::vector<uint32_t> heads_;              // tables x 2^keyBits, first entry of each bucket
  // A candidate's descriptor and its place in every table's bucket chain share one cache line, so a step
  // along a chain costs one memory read. The owner is read only for a candidate that ranks.
  struct alignas(64) Entry {
    uint8_t descriptor[kDescriptorBytes];
    uint32_t next[kTables];  // next entry in the same bucket of each table
  };
  static_assert(sizeof(Entry) == 64);
  std::vector<Entry> entries_;
  std::vector<int32_t> owners_;
  std::vector<uint8_t> ownerActive_;
};

}  // namespace imagetarget::detail
