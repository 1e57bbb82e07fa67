#include "StoredDocument.h"

#include "BusyOverlay.h"
#include "MessageBox.h"
#include "Shell.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"

#include <QFileInfo>

namespace StoredDocument {

bool SizeAllowed(QWidget* parent, const QString& file)
{
    if (TDatabaseOpt::GetFileSize(file) / 1024 / 1024 > 200) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("文件大小超过要求（200MB）"));
        return false;
    }
    return true;
}

bool Storable(QWidget* parent, const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("文件不存在，无法导入！"));
        return false;
    }
    return SizeAllowed(parent, file);
}

QString Replace(const QString& owner, const QString& file, const QString& ftype)
{
    TWaitCursor wait;
    return DatabaseOpt->ReplaceProjFile(owner, file, ftype);
}

void ExportAndOffer(QWidget* parent, const QString& owner, const QString& ftype, const QString& label, const QString& name)
{
    if (!DatabaseOpt->hasFile(owner, ftype)) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("未查询到 ") + label + QStringLiteral("！"));
        return;
    }
    const QString target =
        GetExpPath() + WashFileName(name + QStringLiteral("-") + label + NameTimeStamp(CurrentDateTime())) + QStringLiteral(".tmp");
    const QString written = DatabaseOpt->ExportFils(owner, ftype, target);
    if (written.isEmpty())
        return;
    if (TMessageBox::Offer(parent, QStringLiteral("提示"),
                           label + QStringLiteral(" 已导出至") + GetExpPath() + QStringLiteral("，") + QStringLiteral("\r\n") +
                               QStringLiteral("是否立即查看？")))
        TShell::OpenOrTell(parent, written);
}

} // namespace StoredDocument
