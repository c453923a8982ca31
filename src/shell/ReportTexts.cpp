// The titles are the person's questions ("which rooms?"), not the fields; the fields stay
// one look away, in the detail.
#include "shell/ReportTexts.h"

#include <QStringList>

#include "shell/PathText.h"

namespace travalen {

QString PersonTitle(FindingCategory category) {
  const char* title = nullptr;
  switch (category) {
    case FindingCategory::ShortRecord:
      title = "Datos incompletos del documento, no leídos";
      break;
    case FindingCategory::SubjectWithoutName:
      title = "Materias sin nombre, no leídas";
      break;
    case FindingCategory::SubjectCodeFromLookup:
      title = "Materias con la abreviatura de la tabla de materias";
      break;
    case FindingCategory::SubjectCodeGenerated:
      title = "Materias con una abreviatura formada con su nombre";
      break;
    case FindingCategory::SubjectCodeNumbered:
      title = "Materias con la abreviatura numerada por estar ya dada";
      break;
    case FindingCategory::TeacherInitialsNumbered:
      title = "Profesores con las iniciales numeradas por estar ya dadas";
      break;
    case FindingCategory::UnitWithoutLevel:
      title = "Grupos de un curso sin nivel o curso asignado";
      break;
    case FindingCategory::UnitWithoutCourse:
      title = "Grupos de un curso que no está en la lista de cursos";
      break;
    case FindingCategory::GroupLetterPastZ:
      title = "Cursos con más grupos que letras";
      break;
    case FindingCategory::SubjectNotAssigned:
      title = "Materias sin abreviatura, que no se asignan a grupos";
      break;
    case FindingCategory::OfferWithoutGroups:
      title = "Materias de cursos sin grupos, que no se asignan";
      break;
    case FindingCategory::CourseWithoutLevel:
      title = "Cursos sin nivel o curso asignado";
      break;
    case FindingCategory::LevelsShareFirstFive:
      title = "Niveles distintos que empiezan por las mismas cinco letras";
      break;
    case FindingCategory::CourseNumbersShareFirst:
      title = "Cursos de un nivel que empiezan por el mismo carácter";
      break;
    case FindingCategory::StudiesShareSeries:
      title = "Estudios distintos con grupos de una misma serie";
      break;
    case FindingCategory::LevelsNotRemembered:
      title = "Niveles que no se han podido guardar para la próxima vez";
      break;
    case FindingCategory::ValuesInAnotherOrder:
      title = "Datos del documento en otro orden, leídos bien";
      break;
    case FindingCategory::KeyCut:
      title = "Claves de Séneca demasiado largas, guardadas cortadas";
      break;
    case FindingCategory::EmptyKey:
      title = "Actividades a las que les falta un dato que Séneca necesita";
      break;
    case FindingCategory::TeacherWithoutActivities:
      title = "Profesores sin ninguna actividad en el horario";
      break;
    case FindingCategory::TeacherTwiceInSlot:
      title = "Profesores puestos dos veces en la misma hora";
      break;
    case FindingCategory::AcademicYearMismatch:
      title = "Documento de otro curso escolar que las tablas";
      break;
    case FindingCategory::ResultCheckFailed:
      title = "El documento guardado no se lee igual que se escribió";
      break;
    case FindingCategory::UnplacedEntries:
      title = "Actividades sin día ni hora en Velmora, que no llegan a Séneca";
      break;
    case FindingCategory::UnknownEmployee:
      title = "Profesores que Séneca no conoce";
      break;
    case FindingCategory::UnknownTimeSlot:
      title = "Horas que no están en el horario del centro";
      break;
    case FindingCategory::UnknownRoom:
      title = "Aulas que Séneca no conoce";
      break;
    case FindingCategory::UnknownActivity:
      title = "Actividades que Séneca no conoce";
      break;
    case FindingCategory::UnknownUnitForCourse:
      title = "Grupos que no son del curso de su materia";
      break;
    case FindingCategory::UnknownSubjectForCourse:
      title = "Materias que no son del curso de su grupo";
      break;
    case FindingCategory::MissingRequiredUnit:
      title = "Actividades sin el grupo que necesitan";
      break;
    case FindingCategory::MissingRequiredSubject:
      title = "Actividades sin la materia que necesitan";
      break;
    case FindingCategory::TimesDifferFromSlot:
      title = "Horas de comienzo o fin distintas de las de su tramo";
      break;
    case FindingCategory::TakingUpDiffers:
      title = "Profesores con otra fecha de toma de posesión que en Séneca";
      break;
    case FindingCategory::DatesOutsideYear:
      title = "Actividades con fechas fuera del curso escolar";
      break;
    case FindingCategory::UnknownTeacherInSolution:
      title = "Profesores del horario de Velmora que no están en las tablas";
      break;
  }
  return QString::fromUtf8(title ? title : CategoryTitle(category));
}

QString CountOf(std::size_t count, Severity severity) {
  const bool one = count == 1;
  switch (severity) {
    case Severity::Error:
      return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(one ? "error" : "errores"));
    case Severity::Warning:
      return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(one ? "aviso" : "avisos"));
    case Severity::Information:
      return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(one ? "nota" : "notas"));
  }
  return {};
}

EndBox EndBoxFor(const ConversionReport& report, const QString& message,
                 const std::filesystem::path& exchangeDir) {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const Finding& finding : report.findings) {
    if (finding.severity == Severity::Error) ++errors;
    if (finding.severity == Severity::Warning) ++warnings;
  }
  EndBox box;
  QStringList details;
  if (errors > 0) {
    // Not the closing message of a clean run: the result exists but must not be used.
    box.kind = MessageKind::Warning;
    box.text = QString::fromUtf8(ErrorsLeadSentence());
    details << (warnings > 0
                    ? QStringLiteral("El informe tiene %1 y %2.")
                          .arg(CountOf(errors, Severity::Error),
                               CountOf(warnings, Severity::Warning))
                    : QStringLiteral("El informe tiene %1.").arg(CountOf(errors, Severity::Error)));
  } else {
    box.text = message;
    if (warnings > 0)
      details << QStringLiteral("El informe tiene %1: revíselos antes de seguir.")
                     .arg(CountOf(warnings, Severity::Warning));
  }
  if (report.direction == ConversionDirection::Exportar) {
    details << QStringLiteral("Tablas escritas en %1").arg(ToQString(exchangeDir));
    details << QStringLiteral("Siguiente paso: abra Velmora y cargue las tablas.");
  } else if (!report.resultFile.empty()) {
    details << QStringLiteral("Documento guardado: %1").arg(ToQString(report.resultFile));
    details << (errors > 0
                    ? QStringLiteral("Siguiente paso: corrija en Velmora lo que dice el informe y "
                                     "vuelva a transformar.")
                    : QStringLiteral("Siguiente paso: suba «%1» a Séneca.")
                          .arg(ToQString(report.resultFile.filename())));
  }
  box.details = details.join(QLatin1Char('\n'));
  return box;
}

}  // namespace travalen
