#pragma once
// The lock a station holds beside each project it has open, so that a second station about to open
// the same files learns which station has them. The lock is a hidden file beside the project's
// files, "." + the project's base + ".lock" (the base shortened where the name would pass the longest
// name the folder takes), holding the process number and the host of its station;
// Open Project, the transfer and the library list and send only the project's own files and never
// this one. A lock whose station has gone (no process holds the lock file's own lock, whatever
// program its process number belongs to now) is taken over without a word; where its folder cannot
// be written (a disk made read-only after the station ended), it is passed over without a word, and
// no lock is held there. Part of app_files:
// no widgets.

#include <QLockFile>
#include <QString>

// Takes Lock (made with stale time 0: a station runs for days, and only a lock whose station has gone
// is taken over, never one for its age). A lock file of this host (or one that names no host, or no
// station: left half written) is taken over whenever no process holds the file's own lock, whatever
// program has the process number it names now; one that names another host is taken as held. A lock
// naming this very process is taken over only when OwnProcessHasGone (no lock object of this process
// holds it). False when it is not taken: another running station holds it (Process and Host name
// it, when given and its file names one), or no lock can be made there. Ended (when given) is set
// when the lock file is one of this host that no process holds but that could not be taken over
// because its folder cannot be written (a disk made read-only after its station ended): a lock left
// by a station that has gone, which names no station holding it.
bool TakeStationLock(QLockFile& Lock, bool OwnProcessHasGone, qint64* Process = nullptr,
                     QString* Host = nullptr, bool* Ended = nullptr);

class TProjectLock {
public:
    // The lock file of the project Name stands for (any of its three names): beside its project
    // data file as the open function compares it (CanonicalProjectFile), so the same files reached
    // by any path have one lock. Empty when Name holds no file name.
    static QString LockFileOf(const QString& Name);

    // A lock of the project Name, not yet taken.
    explicit TProjectLock(const QString& Name);
    ~TProjectLock();
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;

    enum TState {
        Taken,  // the lock is this station's until it is released
        Held,   // another running station holds it: HolderHost and HolderProcess name it
        Unmade, // no lock can be made there (a read-only folder, no folder): nobody holds it
        // The lock file of a station of this host that has gone, left in a folder that cannot be
        // written (TakeStationLock's Ended): nobody holds it, and none can be made there.
        Ended,
    };
    TState Take();
    // The station holding the lock after Take answered Held (empty and 0 when its file names none).
    QString HolderHost() const { return FHost; }
    qint64 HolderProcess() const { return FProcess; }
    bool IsTaken() const { return FLock.isLocked(); }
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
    QLockFile FLock;
    QString FHost;
    qint64 FProcess = 0;
};
