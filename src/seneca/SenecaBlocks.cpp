// A loaded Séneca document read: its blocks, their records and values, by name or by
// position, and the text of an element.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/Clipper.h"
#include "exchange/Text8.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

std::string ElementText8(const xmlNode* node) {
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
  return Utf8ToCp1252(utf8);
}

namespace {

bool SeqEquals(const xmlNode* block, const std::string& seq) {
  xmlChar* value = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
  bool equal = value != nullptr && seq == reinterpret_cast<const char*>(value);
  xmlFree(value);
  return equal;
}

// Every block of /SERVICIO/BLOQUE_DATOS/grupo_datos, in document order.
std::vector<xmlNode*> Blocks(const SenecaDocument& doc) {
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

// The "nombre_dato" of a value without a copy: the writer of these files sets it as plain
// text. Null when the value has none or an unusual one (an entity, several text nodes).
const char* ValueName(const xmlNode* value) {
  const xmlAttr* attr = xmlHasProp(value, reinterpret_cast<const xmlChar*>("nombre_dato"));
  if (attr == nullptr || attr->type != XML_ATTRIBUTE_NODE || attr->ns != nullptr) return nullptr;
  const xmlNode* text = attr->children;
  if (text == nullptr) return "";
  if (text->type != XML_TEXT_NODE || text->next != nullptr || text->content == nullptr)
    return nullptr;
  return reinterpret_cast<const char*>(text->content);
}

std::vector<xmlNode*> Values(xmlNode* record) {
  std::vector<xmlNode*> values;
  for (xmlNode* value = record->children; value; value = value->next)
    if (IsElement(value, "dato")) values.push_back(value);
  return values;
}

// The blocks read record by record and the name of each value a step reads there, by
// position. The count rule (fewer than two values: skipped) stays by position.
struct UsualNames {
  const char* seq;
  std::vector<const char*> names;
};

const std::vector<UsualNames>& UsualNamesTable() {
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
  for (xmlNode* block : Blocks(doc)) {
    xmlChar* seqValue = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
    const std::string seq = seqValue != nullptr ? reinterpret_cast<const char*>(seqValue) : "";
    xmlFree(seqValue);
    const std::vector<const char*>* usual = UsualValueNames(seq);
    if (usual == nullptr) continue;
    if (std::any_of(found.begin(), found.end(), [&](const auto& b) { return b.seq == seq; }))
      continue;
    for (xmlNode* record = block->children; record; record = record->next) {
      if (!IsElement(record, "grupo_datos")) continue;
      const std::vector<xmlNode*> values = Values(record);
      std::vector<const char*> names;
      for (const xmlNode* value : values) names.push_back(ValueName(value));
      bool moved = false;
      for (std::size_t p = 0; p < usual->size() && !moved; ++p) {
        const std::size_t at = PositionOfName(names, (*usual)[p]);
        moved = at != std::string::npos && at != p;
      }
      if (!moved) continue;
      BlockValueOrder order{seq, {}, {usual->begin(), usual->end()}};
      for (const char* name : names) order.found.push_back(name != nullptr ? name : "");
      found.push_back(std::move(order));
      break;
    }
  }
  return found;
}

std::size_t BlockReader::SelectBlockRecords(const std::string& seq) {
  names_ = UsualValueNames(seq);
  records_.clear();
  for (xmlNode* block : Blocks(*doc_)) {
    if (!SeqEquals(block, seq)) continue;
    for (xmlNode* record = block->children; record; record = record->next)
      if (IsElement(record, "grupo_datos")) records_.push_back(record);
  }
  return records_.size();
}

std::size_t BlockReader::SelectAllBlocks() {
  // The calendar step takes the first two blocks whatever they are: by position.
  names_ = nullptr;
  records_ = Blocks(*doc_);
  return records_.size();
}

std::size_t BlockReader::SelectRecord(const std::string& seq, xmlNode* record) {
  names_ = UsualValueNames(seq);
  records_.assign(1, record);
  return RecordValues(0);
}

std::size_t BlockReader::RecordValues(std::size_t index) {
  values_.clear();
  valueNames_.clear();
  if (index >= records_.size()) return 0;
  for (xmlNode* value = records_[index]->children; value; value = value->next) {
    if (!IsElement(value, "dato")) continue;
    values_.push_back(value);
    valueNames_.push_back(ValueName(value));
  }
  return values_.size();
}

std::string BlockReader::ValueText(std::size_t position) const {
  if (names_ != nullptr && position < names_->size()) {
    const std::size_t at = PositionOfName(valueNames_, (*names_)[position]);
    if (at != std::string::npos) return StripBlanks(ElementText8(values_[at]));
  }
  if (position >= values_.size()) return {};
  return StripBlanks(ElementText8(values_[position]));
}

std::string BlockReader::NamedValueText(const char* name) const {
  const std::size_t at = PositionOfName(valueNames_, name);
  if (at == std::string::npos) return {};
  return StripBlanks(ElementText8(values_[at]));
}

}  // namespace travalen
