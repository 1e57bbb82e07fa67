#pragma once
// SHA-256 through the system's crypto library (which uses the processor's SHA
// instructions where it has them: several times faster than a portable
// implementation, which matters when every document of a package is hashed).

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Add(QByteArrayView data);
    // The 32-byte digest; the object starts over after it.
    QByteArray Result();
    // The digest of what was added so far; adding goes on after it.
    QByteArray Peek() const;
    static QByteArray Of(QByteArrayView data);

private:
    struct Context;
    std::unique_ptr<Context> m;
};
