#pragma once
// Conversions between Qt's file names and the standard library's paths that keep
// every name, also one that is not valid in the locale's encoding.

#include <QFile>
#include <QString>
#include <filesystem>

inline std::filesystem::path NativePath(const QString& name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

inline QString FromNativePath(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}
