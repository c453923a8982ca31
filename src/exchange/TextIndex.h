// A hash index from texts to numbers in one flat array, for the look-ups made once per
// timetable entry: a region's hundred thousand entries each ask a dozen times, and the
// tables are too large for the processor's caches. A key of up to 19 bytes (every key and
// code of a Séneca export) is kept in its slot, so that a look-up reads one slot, where a
// node-based map follows three pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace travalen {

class TextIndex {
 public:
  // Adds `key` with `value`, unless the key is there already: the first one stays, as a
  // scan from the first row finds it. Gives whether it was added.
  bool Insert(std::string_view key, std::uint32_t value) {
    if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      Slot& slot = slots_[at];
      if (slot.hash == 0) {
        Fill(slot, hash, key, value);
        ++size_;
        return true;
      }
      if (slot.hash == hash && KeyOf(slot) == key) return false;
    }
  }

  // The value of `key`; null when it is not there.
  const std::uint32_t* Find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots_[at];
      if (slot.hash == 0) return nullptr;
      if (slot.hash == hash && KeyOf(slot) == key) return &slot.value;
    }
  }

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  std::size_t Size() const { return size_; }

 private:
  static constexpr std::size_t kInline = 19;
  static constexpr std::uint8_t kLong = 0xFF;  // the key is in long_, its position in `key`

  // 32 bytes: two slots to a cache line.
  struct Slot {
    std::uint64_t hash = 0;  // never 0 for a key: 0 marks an empty slot
    std::uint32_t value = 0;
    std::uint8_t length = 0;
    char key[kInline] = {};
  };

  // Never 0, so that an empty slot needs no flag of its own.
  static std::uint64_t Hash(std::string_view key) {
    return std::hash<std::string_view>{}(key) | 1u;
  }
  std::size_t Mask() const { return slots_.size() - 1; }

  std::string_view KeyOf(const Slot& slot) const {
    if (slot.length != kLong) return std::string_view(slot.key, slot.length);
    std::uint32_t position = 0;
    std::memcpy(&position, slot.key, sizeof position);
    return long_[position];
  }

  void Fill(Slot& slot, std::uint64_t hash, std::string_view key, std::uint32_t value) {
    slot.hash = hash;
    slot.value = value;
    if (key.size() <= kInline) {
      slot.length = static_cast<std::uint8_t>(key.size());
      if (!key.empty()) std::memcpy(slot.key, key.data(), key.size());
      return;
    }
    slot.length = kLong;
    const auto position = static_cast<std::uint32_t>(long_.size());
    long_.emplace_back(key);
    std::memcpy(slot.key, &position, sizeof position);
  }

  // Twice the slots, never more than three quarters of them in use, so that a search
  // stops soon.
  void Grow() {
    std::vector<Slot> slots(slots_.empty() ? 16 : 2 * slots_.size());
    for (const Slot& slot : slots_) {
      if (slot.hash == 0) continue;
      std::size_t at = slot.hash & (slots.size() - 1);
      while (slots[at].hash != 0) at = (at + 1) & (slots.size() - 1);
      slots[at] = slot;
    }
    slots_ = std::move(slots);
  }

  std::vector<Slot> slots_;
  std::vector<std::string> long_;  // the keys longer than kInline
  std::size_t size_ = 0;
};

}  // namespace travalen
