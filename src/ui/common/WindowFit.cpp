#include "WindowFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

namespace {
// Fits each dialog as it is shown: the layout has given it its final size by then,
// and the window is not yet on the screen.
class TDialogFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) {
                WindowFit::Shrink(*dialog);
                // A position chosen by the program stays; Qt's own placement was made
                // before the layout set the final size.
                if (!dialog->testAttribute(Qt::WA_Moved))
                    WindowFit::CentreOn(*dialog, dialog->parentWidget());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QScreen* ScreenOf(const QWidget& window)
{
    if (window.parentWidget() && window.parentWidget()->window()->isVisible())
        return window.parentWidget()->window()->screen();
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}
} // namespace

namespace WindowFit {

void Install()
{
    static TDialogFitter* fitter = nullptr;
    if (fitter || !qApp)
        return;
    fitter = new TDialogFitter(qApp);
    qApp->installEventFilter(fitter);
}

QRect FreeArea(const QWidget& window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 600);
}

QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (window.isVisible() && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || window.windowType() == Qt::Popup)
        return {};
    // Not on the screen yet: a title bar and thin borders, as window managers draw them.
    const int title = std::max(30, window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return {4, title, 4, 4};
}

void Shrink(QWidget& window)
{
    const QRect free = FreeArea(window);
    const QMargins m = FrameMargins(window);
    const int width = std::min(window.width(), free.width() - m.left() - m.right());
    const int height = std::min(window.height(), free.height() - m.top() - m.bottom());
    if (width < window.width() || height < window.height())
        window.resize(width, height);
}

void CentreOn(QWidget& window, const QWidget* owner)
{
    const QRect free = FreeArea(window);
    const QMargins m = FrameMargins(window);
    const QWidget* over = owner ? owner->window() : nullptr;
    const QPoint centre = over && over->isVisible() ? over->frameGeometry().center() : free.center();
    const QSize frame = window.size().grownBy(m);
    QPoint topLeft = centre - QPoint(frame.width() / 2, frame.height() / 2);
    topLeft.setX(std::clamp(topLeft.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())));
    topLeft.setY(std::clamp(topLeft.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    // move() places the frame's top-left corner of a top-level window.
    window.move(topLeft);
}

QScrollArea* Scrolling(QWidget* contents)
{
    auto* area = new QScrollArea;
    area->setObjectName(contents->objectName() + QStringLiteral("_scroll"));
    area->setWidget(contents);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

} // namespace WindowFit
