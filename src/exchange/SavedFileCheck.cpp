// The atomic save's read-back: the new file on disk holds exactly the bytes written.
#include <algorithm>
#include <fstream>
#include <vector>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"

namespace travalen {

namespace {

// What the person reads when the disk does not hold what was written. Every value was
// written by us from checked texts, so what is left is the disk or another program; the
// file has not replaced anything yet.
[[noreturn]] void NotSaved(const std::filesystem::path& target, const std::string& what) {
  throw TravalenError("No se ha guardado «" + PathUtf8(target) +
                      "»: al leerlo de nuevo del disco antes de ponerlo en su sitio, " + what +
                      ". El archivo anterior, si lo había, sigue como estaba. Puede que el disco "
                      "falle o que otro programa escriba en esa carpeta: vuelva a intentarlo y, "
                      "si se repite, guarde en otro disco.");
}

}  // namespace

void CompareSavedFile(const std::filesystem::path& saved, std::string_view written,
                      const std::filesystem::path& target) {
  std::ifstream in(saved, std::ios::binary);
  if (!in) NotSaved(target, "no se ha podido leer");
  // In pieces: a region's result is tens of megabytes, already held once in memory.
  std::vector<char> piece(std::size_t{1} << 20);
  std::size_t at = 0;
  for (;;) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::string_view read(piece.data(), got);
    const std::string_view expected = written.substr(std::min(at, written.size()), got);
    if (read != expected) {
      const auto differ = std::mismatch(expected.begin(), expected.end(), read.begin());
      const std::size_t first = at + static_cast<std::size_t>(differ.first - expected.begin());
      if (first >= written.size())
        NotSaved(target, "tiene más bytes de los " + std::to_string(written.size()) +
                             " que se escribieron");
      NotSaved(target,
               "a partir del byte " + std::to_string(first + 1) + " no tiene lo que se escribió");
    }
    at += got;
  }
  if (in.bad()) NotSaved(target, "no se ha podido leer");
  if (at < written.size())
    NotSaved(target, "tiene " + std::to_string(at) + " bytes y se escribieron " +
                         std::to_string(written.size()) + ": ha quedado cortado");
}

void WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                         SaveCheck check) {
  if (check == SaveCheck::None) {
    WriteFileAtomically(target, bytes);
    return;
  }
  WriteFileAtomically(target, bytes, [&](const std::filesystem::path& temporary) {
    CompareSavedFile(temporary, bytes, target);
  });
}

}  // namespace travalen
