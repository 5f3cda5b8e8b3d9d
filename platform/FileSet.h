#pragma once
// A set of files written all or nothing: a project's three files, a library entry, a received
// project. Every file of the set is written to a temporary file beside its target and flushed to the
// disk first; only then are they put in place one after another, each old file exchanged with its
// temporary so that its bytes stay until the whole set is in place. Where the file system cannot
// exchange two names (network shares), the old file is kept under a second name (a hard link, else
// a copy) before the new one is renamed over it. A failure on any file takes back the ones already
// put in place, so the folder holds the old files (or none) as they were; where an old file can be
// neither exchanged nor kept, the set is refused before that file is touched. A file put where none
// stood never replaces one made under its name while the set was written: the set is refused (Taken)
// and that file stays as it is. A file of the set that is a link is written through it only into a
// file of the kind the link's own name is of (FileSetTarget): a link into a designer's notes, or to
// another project's file of another kind, refuses the set before anything is written.
//
// A set that a crash cuts (kill -9, a power loss) between its steps is made whole by the next open.
// A small hidden record beside the set (".<its first file's name>.<8 hex digits>.set" in the folder
// of that name) is made before its first temporary and names each temporary as it is made, with
// the size and digest of the bytes it is to hold. Once every new file is whole and flushed, the
// record is ended and flushed, with its folders, before the first file is put in place: it names
// each file (the name the set uses and the file it replaces), its temporary, the name its old file
// would be kept under, whether an old file stood, and the size and digest (SHA-256) of the new bytes
// and of the old file (with their device, inode and time, which spare reading a file that is the
// same one). From its end on, the set is new. Once every file is in place the old bytes are
// removed, then the record. A repair (RepairSetOf, RepairFileSets) that finds a record finishes the
// set: each file not yet in place is put there, the old bytes and the record go. A file counts as
// new or old by its bytes, so a copy of the folder or a disk seen under another device number is
// repaired as the original. Where it cannot finish (a temporary gone or changed by hand, a file made
// meanwhile under a name the set puts where none stood), it takes the set back to its old files,
// but never by removing a file the set put where none stood (its bytes may be the only ones of that
// work); where it can do neither, it touches nothing and names the set. It moves or removes only
// files whose bytes the record knows, only under the station's hidden names beside the files they
// belong to, and only files of the kinds the station writes in sets (DeclareSetKinds), the kind
// being that of the name the set uses and of the file a link under it leads to. A record cut before
// its end removes, besides empty temporaries and whole new bytes, only the temporaries it named
// again once made (by their device and inode): a half-written temporary of the save goes, a hidden
// file that stood before the record (an older save's only copy of its bytes) never. A record naming
// anything else (a path outside its folder, a designer's file) is damaged, and nothing it names is
// touched. An ended record vouches for a folder only where the set's own files hold its new bytes
// or its old ones: the files it names, and those of its hidden files that are the very files its
// save made or put aside (their device, inode and time), never a hidden file that merely holds such
// bytes (an archive's, unpacked beside a project of the same name). A file the save left as it was
// (the same bytes old and new) tells nothing, and a record whose save changed no file vouches only
// where every file of the set holds those bytes; where no file of the set stands (a Save As under
// new names cut before its first file went in), its hidden files are all there is of it, and their
// bytes count. A record that no save of its files left (one that does not vouch so; a link, a pipe
// or a file of another form under a record's name) is left where it is, nothing it names is moved
// or removed, and the files are read as they stand. Where the
// system refuses a step because the folder cannot be written (a read-only disk), a set that stands
// whole by its record, all old or all new (a file whose old and new bytes are the same counts as
// either), is read as it stands, its hidden files left for an open
// that can remove them; any other is named (ReadOnly). A set cut as its ended record was put in
// place of its started one is repaired by the ended one alone. Each step of a repair is itself safe
// to cut: the next repair goes on from what it finds. A set spanning folders (a file that is a link
// into another folder) is repaired through the record in the folder of its first name, which names
// the files elsewhere by their full paths, and only by an open of that link's own project: no open of
// another project, no listing and no sweep of the folder reaches out of it.
// While a set is written, its record and its temporaries are held under an advisory lock (flock,
// released by the system when the process ends however it ends): a repair waits for a locked
// record, and a temporary of the station's form that no record names is removed only when no
// process holds it, so nothing a running station is writing is taken.

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QFile;

// What a caller learnt of the file a set is to replace as it read it (FileHoldsBytes): the file's
// identity then and the digest of its bytes.
struct MReadFile {
    QByteArray Identity;
    QByteArray Digest;
};

// One file of a set: where it goes, and its bytes or a file that holds them.
struct MFileWrite {
    QString Target;
    QByteArray Bytes;
    // When not empty, the bytes are already in this file (written and flushed, on the file system of
    // the target): it is moved into place instead of Bytes being written. The set owns it: when
    // WriteFileSet returns, it is gone, whether the set was put in place or not.
    QString Source = {};
    // The file the set replaces as FileHoldsBytes read it: while that file is still the one read (the
    // same device, inode, size and modification time), its digest is taken from here and the file is
    // not read again.
    std::optional<MReadFile> Read = {};
    // The digest of Bytes where the caller made it as it made them (a digest running beside the
    // making); made here when empty.
    QByteArray Digest = {};
};

// Whether the plain file under Path (a link followed) holds Bytes, byte for byte, read once. When it
// does not, Read receives what a set writing Bytes over it needs to know of it (MFileWrite::Read),
// where the file was read whole and did not change meanwhile; the bytes that match Bytes are compared,
// not digested, so a file that holds Bytes costs no digest.
// Digest, when given, is that of Bytes: a file this process read or wrote and that has not changed
// since is then judged by the digests alone, without a reading.
bool FileHoldsBytes(const QString& Path, QByteArrayView Bytes, std::optional<MReadFile>& Read,
                    const QByteArray& Digest = {});

// A set cut by a crash that could not be made whole: its record, the files it names (the names the
// set uses) and the reason. Its files, its temporaries and its record are left as they are.
struct MUnrepairedSet {
    // Why: neither its new files nor its old ones are all there (a temporary changed or removed by
    // hand); another process holds its record (writing it now); its record is damaged; the system
    // refused a step: File names the file it refused and System its words. ReadOnly: refused in a
    // folder the station cannot write (a read-only disk, a folder it may not change) where the set
    // does not stand whole: a copy of the folder on a disk the station can write is made whole there.
    enum TWhy { Mixed, Busy, Damaged, Refused, ReadOnly };
    QString Record;
    QStringList Files;
    QString Reason; // the whole reason, in English
    TWhy Why = Mixed;
    QString File;
    QString System;
    // The hidden files that hold the bytes of the cut save (NewBytes) and of the files before it
    // (OldBytes), as they stand now; empty where the record cannot be read or is not trusted
    // (Busy, Damaged).
    QStringList NewBytes;
    QStringList OldBytes;
};

// A set that could not be written: the file it failed at and the reason. Nothing of the set is in
// place; the old files are as they were (the reason names an old file that could not be put back,
// and where its bytes are kept). Unsafe: refused because the file's folder can neither exchange
// two names nor keep a copy of the old file, so no set can be written there without risk. Taken:
// refused because something was made under the name of a file the set puts where none stood, while
// the set was written; that file is left as it is, so a free name may be tried again. Unrepaired:
// refused before anything was written because an earlier set naming one of its files was cut by a
// crash and can be made whole neither way (File names that set's files). LinkTarget: refused before
// anything was written because File is a link to this file, which is of another kind than File's
// name (FileSetTarget).
class EFileSetError : public EWriteError {
public:
    EFileSetError(const QString& File, const QString& Reason, bool Unsafe = false);
    QString File;
    QString Reason;
    bool Unsafe;
    bool Taken = false;
    std::optional<MUnrepairedSet> Unrepaired;
    QString LinkTarget;
    // What the system refused, for a reason worded in the language shown: no file could be made in
    // the folder Named, or the record Named could not be written; System holds the system's words.
    enum TRefusal { NoRefusal, FolderRefused, RecordRefused };
    TRefusal Refusal = NoRefusal;
    QString Named, System;
};

// Whether an error of MFileSetSteps::Exchange means only that the file system cannot exchange
// two names (so a plain rename is the way left).
bool CannotExchange(int Error);

// The steps through which a set is written and put in place, and files are moved (MoveFiles) or
// removed by name. The plain steps are the system's; tests install ones that fail.
class MFileSetSteps {
public:
    virtual ~MFileSetSteps() = default;
    // Puts one file's bytes into an open temporary file and flushes them to the disk; raises
    // EWriteError when it cannot write them whole.
    virtual void WriteAndFlush(QFile& File, const QByteArray& Bytes);
    // Each gives 0 or the system's error number (errno). Names are in the file system's encoding.
    // Exchanges two existing names at once (EINVAL, ENOSYS or EOPNOTSUPP where the file system
    // cannot).
    virtual int Exchange(const QByteArray& From, const QByteArray& To);
    // Renames From to To, replacing what To names.
    virtual int Rename(const QByteArray& From, const QByteArray& To);
    // Renames From to To only when nothing stands under To (EEXIST when something does; EINVAL,
    // ENOSYS or EOPNOTSUPP where the file system cannot refuse in the same step).
    virtual int RenameNoReplace(const QByteArray& From, const QByteArray& To);
    // Makes New, which does not exist, a second name of the file Existing (a hard link).
    virtual int Link(const QByteArray& Existing, const QByteArray& New);
    // Copies the file Existing to New, which does not exist, with its permissions, flushed to the
    // disk; nothing of New stays when it fails.
    virtual int Copy(const QByteArray& Existing, const QByteArray& New);
    // The two steps of files moved or removed by name, each answering an empty text when done and
    // the reason otherwise. MoveFile moves the file From to the name To, never over a file that
    // stands under To; where the system cannot rename it, its bytes are copied and From removed.
    virtual QString MoveFile(const QString& From, const QString& To);
    virtual QString RemoveFile(const QString& Path);
    // Flushes the open file or folder Fd (Path names it) to the disk: a set's record, then the folders
    // it touches, before its first file is put in place. Gives 0 or the system's error number.
    virtual int Flush(int Fd, const QString& Path);
    // Whether the folder Folder can be written, asked when a repair's step was refused: 0, or the
    // system's error number (EROFS on a read-only file system, EACCES or EPERM where the station may
    // not change it).
    virtual int CanWrite(const QString& Folder);
};

// Whether the station cannot write into Folder (a read-only disk, or no right to change it), as
// Steps (the plain steps when null) tell it: where a message would ask the designer to move or
// remove a file there, it says what can be done instead.
bool FolderCannotBeWritten(const QString& Folder, MFileSetSteps* Steps = nullptr);

// One file moved by MoveFiles: its name and its new name, in the file system's encoding.
struct MFileMove {
    QByteArray From;
    QByteArray To;
};

// The step MoveFiles moves each file with: Rename (what stands under the new name is replaced; the
// reason is the system's error) or MoveFile (never over a file; the reason is its text).
enum class MMoveStep { Rename, MoveFile };

// Moves that could not all be made.
struct MMoveFailure {
    // The move that failed (neither it nor any after it was made), its system error (0 where the
    // step gives a reason only) and its reason.
    std::size_t Failed = 0;
    int Error = 0;
    QString Reason;
    // The moves before it that could not be taken back, in order: their files stay under their
    // new names.
    std::vector<std::size_t> NotBack;
};

// Moves the files one after another through Steps (the plain steps when null), all or none: when
// one cannot be moved, the ones moved before it are moved back, last first, and the failure is
// answered. Nothing is answered when every file moved.
std::optional<MMoveFailure> MoveFiles(const std::vector<MFileMove>& Moves, MMoveStep Step,
                                      MFileSetSteps* Steps = nullptr);

// Writes the set (the plain steps when Steps is null). An earlier set that a crash cut and that
// names one of its files is made whole first (RepairSetOf of each file), so that no record is left
// naming files this set replaces. Raises EFileSetError naming the file and the reason: an earlier
// cut set that cannot be made whole (Unrepaired; nothing is written then), a target that is a folder, a link
// to nothing or anything else that is not a plain file, a link to a file of another kind (LinkTarget;
// nothing is written then), a folder where no file can be made, a full disk, a
// file that cannot be put in place, an old file that can be neither exchanged nor kept (Unsafe).
void WriteFileSet(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps = nullptr);

// The longest file name the file system of Folder takes, in bytes (255 where it does not say).
qsizetype NameLimit(const QString& Folder);

// A file name of at most Bytes bytes in the file system's encoding standing for Name: Name itself
// where it fits; else as much of Name as fits, cut between whole characters, then "~", a short hash
// of the whole of Name and Name's extension, so that the name still says whose it is and two long
// names that begin alike are told apart. The same Name and Bytes always give the same name.
QString NameWithin(const QString& Name, qsizetype Bytes);

// Where a file of a set really goes: the target, or the file a link to a file leads to. Raises
// EFileSetError when the target cannot be replaced by a file, and (LinkTarget) when it is a link to a
// file that is not of the same declared kind as the target's own name (OfOneSetKind): a link "x.LST"
// to a designer's "notes.txt", or to another project's "y.JXW", is never written through.
QString FileSetTarget(const QString& Target);

// ---- Sets cut by a crash.

// Raised by RepairSetOf: File is the set's first file.
class EUnrepairedSet : public EReadError {
public:
    explicit EUnrepairedSet(const MUnrepairedSet& Set);
    MUnrepairedSet Set;
};

// Makes whole every set of Folder that a crash cut (each record there), then deals with the
// temporaries of the station's own form (".<name>.<8 hex digits>.tmp" or ".old", where name is a
// file of a kind declared by DeclareSetKinds) that no record names and no running process holds:
// bytes of saves cut by a station that kept no records. One holding the bytes of the file it stands
// for is removed; any other is kept (it may be the only copy of an old or a new file) and noted
// once in this process as a Leftover (TakeRepairedSets). The folder is flushed after what it
// removed. Gives the sets that could not be made whole. Steps: the steps the repair renames and
// removes through (the plain steps when null). Busy: a record another process holds (a set it writes
// now) is waited for a few seconds (Wait: whoever needs the whole folder, a reception), or left to
// its writer at once and not given as a failure (Pass: a listing or a sweep of the folder, which must
// not freeze for the saves of other stations). A record another thread of this process is repairing
// is always waited for, however long that repair takes.
enum class MBusySets { Wait, Pass };
std::vector<MUnrepairedSet> RepairFileSets(const QString& Folder, MFileSetSteps* Steps = nullptr,
                                           MBusySets Busy = MBusySets::Wait);

// The same before a file is opened: every cut set of Path's folder is made whole (a cut Save As
// under another name as well), and so are the sets of the folder a link of Path's base leads into.
// Raises EUnrepairedSet for the first set naming a file of Path's base (its name up to the last dot;
// letter case aside), or the file such a link leads to, that could not be made whole: nothing may
// be opened from it then. A set of another file that another process is writing now is not waited
// for.
void RepairSetOf(const QString& Path, MFileSetSteps* Steps = nullptr);
// RepairSetOf for the files of Set, once for the files of one folder and base: a repair makes whole
// every set of the folder it can, and waits for and names those of the base of the name given.
void RepairSetsOf(const std::vector<MFileWrite>& Set, MFileSetSteps* Steps = nullptr);

// A set a crash cut that a repair of this process dealt with: its record, the files it names (the
// names the set uses), and what the folder holds now. Finished: the cut save's files. TakenBack: the
// files before it (also a set cut while its record was written, whose save never began). Leftover:
// a hidden temporary of the station's form that no record names and whose bytes differ from the file
// it stands for (a save cut by a station that kept no records): it is kept (Record names it) and the
// files open as they stand. Foreign: a record no save of these files left (the set's own files hold
// neither its new nor its old bytes, whatever copies of them its hidden files hold; a link, a pipe or
// a file of another form under a record's name): it is left where it is with all it names, and the
// files open as they stand; moving it away changes nothing of them.
// ReadOnly: a set that stands whole, old or new, in a folder the station cannot write: its files are
// read as they stand, its record and hidden files left for an open that can remove them. Leftover,
// Foreign and ReadOnly are each told once in a process for the hidden file as it stands.
struct MRepairedSet {
    enum TWay { Finished, TakenBack, Leftover, Foreign, ReadOnly };
    QString Record;
    QStringList Files;
    TWay Way = Finished;
};

// The records of Folder, of the station's hidden form ending in "set" (whole paths, by name):
// records left by cut saves, and those of saves under way.
QStringList SetRecordsIn(const QString& Folder);

// Whether a set whose first file is Path (its name, or its name as a hidden name shortens it;
// letter case aside) is being written now: a record of it stands that a process holds. A record left
// where it is (one no save left, a whole set on a read-only disk) is not.
bool SetBeingWritten(const QString& Path);

// Every set a repair of this process (any thread) made whole since the last call, in order, and
// forgets them: the station tells the designer once of each.
std::vector<MRepairedSet> TakeRepairedSets();

// ---- The station's hidden names. Every hidden file of a set stands beside the file it belongs to,
// named "." + that file's name + "." + 8 hex digits + "." + an ending: "tmp" (a file's new bytes
// before they are put in place, or the old bytes exchanged out), "old" (an old file kept under a
// second name), "set" (a set's record, beside its first file). A file name too long for the folder
// is shortened (NameWithin) so that the whole hidden name fits.

// A hidden name as read back: the name of the file it stands for (shortened where it was long),
// its 8 hex digits and its ending.
struct MHiddenName {
    QString Target;
    QString Tag;
    QString Ending;
};

// The hidden name (a file name, no folder) for the file named FileName, with the digits Tag and
// Ending ("tmp", "old" or "set"), within Limit bytes in the file system's encoding.
QString HiddenName(const QString& FileName, quint32 Tag, const QString& Ending, qsizetype Limit = 255);

// FileName (no folder) read as a hidden name of the station's form; nothing when it is not one.
std::optional<MHiddenName> ParseHiddenName(const QString& FileName);

// Whether the hidden name Hidden (as ParseHiddenName reads it) stands for the file named FileName:
// its name, or its name as HiddenName shortens it.
bool HiddenNameOf(const MHiddenName& Hidden, const QString& FileName);

// The kinds of file written in sets, declared at the start of a process by the code that writes or
// repairs them: each entry an extension with its dot (".LST") or a whole file name ("DeskTop.dsk"),
// letter case aside; one kind with several spellings is one entry, its spellings joined by "|"
// (".jpg|.jpeg"). A hidden temporary no record names is the station's own, for the sweep of a
// folder, only when it stands for a file of a declared kind; a designer's ".notes.0123abcd.tmp" is
// not. A record that names a file of another kind (a designer's "notes.txt") is damaged: its set is
// neither finished nor taken back.
void DeclareSetKinds(const QStringList& Kinds);
// Whether the file named FileName is of a declared kind.
bool IsSetKind(const QString& FileName);
// Whether one declared kind takes both file names A and B ("a.LST" and "b.lst"; "DeskTop.dsk" and
// "desktop.DSK"; "a.jpg" and "b.jpeg"): a set writing A may write through a link into B.
bool OfOneSetKind(const QString& A, const QString& B);

// ---- A seam for tests and test tools: crashes at chosen steps.
// Every step of writing or repairing a set that changes the disk calls the hook installed here
// once it is done. A test cuts the set at step k by acting then: throwing EFileSetCrash abandons
// the set as a crash would (no file is taken back, no temporary removed, the record stays; the
// locks go, as at a process's end) and leaves WriteFileSet or the repair with that exception; a
// test of a whole station, whose callers catch everything and go on, should rather copy the
// folders' state in the hook (hard links are enough: no step writes into an existing file) and
// take that copy as the disk after the crash. The steps of a write of n files, each file where an
// old one stood and the folder can exchange: n times "made" (an empty temporary), n times
// "written" (flushed), "record" (InSet == Record), n times "put", a "removed" for each old file (its bytes),
// "done" (the record removed); where the folder cannot exchange, a "kept" (the old file's second name) comes
// before each "put" of a file that replaces one. A cut before the record leaves the old set, at it or after
// the new.
struct MFileSetStep {
    int Number = 0; // counted from 1 over every step since the hook was installed
    int InSet = 0;  // counted from 1 within the set written or the record repaired
    // The InSet of the step that wrote the set's record once it is written, 0 before it and while
    // repairing: a write cut at a step whose Record is not 0 leaves the new set, one cut before the
    // record the old.
    int Record = 0;
    bool Repair = false;
    QString What; // "made", "written", "record", "kept", "put", "removed", "done"; "repair ..."
    QString File; // the file the step is about
};
using TFileSetHook = std::function<void(const MFileSetStep&)>;
// Installs Hook (none: an empty one) and starts the count again.
void SetFileSetHook(TFileSetHook Hook);
// Thrown by a hook: the set is abandoned where it stands.
struct EFileSetCrash {
    MFileSetStep Step;
};
// For test tools: when the environment variable KDS_FILESET_CRASH_AT holds a number k, the process
// kills itself (SIGKILL, nothing cleaned up) at step k; KDS_FILESET_STEPS set to a file name makes
// every step append a line "Number InSet Record What File" there first.
void ArmFileSetCrashFromEnvironment();
