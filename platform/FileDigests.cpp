#include "platform/FileDigests.h"

#include "platform/Digest.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <time.h>
#include <vector>

namespace {

// The kept digests, the oldest first in Order.
struct TKnown {
    std::mutex Lock;
    QHash<QByteArray, QByteArray> Digests;
    std::deque<QByteArray> Order;
};
constexpr std::size_t MostKept = 256;

TKnown& Known() {
    static TKnown* known = new TKnown; // never destroyed: a thread ending with the process may note
    return *known;
}

// Files below this size are digested on the reading thread itself.
constexpr qsizetype BesideFrom = qsizetype(1) << 20;

thread_local TDigestReads* CurrentReads = nullptr;

std::atomic<int> Readings{0};

} // namespace

QByteArray FileIdentityText(const struct stat& St) {
    return QByteArray::number(quint64(St.st_dev)) + ':' + QByteArray::number(quint64(St.st_ino)) + ':' +
           QByteArray::number(qint64(St.st_size)) + ':' + QByteArray::number(qint64(St.st_mtim.tv_sec)) +
           ':' + QByteArray::number(qint64(St.st_mtim.tv_nsec));
}

void CountFileReading() {
    Readings.fetch_add(1, std::memory_order_relaxed);
}

int FileReadings() {
    return Readings.load(std::memory_order_relaxed);
}

QByteArray FileDigestKey(const struct stat& St) {
    return FileIdentityText(St) + ':' + QByteArray::number(qint64(St.st_ctim.tv_sec)) + ':' +
           QByteArray::number(qint64(St.st_ctim.tv_nsec));
}

namespace {
void Note(const QByteArray& Identity, const QByteArray& Digest) {
    if (Digest.isEmpty())
        return;
    TKnown& known = Known();
    const std::lock_guard<std::mutex> hold(known.Lock);
    if (!known.Digests.contains(Identity)) {
        known.Order.push_back(Identity);
        if (known.Order.size() > MostKept) {
            known.Digests.remove(known.Order.front());
            known.Order.pop_front();
        }
    }
    known.Digests.insert(Identity, Digest);
}
} // namespace

void NoteFileDigest(const struct stat& St, const QByteArray& Digest) {
    Note(FileDigestKey(St), Digest);
}

qint64 FileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + qint64(now.tv_nsec);
}

void NoteReadDigest(const struct stat& St, qint64 ReadFrom, const QByteArray& Digest) {
    // Far longer than the tick of a disk's clock of fine times; a time of whole seconds comes from a
    // clock of seconds or coarser (a memory stick's keeps two).
    constexpr qint64 Millisecond = 1000000;
    const qint64 settled = St.st_mtim.tv_nsec == 0 ? 3000 * Millisecond : 50 * Millisecond;
    const qint64 changed = qint64(St.st_mtim.tv_sec) * 1000000000 + qint64(St.st_mtim.tv_nsec);
    if (ReadFrom - changed >= settled)
        NoteFileDigest(St, Digest);
}

QByteArray KnownFileDigest(const struct stat& St) {
    const QByteArray key = FileDigestKey(St);
    TKnown& known = Known();
    const std::lock_guard<std::mutex> hold(known.Lock);
    return known.Digests.value(key);
}

void ForgetFileDigest(const struct stat& St) {
    const QByteArray key = FileDigestKey(St);
    TKnown& known = Known();
    const std::lock_guard<std::mutex> hold(known.Lock);
    if (known.Digests.remove(key) > 0)
        known.Order.erase(std::find(known.Order.begin(), known.Order.end(), key));
}

struct TDigestReads::TState {
    std::vector<std::thread> Threads;
};

TDigestReads::TDigestReads() : FState(std::make_unique<TState>()), FOuter(CurrentReads) {
    CurrentReads = this;
}

TDigestReads::~TDigestReads() {
    CurrentReads = FOuter;
    for (std::thread& t : FState->Threads)
        t.join();
}

void TDigestReads::Read(const struct stat& St, qint64 ReadFrom, const QByteArray& Bytes) {
    TDigestReads* reads = CurrentReads;
    if (!reads)
        return;
    // The bytes are shared, never written: the thread reads them as they are.
    const auto digest = [St, ReadFrom, Bytes] {
        try {
            NoteReadDigest(St, ReadFrom, Sha256Hex(Bytes));
        } catch (const std::exception&) {
            // No digest could be made: the file is read again when one is needed.
        }
    };
    if (Bytes.size() < BesideFrom) {
        digest();
        return;
    }
    try {
        reads->FState->Threads.emplace_back(digest);
    } catch (const std::system_error&) {
        digest();
    }
}
