// The check the level/course dialog's OK runs, shared by the dialog and the CLI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace travalen {

// True when `value` is empty once leading and trailing blanks and control characters
// (every byte up to code 32) are gone.
bool IsMissingLevelValue(const std::string& value);

}  // namespace travalen
