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

HammingIndex::HammingIndex(int keyBits, uint64_t seed) : keyBits_(keyBits) {
  std::mt19937_64 rng(seed);
  std::vector<uint16_t> all(kDescriptorBytes * 8);
  std::iota(all.begin(), all.end(), uint16_t(0));
  bits_.resize(size_t(kTables));
  for (auto& b : bits_) {
    std::shuffle(all.begin(), all.end(), rng);
    b.assign(all.begin(), all.begin() + keyBits_);
  }
  heads_.assign(size_t(kTables) << keyBits_, kNone);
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
  owners_.resize(first + count, owner);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = first + i;
    const uint8_t* d = descriptors.ptr<uint8_t>(int(i));
    std::memcpy(entries_[e].descriptor, d, kDescriptorBytes);
    for (int t = 0; t < kTables; ++t) {
      uint32_t& head = heads_[(size_t(t) << keyBits_) + Key(d, t)];
      entries_[e].next[t] = head;
      head = e;
    }
  }
  return first;
}

void HammingIndex::SetOwnerActive(int owner, bool active) {
  if (owner >= 0 && size_t(owner) < ownerActive_.size()) ownerActive_[size_t(owner)] = active ? 1 : 0;
}

void HammingIndex::Keys(const uint8_t* d, uint32_t* slots) const {
  for (int t = 0; t < kTables; ++t) slots[t] = uint32_t((size_t(t) << keyBits_) + Key(d, t));
}

void HammingIndex::Search(const uint8_t* query, IndexMatch& best, IndexMatch& second) const {
  uint32_t at[kTables];
  Keys(query, at);
  for (int t = 0; t < kTables; ++t) {
    at[t] = heads_[at[t]];
    if (at[t] != kNone) __builtin_prefetch(&entries_[at[t]]);
  }
  Walk(query, at, best, second);
}

void HammingIndex::SearchMany(const std::vector<const uint8_t*>& queries, std::vector<IndexMatch>& best,
                              std::vector<IndexMatch>& second) const {
  // A pipeline: the bucket heads of the query two ahead are fetched, the first entries of the next one, while
  // this one's chains are walked. Without it every query waits on a dozen cache misses in turn.
  const size_t n = queries.size();
  best.resize(n);
  second.resize(n);
  uint32_t slots[3][kTables];  // ring: head slots (two ahead), then first entries (one ahead)
  auto fetchHeads = [&](size_t i) {
    uint32_t* s = slots[i % 3];
    Keys(queries[i], s);
    for (int t = 0; t < kTables; ++t) __builtin_prefetch(&heads_[s[t]]);
  };
  auto readHeads = [&](size_t i) {
    uint32_t* s = slots[i % 3];
    for (int t = 0; t < kTables; ++t) {
      s[t] = heads_[s[t]];
      if (s[t] != kNone) __builtin_prefetch(&entries_[s[t]]);
    }
  };
  for (size_t i = 0; i < std::min<size_t>(n, 2); ++i) fetchHeads(i);
  if (n > 0) readHeads(0);
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 < n) fetchHeads(i + 2);
    if (i + 1 < n) readHeads(i + 1);
    Walk(queries[i], slots[i % 3], best[i], second[i]);
  }
}

void HammingIndex::Walk(const uint8_t* query, uint32_t* at, IndexMatch& best, IndexMatch& second) const {
  best = IndexMatch{};
  second = IndexMatch{};
  // Crowded buckets hold features common to many targets; a few of them say enough, and capping the scan
  // keeps a query's cost bounded however large the database grows. The tables' bucket chains are walked
  // side by side, a step of each in turn, so their memory reads overlap instead of waiting on each other.
  for (int step = 0; step < kMaxBucketScan; ++step) {
    bool any = false;
    for (int t = 0; t < kTables; ++t) {
      const uint32_t e = at[t];
      if (e == kNone) continue;
      any = true;
      const Entry& entry = entries_[e];
      at[t] = entry.next[t];
      if (at[t] != kNone) __builtin_prefetch(&entries_[at[t]]);
      if (e == best.entry || e == second.entry) continue;  // met again in another table
      const int d = Distance(query, entry.descriptor);
      if (d >= second.distance || !ownerActive_[size_t(owners_[e])]) continue;
      if (d < best.distance) {
        second = best;
        best = {e, d};
      } else {
        second = {e, d};
      }
    }
    if (!any) break;
  }
}

size_t HammingIndex::MemoryBytes() const {
  return heads_.size() * sizeof(uint32_t) + entries_.size() * sizeof(Entry) + owners_.size() * sizeof(int32_t) +
         ownerActive_.size();
}

}  // namespace imagetarget::detail
