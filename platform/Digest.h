#pragma once
// SHA-256 of bytes: the digest a set's record keeps of each file it names, in lowercase hex (64
// characters). Computed through libcrypto, which uses the processor's own SHA instructions where it
// has them: a save digests every file it writes and every file it replaces.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>

// A digest made piece by piece, as the bytes come.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Add(const void* Data, std::size_t Size);
    void Add(QByteArrayView Bytes) { Add(Bytes.data(), std::size_t(Bytes.size())); }
    // The digest of the bytes added so far, in hex; the digest starts anew after it.
    QByteArray Hex();

private:
    void* FContext;
};

// The digest of Bytes, in hex.
QByteArray Sha256Hex(QByteArrayView Bytes);

// The digest of bytes being made into a buffer that does not move, made on a thread of its own as
// they come, so that it is done when the making is: the maker tells how far the bytes are final
// (Made, never backwards), then takes the digest of them all (Hex). Without a thread to be had, the
// bytes are digested by Hex itself.
class TDigestBeside {
public:
    explicit TDigestBeside(const std::uint8_t* Bytes);
    ~TDigestBeside();
    TDigestBeside(const TDigestBeside&) = delete;
    TDigestBeside& operator=(const TDigestBeside&) = delete;
    // The bytes before Upto are made and stay as they are.
    void Made(std::size_t Upto);
    // The digest of the bytes before the last Made, in hex; once.
    QByteArray Hex();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
