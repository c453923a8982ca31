// What an import document holds, read back from its file: one teacher block after another,
// each with its activity blocks, and the names the export gives their keys.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "seneca/ImportDocument.h"

typedef struct _xmlNode xmlNode;

namespace travalen {

// The names of the export for the keys an import document holds, gathered record by
// record while the export is read (Add). Every text is UTF-8, without outer blanks.
class ExportNames {
 public:
  // The names of one record of a block whose "seq" is `seq`; others are passed over.
  void Add(const std::string& seq, xmlNode* record);

  struct Slot {
    std::string key;    // X_TRAMO
    std::string label;  // T_HORCEN
    long start = -1;    // N_INICIO, minutes since midnight; -1 when it is no number
    long end = -1;      // N_FIN
  };

  // The teacher's "García López, Ana", D_MATERIAC, D_ACTIVIDAD, T_NOMBRE and D_DEPENDENCIA
  // of a key; empty when the export has no such key.
  const std::string& Teacher(const std::string& key) const { return Find(teachers_, key); }
  const std::string& Subject(const std::string& key) const { return Find(subjects_, key); }
  const std::string& Activity(const std::string& key) const { return Find(activities_, key); }
  const std::string& Unit(const std::string& key) const { return Find(units_, key); }
  const std::string& Room(const std::string& key) const { return Find(rooms_, key); }
  // The slots in order of start (then of end, then as the export lists them), each key once.
  std::vector<Slot> SlotsInOrder() const;

 private:
  static const std::string& Find(const std::unordered_map<std::string, std::string>& names,
                                 const std::string& key);
  std::unordered_map<std::string, std::string> teachers_, subjects_, activities_, units_, rooms_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> slotKeys_;
};

// The values of one activity block as the file holds them, UTF-8, without outer blanks.
struct ResultEntry {
  std::string day;       // N_DIASEMANA
  std::string slot;      // X_TRAMO
  std::string room;      // X_DEPENDENCIA
  std::string unit;      // X_UNIDAD
  std::string course;    // X_OFERTAMATRIG
  std::string subject;   // X_MATERIAOMG
  std::string start;     // F_INICIO
  std::string end;       // F_FIN
  std::string from;      // N_HORINI
  std::string to;        // N_HORFIN
  std::string activity;  // X_ACTIVIDAD

  bool operator==(const ResultEntry&) const = default;
};

struct ResultTeacher {
  std::string employee;  // X_EMPLEADO
  std::string takingUp;  // F_TOMAPOS
  std::vector<ResultEntry> entries;
};

// The teacher blocks of the import document in `file`, in document order, streamed
// through libxml2 (as safely as any Séneca document is loaded) without building a tree.
// Throws TravalenError naming the file when it cannot be read or is no XML.
std::vector<ResultTeacher> ReadResultTimetable(const std::filesystem::path& file);
// The same from the document's bytes; `name` stands for the file in messages.
std::vector<ResultTeacher> ReadResultTimetable(std::string_view bytes, const std::string& name);

// The teacher blocks of the import document gathered while importar writes them: the
// values ReadResultTimetable gives for the saved file, without reading it again. The
// file holds exactly the bytes written (the save compares them), and every text the
// writer is given reads back from those bytes as that text, in UTF-8 (the writer's tests
// read back every byte in every encoding); as the reading does, a value of nothing but
// white space reads as empty and outer blanks are stripped.
class WrittenTimetable final : public WrittenBlocks {
 public:
  void Open(std::string_view seq, const std::size_t* registros) override;
  void Dato(const char* name, std::string_view text8) override;
  void Close() override;

  // The teacher blocks written so far, in document order; taken once.
  std::vector<ResultTeacher> Take() { return std::move(teachers_); }

 private:
  std::vector<ResultTeacher> teachers_;
  int depth_ = 0;                 // 1 in a teacher block, 2 in one of its activity blocks
  ResultEntry* entry_ = nullptr;  // the activity block open
};

}  // namespace travalen
