#pragma once
// A date input that may be empty: the clerk types a date ("2026-03-04", also
// "2026/3/4" or "20260304") or picks it from a calendar that opens at the date
// shown, or at the current month when there is none. No date shows nothing.

#include <QCalendarWidget>
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class TDateField : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

    // The date shown; a null date when the field is empty or holds no valid date.
    QDate date() const { return Parse(text()); }
    // A null date empties the field.
    void setDate(const QDate& date);
    bool IsEmpty() const { return text().trimmed().isEmpty(); }
    // Whether the text is a date (or empty); otherwise says so and takes the focus.
    bool Check();

    // Opens the calendar under the field; it is open until a day is chosen or it closes.
    void OpenCalendar();
    QCalendarWidget* Calendar() const { return m_calendar; }

    // "2026-03-04", "2026/3/4", "2026.3.4" or "20260304"; a null date otherwise, and
    // for any day before 1900 (1899-12-30 is what older data holds for no date).
    static QDate Parse(const QString& text);
    // What a date that is no date is told with.
    static QString RefusalText(const QString& text);

signals:
    // A day was chosen in the calendar.
    void datePicked(const QDate& date);

private:
    QPointer<QCalendarWidget> m_calendar;
};
