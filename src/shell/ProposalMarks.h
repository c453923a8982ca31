// How the level/course grid marks a NIVEL or CURSO that the dialog proposed itself.
#pragma once

#include <QColor>
#include <QString>

#include "exportar/levels/RememberedLevels.h"

namespace travalen {

// The tint of a proposed cell; invalid for a value the person typed (Stored) or none.
QColor ProposalTint(ProposalOrigin origin);
// What a proposed cell's tooltip says it is; empty for the person's own values.
QString ProposalMeaning(ProposalOrigin origin);
// The word the grid's legend uses for it.
QString ProposalLegendWord(ProposalOrigin origin);
// The tint of an empty NIVEL or CURSO in a pass after OK found it missing, the red of
// the dialog's own warning made pale; far from the proposals' green and amber.
QColor MissingTint();

}  // namespace travalen
