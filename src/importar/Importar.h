// The timetable → Séneca direction as one job: BImportarClick.
#pragma once

#include "job/JobPort.h"
#include "job/Session.h"

namespace travalen {

struct ImportViews;

// Asks for the Séneca file, reads the exchange tables and SOLUC from session.exchangeDir
// and saves "ResultadoVelmora" + the file's name beside it. Never throws: every failure
// reaches the person through the port; TransformResult is 1 only after a saved result.
void BImportarClick(Session& session, JobPort& port);
// The same; with `views`, also the week grids of the saved result and, when it replaced an
// earlier one (kept as "….anterior.xml" beside it either way), what changed since.
void BImportarClick(Session& session, JobPort& port, ImportViews* views);

}  // namespace travalen
