// The Séneca → timetable direction as one job: BExportarClick.
#pragma once

#include "exchange/TableStorage.h"
#include "exportar/TableSets.h"
#include "job/JobPort.h"
#include "job/Session.h"

namespace travalen {

// Asks for the Séneca file, loads it into session.XmlDoc, checks that it is a Séneca
// export and runs the nine block steps into a staging folder inside session.exchangeDir,
// the tables written through `tableStorage` (the files themselves when none is given).
// Only a completed run swaps them in (StagedTableSet, the moves made by `mover`), the set
// they replace kept in `anterior/`; a run that fails, is stopped or cancelled leaves the
// folder as it was. Never throws: every failure reaches the person through the port, and
// session.TransformResult is 1 only after a completed run.
void BExportarClick(Session& session, JobPort& port, const StorageFactory& tableStorage = {},
                    const FileMover& mover = {});

// restaurar: puts the set in `anterior/` of session.exchangeDir back and the one it
// replaces into `anterior/` (RestorePreviousSet), inside the job boundary: the outcome,
// or why nothing was restored, reaches the person through the port. Gives whether the
// sets were swapped. Whoever offers it asks for confirmation first, showing both sets'
// dates (ReadTableSetDates).
bool BRestaurarClick(Session& session, JobPort& port);

}  // namespace travalen
