// The week grids as one page that stands alone: no network, no script, printable one grid
// per sheet.
#pragma once

#include <string>

#include "importar/grids/TimetableGrids.h"

namespace travalen {

// "8:15" for 495 minutes; empty for a negative number.
std::string ClockTime(long minutes);

// The whole page, UTF-8: an index of teachers and groups at the top (errors and changes
// marked there too), the comparison with the earlier result when there was one, then one
// section per grid with its notes, changes and totals.
std::string TimetableGridsHtml(const TimetableGrids& grids);

}  // namespace travalen
