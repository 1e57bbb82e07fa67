#include "Progress.h"

TProgress*& TProgress::Slot()
{
    thread_local TProgress* current = nullptr;
    return current;
}

TProgress* TProgress::Current() { return Slot(); }

void TProgress::Report(const QString& what, qint64 done, qint64 total)
{
    if (TProgress* p = Current())
        p->Update(what, done, total);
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
