#pragma once
// The three files of a project, without a window: the machine program file (base + ".LST": the
// machine description and the ten lists), the pattern picture (base + ".BMP") and the project data
// file (base + ".JXW": the palette, the further header values and the named S-line ranges). The
// project container, the desktop autosave, prjtool and the tests all go through here (target
// app_files: QtCore, the model and the image codecs).
//
// Opening reads all three files into a new MProjectFiles, which the caller takes whole only when
// the opening succeeded. Saving makes the three files' bytes in memory, writes them to temporary
// files in the target folder, flushes them to the disk and renames them over the old files only
// when all three are written; a failure leaves the old files as they were.

#include "imaging/Bitmap.h"
#include "model/UColors.h"
#include "model/UcstmExp.h"
#include "model/UprjHeader.h"
#include "model/UunvList.h"
#include "platform/FileSet.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The catalogue texts of the project files (code 11).
namespace prjmsg {
constexpr int Code = 11;
constexpr int OpenFailed = 3602; // (file;reason): the project could not be opened
constexpr int SaveFailed = 3603; // (file;reason): the project could not be saved; the old files stay
constexpr int NewFailed = 3604;  // (reason): no new project could be made
// (file;reason): the folder can neither exchange two files nor keep a copy of the old one, so no
// save there is safe; the old files stay
constexpr int SaveUnsafe = 4901;
// (files;reason;hidden files and what to do): a save of a set of files (a project, a library entry,
// a desktop copy) was not finished and it cannot be made whole; nothing is opened from it
constexpr int SetCut = 6401;
// Its reasons: a crash cut a save and neither the new files nor the old ones are all there; another
// program is writing them; (record) the record of their save is damaged; (file;system words) a crash
// cut a save and the system refused a step of its repair.
constexpr int SetMixed = 6402;
constexpr int SetBusy = 6403;
constexpr int SetRecordDamaged = 6404;
constexpr int SetRefused = 6405;
// (files;reason;hidden files and what to do): the same met by a Save: nothing was written, and the
// work in the window is not saved
constexpr int SetCutSave = 6830;
// The lines of the third argument: (hidden files) those that hold the save that was cut; (hidden
// files) those that hold the files before it; what the designer can do, by reason.
constexpr int SetHiddenNew = 6831;
constexpr int SetHiddenOld = 6832;
constexpr int SetDoMixed = 6833;
constexpr int SetDoBusy = 6834;
constexpr int SetDoDamaged = 6835;
constexpr int SetDoRefused = 6836;
// What a repair did (TellRepairedSets), each with its sets one a line: a cut save finished; a cut
// save taken back, every file of it there as before; the same where a file of it is not there (one
// the save would have made where none stood); (sets with their hidden file) a hidden file of an
// earlier save kept beside them, the files opened as they stand.
constexpr int SetsFinished = 6837;
constexpr int SetsTakenBack = 6838;
constexpr int SetsTakenBackNone = 7903;
constexpr int SetsLeftover = 6839;
// The reason an open gives up: the files kept changing while they were read (another program saving
// them again and again).
constexpr int ChangedWhileRead = 6840;
// What a repair found and left as it stood (TellRepairedSets), each with its sets one a line: (sets
// with their record) a hidden record no save of them left, whose files open as they stand; (sets) a
// cut save whose files all stand whole in a folder that cannot be written, read as they stand.
constexpr int SetsForeign = 7301;
constexpr int SetsReadOnly = 7302;
// The same as SetsForeign in a folder that cannot be written, where the record cannot be moved.
constexpr int SetsForeignReadOnly = 7904;
// A reason of SetCut, and what the designer can do then: a cut save whose files are not whole, in a
// folder that cannot be written.
constexpr int SetReadOnly = 7303;
constexpr int SetDoReadOnly = 7304;
// The last line of the third argument of every message of a set that cannot be made whole (whose
// own text says that its files are left as they stand), but one in a folder that cannot be written:
// (record) what moving the record out of the folder does; (record) the same for a record another
// program holds now.
constexpr int SetRecordAway = 7305;
constexpr int SetRecordBusy = 7306;
// (files;reason;hidden files and what to do): the same as SetCut met by an Export of a library
// entry: nothing was written.
constexpr int SetCutExport = 7307;
// (count): the last line of a list of sets cut to what the box can show.
constexpr int SetsMore = 7308;
// Whether a message names a set that cannot be made whole, whichever road met it.
constexpr bool IsSetCut(int SubCode) {
    return SubCode == SetCut || SubCode == SetCutSave || SubCode == SetCutExport;
}
} // namespace prjmsg

// One argument of a catalogue text: its ";" become ",", since the catalogue splits its arguments
// there.
QString CatalogueArg(QString Text);
// A line of a list in a message's argument: a project, a file or an entry and what is said of it,
// "name (detail): reason" (an empty Detail or Reason left out). Each part is held apart as the message
// box holds an argument in the language it shows (MMessageService::ShownPart), so that in an Arabic
// message the name reads whole and the parts stand in the text's order; as they are in English and
// where no box shows it. Its ";" become ",".
QString NamedLine(const QString& Name, const QString& Detail = QString(), const QString& Reason = QString());

// A file of a project that could not be read or written: a numbered message (prjmsg) whose
// arguments are the file's name and the reason (the reason alone when no file is named).
class EProjectFile : public MException {
public:
    EProjectFile(int SubCode, const QString& File, const QString& Reason);
    QString File;
    QString Reason;
};

// The names of a project's files. The base is the file-name part of the name given without its
// last extension when that is one of the station's own (BaseNameOf); a dot elsewhere, in a folder
// name or inside the name, never counts. Each sibling is the existing file whose name differs only
// in letter case when there is one, else the name with the extension as written here. A name that
// holds no file name, or names a folder itself ("." or ".."), gives an empty ProgramName.
struct MProjectNames {
    QString Folder;      // absolute, without the final "/"
    QString ProgramName; // the base name alone
    QString MachineFile; // Folder/ProgramName + ".LST"
    QString PictureFile; // Folder/ProgramName + ".BMP"
    QString HeaderFile;  // Folder/ProgramName + ".JXW"; a project's name once opened or saved
    // Folder/ProgramName: the caption's first part.
    QString Base() const;
};
MProjectNames ProjectNamesOf(const QString& Name);
// The project data file a name of a project stands for (any of its three names), as a canonical
// path: two names are the same project when these are equal. A data file not there is named in its
// folder's canonical path. Empty when Name holds no file name.
QString CanonicalProjectFile(const QString& Name);
// The program name a project of Model and Gauge is given by Save Project As: ProgramName itself when
// it already ends in that machine's "_<model>e<gauge>" (the ending the machine-file dialog lists
// machine files by), otherwise ProgramName with that ending added.
QString ProgramNameWithEnding(const QString& ProgramName, int Model, int Gauge);

// A project as its files hold it. The lists cannot be copied: the object is made whole by
// OpenProjectFiles or NewProjectFiles and its parts are then moved or swapped into their holder.
class MProjectFiles {
public:
    MProjectFiles();
    MProjectFiles(const MProjectFiles&) = delete;
    MProjectFiles& operator=(const MProjectFiles&) = delete;

    // The machine description (with the strips of the project data file) and the ten lists; never
    // null. After opening or making a project every list is marked not modified and changed since
    // autosave.
    std::unique_ptr<MProgramLists> Lists;
    MPalette Palette;
    // Values 32..63 as read (0 when the file does not hold them); values 0..31 are the palette's
    // and are written from it.
    MProjHeader Header;
    // The drawing: 24 bits, with the reserved colour replaced by its substitute, as the drawing
    // holds it.
    TBitmap Picture;
    // The names of the files read or written; empty for a project made by NewProjectFiles.
    MProjectNames Names;
};

// ---- Opening.
// Reads the project that Name belongs to (any of its three names or a picture name): the machine
// program file, the picture (a missing one gives a new 100 x 100 picture of NewPictureColor) and
// the project data file (a missing one gives the default palette). Raises EProjectFile (OpenFailed)
// naming the file and the reader's reason when the machine file cannot be read or a picture or
// project data file exists but cannot be read; nothing is returned then.
// A set of files the crash of a save cut is first made whole (RepairProjectSet). The three files are
// read again when a save of them began or went on while they were read (their files or the folder's
// records changed meanwhile), so they never mix two saves; after a few tries the open gives up with
// OpenFailed (ChangedWhileRead). Read (tests): called with each file's name once it is read.
using TProjectFileRead = std::function<void(const QString& File)>;
std::unique_ptr<MProjectFiles> OpenProjectFiles(const QString& Name, const TProjectFileRead& Read = {});

// Makes whole the sets of files of Name's base in its folder that a crash cut while they were
// written (RepairSetOf): every road that opens a project, a library entry or a desktop copy calls it
// first. Raises EProjectFile (SetCut) naming the set's files when one cannot be made whole; a set
// of them another process writes now is waited for a few seconds, then named (Busy). The rest of the
// folder is made whole too, once, as far as it can be without waiting for a set another process
// writes now, and swept as RepairProjectFolder sweeps it.
void RepairProjectSet(const QString& Name);
// Makes whole every set of Folder a crash cut (RepairFileSets; a set another process writes now is
// left to it at once and not given), removes the folders of receptions a crash cut there once no
// record is left that could name their files, and the project locks (".<base>.lock", written by a
// station: a program of this one's name) of stations that have gone (no running process holds them).
// Gives the sets that could not be made whole; an unreadable folder gives none. The Open Project list
// and the start of the station call it for the folders they show or know.
std::vector<MUnrepairedSet> RepairProjectFolder(const QString& Folder);
// The road that met a set that cannot be made whole: an open, a Save of the work in a window, the
// Export of a library entry.
enum class MSetRoad { Open, Save, Export };
// The message naming a set that could not be made whole: SetCut, SetCutSave or SetCutExport by the
// road that met it, with the reason's own text, the hidden files that hold each save, what can be
// done, and what moving its record out of the folder does (not where the folder cannot be written:
// nothing can be moved out of it). Files are named alone (the project by its path in the first
// argument).
EProjectFile UnrepairedSetError(const MUnrepairedSet& Set, MSetRoad Road = MSetRoad::Open);
// Tells the designer once, through the message box in the language shown, of every set a repair of
// this process dealt with since the last call (TakeRepairedSets): which files, and whether they now
// hold the save a crash cut (finished) or the files before it (taken back; apart those where a file
// of the set is not there, one the save would have made where none stood), or which hidden file of
// an earlier save was kept beside them, which record no save of them left, which cut save in a folder
// that cannot be written was read as it stands. Each box names at most TellMostSets sets and says how
// many more there are. Every road that may repair calls it once it is done. Does nothing when there
// is no message box (the sets are forgotten all the same).
constexpr int TellMostSets = 10;
// The last argument of such a box, its sets one a line: the first TellMostSets of Lines (a line
// given twice counted once), then how many more there are.
QString SetLines(QStringList Lines);
void TellRepairedSets();
// The kinds of file the station writes in sets, besides the pictures of Save Image (PictureSetKinds):
// a project's three files, the stamp beside a desktop copy and the desktop list, a library entry's
// files. Declared (DeclareSetKinds) wherever the project files are linked in.
QStringList StationSetKinds();
// The folder of the station's own desktop copies: the repairs of its sets are not told (the autosave
// names what it could not bring back itself, and the designer knows the projects, not the copies).
// Empty: every set is told.
void SetUntoldFolder(const QString& Folder);
// The name a set is shown under: its folder and base when its files share one and are more than one,
// or are one file of a project (its .LST or .JXW, or its picture beside one of them): the project;
// else its files. A set that names no file goes by the file its record's hidden name stands for (its
// record when that is not a hidden name).
QString RepairedSetName(const QStringList& Files, const QString& Record);

// A picture file of any format the station reads, in the drawing's form (24 bits, the reserved
// colour replaced by its substitute); raises the reader's error.
TBitmap LoadProjectPicture(const QString& Path);

// ---- A new project.
// Stores the default entries of a new project in Lists (N, R, S, W and FS 1..32, Z 1..100, C 1 with
// its first needle area from 1 to 309, each with tag 1), with the copy-tag switch on meanwhile.
void CreateDefaultEntries(MProgramLists& Lists);
// A new project for the model and gauge (the number of systems follows the model), its default
// entries and a Width x Height picture filled with NewPictureColor (a side below 1 gives 100).
// Raises EProjectFile (NewFailed) when the picture cannot be made.
std::unique_ptr<MProjectFiles> NewProjectFiles(int Model, int Gauge, int Width, int Height);

// ---- Saving.
// The bytes of the three files: the machine program file, the picture as a 24-bit BMP with the
// reserved colour put back (substitute pixels become the reserved colour; a picture that already
// holds it is written as it is), and the project data file (header values 0..31 from the palette,
// the strips of the machine description). Raise the writers' errors.
QByteArray ProjectMachineImage(MProgramLists& Lists);
QByteArray ProjectPictureImage(const TBitmap& Picture);
QByteArray ProjectHeaderImage(const MProgramLists& Lists, const MPalette& Palette, const MProjHeader& Header);

// Writes the three files for the base of Name (the sibling spellings of ProjectNamesOf) and returns
// the names written. Every file is written and flushed before any is renamed over the old one.
// Raises EProjectFile (SaveFailed) naming the file and the reason: a sibling that is a folder or a
// link to nothing, a sibling that is a link to a file of another kind (a designer's notes: the
// reason names that file; nothing is written), a folder that cannot be written, a full disk, an
// empty picture; SaveUnsafe where
// the folder can neither exchange nor keep the old files; the old files are then unchanged and no
// temporary file stays (WriteFileSet). A module the machine file cannot hold (a row stored
// unchecked) raises its own numbered message (MException, lstmsg in model/ULstFile.h) before any
// file is touched. Writer null: the plain steps.
MProjectNames SaveProjectFiles(const QString& Name, MProgramLists& Lists, const MPalette& Palette,
                               const MProjHeader& Header, const TBitmap& Picture,
                               MFileSetSteps* Writer = nullptr);
MProjectNames SaveProjectFiles(const QString& Name, MProjectFiles& Files, MFileSetSteps* Writer = nullptr);
// The same for a copy the station keeps for itself (the desktop autosave): a file that already
// holds its new bytes, byte for byte, is left as it is, neither written nor flushed again, so a
// pass over a project whose picture did not change writes only its lists. The files of Beside are
// written in the same set, all or none with the copy.
MProjectNames SaveProjectCopy(const QString& Name, MProgramLists& Lists, const MPalette& Palette,
                              const MProjHeader& Header, const TBitmap& Picture,
                              MFileSetSteps* Writer = nullptr, const std::vector<MFileWrite>& Beside = {});

// A project's files as they stood at one moment, to be written later, on any thread, while the
// project goes on being changed (the desktop autosave): the bytes of its machine program and project
// data files, and its picture as a snapshot of the drawing's pixels, nothing copied.
struct MProjectSnapshot {
    QByteArray Machine;
    QByteArray Header;
    TPixelSnapshot Picture;
    // Called on each row of the picture as its file takes it, before the reserved colour is put back
    // (a paste still floating laid over the drawing); Row holds the picture's Width cells, 24 bits.
    std::function<void(int Y, std::uint8_t* Row)> LayOver;
    // A picture of another form than the drawing's 24 bits, converted when the snapshot was taken.
    std::shared_ptr<TBitmap> Converted;
};
// Takes a snapshot of the project on the thread that changes it. Raises what ProjectMachineImage
// raises (a module the machine file cannot hold).
MProjectSnapshot TakeProjectSnapshot(MProgramLists& Lists, const MPalette& Palette, const MProjHeader& Header,
                                     TBitmap& Picture);
// SaveProjectCopy of a snapshot, on any thread: the picture is let go once its file's bytes are made.
MProjectNames SaveProjectSnapshot(const QString& Name, MProjectSnapshot& Snapshot,
                                  MFileSetSteps* Writer = nullptr,
                                  const std::vector<MFileWrite>& Beside = {});
