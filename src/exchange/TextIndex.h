// A hash index from texts to numbers in two flat arrays, for the look-ups made once per
// timetable entry: a region's hundred thousand entries each ask a dozen times, and a look-up
// here touches a slot and an entry where a node-based map follows three pointers.
#pragma once

#include <cstddef>
#include <cstdint>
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
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) {
        entries_.push_back({std::string(key), value});
        slots_[at] = Slot(hash, entries_.size());
        return true;
      }
      if (Fragment(slot) == Fragment(hash) && entries_[Position(slot)].key == key) return false;
    }
  }

  // The value of `key`; null when it is not there.
  const std::uint32_t* Find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return nullptr;
      if (Fragment(slot) == Fragment(hash)) {
        const Entry& entry = entries_[Position(slot)];
        if (entry.key == key) return &entry.value;
      }
    }
  }

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    std::uint32_t value;
  };

  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // A slot holds the upper half of the key's hash, to pass other keys without reading
  // their entries, and the entry's position plus one; zero is an empty slot.
  static std::uint64_t Slot(std::uint64_t hash, std::size_t positionPlusOne) {
    return (hash & 0xFFFFFFFF00000000u) | static_cast<std::uint32_t>(positionPlusOne);
  }
  static std::uint64_t Fragment(std::uint64_t value) { return value >> 32; }
  static std::size_t Position(std::uint64_t slot) { return (slot & 0xFFFFFFFFu) - 1; }
  std::size_t Mask() const { return slots_.size() - 1; }

  // Twice the slots, never more than half of them in use, so that a search stops soon.
  void Grow() {
    std::vector<std::uint64_t> slots(slots_.empty() ? 16 : 2 * slots_.size(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::uint64_t hash = Hash(entries_[i].key);
      std::size_t at = hash & (slots.size() - 1);
      while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
      slots[at] = Slot(hash, i + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<std::uint64_t> slots_;
  std::vector<Entry> entries_;
};

}  // namespace travalen
