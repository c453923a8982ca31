// Embedding in the host's window: Qt accepts any number as a foreign window, so we ask the
// windowing system ourselves whether the host's handle names a window (Windows: IsWindow;
// X11: the X server, through xcb).
#include "shell/HostEmbedding.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace travalen {

#ifdef Q_OS_WIN

std::optional<QSize> ForeignWindowSize(std::uint32_t id) {
  // Window handles are 32 bits wide on 64-bit Windows too, so the host's hex digits name
  // them whole.
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
  if (id == 0 || !IsWindow(window)) return std::nullopt;
  RECT client{};
  if (!GetClientRect(window, &client)) return std::nullopt;
  // The system measures in device pixels, Qt in pixels scaled for the screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  return QSize(qRound((client.right - client.left) / ratio),
               qRound((client.bottom - client.top) / ratio));
}

#else

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* X11Connection() {
  auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!guiApp) return nullptr;
  auto* x11 = guiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::optional<QSize> ForeignWindowSize(std::uint32_t id) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || id == 0) return std::nullopt;
  // Geometry alone would also answer for a pixmap; the attributes exist for windows only.
  xcb_generic_error_t* error = nullptr;
  XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, id), &error));
  std::free(error);
  if (!attributes) return std::nullopt;
  error = nullptr;
  XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), &error));
  std::free(error);
  if (!geometry) return std::nullopt;
  return QSize(geometry->width, geometry->height);
}

#endif

QWindow* EmbedInForeignWindow(QWidget* window, std::uint32_t id, QSize hostSize) {
  // Frameless before the native window exists: changing the flags afterwards would
  // re-create the native window and lose its new parent.
  window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window->winId();
  QWindow* host = QWindow::fromWinId(id);
  window->windowHandle()->setParent(host);
  // The form keeps its fixed size; in a larger host it sits in the middle.
  const QSize size = window->size();
  window->move(std::max(0, (hostSize.width() - size.width()) / 2),
               std::max(0, (hostSize.height() - size.height()) / 2));
  return host;
}

void ReleaseFromHost(QWidget* window) {
  if (QWindow* handle = window->windowHandle()) handle->setParent(nullptr);
}

void TakeKeyboardInHost(QWidget* window) {
  QWindow* handle = window->windowHandle();
  if (!handle) return;
#ifdef Q_OS_WIN
  handle->requestActivate();
#else
  // With the current time, not the toolkit's last event time: the window manager's own
  // focus change came later than that, and the server ignores a request older than it.
  if (xcb_connection_t* connection = X11Connection()) {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(handle->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
  } else {
    handle->requestActivate();
  }
#endif
}

QWindow* ForeignHost(const QWidget* widget) {
  if (!widget) return nullptr;
  QWindow* handle = widget->window()->windowHandle();
  return handle ? handle->parent() : nullptr;
}

QWindow* HostOver(const QWidget* owner) {
  if (QWindow* host = ForeignHost(owner)) return host;
  if (!owner) return nullptr;
  const QWindow* own = owner->window()->windowHandle();
  QWindow* transient = own ? own->transientParent() : nullptr;
  return transient && transient->type() == Qt::ForeignWindow ? transient : nullptr;
}

QWidget* DialogParent(QWidget* owner) {
  if (!owner || ForeignHost(owner)) return nullptr;
  return owner->window();
}

namespace {

// Places a dialog without a position of its own over the middle of the embedded window
// when it shows, where a parent would have put it; its size is known only then.
class CentreOverOwner : public QObject {
 public:
  CentreOverOwner(QWidget* dialog, QWidget* owner) : QObject(dialog), owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QWidget*>(watched);
    if (dialog && event->type() == QEvent::Show && owner_ && !dialog->testAttribute(Qt::WA_Moved)) {
      const QWidget* window = owner_->window();
      // The widget's own mapping stops at the embedded window's place inside the host;
      // its native window asks the X server where that is on the screen.
      const QWindow* native = window->windowHandle();
      const QPoint centre = native ? native->mapToGlobal(window->rect().center())
                                   : window->mapToGlobal(window->rect().center());
      QPoint place = centre - dialog->rect().center();
      // A dialog larger than our window stays on the screen.
      if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(),
                              std::max(area.left(), area.right() - dialog->width())));
        place.setY(std::clamp(place.y(), area.top(),
                              std::max(area.top(), area.bottom() - dialog->height())));
      }
      dialog->move(place);
    }
    return false;
  }

 private:
  QPointer<QWidget> owner_;
};

}  // namespace

void StayOverHost(QWidget* window, QWidget* owner) {
  QWindow* host = HostOver(owner);
  if (!host) return;
  window->winId();
  window->windowHandle()->setTransientParent(host);
  window->installEventFilter(new CentreOverOwner(window, owner));
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  if (frame != client)
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  if (const QWidget* parent = window.parentWidget()) return FrameMargins(*parent->window());
  // Larger than most: a guess too large keeps a window on the screen and off its
  // neighbour; one too small does not.
  return {8, 30, 8, 8};
}

}  // namespace travalen
