// The hidden record of a set being put in place: its form, its writing as the set is written
// (OpenRecord, NoteMade, FinishRecord, RemoveRecord) and its reading (ParseRecord).

#include "platform/FileSetInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileset;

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

namespace {
const QByteArray RecordHead = "kds-file-set 1";
const QByteArray RecordHead2 = "kds-file-set 2";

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

bool IsDigest(const QByteArray& Field) {
    return Field.size() == 64 && std::all_of(Field.begin(), Field.end(), [](char C) {
               return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
           });
}
} // namespace

namespace fileset {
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
} // namespace fileset

namespace {
// The name exists as something: a file, a folder, or a link, even one that leads nowhere.
bool NameExists(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() || info.isSymLink();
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
            SetRefused(File, EFileSetError::FolderRefused, Folder, errno);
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
} // namespace

namespace fileset {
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
        SetRefused(first, EFileSetError::RecordRefused, Record.Path, error);
}

void NoteMade(TSetRecord& Record, const TPendingFile& File) {
    struct stat st {};
    if (Record.Unwritable || ::fstat(File.Lock.Get(), &st) != 0)
        return;
    const QByteArray line = "made\t" + RecordName(File.Temporary, Record.Folder) + '\t' +
                            QByteArray::number(quint64(st.st_dev)) + ':' +
                            QByteArray::number(quint64(st.st_ino)) + '\n';
    Record.Unwritable = WriteWhole(Record.Fd.Get(), line) != 0;
}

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
} // namespace fileset
