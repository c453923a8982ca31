// The two sets of tables in the exchange folder that "Restaurar las tablas anteriores"
// swaps: the current one, and the one the last completed exportar replaced, kept in
// `anterior/` inside the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace travalen {

// When each set was written, as the person reads it ("13/12/2026 12:05"); nothing where
// there is no such set.
struct TableSetDates {
  std::optional<std::string> current;
  std::optional<std::string> previous;
};

// TO WIRE AT MERGE: these two stand in for the core's listing and swapping of the sets
// and must become thin calls of them; the window uses nothing else.
//
// The dates of both sets in `exchangeDir`. Throws nothing.
TableSetDates ListTableSets(const std::filesystem::path& exchangeDir);
// Puts the set in `anterior/` back and the current one into `anterior/`. Throws
// TravalenError, with the message for the person, when it cannot; then nothing changed.
void RestorePreviousTables(const std::filesystem::path& exchangeDir);

}  // namespace travalen
