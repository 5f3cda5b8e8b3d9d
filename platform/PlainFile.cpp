#include "platform/PlainFile.h"

#include "platform/FileDigests.h"

#include "platform/Errors.h"
#include "platform/HugePages.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool TFd::Close() {
    if (FFd < 0)
        return true;
    const int r = ::close(FFd);
    FFd = -1;
    return r == 0;
}

namespace {
// Opens NativePath when it names a plain file; otherwise an invalid descriptor, with why and, when
// the system refused, its words.
TFd OpenChecked(const char* NativePath, struct stat& Stat, EPlainFileError::TWhy& Why, QString& System) {
    const auto fail = [&](EPlainFileError::TWhy Reason) {
        Why = Reason;
        if (Reason == EPlainFileError::pwSystem)
            System = QString::fromLocal8Bit(std::strerror(errno));
        return TFd();
    };
    TFd fd(::open(NativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid() || ::fstat(fd.Get(), &Stat) != 0)
        return fail(EPlainFileError::pwSystem);
    if (S_ISDIR(Stat.st_mode))
        return fail(EPlainFileError::pwFolder);
    if (!S_ISREG(Stat.st_mode))
        return fail(EPlainFileError::pwNotPlain);
    // Reads wait for their data again.
    if (::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(EPlainFileError::pwSystem);
    return fd;
}

QString WhyText(EPlainFileError::TWhy Why, const QString& System) {
    switch (Why) {
    case EPlainFileError::pwFolder:
        return QStringLiteral("it is a folder");
    case EPlainFileError::pwNotPlain:
        return QStringLiteral("it is not a plain file but a pipe, device or socket");
    default:
        return System;
    }
}
} // namespace

TFd OpenPlainFile(const char* NativePath, struct stat& Stat, QString* Why) {
    EPlainFileError::TWhy why = EPlainFileError::pwSystem;
    QString system;
    TFd fd = OpenChecked(NativePath, Stat, why, system);
    if (!fd.Valid() && Why)
        *Why = WhyText(why, system);
    return fd;
}

bool IsPlainFile(const QString& Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
[[noreturn]] void TooLarge(const QString& Path, std::int64_t MaxBytes) {
    throw EPlainFileError(
        QStringLiteral("Cannot read %1: the file is too large (more than %2 bytes)").arg(Path).arg(MaxBytes),
        EPlainFileError::pwTooLarge, QString(), MaxBytes);
}

// At most Limit bytes from the start of the plain file Path; a file that says it holds more than
// MaxBytes (when that is not negative) is refused before anything is read.
QByteArray ReadUpTo(const QString& Path, std::int64_t Limit, std::int64_t MaxBytes) {
    struct stat st;
    EPlainFileError::TWhy why = EPlainFileError::pwSystem;
    QString system;
    const qint64 readFrom = FileClockNow();
    TFd fd = OpenChecked(QFile::encodeName(Path).constData(), st, why, system);
    if (!fd.Valid())
        throw EPlainFileError(QStringLiteral("Cannot open %1: %2").arg(Path, WhyText(why, system)), why,
                              system);
    if (MaxBytes >= 0 && st.st_size > MaxBytes)
        TooLarge(Path, MaxBytes);
    Limit = std::max<std::int64_t>(Limit, 0);
    // The stated size is taken first; a file that is longer than it says (or says 0, as some system
    // files do) is read on in pieces, up to the limit.
    QByteArray data;
    data.resize(qsizetype(std::min<std::int64_t>(std::max<std::int64_t>(st.st_size, 0), Limit)));
    HugePages::Advise(data.data(), std::size_t(data.size()));
    qsizetype got = 0;
    char piece[65536];
    while (got < Limit) {
        const bool inPlace = got < data.size();
        char* into = inPlace ? data.data() + got : piece;
        const std::int64_t room =
            inPlace ? data.size() - got : std::min<std::int64_t>(sizeof piece, Limit - got);
        const ssize_t n = ::read(fd.Get(), into, std::size_t(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const QString system = QString::fromLocal8Bit(std::strerror(errno));
            throw EPlainFileError(QStringLiteral("Cannot read %1: %2").arg(Path, system),
                                  EPlainFileError::pwSystem, system);
        }
        if (n == 0)
            break;
        if (!inPlace)
            data.append(piece, n);
        got += n;
    }
    data.resize(got);
    // A whole file that did not change while it was read: its digest may be kept.
    struct stat after {};
    if (got == st.st_size && ::fstat(fd.Get(), &after) == 0 && FileDigestKey(after) == FileDigestKey(st))
        TDigestReads::Read(st, readFrom, data);
    return data;
}
} // namespace

QByteArray ReadPlainFile(const QString& Path, std::int64_t MaxBytes) {
    MaxBytes = std::clamp<std::int64_t>(MaxBytes, 0, INT64_MAX - 1);
    const QByteArray data = ReadUpTo(Path, MaxBytes + 1, MaxBytes);
    if (data.size() > MaxBytes)
        TooLarge(Path, MaxBytes);
    return data;
}

QByteArray ReadPlainFileHead(const QString& Path, std::int64_t Bytes) {
    return ReadUpTo(Path, Bytes, -1);
}
