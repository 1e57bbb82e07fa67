#pragma once
// Windows fit the screen they open on. A dialog larger than the free area of its
// screen (the screen without its panels) is made smaller — the dialogs keep their
// fields in a scroll area and their buttons outside it, so the buttons stay in
// view — and a window nobody placed opens centred on the window it belongs to,
// its frame inside the free area.

#include <QRect>

class QScrollArea;
class QWidget;

namespace WindowFit {

// Fits every dialog the application shows, as it is shown.
void Install();
// The largest frame a window may have on its screen, and the room the window
// manager's frame takes around a window (estimated while it is not yet shown).
QRect FreeArea(const QWidget& window);
QMargins FrameMargins(const QWidget& window);
// Makes the window no larger than the free area of its screen.
void Shrink(QWidget& window);
// Centres the window on its owner's window (or on the screen without an owner),
// moved so that its frame lies inside the free area.
void CentreOn(QWidget& window, const QWidget* owner);
// Puts contents into a scroll area that scrolls vertically, so that the pane or
// dialog holding it can be smaller than the contents.
QScrollArea* Scrolling(QWidget* contents);

} // namespace WindowFit
