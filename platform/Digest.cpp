/*
 * Computes SHA-256 with OpenSSL, either all at once or alongside a producer that fills a buffer
 * piece by piece. TSha256 owns one digest context and restarts it after each Hex, so the same
 * object can digest again. TDigestBeside shares a locked state with a worker thread. Made reports
 * how far the bytes are ready, the thread digests each newly ready stretch, and Hex ends the
 * thread and digests whatever is left. The bytes must stay valid and unchanged below each reported
 * point until Hex or destruction.
 */
#include "platform/Digest.h"

#include "platform/Errors.h"

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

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
    // If Start fails, the new context is freed here, because a constructor that throws never runs
    // the destructor.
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
    // The context is restarted at once, so the next Add begins a fresh digest.
    Start(Context(FContext));
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size)).toHex();
}

QByteArray Sha256Hex(QByteArrayView Bytes) {
    TSha256 digest;
    digest.Add(Bytes);
    return digest.Hex();
}

struct TDigestBeside::TState {
    const std::uint8_t* Bytes;
    TSha256 Digest;
    std::mutex Lock;
    std::condition_variable Changed;
    std::size_t Made = 0; // the bytes the maker has finished
    std::size_t Done = 0; // the bytes digested (the thread's own once it runs)
    bool Ended = false;   // the maker has made them all
    bool Failed = false;
    std::thread Thread;

    // The thread: digests each stretch made as it comes.
    void Run() {
        for (;;) {
            std::size_t upto = 0;
            {
                std::unique_lock<std::mutex> hold(Lock);
                // The thread wakes when new bytes are ready or the end is reported. After the end,
                // Made equal to Done means nothing is left, so the thread returns.
                Changed.wait(hold, [this] { return Made > Done || Ended; });
                if (Made == Done)
                    return;
                upto = Made;
            }
            try {
                // Digesting happens outside the lock, so Made can report more bytes without
                // waiting for the hashing.
                Digest.Add(Bytes + Done, upto - Done);
            } catch (const Exception&) {
                const std::lock_guard<std::mutex> hold(Lock);
                Failed = true;
                return;
            }
            Done = upto;
        }
    }
};

TDigestBeside::TDigestBeside(const std::uint8_t* Bytes) : FState(std::make_unique<TState>()) {
    FState->Bytes = Bytes;
    try {
        // The thread gets a raw pointer to the state. This works because the destructor and Hex
        // join it before the state is freed.
        FState->Thread = std::thread([state = FState.get()] { state->Run(); });
    } catch (const std::system_error&) {
        // Digested by Hex.
    }
}

TDigestBeside::~TDigestBeside() {
    {
        const std::lock_guard<std::mutex> hold(FState->Lock);
        FState->Ended = true;
    }
    FState->Changed.notify_all();
    if (FState->Thread.joinable())
        FState->Thread.join();
}

void TDigestBeside::Made(std::size_t Upto) {
    {
        const std::lock_guard<std::mutex> hold(FState->Lock);
        // Taking the maximum means a smaller Upto reported later never moves the ready point back.
        FState->Made = std::max(FState->Made, Upto);
    }
    FState->Changed.notify_all();
}

QByteArray TDigestBeside::Hex() {
    {
        const std::lock_guard<std::mutex> hold(FState->Lock);
        FState->Ended = true;
    }
    FState->Changed.notify_all();
    if (FState->Thread.joinable())
        FState->Thread.join();
    if (FState->Failed)
        Failed();
    // This covers bytes the thread had not reached and, when no thread could start, all of them.
    if (FState->Done < FState->Made) {
        FState->Digest.Add(FState->Bytes + FState->Done, FState->Made - FState->Done);
        FState->Done = FState->Made;
    }
    return FState->Digest.Hex();
}
