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

void HelpWindow::PlaceBeside(const QWidget& owner) {
  // Beside the window that asked, on the side with room, so that the page and what it
  // explains are seen together; where neither side has room for a readable page, at the
  // right edge of the screen, over the right of the window: the level dialog keeps its
  // grid on the left and only notes on the right.
  constexpr int kMinWidth = 420;
  constexpr int kGap = 6;
  const QWidget& window = *owner.window();
  const QRect frame = window.frameGeometry();
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const int right = room.right() - frame.right() - kGap;
  const int left = frame.left() - room.left() - kGap;
  const int height = std::min(540, room.height() - 40);
  const int top = std::clamp(frame.top(), room.top(), room.bottom() - height - 30);
  if (right >= kMinWidth || left < kMinWidth) {
    const int width = std::clamp(right, kMinWidth, 720);
    setGeometry(std::min(frame.right() + 1 + kGap, room.right() - width), top + 30, width, height);
  } else {
    const int width = std::clamp(left, kMinWidth, 720);
    setGeometry(std::max(room.left(), frame.left() - kGap - width), top + 30, width, height);
  }
}

void HelpWindow::ShowPage(const std::filesystem::path& page) {
  browser_->setSource(QUrl::fromLocalFile(ToQString(page)));
}

bool OpenHelpPage(QPointer<HelpWindow>& window, QWidget* owner, const std::filesystem::path& page) {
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
    window->PlaceBeside(*owner);
  }
  window->ShowPage(page);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace travalen
