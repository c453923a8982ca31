// A plain QTextBrowser window; links inside the manual stay in it, outside links go to
// the desktop's browser.
#include "shell/HelpWindow.h"

#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/HostEmbedding.h"
#include "shell/PathText.h"

namespace travalen {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Ayuda de Travalen"));
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenExternalLinks(true);
  layout->addWidget(browser_);
  // The page has the keyboard when the window does: arrows and Page Down read on.
  setFocusProxy(browser_);
  browser_->setFocus();
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ayuda de Travalen") : title);
  });
  resize(720, 540);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  // A reading window: Escape puts it away, as it does a dialog. The browser leaves the
  // key to its window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HelpWindow::PlaceBeside(const QWidget& owner, const QRect& mayCover) {
  // Beside the window that asked, on the side with room, so that the page and what it
  // explains are seen together. The sizes below are of the frame.
  constexpr int kMinWidth = 420;
  constexpr int kMaxWidth = 720;
  constexpr int kGap = 6;
  const QWidget& window = *owner.window();
  const QRect client = window.geometry();
  const QRect frame = client.marginsAdded(FrameMargins(window));
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // This window's frame is not known before it shows; the owner's stands in for it.
  const QMargins margins = FrameMargins(window);
  const int right = room.right() - frame.right() - kGap;
  const int left = frame.left() - room.left() - kGap;
  const int height = std::min(540 + margins.top() + margins.bottom(), room.height());
  const int top = std::clamp(frame.top(), room.top(), room.bottom() + 1 - height);
  QRect place;
  if (right >= kMinWidth) {
    place = QRect(frame.right() + 1 + kGap, top, std::min(right, kMaxWidth), height);
  } else if (left >= kMinWidth) {
    const int width = std::min(left, kMaxWidth);
    place = QRect(frame.left() - kGap - width, top, width, height);
  } else if (mayCover.isValid()) {
    // No side has room for a readable page (a dialog on a small screen, with its names
    // beside it). The page goes on the side of the part of the window it may lie over,
    // from there to the screen's edge, and ends above what lies under that part: the
    // level dialog's notes, which the page explains anyway, are covered; its grid and its
    // buttons stay in sight and within reach. Names beside the dialog, covered too, show
    // again when the page is put away (Escape).
    const QRect cover(window.mapToGlobal(mayCover.topLeft()),
                      window.mapToGlobal(mayCover.bottomRight()));
    const int bottom = std::min(cover.bottom(), room.bottom());
    const int tall = std::min(height, bottom - room.top() + 1);
    if (cover.center().x() >= client.center().x()) {
      const int width = std::min(kMaxWidth, room.right() - cover.left() + 1);
      place = QRect(room.right() + 1 - width, bottom + 1 - tall, width, tall);
    } else {
      const int width = std::min(kMaxWidth, cover.right() - room.left() + 1);
      place = QRect(room.left(), bottom + 1 - tall, width, tall);
    }
  } else {
    // Neither side has room, and the window has not said what may be covered: at the
    // right edge of the screen, over the right of the window.
    const int width = std::clamp(right, kMinWidth, kMaxWidth);
    place = QRect(std::min(frame.right() + 1 + kGap, room.right() + 1 - width), top, width, height);
  }
  winId();
  setGeometry(place.marginsRemoved(margins));
}

void HelpWindow::ShowPage(const std::filesystem::path& page) {
  browser_->setSource(QUrl::fromLocalFile(ToQString(page)));
}

bool OpenHelpPage(QPointer<HelpWindow>& window, QWidget* owner, const std::filesystem::path& page,
                  const QRect& mayCover) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(page, ec)) return false;
  if (!window) {
    // A child window of the owner's window closes with it and is not blocked while that
    // window runs a modal loop. An embedded owner cannot have child windows, so its help
    // goes without a parent, above the host, and is removed with the owner.
    QWidget* parent = DialogParent(owner);
    window = new HelpWindow(parent);
    if (!parent) {
      StayOverHost(window, owner);
      QObject::connect(owner, &QObject::destroyed, window, &QObject::deleteLater);
    }
    window->PlaceBeside(*owner, mayCover);
  }
  window->ShowPage(page);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace travalen
