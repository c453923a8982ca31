// The records of a document loaded whole, kept as their values' names and texts only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _xmlNode xmlNode;

namespace travalen {

// A region's export has a million values; as libxml2 nodes they take ten times the
// file's size, as names and texts in one buffer a fraction of it. The loader hands each
// record here as soon as it is read and then drops its nodes; the blocks themselves stay
// in the tree, and their records are found here by the block's node.
class RecordStore {
 public:
  struct Range {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // Keeps the "dato" children of `record`, a record of `block`: the name of each (see
  // ValueName) and its text, every text node beneath it joined, in UTF-8.
  void Add(const xmlNode* block, const xmlNode* record);

  // The records of `block`, in document order; none when it has none.
  Range RecordsOf(const xmlNode* block) const;
  std::size_t ValueCount(std::uint32_t record) const {
    return recordStart_[record + 1] - recordStart_[record];
  }
  // The "nombre_dato" of value `i` of `record`; null when it has none or an unusual one.
  const char* ValueName(std::uint32_t record, std::size_t i) const;
  // The text of value `i` of `record`, in UTF-8, not stripped.
  std::string_view ValueText(std::uint32_t record, std::size_t i) const;

 private:
  struct Value {
    std::uint32_t offset;  // in text_
    std::uint32_t length;
    std::int32_t name;  // in names_; -1 for none
  };
  std::string text_;
  std::vector<Value> values_;
  // Where each record's values begin in values_, and one past the last record's.
  std::vector<std::uint32_t> recordStart_{0};
  std::unordered_map<const xmlNode*, Range> blocks_;
  // The few names a document uses, each once; a deque keeps their addresses.
  std::deque<std::string> names_;
  std::unordered_map<std::string, std::int32_t> nameIds_;
};

}  // namespace travalen
