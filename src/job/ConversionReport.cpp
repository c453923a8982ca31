// What a conversion did and what the person should look at: rows per table and findings.
#include "job/ConversionReport.h"

#include <algorithm>
#include <cstdio>

#include "exchange/Platform.h"
#include "job/CsvText.h"

namespace travalen {

namespace {

struct CategoryText {
  Severity severity;
  const char* id;
  const char* title;
};

// Every category's severity, name and title. A switch without default: the compiler names
// a category added to the enum and forgotten here.
CategoryText TextOf(FindingCategory category) {
  switch (category) {
    case FindingCategory::ShortRecord:
      return {Severity::Warning, "registro_incompleto",
              "Registros con menos de dos datos, no leídos"};
    case FindingCategory::SubjectWithoutName:
      return {Severity::Warning, "materia_sin_nombre", "Materias sin nombre, no leídas"};
    case FindingCategory::SubjectCodeFromLookup:
      return {Severity::Information, "codigo_de_tabla",
              "Materias con el código de la tabla de materias"};
    case FindingCategory::SubjectCodeGenerated:
      return {Severity::Information, "codigo_generado",
              "Materias con un código formado con su nombre"};
    case FindingCategory::SubjectCodeNumbered:
      return {Severity::Warning, "codigo_numerado",
              "Códigos de materia numerados por estar ya dados"};
    case FindingCategory::TeacherInitialsNumbered:
      return {Severity::Warning, "iniciales_numeradas",
              "Profesores con iniciales numeradas por estar ya dadas"};
    case FindingCategory::UnitWithoutLevel:
      return {Severity::Warning, "unidad_sin_nivel", "Unidades cuyo curso no tiene NIVEL o CURSO"};
    case FindingCategory::UnitWithoutCourse:
      return {Severity::Warning, "unidad_sin_curso", "Unidades cuyo curso no está en CURSOST"};
    case FindingCategory::GroupLetterPastZ:
      return {Severity::Warning, "grupo_letra_tras_z",
              "Cursos con grupos de letra posterior a la Z"};
    case FindingCategory::SubjectNotAssigned:
      return {Severity::Warning, "materia_sin_codigo",
              "Materias sin código, no asignadas a grupos"};
    case FindingCategory::OfferWithoutGroups:
      return {Severity::Warning, "oferta_sin_grupos",
              "Materias de cursos sin grupos, no asignadas"};
    case FindingCategory::CourseWithoutLevel:
      return {Severity::Warning, "curso_sin_nivel", "Cursos sin NIVEL o CURSO"};
    case FindingCategory::LevelsShareFirstFive:
      return {Severity::Warning, "niveles_cinco_caracteres",
              "Niveles distintos con los mismos cinco primeros caracteres"};
    case FindingCategory::CourseNumbersShareFirst:
      return {Severity::Warning, "cursos_primer_caracter",
              "Cursos de un nivel con el mismo primer carácter"};
    case FindingCategory::StudiesShareSeries:
      return {Severity::Warning, "estudios_misma_serie",
              "Estudios distintos en una misma serie de grupos"};
    case FindingCategory::LevelsNotRemembered:
      return {Severity::Warning, "niveles_no_recordados", "Niveles que no se han podido recordar"};
    case FindingCategory::KeyCut:
      return {Severity::Warning, "clave_cortada",
              "Claves que no caben en su campo: su horario no podrá volver a Séneca"};
    case FindingCategory::EmptyKey:
      return {Severity::Error, "clave_vacia", "Actividades escritas con claves vacías"};
    case FindingCategory::TeacherWithoutActivities:
      return {Severity::Warning, "profesor_sin_actividades",
              "Profesores sin actividades en el horario"};
    case FindingCategory::TeacherTwiceInSlot:
      return {Severity::Warning, "profesor_dos_veces",
              "Profesores colocados más de una vez en un tramo"};
    case FindingCategory::AcademicYearMismatch:
      return {Severity::Warning, "anno_distinto", "Documento de otro año académico que las tablas"};
    case FindingCategory::ResultCheckFailed:
      return {Severity::Error, "resultado_defectuoso",
              "El documento guardado no se lee como se escribió"};
    case FindingCategory::ValuesInAnotherOrder:
      return {Severity::Information, "valores_en_otro_orden",
              "Bloques con los valores en otro orden, leídos por su nombre"};
    case FindingCategory::UnplacedEntries:
      return {Severity::Warning, "entrada_sin_colocar",
              "Entradas de SOLUC sin colocar (DIA 0), que no llegan a Séneca"};
    case FindingCategory::UnknownEmployee:
      return {Severity::Error, "empleado_desconocido",
              "Profesores cuyo X_EMPLEADO no está en EMPLEADOS"};
    case FindingCategory::UnknownTimeSlot:
      return {Severity::Error, "tramo_desconocido",
              "Actividades con un X_TRAMO que no está en TRAMOS_HORARIOS"};
    case FindingCategory::UnknownRoom:
      return {Severity::Error, "dependencia_desconocida",
              "Actividades con una X_DEPENDENCIA que no está en DEPENDENCIAS"};
    case FindingCategory::UnknownActivity:
      return {Severity::Error, "actividad_desconocida",
              "Actividades con un X_ACTIVIDAD que no está en ACTIVIDADES"};
    case FindingCategory::UnknownUnitForCourse:
      return {Severity::Error, "unidad_de_otro_curso",
              "Actividades cuya X_UNIDAD no está en UNIDADES con su X_OFERTAMATRIG"};
    case FindingCategory::UnknownSubjectForCourse:
      return {Severity::Error, "materia_de_otro_curso",
              "Actividades cuya X_MATERIAOMG no está en MATERIAS con su X_OFERTAMATRIG"};
    case FindingCategory::MissingRequiredUnit:
      return {Severity::Error, "falta_unidad", "Actividades que requieren unidad y no la tienen"};
    case FindingCategory::MissingRequiredSubject:
      return {Severity::Error, "falta_materia", "Actividades que requieren materia y no la tienen"};
    case FindingCategory::TimesDifferFromSlot:
      return {Severity::Error, "horas_distintas_del_tramo",
              "Actividades con N_HORINI o N_HORFIN distintos de los de su tramo"};
    case FindingCategory::TakingUpDiffers:
      return {Severity::Error, "toma_de_posesion_distinta",
              "Profesores con F_TOMAPOS distinta de la de la exportación"};
    case FindingCategory::DatesOutsideYear:
      return {Severity::Error, "fechas_fuera_del_curso",
              "Fechas del curso (PERIODOS.DBF) fuera del año académico de la exportación"};
    case FindingCategory::UnknownTeacherInSolution:
      return {Severity::Error, "profesor_no_en_proft",
              "Entradas de SOLUC de un profesor que no está en PROFT"};
  }
  // Only a value outside the enum gets here.
  return {Severity::Error, "desconocida", "Otros"};
}

const char* DirectionId(ConversionDirection direction) {
  return direction == ConversionDirection::Exportar ? "exportar" : "importar";
}

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 kept as it is.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

void ConversionReport::Add(FindingCategory category, std::string item, std::string detail) {
  findings.push_back({category, SeverityOf(category), std::move(item), std::move(detail)});
}

std::size_t ConversionReport::Count(FindingCategory category) const {
  return static_cast<std::size_t>(std::count_if(
      findings.begin(), findings.end(), [&](const Finding& f) { return f.category == category; }));
}

bool ConversionReport::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
}

void ConversionReport::SortWorstFirst() {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return static_cast<int>(a.severity) > static_cast<int>(b.severity);
  });
}

const char* ErrorsLeadSentence() {
  return "El documento guardado tiene errores que Séneca rechazaría: no lo suba a Séneca "
         "hasta corregirlos.";
}

Severity SeverityOf(FindingCategory category) { return TextOf(category).severity; }
const char* CategoryId(FindingCategory category) { return TextOf(category).id; }
const char* CategoryTitle(FindingCategory category) { return TextOf(category).title; }

const char* SeverityId(Severity severity) {
  switch (severity) {
    case Severity::Information:
      return "informacion";
    case Severity::Warning:
      return "aviso";
    case Severity::Error:
      return "error";
  }
  return "";
}

std::string ReportCsv(const ConversionReport& report) {
  // The mark lets spreadsheet programs on Windows read the file as UTF-8.
  std::string csv =
      "\xEF\xBB\xBF" + CsvLine({"GRAVEDAD", "CATEGORIA", "ELEMENTO", "DETALLE"}) + "\r\n";
  for (const TableRowCount& table : report.tables)
    csv += CsvLine({SeverityId(Severity::Information), "filas_tabla", table.table,
                    std::to_string(table.rows)}) +
           "\r\n";
  if (!report.resultFile.empty())
    csv += CsvLine({SeverityId(Severity::Information), "documento_resultado",
                    PathUtf8(report.resultFile), ""}) +
           "\r\n";
  for (const Finding& f : report.findings)
    csv += CsvLine({SeverityId(f.severity), CategoryId(f.category), f.item, f.detail}) + "\r\n";
  return csv;
}

std::string ReportJson(const ConversionReport& report) {
  std::string json = "{\n  \"sentido\": " + JsonString(DirectionId(report.direction)) + ",\n";
  json +=
      "  \"resultado\": " +
      (report.resultFile.empty() ? std::string("null") : JsonString(PathUtf8(report.resultFile))) +
      ",\n";
  json += "  \"tablas\": [";
  for (std::size_t i = 0; i < report.tables.size(); ++i)
    json += std::string(i == 0 ? "\n" : ",\n") +
            "    {\"tabla\": " + JsonString(report.tables[i].table) +
            ", \"filas\": " + std::to_string(report.tables[i].rows) + "}";
  json += report.tables.empty() ? "],\n" : "\n  ],\n";
  json += "  \"hallazgos\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    json += std::string(i == 0 ? "\n" : ",\n") +
            "    {\"gravedad\": " + JsonString(SeverityId(f.severity)) +
            ", \"categoria\": " + JsonString(CategoryId(f.category)) +
            ", \"elemento\": " + JsonString(f.item) + ", \"detalle\": " + JsonString(f.detail) +
            "}";
  }
  json += report.findings.empty() ? "]\n" : "\n  ]\n";
  return json + "}\n";
}

}  // namespace travalen
