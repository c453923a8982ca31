// The system's reasons in the person's language: the C library and the system speak
// English (or the machine's language), and a message names the file in Spanish.
#pragma once

#include <string>
#include <system_error>

namespace travalen {

// "no tiene permiso para escribir ahí", "el disco está lleno"... for the errors a head of
// studies can do something about; any other gives the system's own text after "error del
// sistema".
std::string SystemErrorText(const std::error_code& error);

}  // namespace travalen
