// Fuzz target: any bytes as a Séneca export, loaded record by record (each record dropped
// once visited) and loaded whole (the records kept as names and texts). The records
// visited, their values and the academic year must be what the whole document gives, and
// the frame built from either alike. Read as an import document, streamed with no tree,
// the same bytes are refused in the same words, or give the teacher blocks the records
// visited hold.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "exchange/Clipper.h"
#include "exchange/TravalenError.h"
#include "importar/grids/ResultTimetable.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

using namespace travalen;

namespace {

// The records of each block name ("seq"), in document order.
using Values = std::map<std::string, std::vector<std::vector<std::string>>>;

// The current record's values: beyond the last one too, where a position reads as empty,
// and by name.
std::vector<std::string> Texts(const BlockReader& reader, std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t p = 0; p <= count; ++p) texts.push_back(reader.ValueText(p));
  texts.push_back(reader.NamedValueText("L_REQUNIDAD"));
  return texts;
}

void Take(Values& values, BlockReader& reader, const std::string& seq, xmlNode* record) {
  const std::size_t count = reader.SelectRecord(seq, record);
  values[seq].push_back(Texts(reader, count));
}

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The records of the whole document as its reader gives them, block name by block name;
// the names found here on their own: /SERVICIO/BLOQUE_DATOS/grupo_datos.
Values WholeDocumentRecords(const SenecaDocument& doc) {
  Values values;
  std::set<std::string> seqs;
  const xmlNode* root = xmlDocGetRootElement(doc.Raw());
  if (root == nullptr || !Is(root, "SERVICIO")) return values;
  for (const xmlNode* container = root->children; container; container = container->next) {
    if (!Is(container, "BLOQUE_DATOS")) continue;
    for (xmlNode* block = container->children; block; block = block->next) {
      if (!Is(block, "grupo_datos")) continue;
      xmlChar* seq = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
      seqs.insert(seq != nullptr ? reinterpret_cast<const char*>(seq) : "");
      xmlFree(seq);
    }
  }
  BlockReader reader(doc);
  for (const std::string& seq : seqs) {
    const std::size_t records = reader.SelectBlockRecords(seq);
    for (std::size_t r = 0; r < records; ++r)
      values[seq].push_back(Texts(reader, reader.RecordValues(r)));
    if (values[seq].empty()) values.erase(seq);
  }
  return values;
}

// The text of a value as the whole document holds it: its text and CDATA children joined,
// outer blanks stripped.
std::string ValueText(const xmlNode* value) {
  std::string text;
  for (const xmlNode* child = value->children; child != nullptr; child = child->next)
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        child->content != nullptr)
      text += reinterpret_cast<const char*>(child->content);
  return StripBlanks(std::move(text));
}

// The first "nombre_dato" of a value, whatever its namespace.
std::string ValueName(const xmlNode* value) {
  for (const xmlAttr* attr = value->properties; attr != nullptr; attr = attr->next)
    if (std::strcmp(reinterpret_cast<const char*>(attr->name), "nombre_dato") == 0)
      return attr->children != nullptr && attr->children->content != nullptr
                 ? reinterpret_cast<const char*>(attr->children->content)
                 : "";
  return "";
}

// Every value of `record` named as one of `names`, in document order, with its text.
std::vector<std::pair<std::string, std::string>> NamedValues(
    const xmlNode* record, const std::vector<const char*>& names) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const xmlNode* child = record->children; child != nullptr; child = child->next) {
    if (!Is(child, "dato")) continue;
    const std::string name = ValueName(child);
    for (const char* wanted : names)
      if (name == wanted) values.push_back({name, ValueText(child)});
  }
  return values;
}

// The lines of one teacher block of HORARIOS_REGULARES, one line per value, the last of a
// name counting, as the tree holds the record when it is visited; StreamedTimetable gives
// the same from the streamed reading.
void AddTeacherBlock(std::vector<std::string>& timetable, const xmlNode* record) {
  static const std::vector<const char*> kTeacher = {"X_EMPLEADO", "F_TOMAPOS"};
  static const std::vector<const char*> kEntry = {
      "N_DIASEMANA", "X_TRAMO", "X_DEPENDENCIA", "X_UNIDAD", "X_OFERTAMATRIG", "X_MATERIAOMG",
      "F_INICIO",    "F_FIN",   "N_HORINI",      "N_HORFIN", "X_ACTIVIDAD"};
  auto lines = [](const std::vector<std::pair<std::string, std::string>>& values,
                  const std::vector<const char*>& names) {
    std::vector<std::string> out;
    for (const char* name : names) {
      std::string text;
      for (const auto& [found, value] : values)
        if (found == name) text = value;
      out.push_back(std::string(name) + "=" + text);
    }
    return out;
  };
  timetable.push_back("profesor");
  for (const std::string& line : lines(NamedValues(record, kTeacher), kTeacher))
    timetable.push_back(line);
  for (const xmlNode* entry = record->children; entry; entry = entry->next) {
    if (!Is(entry, "grupo_datos")) continue;
    timetable.push_back("actividad");
    for (const std::string& line : lines(NamedValues(entry, kEntry), kEntry))
      timetable.push_back(line);
  }
}

std::vector<std::string> StreamedTimetable(const std::vector<ResultTeacher>& teachers) {
  std::vector<std::string> timetable;
  for (const ResultTeacher& teacher : teachers) {
    timetable.push_back("profesor");
    timetable.push_back("X_EMPLEADO=" + teacher.employee);
    timetable.push_back("F_TOMAPOS=" + teacher.takingUp);
    for (const ResultEntry& e : teacher.entries) {
      timetable.push_back("actividad");
      const std::pair<const char*, const std::string*> fields[] = {
          {"N_DIASEMANA", &e.day},       {"X_TRAMO", &e.slot},
          {"X_DEPENDENCIA", &e.room},    {"X_UNIDAD", &e.unit},
          {"X_OFERTAMATRIG", &e.course}, {"X_MATERIAOMG", &e.subject},
          {"F_INICIO", &e.start},        {"F_FIN", &e.end},
          {"N_HORINI", &e.from},         {"N_HORFIN", &e.to},
          {"X_ACTIVIDAD", &e.activity}};
      for (const auto& [name, value] : fields)
        timetable.push_back(std::string(name) + "=" + *value);
    }
  }
  return timetable;
}

std::string YearOf(const SenecaDocument& doc) {
  try {
    return AcademicYear(doc.Raw(), "f.xml");
  } catch (const TravalenError&) {
    return "(sin año)";
  }
}

std::string FrameOf(const SenecaDocument& doc, const std::string& year) {
  try {
    BuildImportFrame(doc.Raw(), year, "01/09/2025 10:00", 0);
    return SerializeImportDocument(doc.Raw());
  } catch (const TravalenError&) {
    return "(no se escribe)";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<SenecaDocument> whole;
  std::string refusal;
  try {
    whole = SenecaDocument::Parse(bytes, "f.xml");
  } catch (const TravalenError& e) {
    refusal = e.what();
  }
  std::vector<ResultTeacher> teachers;
  std::string streamRefusal;
  try {
    teachers = ReadResultTimetable(bytes, "f.xml");
  } catch (const TravalenError& e) {
    streamRefusal = e.what();
  }
  if (streamRefusal != refusal) fuzz::Fail("the streamed reading refuses otherwise");
  Values visited;
  std::vector<std::string> visitedTimetable;
  BlockReader reader;
  const SenecaDocument::RecordVisit visit = [&](const std::string& seq, xmlNode* record) {
    Take(visited, reader, seq, record);
    if (seq == "HORARIOS_REGULARES") AddTeacherBlock(visitedTimetable, record);
  };
  std::unique_ptr<SenecaDocument> streamed;
  try {
    streamed = SenecaDocument::Parse(bytes, "f.xml", &visit);
  } catch (const TravalenError&) {
  }
  if (!whole != !streamed) fuzz::Fail("one load refuses the document and the other does not");
  if (!whole) return 0;
  if (StreamedTimetable(teachers) != visitedTimetable)
    fuzz::Fail("the streamed reading gives other teacher blocks than the records visited");
  // A block without "seq" is visited as "", which no reader asks for (and which a block
  // with seq="" answers instead); such records are left out of the comparison.
  visited.erase("");
  Values wholeRecords = WholeDocumentRecords(*whole);
  wholeRecords.erase("");
  if (visited != wholeRecords)
    fuzz::Fail("the records visited are not the records of the whole document");
  const std::string year = YearOf(*whole);
  if (YearOf(*streamed) != year) fuzz::Fail("the academic year differs");
  if (FrameOf(*streamed, year) != FrameOf(*whole, year)) fuzz::Fail("the frame differs");
  return 0;
}
