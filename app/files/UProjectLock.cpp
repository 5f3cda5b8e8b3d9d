#include "app/files/UProjectLock.h"

#include "app/files/UProjectFiles.h"
#include "platform/FileSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString TProjectLock::LockFileOf(const QString& Name) {
    const QString header = CanonicalProjectFile(Name);
    if (header.isEmpty())
        return QString();
    const QFileInfo info(header);
    // A base near the longest name the folder takes is shortened, so that its project has a lock too.
    const QString base = NameWithin(info.completeBaseName(), NameLimit(info.path()) - 6);
    return info.path() + QStringLiteral("/.") + base + QStringLiteral(".lock");
}

TProjectLock::TProjectLock(const QString& Name) : FFileName(LockFileOf(Name)), FLock(FFileName) {
    // A station keeps a project open for days: only a lock whose station has gone is taken over,
    // never one for its age.
    FLock.setStaleLockTime(0);
}

TProjectLock::~TProjectLock() = default;

namespace {
// Whether some process holds the lock of the lock file File (a running station holds it on the file
// for as long as it runs). Asked without writing, so that it is told on a disk that cannot be written
// too; a file that cannot be opened or locked for any other reason counts as held.
bool FileLockHeld(const QString& File) {
    const int fd =
        ::open(QFile::encodeName(File).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // lets go of the probe's lock
    return held;
}
} // namespace

bool TakeStationLock(QLockFile& Lock, bool OwnProcessHasGone, qint64* Process, QString* Host, bool* Ended) {
    if (Ended)
        *Ended = false;
    if (Lock.tryLock(0))
        return true;
    // Something that is no lock file in its place (a folder, a link) keeps any lock from being made.
    if (Lock.error() != QLockFile::LockFailedError || !QFileInfo(Lock.fileName()).isFile())
        return false;
    qint64 process = 0;
    QString host, program;
    const bool named = Lock.getLockInfo(&process, &host, &program);
    const bool here = !named || host.isEmpty() || host == QSysInfo::machineHostName();
    // A station holds its lock file's own lock while it runs, so a lock of this host is held only
    // while a process holds that: the number it names may have come back to any program since its
    // station crashed, this very process included. The removal takes the file's lock first and
    // fails while anything holds it. A lock naming this process while a lock object of this process
    // holds it (OwnProcessHasGone false) is never probed: on a file system that keeps locks by
    // process, the probe could not tell the two apart. A lock of another host is taken as held.
    const bool ownHeld = named && !OwnProcessHasGone && process == QCoreApplication::applicationPid();
    if (here && !ownHeld && Lock.removeStaleLockFile() && Lock.tryLock(0))
        return true;
    // A lock file of this host that no process holds, which could not be taken over because its
    // folder cannot be written (a read-only disk), or because it is another user's that this one may
    // not write: the file of a station that has gone stays. Nobody holds it, and it names no station
    // that has the project. Where both can be written, a file that stands after the removal is
    // another station's, made between the removal and the lock, whose own lock may come a moment
    // after the probe: it is named as that station's.
    if (here && !ownHeld && !Lock.isLocked() && QFileInfo(Lock.fileName()).isFile() &&
        !FileLockHeld(Lock.fileName()) &&
        (FolderCannotBeWritten(QFileInfo(Lock.fileName()).absolutePath()) ||
         ::access(QFile::encodeName(Lock.fileName()).constData(), W_OK) != 0)) {
        if (Ended)
            *Ended = true;
        return false;
    }
    // Another station may have taken it between the removal and the lock: then it names that one.
    qint64 nowProcess = 0;
    QString nowHost;
    if (Lock.getLockInfo(&nowProcess, &nowHost, &program)) {
        process = nowProcess;
        host = nowHost;
    } else if (!named) {
        return false;
    }
    if (Process)
        *Process = process;
    if (Host)
        *Host = host;
    return false;
}

TProjectLock::TState TProjectLock::Take() {
    FHost.clear();
    FProcess = 0;
    if (FFileName.isEmpty())
        return Unmade;
    // Within a station a project that is open is brought forward and never locked twice: a lock
    // naming this process is a crashed station's.
    bool ended = false;
    if (TakeStationLock(FLock, true, &FProcess, &FHost, &ended))
        return Taken;
    if (ended) {
        FProcess = 0;
        FHost.clear();
        return Ended;
    }
    if (FLock.error() != QLockFile::LockFailedError || !QFileInfo(FFileName).isFile())
        return Unmade;
    return Held;
}
