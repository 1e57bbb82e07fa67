#pragma once
// Failure while building or saving a workbook (a message for the user).

#include <QString>
#include <stdexcept>

class EXlsError : public std::runtime_error {
public:
    explicit EXlsError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};
