#include "app/files/UProjectLock.h"

#include "app/files/UProjectFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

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

bool TakeStationLock(QLockFile& Lock, bool OwnProcessHasGone, qint64* Process, QString* Host) {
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
    if (TakeStationLock(FLock, true, &FProcess, &FHost))
        return Taken;
    if (FLock.error() != QLockFile::LockFailedError || !QFileInfo(FFileName).isFile())
        return Unmade;
    return Held;
}
