/*
 * Keeps one progress sink per thread in a thread_local slot. TProgressScope installs a sink for
 * its lifetime and restores the previous one, so scopes nest. Report, ThrowIfCancelled and
 * TCancellable act on the calling thread's sink and do nothing without one.
 */
#include "Progress.h"

TProgress*& TProgress::Slot()
{
    thread_local TProgress* current = nullptr;
    return current;
}

TProgress* TProgress::Current() { return Slot(); }

void TProgress::Report(const QString& what, qint64 done, qint64 total, const QString& unit)
{
    if (TProgress* p = Current())
        p->Update(what, unit, done, total);
}

void TProgress::ThrowIfCancelled()
{
    if (TProgress* p = Current(); p && p->CancelRequested())
        throw EOperationCancelled(QStringLiteral("操作已取消"));
}

TProgressScope::TProgressScope(TProgress* sink) : m_previous(TProgress::Slot()) { TProgress::Slot() = sink; }

TProgressScope::~TProgressScope() { TProgress::Slot() = m_previous; }

TCancellable::TCancellable()
{
    if (TProgress* p = TProgress::Current())
        p->SetCancellable(true);
}

TCancellable::~TCancellable()
{
    if (TProgress* p = TProgress::Current())
        p->SetCancellable(false);
}

QString ProgressText(const QString& what, const QString& unit, qint64 done, qint64 total, double seconds)
{
    const QString counts = QStringLiteral("%1：已处理 %2 / %3 %4").arg(what).arg(done).arg(total).arg(unit);
    // A rate only once it says something: not in the first second, and never "0".
    const double rate = seconds >= 1 ? double(done) / seconds : 0;
    if (rate < 0.05)
        return counts;
    return counts + QStringLiteral("（%1 个/秒）").arg(rate, 0, 'f', rate < 10 ? 1 : 0);
}
