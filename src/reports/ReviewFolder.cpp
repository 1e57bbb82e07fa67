#include "ReviewFolder.h"

#include "app/uSysEnv.h"
#include "db/dbOpt.h"

#include <QDir>

TReviewFolder::TReviewFolder(const QString& prefix)
    : m_path(GetExpPath() + WashFileName(prefix + QStringLiteral("-") + NameTimeStamp(CurrentDateTime())) + QLatin1Char('/'))
{
    m_created = QDir().mkpath(m_path);
}

QString TReviewFolder::AddRecordFolder(const QString& name, bool create)
{
    ++m_count;
    const QString folder =
        m_path + QStringLiteral("%1、%2").arg(m_count, 3, 10, QLatin1Char('0')).arg(WashFileName(name.trimmed())) + QLatin1Char('/');
    if (create)
        QDir().mkpath(folder);
    return folder;
}

QString TReviewFolder::CopyDocument(const QString& owner, const QString& ftype, const QString& target)
{
    if (!DatabaseOpt)
        return {};
    // A placeholder extension for the stored one to replace, so a dot inside a
    // record name is not taken for the start of an extension.
    return DatabaseOpt->ExportFils(owner, ftype, target + QStringLiteral(".tmp"));
}
