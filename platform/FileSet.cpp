#include "platform/FileSet.h"

#include "platform/PlainFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
// answer EEXIST; gives Make's last answer, and the name in Name when Make made it. The name is
// "." + the file's name + "." + 8 random hex digits + "." + Ending, the file's name shortened
// (NameWithin) where the whole would pass the longest name the folder takes: it stays in the
// file's folder, so that it can be renamed into place in one step.
template <typename F>
int MakeBeside(const TPendingFile& File, const QString& Ending, QString& Name, F Make) {
    const QFileInfo info(File.Real);
    const QString folder = info.absolutePath();
    const qsizetype around = 1 + 1 + 8 + 1 + Ending.toUtf8().size();
    const QString base = NameWithin(info.fileName(), NameLimit(folder) - around);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.%4")
                                 .arg(folder, base)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(Ending);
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
    const int error = MakeBeside(File, QStringLiteral("tmp"), File.Temporary, [&](const QByteArray& Name) {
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
    });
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

void SyncFolder(const QString& Folder) {
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Writes a file's bytes to its new temporary.
void WriteTemporary(TPendingFile& File, MFileSetSteps& Steps, TStepCount& Count) {
    const int fd = CreateTemporary(File);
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

// ---- The record of a set being put in place.

const QByteArray RecordHead = "kds-file-set 1";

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

void SyncFolders(const QStringList& Folders) {
    for (const QString& folder : Folders)
        SyncFolder(folder);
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

QString PathOfRecordName(const QByteArray& Name, const QString& Folder) {
    if (Name == "-")
        return QString();
    const QString name = QFile::decodeName(QByteArray::fromPercentEncoding(Name));
    return name.contains(QLatin1Char('/')) ? name : Folder + QLatin1Char('/') + name;
}

// One file as its record names it.
struct TRecordEntry {
    bool Existed = false;
    TIdentity New, Old;
    QString Target, Real, Temporary, Kept;
};

QByteArray RecordBytes(const std::vector<TPendingFile>& Files, const QString& Folder) {
    QByteArray bytes = RecordHead + '\n';
    for (const TPendingFile& f : Files)
        bytes += QByteArray(f.Existed ? "1" : "0") + '\t' + f.New.Text() + '\t' + f.Old.Text() + '\t' +
                 RecordName(f.Target, Folder) + '\t' + RecordName(f.Real, Folder) + '\t' +
                 RecordName(f.Temporary, Folder) + '\t' + RecordName(f.Kept, Folder) + '\n';
    return bytes + "end\t" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
}

// A record as read: whole (its end line checks), cut while it was written (no end line: no file of
// the set was touched yet, since the record is flushed before the first is put in place), or damaged.
struct TRecord {
    enum { Whole, Cut, Damaged } State = Damaged;
    std::vector<TRecordEntry> Entries;
};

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
        if (!head) {
            if (line != RecordHead)
                return TRecord();
            head = true;
        } else if (line.startsWith("end\t")) {
            const QByteArray sum =
                QCryptographicHash::hash(Bytes.left(at), QCryptographicHash::Sha256).toHex();
            if (line.mid(4) != sum || end + 1 != Bytes.size())
                return TRecord();
            record.State = TRecord::Whole;
            return record;
        } else {
            const QList<QByteArray> fields = line.split('\t');
            bool ok = fields.size() == 7 && (fields[0] == "0" || fields[0] == "1");
            if (!ok)
                return TRecord();
            TRecordEntry e;
            e.Existed = fields[0] == "1";
            e.New = TIdentity::Parse(fields[1], ok);
            e.Old = TIdentity::Parse(fields[2], ok);
            e.Target = PathOfRecordName(fields[3], Folder);
            e.Real = PathOfRecordName(fields[4], Folder);
            e.Temporary = PathOfRecordName(fields[5], Folder);
            e.Kept = PathOfRecordName(fields[6], Folder);
            if (!ok || !e.New.Exists || e.Real.isEmpty() || e.Temporary.isEmpty())
                return TRecord();
            record.Entries.push_back(e);
        }
        at = end + 1;
    }
    return record;
}

// The record of a set being put in place, held locked while the set is written.
struct TSetRecord {
    QString Path;
    QString Folder;
    TFd Fd;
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

// Writes the record of Files beside the set's first name and flushes it and the folders the set
// touches. Raises EFileSetError when it cannot be written: nothing of the set is in place yet.
void WriteRecord(TSetRecord& Record, std::vector<TPendingFile>& Files, const QStringList& Folders) {
    const QFileInfo first(Files.front().Target);
    Record.Folder = first.absolutePath();
    const QString base = NameWithin(first.fileName(), NameLimit(Record.Folder) - 14);
    for (int attempt = 0; attempt < 100 && !Record.Fd.Valid(); ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.set")
                                 .arg(Record.Folder, base)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray native = QFile::encodeName(name);
        TFd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.Valid()) {
            if (errno == EEXIST)
                continue;
            SetFailed(Files.front().Target, QStringLiteral("no file can be made in the folder %1 (%2)")
                                                .arg(Record.Folder, SystemError(errno)));
        }
        struct stat st {};
        if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &st) != 0) {
            const int error = errno;
            (void)::unlink(native.constData());
            SetFailed(Files.front().Target, SystemError(error));
        }
        if (st.st_nlink == 0) // taken by a repair that found it empty before the lock
            continue;
        Record.Path = name;
        Record.Fd.Reset(::dup(fd.Get())); // the lock goes with the open file, shared by both
    }
    if (!Record.Fd.Valid())
        SetFailed(Files.front().Target,
                  QStringLiteral("no free name for the record in %1").arg(Record.Folder));
    // From here on the record is the set's: it goes with the temporaries whatever happens.
    Record.Remove = true;
    for (TPendingFile& f : Files) {
        f.Existed = NameExists(f.Real);
        f.Old = f.Existed ? IdentityOf(f.Real) : TIdentity();
        if (f.Existed) {
            // The name the old file is kept under where the folder cannot exchange, chosen now.
            (void)MakeBeside(f, QStringLiteral("old"), f.Kept, [](const QByteArray& Name) {
                return NameExists(QFile::decodeName(Name)) ? EEXIST : 0;
            });
        }
    }
    const QByteArray bytes = RecordBytes(Files, Record.Folder);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(Record.Fd.Get(), bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            SetFailed(Record.Path, SystemError(n < 0 ? errno : ENOSPC));
        done += n;
    }
    if (::fdatasync(Record.Fd.Get()) != 0)
        SetFailed(Record.Path, SystemError(errno));
    SyncFolders(Folders);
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
    std::vector<char> buffer(std::size_t(1) << 20);
    while (error == 0) {
        const ssize_t n = ::read(from.Get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(to.Get(), buffer.data() + done, std::size_t(n - done));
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
        return real;
    }
    if (info.isDir())
        SetFailed(Target, QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        SetFailed(Target, QStringLiteral("it is not a plain file"));
    return Target;
}

namespace {
// Makes whole the sets a crash cut that name a file of Set, before Set touches them: a record left
// naming them would otherwise outlive Set and find neither its new files nor its old ones. Raises
// EFileSetError (Unrepaired) for the first that can be made whole neither way.
void RepairBeforeWrite(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps) {
    QStringList done;
    for (const MFileWrite& f : Set) {
        const QFileInfo info(f.Target);
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName().toCaseFolded();
        if (done.contains(base))
            continue;
        done << base;
        try {
            RepairSetOf(f.Target, Steps);
        } catch (const EUnrepairedSet& e) {
            EFileSetError error(e.Set.Files.isEmpty() ? e.Set.Record : e.Set.Files.join(QStringLiteral(", ")),
                                QStringLiteral("an earlier save of these files was cut by a crash and can "
                                               "be made whole neither way (%1)")
                                    .arg(e.Set.Reason));
            error.Unrepaired = e.Set;
            throw error;
        }
    }
}
} // namespace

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
            if (Set[i].Source.isEmpty())
                files[i].Bytes = Set[i].Bytes;
        }
        RepairBeforeWrite(Set, Steps);
        MFileSetSteps plain;
        MFileSetSteps& steps = Steps ? *Steps : plain;
        for (std::size_t i = 0; i < Set.size(); ++i) {
            if (Set[i].Source.isEmpty()) {
                WriteTemporary(files[i], steps, count);
            } else {
                TakeOldPermissions(files[i]);
                files[i].New = IdentityOf(files[i].Temporary);
                if (!files[i].New.Regular)
                    SetFailed(files[i].Target, QStringLiteral("its bytes are not in a plain file"));
            }
        }
        folders = FoldersOf(files, QFileInfo(files.front().Target).absolutePath());
        WriteRecord(record, files, folders);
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
    } catch (const EFileSetCrash&) {
        // Cut as a crash cuts it: nothing is taken back or removed; the locks go with the
        // descriptors, as they go when a process ends.
        temporaries.Abandoned = true;
        record.Remove = false;
        throw;
    }
}

qsizetype NameLimit(const QString& Folder) {
    const long limit = ::pathconf(QFile::encodeName(Folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

QString NameWithin(const QString& Name, qsizetype Bytes) {
    const QByteArray whole = QFile::encodeName(Name);
    if (whole.size() <= Bytes)
        return Name;
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex().left(8));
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

// ---- Sets cut by a crash.

namespace {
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

// A record's name: "." + its set's first file name + "." + 8 hex digits + ".set".
const QRegularExpression& RecordPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[0-9a-f]{8}\\.set$"));
    return pattern;
}

// A temporary or kept old file of the station's own form: "." + a file name + "." + 8 hex digits
// + ".tmp" or ".old".
const QRegularExpression& TemporaryPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[0-9a-f]{8}\\.(tmp|old)$"));
    return pattern;
}

// Whether File is of a kind the station writes in sets: a project's files and the stamp beside a
// copy, a library entry's, the desktop list, a picture Save Image writes. Only the temporaries of
// those are the station's own; a designer's ".notes.0123abcd.tmp" is not.
bool StationFile(const QString& File) {
    static const QStringList endings{QStringLiteral("LST"), QStringLiteral("BMP"),  QStringLiteral("JXW"),
                                     QStringLiteral("OWN"), QStringLiteral("mod"),  QStringLiteral("pt2"),
                                     QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                     QStringLiteral("pcx")};
    const QFileInfo info(File);
    return info.fileName().compare(QLatin1String("DeskTop.dsk"), Qt::CaseInsensitive) == 0 ||
           endings.contains(info.suffix(), Qt::CaseInsensitive);
}

// The hidden files of Folder whose names match Pattern, and the first group of each.
std::vector<std::pair<QString, QString>> Matching(const QString& Folder, const QRegularExpression& Pattern) {
    std::vector<std::pair<QString, QString>> found;
    const QStringList names = QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (const QRegularExpressionMatch m = Pattern.match(name); m.hasMatch())
            found.emplace_back(Folder + QLatin1Char('/') + name, m.captured(1));
    return found;
}

// The sets repaired since TakeRepairedSets was last called.
struct TRepairedLog {
    QMutex Lock;
    std::vector<MRepairedSet> Sets;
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

// Repairs one record's set.
class TRepair {
public:
    TRepair(const QString& Record, const QString& Folder, MFileSetSteps& Steps)
        : FRecord(Record), FFolder(Folder), FSteps(Steps) {
        FCount.Repair = true;
    }
    // The files the record names (empty when it cannot be read).
    QStringList Files;
    // Nothing when the set is whole now (or was finished by its writer meanwhile).
    std::optional<MUnrepairedSet> Run();

private:
    MUnrepairedSet Failed(const QString& Reason, MUnrepairedSet::TWhy Why) const {
        return {FRecord, Files, Reason, Why, {}, {}, {}, {}};
    }
    // The system refused a step on File, in its words.
    MUnrepairedSet Refused(const QString& File, const QString& Words) const {
        return {FRecord,
                Files,
                QStringLiteral("the system refused to change (%1) (%2)").arg(File, Words),
                MUnrepairedSet::Refused,
                File,
                Words,
                {},
                {}};
    }
    bool Rename(const QString& From, const QString& To, bool Replace, QString& Reason);
    bool Remove(const QString& Path, QString& Reason);
    void Step(const QString& What, const QString& File) { FCount(QStringLiteral("repair ") + What, File); }

    QString FRecord, FFolder;
    QString FRefused; // the file of the step Rename or Remove could not make
    MFileSetSteps& FSteps;
    TStepCount FCount;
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

std::optional<MUnrepairedSet> TRepair::Run() {
    const QByteArray native = QFile::encodeName(FRecord);
    TFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return errno == ENOENT ? std::nullopt : std::optional(Refused(FRecord, SystemError(errno)));
    // A locked record is a set being written now: its writer ends it within moments.
    bool locked = false;
    for (int attempt = 0; attempt < 150 && !locked; ++attempt) {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked)
            QThread::msleep(20);
    }
    if (!locked)
        return Failed(QStringLiteral("another program is writing them"), MUnrepairedSet::Busy);
    struct stat held {
    }, named{};
    if (::fstat(fd.Get(), &held) != 0 || ::lstat(native.constData(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return std::nullopt; // ended by its writer or another repair meanwhile
    if (!S_ISREG(held.st_mode) || held.st_size > (1 << 20))
        return Failed(QStringLiteral("their record %1 is damaged").arg(FRecord), MUnrepairedSet::Damaged);
    QByteArray bytes(qsizetype(held.st_size), '\0');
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
    for (const TRecordEntry& e : record.Entries)
        Files << e.Target;
    if (record.State == TRecord::Damaged)
        return Failed(QStringLiteral("their record %1 is damaged").arg(FRecord), MUnrepairedSet::Damaged);

    QStringList folders{FFolder};
    for (const TRecordEntry& e : record.Entries)
        for (const QString& name : {e.Real, e.Temporary})
            if (const QString folder = QFileInfo(name).absolutePath(); !folders.contains(folder))
                folders << folder;
    QString reason;
    bool finished = false;
    if (record.State == TRecord::Cut) {
        // Cut while its record was written: no file was put in place. Only new bytes go.
        for (const TRecordEntry& e : record.Entries)
            if (Same(IdentityOf(e.Temporary), e.New) && !Remove(e.Temporary, reason))
                return Refused(FRefused, reason);
    } else {
        std::vector<TIdentity> real;
        std::vector<bool> inPlace;
        for (const TRecordEntry& e : record.Entries) {
            real.push_back(IdentityOf(e.Real));
            inPlace.push_back(Same(real.back(), e.New));
        }
        // Forward: every file not in place still has its new bytes, and stands where the set found
        // it (the old file, or nothing: or the empty claim a file system that can refuse no name
        // in one step leaves).
        bool forward = true, back = true;
        for (std::size_t i = 0; i < record.Entries.size(); ++i) {
            const TRecordEntry& e = record.Entries[i];
            if (inPlace[i])
                continue;
            const bool free = !real[i].Exists || Same(real[i], e.Old) ||
                              (!e.Existed && real[i].Regular && real[i].Size == 0);
            if (!Same(IdentityOf(e.Temporary), e.New) || !free)
                forward = false;
        }
        // Back: every file in place has its old bytes under the temporary's or the kept name;
        // every file not in place is its old file (or none stood, or one made since stands).
        for (std::size_t i = 0; i < record.Entries.size() && !forward; ++i) {
            const TRecordEntry& e = record.Entries[i];
            if (inPlace[i] && e.Existed) {
                const TIdentity kept = IdentityOf(e.Kept);
                back = back &&
                       (Same(IdentityOf(e.Temporary), e.Old) || (kept.Regular && kept.Size == e.Old.Size));
            } else if (!inPlace[i] && e.Existed) {
                back = back && Same(real[i], e.Old);
            }
        }
        if (!forward && !back)
            return Failed(QStringLiteral("neither the new files nor the old ones are all there"),
                          MUnrepairedSet::Mixed);
        finished = forward;
        for (std::size_t i = 0; i < record.Entries.size(); ++i) {
            const TRecordEntry& e = record.Entries[i];
            bool done = true;
            if (forward && !inPlace[i])
                done = Rename(e.Temporary, e.Real, e.Existed || real[i].Exists, reason);
            else if (!forward && inPlace[i] && e.Existed)
                done =
                    Rename(Same(IdentityOf(e.Temporary), e.Old) ? e.Temporary : e.Kept, e.Real, true, reason);
            else if (!forward && inPlace[i])
                done = Remove(e.Real, reason);
            if (!done)
                return Refused(FRefused, reason);
        }
        SyncFolders(folders);
        // What stays under the set's temporary and kept names is no longer needed.
        for (const TRecordEntry& e : record.Entries)
            for (const QString& name : {e.Temporary, e.Kept})
                if (!name.isEmpty() && !Remove(name, reason))
                    return Refused(FRefused, reason);
    }
    SyncFolders(folders);
    if (const QString why = FSteps.RemoveFile(FRecord); !why.isEmpty())
        return Refused(FRecord, why);
    SyncFolder(FFolder);
    Step(QStringLiteral("done"), FRecord);
    NoteRepaired(FRecord, Files, finished ? MRepairedSet::Finished : MRepairedSet::TakenBack);
    return std::nullopt;
}

// Repairs the records of Folder whose set Wanted says is wanted (by the files it names, or the name
// of the record where it names none), then the temporaries of the station's form that no record
// names, whose file name Wanted takes, and that no process holds. Gives the sets not made whole.
template <typename F>
std::vector<MUnrepairedSet> RepairIn(const QString& Folder, MFileSetSteps* Steps, F Wanted) {
    MFileSetSteps plain;
    MFileSetSteps& steps = Steps ? *Steps : plain;
    const QString folder = QFileInfo(Folder).absoluteFilePath();
    std::vector<MUnrepairedSet> failed;
    bool recordLeft = false;
    QStringList named;
    for (const auto& [record, first] : Matching(folder, RecordPattern())) {
        // Which set it is, read before the lock: a set not wanted is left to its own open.
        // A record that cannot be read may name any temporary of the folder: they all stay.
        QStringList files;
        try {
            const TRecord r = ParseRecord(ReadPlainFile(record, 1 << 20), folder);
            recordLeft = recordLeft || r.State == TRecord::Damaged;
            for (const TRecordEntry& e : r.Entries) {
                files << e.Target;
                named << e.Temporary << e.Kept;
            }
        } catch (const std::exception&) {
            recordLeft = true;
        }
        if (files.isEmpty())
            files << folder + QLatin1Char('/') + first;
        if (std::none_of(files.begin(), files.end(), Wanted))
            continue;
        TRepair repair(record, folder, steps);
        if (std::optional<MUnrepairedSet> f = repair.Run())
            failed.push_back(*f);
    }
    if (recordLeft)
        return failed;
    bool removed = false;
    for (const auto& [temporary, file] : Matching(folder, TemporaryPattern())) {
        if (named.contains(temporary) || !StationFile(file) || !Wanted(folder + QLatin1Char('/') + file))
            continue;
        const QByteArray native = QFile::encodeName(temporary);
        const TFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat held {
        }, now{};
        // Held by a process writing it, or no plain file: it stays.
        if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &held) != 0 ||
            !S_ISREG(held.st_mode) || ::lstat(native.constData(), &now) != 0 || now.st_ino != held.st_ino)
            continue;
        if (steps.RemoveFile(temporary).isEmpty())
            removed = true;
    }
    if (removed)
        SyncFolder(folder);
    return failed;
}
} // namespace

std::vector<MUnrepairedSet> RepairFileSets(const QString& Folder, MFileSetSteps* Steps) {
    return RepairIn(Folder, Steps, [](const QString&) { return true; });
}

void RepairSetOf(const QString& Path, MFileSetSteps* Steps) {
    const QFileInfo info(Path);
    const std::vector<MUnrepairedSet> failed =
        RepairIn(info.absolutePath(), Steps, [&Path](const QString& File) { return OfBase(File, Path); });
    if (!failed.empty())
        throw EUnrepairedSet(failed.front());
    // A file of the set that is a link has its temporaries beside the file it leads to: those no
    // record names (a save cut before its record) go there too.
    const QFileInfoList links =
        QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink() || !OfBase(link.fileName(), Path))
            continue;
        const QFileInfo real(link.canonicalFilePath());
        if (real.fileName().isEmpty() ||
            real.absolutePath() == QFileInfo(info.absolutePath()).canonicalFilePath())
            continue;
        (void)RepairIn(real.absolutePath(), Steps, [&real](const QString& File) {
            return QFileInfo(File).fileName() == real.fileName();
        });
    }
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
