// The system's reasons in Spanish.
#include "exchange/SystemErrorText.h"

namespace travalen {

std::string SystemErrorText(const std::error_code& error) {
#ifdef _WIN32
  // ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION: another program (the timetable
  // program, most often) has the file open.
  if (error.category() == std::system_category() && (error.value() == 32 || error.value() == 33))
    return "otro programa tiene el archivo abierto";
#endif
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category()) {
    switch (static_cast<std::errc>(condition.value())) {
      case std::errc::permission_denied:
      case std::errc::operation_not_permitted:
        return "no tiene permiso";
      case std::errc::read_only_file_system:
        return "el disco es de solo lectura";
      case std::errc::no_space_on_device:
      case std::errc::file_too_large:
        return "no queda espacio en el disco";
      case std::errc::no_such_file_or_directory:
        return "no existe";
      case std::errc::not_a_directory:
        return "una parte de la ruta no es una carpeta";
      case std::errc::is_a_directory:
        return "es una carpeta, no un archivo";
      case std::errc::file_exists:
        return "ya existe";
      case std::errc::directory_not_empty:
        return "la carpeta no está vacía";
      case std::errc::device_or_resource_busy:
      case std::errc::text_file_busy:
        return "otro programa lo está usando";
      case std::errc::filename_too_long:
        return "el nombre es demasiado largo";
      case std::errc::io_error:
        return "error de lectura o escritura en el disco";
      case std::errc::cross_device_link:
        return "está en otro disco";
      default:
        break;
    }
  }
  return "error del sistema: " + error.message();
}

}  // namespace travalen
