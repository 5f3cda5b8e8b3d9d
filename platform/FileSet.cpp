// Writing a set of files all or nothing: each file's temporary beside it, the files put in place and
// taken back, the plain steps of a set (MFileSetSteps, MoveFiles), where a file of a set goes
// (FileSetTarget), whether a file holds given bytes (FileHoldsBytes), the station's hidden names, the
// kinds of file written in sets, and what a file is (its identity and digest), which the record and
// the repair share. The record a set keeps while it is put in place is written and read in
// FileSetRecord.cpp; a set a crash cut is made whole in FileSetRepair.cpp.

#include "platform/FileSet.h"

#include "platform/Digest.h"
#include "platform/FileDigests.h"
#include "platform/FileSetInternal.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace fileset;

EFileSetError::EFileSetError(const QString& AFile, const QString& AReason, bool AUnsafe)
    : EWriteError(AFile.isEmpty() ? AReason : AFile + QStringLiteral(": ") + AReason), File(AFile),
      Reason(AReason), Unsafe(AUnsafe) {}

namespace {
// The buffer a file is read or copied through, a chunk at a time: left unfilled (every byte used is
// read into it first), and small enough for the allocator's pools, so that no call maps and unmaps
// a block of its own and takes the page faults of fresh memory.
constexpr std::size_t ChunkBytes = std::size_t(64) << 10;
std::unique_ptr<char[]> NewChunk() {
    return std::unique_ptr<char[]>(new char[ChunkBytes]);
}
} // namespace

namespace fileset {
[[noreturn]] void SetFailed(const QString& File, const QString& Reason) {
    throw EFileSetError(File, Reason);
}

[[noreturn]] void SetRefused(const QString& File, EFileSetError::TRefusal Refusal, const QString& Named,
                             int Error) {
    const QString system = SystemError(Error);
    EFileSetError e(File, (Refusal == EFileSetError::RecordRefused
                               ? QStringLiteral("its record %1 cannot be written (%2)")
                               : QStringLiteral("no file can be made in the folder %1 (%2)"))
                              .arg(Named, system));
    e.Refusal = Refusal;
    e.Named = Named;
    e.System = system;
    throw e;
}

QString SystemError(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

// ---- The seam of the steps.
THooks& Hooks() {
    static THooks hooks;
    return hooks;
}

// ---- What a file is.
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

TIdentity IdentityOf(const QString& Path) {
    struct stat st {};
    if (Path.isEmpty() || ::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return TIdentity();
    return IdentityOf(st);
}

QByteArray DigestOf(const QByteArray& Bytes) {
    return Sha256Hex(Bytes);
}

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
} // namespace fileset

namespace {
// Holds a shared lock on the file Path in Lock; none where the file cannot be opened or locked (the
// lock only keeps repairs off: a file system without locks goes without).
void HoldSharedLock(TFd& Lock, const QByteArray& Path) {
    Lock.Reset(::open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (Lock.Valid() && ::flock(Lock.Get(), LOCK_SH | LOCK_NB) != 0)
        Lock.Reset(-1);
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
        SetRefused(File.Target, EFileSetError::FolderRefused, folder, error);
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
} // namespace

namespace fileset {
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
} // namespace fileset

namespace {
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
} // namespace

namespace fileset {
void SyncFolder(const QString& Folder, MFileSetSteps* Steps) {
    const TFd fd(::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return;
    if (Steps)
        (void)Steps->Flush(fd.Get(), Folder);
    else
        (void)::fsync(fd.Get());
}

void SyncFolders(const QStringList& Folders, MFileSetSteps* Steps) {
    for (const QString& folder : Folders)
        SyncFolder(folder, Steps);
}
} // namespace fileset

namespace {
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
                EFileSetError again(e.File, e.Reason + left, e.Unsafe);
                // Worded in the language shown only where nothing was left behind.
                if (left.isEmpty()) {
                    again.Refusal = e.Refusal;
                    again.Named = e.Named;
                    again.System = e.System;
                }
                throw again;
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
