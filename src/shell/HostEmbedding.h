// Living inside a window of another program (Windows or X11): checking the handle, embedding,
// and keeping our dialogs above the host.
#pragma once

#include <QMargins>
#include <QSize>
#include <cstdint>
#include <optional>

class QWidget;
class QWindow;

namespace travalen {

// The size of the host's window `id` when it names a window (on X11: on our display);
// nothing when it does not, or when we run on neither Windows nor X11.
std::optional<QSize> ForeignWindowSize(std::uint32_t id);

// Makes `window` a borderless child of the host's window `id` of size `hostSize`, centred in
// it when there is room. Returns the foreign window object; the caller owns it and must
// take `window` out of it (ReleaseFromHost) before deleting it.
QWindow* EmbedInForeignWindow(QWidget* window, std::uint32_t id, QSize hostSize);
void ReleaseFromHost(QWidget* window);

// Gives the keyboard to the embedded `window` (when the window manager has handed it to
// the host's window, which it manages, as it does when a box of ours closes).
void TakeKeyboardInHost(QWidget* window);

// The foreign window that the window of `widget` is embedded in, or null.
QWindow* ForeignHost(const QWidget* widget);

// The host's window that `owner` lives in or is kept over: the window it is embedded in,
// or the host its own window was kept over by StayOverHost. Null on its own.
QWindow* HostOver(const QWidget* owner);

// The parent for a window of `owner`: its window, unless that is embedded. A window
// parented to an embedded window would be a child of a window that is not top-level,
// which the windowing system does not allow, so such windows go without a parent and
// StayOverHost keeps them over the host instead.
QWidget* DialogParent(QWidget* owner);

// The host rule, the one call every window of ours makes before it shows (message boxes,
// file dialogs, the report, the level dialog and its preview, help, the restore
// question): when `owner` lives in or over the host's window, `window` is made a
// transient of the host, so that it stays above it and goes with it, and, unless it
// places itself, it shows centred over `owner`'s window. Does nothing on its own.
void StayOverHost(QWidget* window, QWidget* owner);

// The frame the window manager draws around `window`, as margins. Before a window is on
// the screen, and at times for a while after, the toolkit does not know it; then that of
// the window it belongs to stands in for it, or a common frame's.
QMargins FrameMargins(const QWidget& window);

}  // namespace travalen
