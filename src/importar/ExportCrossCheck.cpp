// The import document checked against the export it comes from: keys Séneca knows.
#include "importar/ExportCrossCheck.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {

namespace {

// The blocks the keys come from.
constexpr const char* kKeyBlocks[] = {"EMPLEADOS",   "TRAMOS_HORARIOS", "DEPENDENCIAS",
                                      "ACTIVIDADES", "UNIDADES",        "MATERIAS"};

// A time as minutes, when it is a plain decimal number.
std::optional<long> Minutes(std::string_view text) {
  // At most nine digits keeps the value under 1,000,000,000, which fits a long even where long is
  // 32 bits. Empty text gives nothing, and so does any character that is not a digit, including a
  // sign or a blank.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros fall away: "0930" builds 0, 9, 93, 930, the same number "930" gives. That is
    // why a padded and an unpadded time compare equal.
    value = value * 10 + (c - '0');
  }
  return value;
}

// The slot's time as exportar stored it: one "0" before a time shorter than four.
bool SameTime(std::string_view written, const std::string& slot) {
  const std::optional<long> a = Minutes(written);
  const std::optional<long> b = Minutes(slot);
  // When both texts are plain numbers they compare as numbers, so "540" written and "0540" in the
  // slot agree.
  if (a && b) return *a == *b;
  // Otherwise the texts must match exactly, with the slot's text given one leading "0" when it is
  // shorter than four characters.
  return written == (slot.size() < 4 ? "0" + slot : slot);
}

}  // namespace

// Two texts as one key; a text from XML never holds a NUL, and the tables' texts are
// refused with one before they get here.
const std::string& ExportKeys::Pair(std::string_view first, std::string_view second) const {
  // The key is built in the one mutable buffer, so the returned reference holds only until the
  // next Pair call. Callers hand it straight to Insert or Contains. The NUL keeps ("ab", "c") and
  // ("a", "bc") apart as "ab\0c" and "a\0bc".
  pair_.assign(first);
  pair_ += '\0';
  pair_ += second;
  return pair_;
}

void ExportKeys::Add(const std::string& seq, xmlNode* record) {
  // A linear search over the six block names. Records of any other block leave every set as it
  // was.
  if (std::find(std::begin(kKeyBlocks), std::end(kKeyBlocks), seq) == std::end(kKeyBlocks)) return;
  // Take reads the values from reader_, so the record must be selected first.
  reader_.SelectRecord(seq, record);
  Take(seq, reader_);
}

// The values a step would read, by name or position. The time slots are all read, as
// their step reads them; the other blocks skip a record with fewer than two values, as
// their steps do.
void ExportKeys::Take(const std::string& seq, const BlockReader& r) {
  if (seq == "TRAMOS_HORARIOS") {
    // The index stored is the size before push_back, that is, the slot's position in slots_. When
    // Insert returns false for a repeated key nothing is pushed, so the first record of a key is
    // the one FindSlot returns.
    if (slotKeys_.Insert(r.ValueText(0), static_cast<std::uint32_t>(slots_.size())))
      slots_.push_back(Slot{r.ValueText(1), r.ValueText(2), r.ValueText(3)});
    return;
  }
  // Only for the five blocks below: the time slots above are taken whatever their value count.
  if (r.ValueCount() < BlockReader::kMinimumValues) return;
  if (seq == "EMPLEADOS") {
    // takingUp_ and employeeKeys_ grow together and only for a new key, so the index in employees_
    // points at the same employee in both.
    if (employees_.Insert(r.ValueText(0), static_cast<std::uint32_t>(takingUp_.size()))) {
      takingUp_.push_back(r.ValueText(1));
      employeeKeys_.push_back(r.ValueText(0));
    }
  } else if (seq == "DEPENDENCIAS") {
    // Only membership is asked of rooms, so the stored index is unused.
    rooms_.Insert(r.ValueText(0), 0);
  } else if (seq == "ACTIVIDADES") {
    // What an activity requires is named in real files; a record that does not name it
    // requires nothing we could check.
    if (activityKeys_.Insert(r.ValueText(1), static_cast<std::uint32_t>(activities_.size())))
      activities_.push_back(ActivityNeeds{r.NamedValueText("L_REQUNIDAD") == "S",
                                          r.NamedValueText("L_REQMATERIA") == "S"});
  } else if (seq == "UNIDADES") {
    // A unit shared by two courses appears once for each.
    unitsInCourses_.Insert(Pair(r.ValueText(0), r.ValueText(2)), 0);
  } else if (seq == "MATERIAS") {
    // Here the course is value 0 and the subject value 1, so the order is swapped to build
    // subject, NUL, course, the order HasSubjectInCourse looks up.
    subjectsInCourses_.Insert(Pair(r.ValueText(1), r.ValueText(0)), 0);
  }
}

const std::string* ExportKeys::FindTakingUp(std::string_view key) const {
  const std::uint32_t* found = employees_.Find(key);
  // The pointer refers into takingUp_ and holds only while no later Add makes the vector grow.
  return found == nullptr ? nullptr : &takingUp_[*found];
}

// Asked only for keys the export does not know, a handful in a run: a plain scan.
std::string ExportKeys::LongerKeyCutTo(std::string_view key, std::size_t width) const {
  // Only a key that fills its field can have been cut. With width 8, "12345678" and EMPLEADOS
  // holding "123456789" gives "123456789". If "123456780" were also there it would give empty.
  if (key.empty() || key.size() != width) return {};
  const std::string* longer = nullptr;
  for (const std::string& candidate : employeeKeys_) {
    // Candidates no longer than the key are skipped, so the key itself is never taken as its own
    // longer form.
    if (candidate.size() <= key.size() || candidate.compare(0, key.size(), key) != 0) continue;
    if (longer != nullptr) return {};  // two keys start so: no telling which was cut
    longer = &candidate;
  }
  return longer != nullptr ? *longer : std::string();
}

std::vector<CrossCheckProblem> CheckTeacher(const ExportKeys& keys, std::string_view employee,
                                            std::string_view takingUp, std::size_t employeeWidth) {
  const std::string_view key = StripBlanks(employee);
  if (key.empty())
    return {{FindingCategory::UnknownEmployee,
             "X_EMPLEADO está vacío: Séneca no reconocerá a este profesor. Corrija su clave en "
             "Velmora o exporte de nuevo desde Séneca."}};
  // Known keys go on to the date check; unknown ones are first tested for having been cut to the
  // field's width.
  const std::string* exportTakingUp = keys.FindTakingUp(key);
  if (exportTakingUp == nullptr) {
    const std::string whole = keys.LongerKeyCutTo(key, employeeWidth);
    if (!whole.empty())
      return {{FindingCategory::UnknownEmployee,
               "X_EMPLEADO " + Quoted(key) + " es la clave " + Quoted(whole) +
                   " de EMPLEADOS cortada al ancho de su campo: el horario de este profesor "
                   "no puede volver a Séneca con esta clave. Súbalo a mano en Séneca."}};
    return {{FindingCategory::UnknownEmployee,
             "X_EMPLEADO " + Quoted(key) +
                 " no está en EMPLEADOS de la exportación: Séneca no reconocerá a este "
                 "profesor. Corrija su clave en Velmora o exporte de nuevo desde Séneca."}};
  }
  // Blanks are stripped on both sides, so padding in the table's field makes no difference.
  if (StripBlanks(takingUp) != StripBlanks(*exportTakingUp))
    return {{FindingCategory::TakingUpDiffers,
             "F_TOMAPOS " + Quoted(StripBlanks(takingUp)) +
                 " no es la fecha de toma de posesión que la exportación da a ese empleado (" +
                 Quoted(StripBlanks(*exportTakingUp)) +
                 "): Séneca no reconocerá su puesto. Exporte de nuevo desde Séneca y vuelva a "
                 "calcular el horario."}};
  return {};
}

const ExportKeys::Slot* ExportKeys::FindSlot(std::string_view key) const {
  const std::uint32_t* found = slotKeys_.Find(key);
  return found == nullptr ? nullptr : &slots_[*found];
}

const ExportKeys::ActivityNeeds* ExportKeys::FindActivity(std::string_view key) const {
  const std::uint32_t* found = activityKeys_.Find(key);
  return found == nullptr ? nullptr : &activities_[*found];
}

bool ExportKeys::HasUnitInCourse(std::string_view unit, std::string_view course) const {
  return unitsInCourses_.Contains(Pair(unit, course));
}

bool ExportKeys::HasSubjectInCourse(std::string_view subject, std::string_view course) const {
  return subjectsInCourses_.Contains(Pair(subject, course));
}

// Every check runs, so one block can yield several problems, in the order listed in the header.
std::vector<CrossCheckProblem> CheckActivity(const ExportKeys& keys, const WrittenActivity& a) {
  std::vector<CrossCheckProblem> problems;
  // The document's values are compared as the export's are read: without outer blanks.
  const std::string_view slot = StripBlanks(a.slot);
  const std::string_view room = StripBlanks(a.room);
  const std::string_view unit = StripBlanks(a.unit);
  const std::string_view course = StripBlanks(a.course);
  const std::string_view subject = StripBlanks(a.subject);
  const std::string_view activity = StripBlanks(a.activity);

  // The start and end are compared only when the slot is known; an unknown slot is reported once,
  // with no time problem.
  if (const ExportKeys::Slot* found = keys.FindSlot(slot)) {
    const std::string_view start = StripBlanks(a.start);
    const std::string_view end = StripBlanks(a.end);
    if (!SameTime(start, found->start) || !SameTime(end, found->end))
      problems.push_back({FindingCategory::TimesDifferFromSlot,
                          "N_HORINI " + Quoted(start) + " y N_HORFIN " + Quoted(end) +
                              " no son las horas del tramo en la exportación (" +
                              Quoted(found->start) + " a " + Quoted(found->end) + ")"});
  } else {
    problems.push_back({FindingCategory::UnknownTimeSlot,
                        slot.empty() ? std::string("X_TRAMO está vacío")
                                     : "X_TRAMO " + Quoted(slot) +
                                           " no está en TRAMOS_HORARIOS de la exportación"});
  }
  if (!room.empty() && !keys.HasRoom(room))
    problems.push_back(
        {FindingCategory::UnknownRoom,
         "X_DEPENDENCIA " + Quoted(room) + " no está en DEPENDENCIAS de la exportación"});
  // The unit is looked up together with the block's course, so a unit known only in another course
  // is still reported.
  if (!unit.empty() && !keys.HasUnitInCourse(unit, course))
    problems.push_back(
        {FindingCategory::UnknownUnitForCourse,
         "X_UNIDAD " + Quoted(unit) + " no está en UNIDADES con X_OFERTAMATRIG " + Quoted(course)});
  if (!subject.empty() && !keys.HasSubjectInCourse(subject, course))
    problems.push_back({FindingCategory::UnknownSubjectForCourse,
                        "X_MATERIAOMG " + Quoted(subject) +
                            " no está en MATERIAS con X_OFERTAMATRIG " + Quoted(course)});
  // The unit and subject requirements are checked only for an activity found in ACTIVIDADES.
  if (const ExportKeys::ActivityNeeds* needs = keys.FindActivity(activity)) {
    if (needs->unit && unit.empty())
      problems.push_back({FindingCategory::MissingRequiredUnit,
                          "la actividad " + Quoted(activity) +
                              " requiere unidad (L_REQUNIDAD «S») y X_UNIDAD está vacío"});
    if (needs->subject && subject.empty())
      problems.push_back({FindingCategory::MissingRequiredSubject,
                          "la actividad " + Quoted(activity) +
                              " requiere materia (L_REQMATERIA «S») y X_MATERIAOMG está vacío"});
  } else {
    problems.push_back(
        {FindingCategory::UnknownActivity,
         "X_ACTIVIDAD " + Quoted(activity) + " no está en ACTIVIDADES de la exportación"});
  }
  return problems;
}

std::optional<long> CalendarDay(std::string_view text) {
  text = StripBlanks(text);
  // Only the exact form dd/mm/yyyy with slashes in place is accepted; "1/9/2024" gives nothing.
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const std::optional<long> day = Minutes(text.substr(0, 2));
  const std::optional<long> month = Minutes(text.substr(3, 2));
  const std::optional<long> year = Minutes(text.substr(6, 4));
  if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  // Gregorian rule: 2024 is leap, 2100 is not, 2000 is. So "29/02/2024" gives 20240229 and
  // "29/02/2100" gives nothing.
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*day > kDays[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
  // As yyyymmdd, dates order as plain numbers, which the year-range test and ReadCalendar's
  // start-before-end test rely on.
  return *year * 10000 + *month * 100 + *day;
}

std::vector<CrossCheckProblem> CheckSchoolYearDates(std::string_view academicYear,
                                                    std::string_view start, std::string_view end) {
  const std::optional<long> year = Minutes(StripBlanks(academicYear));
  // A year that is not a plain number gives no problems at all.
  if (!year) return {};
  // Séneca's academic year runs from September to the end of the next August.
  const long first = *year * 10000 + 901;
  const long last = (*year + 1) * 10000 + 831;
  std::vector<CrossCheckProblem> problems;
  for (const auto& [field, text] : {std::pair{"F_INICIO", start}, std::pair{"F_FIN", end}}) {
    const std::optional<long> day = CalendarDay(text);
    // A date that does not parse is passed over here; ReadCalendar has already refused such dates
    // before this is called.
    if (!day || (*day >= first && *day <= last)) continue;
    problems.push_back({FindingCategory::DatesOutsideYear,
                        std::string(field) + " " + Quoted(StripBlanks(text)) +
                            " no está dentro del año académico " +
                            Quoted(StripBlanks(academicYear)) + " de la exportación (del 01/09/" +
                            std::to_string(*year) + " al 31/08/" + std::to_string(*year + 1) +
                            "): Séneca no aceptará esas actividades. Exporte de nuevo el XML de "
                            "Séneca de este curso hacia Velmora y vuelva a importar."});
  }
  return problems;
}

void RefuseForeignTables(const ExportKeys& keys, const DbfTable& profesor,
                         const std::string& documentName,
                         const std::filesystem::path& exchangeDir) {
  const int employee = profesor.FieldIndex("X_EMPLEADO");
  // The field's declared width is what LongerKeyCutTo needs to recognise a cut key.
  const auto width = static_cast<std::size_t>(profesor.Fields()[employee].width);
  std::size_t withKey = 0;
  std::size_t known = 0;
  for (std::size_t row = 0; row < profesor.RowCount(); ++row) {
    const std::string key = StripBlanks(profesor.TextAt(row, employee));
    // Rows with a blank key count neither as known nor as unknown.
    if (key.empty()) continue;
    ++withKey;
    // A key cut to its field's width is this export's, though it cannot go back whole;
    // CheckTeacher says so for that teacher.
    known += keys.HasEmployee(key) || !keys.LongerKeyCutTo(key, width).empty();
  }
  // With 10 keyed rows, 5 known passes (10 >= 10) and 4 known throws (8 < 10). A table with no
  // keyed rows passes, since 0 >= 0.
  if (2 * known >= withKey) return;
  throw TravalenError(
      "Las tablas de intercambio de «" + PathUtf8(exchangeDir) +
      "» no son de este documento: de los " + std::to_string(withKey) +
      " profesores de PROFT.DBF, solo " + std::to_string(known) +
      " están entre los EMPLEADOS de «" + documentName +
      "». Vienen de otra exportación (de otro centro o de otro archivo, o de una exportación "
      "que no llegó a terminar). Ejecute de nuevo «exportar» con este documento, calcule el "
      "horario en Velmora y vuelva a importar. No se ha escrito nada.");
}

}  // namespace travalen
