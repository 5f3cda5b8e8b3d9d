#pragma once
// The writing of sets cut at one step as a crash cuts it: nothing taken back, no temporary removed.

#include "platform/FileSet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kdstest {

// Takes the file-set hook off when the test ends, however it ends.
struct TFileSetHookOff {
    TFileSetHookOff() = default;
    TFileSetHookOff(const TFileSetHookOff&) = delete;
    TFileSetHookOff& operator=(const TFileSetHookOff&) = delete;
    ~TFileSetHookOff() { SetFileSetHook({}); }
};

// What a write cut at a step came to.
struct TFileSetCut {
    bool Cut = false;   // the write was cut; else the step lay past its last one and it ended whole
    bool IsNew = false; // a record was written before the cut: the set is the new one from now on
};

// Runs Write with the file sets cut at their step K (counted over every set Write writes).
template <typename F>
TFileSetCut CutAtStep(int K, F Write) {
    TFileSetCut r;
    SetFileSetHook([&r, K](const MFileSetStep& Step) {
        r.IsNew = r.IsNew || Step.What == QLatin1String("record");
        if (Step.Number == K)
            throw EFileSetCrash{Step};
    });
    try {
        Write();
    } catch (const EFileSetCrash&) {
        r.Cut = true;
    }
    SetFileSetHook({});
    return r;
}

// Runs Write with its sets cut at their first step named What (repairs go on); true when Write
// was cut there.
template <typename F>
bool CutAtFirst(const char* What, F Write) {
    bool cut = false;
    SetFileSetHook([What](const MFileSetStep& Step) {
        if (!Step.Repair && Step.What == QLatin1String(What))
            throw EFileSetCrash{Step};
    });
    try {
        Write();
    } catch (const EFileSetCrash&) {
        cut = true;
    }
    SetFileSetHook({});
    return cut;
}

// Cut as their first file is put in place.
template <typename F>
bool CutAtFirstPut(F Write) {
    return CutAtFirst("put", Write);
}

// Cut as soon as their record is written: nothing is in place yet, so only a repair finishes them.
template <typename F>
bool CutAtRecord(F Write) {
    return CutAtFirst("record", Write);
}

// The digest a record gives of a file's bytes.
inline QByteArray Digest(const QByteArray& Bytes) {
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
}

// A record's lines with the end line its writer puts after them.
inline QByteArray Sealed(const QByteArray& Lines) {
    return Lines + "end\t" + Digest(Lines) + '\n';
}

// The hidden files of a folder (a cut set's temporaries and record).
inline QStringList HiddenFiles(const QString& Folder) {
    return QDir(Folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// A child process that holds Record under an exclusive lock (flock), as a station writing its set
// does, until Ms milliseconds pass or it is killed; returns once the lock is held (-1 when no child
// could be made). The caller reaps it (waitpid).
inline pid_t HoldLock(const QString& Record, int Ms) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const QByteArray native = QFile::encodeName(Record);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(native.constData(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::usleep(useconds_t(Ms) * 1000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    return child;
}

} // namespace kdstest
