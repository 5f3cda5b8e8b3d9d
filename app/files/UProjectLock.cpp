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
    return info.path() + QStringLiteral("/.") + info.completeBaseName() + QStringLiteral(".lock");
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
    // A lock that names this very process on this host was left by a station that crashed and whose
    // number came back to this one; one that names no station at all was left half written. Either
    // is removed only when no running program keeps it (the removal takes the file's own lock first).
    const bool mine = named && OwnProcessHasGone && process == QCoreApplication::applicationPid() &&
                      (host.isEmpty() || host == QSysInfo::machineHostName());
    if ((mine || !named) && Lock.removeStaleLockFile() && Lock.tryLock(0))
        return true;
    if (named) {
        if (Process)
            *Process = process;
        if (Host)
            *Host = host;
    }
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
