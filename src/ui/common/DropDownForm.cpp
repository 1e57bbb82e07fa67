/*
 * A popup frame that serves as the base for drop-down choosers, with a registry of factories by
 * class name and at most one live instance per name, created on first request. Popup stores the
 * close handler, calls InitForm with the caller's params, places the form near the given point and
 * shows it. Accept (OK button, Return, or a double-click on a list row) checks CanAccept, runs
 * OnAccept and hands ReturnParams to the handler with true. Cancel, Escape, or hiding by a click
 * outside hands false and an empty map. Two free helpers copy a value map into a TMemTable record
 * and read a record back as a map.
 */
#include "DropDownForm.h"

#include "Actions.h"
#include "db/MemTable.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Function-local statics, built on first use.
QHash<QString, TDropDownForm::Factory>& Registry()
{
    static QHash<QString, TDropDownForm::Factory> r;
    return r;
}
QHash<QString, TDropDownForm*>& Instances()
{
    static QHash<QString, TDropDownForm*> i;
    return i;
}
} // namespace

// Registering a name again replaces its factory and deletes the live instance, so the next
// GetGlobalRef builds from the new factory.
void TDropDownForm::RegisterClass(const QString& className, Factory factory)
{
    Registry().insert(className, std::move(factory));
    delete Instances().value(className); // its destroyed handler takes it off the list
}

bool TDropDownForm::IsRegistered(const QString& className) { return Registry().contains(className); }

// Returns the live instance for the name or builds one with its factory; an unregistered name
// gives nullptr.
TDropDownForm* TDropDownForm::GetGlobalRef(const QString& className)
{
    if (TDropDownForm* f = Instances().value(className))
        return f;
    const auto factory = Registry().value(className);
    if (!factory)
        return nullptr;
    TDropDownForm* f = factory();
    f->setObjectName(className);
    Instances().insert(className, f);
    // When the form is deleted, its map entry goes with it, so Instances() never keeps a dangling
    // pointer.
    QObject::connect(f, &QObject::destroyed, [className] { Instances().remove(className); });
    return f;
}

// As a Qt::Popup the frame closes on a click outside it, and that close arrives in hideEvent.
TDropDownForm::TDropDownForm(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_content, 1);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(30);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->addStretch(1);
    m_ok = new QToolButton(bar);
    m_ok->setObjectName(QStringLiteral("sbOk"));
    m_ok->setIcon(TIcons::Get(QStringLiteral("dialog-ok")));
    m_ok->setAutoRaise(true);
    m_cancel = new QToolButton(bar);
    m_cancel->setObjectName(QStringLiteral("SpeedButton2"));
    m_cancel->setIcon(TIcons::Get(QStringLiteral("dialog-cancel")));
    m_cancel->setAutoRaise(true);
    barLayout->addWidget(m_ok);
    barLayout->addWidget(m_cancel);
    outer->addWidget(bar);
    connect(m_ok, &QToolButton::clicked, this, &TDropDownForm::Accept);
    connect(m_cancel, &QToolButton::clicked, this, &TDropDownForm::Cancel);
    // While the form is visible, the OK button's enabled state is brought back in step with
    // CanAccept each time this callback runs.
    new TIdleUpdater(this, [this] {
        if (isVisible())
            m_ok->setEnabled(CanAccept());
    });
    resize(360, 300);
}

void TDropDownForm::InitForm(const QVariantMap&) {}

void TDropDownForm::Popup(const QPoint& globalPos, int width, const QVariantMap& params, CloseHandler onClose)
{
    m_onClose = std::move(onClose);
    InitForm(params);
    // The form is at least 240 pixels wide.
    resize(std::max(width, 240), height());
    QPoint pos = globalPos;
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // When the form would pass the bottom of the available area, it opens above the point
        // instead. The x position is clamped to keep the right edge on screen, and std::max keeps
        // the clamp valid when the form is wider than the area.
        if (pos.y() + height() > avail.bottom())
            pos.ry() -= height();
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - width)));
    }
    move(pos);
    // Keys and double-clicks reach the form whichever of its lists has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    show();
    // Sets the button's state for the first showing, without waiting for the idle callback.
    m_ok->setEnabled(CanAccept());
}

bool TDropDownForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A cell editor opened later is not watched: its keys stay its own.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            Cancel();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Only a double-click on the viewport of an item view, over an actual row, accepts.
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (view && watched == view->viewport() && view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid() && CanAccept()) {
            Accept();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TDropDownForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Accept();
    else if (e->key() == Qt::Key_Escape)
        Cancel();
    else
        QFrame::keyPressEvent(e);
}

void TDropDownForm::Accept()
{
    if (!CanAccept())
        return;
    OnAccept();
    Close(true);
}

void TDropDownForm::Cancel() { Close(false); }

void TDropDownForm::Close(bool ok)
{
    // The handler is taken out first, so the hideEvent raised by hide() finds m_onClose empty and
    // does not close a second time. The handler therefore runs at most once per Popup.
    CloseHandler handler = std::move(m_onClose);
    m_onClose = nullptr;
    const QVariantMap values = ok ? ReturnParams() : QVariantMap();
    hide();
    if (handler)
        handler(ok, values);
}

void TDropDownForm::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    // m_onClose is still set only when the hide did not come from Close.
    if (m_onClose)
        Close(false); // closed by a click outside: nothing is written
}

void WriteValuesToRecord(TMemTable& record, const QVariantMap& values, bool post)
{
    // An inactive record is left untouched, and map keys that name no field are skipped. Without
    // post, the record stays in edit.
    if (!record.Active())
        return;
    record.Edit();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (record.FieldIndex(it.key()) >= 0)
            record.SetFieldValue(it.key(), it.value());
    if (post)
        record.Post();
}

// Reads every field definition by name into the map.
QVariantMap RecordValues(const TMemTable& record)
{
    QVariantMap values;
    for (const auto& def : record.FieldDefs())
        values.insert(def.name, record.FieldByName(def.name).Value());
    return values;
}
