// TO WIRE AT MERGE: a stand-in that reads dates and changes nothing; the swap itself
// belongs to the core, which holds the folder's lock while it moves the tables.
#include "shell/TableSets.h"

#include <QDateTime>
#include <QFileInfo>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "shell/PathText.h"

namespace travalen {

namespace {

// A set is dated by its teachers' table, the one every exportar writes.
std::optional<std::string> SetDate(const std::filesystem::path& dir) {
  const QFileInfo table(ToQString(dir / "PROFT.DBF"));
  if (!table.isFile()) return std::nullopt;
  return table.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
}

}  // namespace

TableSetDates ListTableSets(const std::filesystem::path& exchangeDir) {
  return {SetDate(exchangeDir), SetDate(exchangeDir / "anterior")};
}

void RestorePreviousTables(const std::filesystem::path& exchangeDir) {
  if (!ListTableSets(exchangeDir).previous)
    throw TravalenError("No hay tablas anteriores en «" + PathUtf8(exchangeDir / "anterior") +
                        "»: no hay nada que restaurar.");
  throw TravalenError(
      "Esta versión de Travalen todavía no sabe restaurar las tablas anteriores; las tablas "
      "no se han tocado.");
}

}  // namespace travalen
