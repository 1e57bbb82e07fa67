/*
 * Turns errno values into Chinese through one table used both ways. SystemErrorText looks up a
 * number. ChineseSystemError finds each entry's C-library wording (strerror) inside a text and
 * swaps in the Chinese one.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstring>

namespace {

struct TReason {
    int errnum;
    const char* text;
};

// Codes a platform lacks are left out by #ifdef; EBUSY and ETXTBSY share one text, as do EMFILE
// and ENFILE.
const TReason kReasons[] = {
    {ENOENT, "文件或文件夹不存在"},
    {EACCES, "没有访问权限"},
    {EPERM, "不允许的操作"},
    {ENOSPC, "磁盘空间不足"},
#ifdef EDQUOT
    {EDQUOT, "超出磁盘配额"},
#endif
    {EROFS, "磁盘是只读的"},
    {EEXIST, "文件已存在"},
    {EISDIR, "这是一个文件夹，不是文件"},
    {ENOTDIR, "路径中有一部分不是文件夹"},
    {ENAMETOOLONG, "文件名过长"},
    {EBUSY, "文件正在使用"},
#ifdef ETXTBSY
    {ETXTBSY, "文件正在使用"},
#endif
    {EIO, "读写磁盘失败"},
    {EMFILE, "打开的文件过多"},
    {ENFILE, "打开的文件过多"},
#ifdef ELOOP
    {ELOOP, "符号链接层次过多"},
#endif
    {EXDEV, "不能跨磁盘移动"},
    {ENOTEMPTY, "文件夹不是空的"},
    {EFBIG, "文件过大"},
};

QString CText(int errnum) { return QString::fromLocal8Bit(std::strerror(errnum)); }

} // namespace

QString SystemErrorText(int errnum)
{
    for (const TReason& r : kReasons)
        if (r.errnum == errnum)
            return QString::fromUtf8(r.text);
    // A code not in the table falls back to the C library's own wording, decoded from the local
    // encoding.
    return CText(errnum);
}

QString ChineseSystemError(const QString& text)
{
    QString out = text;
    for (const TReason& r : kReasons) {
        const QString c = CText(r.errnum);
        // An empty strerror text is skipped; both the search and the replacement ignore case.
        if (!c.isEmpty() && out.contains(c, Qt::CaseInsensitive))
            out.replace(c, QString::fromUtf8(r.text), Qt::CaseInsensitive);
    }
    return out;
}
