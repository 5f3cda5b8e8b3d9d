#pragma once
// What the sources of the file sets share, inside platform only: FileSet.cpp writes a set and puts
// it in place, FileSetRecord.cpp writes and reads the hidden record a set keeps meanwhile,
// FileSetRepair.cpp makes whole a set a crash cut.

#include "platform/FileSet.h"
#include "platform/PlainFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fileset {

[[noreturn]] void SetFailed(const QString& File, const QString& Reason);
// The same for what the system refused with Error: a file made in the folder, or the record written
// (EFileSetError::Refusal), Named by its path.
[[noreturn]] void SetRefused(const QString& File, EFileSetError::TRefusal Refusal, const QString& Named,
                             int Error);

QString SystemError(int Error);

// ---- The seam of the steps.
struct THooks {
    TFileSetHook Hook;
    int Count = 0;
};
THooks& Hooks();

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

TIdentity IdentityOf(const struct stat& St);

// The identity of what stands under Path (a link itself, not what it leads to).
TIdentity IdentityOf(const QString& Path);

// The digest a record keeps of a file's bytes: SHA-256, in hex.
QByteArray DigestOf(const QByteArray& Bytes);

// The digest of the bytes of the plain file under Path (a link is not followed); empty when it
// cannot be read whole. A file this process read or wrote, unchanged since, is not read again.
QByteArray DigestOfFile(const QString& Path);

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

// Puts a written file where no file stood, refusing (EEXIST) to replace one made under its name
// meanwhile: in one step where the file system can, else by claiming the name with a new empty file
// (which fails where anything stands) and renaming the written file over that claim.
int PlaceNew(const QByteArray& Temporary, const QByteArray& Real, MFileSetSteps& Steps);

// Flushes the folder to the disk, through Steps where given.
void SyncFolder(const QString& Folder, MFileSetSteps* Steps = nullptr);

void SyncFolders(const QStringList& Folders, MFileSetSteps* Steps = nullptr);

// ---- The record of a set being put in place: its form is told in FileSetRecord.cpp.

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

TRecord ParseRecord(const QByteArray& Bytes, const QString& Folder);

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

// Makes and locks the record of Files beside the set's first name before its first temporary,
// naming every temporary (its name chosen free now) with the size and digest of its new bytes: a
// set cut before its record is whole takes away only what its record names. The record is written
// once: no step of the set writes into it after (it is ended in a new file put in its place).
// Raises EFileSetError when it cannot be made: nothing of the set is written yet.
void OpenRecord(TSetRecord& Record, std::vector<TPendingFile>& Files);

// Names File's temporary in its record once it is made and locked, by its device and inode, before
// any of its bytes is written: a record cut before its end knows that file, whole or not, for its
// own, on every file system; a file that stood under the name before is not it.
void NoteMade(TSetRecord& Record, const TPendingFile& File);

// Ends the record of Files (the old files as they stand, and the names they would be kept under):
// the whole record is written to a new file, flushed, and put in the place of the first one, then
// the folders the set touches are flushed. Raises EFileSetError when it cannot be written: nothing
// of the set is in place yet.
void FinishRecord(TSetRecord& Record, std::vector<TPendingFile>& Files, const QStringList& Folders,
                  MFileSetSteps& Steps);

// Removes the record of a set that is whole, the folders flushed first so that no step of the set
// comes after its record's end on the disk.
void RemoveRecord(TSetRecord& Record, const QStringList& Folders, TStepCount& Count);

} // namespace fileset
