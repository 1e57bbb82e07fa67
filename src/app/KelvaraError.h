#pragma once
// The one base of the program's own failures: a message for the user as QString,
// so no catch site has to guess the encoding of what() (it is UTF-8).

#include <QString>
#include <stdexcept>

class EKelvaraError : public std::runtime_error {
public:
    explicit EKelvaraError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The message of any exception: the program's own text, or what() read as UTF-8.
inline QString ErrorMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const EKelvaraError*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}
