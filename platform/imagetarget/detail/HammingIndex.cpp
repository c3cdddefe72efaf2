#include "imagetarget/detail/HammingIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <random>

namespace imagetarget::detail {

namespace {
constexpr uint32_t kNone = UINT32_MAX;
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
  descriptors_.resize(size_t(first + count) * kDescriptorBytes);
  owners_.resize(first + count, owner);
  seen_.resize(first + count, 0);
  next_.resize(size_t(tables_) * (first + count), kNone);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = first + i;
    const uint8_t* d = descriptors.ptr<uint8_t>(int(i));
    std::memcpy(&descriptors_[size_t(e) * kDescriptorBytes], d, kDescriptorBytes);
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
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  for (int t = 0; t < tables_; ++t) {
    for (uint32_t e = heads_[(size_t(t) << keyBits_) + Key(query, t)]; e != kNone; e = next_[size_t(e) * size_t(tables_) + size_t(t)]) {
      if (seen_[e] == stamp_) continue;
      seen_[e] = stamp_;
      if (!ownerActive_[size_t(owners_[e])]) continue;
      const int d = Distance(query, &descriptors_[size_t(e) * kDescriptorBytes]);
      if (d < best.distance) {
        second = best;
        best = {e, d};
      } else if (d < second.distance) {
        second = {e, d};
      }
    }
  }
}

size_t HammingIndex::MemoryBytes() const {
  return heads_.size() * sizeof(uint32_t) + next_.size() * sizeof(uint32_t) + descriptors_.size() +
         owners_.size() * sizeof(int) + seen_.size() * sizeof(uint32_t);
}

}  // namespace imagetarget::detail
