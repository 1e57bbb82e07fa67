#include "ReviewFolder.h"

#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/DocumentNames.h"
#include "db/DocumentStore.h"

#include <QDir>

TReviewFolder::TReviewFolder(TDocumentStore& store, const QString& prefix)
    : m_store(store), m_path(GetExpPath() + WashFileName(prefix + QStringLiteral("-") + NameTimeStamp(CurrentDateTime())) + QLatin1Char('/'))
{
    m_created = QDir().mkpath(m_path);
}

void TReviewFolder::Fail(const QString& what, const QString& why)
{
    m_failures << QStringLiteral("%1：%2").arg(what, why);
    // A record counts as written only when nothing of it failed.
    if (m_lastFailedRecord != m_count) {
        m_lastFailedRecord = m_count;
        ++m_failedRecords;
    }
}

QString TReviewFolder::AddRecordFolder(const QString& name, bool create)
{
    ++m_count;
    const QString numbered =
        QStringLiteral("%1、%2").arg(m_count, 3, 10, QLatin1Char('0')).arg(DocumentNames::Shortened(WashFileName(name.trimmed()), kFolderNameUnits));
    const QString folder = m_path + numbered + QLatin1Char('/');
    if (create && !QDir().mkpath(folder))
        Fail(numbered, QStringLiteral("无法创建文件夹"));
    return folder;
}

QString TReviewFolder::CopyDocument(const QString& owner, const QString& ftype, const QString& folder, const QString& name)
{
    const QString base = DocumentNames::Shortened(WashFileName(name), kFileNameUnits);
    // A placeholder extension for the stored one to replace, so a dot inside a
    // record name is not taken for the start of an extension.
    try {
        return m_store.ExportFilsAsNew(owner, ftype, folder + base + QStringLiteral(".tmp"));
    } catch (const EStoreError& e) {
        Fail(QDir(m_path).relativeFilePath(folder + base), e.Message());
    }
    return {};
}
