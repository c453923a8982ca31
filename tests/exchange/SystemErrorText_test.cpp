// The system's reasons a head of studies can act on, said in Spanish.
#include "exchange/SystemErrorText.h"

#include <gtest/gtest.h>

namespace travalen {
namespace {

TEST(SystemErrorText, SaysTheUsualReasonsInSpanish) {
  const struct {
    std::errc error;
    const char* said;
  } cases[] = {
      {std::errc::permission_denied, "no tiene permiso"},
      {std::errc::read_only_file_system, "el disco es de solo lectura"},
      {std::errc::no_space_on_device, "no queda espacio en el disco"},
      {std::errc::no_such_file_or_directory, "no existe"},
      {std::errc::device_or_resource_busy, "otro programa lo está usando"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemErrorText(std::make_error_code(c.error)), c.said);
#ifndef _WIN32
    // The same reason as the system gives it, as an errno value.
    EXPECT_EQ(SystemErrorText(std::error_code(static_cast<int>(c.error), std::system_category())),
              c.said);
#endif
  }
  // Anything else keeps the system's own words after a Spanish lead.
  EXPECT_EQ(
      SystemErrorText(std::make_error_code(std::errc::broken_pipe)).rfind("error del sistema: ", 0),
      0u);
}

}  // namespace
}  // namespace travalen
