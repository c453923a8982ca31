// Levels the person confirmed, kept for the next run, and the dialog's proposals from them.
#include "exportar/levels/RememberedLevels.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "exportar/ExportRun.h"
#include "exportar/levels/CourseLevels.h"
#include "exportar/levels/CourseSuggestions.h"
#include "job/CsvText.h"

namespace travalen {

namespace {

constexpr const char* kFileName = "NIVELES_RECORDADOS.csv";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kFields = 4;  // CLAVE;ESTUD;NIVEL;CURSO

bool IsComplete(const CourseRow& row) {
  return !IsMissingLevelValue(row.nivel) && !IsMissingLevelValue(row.curso);
}

std::string CodeKey(const std::string& clave) { return StripTrailingBlanks(clave); }
// Séneca may change the letter case of a description from one year to the next; the
// studies are the same.
std::string DescriptionKey(const std::string& estud) { return FoldCase1252(StripBlanks(estud)); }

// The file is a memory of a few hundred lines; anything much larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// The file's bytes. Only a regular file is read, and at most kMaxFileBytes of it: a FIFO
// would block the run, and a link to a device would never end.
std::string ReadWholeFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (status.type() != std::filesystem::file_type::regular)
    throw TravalenError("El archivo de niveles recordados «" + PathUtf8(file) +
                        "» no es un archivo normal y no se tiene en cuenta");
  std::ifstream in(file, std::ios::binary);
  std::string bytes(kMaxFileBytes + 1, '\0');
  if (in) in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in.is_open() || in.bad())
    throw TravalenError("No se puede leer el archivo de niveles recordados «" + PathUtf8(file) +
                        "»");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxFileBytes)
    throw TravalenError("El archivo de niveles recordados «" + PathUtf8(file) +
                        "» es demasiado grande y no se tiene en cuenta");
  return bytes;
}

}  // namespace

std::filesystem::path RememberedLevelsPath(const std::filesystem::path& exchangeDir) {
  return exchangeDir / kFileName;
}

std::vector<CourseRow> LoadRememberedLevels(const std::filesystem::path& exchangeDir) {
  const std::filesystem::path file = RememberedLevelsPath(exchangeDir);
  std::error_code error;
  // A link to nothing is no memory either.
  if (std::filesystem::status(file, error).type() == std::filesystem::file_type::not_found)
    return {};
  std::string text = ReadWholeFile(file);
  if (text.starts_with(kByteOrderMark)) text.erase(0, 3);
  std::vector<CourseRow> remembered;
  bool first = true;
  for (const auto& fields : ParseCsv(text)) {
    const bool header = first && UpperAsciiOnly(StripBlanks(fields[0])) == "CLAVE";
    first = false;
    if (header || fields.size() != kFields) continue;
    CourseRow row{Utf8ToCp1252(fields[0]), Utf8ToCp1252(fields[1]), Utf8ToCp1252(fields[2]),
                  Utf8ToCp1252(fields[3])};
    if (IsComplete(row)) remembered.push_back(std::move(row));
  }
  return remembered;
}

void SaveRememberedLevels(const std::filesystem::path& exchangeDir,
                          const std::vector<CourseRow>& confirmed) {
  std::vector<CourseRow> merged;
  std::unordered_set<std::string> codes, descriptions;
  for (const CourseRow& row : confirmed) {
    if (!IsComplete(row) || !codes.insert(CodeKey(row.clave)).second) continue;
    descriptions.insert(DescriptionKey(row.estud));
    merged.push_back(row);
  }
  if (merged.empty()) return;
  for (const CourseRow& old : LoadRememberedLevels(exchangeDir))
    if (!codes.contains(CodeKey(old.clave)) && !descriptions.contains(DescriptionKey(old.estud)))
      merged.push_back(old);

  std::string text = CsvLine({"CLAVE", "ESTUD", "NIVEL", "CURSO"}) + "\r\n";
  for (const CourseRow& row : merged)
    text += CsvLine({Cp1252ToUtf8(row.clave), Cp1252ToUtf8(row.estud), Cp1252ToUtf8(row.nivel),
                     Cp1252ToUtf8(row.curso)}) +
            "\r\n";
  WriteFileAtomically(RememberedLevelsPath(exchangeDir), text);
}

std::vector<CourseProposal> ProposeCourseLevels(const std::filesystem::path& exchangeDir,
                                                const std::vector<CourseRow>& rows,
                                                std::string* notice) {
  std::vector<CourseRow> remembered;
  try {
    remembered = LoadRememberedLevels(exchangeDir);
  } catch (const TravalenError& trouble) {
    if (notice == nullptr) throw;
    *notice = std::string(trouble.what()) + ": se proponen niveles sin él.";
  }
  auto find = [&](auto matches) -> const CourseRow* {
    for (const CourseRow& r : remembered)
      if (matches(r)) return &r;
    return nullptr;
  };

  std::vector<CourseProposal> proposals;
  proposals.reserve(rows.size());
  std::vector<std::size_t> toSuggest;  // rows whose description is read
  for (const CourseRow& row : rows) {
    CourseProposal proposal;
    const std::string code = CodeKey(row.clave);
    const std::string description = DescriptionKey(row.estud);
    if (!IsMissingLevelValue(row.nivel) || !IsMissingLevelValue(row.curso)) {
      proposal = {row.nivel, row.curso, ProposalOrigin::Stored, ""};
    } else if (const CourseRow* same = find([&](const CourseRow& r) {
                 return CodeKey(r.clave) == code && DescriptionKey(r.estud) == description;
               })) {
      proposal = {same->nivel, same->curso, ProposalOrigin::Remembered, ""};
    } else if (const CourseRow* alike = find(
                   [&](const CourseRow& r) { return DescriptionKey(r.estud) == description; })) {
      proposal = {
          alike->nivel, alike->curso, ProposalOrigin::Remembered,
          "Elegido antes para el curso " + Quoted(alike->clave) + ", con la misma descripción."};
    } else {
      toSuggest.push_back(proposals.size());
      if (const CourseRow* renamed =
              find([&](const CourseRow& r) { return CodeKey(r.clave) == code; }))
        proposal.note = "Este código se recordaba con otra descripción, " + Quoted(renamed->estud) +
                        ", y NIVEL " + Quoted(renamed->nivel) + ", CURSO " +
                        Quoted(renamed->curso) +
                        "; como los estudios han cambiado, no se ha tomado.";
    }
    proposals.push_back(std::move(proposal));
  }

  // The descriptions are read together, so that the levels suggested keep different
  // studies apart from each other and from the levels the table already holds.
  std::vector<std::string> descriptions;
  for (std::size_t row : toSuggest) descriptions.push_back(rows[row].estud);
  std::vector<CourseRow> taken;
  for (std::size_t row = 0; row < rows.size(); ++row)
    if (proposals[row].origin != ProposalOrigin::None)
      taken.push_back(
          {rows[row].clave, rows[row].estud, proposals[row].nivel, proposals[row].curso});
  const std::vector<LevelSuggestion> suggestions = SuggestCourseLevels(descriptions, taken);
  for (std::size_t i = 0; i < toSuggest.size(); ++i) {
    CourseProposal& proposal = proposals[toSuggest[i]];
    if (suggestions[i].Empty()) continue;
    proposal.nivel = suggestions[i].nivel;
    proposal.curso = suggestions[i].curso;
    proposal.origin = ProposalOrigin::Suggested;
  }
  return proposals;
}

}  // namespace travalen
