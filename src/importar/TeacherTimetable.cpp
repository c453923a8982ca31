// Every teacher's placed timetable entries as Séneca activity blocks, keys found again
// through the exchange tables.
#include "importar/TeacherTimetable.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TextIndex.h"
#include "exchange/TravalenError.h"
#include "importar/ExportCrossCheck.h"
#include "seneca/ImportDocument.h"

namespace travalen {

namespace {

// Look-up keys compare whole texts, letter case included. A dBase field keeps no trailing
// blanks, so they are dropped on both sides; leading blanks are part of the text.
std::string KeyPart(const std::string& text) { return StripTrailingBlanks(text); }

// Appends one part of a key so that no two different lists of parts give the same key.
void AppendKeyPart(std::string& key, std::string_view part) {
  part = StripTrailingBlanks(part);
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

// The first row, in stored order, for each value of one or two fields of a table: what a
// scan from the first row that stops at the first match finds, built once per run so
// that a large solution does not rescan the tables for every entry.
class FirstRowIndex {
 public:
  FirstRowIndex(const DbfTable& table, std::initializer_list<const char*> fields) {
    std::vector<int> columns;
    for (const char* field : fields) columns.push_back(table.FieldIndex(field));
    std::string first;
    std::string second;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      table.TextInto(row, columns[0], first);
      if (columns.size() > 1) table.TextInto(row, columns[1], second);
      const std::string_view other(second);
      first_.Insert(Key(first, columns.size() > 1 ? &other : nullptr),
                    static_cast<std::uint32_t>(row));
    }
  }

  std::optional<std::size_t> Find(std::string_view value) const { return Look(Key(value)); }
  std::optional<std::size_t> Find(std::string_view value, std::string_view other) const {
    return Look(Key(value, &other));
  }

 private:
  // Built in one buffer kept between look-ups: a region asks half a million times.
  const std::string& Key(std::string_view value, const std::string_view* other = nullptr) const {
    key_.clear();
    AppendKeyPart(key_, value);
    if (other != nullptr) AppendKeyPart(key_, *other);
    return key_;
  }

  std::optional<std::size_t> Look(const std::string& key) const {
    const std::uint32_t* found = first_.Find(key);
    if (found == nullptr) return std::nullopt;
    return *found;
  }

  TextIndex first_;
  mutable std::string key_;
};

// The columns of one table that the step reads, resolved once; a missing one stops the run
// before anything is written.
struct SolucColumns {
  explicit SolucColumns(const DbfTable& t)
      : prof(t.FieldIndex("PROF")),
        dia(t.FieldIndex("DIA")),
        hora(t.FieldIndex("HORA")),
        asig(t.FieldIndex("ASIG")),
        codGrupo(t.FieldIndex("CODGRUPO")),
        tarea(t.FieldIndex("TAREA")),
        aula(t.FieldIndex("AULA")),
        diaIsText(t.Fields()[static_cast<std::size_t>(dia)].kind == FieldKind::Text) {}
  int prof, dia, hora, asig, codGrupo, tarea, aula;
  bool diaIsText;
};

// The columns read from the other tables, resolved once as well.
struct LookupColumns {
  explicit LookupColumns(const ImportTables& t)
      : asigClave(t.asig.FieldIndex("CLAVE")),
        asigClaveCurso(t.asig.FieldIndex("CLAVECURSO")),
        nomAsgCodTarea(t.nomAsg.FieldIndex("CODTAREA")),
        tramosDia(t.tramos.FieldIndex("DIA")),
        tramosCodDiHo(t.tramos.FieldIndex("CODDIHO")),
        tramosDesde(t.tramos.FieldIndex("HORADESDE")),
        tramosHasta(t.tramos.FieldIndex("HORAHASTA")),
        gruposClave(t.grupos.FieldIndex("CLAVE")),
        gruposClaveCurso(t.grupos.FieldIndex("CLAVECURSO")),
        nomAsg2Materia(t.nomAsg2.FieldIndex("MATERIA")) {}
  int asigClave, asigClaveCurso, nomAsgCodTarea, tramosDia, tramosCodDiHo, tramosDesde, tramosHasta,
      gruposClave, gruposClaveCurso, nomAsg2Materia;
};

// The Séneca values of one placed entry, all 8-bit texts.
struct Activity {
  std::string day, slotCode, room, unit, courseKey, subjectKey, startTime, endTime, activity;
};

// What a block takes in the document, about, for reserving room.
constexpr std::size_t kActivityBytes = 560;
constexpr std::size_t kTeacherBytes = 160;

// SOLUC's entries found again in the other tables: what each one becomes in Séneca's terms.
// No check here; the reads that cannot go on (a text XML cannot hold, a number that is
// none) stop the run.
class EntryTranslator {
 public:
  explicit EntryTranslator(const ImportTables& tables)
      : t_(tables),
        soluc_(tables.soluc),
        c_(tables),
        assignments_(tables.asig, {"CASIG", "CGRUP"}),
        subjects_(tables.nomAsg, {"COD"}),
        slots_(tables.tramos, {"DIHO"}),
        groups_(tables.grupos, {"ABREV"}),
        offerSubjects_(tables.nomAsg2, {"COD", "OFERTAMATRI"}) {}

  const SolucColumns& Soluc() const { return soluc_; }

  // The key DIASHORAST gives a slot: the day's text followed by the period in decimal.
  std::string SlotKey(std::size_t row) const {
    // A numeric DIA reads as its number ("  3" and "3.00" are day 3); a text DIA is taken
    // as written, blanks aside, since that is the text the key is made of.
    std::string day = soluc_.diaIsText ? StripBlanks(t_.soluc.TextAt(row, soluc_.dia))
                                       : std::to_string(EntryNumber(row, soluc_.dia));
    return day + std::to_string(EntryNumber(row, soluc_.hora));
  }

  // DIA or HORA of an entry; empty reads as 0. The table layer's message names the table,
  // the row and the field; what to do about it is ours to add.
  std::int32_t EntryNumber(std::size_t row, int field) const {
    try {
      return t_.soluc.IntegerAt(row, field);
    } catch (const TravalenError& failure) {
      throw TravalenError(std::string(failure.what()) +
                          ". Calcule de nuevo el horario en Velmora y vuelva a importar.");
    }
  }

  // An entry is an activity (a duty, a meeting) rather than a class when its subject is an
  // activity row of ASIGNOMT (CODTAREA set), or when it has no group and brings its own
  // TAREA. "1" cannot tell them apart: it is Séneca's teaching activity and, in many
  // schools, a duty's code as well.
  bool IsActivity(std::size_t row) const {
    if (auto found = subjects_.Find(t_.soluc.TextAt(row, soluc_.asig)))
      if (!IsBlank(t_.nomAsg.TextAt(*found, c_.nomAsgCodTarea))) return true;
    return IsBlank(t_.soluc.TextAt(row, soluc_.codGrupo)) &&
           !IsBlank(t_.soluc.TextAt(row, soluc_.tarea));
  }

  // A text of a table that goes into the document. XML cannot carry a control character
  // other than tab, line feed and carriage return, not even as a reference: Séneca could
  // not load a document with one, and a NUL would cut the text where it stands without a
  // word. So the text stops the run, named, before anything is saved.
  std::string WrittenText(const DbfTable& table, std::size_t row, int field) const {
    std::string text = table.TextAt(row, field);
    RefuseControlCharacters(table, row, field, text, &table == &t_.soluc);
    return text;
  }

  // The look-ups run in this order because the unit's course key, when the assignment
  // gave none, is the one the subject fallback then searches with. Filled into one
  // Activity kept for the whole run: a region has a hundred thousand entries.
  const Activity& Translate(std::size_t row) {
    Activity& a = activity_;
    t_.soluc.TextInto(row, soluc_.asig, subject_);
    t_.soluc.TextInto(row, soluc_.codGrupo, group_);
    WrittenTextInto(t_.soluc, row, soluc_.tarea, a.activity);

    a.subjectKey.clear();
    a.courseKey.clear();
    if (auto found = assignments_.Find(subject_, group_)) {
      WrittenTextInto(t_.asig, *found, c_.asigClave, a.subjectKey);
      WrittenTextInto(t_.asig, *found, c_.asigClaveCurso, a.courseKey);
    }
    if (IsBlank(a.activity)) {
      a.activity.clear();
      if (auto found = subjects_.Find(subject_))
        WrittenTextInto(t_.nomAsg, *found, c_.nomAsgCodTarea, a.activity);
    }
    a.day.clear();
    a.slotCode.clear();
    a.startTime.clear();
    a.endTime.clear();
    if (auto found = slots_.Find(SlotKey(row))) {
      WrittenTextInto(t_.tramos, *found, c_.tramosDia, a.day);
      WrittenTextInto(t_.tramos, *found, c_.tramosCodDiHo, a.slotCode);
      WrittenTextInto(t_.tramos, *found, c_.tramosDesde, a.startTime);
      WrittenTextInto(t_.tramos, *found, c_.tramosHasta, a.endTime);
    }
    WrittenTextInto(t_.soluc, row, soluc_.aula, a.room);
    if (IsBlank(a.room)) a.room.clear();
    a.unit.clear();
    if (auto found = groups_.Find(group_)) {
      WrittenTextInto(t_.grupos, *found, c_.gruposClave, a.unit);
      if (IsBlank(a.courseKey))
        WrittenTextInto(t_.grupos, *found, c_.gruposClaveCurso, a.courseKey);
    }
    if (IsBlank(a.subjectKey)) {
      if (auto found = offerSubjects_.Find(subject_, a.courseKey))
        WrittenTextInto(t_.nomAsg2, *found, c_.nomAsg2Materia, a.subjectKey);
    }
    // Séneca needs an activity for every entry; "1" is its plain teaching activity.
    if (IsBlank(a.activity)) a.activity = "1";
    return a;
  }

 private:
  // Into `out`, as WrittenText gives it.
  void WrittenTextInto(const DbfTable& table, std::size_t row, int field, std::string& out) const {
    table.TextInto(row, field, out);
    RefuseControlCharacters(table, row, field, out, &table == &t_.soluc);
  }

  const ImportTables& t_;
  SolucColumns soluc_;
  LookupColumns c_;
  FirstRowIndex assignments_;
  FirstRowIndex subjects_;
  FirstRowIndex slots_;
  FirstRowIndex groups_;
  FirstRowIndex offerSubjects_;
  Activity activity_;    // the entry being translated
  std::string subject_;  // its ASIG
  std::string group_;    // its CODGRUPO
};

// What the person should hear about the timetable: SOLUC against the tables here, and every
// teacher and activity block against the export through ExportCrossCheck. A new check of a
// teacher or an entry goes here; a new check of a value against the export goes into
// ExportCrossCheck.
class TimetableChecks {
 public:
  TimetableChecks(const ImportTables& tables, const EntryTranslator& entries,
                  ConversionReport& report, const ExportKeys& keys)
      : t_(tables), entries_(entries), soluc_(entries.Soluc()), report_(report), keys_(keys) {}

  // One teacher block: its keys as written, its placed and unplaced entries.
  void Teacher(const std::string& who, const std::string& employee, const std::string& takingUp,
               const std::vector<std::size_t>& placed,
               const std::vector<std::size_t>& unplaced) const {
    if (placed.empty())
      report_.Add(FindingCategory::TeacherWithoutActivities, who,
                  "no tiene ninguna entrada colocada en SOLUC: su bloque va sin actividades");
    const auto width = static_cast<std::size_t>(
        t_.profesor.Fields()[static_cast<std::size_t>(t_.profesor.FieldIndex("X_EMPLEADO"))].width);
    for (const CrossCheckProblem& problem : CheckTeacher(keys_, employee, takingUp, width))
      report_.Add(problem.category, who, problem.what);
    NoteUnplaced(who, unplaced);
    NoteSharedSlots(who, placed);
  }

  // One activity block as written for the SOLUC entry `row`.
  void Entry(const std::string& who, std::size_t row, const Activity& a) const {
    NoteEmptyKeys(who, row, a);
    const WrittenActivity written{a.slotCode,   a.room,      a.unit,    a.courseKey,
                                  a.subjectKey, a.startTime, a.endTime, a.activity};
    const std::vector<CrossCheckProblem> problems = CheckActivity(keys_, written);
    if (problems.empty()) return;
    const std::string place = EntryPlace(row, a);
    for (const CrossCheckProblem& problem : problems)
      report_.Add(problem.category, who, place + ": " + problem.what);
  }

  // Placed entries whose PROF is no teacher of PROFT would be dropped without a word: they
  // get no block. `byTeacher` holds the entries of every PROF no PROFT row took.
  void UnknownTeachers(
      const std::vector<std::pair<std::string, std::vector<std::size_t>>>& byTeacher) const {
    const int abbreviation = t_.profesor.FieldIndex("ABREV");
    for (const auto& [prof, rows] : byTeacher) {
      std::vector<std::size_t> placed;
      for (std::size_t row : rows)
        if (entries_.EntryNumber(row, soluc_.dia) != 0) placed.push_back(row);
      if (placed.empty()) continue;
      std::string hint;
      for (std::size_t row = 0; row < t_.profesor.RowCount() && hint.empty(); ++row) {
        const std::string other = StripTrailingBlanks(t_.profesor.TextAt(row, abbreviation));
        if (UpperAsciiOnly(other) == UpperAsciiOnly(prof))
          hint = " (en PROFT está «" + Cp1252ToUtf8(other) +
                 "», que solo difiere en mayúsculas y minúsculas)";
      }
      std::string list;
      for (std::size_t row : placed) list += (list.empty() ? "" : "; ") + EntryText(row);
      report_.Add(FindingCategory::UnknownTeacherInSolution, "PROF «" + Cp1252ToUtf8(prof) + "»",
                  "no es ningún profesor de PROFT" + hint + ": " + std::to_string(placed.size()) +
                      (placed.size() == 1 ? " entrada colocada no llegará"
                                          : " entradas colocadas no llegarán") +
                      " a Séneca: " + list +
                      ". Corrija el profesor en Velmora (o exporte de nuevo si es un profesor "
                      "nuevo), calcule el horario y vuelva a importar.");
    }
  }

 private:
  // SOLUC row 12 (ASIG «MAT», CODGRUPO «ESO1A», DIA 3, HORA 2), rows counted from 1.
  std::string EntryText(std::size_t row) const {
    return "SOLUC fila " + std::to_string(row + 1) + " (ASIG «" +
           Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.asig)) + "», CODGRUPO «" +
           Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.codGrupo)) + "», DIA " +
           std::to_string(entries_.EntryNumber(row, soluc_.dia)) + ", HORA " +
           std::to_string(entries_.EntryNumber(row, soluc_.hora)) + ")";
  }

  // Entries the timetable program did not place on a day get no activity block: Séneca
  // will not hear of them, and the person should know which.
  void NoteUnplaced(const std::string& who, const std::vector<std::size_t>& unplaced) const {
    if (unplaced.empty()) return;
    std::string entries;
    for (std::size_t row : unplaced)
      entries += (entries.empty() ? "" : "; ") + std::string("materia «") +
                 Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.asig)) + "», grupo «" +
                 Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.codGrupo)) + "» (SOLUC fila " +
                 std::to_string(row + 1) + ")";
    report_.Add(FindingCategory::UnplacedEntries, who,
                std::to_string(unplaced.size()) +
                    (unplaced.size() == 1 ? " entrada sin colocar (DIA 0) no llegará"
                                          : " entradas sin colocar (DIA 0) no llegarán") +
                    " a Séneca: " + entries + ". Colóquelas en Velmora si deben estar.");
  }

  // What tells two entries of one slot apart beyond their group: the room, the subject
  // and the activity. Entries alike in all three are one lesson given to several groups
  // at once.
  std::string LessonOf(std::size_t row) const {
    std::string lesson = StripBlanks(t_.soluc.TextAt(row, soluc_.aula));
    lesson += '\0';
    lesson += StripBlanks(t_.soluc.TextAt(row, soluc_.asig));
    lesson += '\0';
    lesson += StripBlanks(t_.soluc.TextAt(row, soluc_.tarea));
    return lesson;
  }

  // Two entries of one teacher in one slot are a clash when they differ in room, subject
  // or activity; a joint lesson of several groups (same room, same subject) is not.
  void NoteSharedSlots(const std::string& who, const std::vector<std::size_t>& placed) const {
    std::map<std::string, std::vector<std::size_t>> bySlot;
    std::vector<std::string> order;
    for (std::size_t row : placed) {
      auto [entry, added] = bySlot.try_emplace(entries_.SlotKey(row));
      if (added) order.push_back(entry->first);
      entry->second.push_back(row);
    }
    for (const std::string& slot : order) {
      const auto& rows = bySlot[slot];
      if (rows.size() < 2) continue;
      const std::string first = LessonOf(rows.front());
      if (std::all_of(rows.begin() + 1, rows.end(),
                      [&](std::size_t row) { return LessonOf(row) == first; }))
        continue;
      std::string entries;
      for (std::size_t row : rows) entries += (entries.empty() ? "" : "; ") + EntryText(row);
      report_.Add(FindingCategory::TeacherTwiceInSlot, who,
                  std::to_string(rows.size()) + " entradas en el tramo «" + Cp1252ToUtf8(slot) +
                      "» en aulas o con materias distintas: " + entries +
                      ". Corrija el horario en Velmora.");
    }
  }

  // The keys an entry needs. Day and slot: every placed entry. Unit and course offer: a
  // class, and any entry the timetable gave a group. Subject: a class. An activity without
  // group naturally has no unit, offer or subject, and saying so would bury the real gaps.
  // Each gap names the Velmora code that matched nothing.
  void NoteEmptyKeys(const std::string& who, std::size_t row, const Activity& a) const {
    const std::string subject = t_.soluc.TextAt(row, soluc_.asig);
    const std::string group = t_.soluc.TextAt(row, soluc_.codGrupo);
    const bool isActivity = entries_.IsActivity(row);
    const bool needsUnit = !isActivity || !IsBlank(group);

    std::vector<std::string> gaps;
    if (IsBlank(a.day) || IsBlank(a.slotCode))
      gaps.push_back("N_DIASEMANA y X_TRAMO: DIASHORAST no tiene el tramo de DIA " +
                     std::to_string(entries_.EntryNumber(row, soluc_.dia)) + ", HORA " +
                     std::to_string(entries_.EntryNumber(row, soluc_.hora)) + " (DIHO «" +
                     Cp1252ToUtf8(entries_.SlotKey(row)) + "»)");
    if (needsUnit && IsBlank(a.unit))
      gaps.push_back(IsBlank(group)
                         ? std::string("X_UNIDAD: la entrada no tiene CODGRUPO")
                         : "X_UNIDAD: GRUPOST no tiene el CODGRUPO «" + Cp1252ToUtf8(group) + "»");
    if (needsUnit && IsBlank(a.courseKey))
      gaps.push_back("X_OFERTAMATRIG: ni ASIGT ni GRUPOST dan el curso del CODGRUPO «" +
                     Cp1252ToUtf8(group) + "»");
    if (!isActivity && IsBlank(a.subjectKey))
      gaps.push_back("X_MATERIAOMG: ni ASIGT ni ASIGNOMT2 dan la materia del ASIG «" +
                     Cp1252ToUtf8(subject) + "» para ese curso");
    if (gaps.empty()) return;
    std::string detail = EntryText(row) + " se ha escrito con claves vacías: ";
    for (std::size_t i = 0; i < gaps.size(); ++i) detail += (i == 0 ? "" : "; ") + gaps[i];
    report_.Add(FindingCategory::EmptyKey, who,
                detail +
                    ". Séneca no aceptará esa actividad: exporte de nuevo o corrija el "
                    "horario en Velmora.");
  }

  // Day, slot label, group and subject of an entry, for a finding about its block; a slot
  // DIASHORAST does not have is named by its HORA.
  std::string EntryPlace(std::size_t row, const Activity& a) const {
    std::string day = a.day;
    if (IsBlank(day)) day = std::to_string(entries_.EntryNumber(row, soluc_.dia));
    std::string slot;
    if (const ExportKeys::Slot* found = keys_.FindSlot(StripBlanks(a.slotCode)))
      slot = found->label;
    if (IsBlank(slot)) slot = a.slotCode;
    const std::string slotText =
        IsBlank(slot) ? "HORA " + std::to_string(entries_.EntryNumber(row, soluc_.hora))
                      : "tramo «" + Cp1252ToUtf8(slot) + "»";
    return "día " + Cp1252ToUtf8(StripBlanks(day)) + ", " + slotText + ", grupo «" +
           Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.codGrupo)) + "», materia «" +
           Cp1252ToUtf8(t_.soluc.TextAt(row, soluc_.asig)) + "» (SOLUC fila " +
           std::to_string(row + 1) + ")";
  }

  const ImportTables& t_;
  const EntryTranslator& entries_;
  const SolucColumns& soluc_;
  ConversionReport& report_;
  const ExportKeys& keys_;
};

// All eleven values, always and in this order: Séneca refuses a record with one missing.
void WriteActivity(StreamedImportDocument& out, std::size_t number, const Activity& a,
                   const SchoolYearDates& dates) {
  out.Open("ACTIVIDAD_" + std::to_string(number));
  out.Dato("N_DIASEMANA", a.day);
  out.Dato("X_TRAMO", a.slotCode);
  out.Dato("X_DEPENDENCIA", a.room);
  out.Dato("X_UNIDAD", a.unit);
  out.Dato("X_OFERTAMATRIG", a.courseKey);
  out.Dato("X_MATERIAOMG", a.subjectKey);
  out.Dato("F_INICIO", dates.start);
  out.Dato("F_FIN", dates.end);
  out.Dato("N_HORINI", a.startTime);
  out.Dato("N_HORFIN", a.endTime);
  out.Dato("X_ACTIVIDAD", a.activity);
  out.Close();
}

std::string TeacherItem(const std::string& abbreviation, const std::string& name,
                        const std::string& employee) {
  std::string item = "Profesor «" + Cp1252ToUtf8(abbreviation) + "»";
  if (!IsBlank(name)) item += " " + Cp1252ToUtf8(StripBlanks(name));
  if (!IsBlank(employee)) item += " (empleado " + Cp1252ToUtf8(employee) + ")";
  return item;
}

}  // namespace

void RefuseControlCharacters(const DbfTable& table, std::size_t row, int field,
                             const std::string& text, bool fromSolution) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
    throw TravalenError(
        "En la tabla " + UpperAsciiOnly(PathUtf8(table.Path().stem())) + ", fila " +
        std::to_string(row + 1) + ", el campo " +
        table.Fields()[static_cast<std::size_t>(field)].name +
        " lleva un carácter de control (código " + std::to_string(code) +
        ") que un documento XML no admite. " +
        (fromSolution ? "Calcule de nuevo el horario en Velmora y vuelva a importar."
                      : "Corrija ese dato en Velmora o exporte de nuevo el XML de Séneca hacia "
                        "Velmora, y vuelva a importar.") +
        " No se ha guardado nada.");
  }
}

void WriteTeacherTimetables(StreamedImportDocument& out, const SchoolYearDates& dates,
                            const ImportTables& tables, ConversionReport& report,
                            const ExportKeys& exportKeys) {
  EntryTranslator entries(tables);
  const TimetableChecks checks(tables, entries, report, exportKeys);
  const SolucColumns& soluc = entries.Soluc();
  // The teachers' entries, each list in stored order, gathered in one pass, in the order
  // their PROF first appears. A blank abbreviation gathers the entries whose PROF is
  // blank, as an equality filter would.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> byTeacher;
  std::unordered_map<std::string, std::size_t> teacherAt;
  for (std::size_t row = 0; row < tables.soluc.RowCount(); ++row) {
    const std::string prof = KeyPart(tables.soluc.TextAt(row, soluc.prof));
    auto [at, added] = teacherAt.try_emplace(prof, byTeacher.size());
    if (added) byTeacher.push_back({prof, {}});
    byTeacher[at->second].second.push_back(row);
  }
  std::vector<bool> taken(byTeacher.size(), false);

  // An activity block is about half a kilobyte, a teacher block's own values a tenth.
  out.Reserve(tables.soluc.RowCount() * kActivityBytes +
              tables.profesor.RowCount() * kTeacherBytes);
  const DbfTable& teachers = tables.profesor;
  const int employee = teachers.FieldIndex("X_EMPLEADO");
  const int takingUp = teachers.FieldIndex("F_TOMAPOS");
  const int abbreviation = teachers.FieldIndex("ABREV");
  // The name only helps the report find the person; a table without it still converts.
  const int name = teachers.HasField("NOMBRE") ? teachers.FieldIndex("NOMBRE") : -1;
  // Every PROFT row is a teacher block and counts, entries or not, so that "registros" of
  // the timetable block equals the number of teacher blocks. DIA 0 (or empty) means not
  // placed: such an entry gets no block.
  for (std::size_t row = 0; row < teachers.RowCount(); ++row) {
    std::vector<std::size_t> placed;
    std::vector<std::size_t> unplaced;
    if (auto found = teacherAt.find(KeyPart(teachers.TextAt(row, abbreviation)));
        found != teacherAt.end()) {
      taken[found->second] = true;
      for (std::size_t entry : byTeacher[found->second].second)
        (entries.EntryNumber(entry, soluc.dia) != 0 ? placed : unplaced).push_back(entry);
    }
    const std::string employeeKey = entries.WrittenText(teachers, row, employee);
    const std::string takingUpDate = entries.WrittenText(teachers, row, takingUp);
    const std::size_t activities = placed.size();
    out.Open("HORARIO_REGULAR_PROFESOR_" + std::to_string(row + 1), &activities);
    out.Dato("X_EMPLEADO", employeeKey);
    out.Dato("F_TOMAPOS", takingUpDate);
    const std::string who =
        TeacherItem(teachers.TextAt(row, abbreviation),
                    name >= 0 ? teachers.TextAt(row, name) : std::string(), employeeKey);
    checks.Teacher(who, employeeKey, takingUpDate, placed, unplaced);
    std::size_t number = 1;
    for (std::size_t entry : placed) {
      const Activity& activity = entries.Translate(entry);
      WriteActivity(out, number++, activity, dates);
      checks.Entry(who, entry, activity);
    }
    out.Close();
  }
  std::vector<std::pair<std::string, std::vector<std::size_t>>> untaken;
  for (std::size_t i = 0; i < byTeacher.size(); ++i)
    if (!taken[i]) untaken.push_back(std::move(byTeacher[i]));
  checks.UnknownTeachers(untaken);
}

}  // namespace travalen
