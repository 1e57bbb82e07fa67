/*
 * Wraps an OpenSSL EVP digest context in a hidden Context, so the header needs no OpenSSL include.
 * The constructor starts a SHA-256 digest and Add feeds it bytes. Result finishes the digest and
 * re-arms the same context, while Peek finishes a copy so that adding can go on.
 */
#include "Sha256.h"

#include "KelvaraError.h"

#include <openssl/evp.h>

struct TSha256::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

TSha256::TSha256() : m(std::make_unique<Context>())
{
    if (!m->ctx || EVP_DigestInit_ex(m->ctx, EVP_sha256(), nullptr) != 1)
        throw EKelvaraError(QStringLiteral("无法初始化 SHA-256"));
}

TSha256::~TSha256() = default;

void TSha256::Add(QByteArrayView data)
{
    if (!data.isEmpty())
        EVP_DigestUpdate(m->ctx, data.data(), size_t(data.size()));
}

QByteArray TSha256::Result()
{
    // The buffer is sized for SHA-256's 32 bytes and then cut to the length OpenSSL reports.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m->ctx, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.truncate(int(length));
    // Re-initialising here is what lets the same object start a new digest after Result.
    EVP_DigestInit_ex(m->ctx, EVP_sha256(), nullptr);
    return digest;
}

QByteArray TSha256::Peek() const
{
    // Finishing a duplicate leaves m->ctx unfinalised, so Add may still follow; the copy is freed
    // on the error path and on success.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy, m->ctx) != 1 || EVP_DigestFinal_ex(copy, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
        EVP_MD_CTX_free(copy);
        throw EKelvaraError(QStringLiteral("无法计算 SHA-256"));
    }
    EVP_MD_CTX_free(copy);
    digest.truncate(int(length));
    return digest;
}

QByteArray TSha256::Of(QByteArrayView data)
{
    TSha256 h;
    h.Add(data);
    return h.Result();
}
