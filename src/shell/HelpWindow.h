// The program's help: a browser window over the HTML manual in help/ beside the program.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <filesystem>

class QTextBrowser;

namespace travalen {

// The manual's pages that the program opens itself.
inline constexpr const char* kHelpContents = "indice.html";        // "F1 AYUDA"
inline constexpr const char* kHelpContextPage = "contexto1.html";  // F1, help context 1
inline constexpr const char* kHelpLevelsPage = "niveles.html";     // F1 in the level dialog

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowPage(const std::filesystem::path& page);
  QTextBrowser* Browser() const { return browser_; }
  // Puts the window beside `owner`'s window, on the screen. `mayCover` (in the coordinates
  // of `owner`'s window) is the part of it the page may lie over when neither side has
  // room for a readable page; without it, the page then goes over the window's right.
  void PlaceBeside(const QWidget& owner, const QRect& mayCover = {});

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTextBrowser* browser_;
};

// Shows `page` in the help window kept in `window` for `owner`, creating it when there is
// none yet. When the page does not exist nothing opens and nothing is reported: the
// manual is an optional part of an installation. Returns whether a page is shown.
// `mayCover`: see HelpWindow::PlaceBeside.
bool OpenHelpPage(QPointer<HelpWindow>& window, QWidget* owner, const std::filesystem::path& page,
                  const QRect& mayCover = {});

}  // namespace travalen
