// The check the level/course dialog's OK runs, shared by the dialog and the CLI.
#include "exportar/levels/CourseLevels.h"

#include "exchange/DbfTable.h"

namespace travalen {

namespace {
// Blanks and every control character count as nothing typed.
bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

bool IsMissingLevelValue(const std::string& value) {
  for (char c : value)
    if (!IsSpaceOrControl(c)) return false;
  return true;
}

}  // namespace travalen
