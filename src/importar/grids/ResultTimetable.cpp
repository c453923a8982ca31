// The import document read back for its timetables, and the export's names for its keys.
#include "importar/grids/ResultTimetable.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "exchange/Clipper.h"
#include "exchange/Text8.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

namespace {

// The text of an element as libxml2 holds it, UTF-8: its text children joined.
std::string Utf8Text(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next)
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        child->content != nullptr)
      text += reinterpret_cast<const char*>(child->content);
  return StripBlanks(std::move(text));
}

// The "nombre_dato" of a value, as plain text; empty when it has none.
std::string_view ValueName(const xmlNode* value) {
  for (const xmlAttr* attr = value->properties; attr != nullptr; attr = attr->next)
    if (std::strcmp(reinterpret_cast<const char*>(attr->name), "nombre_dato") == 0 &&
        attr->children != nullptr && attr->children->content != nullptr)
      return reinterpret_cast<const char*>(attr->children->content);
  return {};
}

// Where each value of an activity block goes; a value the block does not name by one of
// these names is passed over, as Séneca would not know what it is.
std::string* EntryField(ResultEntry& entry, std::string_view name) {
  static constexpr std::pair<const char*, std::string ResultEntry::*> kFields[] = {
      {"N_DIASEMANA", &ResultEntry::day},       {"X_TRAMO", &ResultEntry::slot},
      {"X_DEPENDENCIA", &ResultEntry::room},    {"X_UNIDAD", &ResultEntry::unit},
      {"X_OFERTAMATRIG", &ResultEntry::course}, {"X_MATERIAOMG", &ResultEntry::subject},
      {"F_INICIO", &ResultEntry::start},        {"F_FIN", &ResultEntry::end},
      {"N_HORINI", &ResultEntry::from},         {"N_HORFIN", &ResultEntry::to},
      {"X_ACTIVIDAD", &ResultEntry::activity}};
  for (const auto& [field, member] : kFields)
    if (name == field) return &(entry.*member);
  return nullptr;
}

long Minutes(const std::string& text) {
  if (text.empty() || text.size() > 6) return -1;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

const std::string& ExportNames::Find(const std::unordered_map<std::string, std::string>& names,
                                     const std::string& key) {
  static const std::string kNone;
  const auto found = names.find(key);
  return found == names.end() ? kNone : found->second;
}

void ExportNames::Add(const std::string& seq, xmlNode* record) {
  static constexpr const char* kBlocks[] = {"EMPLEADOS", "MATERIAS",        "ACTIVIDADES",
                                            "UNIDADES",  "TRAMOS_HORARIOS", "DEPENDENCIAS"};
  if (std::none_of(std::begin(kBlocks), std::end(kBlocks),
                   [&](const char* block) { return seq == block; }))
    return;
  // Values by name where the record names them, else by position, as exportar reads them.
  BlockReader r;
  r.SelectRecord(seq, record);
  auto text = [&](std::size_t position) { return Cp1252ToUtf8(r.ValueText(position)); };
  if (seq == "TRAMOS_HORARIOS") {
    Slot slot{text(0), text(1), Minutes(text(2)), Minutes(text(3))};
    if (slotKeys_.try_emplace(slot.key, slots_.size()).second) slots_.push_back(std::move(slot));
    return;
  }
  if (r.ValueCount() < BlockReader::kMinimumValues) return;
  // The first record of a key names it: a teacher with two posts, a subject of several
  // courses.
  if (seq == "EMPLEADOS") {
    std::string surnames = text(3);
    const std::string second = text(4);
    if (!second.empty()) surnames += (surnames.empty() ? "" : " ") + second;
    const std::string name = text(5);
    teachers_.try_emplace(
        text(0), surnames.empty() || name.empty() ? surnames + name : surnames + ", " + name);
  } else if (seq == "MATERIAS") {
    subjects_.try_emplace(text(1), text(2));
  } else if (seq == "ACTIVIDADES") {
    activities_.try_emplace(text(1), text(2));
  } else if (seq == "UNIDADES") {
    units_.try_emplace(text(0), text(1));
  } else if (seq == "DEPENDENCIAS") {
    rooms_.try_emplace(text(0), text(1));
  }
}

std::vector<ExportNames::Slot> ExportNames::SlotsInOrder() const {
  std::vector<Slot> slots = slots_;
  // A slot without a readable start goes last, in the export's order.
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
    const long startA = a.start < 0 ? 1L << 30 : a.start;
    const long startB = b.start < 0 ? 1L << 30 : b.start;
    if (startA != startB) return startA < startB;
    return a.end < b.end;
  });
  return slots;
}

std::vector<ResultTeacher> ReadResultTimetable(const std::filesystem::path& file) {
  std::vector<ResultTeacher> teachers;
  SenecaDocument::Load(file, [&](const std::string& seq, xmlNode* record) {
    if (seq != "HORARIOS_REGULARES") return;
    ResultTeacher& teacher = teachers.emplace_back();
    for (const xmlNode* child = record->children; child != nullptr; child = child->next) {
      if (IsElement(child, "dato")) {
        const std::string_view name = ValueName(child);
        if (name == "X_EMPLEADO") teacher.employee = Utf8Text(child);
        if (name == "F_TOMAPOS") teacher.takingUp = Utf8Text(child);
      } else if (IsElement(child, "grupo_datos")) {
        ResultEntry& entry = teacher.entries.emplace_back();
        for (const xmlNode* value = child->children; value != nullptr; value = value->next)
          if (IsElement(value, "dato"))
            if (std::string* field = EntryField(entry, ValueName(value))) *field = Utf8Text(value);
      }
    }
  });
  return teachers;
}

}  // namespace travalen
