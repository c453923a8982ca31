// How the desktop program words a conversion report for a head of studies: category
// titles in their words, and the box at the end of a job.
#pragma once

#include <QString>
#include <filesystem>

#include "job/ConversionReport.h"
#include "job/JobPort.h"

namespace travalen {

// The title a person reads for a kind of finding ("Aulas que Séneca no conoce"). The
// report's own title (CategoryTitle), which names the fields and tables, goes with it in
// the detail for whoever mends the tables. A kind this table does not word yet shows that
// title alone.
QString PersonTitle(FindingCategory category);

// "1 error", "3 avisos", "2 notas".
QString CountOf(std::size_t count, Severity severity);

// The box at the end of a completed job.
struct EndBox {
  MessageKind kind = MessageKind::Information;
  QString text;     // the first line: the closing message, or what the errors mean
  QString details;  // what the report holds, where the result went, what to do next
};

// `message` is the job's closing message; `exchangeDir` where exportar wrote its tables.
EndBox EndBoxFor(const ConversionReport& report, const QString& message,
                 const std::filesystem::path& exchangeDir);

}  // namespace travalen
