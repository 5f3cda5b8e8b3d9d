#pragma once
// The desktop autosave of the main window. Every few minutes of the main window's timer a pass
// copies each project changed since its last copy into the folder "DeskTop" (DT<window number>), on a
// thread of its own from what it took of the projects when it began (the designer goes on meanwhile);
// at the next start the projects of the folder's list (DeskTop.dsk) are reopened, so that work
// survives a crash. The list holds one rule at every moment: for each open project it names where
// the project's latest work is, its own files when it has no change since its last save, else its
// newest copy. It is written again whenever what it says changes (a pass that copied, a save, an
// open, a close, a restore) and keeps its bytes otherwise. Beside each copy a stamp of its project's
// own files as they stood when the copy was taken tells, at the next start, whether the project was
// saved after it. A normal exit removes the station's own copies and nothing else. A copy that
// cannot be reopened is kept in the folder's "Kept" folder, which no exit empties. The station holds a lock
// on the folder: a second station started beside it leaves the folder to the first and saves no copies until
// the first has gone, then takes the folder over and brings back what the first left there.

#include "app/desktop/UDeskTopList.h"
#include "platform/FileSet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class MBusProject;
class MFileSetSteps;
class QLockFile;
class QObject;

// The numbered messages of the autosave (code 11).
namespace deskmsg {
constexpr int CannotWrite = 4921;    // a pass cannot write a copy or the list (status bar)
constexpr int AnotherStation = 4922; // another station holds the folder: autosave off (status bar)
// (projects, one a line, each with where it is kept and why it was not reopened; kept folder)
constexpr int NotReopened = 5301;
// (list; reason; folder): the list could not be read; the exit leaves the folder as it is
constexpr int ListUnread = 5302;
// The reasons a copy is kept instead of reopened: its project's own files were saved after it (they
// are opened instead); (host;process) another running station holds its project's own files
constexpr int SavedAfterCopy = 5303;
constexpr int HeldElsewhere = 5304;
// The reason a list is taken for one that cannot be read: bytes without a pair of names.
constexpr int ListDamaged = 5305;
// (copy) the reason a pair is not reopened: its copy lies outside the desktop folder.
constexpr int CopyElsewhere = 5306;
// (project): the list cannot name the project, whose name holds a line break (status bar).
constexpr int NotListed = 6002;
// (list file; reason): the reason a pass failed: the list of the copies could not be written.
constexpr int ListNotWritten = 7906;
// (files): the files of the desktop folder the exit could not remove.
constexpr int NotRemoved = 6003;
// The reasons a pair is not reopened: its project is open here already (its copy is kept); the
// designer chose not to open a project another station has open.
constexpr int OpenAlready = 6004;
constexpr int NotOpened = 6005;
// The reasons a copy is kept while its project's own files are opened: (stamp) the stamp beside it
// cannot be read; the stamp, or the own files now, left out a file that could not be read. Either
// way whether the own files were saved after the copy is not known.
constexpr int StampUnread = 6420;
constexpr int StampLeftOut = 6421;
// (folder; host; process; projects, one a line, each with its copy): a station started beside the
// one that holds the folder names what that station's list keeps there.
constexpr int HeldBeside = 6422;
// (folder; host; process; projects, one a line): the station took the folder over from a station that
// had gone and brought back the projects its list named.
constexpr int TakenOver = 6841;
} // namespace deskmsg

// What the autosave needs of the main window.
class MDeskTopHost {
public:
    virtual ~MDeskTopHost() = default;
    // The open project containers, in registry order.
    virtual std::vector<MBusProject*> DeskTopProjects() const = 0;
    // Opens a project as the main window opens any (one that is open already is brought forward);
    // raises on failure.
    virtual MBusProject* OpenDeskTopProject(const QString& FileName) = 0;
    // Puts a note of the autosave in the status bar; an empty text takes it away.
    virtual void ShowDeskTopNote(const QString& Text) = 0;
    // Whether a project brought back from its copy may be opened under its own name OwnName: when
    // another running station holds the project's files the designer is asked, and false (Holder
    // then "host;process" of that station) unless the designer agreed to open it anyway.
    virtual bool MayReopenAs(const QString& OwnName, QString& Holder) {
        (void)OwnName;
        (void)Holder;
        return true;
    }
};

class TDeskTopSaver {
public:
    // Why a pass failed: a numbered message (Code not 0), or a text.
    struct MReason {
        int Code = 0;
        int SubCode = 0;
        QString Args;
        QString Text;
        bool operator==(const MReason&) const = default;
    };
    explicit TDeskTopSaver(MDeskTopHost& Host);
    ~TDeskTopSaver();

    // The folder the copies and the list are kept in (made by the main window at start).
    void SetFolder(const QString& Folder) { FFolder = Folder; }
    // The steps every file of the folder is written and removed through (the plain steps when null);
    // tests install ones that fail, as a read-only folder does.
    void SetSteps(MFileSetSteps* Steps) { FSteps = Steps; }
    QString Folder() const { return FFolder; }
    QString ListFile() const;
    QString KeptFolder() const;
    // Takes the folder's lock, held until the saver ends. False when another running station holds
    // it: the autosave is off then (no restore, no pass, no clearing) and the status bar says so. A
    // lock left by a station that has gone is taken over, and so is one that names this very
    // process on this host while no saver of it holds the folder (a crashed station whose process
    // number came back to this one).
    bool Lock();
    // While the autosave is off, takes the folder once the station that held it has gone (each pass
    // tries); true when this station holds the folder. A list the other station left (its crash, or
    // the copies its exit kept) is brought back then as Restore brings one back at start, and the
    // designer is told (TakenOver) which station's work came and which projects it was.
    bool TakeOver();
    // The own names of the projects of the lists read at start or at a takeover (the start repairs
    // their folders).
    QStringList ListedProjects() const;
    bool Off() const { return FOff; }
    // The status bar's note of the autosave in the current language; empty when there is none.
    QString NoteText() const;

    // The timer's ticks: a pass runs on the tick after the counter passed the limit, then the
    // counter starts again.
    void SetTickLimit(int Limit) { FTickLimit = Limit; }
    int TickLimit() const { return FTickLimit; }
    int TickCounter() const { return FTickCounter; }
    void ResetTicks();
    void Tick();

    // One pass: the changed projects are copied, then the list is written when what it says
    // changed. A copy or a list that cannot be written leaves the previous one in place (the list
    // keeps naming the older copy), and the status bar says so once, until a pass goes through.
    // The pass takes each changed project as it stands (its modules' bytes and a snapshot of its
    // picture, nothing of the picture copied) and returns at once: the copies and the list are
    // written on the autosave's own thread while the designer goes on, and what the pass did is
    // taken when it has ended (the event loop is told). A pass asked for while one is written
    // follows it.
    void Save();
    // Whether a pass is being written now.
    bool Writing() const { return FPass != nullptr; }
    // Waits until the pass being written has ended and takes what it did (the exit waits so).
    void Wait();
    // A wait, callable on any thread, that returns once the pass being written now (if any) has
    // ended: the save of a project waits so on the thread that writes its files.
    std::function<void()> PassEnded() const;
    // Called on the autosave's thread as each pass begins to write, before it reads anything it took
    // (tests: a pass held while the designer goes on).
    void SetPassSeam(std::function<void()> Seam) { FPassSeam = std::move(Seam); }
    // The projects changed outside a pass (one was saved, opened or closed): the list is written
    // again when what it says changed, at once, or once the pass being written has ended, so that
    // the list and the copies of one pass never mix with another's.
    void ProjectsChanged();
    // Reopens the projects of the list, each under its own name and marked changed, its newest copy
    // the one it came from. The copies that cannot be reopened are moved into the kept folder and
    // named in one message with the reason; a list that cannot be read is named with its reason,
    // and the exit then leaves the folder as it is. A copy older than its project's own files (a
    // save whose list could not be written, a crash between the two), or one whose stamp cannot
    // tell, is kept and named, and the own files are opened, unchanged; so is a copy whose project
    // another running station holds, unless the designer agrees to open it anyway. While another
    // station holds the folder nothing is reopened: the projects its list names are named, with the
    // station that has them.
    void Restore();
    // Removes the station's copies from the folder (a normal exit): those this station wrote or its
    // list named, and those an earlier run left with their stamp. The copies the list keeps for the
    // next start, the kept folder, the lock and every other file stay. The list is
    // replaced by the list of what stays before any copy goes; a file that cannot be removed is named in a
    // message.
    void Clear();

private:
    // The list file as read: its pairs, or the reason it cannot be read (Unread not empty).
    struct MListRead {
        std::vector<TDeskTopPair> Pairs;
        QString Unread;
    };
    // The list file read; none when there is no list file.
    std::optional<MListRead> ReadList() const;
    // Reopens what the list names (the station holds the folder).
    void BringBack();
    // Reopens the pairs; the projects not reopened, one a line with where they are kept and why.
    QStringList ReopenPairs(const std::vector<TDeskTopPair>& Pairs);
    // Keeps the copy of a pair that is not reopened, its line with Reason added to Lost.
    void KeepPair(const TDeskTopPair& Pair, const QString& Reason, QStringList& Lost);
    // Names the projects of the list of the station that holds the folder (the autosave is off).
    void TellHolder();
    // The list as it stands for the open projects now: what the next write puts in the file. A
    // project with no change since its last save forgets its copy.
    std::vector<TDeskTopPair> CurrentList();
    // The pair the list names for the project P now, if any (its newest copy, else its own files).
    std::optional<TDeskTopPair> ListedPair(MBusProject& P);
    // Writes the list when what it says differs from the file's bytes; the first failure goes to
    // Failure.
    void WriteList(std::optional<MReason>& Failure);
    // Says a failure once, until a pass goes through.
    void Report(const std::optional<MReason>& Failure, bool Pass);
    // A pass being written on the autosave's thread.
    struct MPass;
    // Takes what the pass written has done, once it has ended (the thread joined), and writes the list
    // when what it says changed meanwhile; a pass asked for meanwhile starts at the next tick.
    void FinishPass();
    // Writes the list of the projects now, saying a failure.
    void WriteListNow();
    // Whether the pass being written has ended (its end not taken yet).
    bool PassOver() const;
    // The list that the next write puts in the file for the projects now, where a project copied by
    // Pass is named by its new copy once that copy is written.
    void PlanList(MPass& Pass, std::optional<MReason>& Failure);
    // The base the copies of window Number are written under: the one it has, else DT<Number> made
    // free (_2, _3 ...) of every copy the list names or may name for another project and of every
    // file standing under that base in any letters, but the files of a copy an earlier run left
    // with its stamp: a name is the station's own only when its stamp or its list says so.
    QString CopyBase(int Number);
    // Whether a project of the own name OwnName is open in this station.
    bool OpenHere(const QString& OwnName) const;
    // Moves the copy's own files (its .LST, .BMP, .JXW and .OWN, by their exact names) into the kept
    // folder under the project's own base name; their machine file's name relative to the desktop
    // folder, empty when nothing was moved.
    QString Keep(const QString& Copy, const QString& OwnName);
    // Puts the note SubCode (0: none) with its argument in the status bar. A reason that is a
    // numbered message (Reason's code not 0) is looked up each time the note is shown, so it reads
    // in the language shown, as the rest of the note does.
    void SetNote(int SubCode, const MReason& Reason);

    MDeskTopHost& FHost;
    std::unique_ptr<QLockFile> FLock;
    bool FOff = false;
    // The station that holds the folder while the autosave is off, as its lock names it.
    QString FHolderHost;
    qint64 FHolderProcess = 0;
    // A pass failed and said so; cleared by the next pass that goes through.
    bool FFailing = false;
    // The pairs of the list file as last written or read.
    std::vector<TDeskTopPair> FListedPairs;
    // The pairs of the list read at start or at the takeover: the exit removes their copies.
    std::vector<TDeskTopPair> FReadPairs;
    // While the projects of the list are reopened, their opening writes no list.
    bool FRestoring = false;
    // The list could not be read at start: the exit leaves the folder as it is, the list is not
    // written while that one stands, and the copies of this station avoid every base that stood in
    // the folder.
    bool FListUnread = false;
    std::vector<QString> FBasesAtStart;
    // By window number: the newest copy that holds a project's work unsaved since its last save
    // (forgotten once the project has no change), and the base its copies are written under.
    std::map<int, QString> FCopy;
    std::map<int, QString> FBase;
    // The copies that could be neither reopened nor kept: the exit leaves their files and lists them
    // again, so the next start names them once more.
    std::vector<TDeskTopPair> FUnkept;
    // The sets of the folder a crash cut that could be made whole neither way, by the base of each
    // of their files (letter case aside): no copy takes such a base, and its files are neither kept,
    // moved nor removed, since its record names them as they stand.
    std::map<QString, MUnrepairedSet> FUnrepaired;
    void NoteUnrepaired(const MUnrepairedSet& Set);
    const MUnrepairedSet* UnrepairedOf(const QString& Copy) const;
    int FNote = 0;
    MReason FNoteArg;
    QString FFolder;
    MFileSetSteps* FSteps = nullptr;
    int FTickCounter = 0;
    int FTickLimit = 0;
    // The pass being written, its thread, and what tells the event loop it has ended.
    std::shared_ptr<MPass> FPass;
    std::thread FWorker;
    std::unique_ptr<QObject> FEnded;
    // A pass was asked for while one was being written; the projects changed meanwhile.
    bool FPassWanted = false;
    bool FListWanted = false;
    int FPassSerial = 0;
    std::function<void()> FPassSeam;
};
