#include "app/desktop/UDeskTopSaver.h"

#include "app/files/UProjectFiles.h"
#include "app/files/UProjectLock.h"
#include "app/frame/UBusSeams.h"

#include "model/Ucommon.h"
#include "model/UcstmExp.h"
#include "platform/AppFolder.h"
#include "platform/Errors.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"
#include "ui/FileUtil.h"
#include "ui/Umessage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

// The folder inside the desktop folder that keeps the copies that could not be reopened: a normal
// exit empties only the desktop folder's own files.
const QString KeptName = QStringLiteral("Kept");
// The lock of the station that owns the desktop folder. A name starting with a dot is left alone
// when the folder is emptied.
const QString LockName = QStringLiteral(".DeskTop.lock");
// The extension of the file beside a copy that stamps its project's own files (OwnFilesStamp).
const QString StampExtension = QStringLiteral(".OWN");

// The reason a pass failed: a numbered error keeps its numbers, to be read in the language shown.
TDeskTopSaver::MReason ErrorReason(const std::exception* E) {
    if (const auto* m = dynamic_cast<const MException*>(E))
        return {m->Code, m->SubCode, m->Args, QString()};
    return {0, 0, QString(), E ? QString::fromUtf8(E->what()) : QStringLiteral("unknown error")};
}

// The lock files held by the savers of this process, by absolute name.
std::set<QString>& HeldHere() {
    static std::set<QString> held;
    return held;
}

QString LockKey(const QString& Folder) {
    return QFileInfo(QDir(Folder).filePath(LockName)).absoluteFilePath();
}

// Whether the file Name stands in Folder (by their real paths).
bool InFolder(const QString& Name, const QString& Folder) {
    return QFileInfo(QFileInfo(Name).absolutePath()).canonicalFilePath() ==
           QFileInfo(Folder).canonicalFilePath();
}

// The base a copy name stands for: "DT7" for ".../DT7" and ".../DT7.LST".
QString BaseKey(const QString& Name) {
    return QFileInfo(Name).completeBaseName();
}

// Whether a name can stand on a line of the list.
bool ListableName(const QString& Name) {
    return !Name.contains(QLatin1Char('\n')) && !Name.contains(QLatin1Char('\r'));
}

// Whether Base is one the station writes its copies under: DT<n>, or DT<n>_<k> made free.
bool IsCopyBase(const QString& Base) {
    static const QRegularExpression copy(QStringLiteral("^DT[0-9]+(_[0-9]+)?$"));
    return copy.match(Base).hasMatch();
}

// The extensions of the files a copy is made of, in their exact letters: its three project files
// and its stamp.
const QStringList& CopyExtensions() {
    static const QStringList extensions = {QStringLiteral(".LST"), QStringLiteral(".BMP"),
                                           QStringLiteral(".JXW"), StampExtension};
    return extensions;
}

// The files of the copy Base that stand in Folder, by their exact names: nothing else of that base
// is the copy's.
QStringList CopyFilesOf(const QDir& Folder, const QString& Base) {
    QStringList files;
    for (const QString& extension : CopyExtensions()) {
        const QFileInfo f(Folder.filePath(Base + extension));
        if (f.isFile() || f.isSymLink())
            files << Base + extension;
    }
    return files;
}

// The part of a file name before its first dot, the base it stands under among the copies: "DT3"
// for "DT3.BMP" and for "DT3.old.txt"; empty for a hidden name.
QString StemOf(const QString& FileName) {
    return FileName.section(QLatin1Char('.'), 0, 0);
}

// What a pass stamps a copy with when its project's own files could not be read whole.
QByteArray UnreadStamp() {
    return QByteArrayLiteral("unread");
}

// The newest modification time of the project files Name stands for (its three files); invalid when
// none is there.
QDateTime NewestFileTime(const QString& Name) {
    const MProjectNames names = ProjectNamesOf(Name);
    QDateTime newest;
    for (const QString& f : {names.HeaderFile, names.MachineFile, names.PictureFile}) {
        const QFileInfo info(f);
        if (info.isFile() && (!newest.isValid() || info.lastModified() > newest))
            newest = info.lastModified();
    }
    return newest;
}

// The stamp of a project's own files as they stand now: for its machine file and its project data
// file, whether it is there, its size, its modification time to the nanosecond and a digest of its
// bytes. A save writes new files, so a save after a copy changes the stamp even when it writes the
// bytes the files held before (its new files take a new time). The inode is left out: files put
// back with their bytes and times (a backup, a sync, a share whose numbers are made anew at each
// mount) are the same files. The picture is left out too: Save Image writes it alone, and the main
// window has the project copied again at once when it does. Empty when Name names no files, and
// UnreadStamp when a file that stands cannot be read whole: such a stamp tells no save from none.
QByteArray OwnFilesStamp(const QString& Name) {
    if (Name.isEmpty() || Name == NoName)
        return QByteArray();
    const MProjectNames names = ProjectNamesOf(Name);
    if (names.ProgramName.isEmpty())
        return QByteArray();
    QCryptographicHash stamp(QCryptographicHash::Sha256);
    for (const QString& f : {names.HeaderFile, names.MachineFile}) {
        struct stat st {};
        if (::stat(QFile::encodeName(f).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            stamp.addData(QByteArrayView("-\n"));
            continue;
        }
        stamp.addData(QStringLiteral("%1 %2.%3\n")
                          .arg(qint64(st.st_size))
                          .arg(qint64(st.st_mtim.tv_sec))
                          .arg(qint64(st.st_mtim.tv_nsec))
                          .toLatin1());
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly) || !stamp.addData(&file))
            return UnreadStamp();
    }
    return stamp.result().toHex();
}

// Whether Stamp is one OwnFilesStamp gives for files it read whole.
bool WholeStamp(const QByteArray& Stamp) {
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return digest.match(QString::fromLatin1(Stamp)).hasMatch();
}

// The file beside a copy that holds the stamp of its project's own files when the copy was taken.
QString StampFileOf(const QString& Copy) {
    const QFileInfo copy(Copy);
    return copy.dir().filePath(BaseKey(Copy) + StampExtension);
}

// How a copy stands to its project's own files.
enum class ECopyAge {
    Newer,     // nothing was saved after it: it holds the project's latest work
    Older,     // the own files were saved after it
    Unstamped, // its stamp cannot be read: whether they were is not known
    LeftOut,   // its stamp, or the own files now, left out a file that could not be read
};

// Where the project's own files stand to its copy. The pass that took the copy wrote the stamp of
// the own files beside it: the copy is older exactly when the own files are there and no longer
// the files it stamped. A copy of a station that wrote no stamp is judged by the times of the
// files; a stamp that stands but cannot be read, or one that could not read the own files whole,
// tells nothing, and nothing is guessed from the times for it.
ECopyAge CopyAge(const TDeskTopPair& Pair) {
    const QByteArray own = OwnFilesStamp(Pair.OwnName);
    if (own.isEmpty() || !NewestFileTime(Pair.OwnName).isValid())
        return ECopyAge::Newer;
    const QString stampFile = StampFileOf(Pair.ReopenName);
    const QFileInfo info(stampFile);
    if (!info.exists() && !info.isSymLink()) {
        const QDateTime copy = NewestFileTime(Pair.ReopenName);
        return copy.isValid() && NewestFileTime(Pair.OwnName) > copy ? ECopyAge::Older : ECopyAge::Newer;
    }
    QByteArray stamped;
    try {
        stamped = ReadPlainFile(stampFile, 1024).trimmed();
    } catch (const std::exception&) {
        return ECopyAge::Unstamped;
    }
    if (stamped == UnreadStamp() || own == UnreadStamp())
        return ECopyAge::LeftOut;
    if (!WholeStamp(stamped))
        return ECopyAge::Unstamped;
    return stamped != own ? ECopyAge::Older : ECopyAge::Newer;
}

// The text of an error for a message shown now, in the language shown.
QString ReasonText(const std::exception& E) {
    const TDeskTopSaver::MReason r = ErrorReason(&E);
    return CatalogueArg(r.Code ? CatalogueLine(r.Code, r.SubCode, r.Args, "%1") : r.Text);
}

} // namespace

TDeskTopSaver::TDeskTopSaver(MDeskTopHost& Host) : FHost(Host) {}

TDeskTopSaver::~TDeskTopSaver() {
    // The pass being written ends first; what it did is not taken any more.
    if (FWorker.joinable())
        FWorker.join();
    if (FLock && FLock->isLocked())
        HeldHere().erase(LockKey(FFolder));
}

QString TDeskTopSaver::ListFile() const {
    return QDir(FFolder).filePath(QStringLiteral("DeskTop.dsk"));
}

QString TDeskTopSaver::KeptFolder() const {
    return QDir(FFolder).filePath(KeptName);
}

bool TDeskTopSaver::Lock() {
    FLock = std::make_unique<QLockFile>(QDir(FFolder).filePath(LockName));
    // A station runs for days: only a lock whose station has gone is taken over, never an old one.
    FLock->setStaleLockTime(0);
    // A lock naming this process on this host, while no saver of this process holds the folder, was
    // left by a crashed station whose process number came back to this one.
    FHolderProcess = 0;
    FHolderHost.clear();
    const bool locked =
        TakeStationLock(*FLock, !HeldHere().contains(LockKey(FFolder)), &FHolderProcess, &FHolderHost);
    FOff = !locked && FLock->error() == QLockFile::LockFailedError;
    if (locked)
        HeldHere().insert(LockKey(FFolder));
    // A folder where no lock can be made (read-only, missing) is no other station's: the passes
    // try it and say when they cannot write.
    if (FOff)
        SetNote(deskmsg::AnotherStation, {0, 0, QString(), FFolder});
    return !FOff;
}

bool TDeskTopSaver::TakeOver() {
    if (!FOff)
        return true;
    const QString host = FHolderHost;
    const qint64 process = FHolderProcess;
    if (!Lock())
        return false;
    // The station that held the folder has gone: a list it left names work that is nowhere else
    // (its crash, or copies its exit kept for the next start), brought back here as after a crash
    // of this station.
    SetNote(0, {});
    const std::size_t before = FReadPairs.size();
    BringBack();
    // The designer is told whose work came into this station, and which projects it was.
    QStringList projects;
    for (std::size_t i = before; i < FReadPairs.size(); ++i)
        if (FReadPairs[i].OwnName != NoName)
            projects << CatalogueArg(FReadPairs[i].OwnName);
    if (!projects.isEmpty() && MessageBox)
        MessageBox->ShowCodeMessage(11, deskmsg::TakenOver,
                                    CatalogueArg(FFolder) + QLatin1Char(';') +
                                        CatalogueArg(host.isEmpty() ? QStringLiteral("?") : host) +
                                        QLatin1Char(';') +
                                        (process > 0 ? QString::number(process) : QStringLiteral("?")) +
                                        QLatin1Char(';') + projects.join(QStringLiteral("\r\n")),
                                    mbOK);
    return true;
}

QStringList TDeskTopSaver::ListedProjects() const {
    QStringList names;
    for (const TDeskTopPair& p : FReadPairs)
        if (p.OwnName != NoName && !p.OwnName.isEmpty())
            names << p.OwnName;
    return names;
}

void TDeskTopSaver::ResetTicks() {
    FTickCounter = 0;
    FTickLimit = 0;
}

void TDeskTopSaver::Tick() {
    // A pass whose end was not taken yet is taken; one asked for while another was written runs now.
    if (PassOver())
        FinishPass();
    if (FTickCounter > FTickLimit || (FPassWanted && !FPass)) {
        FTickCounter = 0;
        Save();
    }
    ++FTickCounter;
}

QString TDeskTopSaver::CopyBase(int Number) {
    if (const auto b = FBase.find(Number); b != FBase.end())
        return b->second;
    // The bases the list names or may still name for other projects: their copies may hold the
    // only work of a project (a restored one, one whose copy failed, one the list could not name).
    // Compared without regard to letter case: the copy's files are found by their names in any
    // case, so a designer's "dt7.LST" would be written over by the copy DT7.
    std::set<QString> taken;
    const auto take = [&taken](const QString& Name) { taken.insert(BaseKey(Name).toLower()); };
    for (const QString& b : FBasesAtStart)
        take(b);
    // Every file standing under a base but the files of a copy whose stamp stands beside them (one
    // an earlier run of the station left): a designer's "DT3.BMP" or "DT1.txt" is no copy of the
    // station's, whatever its name.
    const QDir folder(FFolder);
    const QStringList files =
        folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& f : files) {
        const QString stem = StemOf(f);
        if (stem.isEmpty())
            continue;
        const bool copyFile = IsCopyBase(stem) && CopyExtensions().contains(f.mid(stem.size())) &&
                              files.contains(stem + StampExtension) && QFileInfo(folder.filePath(f)).isFile();
        if (!copyFile)
            taken.insert(stem.toLower());
    }
    for (const auto& [n, base] : FBase)
        take(base);
    for (const auto& [n, copy] : FCopy)
        take(copy);
    for (const TDeskTopPair& p : FListedPairs)
        take(p.ReopenName);
    for (const TDeskTopPair& p : FUnkept)
        take(p.ReopenName);
    QString base = QStringLiteral("DT%1").arg(Number);
    for (int n = 2; taken.contains(base.toLower()); ++n)
        base = QStringLiteral("DT%1_%2").arg(Number).arg(n);
    return FBase[Number] = QDir(FFolder).filePath(base);
}

std::optional<TDeskTopPair> TDeskTopSaver::ListedPair(MBusProject& P) {
    const QString own = P.GetProjectName();
    // No change since its last save: its own files hold its latest work, and a copy made before
    // that save is older than it.
    if (!P.IsModified())
        FCopy.erase(P.WindowNumber);
    const auto copy = FCopy.find(P.WindowNumber);
    // A project never named and never copied since it was made holds no work: nothing of it
    // could come back.
    if (copy == FCopy.end() && (own.isEmpty() || own == NoName))
        return std::nullopt;
    return TDeskTopPair{copy != FCopy.end() ? copy->second : own, own};
}

std::vector<TDeskTopPair> TDeskTopSaver::CurrentList() {
    std::vector<TDeskTopPair> list;
    for (MBusProject* p : FHost.DeskTopProjects())
        if (const std::optional<TDeskTopPair> pair = ListedPair(*p))
            list.push_back(*pair);
    // The copies that could be neither reopened nor kept stay listed for the next start.
    list.insert(list.end(), FUnkept.begin(), FUnkept.end());
    return list;
}

namespace {
// The list names ReopenName or OwnName with a line break: it cannot stand on a line of the list.
std::optional<TDeskTopSaver::MReason> Unlistable(const TDeskTopPair& P) {
    if (ListableName(P.ReopenName) && ListableName(P.OwnName))
        return std::nullopt;
    return TDeskTopSaver::MReason{0, deskmsg::NotListed, QString(), P.OwnName};
}

// Puts the list of Pairs in the file ListFile unless it holds those bytes already: a list that says
// the same keeps its bytes and its time, no list at all says nothing, and a list is replaced only
// once the new one is whole (a failure keeps the previous list). The reason it could not; any thread.
std::optional<TDeskTopSaver::MReason> PutList(const QString& ListFile, const std::vector<TDeskTopPair>& Pairs,
                                              MFileSetSteps* Steps) {
    const QByteArray bytes = FormatDeskTopList(Pairs);
    const QFileInfo info(ListFile);
    bool same = false;
    if (!info.exists() && !info.isSymLink()) {
        same = bytes.isEmpty();
    } else {
        try {
            same = ReadPlainFile(ListFile, MaxDeskTopListBytes) == bytes;
        } catch (const std::exception&) {
        }
    }
    if (same)
        return std::nullopt;
    try {
        WriteFileSet({{ListFile, bytes}}, Steps);
    } catch (const EFileSetError& e) {
        return TDeskTopSaver::MReason{
            11, deskmsg::ListNotWritten,
            CatalogueArg(e.File) + QLatin1Char(';') + CatalogueArg(FileSetReasonText(e)), QString()};
    }
    return std::nullopt;
}
} // namespace

void TDeskTopSaver::WriteList(std::optional<MReason>& Failure) {
    if (FRestoring)
        return;
    const std::vector<TDeskTopPair> list = CurrentList();
    // A name with a line break cannot stand on a line of the list: the project is named, so that
    // the designer knows a crash would not bring it back.
    for (const TDeskTopPair& p : list)
        if (!Failure)
            Failure = Unlistable(p);
    const QFileInfo info(ListFile());
    // A list that could not be read at start may name the only copies of someone's work: it is
    // replaced by nothing, until it is taken away.
    if (FListUnread && (info.exists() || info.isSymLink())) {
        const EWriteError e(
            QStringLiteral("Cannot write %1: the list that could not be read stands there").arg(ListFile()));
        if (!Failure)
            Failure = ErrorReason(&e);
        return;
    }
    if (const std::optional<MReason> failed = PutList(ListFile(), list, FSteps)) {
        if (!Failure)
            Failure = failed;
        return;
    }
    FListedPairs = list;
}

void TDeskTopSaver::Report(const std::optional<MReason>& Failure, bool Pass) {
    if (Failure) {
        // Said once, until a pass goes through or another failure comes: a failure for another
        // reason (the disk full now, or the reason worded in the language shown since) replaces it.
        const int note = Failure->Code == 0 && Failure->SubCode == deskmsg::NotListed ? deskmsg::NotListed
                                                                                      : deskmsg::CannotWrite;
        if (!FFailing || FNote != note || !(FNoteArg == *Failure))
            SetNote(note, *Failure);
        FFailing = true;
    } else if (Pass && FFailing) {
        FFailing = false;
        SetNote(0, {});
    }
}

// A pass being written: what was taken of each changed project on the main thread, the list it is to
// write, and what it did, read by the main thread once Ended is set.
struct TDeskTopSaver::MPass {
    struct MCopy {
        int Window = 0;
        // The project, valid while its window (Project) stands.
        MBusProject* Bus = nullptr;
        QPointer<QWidget> Project;
        QString Base;
        std::unique_ptr<MDeskTopCopy> Copy;
        // The stamp of the project's own files as they stood when the copy was taken.
        QByteArray Stamp;
        // The project had changes since its last save when it was taken: the list names the copy
        // once it is written (a copy of a project as saved holds nothing its own files do not).
        bool Named = false;
        bool Written = false;
        std::optional<MReason> Failure;
    };
    // A line of the list: the pair it names before the pass (none: no line), and the one it names
    // once the copy Copy (an index of Copies, or -1) is written.
    struct MLine {
        int Copy = -1;
        std::optional<TDeskTopPair> Before;
        TDeskTopPair After;
    };
    std::vector<MCopy> Copies;
    std::vector<MLine> Lines;
    QString ListFile;
    MFileSetSteps* Steps = nullptr;
    // Whether the list may be written (not while a list that could not be read stands).
    bool WriteList = true;
    // What the pass wrote or found in the list file, and why it could not.
    std::optional<std::vector<TDeskTopPair>> Listed;
    std::optional<MReason> ListFailure;
    // A crash cut the pass (tests): nothing after it was written. Broken: an error no step expects
    // stopped it.
    bool Cut = false;
    bool Broken = false;
    // The first failure met when the copies were taken, and the pass's number.
    std::optional<MReason> Taken;
    int Serial = 0;

    std::mutex Lock;
    std::condition_variable EndedChanged;
    bool Ended = false;

    // The pass, on the autosave's thread: each copy with its stamp beside it, all or none, then the
    // list naming the copies that were written.
    void Run() {
        for (MCopy& c : Copies) {
            if (Cut)
                break;
            try {
                c.Copy->Write(c.Base, Steps, {{StampFileOf(c.Base), c.Stamp + "\r\n"}});
                c.Written = true;
            } catch (const EFileSetCrash&) {
                Cut = true;
            } catch (const std::exception& e) {
                c.Failure = ErrorReason(&e);
            } catch (...) {
                c.Failure = ErrorReason(nullptr);
            }
            // The picture is let go as soon as its copy is made.
            c.Copy.reset();
        }
        if (Cut || !WriteList)
            return;
        std::vector<TDeskTopPair> pairs;
        for (const MLine& line : Lines) {
            if (line.Copy >= 0 && Copies[std::size_t(line.Copy)].Written)
                pairs.push_back(line.After);
            else if (line.Before)
                pairs.push_back(*line.Before);
        }
        try {
            ListFailure = PutList(ListFile, pairs, Steps);
        } catch (const EFileSetCrash&) {
            Cut = true;
            return;
        } catch (const std::exception& e) {
            ListFailure = ErrorReason(&e);
        } catch (...) {
            ListFailure = ErrorReason(nullptr);
        }
        if (!ListFailure)
            Listed = std::move(pairs);
    }
    void End() {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Ended = true;
        }
        EndedChanged.notify_all();
    }
    bool HasEnded() {
        const std::lock_guard<std::mutex> hold(Lock);
        return Ended;
    }
    void AwaitEnd() {
        std::unique_lock<std::mutex> hold(Lock);
        EndedChanged.wait(hold, [this] { return Ended; });
    }
};

bool TDeskTopSaver::PassOver() const {
    return FPass && FPass->HasEnded();
}

void TDeskTopSaver::PlanList(MPass& Pass, std::optional<MReason>& Failure) {
    const auto copyOf = [&Pass](int Window) {
        for (std::size_t i = 0; i < Pass.Copies.size(); ++i)
            if (Pass.Copies[i].Window == Window)
                return int(i);
        return -1;
    };
    for (MBusProject* p : FHost.DeskTopProjects()) {
        MPass::MLine line;
        line.Before = ListedPair(*p);
        // A project with no change since its last save is named by its own files, copied or not.
        if (p->IsModified())
            line.Copy = copyOf(p->WindowNumber);
        if (line.Copy >= 0) {
            line.After = {Pass.Copies[std::size_t(line.Copy)].Base, p->GetProjectName()};
            Pass.Copies[std::size_t(line.Copy)].Named = true;
        }
        for (const TDeskTopPair* pair :
             {line.Before ? &*line.Before : nullptr, line.Copy >= 0 ? &line.After : nullptr})
            if (pair && !Failure)
                Failure = Unlistable(*pair);
        Pass.Lines.push_back(std::move(line));
    }
    // The copies that could be neither reopened nor kept stay listed for the next start.
    for (const TDeskTopPair& p : FUnkept)
        Pass.Lines.push_back({-1, p, {}});
    const QFileInfo info(ListFile());
    if (FListUnread && (info.exists() || info.isSymLink())) {
        Pass.WriteList = false;
        const EWriteError e(
            QStringLiteral("Cannot write %1: the list that could not be read stands there").arg(ListFile()));
        if (!Failure)
            Failure = ErrorReason(&e);
    }
}

void TDeskTopSaver::Save() {
    // A pass asked for while one is being written follows it: two passes never write at once.
    if (FPass && !PassOver()) {
        FPassWanted = true;
        return;
    }
    FinishPass();
    FPassWanted = false;
    // The first error of the pass, said in the status bar.
    std::optional<MReason> failure;
    const auto fail = [&failure](const std::exception* E) {
        if (!failure)
            failure = ErrorReason(E);
    };
    auto pass = std::make_shared<MPass>();
    try {
        // A station whose autosave is off tries the folder again at each pass: once the station
        // that held it has gone, this one brings back what it left and keeps its copies there.
        if (FOff && !TakeOver())
            return;
        for (MBusProject* p : FHost.DeskTopProjects()) {
            try {
                if (!p->NeedsAutosave())
                    continue;
                MPass::MCopy c;
                c.Window = p->WindowNumber;
                c.Bus = p;
                c.Project = p->BusWidget();
                c.Base = CopyBase(p->WindowNumber);
                // The copy holds work newer than the project's own files as they stand now: their
                // stamp beside it, written with it all or none, says so at the next start, whatever
                // the copy's own file times. It is taken first: a save meanwhile makes the copy look
                // older, never newer.
                c.Stamp = OwnFilesStamp(p->GetProjectName());
                c.Copy = p->TakeDeskTopCopy();
                // A change from here on is the next pass's.
                p->SetNeedsAutosave(false);
                pass->Copies.push_back(std::move(c));
            } catch (const std::exception& e) {
                // A copy that cannot be taken keeps the older copy listed.
                fail(&e);
            }
        }
        pass->ListFile = ListFile();
        pass->Steps = FSteps;
        PlanList(*pass, failure);
    } catch (const std::exception& e) {
        fail(&e);
    } catch (...) {
        fail(nullptr);
    }
    pass->Taken = failure;
    pass->Serial = ++FPassSerial;
    if (!FEnded)
        FEnded = std::make_unique<QObject>();
    FPass = pass;
    QObject* ended = FEnded.get();
    try {
        FWorker = std::thread([pass, ended, seam = FPassSeam, language = ShownMessageLanguage(), this] {
            try {
                // The designer's thread goes first: the pass (and the digest it runs beside itself)
                // takes what the processor has to spare.
                (void)::setpriority(PRIO_PROCESS, ::gettid(), 10);
                // Its reasons are named in the language shown when it began.
                const TMessageLanguageHere texts(language);
                if (seam)
                    seam();
                pass->Run();
            } catch (...) {
                // Whatever stopped the pass (no memory for a copy's bytes): it ends here, unwritten
                // where it stopped, and the next pass copies again.
                pass->Broken = true;
            }
            pass->End();
            // Taken on the event loop's turn, unless a wait took it already (a tick takes one whose
            // telling was lost). The saver joins this thread before it ends, so the object told is
            // still there.
            try {
                QMetaObject::invokeMethod(
                    ended,
                    [this, serial = pass->Serial] {
                        if (FPass && FPass->Serial == serial)
                            FinishPass();
                    },
                    Qt::QueuedConnection);
            } catch (...) {
                // Not told: the next tick or wait takes the pass's end.
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the pass is written here.
        pass->Run();
        pass->End();
        FinishPass();
    }
}

void TDeskTopSaver::FinishPass() {
    if (!FPass)
        return;
    if (FWorker.joinable())
        FWorker.join();
    const std::shared_ptr<MPass> pass = std::move(FPass);
    FPass.reset();
    std::optional<MReason> failure = pass->Taken;
    for (MPass::MCopy& c : pass->Copies) {
        // The project of the copy while its window stands: open, or closing (a close that is then
        // cancelled keeps it).
        MBusProject* project = c.Project ? c.Bus : nullptr;
        if (c.Written) {
            if (project && c.Named)
                FCopy[c.Window] = c.Base;
            continue;
        }
        // A copy not written keeps the older copy listed; its work is the next pass's to copy.
        if (project)
            project->SetNeedsAutosave(true);
        if (c.Failure && !failure)
            failure = c.Failure;
    }
    if ((pass->Cut || pass->Broken) && !failure)
        failure = ErrorReason(nullptr);
    if (pass->ListFailure && !failure)
        failure = pass->ListFailure;
    if (pass->Listed)
        FListedPairs = *pass->Listed;
    Report(failure, true);
    // What changed in the list while the pass was written (a project saved, opened or closed) is
    // written now. A pass asked for meanwhile starts at the next tick of the timer, which takes none
    // while a dialog or a picture operation stands.
    if (FListWanted) {
        FListWanted = false;
        WriteListNow();
    }
}

void TDeskTopSaver::Wait() {
    FinishPass();
}

std::function<void()> TDeskTopSaver::PassEnded() const {
    if (!FPass)
        return [] {};
    return [pass = FPass] { pass->AwaitEnd(); };
}

void TDeskTopSaver::ProjectsChanged() {
    if (FOff || FRestoring)
        return;
    // What the list says now follows the pass being written: at once when it has ended (a save
    // waited for it), else once it has, the designer not kept waiting meanwhile.
    if (FPass && !PassOver()) {
        FListWanted = true;
        return;
    }
    FinishPass();
    WriteListNow();
}

void TDeskTopSaver::WriteListNow() {
    std::optional<MReason> failure;
    try {
        WriteList(failure);
    } catch (const std::exception& e) {
        if (!failure)
            failure = ErrorReason(&e);
    } catch (...) {
        if (!failure)
            failure = ErrorReason(nullptr);
    }
    Report(failure, false);
}

void TDeskTopSaver::SetNote(int SubCode, const MReason& Reason) {
    FNote = SubCode;
    FNoteArg = Reason;
    FHost.ShowDeskTopNote(NoteText());
}

QString TDeskTopSaver::NoteText() const {
    const QString arg = CatalogueArg(
        FNoteArg.Code ? CatalogueLine(FNoteArg.Code, FNoteArg.SubCode, FNoteArg.Args, "%1") : FNoteArg.Text);
    switch (FNote) {
    case deskmsg::AnotherStation:
        return CatalogueLine(11, FNote, arg,
                             "Autosave is off: another station keeps its desktop copies in (%1).");
    case deskmsg::CannotWrite:
        return CatalogueLine(
            11, FNote, arg,
            "The autosave cannot write the desktop copies (%1): the copies written before are kept.");
    case deskmsg::NotListed:
        return CatalogueLine(11, FNote, arg,
                             "The autosave cannot list the project (%1): its name holds a line break, so a "
                             "crash would not bring it back.");
    default:
        return QString();
    }
}

bool TDeskTopSaver::OpenHere(const QString& OwnName) const {
    if (OwnName.isEmpty() || OwnName == NoName)
        return false;
    const QString own = CanonicalProjectFile(OwnName);
    const std::vector<MBusProject*> open = FHost.DeskTopProjects();
    return std::any_of(open.begin(), open.end(), [&own](MBusProject* P) {
        return P->GetProjectName() != NoName && CanonicalProjectFile(P->GetProjectName()) == own;
    });
}

QString TDeskTopSaver::Keep(const QString& Copy, const QString& OwnName) {
    const QDir folder(FFolder);
    const QString base = QFileInfo(Copy).completeBaseName();
    // Only a copy of this folder is moved: the list names nothing else the station may take away.
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')) || !InFolder(Copy, FFolder))
        return QString();
    // Only the copy's own files: a designer's file of its base, in any letters, stays where it is.
    const QStringList files = CopyFilesOf(folder, base);
    if (files.isEmpty() || !folder.mkpath(KeptName))
        return QString();
    // The copy's files take the project's own name, made free with _2, _3 ...
    QString stem = BaseNameOf(OwnName).trimmed();
    if (stem.isEmpty() || stem == NoName || stem.startsWith(QLatin1Char('.')))
        stem = base;
    const QDir kept(KeptFolder());
    const auto target = [&](const QString& Stem, const QString& File) {
        return kept.filePath(Stem + File.mid(base.size()));
    };
    QString free = stem;
    for (int n = 2;; ++n) {
        if (std::none_of(files.begin(), files.end(),
                         [&](const QString& f) { return QFileInfo::exists(target(free, f)); }))
            break;
        free = QStringLiteral("%1_%2").arg(stem).arg(n);
    }
    std::vector<MFileMove> moves;
    for (const QString& f : files)
        moves.push_back({QFile::encodeName(folder.filePath(f)), QFile::encodeName(target(free, f))});
    // All or none: when a file cannot move, the copy stays whole where it is (what moved comes back).
    if (MoveFiles(moves, MMoveStep::MoveFile, FSteps))
        return QString();
    return QDir(FFolder).relativeFilePath(target(free, base + QStringLiteral(".LST")));
}

std::optional<TDeskTopSaver::MListRead> TDeskTopSaver::ReadList() const {
    const QFileInfo info(ListFile());
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    MListRead read;
    QByteArray bytes;
    try {
        bytes = ReadPlainFile(ListFile(), MaxDeskTopListBytes);
    } catch (const std::exception& e) {
        read.Unread = ReasonText(e);
        return read;
    }
    read.Pairs = ParseDeskTopList(bytes);
    // Bytes without a single pair are no list the station wrote: its copies stay named.
    if (read.Pairs.empty() && !bytes.trimmed().isEmpty())
        read.Unread = CatalogueArg(
            CatalogueLine(11, deskmsg::ListDamaged, QString(), "it is damaged: it names no project"));
    return read;
}

void TDeskTopSaver::Restore() {
    if (FOff)
        TellHolder();
    else
        BringBack();
}

void TDeskTopSaver::TellHolder() {
    // What the list names is in the care of the station that holds the folder: each project open
    // there, or its copy left in the folder for that station's next start.
    const std::optional<MListRead> read = ReadList();
    if (!read || !read->Unread.isEmpty() || read->Pairs.empty() || !MessageBox)
        return;
    QStringList projects;
    for (const TDeskTopPair& p : read->Pairs)
        projects << (p.ReopenName == p.OwnName ? CatalogueArg(p.OwnName)
                                               : NamedLine(p.OwnName, QFileInfo(p.ReopenName).fileName()));
    const QString host = FHolderHost.isEmpty() ? QStringLiteral("?") : FHolderHost;
    const QString process = FHolderProcess > 0 ? QString::number(FHolderProcess) : QStringLiteral("?");
    MessageBox->ShowCodeMessage(11, deskmsg::HeldBeside,
                                CatalogueArg(FFolder) + QLatin1Char(';') + CatalogueArg(host) +
                                    QLatin1Char(';') + process + QLatin1Char(';') +
                                    projects.join(QStringLiteral("\r\n")),
                                mbOK);
}

void TDeskTopSaver::NoteUnrepaired(const MUnrepairedSet& Set) {
    QStringList files = Set.Files;
    // A record that names no file is known by the file its name begins with.
    if (files.isEmpty())
        if (const std::optional<MHiddenName> name = ParseHiddenName(QFileInfo(Set.Record).fileName()))
            files << name->Target;
    for (const QString& f : files) {
        const QString base = BaseKey(f);
        if (base.isEmpty())
            continue;
        FUnrepaired.emplace(base.toLower(), Set);
        FBasesAtStart.push_back(base);
    }
}

const MUnrepairedSet* TDeskTopSaver::UnrepairedOf(const QString& Copy) const {
    if (!InFolder(Copy, FFolder))
        return nullptr;
    const auto u = FUnrepaired.find(BaseKey(Copy).toLower());
    return u == FUnrepaired.end() ? nullptr : &u->second;
}

void TDeskTopSaver::BringBack() {
    // The list and the copies a crash cut while they were written are made whole first. A copy that
    // cannot be stays as it stands, its base taken by no other copy, and is named: with its pair
    // where the list names it, else on its own.
    for (const MUnrepairedSet& u : RepairFileSets(FFolder, FSteps))
        NoteUnrepaired(u);
    std::set<QString> named;
    const auto nameTheRest = [&] {
        for (const auto& [base, set] : FUnrepaired) {
            if (!named.insert(set.Record).second || !MessageBox)
                continue;
            const EProjectFile e = UnrepairedSetError(set);
            MessageBox->ShowCodeMessage(e.Code, e.SubCode, e.Args, mbOK);
        }
    };
    const std::optional<MListRead> read = ReadList();
    if (!read) {
        nameTheRest();
        return;
    }
    if (!read->Unread.isEmpty()) {
        // The copies of the folder are named by nothing this station can read: none of them is
        // taken away or written over.
        FListUnread = true;
        for (const QFileInfo& f : QDir(FFolder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden))
            FBasesAtStart.push_back(BaseKey(f.fileName()));
        if (MessageBox)
            MessageBox->ShowCodeMessage(11, deskmsg::ListUnread,
                                        CatalogueArg(ListFile()) + QLatin1Char(';') + read->Unread +
                                            QLatin1Char(';') + CatalogueArg(FFolder),
                                        mbOK);
        nameTheRest();
        return;
    }
    for (const TDeskTopPair& p : read->Pairs)
        if (const MUnrepairedSet* u = p.ReopenName != p.OwnName ? UnrepairedOf(p.ReopenName) : nullptr)
            named.insert(u->Record);
    FListedPairs = read->Pairs;
    FReadPairs.insert(FReadPairs.end(), read->Pairs.begin(), read->Pairs.end());
    QStringList lost;
    {
        FRestoring = true;
        struct Done {
            bool& Flag;
            ~Done() { Flag = false; }
        } done{FRestoring};
        lost = ReopenPairs(read->Pairs);
    }
    // The list now names the projects as this station holds them.
    ProjectsChanged();
    if (!lost.isEmpty() && MessageBox)
        MessageBox->ShowCodeMessage(
            11, deskmsg::NotReopened,
            lost.join(QStringLiteral("\r\n")) + QLatin1Char(';') + CatalogueArg(KeptFolder()), mbOK);
    nameTheRest();
}

void TDeskTopSaver::KeepPair(const TDeskTopPair& Pair, const QString& Reason, QStringList& Lost) {
    // A copy that is not reopened is the only place of its work, or a place of work newer than its
    // project's files: it is kept out of the way of the passes and of the exit, and named. A copy
    // a crash cut that could not be made whole stays where its record names it.
    QString kept = UnrepairedOf(Pair.ReopenName) ? QString() : Keep(Pair.ReopenName, Pair.OwnName);
    const QFileInfo copy(Pair.ReopenName);
    if (kept.isEmpty() && copy.absolutePath() == QFileInfo(FFolder).absoluteFilePath() &&
        !CopyFilesOf(QDir(FFolder), copy.completeBaseName()).isEmpty()) {
        // Not moved: the exit leaves it where it is, listed for the next start.
        FUnkept.push_back(Pair);
        kept = copy.fileName();
    }
    Lost << NamedLine(Pair.OwnName, kept, Reason);
}

QStringList TDeskTopSaver::ReopenPairs(const std::vector<TDeskTopPair>& Pairs) {
    QStringList lost;
    for (const TDeskTopPair& pair : Pairs) {
        const bool fromCopy = pair.ReopenName != pair.OwnName;
        QString reason;
        try {
            // The station writes its copies into this folder only: a copy named elsewhere would
            // open other files under the project's name.
            if (fromCopy && !InFolder(pair.ReopenName, FFolder)) {
                KeepPair(pair,
                         CatalogueArg(CatalogueLine(11, deskmsg::CopyElsewhere, pair.ReopenName,
                                                    "the list names a copy outside the desktop folder (%1): "
                                                    "nothing was opened")),
                         lost);
                continue;
            }
            if (const MUnrepairedSet* u = fromCopy ? UnrepairedOf(pair.ReopenName) : nullptr) {
                KeepPair(pair, ReasonText(UnrepairedSetError(*u)), lost);
                continue;
            }
            // Own files a crash cut in a save are made whole before their stamp is taken.
            if (fromCopy && pair.OwnName != NoName)
                RepairProjectSet(pair.OwnName);
            // Saved after its copy was made, or a stamp that cannot tell: the own files are opened
            // as saved, and the copy is kept beside them, named.
            if (const ECopyAge age = fromCopy ? CopyAge(pair) : ECopyAge::Newer; age != ECopyAge::Newer) {
                FHost.OpenDeskTopProject(pair.OwnName);
                QString why;
                if (age == ECopyAge::Older)
                    why = CatalogueLine(11, deskmsg::SavedAfterCopy, QString(),
                                        "its own files were saved after this copy: they are open, and the "
                                        "copy is kept");
                else if (age == ECopyAge::Unstamped)
                    why = CatalogueLine(11, deskmsg::StampUnread,
                                        CatalogueArg(QFileInfo(StampFileOf(pair.ReopenName)).fileName()),
                                        "the stamp of this copy (%1) cannot be read, so whether its own "
                                        "files were saved after it is not known: they are open, and the "
                                        "copy is kept");
                else
                    why = CatalogueLine(11, deskmsg::StampLeftOut, QString(),
                                        "an own file of the project could not be read for the stamp of "
                                        "this copy, so whether its own files were saved after it is not "
                                        "known: they are open, and the copy is kept");
                KeepPair(pair, CatalogueArg(why), lost);
                continue;
            }
            // A project open here already (a copy another station left, brought back when this
            // one took the folder over, of a project this station has open too) opens once: its
            // copy is kept.
            if (OpenHere(pair.OwnName)) {
                if (fromCopy)
                    KeepPair(pair,
                             CatalogueArg(CatalogueLine(11, deskmsg::OpenAlready, QString(),
                                                        "the project is open already: the copy is kept "
                                                        "and not opened")),
                             lost);
                continue;
            }
            QString holder;
            if (fromCopy && !FHost.MayReopenAs(pair.OwnName, holder)) {
                KeepPair(pair,
                         CatalogueArg(CatalogueLine(11, deskmsg::HeldElsewhere, holder,
                                                    "it is open in another station (%1): the copy is kept "
                                                    "and not opened")),
                         lost);
                continue;
            }
            // A copy is named by its base: its machine file stands for it.
            QString name = pair.ReopenName;
            if (!IsPlainFile(name))
                name = ResolvePath(QFileInfo(name).path(), BaseNameOf(name) + QStringLiteral(".LST"));
            MBusProject* p = FHost.OpenDeskTopProject(name);
            if (!p)
                throw EReadError(QStringLiteral("Cannot open %1").arg(name));
            p->SetProjectName(pair.OwnName);
            // A project listed by its own files had no change since its last save: it opens as
            // saved. Otherwise its work is not saved anywhere but in the copy: the next pass
            // copies it again, and until one does the list names the copy it came from.
            p->SetModified(fromCopy);
            p->SetNeedsAutosave(fromCopy);
            if (fromCopy) {
                FCopy[p->WindowNumber] = pair.ReopenName;
                FBase[p->WindowNumber] = pair.ReopenName;
            }
            continue;
        } catch (const EAbort&) {
            // The designer chose not to open it: another station has it open.
            reason =
                CatalogueArg(CatalogueLine(11, deskmsg::NotOpened, QString(),
                                           "you chose not to open it while another station has it open"));
        } catch (const std::exception& e) {
            reason = ReasonText(e);
        } catch (...) {
            reason = QStringLiteral("unknown error");
        }
        if (fromCopy)
            KeepPair(pair, reason, lost);
        else if (pair.OwnName != NoName)
            lost << NamedLine(pair.OwnName, QString(), reason);
    }
    return lost;
}

void TDeskTopSaver::Clear() {
    Wait();
    // A list that could not be read names copies no one has seen: the folder stays as it is.
    if (FOff || FListUnread)
        return;
    const QDir folder(FFolder);
    // The list of what stays comes first: the copies that could be neither reopened nor kept. An
    // exit stopped half way leaves no list naming copies already gone; a list that cannot be
    // replaced keeps every copy it names.
    MFileSetSteps plain;
    MFileSetSteps& steps = FSteps ? *FSteps : plain;
    const auto remove = [&steps](const QString& File) {
        const QFileInfo info(File);
        return (!info.exists() && !info.isSymLink()) || steps.RemoveFile(File).isEmpty();
    };
    QString listError;
    if (FUnkept.empty()) {
        if (!remove(ListFile()))
            listError = ListFile();
    } else {
        try {
            WriteFileSet({{ListFile(), FormatDeskTopList(FUnkept)}}, FSteps);
        } catch (const EFileSetError&) {
            listError = ListFile();
        }
    }
    QStringList left;
    if (!listError.isEmpty()) {
        left << listError;
    } else {
        // Only the station's copies: the bases this station wrote or its list named, and the copies
        // an earlier run of the station left (their stamp beside them), each by its own files; a
        // file of another name stays, and so do the copies the list keeps.
        std::set<QString> stays;
        for (const TDeskTopPair& p : FUnkept)
            stays.insert(BaseKey(p.ReopenName));
        // A copy a crash cut at start that could not be made whole stays as its record names it.
        for (const QString& f : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
            if (UnrepairedOf(folder.filePath(f)))
                stays.insert(BaseKey(f));
        std::set<QString> own;
        const auto take = [&](const QString& Copy) {
            const QString base = BaseKey(Copy);
            if (IsCopyBase(base) && !stays.contains(base))
                own.insert(base);
        };
        for (const auto& [n, base] : FBase)
            take(base);
        for (const auto& [n, copy] : FCopy)
            take(copy);
        for (const TDeskTopPair& p : FReadPairs)
            if (p.ReopenName != p.OwnName && InFolder(p.ReopenName, FFolder))
                take(p.ReopenName);
        const QStringList files = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
        for (const QString& f : files)
            if (f.endsWith(StampExtension))
                take(f);
        // Each copy is made whole first: a pass a crash cut leaves a record naming the copy's old
        // bytes, which its repair takes with the temporaries no record names and no process holds.
        // A copy that cannot be made whole keeps its files, its record and its temporaries.
        for (auto base = own.begin(); base != own.end();) {
            try {
                RepairSetOf(folder.filePath(*base), FSteps);
                ++base;
            } catch (const EUnrepairedSet& e) {
                left << NamedLine(folder.filePath(*base), e.Set.Reason);
                base = own.erase(base);
            }
        }
        for (const QString& f : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
            const qsizetype dot = f.indexOf(QLatin1Char('.'));
            if (dot <= 0 || !own.contains(f.left(dot)) || !CopyExtensions().contains(f.mid(dot)))
                continue;
            if (!remove(folder.filePath(f)))
                left << folder.filePath(f);
        }
    }
    if (!left.isEmpty() && MessageBox)
        MessageBox->ShowCodeMessage(11, deskmsg::NotRemoved, CatalogueArg(left.join(QStringLiteral(", "))),
                                    mbOK);
    FCopy.clear();
    FListedPairs = FUnkept;
}
