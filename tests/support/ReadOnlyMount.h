#pragma once
// A folder seen read-only, as on a write-protected stick or a disk the system remounted read-only.

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kdstest {

// Runs Run in a child process that sees Folder read-only: a bind mount of it remounted read-only, in
// a mount namespace of the child's own (it goes with the child), given the folder as the child sees
// it. Gives Run's answer (0..99), or -1 where no such mount can be made here (no right to make mounts).
inline int InReadOnlyMount(const QString& Folder, const std::function<int(const QString& Seen)>& Run) {
    const QString seen = Folder + QStringLiteral(".seen");
    if (!QDir().mkpath(seen))
        return -1;
    const QByteArray folder = QFile::encodeName(Folder), at = QFile::encodeName(seen);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(100);
        ::_exit(Run(seen));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 100)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kdstest
