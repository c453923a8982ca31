// A small export and results for the week grids: one teacher, two slots listed out of
// order, a lesson, a duty and a Saturday lesson.
#pragma once

#include <string>
#include <vector>

#include "importar/grids/ResultTimetable.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {

inline std::string Record(const std::string& seq,
                          const std::vector<std::pair<std::string, std::string>>& values) {
  std::string xml = "<grupo_datos seq=\"" + seq + "\">";
  for (const auto& [name, value] : values)
    xml += "<dato nombre_dato=\"" + name + "\">" + value + "</dato>";
  return xml + "</grupo_datos>";
}

// The names of a tiny export: teacher 7 "Pérez Gil, Eva", teacher 8 "Ruiz, Luis"; the slot
// "1ª" (10, 8:15) listed after "2ª" (20, 9:15); subject 300 "Matemáticas"; activity 1
// "Guardia"; unit 40 "1ºESO-A"; room 9 "Aula 1".
inline ExportNames SmallExportNames() {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SERVICIO><BLOQUE_DATOS>" +
      Record("ANNO_ACADEMICO", {{"C_ANNO", "2025"}}) + "<grupo_datos seq=\"EMPLEADOS\">" +
      Record("PROFESOR_1", {{"X_EMPLEADO", "7"},
                            {"F_TOMAPOS", "01/09/2020"},
                            {"D_PUESTO", "x"},
                            {"T_APELLIDO1", "Pérez"},
                            {"T_APELLIDO2", "Gil"},
                            {"T_NOMBRE", "Eva"}}) +
      Record("PROFESOR_2", {{"X_EMPLEADO", "8"},
                            {"F_TOMAPOS", "01/09/2020"},
                            {"D_PUESTO", "x"},
                            {"T_APELLIDO1", "Ruiz"},
                            {"T_APELLIDO2", ""},
                            {"T_NOMBRE", "Luis"}}) +
      "</grupo_datos><grupo_datos seq=\"TRAMOS_HORARIOS\">" +
      Record("TRAMO_1",
             {{"X_TRAMO", "20"}, {"T_HORCEN", "2ª"}, {"N_INICIO", "555"}, {"N_FIN", "615"}}) +
      Record("TRAMO_2",
             {{"X_TRAMO", "10"}, {"T_HORCEN", "1ª"}, {"N_INICIO", "495"}, {"N_FIN", "555"}}) +
      "</grupo_datos><grupo_datos seq=\"MATERIAS\">" +
      Record("MATERIA_1",
             {{"X_OFERTAMATRIG", "5"}, {"X_MATERIAOMG", "300"}, {"D_MATERIAC", "Matemáticas"}}) +
      "</grupo_datos><grupo_datos seq=\"ACTIVIDADES\">" +
      Record("ACTIVIDAD_1",
             {{"L_REGULAR", "S"}, {"X_ACTIVIDAD", "1"}, {"D_ACTIVIDAD", "Guardia"}}) +
      "</grupo_datos><grupo_datos seq=\"UNIDADES\">" +
      Record("UNIDAD_1", {{"X_UNIDAD", "40"}, {"T_NOMBRE", "1ºESO-A"}, {"X_OFERTAMATRIG", "5"}}) +
      "</grupo_datos><grupo_datos seq=\"DEPENDENCIAS\">" +
      Record("DEPENDENCIA_1", {{"X_DEPENDENCIA", "9"}, {"D_DEPENDENCIA", "Aula 1"}}) +
      "</grupo_datos></BLOQUE_DATOS></SERVICIO>";
  ExportNames names;
  const SenecaDocument::RecordVisit visit = [&](const std::string& seq, xmlNode* record) {
    names.Add(seq, record);
  };
  SenecaDocument::Parse(xml, "export.xml", &visit);
  return names;
}

inline ResultEntry Lesson(const std::string& day, const std::string& slot,
                          const std::string& room = "9") {
  return {day, slot, room, "40", "5", "300", "15/09/2025", "22/06/2026", "0495", "0555", "1"};
}
inline ResultEntry Duty(const std::string& day, const std::string& slot) {
  return {day, slot, "", "", "", "", "15/09/2025", "22/06/2026", "0555", "0615", "1"};
}

// Teacher 7: Lunes 1ª Matemáticas in 1ºESO-A, Aula 1; Miércoles 2ª Guardia; Sábado 1ª the
// same lesson. Teacher 8: nothing.
inline std::vector<ResultTeacher> SmallResult() {
  return {{"7", "01/09/2020", {Lesson("1", "10"), Duty("3", "20"), Lesson("6", "10")}},
          {"8", "01/09/2020", {}}};
}

}  // namespace travalen::test
