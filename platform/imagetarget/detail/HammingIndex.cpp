#include "imagetarget/detail/HammingIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <random>

namespace imagetarget::detail {

namespace {
constexpr uint32_t kNone = UINT32_MAX;
constexpr int kMaxBucketScan = 8;
}

HammingIndex::HammingIndex(int tables, int keyBits, uint64_t seed) : tables_(tables), keyBits_(keyBits) {
  std::mt19937_64 rng(seed);
  std::vector<uint16_t> all(kDescriptorBytes * 8);
  std::iota(all.begin(), all.end(), uint16_t(0));
  bits_.resize(size_t(tables_));
  for (auto& b : bits_) {
    std::shuffle(all.begin(), all.end(), rng);
    b.assign(all.begin(), all.begin() + keyBits_);
  }
  heads_.assign(size_t(tables_) << keyBits_, kNone);
}

uint32_t HammingIndex::Key(const uint8_t* d, int table) const {
  uint32_t key = 0;
  for (uint16_t bit : bits_[size_t(table)]) key = (key << 1) | ((d[bit >> 3] >> (bit & 7)) & 1u);
  return key;
}

uint32_t HammingIndex::Add(const cv::Mat& descriptors, int owner) {
  CV_Assert(descriptors.type() == CV_8U && descriptors.cols == kDescriptorBytes);
  const uint32_t first = Size();
  const uint32_t count = uint32_t(descriptors.rows);
  if (size_t(owner) >= ownerActive_.size()) ownerActive_.resize(size_t(owner) + 1, 1);
  ownerActive_[size_t(owner)] = 1;
  entries_.resize(first + count);
  next_.resize(size_t(tables_) * (first + count), kNone);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = first + i;
    const uint8_t* d = descriptors.ptr<uint8_t>(int(i));
    std::memcpy(entries_[e].descriptor, d, kDescriptorBytes);
    entries_[e].owner = owner;
    for (int t = 0; t < tables_; ++t) {
      uint32_t& head = heads_[(size_t(t) << keyBits_) + Key(d, t)];
      next_[size_t(e) * size_t(tables_) + size_t(t)] = head;
      head = e;
    }
  }
  return first;
}

void HammingIndex::SetOwnerActive(int owner, bool active) {
  if (owner >= 0 && size_t(owner) < ownerActive_.size()) ownerActive_[size_t(owner)] = active ? 1 : 0;
}

void HammingIndex::Search(const uint8_t* query, IndexMatch& best, IndexMatch& second) const {
  best = IndexMatch{};
  second = IndexMatch{};
  // Crowded buckets hold features common to many targets; a few of them say enough, and capping the scan
  // keeps a query's cost bounded however large the database grows. The tables' bucket chains are walked
  // side by side, a step of each in turn, so their memory reads overlap instead of waiting on each other.
  constexpr int kMaxTables = 16;
  uint32_t at[kMaxTables];
  const int tables = std::min(tables_, kMaxTables);
  for (int t = 0; t < tables; ++t) {
    at[t] = heads_[(size_t(t) << keyBits_) + Key(query, t)];
    if (at[t] != kNone) __builtin_prefetch(&entries_[at[t]]);
  }
  for (int step = 0; step < kMaxBucketScan; ++step) {
    bool any = false;
    for (int t = 0; t < tables; ++t) {
      const uint32_t e = at[t];
      if (e == kNone) continue;
      any = true;
      at[t] = next_[size_t(e) * size_t(tables_) + size_t(t)];
      if (at[t] != kNone) __builtin_prefetch(&entries_[at[t]]);
      if (e == best.entry || e == second.entry) continue;  // met again in another table
      const Entry& entry = entries_[e];
      if (!ownerActive_[size_t(entry.owner)]) continue;
      const int d = Distance(query, entry.descriptor);
      if (d < best.distance) {
        second = best;
        best = {e, d};
      } else if (d < second.distance) {
        second = {e, d};
      }
    }
    if (!any) break;
  }
}

size_t HammingIndex::MemoryBytes() const {
  return heads_.size() * sizeof(uint32_t) + next_.size() * sizeof(uint32_t) + entries_.size() * sizeof(Entry) +
         ownerActive_.size();
}

}  // namespace imagetarget::detail
