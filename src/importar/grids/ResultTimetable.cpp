// The import document read back for its timetables, and the export's names for its keys.
#include "importar/grids/ResultTimetable.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "exchange/Text8.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

namespace {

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

namespace {

// Reads the teacher blocks as the parser meets them, keeping their values only: the
// records of every block "HORARIOS_REGULARES" of /SERVICIO/BLOQUE_DATOS, each with its
// "dato" children and its activity blocks ("grupo_datos") and theirs. A value's text is
// that of its own text nodes, as a tree holds them: the runs of text between its other
// children, a run of nothing but white space left out, and outer blanks stripped.
class ResultReader final : public DocumentEvents {
 public:
  explicit ResultReader(std::vector<ResultTeacher>& teachers) : teachers_(teachers) {}

  void StartElement(const ElementStart& element) override {
    if (depth_ == valueDepth_) EndRun();
    ++depth_;
    // How far the path from the root to the element open is the one to the values.
    if (path_ != depth_ - 1) return;
    switch (depth_) {
      case 1:
        if (element.Is("SERVICIO")) path_ = 1;
        break;
      case 2:
        if (element.Is("BLOQUE_DATOS")) path_ = 2;
        break;
      case 3:
        if (element.Is("grupo_datos") && element.NoNamespaceAttribute("seq") == kTimetable)
          path_ = 3;
        break;
      case kTeacherDepth:
        if (element.Is("grupo_datos")) {
          path_ = kTeacherDepth;
          teachers_.emplace_back();
        }
        break;
      case kTeacherDepth + 1:
        if (element.Is("dato")) {
          path_ = depth_;
          StartValue(TeacherField(Name(element)));
        } else if (element.Is("grupo_datos")) {
          path_ = depth_;
          entry_ = &teachers_.back().entries.emplace_back();
        }
        break;
      case kTeacherDepth + 2:
        if (entry_ != nullptr && element.Is("dato")) {
          path_ = depth_;
          StartValue(EntryField(*entry_, Name(element)));
        }
        break;
      default:
        break;
    }
  }

  void EndElement() override {
    if (depth_ == valueDepth_) EndValue();
    if (path_ == depth_) {
      --path_;
      if (depth_ == kTeacherDepth + 1) entry_ = nullptr;
    }
    --depth_;
    if (depth_ == valueDepth_) EndRun();
  }

  void Text(std::string_view text, bool cdata) override {
    if (depth_ != valueDepth_) return;
    if (cdata) {
      EndRun();
      value_->append(text);
      runStart_ = value_->size();  // a CDATA section stays, blank or not
    } else {
      value_->append(text);
    }
  }

  void Other() override {
    if (depth_ == valueDepth_) EndRun();
  }

 private:
  static constexpr int kTeacherDepth = 4;
  static constexpr std::string_view kTimetable = "HORARIOS_REGULARES";

  static std::string_view Name(const ElementStart& value) {
    return value.FirstAttribute("nombre_dato").value_or(std::string_view());
  }

  std::string* TeacherField(std::string_view name) {
    if (name == "X_EMPLEADO") return &teachers_.back().employee;
    if (name == "F_TOMAPOS") return &teachers_.back().takingUp;
    return nullptr;
  }

  // A value read again replaces what the one before of the same name left.
  void StartValue(std::string* field) {
    if (field == nullptr) return;
    value_ = field;
    value_->clear();
    valueDepth_ = depth_;
    runStart_ = 0;
  }

  // A run of text ends: dropped when it is only white space, as the tree reading drops
  // such a node.
  void EndRun() {
    const std::size_t blank = value_->find_first_not_of(" \t\n\r", runStart_);
    if (blank == std::string::npos) value_->resize(runStart_);
    runStart_ = value_->size();
  }

  void EndValue() {
    EndRun();
    const std::size_t end = value_->find_last_not_of(' ');
    value_->resize(end == std::string::npos ? 0 : end + 1);
    value_->erase(0, std::min(value_->find_first_not_of(' '), value_->size()));
    value_ = nullptr;
    valueDepth_ = -1;
  }

  std::vector<ResultTeacher>& teachers_;
  int depth_ = 0;                 // of the element open; 0 outside the root
  int path_ = 0;                  // how many of the elements open are on the path to the values
  ResultEntry* entry_ = nullptr;  // the activity block open
  std::string* value_ = nullptr;  // where the text of the value open goes
  int valueDepth_ = -1;           // the depth of that value; -1 when none is open
  std::size_t runStart_ = 0;      // where in *value_ the run of text under way began
};

}  // namespace

void WrittenTimetable::Open(std::string_view, const std::size_t* registros) {
  ++depth_;
  if (depth_ == 1) {
    ResultTeacher& teacher = teachers_.emplace_back();
    // Our own count of what the block holds, told by the writer (never read from a file).
    if (registros != nullptr) teacher.entries.reserve(*registros);
  }
  if (depth_ == 2) entry_ = &teachers_.back().entries.emplace_back();
}

void WrittenTimetable::Dato(const char* name, std::string_view text8) {
  std::string* field = nullptr;
  if (depth_ == 1) {
    if (std::strcmp(name, "X_EMPLEADO") == 0) field = &teachers_.back().employee;
    if (std::strcmp(name, "F_TOMAPOS") == 0) field = &teachers_.back().takingUp;
  } else if (depth_ == 2) {
    field = EntryField(*entry_, name);
  }
  if (field == nullptr) return;
  // The one text node of the value, as a reading of the file finds it.
  *field = Cp1252ToUtf8(text8);
  if (field->find_first_not_of(" \t\n\r") == std::string::npos) {
    field->clear();
    return;
  }
  const std::size_t end = field->find_last_not_of(' ');
  field->resize(end + 1);
  field->erase(0, field->find_first_not_of(' '));
}

void WrittenTimetable::Close() {
  if (depth_ == 2) entry_ = nullptr;
  --depth_;
}

std::vector<ResultTeacher> ReadResultTimetable(const std::filesystem::path& file) {
  std::vector<ResultTeacher> teachers;
  ResultReader reader(teachers);
  SenecaDocument::Stream(file, reader);
  return teachers;
}

std::vector<ResultTeacher> ReadResultTimetable(std::string_view bytes, const std::string& name) {
  std::vector<ResultTeacher> teachers;
  ResultReader reader(teachers);
  SenecaDocument::Stream(bytes, name, reader);
  return teachers;
}

}  // namespace travalen
