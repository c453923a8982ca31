// The records of a document loaded whole, as names and texts.
#include "seneca/RecordStore.h"

#include <libxml/tree.h>

#include "exchange/TravalenError.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

void RecordStore::Add(const xmlNode* block, const xmlNode* record) {
  // The new record's index: recordStart_ keeps one entry more than there are records, so with {0,
  // 3, 5} two records are stored and this one becomes record 2.
  const auto record32 = static_cast<std::uint32_t>(recordStart_.size() - 1);
  // A block's first record opens its range at this index with count 0; its later records find the
  // range already there and only extend it.
  Range& range = blocks_.try_emplace(block, Range{record32, 0}).first->second;
  // A block's records come one after the other, the loader hands them in document order.
  if (range.first + range.count != record32)
    throw TravalenError("Error interno: los registros de un bloque no llegan seguidos.");
  ++range.count;
  // Only "dato" children become values; one whose name DatoName rejects is kept with name -1, so
  // value positions still follow the record's dato children.
  for (const xmlNode* value = record->children; value != nullptr; value = value->next) {
    if (!IsElement(value, "dato")) continue;
    std::int32_t nameId = -1;
    if (const char* name = DatoName(value)) {
      // Each distinct name is stored once: its first appearance takes the next index in names_,
      // and later ones reuse that index.
      const auto [found, added] =
          nameIds_.try_emplace(name, static_cast<std::int32_t>(names_.size()));
      if (added) names_.emplace_back(name);
      nameId = found->second;
    }
    const std::string text = ElementTextUtf8(value);
    values_.push_back({static_cast<std::uint32_t>(text_.size()),
                       static_cast<std::uint32_t>(text.size()), nameId});
    text_ += text;
  }
  recordStart_.push_back(static_cast<std::uint32_t>(values_.size()));
}

RecordStore::Range RecordStore::RecordsOf(const xmlNode* block) const {
  const auto found = blocks_.find(block);
  return found == blocks_.end() ? Range{} : found->second;
}

const char* RecordStore::ValueName(std::uint32_t record, std::size_t i) const {
  const Value& value = values_[recordStart_[record] + i];
  return value.name < 0 ? nullptr : names_[static_cast<std::size_t>(value.name)].c_str();
}

std::string_view RecordStore::ValueText(std::uint32_t record, std::size_t i) const {
  const Value& value = values_[recordStart_[record] + i];
  return std::string_view(text_).substr(value.offset, value.length);
}

}  // namespace travalen
