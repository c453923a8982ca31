// Reading LEVELS.csv and writing its values into CURSOST.DBF.
#include "cli/LevelsFile.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "exportar/CoursesTable.h"
#include "job/CsvText.h"

namespace travalen {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
// The widths of NIVEL and CURSO in CURSOST.DBF: a longer value would be cut silently.
constexpr std::size_t kNivelWidth = 5;
constexpr std::size_t kCursoWidth = 3;
// How much of a bad line a message shows, and how many errors it lists.
constexpr std::size_t kShownLineCharacters = 60;
constexpr std::size_t kListedErrors = 20;

// A line as a message shows it: its fields again, cut when long (8-bit in, UTF-8 out).
std::string ShownLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  if (line.size() <= kShownLineCharacters) return "«" + Cp1252ToUtf8(line) + "»";
  return "«" + Cp1252ToUtf8(line.substr(0, kShownLineCharacters)) + "…»";
}

std::string ShownValue(const std::string& text8) {
  return "«" +
         Cp1252ToUtf8(text8.size() <= kShownLineCharacters
                          ? text8
                          : text8.substr(0, kShownLineCharacters) + "…") +
         "»";
}

// The first control character of a field (NUL included; the tab is a blank).
std::optional<unsigned char> ControlCharacter(const std::string& field) {
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return byte;
  }
  return std::nullopt;
}

// The length of the well-formed UTF-8 sequence of two bytes or more at `at`, or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// A file that is not UTF-8 but holds UTF-8 sequences mixes the two encodings (lines pasted
// from another file): read either way, some of its accents would come out wrong. Gives
// the lines of the first UTF-8 sequence and of the first byte that is no UTF-8.
std::optional<std::pair<std::size_t, std::size_t>> MixedEncodingLines(const std::string& text) {
  std::size_t line = 1, utf8Line = 0, otherLine = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') ++line;
    if (byte < 0x80) continue;
    if (const std::size_t length = Utf8SequenceAt(text, i); length > 0) {
      if (utf8Line == 0) utf8Line = line;
      i += length - 1;
    } else if (otherLine == 0) {
      otherLine = line;
    }
  }
  if (utf8Line == 0 || otherLine == 0) return std::nullopt;
  return std::make_pair(utf8Line, otherLine);
}

}  // namespace

std::vector<CourseLevel> ParseLevelsText(const std::string& bytes, const std::string& name) {
  std::string text = bytes;
  if (text.starts_with(kByteOrderMark)) text.erase(0, 3);
  // The core keeps 8-bit text: UTF-8 is converted, and a file that is not UTF-8 is taken
  // as the Windows-1252 that spreadsheet programs on Windows save by default.
  const bool utf8 = IsWellFormedUtf8(text);
  if (!utf8)
    if (const auto mixed = MixedEncodingLines(text))
      throw TravalenError("El archivo de niveles «" + name +
                          "» mezcla dos codificaciones: la línea " + std::to_string(mixed->first) +
                          " está en UTF-8 y la línea " + std::to_string(mixed->second) +
                          " en Windows-1252, así que algunos acentos saldrían mal. Guárdelo de "
                          "nuevo entero en UTF-8 y vuelva a intentarlo.");
  auto to8 = [&](const std::string& field) {
    return StripBlanks(utf8 ? Utf8ToCp1252(field) : field);
  };

  std::vector<CourseLevel> levels;
  std::vector<std::string> errors;
  std::unordered_map<std::string, std::size_t> lineOfCode;
  bool first = true;
  for (const CsvRecord& record : ParseCsvRecords(text)) {
    std::vector<std::string> fields;
    for (const std::string& field : record.fields) fields.push_back(to8(field));
    const bool header = first && UpperAsciiOnly(fields[0]) == "CLAVE";
    first = false;
    if (header) continue;
    const std::string where = "línea " + std::to_string(record.line) + ": ";
    // A control character would end up in CURSOST and in the group names built from it.
    std::optional<unsigned char> control;
    for (const std::string& field : fields)
      if (!control) control = ControlCharacter(field);
    if (control) {
      char code[8];
      std::snprintf(code, sizeof code, "%02X", *control);
      errors.push_back(where + "tiene un carácter de control (código " + code +
                       (*control == 0 ? ", NUL" : "") +
                       "), que no puede ir en una clave, un nivel ni un curso");
      continue;
    }
    if (fields.size() != 3) {
      errors.push_back(where + "no tiene la forma CLAVE;NIVEL;CURSO: " + ShownLine(fields));
      continue;
    }
    CourseLevel level{fields[0], fields[1], fields[2]};
    bool good = true;
    if (level.nivel.size() > kNivelWidth) {
      errors.push_back(where + "el NIVEL " + ShownValue(level.nivel) + " tiene más de " +
                       std::to_string(kNivelWidth) + " caracteres");
      good = false;
    }
    if (level.curso.size() > kCursoWidth) {
      errors.push_back(where + "el CURSO " + ShownValue(level.curso) + " tiene más de " +
                       std::to_string(kCursoWidth) + " caracteres");
      good = false;
    }
    const auto [earlier, fresh] =
        lineOfCode.try_emplace(StripTrailingBlanks(level.clave), record.line);
    if (!fresh) {
      errors.push_back(where + "la CLAVE " + ShownValue(level.clave) + " ya estaba en la línea " +
                       std::to_string(earlier->second));
      good = false;
    }
    if (good) levels.push_back(std::move(level));
  }
  if (!errors.empty()) {
    std::string message = "El archivo de niveles «" + name + "» tiene errores:";
    for (std::size_t i = 0; i < errors.size() && i < kListedErrors; ++i)
      message += "\n  " + errors[i];
    if (errors.size() > kListedErrors)
      message += "\n  y " + std::to_string(errors.size() - kListedErrors) + " más";
    throw TravalenError(message + "\nCorríjalo y vuelva a intentarlo.");
  }
  return levels;
}

std::vector<CourseLevel> ReadLevelsFile(const std::filesystem::path& file) {
  const std::string name = PathUtf8(file);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found)
    throw TravalenError("No existe el archivo de niveles «" + name + "».");
  // A folder, a FIFO or a device is no levels file; opening a FIFO would wait forever.
  if (status.type() != std::filesystem::file_type::regular)
    throw TravalenError("El archivo de niveles «" + name + "» no es un archivo normal.");
  if (std::filesystem::file_size(file, error) > kMaxLevelsFileBytes)
    throw TravalenError("El archivo de niveles «" + name + "» es demasiado grande para serlo.");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TravalenError("No se puede abrir el archivo de niveles «" + name + "».");
  std::string bytes(kMaxLevelsFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw TravalenError("No se puede leer el archivo de niveles «" + name + "».");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxLevelsFileBytes)
    throw TravalenError("El archivo de niveles «" + name + "» es demasiado grande para serlo.");
  return ParseLevelsText(bytes, name);
}

std::string LevelsFileText(const std::vector<CourseRow>& courses,
                           const std::vector<CourseProposal>& proposals) {
  std::string text = CsvLine({"CLAVE", "NIVEL", "CURSO"}) + "\n";
  for (std::size_t i = 0; i < courses.size(); ++i) {
    const CourseProposal none;
    const CourseProposal& proposal = i < proposals.size() ? proposals[i] : none;
    text += CsvLine({Cp1252ToUtf8(courses[i].clave), Cp1252ToUtf8(proposal.nivel),
                     Cp1252ToUtf8(proposal.curso)}) +
            "\n";
  }
  return text;
}

void ApplyCourseLevels(CoursesTable& courses, const std::vector<CourseLevel>& levels) {
  std::unordered_multimap<std::string, std::size_t> rowsByCode;
  for (std::size_t row = 0; row < courses.Rows().size(); ++row)
    rowsByCode.emplace(StripTrailingBlanks(courses.Rows()[row].clave), row);

  for (const auto& level : levels) {
    auto [first, last] = rowsByCode.equal_range(StripTrailingBlanks(level.clave));
    if (first == last)
      throw TravalenError("El archivo de niveles nombra el curso «" + Cp1252ToUtf8(level.clave) +
                          "», que no está en la exportación de Séneca. Corrija su CLAVE.");
    for (auto it = first; it != last; ++it) {
      courses.SetNivel(it->second, level.nivel);
      courses.SetCurso(it->second, level.curso);
    }
  }
}

}  // namespace travalen
