// A loaded Séneca document read: its blocks, their records and values, by name or by
// position, and the text of an element.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/Clipper.h"
#include "exchange/Text8.h"
#include "seneca/RecordStore.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

std::string ElementText8(const xmlNode* node) { return Utf8ToCp1252(ElementTextUtf8(node)); }

// Joins every text and CDATA node beneath `node` in document order, using an explicit stack
// instead of recursion. Children are pushed last to first so the first child pops first, and
// elements are opened in place. For <a>x<b>y</b>z</a> this gives "xyz"; comments, instructions and
// other node types add nothing.
std::string ElementTextUtf8(const xmlNode* node) {
  std::string utf8;
  std::vector<const xmlNode*> pending;
  for (const xmlNode* child = node->last; child != nullptr; child = child->prev)
    pending.push_back(child);
  while (!pending.empty()) {
    const xmlNode* current = pending.back();
    pending.pop_back();
    if (current->type == XML_TEXT_NODE || current->type == XML_CDATA_SECTION_NODE) {
      if (current->content) utf8 += reinterpret_cast<const char*>(current->content);
    } else if (current->type == XML_ELEMENT_NODE) {
      for (const xmlNode* child = current->last; child != nullptr; child = child->prev)
        pending.push_back(child);
    }
  }
  return utf8;
}

// Null when the attribute is missing, has a namespace, or its value is held in anything but one
// text node; an attribute with no child node gives "". The pointer is into the tree and lives as
// long as the attribute.
const char* DatoName(const xmlNode* value) {
  const xmlAttr* attr = xmlHasProp(value, reinterpret_cast<const xmlChar*>("nombre_dato"));
  if (attr == nullptr || attr->type != XML_ATTRIBUTE_NODE || attr->ns != nullptr) return nullptr;
  const xmlNode* text = attr->children;
  if (text == nullptr) return "";
  if (text->type != XML_TEXT_NODE || text->next != nullptr || text->content == nullptr)
    return nullptr;
  return reinterpret_cast<const char*>(text->content);
}

namespace {

bool SeqEquals(const xmlNode* block, const std::string& seq) {
  // xmlGetNoNsProp hands back a copy that must be freed; a block with no "seq" never matches, not
  // even an empty `seq`.
  xmlChar* value = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
  bool equal = value != nullptr && seq == reinterpret_cast<const char*>(value);
  xmlFree(value);
  return equal;
}

// Every block of /SERVICIO/BLOQUE_DATOS/grupo_datos, in document order.
std::vector<xmlNode*> Blocks(const SenecaDocument& doc) {
  // Empty when the root is not SERVICIO; blocks are taken from every BLOQUE_DATOS under it, but
  // only as their direct children.
  std::vector<xmlNode*> blocks;
  xmlNode* root = xmlDocGetRootElement(doc.Raw());
  if (root == nullptr || !IsElement(root, "SERVICIO")) return blocks;
  for (xmlNode* container = root->children; container; container = container->next) {
    if (!IsElement(container, "BLOQUE_DATOS")) continue;
    for (xmlNode* block = container->children; block; block = block->next)
      if (IsElement(block, "grupo_datos")) blocks.push_back(block);
  }
  return blocks;
}

// The blocks read record by record and the name of each value a step reads there, by
// position. The count rule (fewer than two values: skipped) stays by position.
struct UsualNames {
  const char* seq;
  std::vector<const char*> names;
};

const std::vector<UsualNames>& UsualNamesTable() {
  // Built once on first use; each name's index is the position a step asks ValueText for.
  static const std::vector<UsualNames> table = {
      {"CURSOS_DEL_CENTRO", {"X_OFERTAMATRIG", "D_OFERTAMATRIG"}},
      {"MATERIAS", {"X_OFERTAMATRIG", "X_MATERIAOMG", "D_MATERIAC"}},
      {"ACTIVIDADES", {"L_REGULAR", "X_ACTIVIDAD", "D_ACTIVIDAD"}},
      {"DEPENDENCIAS", {"X_DEPENDENCIA", "D_DEPENDENCIA"}},
      {"UNIDADES", {"X_UNIDAD", "T_NOMBRE", "X_OFERTAMATRIG"}},
      {"EMPLEADOS", {"X_EMPLEADO", "F_TOMAPOS", "D_PUESTO", "APELLIDO1", "APELLIDO2", "NOMBRE"}},
      {"TRAMOS_HORARIOS", {"X_TRAMO", "T_HORCEN", "N_INICIO", "N_FIN"}},
      {"JORNADAS_ESCOLARES", {"X_PLAJORESCCEN", "C_NOMBRE", "F_INIHORREG", "F_FINHORREG"}},
  };
  return table;
}

// Where in `valueNames` the first value named `name` is; npos when none is.
std::size_t PositionOfName(const std::vector<const char*>& valueNames, const char* name) {
  for (std::size_t i = 0; i < valueNames.size(); ++i)
    if (valueNames[i] != nullptr && std::strcmp(valueNames[i], name) == 0) return i;
  return std::string::npos;
}

}  // namespace

const std::vector<const char*>* UsualValueNames(const std::string& seq) {
  for (const UsualNames& block : UsualNamesTable())
    if (seq == block.seq) return &block.names;
  return nullptr;
}

bool HasBlock(const SenecaDocument& doc, const std::string& seq) {
  for (const xmlNode* block : Blocks(doc))
    if (SeqEquals(block, seq)) return true;
  return false;
}

std::vector<BlockValueOrder> BlocksInAnotherOrder(const SenecaDocument& doc) {
  std::vector<BlockValueOrder> found;
  BlockReader reader(doc);
  for (xmlNode* block : Blocks(doc)) {
    xmlChar* seqValue = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
    const std::string seq = seqValue != nullptr ? reinterpret_cast<const char*>(seqValue) : "";
    xmlFree(seqValue);
    const std::vector<const char*>* usual = UsualValueNames(seq);
    if (usual == nullptr) continue;
    // A seq is reported once: after one of its blocks has given a moved record, later blocks with
    // the same seq are passed over.
    if (std::any_of(found.begin(), found.end(), [&](const auto& b) { return b.seq == seq; }))
      continue;
    const std::size_t records = reader.SelectRecordsOf(block, seq);
    for (std::size_t r = 0; r < records; ++r) {
      reader.RecordValues(r);
      const std::vector<const char*>& names = reader.valueNames_;
      bool moved = false;
      // Moved when some usual name appears at a position other than its own; names absent from the
      // record do not count. For DEPENDENCIAS with names {D_DEPENDENCIA, X_DEPENDENCIA},
      // X_DEPENDENCIA is found at 1 instead of 0.
      for (std::size_t p = 0; p < usual->size() && !moved; ++p) {
        const std::size_t at = PositionOfName(names, (*usual)[p]);
        moved = at != std::string::npos && at != p;
      }
      if (!moved) continue;
      BlockValueOrder order{seq, {}, {usual->begin(), usual->end()}};
      // Values with no usable name are listed as empty strings, so the found list keeps the
      // record's positions.
      for (const char* name : names) order.found.push_back(name != nullptr ? name : "");
      found.push_back(std::move(order));
      break;
    }
  }
  return found;
}

std::size_t BlockReader::SelectRecordsOf(const xmlNode* block, const std::string& seq) {
  // Replaces any earlier selection. With a RecordStore the records are its indices and carry no
  // node; otherwise they are the block's grupo_datos children in the tree.
  names_ = UsualValueNames(seq);
  records_.clear();
  if (const RecordStore* store = doc_->Records()) {
    const RecordStore::Range range = store->RecordsOf(block);
    for (std::uint32_t r = range.first; r < range.first + range.count; ++r)
      records_.push_back({nullptr, r});
  } else {
    for (const xmlNode* record = block->children; record; record = record->next)
      if (IsElement(record, "grupo_datos")) records_.push_back({record, 0});
  }
  return records_.size();
}

std::size_t BlockReader::SelectBlockRecords(const std::string& seq) {
  names_ = UsualValueNames(seq);
  // Collected apart because each SelectRecordsOf call overwrites records_; the result is the
  // records of every block with this seq, in document order.
  std::vector<Record> all;
  for (xmlNode* block : Blocks(*doc_)) {
    if (!SeqEquals(block, seq)) continue;
    SelectRecordsOf(block, seq);
    all.insert(all.end(), records_.begin(), records_.end());
  }
  records_ = std::move(all);
  return records_.size();
}

std::size_t BlockReader::SelectAllBlocks() {
  // The calendar step takes the first two blocks whatever they are: by position. Their
  // own values stay in the tree.
  names_ = nullptr;
  records_.clear();
  for (const xmlNode* block : Blocks(*doc_)) records_.push_back({block, 0});
  return records_.size();
}

std::size_t BlockReader::SelectRecord(const std::string& seq, xmlNode* record) {
  names_ = UsualValueNames(seq);
  records_.assign(1, {record, 0});
  return RecordValues(0);
}

std::size_t BlockReader::RecordValues(std::size_t index) {
  // Cleared before the bounds check, so an index past the selection leaves no values and gives 0.
  valueNodes_.clear();
  valueTexts_.clear();
  valueNames_.clear();
  if (index >= records_.size()) return 0;
  const Record& record = records_[index];
  // A stored record: its texts are views into the store, and valueNodes_ stays empty, which is how
  // Value tells the two sources apart.
  if (record.node == nullptr) {
    const RecordStore& store = *doc_->Records();
    for (std::size_t i = 0; i < store.ValueCount(record.stored); ++i) {
      valueTexts_.push_back(store.ValueText(record.stored, i));
      valueNames_.push_back(store.ValueName(record.stored, i));
    }
    return valueNames_.size();
  }
  for (const xmlNode* value = record.node->children; value; value = value->next) {
    if (!IsElement(value, "dato")) continue;
    valueNodes_.push_back(value);
    valueNames_.push_back(DatoName(value));
  }
  return valueNames_.size();
}

std::string BlockReader::Value(std::size_t at) const {
  // Both sources end as 8-bit text passed through StripBlanks: stored texts are converted here,
  // tree texts by ElementText8.
  return StripBlanks(valueNodes_.empty() ? Utf8ToCp1252(valueTexts_[at])
                                         : ElementText8(valueNodes_[at]));
}

std::string BlockReader::ValueText(std::size_t position) const {
  // A position with a usual name is looked up by that name wherever it sits; MATERIAS position 1
  // reads X_MATERIAOMG even from index 2. Only when the name is absent, or the block has no table,
  // does the plain position count, and past the last value the text is empty.
  if (names_ != nullptr && position < names_->size()) {
    const std::size_t at = PositionOfName(valueNames_, (*names_)[position]);
    if (at != std::string::npos) return Value(at);
  }
  if (position >= valueNames_.size()) return {};
  return Value(position);
}

std::string BlockReader::NamedValueText(const char* name) const {
  const std::size_t at = PositionOfName(valueNames_, name);
  // A missing name gives the same empty string as an empty value.
  if (at == std::string::npos) return {};
  return Value(at);
}

}  // namespace travalen
