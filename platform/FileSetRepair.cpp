// Making whole a set a crash cut: what stands under each name of its record (TStanding), the way
// the repair goes (forward, back, or the set left as it stands, named), the records it may trust and
// the folders it may reach, the sweep of the leftover temporaries, and the log of what it did.

#include "platform/FileSet.h"

#include "platform/FileSetInternal.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileset;

// ---- Sets cut by a crash.

EUnrepairedSet::EUnrepairedSet(const MUnrepairedSet& ASet)
    : EReadError((ASet.Files.isEmpty() ? ASet.Record : ASet.Files.first()) + QStringLiteral(": ") +
                 ASet.Reason),
      Set(ASet) {}

namespace {
// The file a set's name leads to: the name itself, or the file a link under it leads to.
QString RealOf(const QString& Target) {
    const QFileInfo info(Target);
    return info.isSymLink() ? info.canonicalFilePath() : Target;
}

// A path with its repeated slashes made one and no slash at its end ("/p//a.LST" is "/p/a.LST", "/p/"
// is "/p"), for comparing the folders
// of names; a path through "." or ".." is no plain path and compares equal to nothing.
QString PlainPath(const QString& Path) {
    static const QRegularExpression dotted(QStringLiteral("(^|/)\\.\\.?(/|$)"));
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    if (Path.contains(dotted))
        return QStringLiteral("\n"); // no path holds a line break: equal to nothing plain
    QString plain = QString(Path).replace(slashes, QStringLiteral("/"));
    if (plain.size() > 1 && plain.endsWith(QLatin1Char('/')))
        plain.chop(1);
    return plain;
}

bool SameFolder(const QString& A, const QString& B) {
    const QString a = PlainPath(A);
    return a != QLatin1String("\n") && a == PlainPath(B);
}

// Whether Hidden is a hidden name of the station's form ending in Ending beside the file Real.
bool HiddenBeside(const QString& Hidden, const QString& Real, const QLatin1String& Ending) {
    const QFileInfo hidden(Hidden), real(Real);
    if (!SameFolder(hidden.absolutePath(), real.absolutePath()))
        return false;
    const std::optional<MHiddenName> name = ParseHiddenName(hidden.fileName());
    return name && name->Ending == Ending && HiddenNameOf(*name, real.fileName());
}

// Whether Path is a file a reception gathered in its own folder (".receiving-" and a few letters,
// in the record's folder), which a set of received files is put in place from.
bool Received(const QString& Path, const QString& Folder) {
    const QFileInfo file(Path);
    const QFileInfo folder(file.absolutePath());
    return SameFolder(folder.absolutePath(), Folder) &&
           folder.fileName().startsWith(QLatin1String(".receiving-")) && folder.fileName().size() > 11 &&
           !folder.isSymLink();
}

// Whether a record may touch the files it names: every name the set uses is a file of the record's
// folder (not itself a hidden name of the station's), the file it replaces is that file or what a
// link under that name leads to, and every temporary and kept file is of the station's hidden form
// beside the file it belongs to (or, for a received set, in its reception's folder). A record that
// names anything else was not written by a set of the station: it is damaged, and nothing it
// names is moved or removed.
bool RecordMayTouch(const TRecord& Record, const QString& Folder) {
    const auto ownTarget = [&](const QString& Target) {
        const QFileInfo info(Target);
        return SameFolder(info.absolutePath(), Folder) && !ParseHiddenName(info.fileName());
    };
    for (const TRecordEntry& e : Record.Entries) {
        if (!ownTarget(e.Target) || !SameFolder(e.Real, RealOf(e.Target)))
            return false;
        // A file put where none stood is never reached through a link: a link leads to a file that
        // stands, and the set replaces it. So a take-back never removes a file outside the folder.
        if (!e.Existed && !SameFolder(e.Real, e.Target))
            return false;
        // A reception gathers its files in its own folder beside the project, never for a file
        // elsewhere.
        const bool received =
            Received(e.Temporary, Folder) && SameFolder(QFileInfo(e.Real).absolutePath(), Folder);
        if (!HiddenBeside(e.Temporary, e.Real, QLatin1String("tmp")) && !received)
            return false;
        if (!e.Kept.isEmpty() && !HiddenBeside(e.Kept, e.Real, QLatin1String("old")))
            return false;
    }
    for (const TRecordTemporary& t : Record.Made)
        if (!ownTarget(t.Target) || !HiddenBeside(t.Temporary, RealOf(t.Target), QLatin1String("tmp")))
            return false;
    return true;
}

// Whether a record names a file outside its folder (the file a link of the folder leads to, its
// hidden files beside it); a reception's folder inside it is the folder's.
// Whether the record reaches out of Folder for a file Own does not take: each file it names outside
// the folder must be of a name Own takes (the opened project's own link), whatever else it names.
bool ReachesOut(const TRecord& Record, const QString& Folder,
                const std::function<bool(const QString&)>& Own) {
    const auto outside = [&](const QString& Path) {
        return !Path.isEmpty() && !SameFolder(QFileInfo(Path).absolutePath(), Folder) &&
               !Received(Path, Folder);
    };
    for (const TRecordEntry& e : Record.Entries)
        if ((outside(e.Real) || outside(e.Temporary) || outside(e.Kept)) && !Own(e.Target))
            return true;
    return std::any_of(Record.Made.begin(), Record.Made.end(),
                       [&](const TRecordTemporary& T) { return outside(T.Temporary) && !Own(T.Target); });
}

bool Same(const TIdentity& A, const TIdentity& B) {
    return A.Exists && B.Exists && A.Regular && B.Regular && A.Dev == B.Dev && A.Ino == B.Ino &&
           A.Size == B.Size && A.Sec == B.Sec && A.Nsec == B.Nsec;
}

// Whether the plain file under Path holds the bytes a record knows by their identity Id and their
// Digest. The same file (device, inode, size and time) answers at once; any other file (a copy of
// the folder, the folder on a disk seen under another device number) by its bytes. Records written
// before digests were kept (Digest empty) know a file by its identity alone.
// A file that is Other itself (the old file, when the new bytes are asked for; or the other way)
// is not taken for the bytes asked for, even where both hold the same bytes: a save writes new
// files, which take a new time.
bool Holds(const QString& Path, const TIdentity& Id, const QByteArray& Digest,
           const TIdentity& Other = TIdentity()) {
    const TIdentity now = IdentityOf(Path);
    if (!now.Regular || !Id.Exists)
        return false;
    if (Same(now, Id))
        return true;
    if (Same(now, Other))
        return false;
    return !Digest.isEmpty() && now.Size == Id.Size && DigestOfFile(Path) == Digest;
}

// Whether two plain files hold the same bytes.
bool SameBytes(const QString& A, const QString& B) {
    const TIdentity a = IdentityOf(A), b = IdentityOf(B);
    if (!a.Regular || !b.Regular || a.Size != b.Size)
        return false;
    const QByteArray digest = DigestOfFile(A);
    return !digest.isEmpty() && digest == DigestOfFile(B);
}

// ---- What stands under a name of a cut set: the one rule that says whether a file holds the cut
// save's new bytes, the old bytes of the file it replaces, or neither. The repair chooses its way
// by it (forward where every file not in place has its new bytes whole, back where every file in
// place has its old bytes kept), removes only what it calls known, and the message of a set left as
// it is names the hidden files by it.
struct TStanding {
    bool Stands = false; // something stands under the name (a file, a folder, a link)
    bool New = false;    // the cut save's new bytes, whole
    bool Old = false;    // the bytes of the file the save replaces, as they were
    bool Empty = false;  // an empty plain file: bytes of nobody's
    bool Own = false;    // a temporary the save itself made, whole or not (a record without its end)
};

// A file named by an ended record (the file in place, its temporary or its kept name). The file
// that held the old bytes is never taken for the new ones, nor the other way, even where both hold
// the same bytes: a save writes new files, which take a new time. An old file kept as a copy has an
// identity of its own: a record without digests knows it by its size.
TStanding Standing(const QString& Path, const TRecordEntry& E) {
    TStanding s;
    const TIdentity now = IdentityOf(Path);
    s.Stands = now.Exists;
    if (!now.Regular)
        return s;
    s.Empty = now.Size == 0;
    s.New = Holds(Path, E.New, E.NewDigest, E.Old);
    s.Old = E.Existed && (Holds(Path, E.Old, E.OldDigest, E.New) ||
                          (Path == E.Kept && E.OldDigest.isEmpty() && now.Size == E.Old.Size));
    return s;
}

// A temporary a record named before it was made (a record without its end): its new bytes whole,
// empty, or the file this save made under the name, which the record named again by its device and
// inode once made (cut while it was written, it holds a start of the bytes). A hidden file with bytes
// that stood before the record (an older save's only copy of them) is none of these, whatever size
// the record claims for it.
TStanding Standing(const QString& Path, const TRecordTemporary& T) {
    TStanding s;
    const TIdentity now = IdentityOf(Path);
    s.Stands = now.Exists;
    if (!now.Regular || now.Size > T.Size)
        return s;
    s.Empty = now.Size == 0;
    s.New = now.Size == T.Size && DigestOfFile(Path) == T.Digest;
    s.Own = T.Made && now.Dev == T.Dev && now.Ino == T.Ino;
    return s;
}

// A hidden temporary of the station's form that no record names, beside File: its bytes are File's
// own (New), or the only copy of an old or a new file of a save cut by a station that kept no
// records.
TStanding Standing(const QString& Path, const QString& File) {
    TStanding s;
    const TIdentity now = IdentityOf(Path);
    s.Stands = now.Exists;
    s.Empty = now.Regular && now.Size == 0;
    s.New = SameBytes(Path, File);
    return s;
}

// The name up to its last dot, and the whole name: a file belongs to the base of a name given
// when either equals that name's base or whole name, letter case aside.
bool OfBase(const QString& File, const QString& Path) {
    const QFileInfo file(File), path(Path);
    const QString base = file.completeBaseName(), name = file.fileName();
    for (const QString& wanted : {path.completeBaseName(), path.fileName()})
        if (!wanted.isEmpty() && (base.compare(wanted, Qt::CaseInsensitive) == 0 ||
                                  name.compare(wanted, Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

// The names in Folder of what a listing of its files takes (QDir::Files | QDir::Hidden |
// QDir::System: everything but folders and links to folders) that Wanted takes, given each name as
// the system spells it and whether it is a link, in no order. A folder of many files is read once,
// and only the names Wanted takes are made into strings and looked at further.
template <typename F>
QStringList FilesIn(const QString& Folder, F Wanted) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(Folder).constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = e->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR || !Wanted(name, type == DT_LNK))
            continue;
        if (type == DT_LNK && ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            continue;
        names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

// Whether the name Name (as the system spells it) ends in a dot and one of Endings.
bool EndsIn(const char* Name, const QStringList& Endings) {
    const std::size_t length = std::strlen(Name);
    for (const QString& ending : Endings) {
        const QByteArray e = '.' + ending.toLatin1();
        if (length > std::size_t(e.size()) &&
            std::memcmp(Name + length - e.size(), e.constData(), e.size()) == 0)
            return true;
    }
    return false;
}

// The hidden files of Folder of the station's form whose ending is one of Endings, with their
// names read back, in the order of their names.
std::vector<std::pair<QString, MHiddenName>> HiddenIn(const QString& Folder, const QStringList& Endings) {
    std::vector<std::pair<QString, MHiddenName>> found;
    QStringList names =
        FilesIn(Folder, [&](const char* Name, bool) { return Name[0] == '.' && EndsIn(Name, Endings); });
    std::sort(names.begin(), names.end());
    for (const QString& name : names)
        if (const std::optional<MHiddenName> h = ParseHiddenName(name); h && Endings.contains(h->Ending))
            found.emplace_back(Folder + QLatin1Char('/') + name, *h);
    return found;
}

// The sets repaired since TakeRepairedSets was last called, and the leftovers noted in this process
// (each once: the same file is not noted at every open).
struct TRepairedLog {
    QMutex Lock;
    std::vector<MRepairedSet> Sets;
    QSet<QString> Leftovers;
};
TRepairedLog& RepairedLog() {
    static TRepairedLog log;
    return log;
}

void NoteRepaired(const QString& Record, const QStringList& Files, MRepairedSet::TWay Way) {
    TRepairedLog& log = RepairedLog();
    const QMutexLocker hold(&log.Lock);
    log.Sets.push_back({Record, Files, Way});
}

// Notes a hidden file left where it is (a leftover temporary, a record no save left, a whole set in
// a folder the station cannot write) once for the file under its identity.
void NoteLeft(const QString& Hidden, const QStringList& Files, MRepairedSet::TWay Way) {
    TRepairedLog& log = RepairedLog();
    const QMutexLocker hold(&log.Lock);
    const QString key = Hidden + QLatin1Char('\n') + QString::fromLatin1(IdentityOf(Hidden).Text()) +
                        QLatin1Char('\n') + QString::number(int(Way));
    if (log.Leftovers.contains(key))
        return;
    log.Leftovers.insert(key);
    log.Sets.push_back({Hidden, Files, Way});
}

// The records a thread of this process holds while it repairs them (by device and inode), so that
// another thread waits for that repair rather than take its record for another program's.
using TRepairingKey = std::pair<quint64, quint64>;
struct TRepairing {
    QMutex Lock;
    QWaitCondition Ended;
    std::set<TRepairingKey> Held;
};
TRepairing& Repairing() {
    static TRepairing repairing;
    return repairing;
}

// Lets go of a record a repair locked when it ends: the lock goes with the descriptor, then the
// threads waiting for it are told.
class TRepairHeld {
public:
    TRepairHeld(TFd& Fd, TRepairingKey Key, bool Locked) : FFd(Fd), FKey(Key), FLocked(Locked) {}
    TRepairHeld(const TRepairHeld&) = delete;
    TRepairHeld& operator=(const TRepairHeld&) = delete;
    ~TRepairHeld() {
        if (!FLocked)
            return;
        TRepairing& repairing = Repairing();
        const QMutexLocker hold(&repairing.Lock);
        FFd.Close();
        repairing.Held.erase(FKey);
        repairing.Ended.wakeAll();
    }

private:
    TFd& FFd;
    TRepairingKey FKey;
    bool FLocked;
};

// Repairs one record's set.
class TRepair {
public:
    TRepair(const QString& Record, const QString& Folder, MFileSetSteps& Steps)
        : FRecord(Record), FFolder(Folder), FSteps(Steps) {
        FCount.Repair = true;
    }
    // The files the record names (empty when it cannot be read).
    QStringList Files;
    // Nothing when the set is whole now (or was finished by its writer meanwhile), or left as it
    // stands (a record no save of its files left; a whole set in a folder the station cannot write;
    // a record naming files outside its folder where ReachOut is false). A record held by another
    // process is waited for (Wait) or not. ReachOut: an open of a project whose file is a link into
    // another folder; no other repair touches what a record names outside its folder.
    std::optional<MUnrepairedSet> Run(bool Wait, const std::function<bool(const QString&)>& Own);

private:
    MUnrepairedSet Failed(const QString& Reason, MUnrepairedSet::TWhy Why) const {
        // A damaged record is not believed: of the files it names, only those of its own folder
        // count as its set's.
        QStringList files = Files;
        if (Why == MUnrepairedSet::Damaged)
            files.removeIf([this](const QString& F) {
                const QFileInfo f(F);
                return !SameFolder(f.absolutePath(), FFolder) || ParseHiddenName(f.fileName());
            });
        MUnrepairedSet failed{FRecord, files, Reason, Why, {}, {}, {}, {}};
        Describe(failed);
        return failed;
    }
    // The system refused a step on File, in its words.
    MUnrepairedSet Refused(const QString& File, const QString& Words) const {
        MUnrepairedSet failed{FRecord,
                              Files,
                              QStringLiteral("the system refused to change (%1) (%2)").arg(File, Words),
                              MUnrepairedSet::Refused,
                              File,
                              Words,
                              {},
                              {}};
        Describe(failed);
        return failed;
    }
    // Names the hidden files that hold the cut save's bytes and the old files' (a record read whole).
    void Describe(MUnrepairedSet& Set) const {
        for (const TRecordEntry& e : FEntries)
            for (const QString& name : {e.Temporary, e.Kept}) {
                if (name.isEmpty() || !ParseHiddenName(QFileInfo(name).fileName()))
                    continue;
                const TStanding s = Standing(name, e);
                if (s.New)
                    Set.NewBytes << name;
                else if (s.Old)
                    Set.OldBytes << name;
            }
    }
    // A record without its end: the set was cut before any file was put in place; only the new
    // bytes it names go.
    std::optional<MUnrepairedSet> TakeCut(const TRecord& Record, const QString& Damaged);
    // Whether every file of the set stands whole by its record: all new, or all as before the save
    // (a record without its end: nothing was put in place).
    bool StandsWhole(const TRecord& Record) const;
    // An ended record: the set goes forward or back, or stays as it is, named. Finished tells which
    // way it went.
    std::optional<MUnrepairedSet> Finish(const TRecord& Record, const QString& Damaged, bool& Finished);
    bool Rename(const QString& From, const QString& To, bool Replace, QString& Reason);
    bool Remove(const QString& Path, QString& Reason);
    void Step(const QString& What, const QString& File) { FCount(QStringLiteral("repair ") + What, File); }

    QString FRecord, FFolder;
    QString FRefused; // the file of the step Rename or Remove could not make
    MFileSetSteps& FSteps;
    TStepCount FCount;
    std::vector<TRecordEntry> FEntries; // of a record read whole
    QStringList FFolders;               // the folders its steps touch
    // A record left where it is, with the files it names as they stand: one no save of these files
    // left (Foreign), or a set that stands whole in a folder the station cannot write (ReadOnly).
    std::optional<MRepairedSet::TWay> FLeft;
};

bool TRepair::Rename(const QString& From, const QString& To, bool Replace, QString& Reason) {
    const QByteArray from = QFile::encodeName(From), to = QFile::encodeName(To);
    const int error = Replace ? FSteps.Rename(from, to) : PlaceNew(from, to, FSteps);
    if (error != 0) {
        FRefused = To;
        Reason = SystemError(error);
        return false;
    }
    Step(QStringLiteral("put"), To);
    return true;
}

bool TRepair::Remove(const QString& Path, QString& Reason) {
    const TIdentity id = IdentityOf(Path);
    if (!id.Exists)
        return true;
    FRefused = Path;
    if (!id.Regular) {
        Reason = SystemError(EISDIR);
        return false;
    }
    if (const QString why = FSteps.RemoveFile(Path); !why.isEmpty()) {
        Reason = why;
        return false;
    }
    Step(QStringLiteral("removed"), Path);
    return true;
}

std::optional<MUnrepairedSet> TRepair::Run(bool Wait, const std::function<bool(const QString&)>& Own) {
    const QByteArray native = QFile::encodeName(FRecord);
    // A link, a pipe or anything else that is no plain file under a record's name is no record of a
    // save: it is left where it is, and the files open as they stand.
    if (struct stat st{}; ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        NoteLeft(FRecord, Files, MRepairedSet::Foreign);
        return std::nullopt;
    }
    TFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return errno == ENOENT ? std::nullopt : std::optional(Refused(FRecord, SystemError(errno)));
    // A locked record is a set being written now: its writer ends it within moments. One another
    // thread of this process repairs (the start's repair of the folders it knows) is waited for until
    // that repair ends: it is no other program's.
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0)
        return Refused(FRecord, SystemError(errno));
    const TRepairingKey key{quint64(opened.st_dev), quint64(opened.st_ino)};
    TRepairing& repairing = Repairing();
    bool locked = false;
    for (int attempt = 0; attempt < (Wait ? 150 : 1) && !locked;) {
        QMutexLocker hold(&repairing.Lock);
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
        if (locked) {
            repairing.Held.insert(key);
            break;
        }
        if (Wait && repairing.Held.contains(key)) {
            repairing.Ended.wait(&repairing.Lock);
            continue;
        }
        hold.unlock();
        if (++attempt < (Wait ? 150 : 1))
            QThread::msleep(20);
    }
    // Let go when the repair ends, with the threads waiting for it told.
    const TRepairHeld held(fd, key, locked);
    if (!locked)
        return Failed(QStringLiteral("another program is writing these files now (it holds their record %1)")
                          .arg(FRecord),
                      MUnrepairedSet::Busy);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev)
        return std::nullopt; // ended by its writer or another repair meanwhile
    const QString damaged =
        QStringLiteral("the hidden record %1 of a cut save is damaged or was not written by a save of this "
                       "station; nothing it names was touched")
            .arg(FRecord);
    if (!S_ISREG(opened.st_mode) || opened.st_size > (1 << 20))
        return Failed(damaged, MUnrepairedSet::Damaged);
    QByteArray bytes(qsizetype(opened.st_size), '\0');
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bytes.truncate(done);
            break;
        }
        done += n;
    }
    const TRecord record = ParseRecord(bytes, FFolder);
    if (record.State == TRecord::Foreign) {
        NoteLeft(FRecord, Files, MRepairedSet::Foreign);
        return std::nullopt;
    }
    for (const TRecordEntry& e : record.Entries)
        Files << e.Target;
    // A record cut before its entries were written knows its files by the temporaries it named.
    for (const TRecordTemporary& t : record.Made)
        if (!Files.contains(t.Target))
            Files << t.Target;
    if (record.State == TRecord::Damaged || !RecordMayTouch(record, FFolder))
        return Failed(damaged, MUnrepairedSet::Damaged);
    // A set written through a link into another folder is made whole by an open of that link's own
    // project alone: no open of another project, listing or sweep reaches out of the folder.
    if (ReachesOut(record, FFolder, Own))
        return std::nullopt;
    FEntries = record.Entries;

    FFolders = QStringList{FFolder};
    for (const TRecordEntry& e : record.Entries)
        for (const QString& name : {e.Real, e.Temporary})
            if (const QString folder = QFileInfo(name).absolutePath(); !FFolders.contains(folder))
                FFolders << folder;
    for (const TRecordTemporary& t : record.Made)
        if (const QString folder = QFileInfo(t.Temporary).absolutePath(); !FFolders.contains(folder))
            FFolders << folder;
    bool finished = false;
    std::optional<MUnrepairedSet> failed =
        record.State == TRecord::Cut ? TakeCut(record, damaged) : Finish(record, damaged, finished);
    if (!failed && FLeft) {
        NoteLeft(FRecord, Files, *FLeft);
        return std::nullopt;
    }
    if (!failed) {
        SyncFolders(FFolders);
        if (const QString why = FSteps.RemoveFile(FRecord); !why.isEmpty())
            failed = Refused(FRecord, why);
    }
    // A step the system refused in a folder the station cannot write (a read-only disk): a set that
    // stands whole, old or new, is read as it stands and its hidden files are left for an open that
    // can remove them; any other is named as one a copy of the folder on a disk the station can
    // write is made whole in.
    if (failed && failed->Why == MUnrepairedSet::Refused) {
        const QString folder = QFileInfo(failed->File).absolutePath();
        if (const int error = FSteps.CanWrite(folder); error == EROFS || error == EACCES || error == EPERM) {
            if (StandsWhole(record)) {
                NoteLeft(FRecord, Files, MRepairedSet::ReadOnly);
                return std::nullopt;
            }
            failed->Why = MUnrepairedSet::ReadOnly;
            failed->Reason = QStringLiteral("the folder %1 cannot be written (%2): the files are as they "
                                            "stand; a copy of the folder on a disk the station can write "
                                            "is made whole there")
                                 .arg(folder, SystemError(error));
        }
    }
    if (failed)
        return failed;
    SyncFolder(FFolder);
    Step(QStringLiteral("done"), FRecord);
    NoteRepaired(FRecord, Files, finished ? MRepairedSet::Finished : MRepairedSet::TakenBack);
    return std::nullopt;
}

bool TRepair::StandsWhole(const TRecord& Record) const {
    if (Record.State == TRecord::Cut)
        return true;
    bool allNew = true, allOld = true;
    for (const TRecordEntry& e : Record.Entries) {
        const TStanding real = Standing(e.Real, e);
        // A file the save left as it was (its old and new bytes the same) counts as either: the old
        // file not yet put in place holds the new bytes too.
        const bool either =
            e.Existed && !e.NewDigest.isEmpty() && e.NewDigest == e.OldDigest && (real.New || real.Old);
        allNew = allNew && (real.New || either);
        allOld = allOld && (e.Existed ? real.Old || either : !real.New);
    }
    return allNew || allOld;
}

std::optional<MUnrepairedSet> TRepair::TakeCut(const TRecord& Record, const QString& Damaged) {
    // What the record names as its own: the new bytes whole, an empty temporary, one it made. A
    // record none of whose hidden files is its own while one of them holds other bytes was left by no
    // save of these files (an archive's, a stray one): it is left where it is, with what it names.
    std::vector<std::pair<QString, TStanding>> named;
    for (const TRecordEntry& e : Record.Entries)
        named.emplace_back(e.Temporary, Standing(e.Temporary, e));
    for (const TRecordTemporary& t : Record.Made)
        named.emplace_back(t.Temporary, Standing(t.Temporary, t));
    const auto own = [](const TStanding& S) { return S.New || S.Empty || S.Own; };
    const bool anyOwn = std::any_of(named.begin(), named.end(), [&](const auto& N) { return own(N.second); });
    const bool anyOther = std::any_of(named.begin(), named.end(),
                                      [&](const auto& N) { return N.second.Stands && !own(N.second); });
    if (anyOther && !anyOwn) {
        FLeft = MRepairedSet::Foreign;
        return std::nullopt;
    }
    // As for an ended record: one that names a file of a kind no set is written of (a designer's
    // notes, with a hidden file of the station's form beside them) was not written by a save of the
    // station, and nothing it names is removed.
    const auto ofKind = [](const QString& Target, const QString& Real) {
        return IsSetKind(QFileInfo(Target).fileName()) && IsSetKind(QFileInfo(Real).fileName());
    };
    if (!std::all_of(Record.Entries.begin(), Record.Entries.end(),
                     [&](const TRecordEntry& E) { return ofKind(E.Target, E.Real); }) ||
        !std::all_of(Record.Made.begin(), Record.Made.end(),
                     [&](const TRecordTemporary& T) { return ofKind(T.Target, RealOf(T.Target)); })) {
        FEntries.clear();
        return Failed(Damaged, MUnrepairedSet::Damaged);
    }
    QString reason;
    for (const auto& n : named)
        if (own(n.second) && !Remove(n.first, reason))
            return Refused(FRefused, reason);
    return std::nullopt;
}

std::optional<MUnrepairedSet> TRepair::Finish(const TRecord& Record, const QString& Damaged, bool& Finished) {
    const std::vector<TRecordEntry>& entries = Record.Entries;
    struct TFile {
        TStanding Real, Temporary, Kept;
    };
    std::vector<TFile> files;
    for (const TRecordEntry& e : entries)
        files.push_back({Standing(e.Real, e), Standing(e.Temporary, e), Standing(e.Kept, e)});
    // A record vouches for a folder only where the set's own files hold its new bytes or its old
    // ones: otherwise no save of these files left it (an archive's unpacked beside a project of the
    // same name, with the hidden files of its own folder's save; a stray one; one whose every file was
    // replaced since). The files are read as they stand and the record is left where it is. The
    // set's own files are the files it names and, of its hidden files, those that are the very files
    // its save made or put aside (the same device, inode and time): a copy of their bytes (an
    // archive's) is no file of this folder's save. A file the save left as it was (the same bytes new
    // and old) tells nothing: any project's file may hold those bytes; a record whose save changed
    // no file vouches only where every file of the set holds them. Where no file of the set stands
    // (a Save As under new names cut before its first file went in; an empty file where none stood is
    // the claim of a name such a save leaves), its hidden files are all there is of it: their bytes
    // count.
    const auto changed = [](const TRecordEntry& E) {
        return E.NewDigest.isEmpty() || E.NewDigest != E.OldDigest;
    };
    const bool anyChanged = std::any_of(entries.begin(), entries.end(), changed);
    bool anyStands = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        anyStands = anyStands || (files[i].Real.Stands && (entries[i].Existed || !files[i].Real.Empty));
    const auto holds = [](const TStanding& S) { return S.New || S.Old; };
    const auto itself = [](const QString& Path, const TRecordEntry& E) {
        const TIdentity now = IdentityOf(Path);
        return Same(now, E.New) || (E.Existed && Same(now, E.Old));
    };
    bool known = false;
    if (!anyStands) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (changed(entries[i]) || !anyChanged)
                for (const TStanding* s : {&files[i].Real, &files[i].Temporary, &files[i].Kept})
                    known = known || holds(*s);
    } else if (anyChanged) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TRecordEntry& e = entries[i];
            if (changed(e))
                known = known || holds(files[i].Real) ||
                        (holds(files[i].Temporary) && itself(e.Temporary, e)) ||
                        (holds(files[i].Kept) && itself(e.Kept, e));
        }
    } else {
        known = std::all_of(files.begin(), files.end(), [&](const TFile& F) { return holds(F.Real); });
    }
    // A record of the first form knows its files by their identity alone, which a copy of the folder
    // or a disk seen under another device number changes: it is never taken for one no save left.
    if (Record.Digests && !entries.empty() && !known) {
        FLeft = MRepairedSet::Foreign;
        return std::nullopt;
    }
    // Forward: every file not in place still has its new bytes, and stands where the set found it
    // (the old file, or nothing: or the empty claim a file system that can refuse no name in one
    // step leaves).
    bool forward = true, back = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TFile& f = files[i];
        if (f.Real.New)
            continue;
        const bool free = !f.Real.Stands || f.Real.Old || (!entries[i].Existed && f.Real.Empty);
        if (!f.Temporary.New || !free)
            forward = false;
    }
    // Back: every file in place has its old bytes under the temporary's or the kept name; every file
    // not in place is its old file (or none stood, or one made since stands).
    for (std::size_t i = 0; i < entries.size() && !forward; ++i) {
        const TFile& f = files[i];
        if (f.Real.New && entries[i].Existed)
            back = back && (f.Temporary.Old || f.Kept.Old);
        else if (!f.Real.New && entries[i].Existed)
            back = back && f.Real.Old;
    }
    if (!forward && !back)
        return Failed(QStringLiteral("neither the new files nor the old ones are all there"),
                      MUnrepairedSet::Mixed);
    // A record names only files of the kinds the station writes in sets: one that names any other
    // file (a designer's notes, whose bytes its writer knew) was not written by a save of the
    // station, and nothing it names is touched.
    // The kind is that of the name the set uses and of the file a link under it leads to.
    for (const TRecordEntry& e : entries)
        if (!IsSetKind(QFileInfo(e.Target).fileName()) || !IsSetKind(QFileInfo(e.Real).fileName())) {
            FEntries.clear();
            return Failed(Damaged, MUnrepairedSet::Damaged);
        }
    // A save whose new files were whole when its record ended goes forward unless a hand changed
    // them since: a take-back then never removes a file the save put where none stood (its bytes may
    // be the only ones of that work): the set stays as it is, named.
    for (std::size_t i = 0; i < entries.size() && !forward; ++i)
        if (files[i].Real.New && !entries[i].Existed)
            return Failed(QStringLiteral("neither the new files nor the old ones are all there"),
                          MUnrepairedSet::Mixed);
    Finished = forward;
    QString reason;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TRecordEntry& e = entries[i];
        const TFile& f = files[i];
        bool done = true;
        if (forward && !f.Real.New)
            done = Rename(e.Temporary, e.Real, e.Existed || f.Real.Stands, reason);
        else if (!forward && f.Real.New)
            done = Rename(f.Temporary.Old ? e.Temporary : e.Kept, e.Real, true, reason);
        if (!done)
            return Refused(FRefused, reason);
    }
    SyncFolders(FFolders);
    // What stays under the set's temporary and kept names is no longer needed: the new bytes or the
    // old ones, each known. Anything else stays, for the sweep to name.
    for (const TRecordEntry& e : entries)
        for (const QString& name : {e.Temporary, e.Kept}) {
            if (name.isEmpty())
                continue;
            const TStanding s = Standing(name, e);
            if (s.Stands && (s.New || s.Old) && !Remove(name, reason))
                return Refused(FRefused, reason);
        }
    return std::nullopt;
}

// The files a record names (read before its lock; empty where it cannot be read), whether it was
// read as damaged, and the temporaries and kept files it names.
struct TRecordNames {
    QStringList Files, Hidden;
    bool Damaged = false;
};
TRecordNames NamesOf(const QString& Record, const QString& Folder) {
    TRecordNames names;
    // A link or a pipe under a record's name, and a file that is no record of the station's, name
    // nothing.
    if (struct stat st{}; ::lstat(QFile::encodeName(Record).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return names;
    try {
        const TRecord r = ParseRecord(ReadPlainFile(Record, 1 << 20), Folder);
        if (r.State == TRecord::Foreign)
            return names;
        names.Damaged = r.State == TRecord::Damaged || !RecordMayTouch(r, Folder);
        for (const TRecordEntry& e : r.Entries) {
            names.Files << e.Target;
            names.Hidden << e.Temporary << e.Kept;
        }
        for (const TRecordTemporary& t : r.Made)
            names.Hidden << t.Temporary;
    } catch (const std::exception&) {
        names.Damaged = true;
    }
    return names;
}

// The files a record stands for: those it names (Files), and the one its own name begins with.
QStringList FilesOf(const QString& Record, QStringList Files) {
    const QFileInfo record(Record);
    const std::optional<MHiddenName> name = ParseHiddenName(record.fileName());
    const QString first =
        record.absolutePath() + QLatin1Char('/') + (name ? name->Target : record.fileName());
    if (!Files.contains(first))
        Files << first;
    return Files;
}

// The plain file under Path, opened and locked (flock) without waiting while it is still under that
// name; an invalid handle where a process holds it, it is gone or it is no plain file.
TFd HeldByNoOther(const QString& Path) {
    const QByteArray native = QFile::encodeName(Path);
    TFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat held {
    }, now{};
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &held) != 0 ||
        !S_ISREG(held.st_mode) || ::lstat(native.constData(), &now) != 0 || now.st_ino != held.st_ino ||
        now.st_dev != held.st_dev)
        return TFd(-1);
    return fd;
}

// A started record's bytes without the lines naming its temporaries once made: the ended record
// begins with the rest.
QByteArray WithoutMadeLines(const QByteArray& Bytes) {
    QByteArray kept;
    for (qsizetype at = 0; at < Bytes.size();) {
        const qsizetype newline = Bytes.indexOf('\n', at);
        const qsizetype end = newline < 0 ? Bytes.size() : newline + 1;
        const QByteArray line = Bytes.mid(at, end - at);
        if (!line.startsWith("made\t"))
            kept += line;
        at = end;
    }
    return kept;
}

// A set cut as its ended record was put in place of the record it started leaves both: the ended
// one begins with every byte of the started one. The started one is then no set of its own (its
// temporaries are the ended one's): the records of Records it is so for.
QStringList StartedRecordsEnded(const std::vector<std::pair<QString, MHiddenName>>& Records,
                                const QString& Folder) {
    std::vector<std::pair<QString, QByteArray>> started, ended;
    for (const auto& [record, hidden] : Records) {
        try {
            QByteArray bytes = ReadPlainFile(record, 1 << 20);
            const auto state = ParseRecord(bytes, Folder).State;
            if (state == TRecord::Cut)
                started.emplace_back(record, WithoutMadeLines(bytes));
            else if (state == TRecord::Whole)
                ended.emplace_back(record, std::move(bytes));
        } catch (const std::exception&) {
        }
    }
    QStringList superseded;
    for (const auto& S : started)
        if (std::any_of(ended.begin(), ended.end(), [&](const auto& E) {
                return E.second.size() > S.second.size() && E.second.startsWith(S.second);
            }))
            superseded << S.first;
    return superseded;
}

// Removes a started record its ended one stands beside, unless a process holds it (its writer, about
// to put the ended one in its place).
void RemoveStartedRecord(const QString& Record, MFileSetSteps& Steps) {
    if (!HeldByNoOther(Record).Valid())
        return;
    if (Steps.RemoveFile(Record).isEmpty())
        SyncFolder(QFileInfo(Record).absolutePath());
}

// Which records of a folder a repair takes, and how.
struct TRepairScope {
    // A record another process holds is waited for only where Wanted takes one of its files (a set
    // another station writes now in the same folder is left to it).
    std::function<bool(const QString&)> Wanted;
    // A record naming files outside its folder (a set written through a link) is repaired only where
    // Own takes one of its files: an open of that link's own project.
    std::function<bool(const QString&)> Own = [](const QString&) { return false; };
    // Only the records Own takes, and no sweep (a folder reached through a link).
    bool OwnOnly = false;
};

// Repairs the records of Folder as Scope says, then the temporaries of the station's form that no
// record names and no process holds: each goes when its bytes are those of the file it stands for,
// and is noted as a leftover otherwise. Gives the sets not made whole.
std::vector<MUnrepairedSet> RepairIn(const QString& Folder, MFileSetSteps* Steps, const TRepairScope& Scope) {
    MFileSetSteps plain;
    MFileSetSteps& steps = Steps ? *Steps : plain;
    const QString folder = QFileInfo(Folder).absoluteFilePath();
    std::vector<MUnrepairedSet> failed;
    bool recordLeft = false;
    QStringList named;
    const auto records = HiddenIn(folder, {QStringLiteral("set")});
    const QStringList superseded = StartedRecordsEnded(records, folder);
    for (const auto& [record, hidden] : records) {
        if (superseded.contains(record)) {
            RemoveStartedRecord(record, steps);
            continue;
        }
        // A record that cannot be read may name any temporary of the folder: they all stay.
        const TRecordNames names = NamesOf(record, folder);
        recordLeft = recordLeft || names.Damaged;
        named << names.Hidden;
        const QStringList files = FilesOf(record, names.Files);
        if (Scope.OwnOnly && std::none_of(files.begin(), files.end(), Scope.Own))
            continue;
        TRepair repair(record, folder, steps);
        if (std::optional<MUnrepairedSet> f =
                repair.Run(std::any_of(files.begin(), files.end(), Scope.Wanted), Scope.Own))
            failed.push_back(*f);
    }
    if (recordLeft || Scope.OwnOnly)
        return failed;
    bool removed = false;
    for (const auto& [temporary, hidden] : HiddenIn(folder, {QStringLiteral("tmp"), QStringLiteral("old")})) {
        if (named.contains(temporary) || !IsSetKind(hidden.Target))
            continue;
        // Held by a process writing it, or no plain file: it stays.
        const TFd held = HeldByNoOther(temporary);
        if (!held.Valid())
            continue;
        // Bytes of a save cut by a station that kept no records: the only copy of its old or new
        // bytes, unless they are the file's own.
        const QString file = folder + QLatin1Char('/') + hidden.Target;
        if (!Standing(temporary, file).New) {
            NoteLeft(temporary, {file}, MRepairedSet::Leftover);
            continue;
        }
        if (steps.RemoveFile(temporary).isEmpty())
            removed = true;
    }
    if (removed)
        SyncFolder(folder);
    return failed;
}

// The first of Failed that names a file Wanted takes.
template <typename F>
const MUnrepairedSet* FirstWanted(const std::vector<MUnrepairedSet>& Failed, F Wanted) {
    for (const MUnrepairedSet& f : Failed) {
        const QStringList files = FilesOf(f.Record, f.Files);
        if (std::any_of(files.begin(), files.end(), Wanted))
            return &f;
    }
    return nullptr;
}
} // namespace

std::vector<MUnrepairedSet> RepairFileSets(const QString& Folder, MFileSetSteps* Steps, MBusySets Busy) {
    std::vector<MUnrepairedSet> failed =
        RepairIn(Folder, Steps, {[Busy](const QString&) { return Busy == MBusySets::Wait; }});
    if (Busy == MBusySets::Pass)
        std::erase_if(failed, [](const MUnrepairedSet& F) { return F.Why == MUnrepairedSet::Busy; });
    return failed;
}

void RepairSetOf(const QString& Path, MFileSetSteps* Steps) {
    const QFileInfo info(Path);
    const auto wanted = [&Path](const QString& File) { return OfBase(File, Path); };
    const std::vector<MUnrepairedSet> failed = RepairIn(info.absolutePath(), Steps, {wanted, wanted});
    if (const MUnrepairedSet* f = FirstWanted(failed, wanted))
        throw EUnrepairedSet(*f);
    // A file of the set that is a link has its temporaries beside the file it leads to: the sets
    // of that folder are repaired too, and one naming the file the link leads to that cannot be
    // made whole is this file's as well.
    QStringList names = FilesIn(info.absolutePath(), [](const char*, bool Link) { return Link; });
    std::sort(names.begin(), names.end(), [](const QString& A, const QString& B) {
        const int c = A.compare(B, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : A < B;
    });
    for (const QString& name : names) {
        if (!OfBase(name, Path))
            continue;
        const QFileInfo link(info.absolutePath() + QLatin1Char('/') + name);
        const QFileInfo real(link.canonicalFilePath());
        if (real.fileName().isEmpty() ||
            real.absolutePath() == QFileInfo(info.absolutePath()).canonicalFilePath())
            continue;
        const auto leadsTo = [&real](const QString& File) {
            return QFileInfo(File).fileName() == real.fileName();
        };
        // Only the sets of the file the link leads to: the other projects of that folder are its own.
        const std::vector<MUnrepairedSet> there =
            RepairIn(real.absolutePath(), Steps, {leadsTo, leadsTo, true});
        if (const MUnrepairedSet* f = FirstWanted(there, leadsTo))
            throw EUnrepairedSet(*f);
    }
}

void RepairSetsOf(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps) {
    QStringList done;
    for (const MFileWrite& f : Set) {
        const QFileInfo info(f.Target);
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName().toCaseFolded();
        if (done.contains(base))
            continue;
        done << base;
        RepairSetOf(f.Target, Steps);
    }
}

QStringList SetRecordsIn(const QString& Folder) {
    QStringList records;
    for (const auto& [record, hidden] :
         HiddenIn(QFileInfo(Folder).absoluteFilePath(), {QStringLiteral("set")}))
        records << record;
    return records;
}

bool SetBeingWritten(const QString& Path) {
    const QFileInfo info(Path);
    for (const auto& [record, hidden] : HiddenIn(info.absolutePath(), {QStringLiteral("set")})) {
        if (!HiddenNameOf(hidden, info.fileName()) &&
            hidden.Target.compare(info.fileName(), Qt::CaseInsensitive) != 0)
            continue;
        const TFd fd(
            ::open(QFile::encodeName(record).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd.Valid() && ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return true;
    }
    return false;
}

std::vector<MRepairedSet> TakeRepairedSets() {
    TRepairedLog& log = RepairedLog();
    const QMutexLocker hold(&log.Lock);
    return std::exchange(log.Sets, {});
}
