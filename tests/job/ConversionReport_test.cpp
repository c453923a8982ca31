// The report's own forms: CSV and JSON carry every text intact, and every category has its
// one stable name and a title.
#include "job/ConversionReport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exchange/Platform.h"

namespace travalen {
namespace {

TEST(ConversionReport, CsvAndJsonCarryEveryTextIntact) {
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.tables = {{"SOLUC.DBF", 12}, {"PROFT.DBF", 1}};
  report.resultFile = PathFromUtf8("/tmp/Resultado \"año\".xml");
  report.Add(FindingCategory::TeacherTwiceInSlot, "Profesor «GLA»; Ana",
             "línea 1\nlínea \"2\"\t\x01");
  report.Add(FindingCategory::ResultCheckFailed, "r.xml", "roto");

  EXPECT_EQ(
      ReportCsv(report),
      "\xEF\xBB\xBF"
      "GRAVEDAD;CATEGORIA;ELEMENTO;DETALLE\r\n"
      "informacion;filas_tabla;SOLUC.DBF;12\r\n"
      "informacion;filas_tabla;PROFT.DBF;1\r\n"
      "informacion;documento_resultado;\"/tmp/Resultado \"\"año\"\".xml\";\r\n"
      "aviso;profesor_dos_veces;\"Profesor «GLA»; Ana\";\"línea 1\nlínea \"\"2\"\"\t\x01\"\r\n"
      "error;resultado_defectuoso;r.xml;roto\r\n");
  EXPECT_EQ(ReportJson(report),
            "{\n"
            "  \"sentido\": \"importar\",\n"
            "  \"resultado\": \"/tmp/Resultado \\\"año\\\".xml\",\n"
            "  \"tablas\": [\n"
            "    {\"tabla\": \"SOLUC.DBF\", \"filas\": 12},\n"
            "    {\"tabla\": \"PROFT.DBF\", \"filas\": 1}\n"
            "  ],\n"
            "  \"hallazgos\": [\n"
            "    {\"gravedad\": \"aviso\", \"categoria\": \"profesor_dos_veces\", \"elemento\": "
            "\"Profesor «GLA»; Ana\", \"detalle\": \"línea 1\\nlínea \\\"2\\\"\\t\\u0001\"},\n"
            "    {\"gravedad\": \"error\", \"categoria\": \"resultado_defectuoso\", \"elemento\": "
            "\"r.xml\", \"detalle\": \"roto\"}\n"
            "  ]\n"
            "}\n");
  EXPECT_TRUE(report.HasErrors());

  const ConversionReport empty;
  EXPECT_EQ(ReportJson(empty),
            "{\n  \"sentido\": \"exportar\",\n  \"resultado\": null,\n  \"tablas\": [],\n"
            "  \"hallazgos\": []\n}\n");
  EXPECT_FALSE(empty.HasErrors());
}

// Stored reports and scripts read the categories by name: each has its own, in lower-case
// ASCII, and a Spanish title. The last category of the enum ends the walk.
TEST(ConversionReport, EveryCategoryHasItsOwnNameAndATitle) {
  std::set<std::string> names;
  const auto last = static_cast<int>(FindingCategory::UnknownTeacherInSolution);
  for (int value = 0; value <= last; ++value) {
    const auto category = static_cast<FindingCategory>(value);
    const std::string name = CategoryId(category);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second);
    EXPECT_NE(name, "desconocida");
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos);
    EXPECT_FALSE(std::string(CategoryTitle(category)).empty());
  }
  // Names stored files already carry.
  EXPECT_STREQ(CategoryId(FindingCategory::EmptyKey), "clave_vacia");
  EXPECT_STREQ(CategoryId(FindingCategory::ResultCheckFailed), "resultado_defectuoso");
  EXPECT_STREQ(CategoryId(FindingCategory::TimesDifferFromSlot), "horas_distintas_del_tramo");
}

}  // namespace
}  // namespace travalen
