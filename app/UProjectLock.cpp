#include "app/UProjectLock.h"

#include "app/UProjectFiles.h"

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

TProjectLock::TState TProjectLock::Take() {
    FHost.clear();
    FProcess = 0;
    if (FFileName.isEmpty())
        return Unmade;
    if (FLock.tryLock(0))
        return Taken;
    // Something that is no lock file in its place (a folder, a link) keeps any lock from being made.
    if (FLock.error() != QLockFile::LockFailedError || !QFileInfo(FFileName).isFile())
        return Unmade;
    qint64 process = 0;
    QString host, program;
    const bool named = FLock.getLockInfo(&process, &host, &program);
    // A lock that names this very process on this host was left by a station that crashed and whose
    // number came back to this one (within a station a project that is open is brought forward and
    // never locked twice); one that names no station at all was left half written. Either is
    // removed only when no running program keeps it (the removal takes the file's own lock first).
    const bool mine = named && process == QCoreApplication::applicationPid() &&
                      (host.isEmpty() || host == QSysInfo::machineHostName());
    if ((mine || !named) && FLock.removeStaleLockFile() && FLock.tryLock(0))
        return Taken;
    if (named) {
        FHost = host;
        FProcess = process;
    }
    return Held;
}
