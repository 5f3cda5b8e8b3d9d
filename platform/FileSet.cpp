#include "platform/FileSet.h"

#include "platform/Digest.h"
#include "platform/FileDigests.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

EUnrepairedSet::EUnrepairedSet(const MUnrepairedSet& ASet)
    : EReadError((ASet.Files.isEmpty() ? ASet.Record : ASet.Files.first()) + QStringLiteral(": ") +
                 ASet.Reason),
      Set(ASet) {}

EFileSetError::EFileSetError(const QString& AFile, const QString& AReason, bool AUnsafe)
    : EWriteError(AFile.isEmpty() ? AReason : AFile + QStringLiteral(": ") + AReason), File(AFile),
      Reason(AReason), Unsafe(AUnsafe) {}

namespace {
[[noreturn]] void SetFailed(const QString& File, const QString& Reason) {
    throw EFileSetError(File, Reason);
}

QString SystemError(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

// The buffer a file is read or copied through, a chunk at a time: left unfilled (every byte used is
// read into it first), and small enough for the allocator's pools, so that no call maps and unmaps
// a block of its own and takes the page faults of fresh memory.
constexpr std::size_t ChunkBytes = std::size_t(64) << 10;
std::unique_ptr<char[]> NewChunk() {
    return std::unique_ptr<char[]>(new char[ChunkBytes]);
}

// The name exists as something: a file, a folder, or a link, even one that leads nowhere.
bool NameExists(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() || info.isSymLink();
}

// ---- The seam of the steps.
struct THooks {
    TFileSetHook Hook;
    int Count = 0;
};
THooks& Hooks() {
    static THooks hooks;
    return hooks;
}

// The steps of one set written or one record repaired, counted for the hook.
struct TStepCount {
    bool Repair = false;
    int InSet = 0;
    int Record = 0;
    void operator()(const QString& What, const QString& File) {
        THooks& h = Hooks();
        ++InSet;
        if (h.Hook)
            h.Hook(MFileSetStep{++h.Count, InSet, Record, Repair, What, File});
    }
};

// ---- What a file is: its device, inode, size and modification time. The steps of a set move
// files by name (exchange, rename, link) and never write into one, so a file keeps these wherever
// it goes, and a file changed by hand does not.
struct TIdentity {
    bool Exists = false;
    bool Regular = false;
    quint64 Dev = 0, Ino = 0;
    qint64 Size = 0, Sec = 0, Nsec = 0;
    QByteArray Text() const {
        if (!Exists)
            return "-";
        return QByteArray::number(Dev) + ':' + QByteArray::number(Ino) + ':' + QByteArray::number(Size) +
               ':' + QByteArray::number(Sec) + ':' + QByteArray::number(Nsec);
    }
    static TIdentity Parse(const QByteArray& Text, bool& Ok) {
        TIdentity id;
        if (Text == "-")
            return id;
        const QList<QByteArray> parts = Text.split(':');
        Ok = Ok && parts.size() == 5;
        if (parts.size() != 5)
            return id;
        bool ok[5] = {};
        id.Dev = parts[0].toULongLong(&ok[0]);
        id.Ino = parts[1].toULongLong(&ok[1]);
        id.Size = parts[2].toLongLong(&ok[2]);
        id.Sec = parts[3].toLongLong(&ok[3]);
        id.Nsec = parts[4].toLongLong(&ok[4]);
        Ok = Ok && std::all_of(std::begin(ok), std::end(ok), [](bool B) { return B; });
        id.Exists = id.Regular = true;
        return id;
    }
};

TIdentity IdentityOf(const struct stat& St) {
    TIdentity id;
    id.Exists = true;
    id.Regular = S_ISREG(St.st_mode);
    id.Dev = quint64(St.st_dev);
    id.Ino = quint64(St.st_ino);
    id.Size = qint64(St.st_size);
    id.Sec = qint64(St.st_mtim.tv_sec);
    id.Nsec = qint64(St.st_mtim.tv_nsec);
    return id;
}

// The identity of what stands under Path (a link itself, not what it leads to).
TIdentity IdentityOf(const QString& Path) {
    struct stat st {};
    if (Path.isEmpty() || ::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return TIdentity();
    return IdentityOf(st);
}

bool Same(const TIdentity& A, const TIdentity& B) {
    return A.Exists && B.Exists && A.Regular && B.Regular && A.Dev == B.Dev && A.Ino == B.Ino &&
           A.Size == B.Size && A.Sec == B.Sec && A.Nsec == B.Nsec;
}

// The digest a record keeps of a file's bytes: SHA-256, in hex.
QByteArray DigestOf(const QByteArray& Bytes) {
    return Sha256Hex(Bytes);
}

// The digest of the bytes of the plain file under Path (a link is not followed); empty when it
// cannot be read whole. A file this process read or wrote, unchanged since, is not read again.
QByteArray DigestOfFile(const QString& Path) {
    const qint64 readFrom = FileClockNow();
    const TFd fd(::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (QByteArray known = KnownFileDigest(st); !known.isEmpty())
        return known;
    CountFileReading();
    TSha256 hash;
    const std::unique_ptr<char[]> buffer = NewChunk();
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.get(), ChunkBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.Add(buffer.get(), std::size_t(n));
    }
    QByteArray digest = hash.Hex();
    struct stat after {};
    if (::fstat(fd.Get(), &after) == 0 && FileDigestKey(after) == FileDigestKey(st))
        NoteReadDigest(st, readFrom, digest);
    return digest;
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

// One file of a set: where it goes, its bytes, and the temporary file that holds them first.
struct TPendingFile {
    QString Target; // the name the set uses
    QString Real;   // the file that is replaced: the target, or what a link to a file leads to
    QByteArray Bytes;
    QString Temporary;
    // Where the old file cannot be exchanged: its second name (a hard link or a copy), which holds
    // the old bytes until the whole set is in place.
    QString Kept;
    // Put in place: the old file exchanged with the temporary (whose name now holds the old bytes),
    // the new file renamed over the old one (kept), or the file made where there was none.
    bool Exchanged = false;
    bool Renamed = false;
    bool Created = false;
    // Whether an old file stood when the record was written, and the identities of the old file
    // and of the new bytes then.
    bool Existed = false;
    TIdentity Old, New;
    // The digests of the new bytes and of the old file (empty where none stood).
    QByteArray NewDigest, OldDigest;
    // The old file as the caller read it, where it did.
    std::optional<MReadFile> Read;
    // The name of its temporary, chosen free and named in the record before it is made.
    QString Planned;
    // The kept name is chosen for the record before it is made: made tells whether it was.
    bool KeptMade = false;
    // Held on the new temporary while the set is written: no repair takes it then.
    TFd Lock;
    // Held on the old file (and on its copy where it is kept as one) from before it is put aside:
    // under the temporary's or the kept name it holds the only old bytes, which no repair of the
    // folder may take for a temporary nobody needs while the set is written.
    TFd OldLock, KeptLock;
};

// Holds a shared lock on the file Path in Lock; none where the file cannot be opened or locked (the
// lock only keeps repairs off: a file system without locks goes without).
void HoldSharedLock(TFd& Lock, const QByteArray& Path) {
    Lock.Reset(::open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (Lock.Valid() && ::flock(Lock.Get(), LOCK_SH | LOCK_NB) != 0)
        Lock.Reset(-1);
}

// A free hidden name beside File's real file, ending in Ending, passed to Make until it does not
// answer EEXIST; gives Make's last answer, and the name in Name when Make made it. The name is the
// file's HiddenName with random digits, within the longest name the folder takes: it stays in the
// file's folder, so that it can be renamed into place in one step.
template <typename F>
int MakeBeside(const TPendingFile& File, const QString& Ending, QString& Name, F Make) {
    const QFileInfo info(File.Real);
    const QString folder = info.absolutePath();
    const qsizetype limit = NameLimit(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            folder + QLatin1Char('/') +
            HiddenName(info.fileName(), QRandomGenerator::global()->generate(), Ending, limit);
        const int error = Make(QFile::encodeName(name));
        if (error == 0)
            Name = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Creates a new hidden file beside the file the set replaces; returns its descriptor. The file's
// Temporary names it once it exists.
int CreateTemporary(TPendingFile& File) {
    int fd = -1;
    const auto make = [&](const QByteArray& Name) {
        fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno;
        // Locked before anything is written; a repair that took the file away between its making
        // and the lock (it found it unlocked) leaves it with no name: another name is taken then.
        File.Lock.Reset(::dup(fd));
        struct stat st {};
        if (!File.Lock.Valid() || ::flock(File.Lock.Get(), LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
            const int failed = errno;
            ::close(fd);
            (void)::unlink(Name.constData());
            return failed;
        }
        if (st.st_nlink == 0) {
            ::close(fd);
            File.Lock.Close();
            return EEXIST;
        }
        return 0;
    };
    // The name the record gave it, free when the record was made.
    const int error = make(QFile::encodeName(File.Planned));
    if (error == 0)
        File.Temporary = File.Planned;
    const QString folder = QFileInfo(File.Real).absolutePath();
    if (error == EEXIST)
        SetFailed(File.Target, QStringLiteral("no free temporary name in the folder %1").arg(folder));
    if (error != 0)
        SetFailed(
            File.Target,
            QStringLiteral("no file can be made in the folder %1 (%2)").arg(folder, SystemError(error)));
    return fd;
}

// A new file gets the permissions of the old file it replaces, when there is one.
void TakeOldPermissions(const TPendingFile& File) {
    struct stat old {};
    if (::stat(QFile::encodeName(File.Real).constData(), &old) == 0)
        (void)::chmod(QFile::encodeName(File.Temporary).constData(), old.st_mode & 07777);
}

// Removes the temporaries of a set when it ends: the new bytes of a set that was not put in place,
// or the old bytes of the files it exchanged or kept.
class TTemporaries {
public:
    explicit TTemporaries(std::vector<TPendingFile>& Files) : FFiles(Files) {}
    ~TTemporaries() {
        if (!Abandoned)
            Remove(nullptr);
    }
    // Removes them now, each a step when Count is given.
    void Remove(TStepCount* Count) {
        for (TPendingFile& f : FFiles) {
            for (QString* name : {&f.Temporary, &f.Kept}) {
                if (name->isEmpty() || (name == &f.Kept && !f.KeptMade))
                    continue;
                // Its inode may soon serve another file: its digest goes with it.
                if (struct stat st{}; ::lstat(QFile::encodeName(*name).constData(), &st) == 0)
                    ForgetFileDigest(st);
                if (QFile::remove(*name) && Count)
                    (*Count)(QStringLiteral("removed"), *name);
                name->clear();
            }
        }
    }
    // A crash cut the set: everything stays as it stands.
    bool Abandoned = false;

private:
    std::vector<TPendingFile>& FFiles;
};

// Keeps the old file of File under a second name: a hard link, else a copy. Raises EFileSetError
// (Unsafe) when neither can be made.
void KeepOld(TPendingFile& File, MFileSetSteps& Steps) {
    const QByteArray real = QFile::encodeName(File.Real), kept = QFile::encodeName(File.Kept);
    // The kept name was chosen free for the record; one taken since is never written over.
    const int link = Steps.Link(real, kept);
    const int copy = link == 0 || link == EEXIST ? link : Steps.Copy(real, kept);
    File.KeptMade = link == 0 || copy == 0;
    if (copy == 0)
        HoldSharedLock(File.KeptLock, kept);
    if (File.KeptMade)
        return;
    throw EFileSetError(File.Target,
                        QStringLiteral("its folder can neither exchange two files nor keep the old file "
                                       "(a second name: %1, a copy: %2)")
                            .arg(SystemError(link), SystemError(copy)),
                        true);
}

// Puts a written file where no file stood, refusing (EEXIST) to replace one made under its name
// meanwhile: in one step where the file system can, else by claiming the name with a new empty file
// (which fails where anything stands) and renaming the written file over that claim.
int PlaceNew(const QByteArray& Temporary, const QByteArray& Real, MFileSetSteps& Steps) {
    const int error = Steps.RenameNoReplace(Temporary, Real);
    if (!CannotExchange(error))
        return error;
    const int claim = ::open(Real.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    const int renamed = Steps.Rename(Temporary, Real);
    if (renamed != 0)
        (void)::unlink(Real.constData());
    return renamed;
}

// Puts a written file in place. An old file is exchanged with the temporary, so that its bytes stay
// under the temporary's name until the whole set is in place; where the file system cannot
// exchange, the old file is kept under a second name and the temporary renamed over it. Gives 0 or
// the system's error; raises when the old file can be neither exchanged nor kept.
int PutInPlace(TPendingFile& File, MFileSetSteps& Steps, TStepCount& Count) {
    const QByteArray temporary = QFile::encodeName(File.Temporary), real = QFile::encodeName(File.Real);
    // A file that stood when the record was written is replaced; one made since, under a name where
    // none stood, is left to its maker (PlaceNew refuses it).
    const bool old = File.Existed;
    if (old) {
        if (!File.OldLock.Valid())
            HoldSharedLock(File.OldLock, real);
        const int error = Steps.Exchange(temporary, real);
        if (error == 0) {
            File.Exchanged = true;
            return 0;
        }
        if (!CannotExchange(error))
            return error;
        KeepOld(File, Steps);
        Count(QStringLiteral("kept"), File.Kept);
    }
    if (const int error = old ? Steps.Rename(temporary, real) : PlaceNew(temporary, real, Steps); error != 0)
        return error;
    (old ? File.Renamed : File.Created) = true;
    File.Temporary.clear();
    return 0;
}

// Takes back the files put in place before a failure: the old bytes return under their names.
// Gives what could not be taken back: an old file that stays under its kept name.
QString TakeBack(std::vector<TPendingFile>& Files, MFileSetSteps& Steps) {
    QString left;
    for (TPendingFile& f : Files) {
        const QByteArray real = QFile::encodeName(f.Real);
        if (f.Exchanged) {
            if (const int error = Steps.Exchange(QFile::encodeName(f.Temporary), real); error != 0) {
                // The old bytes stay under the temporary's name rather than go with the temporaries.
                left += QStringLiteral("; the old file %1 cannot be put back (%2): its bytes are in %3")
                            .arg(f.Real, SystemError(error), f.Temporary);
                f.Temporary.clear();
            }
        } else if (f.Created) {
            (void)::unlink(real.constData());
        } else if (f.Renamed) {
            if (const int error = Steps.Rename(QFile::encodeName(f.Kept), real); error != 0)
                left += QStringLiteral("; the old file %1 cannot be put back (%2): its bytes are in %3")
                            .arg(f.Real, SystemError(error), f.Kept);
            f.Kept.clear();
        }
    }
    return left;
}

// Flushes the folder to the disk, through Steps where given.
void SyncFolder(const QString& Folder, MFileSetSteps* Steps = nullptr) {
    const TFd fd(::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return;
    if (Steps)
        (void)Steps->Flush(fd.Get(), Folder);
    else
        (void)::fsync(fd.Get());
}

void SyncFolders(const QStringList& Folders, MFileSetSteps* Steps = nullptr) {
    for (const QString& folder : Folders)
        SyncFolder(folder, Steps);
}

// ---- The record of a set being put in place.
//
// It is made and locked before the set's first temporary, and ended in a new file put in its place
// once every new file is whole and flushed (no step writes into a file already made but the record
// it starts, which only grows):
//   "kds-file-set 2"
//   for each temporary, named before it is made: "tmp", the file's name, the temporary's name, the
//     size and the digest of the bytes it is to hold
//   in the started record only, for each temporary once it is made and before any of its bytes is
//     written: "made", the temporary's name, its device and inode ("dev:ino")
//   in the ended record, for each file: whether an old file stood, the
//     identities of the new bytes and of the old file, their digests, the name the set uses, the
//     file it replaces, its temporary and the name its old file would be kept under
//   "end" and the digest of every line before it.
// Fields are parted by tabs. A record without its end line was cut before any file was put in
// place. The ended record begins with the started one's lines but its "made" lines, so that it
// reads as stations before those lines read it. Records of the first form ("kds-file-set 1", no
// temporary lines, no digests) are read too.

const QByteArray RecordHead = "kds-file-set 1";
const QByteArray RecordHead2 = "kds-file-set 2";

// The folders the steps of a set touch, each once.
QStringList FoldersOf(const std::vector<TPendingFile>& Files, const QString& RecordFolder) {
    QStringList folders{RecordFolder};
    for (const TPendingFile& f : Files)
        for (const QString& name : {f.Real, f.Temporary})
            if (const QString folder = QFileInfo(name).absolutePath();
                !name.isEmpty() && !folders.contains(folder))
                folders << folder;
    return folders;
}

// A name in a record: the file name alone in the record's folder, else the whole path; in the file
// system's encoding, percent-encoded so that no tab or line break of a name splits the record.
QByteArray RecordName(const QString& Path, const QString& Folder) {
    if (Path.isEmpty())
        return "-";
    const QFileInfo info(Path);
    const QString name = info.absolutePath() == Folder ? info.fileName() : info.absoluteFilePath();
    return QFile::encodeName(name).toPercentEncoding();
}

// The path a record's name stands for, in Path; false for a name no record of the station holds: a
// plain name that is "." or "..", or a path that is not whole (relative, or through "." or "..").
bool PathOfRecordName(const QByteArray& Name, const QString& Folder, QString& Path) {
    Path.clear();
    if (Name == "-")
        return true;
    const QString name = QFile::decodeName(QByteArray::fromPercentEncoding(Name));
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    if (!name.contains(QLatin1Char('/'))) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
        Path = Folder + QLatin1Char('/') + name;
        return true;
    }
    if (!name.startsWith(QLatin1Char('/')) || QDir::cleanPath(name) != name)
        return false;
    Path = name;
    return true;
}

// One file as its record names it.
struct TRecordEntry {
    bool Existed = false;
    TIdentity New, Old;
    QByteArray NewDigest, OldDigest; // empty in records of the first form
    QString Target, Real, Temporary, Kept;
};

// A temporary as the record names it when it is made: the file it is for, and the size and digest
// of the bytes it is to hold.
struct TRecordTemporary {
    QString Target, Temporary;
    qint64 Size = 0;
    QByteArray Digest;
    // Named again once it was made, by its device and inode: the file that is this save's own.
    bool Made = false;
    quint64 Dev = 0, Ino = 0;
};

// A record as read: whole (its end line checks), cut while it was written (no end line: no file of
// the set was touched yet, since the record is flushed before the first is put in place), damaged,
// or no record of the station's at all (a whole first line that is not its head).
struct TRecord {
    enum { Whole, Cut, Damaged, Foreign } State = Damaged;
    bool Digests = false; // of the second form: the files' digests are kept
    std::vector<TRecordEntry> Entries;
    std::vector<TRecordTemporary> Made;
};

bool IsDigest(const QByteArray& Field) {
    return Field.size() == 64 && std::all_of(Field.begin(), Field.end(), [](char C) {
               return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
           });
}

TRecord ParseRecord(const QByteArray& Bytes, const QString& Folder) {
    TRecord record;
    record.State = TRecord::Cut;
    qsizetype at = 0;
    bool head = false;
    while (at < Bytes.size()) {
        const qsizetype end = Bytes.indexOf('\n', at);
        if (end < 0)
            break; // a line cut while written
        const QByteArray line = Bytes.mid(at, end - at);
        const QList<QByteArray> fields = line.split('\t');
        if (!head) {
            if (line != RecordHead && line != RecordHead2) {
                TRecord foreign;
                foreign.State = TRecord::Foreign;
                return foreign;
            }
            record.Digests = line == RecordHead2;
            head = true;
        } else if (line.startsWith("end\t")) {
            if (line.mid(4) != DigestOf(Bytes.left(at)) || end + 1 != Bytes.size())
                return TRecord();
            record.State = TRecord::Whole;
            return record;
        } else if (record.Digests && fields.size() == 5 && fields[0] == "tmp") {
            TRecordTemporary t;
            bool ok = false;
            t.Size = fields[3].toLongLong(&ok);
            t.Digest = fields[4];
            if (!ok || t.Size < 0 || !IsDigest(t.Digest) || !PathOfRecordName(fields[1], Folder, t.Target) ||
                !PathOfRecordName(fields[2], Folder, t.Temporary) || t.Target.isEmpty() ||
                t.Temporary.isEmpty())
                return TRecord();
            record.Made.push_back(t);
        } else if (record.Digests && fields.size() == 3 && fields[0] == "made") {
            // A temporary named before it was made, named again once made (only a record without its
            // end holds these: the ended one begins with the record's other lines).
            QString temporary;
            const QList<QByteArray> id = fields[2].split(':');
            bool okDev = false, okIno = false;
            const auto t =
                std::find_if(record.Made.begin(), record.Made.end(), [&](const TRecordTemporary& T) {
                    return PathOfRecordName(fields[1], Folder, temporary) && T.Temporary == temporary;
                });
            if (t == record.Made.end() || id.size() != 2)
                return TRecord();
            t->Dev = id[0].toULongLong(&okDev);
            t->Ino = id[1].toULongLong(&okIno);
            if (!okDev || !okIno)
                return TRecord();
            t->Made = true;
        } else {
            const int n = record.Digests ? 9 : 7;
            bool ok = fields.size() == n && (fields[0] == "0" || fields[0] == "1");
            if (!ok)
                return TRecord();
            TRecordEntry e;
            e.Existed = fields[0] == "1";
            e.New = TIdentity::Parse(fields[1], ok);
            e.Old = TIdentity::Parse(fields[2], ok);
            if (record.Digests) {
                e.NewDigest = fields[3];
                e.OldDigest = fields[4] == "-" ? QByteArray() : fields[4];
                ok = ok && IsDigest(e.NewDigest) && (e.OldDigest.isEmpty() || IsDigest(e.OldDigest)) &&
                     e.OldDigest.isEmpty() == !e.Old.Exists;
            }
            const qsizetype names = n - 4;
            ok = ok && PathOfRecordName(fields[names], Folder, e.Target) &&
                 PathOfRecordName(fields[names + 1], Folder, e.Real) &&
                 PathOfRecordName(fields[names + 2], Folder, e.Temporary) &&
                 PathOfRecordName(fields[names + 3], Folder, e.Kept);
            if (!ok || !e.New.Exists || e.Target.isEmpty() || e.Real.isEmpty() || e.Temporary.isEmpty())
                return TRecord();
            record.Entries.push_back(e);
        }
        at = end + 1;
    }
    return record;
}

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

// The record of a set being put in place, held locked while the set is written.
struct TSetRecord {
    QString Path;
    QString Folder;
    TFd Fd;
    // Its head and the lines naming its temporaries before they are made: the ended record begins
    // with them. The lines naming each temporary once made follow them in the record's file only.
    QByteArray Bytes;
    bool Unwritable = false; // a line could not be written: no more are added
    // Removed once the set is whole (in place, or taken back whole).
    bool Remove = false;
    TSetRecord() = default;
    TSetRecord(const TSetRecord&) = delete;
    TSetRecord& operator=(const TSetRecord&) = delete;
    // A set refused before its first file was put in place.
    ~TSetRecord() {
        if (Remove && !Path.isEmpty())
            (void)::unlink(QFile::encodeName(Path).constData());
    }
};

// Makes a new hidden record file beside First, locked (flock); gives its name in Path. Raises
// EFileSetError (File: the set's first file) when none can be made.
TFd MakeRecordFile(const QString& Folder, const QString& First, const QString& File, QString& Path) {
    const qsizetype limit = NameLimit(Folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = Folder + QLatin1Char('/') +
                             HiddenName(QFileInfo(First).fileName(), QRandomGenerator::global()->generate(),
                                        QStringLiteral("set"), limit);
        const QByteArray native = QFile::encodeName(name);
        TFd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.Valid()) {
            if (errno == EEXIST)
                continue;
            SetFailed(
                File,
                QStringLiteral("no file can be made in the folder %1 (%2)").arg(Folder, SystemError(errno)));
        }
        struct stat st {};
        if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &st) != 0) {
            const int error = errno;
            (void)::unlink(native.constData());
            SetFailed(File, SystemError(error));
        }
        if (st.st_nlink == 0) // taken by a repair that found it empty before the lock
            continue;
        Path = name;
        return fd;
    }
    SetFailed(File, QStringLiteral("no free name for the record in %1").arg(Folder));
}

// Writes Bytes whole to Fd; 0 or the system's error.
int WriteWhole(int Fd, const QByteArray& Bytes) {
    for (qsizetype done = 0; done < Bytes.size();) {
        const ssize_t n = ::write(Fd, Bytes.constData() + done, std::size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

// The line naming File's temporary before it is made, with the size and digest of its new bytes.
QByteArray TemporaryLine(const TPendingFile& File, const QString& Folder) {
    return "tmp\t" + RecordName(File.Target, Folder) + '\t' + RecordName(File.Planned, Folder) + '\t' +
           QByteArray::number(File.New.Size) + '\t' + File.NewDigest + '\n';
}

// Makes and locks the record of Files beside the set's first name before its first temporary,
// naming every temporary (its name chosen free now) with the size and digest of its new bytes: a
// set cut before its record is whole takes away only what its record names. The record is written
// once: no step of the set writes into it after (it is ended in a new file put in its place).
// Raises EFileSetError when it cannot be made: nothing of the set is written yet.
void OpenRecord(TSetRecord& Record, std::vector<TPendingFile>& Files) {
    const QString first = Files.front().Target;
    Record.Folder = QFileInfo(first).absolutePath();
    for (TPendingFile& f : Files)
        (void)MakeBeside(f, QStringLiteral("tmp"), f.Planned, [](const QByteArray& Name) {
            return NameExists(QFile::decodeName(Name)) ? EEXIST : 0;
        });
    TFd fd = MakeRecordFile(Record.Folder, first, first, Record.Path);
    Record.Fd.Reset(::dup(fd.Get())); // the lock goes with the open file, shared by both
    // From here on the record is the set's: it goes with the temporaries whatever happens.
    Record.Remove = true;
    Record.Bytes = RecordHead2 + '\n';
    for (const TPendingFile& f : Files)
        Record.Bytes += TemporaryLine(f, Record.Folder);
    if (const int error = WriteWhole(Record.Fd.Get(), Record.Bytes); error != 0)
        SetFailed(
            first,
            QStringLiteral("its record %1 cannot be written (%2)").arg(Record.Path, SystemError(error)));
}

// The size and digest of a file's new bytes, before its record is made: of its bytes (made by the
// caller as it made them, or here), or of the file that holds them (read once), which is held from
// now on so that no sweep of the folder takes it.
void KnowNewBytes(TPendingFile& File, bool FromSource, const QByteArray& Digest) {
    if (!FromSource) {
        File.New.Size = File.Bytes.size();
        File.NewDigest = Digest.isEmpty() ? DigestOf(File.Bytes) : Digest;
        return;
    }
    File.New = IdentityOf(File.Temporary);
    if (!File.New.Regular)
        SetFailed(File.Target, QStringLiteral("its bytes are not in a plain file"));
    HoldSharedLock(File.Lock, QFile::encodeName(File.Temporary));
    File.NewDigest = DigestOfFile(File.Temporary);
    if (File.NewDigest.isEmpty())
        SetFailed(File.Target, QStringLiteral("its bytes cannot be read from %1").arg(File.Temporary));
}

// Names File's temporary in its record once it is made and locked, by its device and inode, before
// any of its bytes is written: a record cut before its end knows that file, whole or not, for its
// own, on every file system; a file that stood under the name before is not it.
void NoteMade(TSetRecord& Record, const TPendingFile& File) {
    struct stat st {};
    if (Record.Unwritable || ::fstat(File.Lock.Get(), &st) != 0)
        return;
    const QByteArray line = "made\t" + RecordName(File.Temporary, Record.Folder) + '\t' +
                            QByteArray::number(quint64(st.st_dev)) + ':' +
                            QByteArray::number(quint64(st.st_ino)) + '\n';
    Record.Unwritable = WriteWhole(Record.Fd.Get(), line) != 0;
}

// Writes a file's bytes to its new temporary, under the name the record gave it.
void WriteTemporary(TPendingFile& File, TSetRecord& Record, MFileSetSteps& Steps, TStepCount& Count) {
    const int fd = CreateTemporary(File);
    NoteMade(Record, File);
    TakeOldPermissions(File);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        SetFailed(File.Target, file.errorString());
    }
    Count(QStringLiteral("made"), File.Temporary);
    try {
        Steps.WriteAndFlush(file, File.Bytes);
    } catch (const Exception& e) {
        SetFailed(File.Target, e.Message());
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        SetFailed(File.Target, file.errorString());
    struct stat st {};
    if (::fstat(File.Lock.Get(), &st) != 0)
        SetFailed(File.Target, SystemError(errno));
    File.New = IdentityOf(st);
    Count(QStringLiteral("written"), File.Temporary);
}

// Moves a file that already holds a file's new bytes (MFileWrite::Source) to the temporary the
// record names beside the file it replaces.
void MoveSource(TPendingFile& File) {
    const QByteArray source = QFile::encodeName(File.Temporary), name = QFile::encodeName(File.Planned);
    int error = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
    if (CannotExchange(error)) {
        error = ::link(source.constData(), name.constData()) == 0 ? 0 : errno;
        if (error == 0)
            (void)::unlink(source.constData());
    }
    if (error != 0)
        SetFailed(File.Target, QStringLiteral("its bytes cannot be moved beside it from %1 (%2)")
                                   .arg(File.Temporary, SystemError(error)));
    File.Temporary = File.Planned;
}

// Ends the record of Files (the old files as they stand, and the names they would be kept under):
// the whole record is written to a new file, flushed, and put in the place of the first one, then
// the folders the set touches are flushed. Raises EFileSetError when it cannot be written: nothing
// of the set is in place yet.
void FinishRecord(TSetRecord& Record, std::vector<TPendingFile>& Files, const QStringList& Folders,
                  MFileSetSteps& Steps) {
    for (TPendingFile& f : Files) {
        f.Existed = NameExists(f.Real);
        f.Old = f.Existed ? IdentityOf(f.Real) : TIdentity();
        if (f.Old.Regular && f.Read && f.Read->Identity == f.Old.Text() && !f.Read->Digest.isEmpty())
            f.OldDigest = f.Read->Digest; // read by the caller, and the same file still
        else
            f.OldDigest = f.Old.Regular ? DigestOfFile(f.Real) : QByteArray();
        if (f.Old.Regular && f.OldDigest.isEmpty())
            SetFailed(f.Target, QStringLiteral("the file it replaces cannot be read"));
        if (f.Existed) {
            // The name the old file is kept under where the folder cannot exchange, chosen now.
            (void)MakeBeside(f, QStringLiteral("old"), f.Kept, [](const QByteArray& Name) {
                return NameExists(QFile::decodeName(Name)) ? EEXIST : 0;
            });
        }
    }
    QByteArray bytes = Record.Bytes;
    for (const TPendingFile& f : Files)
        bytes += QByteArray(f.Existed ? "1" : "0") + '\t' + f.New.Text() + '\t' + f.Old.Text() + '\t' +
                 f.NewDigest + '\t' + (f.OldDigest.isEmpty() ? QByteArray("-") : f.OldDigest) + '\t' +
                 RecordName(f.Target, Record.Folder) + '\t' + RecordName(f.Real, Record.Folder) + '\t' +
                 RecordName(f.Temporary, Record.Folder) + '\t' + RecordName(f.Kept, Record.Folder) + '\n';
    bytes += "end\t" + DigestOf(bytes) + '\n';
    const QString first = Files.front().Target;
    QString path;
    TFd fd = MakeRecordFile(Record.Folder, first, first, path);
    const QByteArray native = QFile::encodeName(path);
    int error = WriteWhole(fd.Get(), bytes);
    if (error == 0)
        error = Steps.Flush(fd.Get(), Record.Path); // the record that goes in its place
    if (error == 0 && ::rename(native.constData(), QFile::encodeName(Record.Path).constData()) != 0)
        error = errno;
    if (error != 0) {
        (void)::unlink(native.constData());
        SetFailed(Record.Path, SystemError(error));
    }
    Record.Fd.Reset(::dup(fd.Get()));
    Record.Bytes = bytes;
    SyncFolders(Folders, &Steps);
}

// Removes the record of a set that is whole, the folders flushed first so that no step of the set
// comes after its record's end on the disk.
void RemoveRecord(TSetRecord& Record, const QStringList& Folders, TStepCount& Count) {
    if (!Record.Remove || Record.Path.isEmpty())
        return;
    SyncFolders(Folders);
    if (::unlink(QFile::encodeName(Record.Path).constData()) == 0) {
        SyncFolder(Record.Folder);
        Count(QStringLiteral("done"), Record.Path);
    }
    Record.Remove = false;
}
} // namespace

void MFileSetSteps::WriteAndFlush(QFile& File, const QByteArray& Bytes) {
    if (File.write(Bytes) != Bytes.size() || !File.flush())
        throw EWriteError(File.errorString());
    if (::fdatasync(File.handle()) != 0)
        throw EWriteError(SystemError(errno));
}

int MFileSetSteps::Exchange(const QByteArray& From, const QByteArray& To) {
    return ::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_EXCHANGE) == 0 ? 0
                                                                                                   : errno;
}

int MFileSetSteps::Rename(const QByteArray& From, const QByteArray& To) {
    return std::rename(From.constData(), To.constData()) == 0 ? 0 : errno;
}

int MFileSetSteps::RenameNoReplace(const QByteArray& From, const QByteArray& To) {
    return ::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0 ? 0
                                                                                                    : errno;
}

int MFileSetSteps::Link(const QByteArray& Existing, const QByteArray& New) {
    return ::link(Existing.constData(), New.constData()) == 0 ? 0 : errno;
}

int MFileSetSteps::Copy(const QByteArray& Existing, const QByteArray& New) {
    struct stat st {};
    errno = 0;
    const TFd from(OpenPlainFile(Existing.constData(), st));
    if (!from.Valid())
        return errno != 0 ? errno : EINVAL;
    TFd to(::open(New.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (!to.Valid())
        return errno;
    int error = 0;
    const std::unique_ptr<char[]> buffer = NewChunk();
    while (error == 0) {
        const ssize_t n = ::read(from.Get(), buffer.get(), ChunkBytes);
        if (n == 0)
            break;
        if (n < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(to.Get(), buffer.get() + done, std::size_t(n - done));
            if (w >= 0)
                done += w;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && ::fdatasync(to.Get()) != 0)
        error = errno;
    if (!to.Close() && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0)
        (void)::unlink(New.constData());
    return error;
}

QString MFileSetSteps::MoveFile(const QString& From, const QString& To) {
    QFile f(From);
    return f.rename(To) ? QString() : f.errorString();
}

QString MFileSetSteps::RemoveFile(const QString& Path) {
    QFile f(Path);
    return f.remove() ? QString() : f.errorString();
}

int MFileSetSteps::CanWrite(const QString& Folder) {
    const QByteArray native = QFile::encodeName(Folder);
    struct statvfs fs {};
    if (::statvfs(native.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        return EROFS;
    return ::access(native.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool FolderCannotBeWritten(const QString& Folder, MFileSetSteps* Steps) {
    MFileSetSteps plain;
    const int error = (Steps ? Steps : &plain)->CanWrite(Folder);
    return error == EROFS || error == EACCES || error == EPERM;
}

int MFileSetSteps::Flush(int Fd, const QString&) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        return errno;
    return (S_ISDIR(st.st_mode) ? ::fsync(Fd) : ::fdatasync(Fd)) == 0 ? 0 : errno;
}

std::optional<MMoveFailure> MoveFiles(const std::vector<MFileMove>& Moves, MMoveStep Step,
                                      MFileSetSteps* Steps) {
    MFileSetSteps plain;
    MFileSetSteps& steps = Steps ? *Steps : plain;
    // Gives the system's error (0 where the step gives none) and the reason; both empty when done.
    const auto move = [&](const QByteArray& From, const QByteArray& To) -> std::pair<int, QString> {
        if (Step == MMoveStep::MoveFile)
            return {0, steps.MoveFile(QFile::decodeName(From), QFile::decodeName(To))};
        const int error = steps.Rename(From, To);
        return {error, error != 0 ? SystemError(error) : QString()};
    };
    for (std::size_t i = 0; i < Moves.size(); ++i) {
        auto [error, reason] = move(Moves[i].From, Moves[i].To);
        if (error == 0 && reason.isEmpty())
            continue;
        MMoveFailure failure{i, error, std::move(reason), {}};
        for (std::size_t j = i; j-- > 0;) {
            const auto [backError, backReason] = move(Moves[j].To, Moves[j].From);
            if (backError != 0 || !backReason.isEmpty())
                failure.NotBack.insert(failure.NotBack.begin(), j);
        }
        return failure;
    }
    return std::nullopt;
}

QString FileSetTarget(const QString& Target) {
    const QFileInfo info(Target);
    if (info.isSymLink()) {
        if (!info.exists())
            SetFailed(Target, QStringLiteral("it is a link to nothing"));
        const QString real = info.canonicalFilePath();
        if (!QFileInfo(real).isFile())
            SetFailed(Target, QStringLiteral("it is a link to something that is not a file"));
        // The set writes a file of the kind its name says: through a link, only into a file of that
        // same kind (a designer's notes, or another project's file of another kind, is never
        // replaced by it).
        if (!OfOneSetKind(info.fileName(), QFileInfo(real).fileName())) {
            EFileSetError error(Target,
                                QStringLiteral("it is a link to (%1), a file of another kind than the "
                                               "one saved under this name: nothing is written "
                                               "through the link")
                                    .arg(real));
            error.LinkTarget = real;
            throw error;
        }
        return real;
    }
    if (info.isDir())
        SetFailed(Target, QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        SetFailed(Target, QStringLiteral("it is not a plain file"));
    return Target;
}

namespace {
// The old files of a set read and digested on a thread of their own while the new ones are written
// and flushed, the slowest steps of a save: their record takes each digest while the old file is
// still the one read (FileHoldsBytes tells), and reads the file itself otherwise.
class TOldReads {
public:
    explicit TOldReads(const std::vector<TPendingFile>& Files) : FRead(Files.size()) {
        std::vector<std::pair<std::size_t, QString>> wanted;
        for (std::size_t i = 0; i < Files.size(); ++i) {
            struct stat old {};
            // A file this process read or wrote, unchanged since, is known without a reading.
            if (!Files[i].Read && ::lstat(QFile::encodeName(Files[i].Real).constData(), &old) == 0 &&
                S_ISREG(old.st_mode) && KnownFileDigest(old).isEmpty())
                wanted.emplace_back(i, Files[i].Real);
        }
        if (wanted.empty())
            return;
        try {
            FThread = std::thread([this, wanted = std::move(wanted)] {
                for (const auto& [i, path] : wanted) {
                    try {
                        (void)FileHoldsBytes(path, QByteArrayView(), FRead[i]);
                    } catch (...) {
                        FRead[i].reset(); // read again by the record
                    }
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the record reads the old files itself.
        }
    }
    ~TOldReads() { Wait(); }
    TOldReads(const TOldReads&) = delete;
    TOldReads& operator=(const TOldReads&) = delete;
    // Gives the files what was read of their old files.
    void Into(std::vector<TPendingFile>& Files) {
        Wait();
        for (std::size_t i = 0; i < Files.size(); ++i)
            if (!Files[i].Read && FRead[i])
                Files[i].Read = FRead[i];
    }

private:
    void Wait() {
        if (FThread.joinable())
            FThread.join();
    }
    std::vector<std::optional<MReadFile>> FRead;
    std::thread FThread;
};

// Makes whole the sets a crash cut that name a file of Set, before Set touches them: a record left
// naming them would otherwise outlive Set and find neither its new files nor its old ones. Raises
// EFileSetError (Unrepaired) for the first that can be made whole neither way.
void RepairBeforeWrite(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps) {
    try {
        RepairSetsOf(Set, Steps);
    } catch (const EUnrepairedSet& e) {
        EFileSetError error(e.Set.Files.isEmpty() ? e.Set.Record : e.Set.Files.join(QStringLiteral(", ")),
                            QStringLiteral("an earlier save of these files was cut by a crash and can "
                                           "be made whole neither way (%1)")
                                .arg(e.Set.Reason));
        error.Unrepaired = e.Set;
        throw error;
    }
}
} // namespace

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

void WriteFileSet(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps) {
    if (Set.empty())
        return;
    std::vector<TPendingFile> files(Set.size());
    // Declared before the temporaries: the record goes after them, once they are gone.
    TSetRecord record;
    TTemporaries temporaries(files);
    TStepCount count;
    QStringList folders;
    const auto finish = [&] {
        SyncFolders(folders);
        temporaries.Remove(&count);
        RemoveRecord(record, folders, count);
    };
    try {
        // The source files are the set's from the start: they go on every path.
        for (std::size_t i = 0; i < Set.size(); ++i)
            files[i].Temporary = Set[i].Source;
        for (std::size_t i = 0; i < Set.size(); ++i) {
            files[i].Target = Set[i].Target;
            files[i].Real = FileSetTarget(Set[i].Target);
            files[i].Read = Set[i].Read;
            if (Set[i].Source.isEmpty())
                files[i].Bytes = Set[i].Bytes;
        }
        RepairBeforeWrite(Set, Steps);
        TOldReads oldReads(files);
        MFileSetSteps plain;
        MFileSetSteps& steps = Steps ? *Steps : plain;
        for (std::size_t i = 0; i < Set.size(); ++i)
            KnowNewBytes(files[i], !Set[i].Source.isEmpty(), Set[i].Digest);
        OpenRecord(record, files);
        for (std::size_t i = 0; i < Set.size(); ++i) {
            if (Set[i].Source.isEmpty()) {
                WriteTemporary(files[i], record, steps, count);
            } else {
                MoveSource(files[i]);
                TakeOldPermissions(files[i]);
            }
        }
        folders = FoldersOf(files, QFileInfo(files.front().Target).absolutePath());
        oldReads.Into(files);
        FinishRecord(record, files, folders, steps);
        count.Record = count.InSet + 1;
        count(QStringLiteral("record"), record.Path);
        for (TPendingFile& f : files) {
            int error = 0;
            try {
                error = PutInPlace(f, steps, count);
                if (error == 0)
                    count(QStringLiteral("put"), f.Real);
            } catch (const EFileSetError& e) {
                const QString left = TakeBack(files, steps);
                // A set not taken back whole keeps its record: the next open makes it whole.
                record.Remove = left.isEmpty();
                finish();
                throw EFileSetError(e.File, e.Reason + left, e.Unsafe);
            }
            if (error != 0) {
                const QString left = TakeBack(files, steps);
                record.Remove = left.isEmpty();
                finish();
                if (error != EEXIST)
                    SetFailed(f.Target, SystemError(error) + left);
                EFileSetError taken(
                    f.Target, QStringLiteral("a file of this name was made while the set was written; it "
                                             "was left as it is") +
                                  left);
                taken.Taken = true;
                throw taken;
            }
        }
        finish();
        // The files put in place are known by their bytes' digests while they stand as written (their
        // inodes' times as the last step left them).
        for (const TPendingFile& f : files)
            if (struct stat st{}; f.Lock.Valid() && ::fstat(f.Lock.Get(), &st) == 0 && st.st_nlink > 0)
                NoteFileDigest(st, f.NewDigest);
    } catch (const EFileSetCrash&) {
        // Cut as a crash cuts it: nothing is taken back or removed; the locks go with the
        // descriptors, as they go when a process ends.
        temporaries.Abandoned = true;
        record.Remove = false;
        throw;
    }
}

bool FileHoldsBytes(const QString& Path, QByteArrayView Bytes, std::optional<MReadFile>& Read,
                    const QByteArray& Digest) {
    Read.reset();
    const qint64 readFrom = FileClockNow();
    const TFd fd(::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat before {};
    if (!fd.Valid() || ::fstat(fd.Get(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    const qint64 size = qint64(before.st_size);
    // A file this process read or wrote, unchanged since, is known by its digest: it holds Bytes
    // when the digests are the same, and is not read.
    const QByteArray identity = IdentityOf(before).Text();
    if (const QByteArray known = KnownFileDigest(before);
        !known.isEmpty() && (!Digest.isEmpty() || size != Bytes.size())) {
        if (size == Bytes.size() && known == Digest)
            return true;
        Read = MReadFile{identity, known};
        return false;
    }
    CountFileReading();
    // Compared while the file's bytes match Bytes; from the first that does not (or at once, for a
    // file of another size), digested: the bytes before are Bytes' own, digested from memory.
    bool same = size == Bytes.size();
    TSha256 digest;
    const std::unique_ptr<char[]> buffer = NewChunk();
    qint64 at = 0;
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.get(), ChunkBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (same && (at + n > size || std::memcmp(buffer.get(), Bytes.data() + at, std::size_t(n)) != 0)) {
            same = false;
            digest.Add(Bytes.data(), std::size_t(at));
        }
        if (!same)
            digest.Add(buffer.get(), std::size_t(n));
        at += n;
    }
    struct stat after {};
    if (::fstat(fd.Get(), &after) != 0 || at != size)
        return false;
    if (FileDigestKey(after) != FileDigestKey(before))
        return false; // changed while it was read: neither answer holds
    if (same) {
        NoteReadDigest(before, readFrom, Digest);
        return true;
    }
    Read = MReadFile{identity, digest.Hex()};
    NoteReadDigest(before, readFrom, Read->Digest);
    return false;
}

qsizetype NameLimit(const QString& Folder) {
    const long limit = ::pathconf(QFile::encodeName(Folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

QString NameWithin(const QString& Name, qsizetype Bytes) {
    const QByteArray whole = QFile::encodeName(Name);
    if (whole.size() <= Bytes)
        return Name;
    const QString hash = QString::fromLatin1(Sha256Hex(whole).left(8));
    // The extension stays when it is short and leaves room for the hash: it tells the kind of file.
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? Name.mid(dot) : QString();
    const qsizetype extensionBytes = QFile::encodeName(extension).size();
    if (extensionBytes > 16 || 1 + hash.size() + extensionBytes > Bytes)
        extension.clear();
    const QString stem = extension.isEmpty() ? Name : Name.left(dot);
    qsizetype room = Bytes - 1 - hash.size() - QFile::encodeName(extension).size();
    if (room < 0)
        return hash.left(std::max<qsizetype>(Bytes, 1));
    // As much of the stem as fits, never half a character (a surrogate pair, or a letter that takes
    // several bytes in the file system's encoding).
    qsizetype end = 0;
    while (end < stem.size()) {
        const qsizetype next = end + (stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1);
        const qsizetype bytes = QFile::encodeName(stem.mid(end, next - end)).size();
        if (bytes > room)
            break;
        room -= bytes;
        end = next;
    }
    return stem.left(end) + QLatin1Char('~') + hash + extension;
}

bool CannotExchange(int Error) {
    return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP;
}

// ---- The station's hidden names.

QString HiddenName(const QString& FileName, quint32 Tag, const QString& Ending, qsizetype Limit) {
    const qsizetype around = 1 + 1 + 8 + 1 + QFile::encodeName(Ending).size();
    // Put together piece by piece: a name may hold "%1" and the like.
    return QLatin1Char('.') + NameWithin(FileName, Limit - around) + QLatin1Char('.') +
           QStringLiteral("%1").arg(Tag, 8, 16, QLatin1Char('0')) + QLatin1Char('.') + Ending;
}

std::optional<MHiddenName> ParseHiddenName(const QString& FileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.([0-9a-f]{8})\\.(tmp|old|set)$"));
    const QRegularExpressionMatch m = pattern.match(FileName);
    if (!m.hasMatch() || m.captured(1).contains(QLatin1Char('/')))
        return std::nullopt;
    return MHiddenName{m.captured(1), m.captured(2), m.captured(3)};
}

bool HiddenNameOf(const MHiddenName& Hidden, const QString& FileName) {
    if (Hidden.Target == FileName)
        return true;
    // Shortened within a limit that a character of several bytes may have left up to 3 bytes short.
    const qsizetype bytes = QFile::encodeName(Hidden.Target).size();
    for (qsizetype more = 0; more <= 3; ++more)
        if (QFile::encodeName(FileName).size() > bytes + more &&
            NameWithin(FileName, bytes + more) == Hidden.Target)
            return true;
    return false;
}

namespace {
struct TSetKinds {
    QMutex Lock;
    QStringList Kinds; // case-folded
};
TSetKinds& SetKinds() {
    static TSetKinds kinds;
    return kinds;
}
} // namespace

void DeclareSetKinds(const QStringList& Kinds) {
    TSetKinds& k = SetKinds();
    const QMutexLocker hold(&k.Lock);
    for (const QString& kind : Kinds)
        if (!kind.isEmpty() && !k.Kinds.contains(kind.toCaseFolded()))
            k.Kinds << kind.toCaseFolded();
}

namespace {
// Whether the declared kind Kind (case-folded, its spellings joined by "|") takes the case-folded
// file name Name.
bool KindTakes(const QString& Kind, const QString& Name) {
    const QStringList spellings = Kind.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return std::any_of(spellings.begin(), spellings.end(), [&Name](const QString& K) {
        return K.startsWith(QLatin1Char('.')) ? Name.endsWith(K) && Name.size() > K.size() : Name == K;
    });
}
} // namespace

bool IsSetKind(const QString& FileName) {
    const QString name = FileName.toCaseFolded();
    TSetKinds& k = SetKinds();
    const QMutexLocker hold(&k.Lock);
    return std::any_of(k.Kinds.begin(), k.Kinds.end(),
                       [&](const QString& Kind) { return KindTakes(Kind, name); });
}

bool OfOneSetKind(const QString& A, const QString& B) {
    const QString a = A.toCaseFolded(), b = B.toCaseFolded();
    TSetKinds& k = SetKinds();
    const QMutexLocker hold(&k.Lock);
    return std::any_of(k.Kinds.begin(), k.Kinds.end(),
                       [&](const QString& Kind) { return KindTakes(Kind, a) && KindTakes(Kind, b); });
}

// ---- Sets cut by a crash.

namespace {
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

void SetFileSetHook(TFileSetHook Hook) {
    Hooks().Hook = std::move(Hook);
    Hooks().Count = 0;
}

void ArmFileSetCrashFromEnvironment() {
    const QByteArray at = qgetenv("KDS_FILESET_CRASH_AT");
    const QByteArray log = qgetenv("KDS_FILESET_STEPS");
    if (at.isEmpty() && log.isEmpty())
        return;
    const int k = at.toInt();
    SetFileSetHook([k, log](const MFileSetStep& Step) {
        if (!log.isEmpty()) {
            const QByteArray line = QStringLiteral("%1 %2 %3 %4 %5\n")
                                        .arg(Step.Number)
                                        .arg(Step.InSet)
                                        .arg(Step.Record)
                                        .arg(Step.What, Step.File)
                                        .toUtf8();
            const TFd fd(::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
            if (fd.Valid())
                (void)!::write(fd.Get(), line.constData(), std::size_t(line.size()));
        }
        if (k > 0 && Step.Number == k)
            ::raise(SIGKILL);
    });
}
