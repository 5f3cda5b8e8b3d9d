#include "platform/Digest.h"

#include "platform/Errors.h"

#include <openssl/evp.h>

namespace {
EVP_MD_CTX* Context(void* Context) {
    return static_cast<EVP_MD_CTX*>(Context);
}

// The digest's implementation, looked up once (each lookup by name costs a search of the providers).
const EVP_MD* Sha256() {
    static const EVP_MD* const md = EVP_sha256();
    return md;
}

[[noreturn]] void Failed() {
    throw Exception(QStringLiteral("the SHA-256 digest cannot be computed"));
}

void Start(EVP_MD_CTX* Ctx) {
    if (EVP_DigestInit_ex(Ctx, Sha256(), nullptr) != 1)
        Failed();
}
} // namespace

TSha256::TSha256() : FContext(EVP_MD_CTX_new()) {
    if (!FContext)
        Failed();
    try {
        Start(Context(FContext));
    } catch (...) {
        EVP_MD_CTX_free(Context(FContext));
        throw;
    }
}

TSha256::~TSha256() {
    EVP_MD_CTX_free(Context(FContext));
}

void TSha256::Add(const void* Data, std::size_t Size) {
    if (Size != 0 && EVP_DigestUpdate(Context(FContext), Data, Size) != 1)
        Failed();
}

QByteArray TSha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(Context(FContext), digest, &size) != 1)
        Failed();
    Start(Context(FContext));
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size)).toHex();
}

QByteArray Sha256Hex(QByteArrayView Bytes) {
    TSha256 digest;
    digest.Add(Bytes);
    return digest.Hex();
}
