// The real dialogs and message boxes, placed above the host's window when embedded.
#include "shell/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "shell/HostEmbedding.h"
#include "shell/PathText.h"
#include "shell/ReportWindow.h"

namespace travalen {

namespace {

QMessageBox::Icon IconFor(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

class DialogPrompts : public Prompts {
 public:
  std::optional<std::filesystem::path> ChooseXmlFile(
      QWidget* owner, const std::filesystem::path& initialDir) override {
    QFileDialog dialog(DialogParent(owner), QStringLiteral("Archivo XML"), ToQString(initialDir),
                       QStringLiteral("*.xml"));
    dialog.setObjectName(QStringLiteral("OpenDialogXML"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    StayOverHost(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToPath(dialog.selectedFiles().constFirst());
  }

  void ShowMessage(QWidget* owner, const QString& text, MessageKind kind) override {
    QMessageBox box(IconFor(kind), QStringLiteral("Travalen"), text, QMessageBox::Ok,
                    DialogParent(owner));
    StayOverHost(&box, owner);
    box.exec();
  }

  bool ShowEnd(QWidget* owner, const QString& text, const QString& details,
               MessageKind kind) override {
    QMessageBox box(IconFor(kind), QStringLiteral("Travalen"), text, QMessageBox::NoButton,
                    DialogParent(owner));
    box.setObjectName(QStringLiteral("FinProceso"));
    box.setInformativeText(details);
    QPushButton* report = box.addButton(QStringLiteral("&Ver el informe"), QMessageBox::AcceptRole);
    report->setObjectName(QStringLiteral("BVerInforme"));
    QPushButton* close = box.addButton(QStringLiteral("&Cerrar"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("BCerrarFin"));
    box.setDefaultButton(report);
    box.setEscapeButton(close);
    StayOverHost(&box, owner);
    box.exec();
    return box.clickedButton() == report;
  }

  bool Confirm(QWidget* owner, const QString& text, const QString& details,
               const QString& yes) override {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Travalen"), text, QMessageBox::NoButton,
                    DialogParent(owner));
    box.setObjectName(QStringLiteral("Confirmar"));
    box.setInformativeText(details);
    QPushButton* accept = box.addButton(yes, QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("BConfirmar"));
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BNoConfirmar"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    StayOverHost(&box, owner);
    box.exec();
    return box.clickedButton() == accept;
  }

  std::optional<std::filesystem::path> ChooseCsvFile(
      QWidget* owner, const std::filesystem::path& suggested) override {
    QFileDialog dialog(DialogParent(owner), QStringLiteral("Guardar informe"), ToQString(suggested),
                       QStringLiteral("CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("SaveDialogCSV"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    StayOverHost(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToPath(dialog.selectedFiles().constFirst());
  }

  void ShowReport(QWidget* owner, const ConversionReport& report,
                  const std::filesystem::path& suggestedCsv, const TimetableGrids* grids) override {
    ReportWindow window(report, *this, suggestedCsv, DialogParent(owner), grids);
    StayOverHost(&window, owner);
    window.exec();
  }
};

}  // namespace

std::unique_ptr<Prompts> MakeDialogPrompts() { return std::make_unique<DialogPrompts>(); }

}  // namespace travalen
