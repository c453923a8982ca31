// The working state of one exportar run and the small helpers its steps share.
#include "exportar/ExportRun.h"

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Schemas.h"
#include "exchange/Text8.h"

namespace travalen {

DbfTable ExportRun::CreateTable(const std::string& fileName) const {
  CreateExchangeTable(exchangeDir, fileName, tableStorage);
  return DbfTable::Open(exchangeDir / fileName, tableStorage);
}

DbfTable ExportRun::OpenTable(const std::string& fileName) const {
  return DbfTable::OpenIn(exchangeDir, fileName, tableStorage);
}

void ExportRun::Note(FindingCategory category, std::string item, std::string detail) const {
  if (report != nullptr) report->Add(category, std::move(item), std::move(detail));
}

void ExportRun::NoteCutKey(const DbfTable& table, const std::string& field, const std::string& key,
                           const std::string& item) const {
  const std::size_t width = TextWidth(table, field);
  const std::string stored = StoredText(key, width);
  if (stored == StripTrailingBlanks(key)) return;
  Note(FindingCategory::KeyCut, item,
       "la clave «" + ForMessage(key) + "» no cabe en " + field + " de " +
           PathUtf8(table.Path().filename()) + " (" + std::to_string(width) +
           " caracteres) y se ha guardado «" + ForMessage(stored) +
           "»; el horario de este registro no podrá volver a Séneca");
}

void ExportRun::NoteShortRecord(const std::string& block, std::size_t index) const {
  Note(FindingCategory::ShortRecord, block + ", registro " + std::to_string(index + 1),
       "tiene menos de dos datos y no se ha leído");
}

std::size_t TextWidth(const DbfTable& table, const std::string& field) {
  return static_cast<std::size_t>(table.Fields()[table.FieldIndex(field)].width);
}

std::string StoredText(const std::string& text, std::size_t width) {
  return StripTrailingBlanks(text.substr(0, width));
}

std::string ForMessage(const std::string& text8) { return Cp1252ToUtf8(text8); }

}  // namespace travalen
