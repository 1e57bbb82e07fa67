/*
 * A line edit for an optional date. Its validator lets through only digits with up to two
 * separators, so typing stays close to a date. The static Parse turns the text into a QDate and
 * treats anything before 1900-01-01 as no date. Check accepts an empty or valid field and rewrites
 * a valid one as yyyy-MM-dd, and refuses anything else. The trailing calendar action opens a popup
 * calendar; a picked day goes back through setDate and is announced by datePicked.
 */
#include "DateField.h"

#include "Actions.h"
#include "MessageBox.h"
#include "app/uSysEnv.h"

#include <QAction>
#include <QCalendarWidget>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd");
const QDate kFirstDay(1900, 1, 1);
} // namespace

TDateField::TDateField(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("年-月-日"));
    // Checks only the shape while typing: "2026/3/4" and "20260304" pass and letters are refused,
    // but "2026-13-40" also passes and is caught later by Parse and Check.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}([-/.][0-9]{0,2}([-/.][0-9]{0,2})?)?")), this));
    QAction* open = addAction(TIcons::Get(QStringLiteral("x-office-calendar")), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("calendarButton"));
    open->setToolTip(QStringLiteral("选择日期"));
    connect(open, &QAction::triggered, this, &TDateField::OpenCalendar);
}

QDate TDateField::Parse(const QString& text)
{
    const QString t = text.trimmed();
    // Built once. The separators may be mixed, so "2026/3.4" matches, and a single digit is
    // allowed for month and day.
    static const QRegularExpression parts(QStringLiteral("^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})$"));
    const QRegularExpressionMatch m = parts.match(t);
    QDate d;
    // QDate with parts out of range, as in 2026-2-30, is invalid, and an invalid d gives a null
    // date whichever way the final test goes.
    if (m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (t.size() == 8)
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    // Older data holds 1899-12-30 for "no date": nothing before kFirstDay is a date.
    return d >= kFirstDay ? d : QDate();
}

QString TDateField::RefusalText(const QString& text)
{
    return QStringLiteral("“%1”不是有效的日期，请按“年-月-日”输入，例如 2026-06-01。").arg(text.trimmed());
}

void TDateField::setDate(const QDate& date) { setText(date.isValid() ? date.toString(kFormat) : QString()); }

bool TDateField::Check()
{
    // An empty field counts as accepted. A valid entry is rewritten, so "2026/3/4" becomes
    // "2026-03-04".
    if (IsEmpty() || date().isValid()) {
        if (!IsEmpty())
            setDate(date()); // the form every date is shown in
        return true;
    }
    // Check returns whatever Refuse returns.
    return TMessageBox::Refuse(this, RefusalText(text()), this);
}

void TDateField::OpenCalendar()
{
    // Keeps a single calendar open. The old one is deleted on close, and the QPointer then reads
    // null.
    if (m_calendar)
        m_calendar->close();
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlag(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setGridVisible(true);
    calendar->setMinimumDate(kFirstDay);
    // The date shown, or today's month when there is none.
    const QDate shown = date().isValid() ? date() : CurrentDateTime().date();
    calendar->setSelectedDate(shown);
    // Turns the page to the month of the shown date; without this the calendar could open on
    // another month.
    calendar->setCurrentPage(shown.year(), shown.month());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& day) {
        setDate(day);
        calendar->close();
        emit datePicked(day);
    });
    // Enter or a double-click is passed on as a click, so both pick the day by the same lambda.
    connect(calendar, &QCalendarWidget::activated, calendar, &QCalendarWidget::clicked);
    // The popup is a top-level window, so the field's bottom-left corner is mapped to screen
    // coordinates to put it right under the field.
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
    m_calendar = calendar;
}
