// The preview asks the core what the units step would name each group; nothing is written.
#include "shell/GroupPreviewWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "exportar/levels/GroupPreview.h"
#include "job/ConversionReport.h"
#include "shell/FormLook.h"
#include "shell/HostEmbedding.h"

namespace travalen {

namespace {

constexpr int kGap = 6;

QString FromText8(const std::string& text8) { return QString::fromStdString(Cp1252ToUtf8(text8)); }

QListWidgetItem* AddWarning(QListWidget* list, QStyle::StandardPixmap icon, const QString& text) {
  auto* item = new QListWidgetItem(list->style()->standardIcon(icon), text, list);
  item->setToolTip(text);
  return item;
}

}  // namespace

GroupPreviewWindow::GroupPreviewWindow(const SenecaDocument& document, QWidget* owner)
    : QWidget(owner, Qt::Tool), document_(document) {
  setObjectName(QStringLiteral("VistaPreviaGrupos"));
  setWindowTitle(QStringLiteral("Vista previa de grupos"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(FormFont());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  heading_ =
      new QLabel(QStringLiteral("Abreviaturas que recibirán los grupos con el NIVEL y el "
                                "CURSO de la tabla; cambian con cada valor que se confirma."),
                 this);
  heading_->setWordWrap(true);
  layout->addWidget(heading_);

  groups_ = new QTreeWidget(this);
  groups_->setObjectName(QStringLiteral("PreviewGroups"));
  groups_->setRootIsDecorated(false);
  groups_->setUniformRowHeights(true);
  groups_->setAlternatingRowColors(true);
  groups_->setSelectionMode(QAbstractItemView::NoSelection);
  groups_->setFocusPolicy(Qt::NoFocus);
  groups_->setHeaderLabels(
      {QStringLiteral("Grupo"), QStringLiteral("Unidad"), QStringLiteral("Estudios")});
  groups_->header()->setStretchLastSection(true);
  // The group and unit names are short and the point of the list: they are shown whole
  // ("1º BACHCT A" beside "1º BACHCS A"), and the studies take what room is left.
  groups_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  groups_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  groups_->setTextElideMode(Qt::ElideRight);
  layout->addWidget(groups_, 3);

  auto* warningsTitle = new QLabel(QStringLiteral("Avisos"), this);
  warningsTitle->setFont(FormFont(true));
  layout->addWidget(warningsTitle);

  warnings_ = new QListWidget(this);
  warnings_->setObjectName(QStringLiteral("PreviewWarnings"));
  warnings_->setWordWrap(true);
  warnings_->setIconSize(QSize(16, 16));
  warnings_->setTextElideMode(Qt::ElideNone);
  warnings_->setResizeMode(QListView::Adjust);
  warnings_->setSelectionMode(QAbstractItemView::NoSelection);
  warnings_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(warnings_, 2);

  resize(kWidth, 480);
}

void GroupPreviewWindow::SetNotice(const QString& text) { notice_ = text; }

void GroupPreviewWindow::ShowCourses(const std::vector<CourseRow>& courses) {
  std::map<std::string, const CourseRow*> byCode;
  for (const CourseRow& course : courses) byCode.try_emplace(course.clave, &course);

  groups_->clear();
  warnings_->clear();
  if (!notice_.isEmpty()) AddWarning(warnings_, QStyle::SP_MessageBoxWarning, notice_);

  GroupPreview preview;
  try {
    preview = PreviewGroupNames(document_, courses);
  } catch (const TravalenError& failure) {
    // The units step would stop here too; the person can still change the levels.
    AddWarning(warnings_, QStyle::SP_MessageBoxCritical, QString::fromUtf8(failure.what()));
    return;
  }

  // A group whose course is named in a warning carries the warning's sign, so that the
  // odd names in the list lead to their explanation below.
  std::set<std::string> warned;
  for (const CourseLevelWarning& warning : preview.warnings)
    warned.insert(warning.courses.begin(), warning.courses.end());

  const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const GroupName& group : preview.groups) {
    const auto course = byCode.find(group.courseCode);
    const QString studies =
        course == byCode.end() ? FromText8(group.courseCode) : FromText8(course->second->estud);
    auto* item = new QTreeWidgetItem(
        groups_, {FromText8(group.groupName), FromText8(group.unitName), studies});
    item->setToolTip(2, studies);
    if (warned.count(group.courseCode)) item->setIcon(0, warningIcon);
  }

  for (const CourseLevelWarning& warning : preview.warnings)
    AddWarning(
        warnings_, QStyle::SP_MessageBoxWarning,
        QStringLiteral("%1: %2\n%3")
            .arg(QString::fromUtf8(CategoryTitle(warning.category)),
                 QString::fromStdString(warning.item), QString::fromStdString(warning.text)));
  if (warnings_->count() == 0)
    AddWarning(warnings_, QStyle::SP_MessageBoxInformation,
               QStringLiteral("Ninguno: cada nivel y curso tendrá su propia serie de grupos."));
}

namespace {

struct Beside {
  int dialogShift = 0;  // how far the dialog moves sideways to make room
  QRect frame;          // where the preview goes, its frame included
};

// The preview's place beside the dialog's `frame` on the screen's `room`, for a preview
// whose frame is `outer` in size.
Beside PlaceFor(const QRect& room, const QRect& frame, QSize outer) {
  Beside place;
  place.frame = QRect(QPoint(frame.right() + 1 + kGap, frame.top()), outer);
  if (!room.isValid()) return place;
  const int right = room.right() - frame.right() - kGap;
  const int left = frame.left() - room.left() - kGap;
  if (right >= outer.width()) return place;
  if (left >= outer.width()) {
    place.frame.moveLeft(frame.left() - kGap - outer.width());
  } else if (room.width() >= frame.width() + kGap + outer.width()) {
    // A small screen (1024×768) has room for both side by side only when the dialog moves
    // over; it moves no further than the names need, so that it stays as near the middle
    // of the main window as it can. Covering each other would be worse: the names hide
    // the buttons, or the dialog the names. The names go to the right, as where there is
    // room, unless the left has clearly more (a main window near the screen's right).
    constexpr int kClearlyMore = 16;
    if (right + kClearlyMore >= left) {
      place.dialogShift = right - outer.width();
      place.frame.moveLeft(room.right() + 1 - outer.width());
    } else {
      place.dialogShift = outer.width() - left;
      place.frame.moveLeft(room.left());
    }
  } else if (frame.bottom() + 1 + kGap + 200 <= room.bottom()) {
    place.frame = QRect(frame.left(), frame.bottom() + 1 + kGap, frame.width(),
                        room.bottom() - frame.bottom() - kGap);
  } else {
    place.frame.moveLeft(room.right() + 1 - outer.width());
  }
  // The names end where the screen does, however tall the dialog.
  if (place.frame.bottom() > room.bottom()) place.frame.setBottom(room.bottom());
  return place;
}

QRect AvailableRoom(const QWidget& dialog) {
  const QScreen* screen = dialog.screen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void GroupPreviewWindow::MakeRoomBeside(QWidget& dialog) {
  const QMargins margins = FrameMargins(dialog);
  const QRect frame = dialog.geometry().marginsAdded(margins);
  const QSize outer = QSize(kWidth, dialog.height()).grownBy(margins);
  const Beside place = PlaceFor(AvailableRoom(dialog), frame, outer);
  if (place.dialogShift != 0) dialog.move(dialog.pos() + QPoint(place.dialogShift, 0));
}

void GroupPreviewWindow::PlaceBeside(QWidget& dialog) {
  // The dialog made room before it showed, with its frame guessed: now that the window
  // manager has drawn it, a frame wider than the guess moves it the few pixels more.
  MakeRoomBeside(dialog);
  // This window's own frame is not known before it shows either; the dialog's is the
  // best guess.
  const QMargins margins = FrameMargins(dialog);
  const QRect frame = dialog.geometry().marginsAdded(margins);
  const QSize outer = QSize(kWidth, dialog.height()).grownBy(margins);
  const Beside place = PlaceFor(AvailableRoom(dialog), frame, outer);
  // The window exists before it is placed, so that the place is that of its page, which
  // the window manager draws its frame around, whether or not it knows the frame yet.
  winId();
  setGeometry(place.frame.marginsRemoved(margins));
}

}  // namespace travalen
