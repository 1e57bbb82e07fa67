#pragma once
// How far a long operation has come (make, receive, release, verification, review
// folders), told to whoever shows it: a progress window or a terminal line. The
// operation reports to the sink its caller set for the thread with TProgressScope;
// without one, reporting costs nothing.

#include "KelvaraError.h"

#include <QString>

// A cancel the user asked for; thrown only where stopping leaves nothing changed.
class EOperationCancelled : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class TProgress {
public:
    virtual ~TProgress() = default;
    // what: the operation ("接收上报数据"); done of total units ("个附件", "条记录").
    virtual void Update(const QString& what, const QString& unit, qint64 done, qint64 total) = 0;
    // Whether the operation under way may stop now; the sink offers a cancel then.
    virtual void SetCancellable(bool /*cancellable*/) {}
    virtual bool CancelRequested() const { return false; }

    static TProgress* Current();
    static void Report(const QString& what, qint64 done, qint64 total, const QString& unit = QStringLiteral("个附件"));
    // Throws EOperationCancelled when the user asked to stop.
    static void ThrowIfCancelled();

private:
    friend class TProgressScope;
    static TProgress*& Slot();
};

// "接收上报数据：已处理 n / m 个附件（r 个/秒）"; the rate only after the first
// second, when it is more than nothing.
QString ProgressText(const QString& what, const QString& unit, qint64 done, qint64 total, double seconds);

// Sets the sink of this thread's operations for the life of the scope.
class TProgressScope {
public:
    explicit TProgressScope(TProgress* sink);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TProgress* m_previous;
};

// Marks the part of an operation that may be cancelled (before its commit).
class TCancellable {
public:
    TCancellable();
    ~TCancellable();
    TCancellable(const TCancellable&) = delete;
    TCancellable& operator=(const TCancellable&) = delete;
};
