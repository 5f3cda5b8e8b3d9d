#pragma once
// What the desktop recovery tests share: a designer's edits of a project's modules and of its
// drawing, a crash that leaves what a real one leaves, and a folder whose files cannot be written.

#include "tests/app/ProjectSupport.h"

#include "app/desktop/UDeskTopList.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

namespace desktoptest {

using namespace prjtest;

constexpr int Yes = mbYes, No = mbNo, Cancel = mbCancel;

// A change a designer makes to a module: the value stands for the project's work.
inline void Edit(TPrjContainer& P, int Value) {
    P.Program().Machine.HeaderWord = Value;
    P.Program().Z.Modified = true;
    P.Program().Z.NeedsAutosave = true;
}

// A change a designer makes to the drawing alone: the first pixel's blue takes the value.
inline void EditDrawing(TPrjContainer& P, int Value) {
    P.Board()->Raster().ScanLine(0)[0] = std::uint8_t(Value);
    P.SetModified(true);
    P.SetNeedsAutosave(true);
}

inline int DrawingValue(const TPrjContainer& P) {
    return P.Picture().ScanLine(0)[0];
}

// A row the machine file cannot hold (its copy is refused) or, with Spoilt false, a good one again.
inline void Spoil(TPrjContainer& P, bool Spoilt) {
    P.Program().C.GetC(1).RackCorrection2[3].HV = Spoilt ? 200 : 0;
    P.Program().C.Modified = true;
    P.Program().C.NeedsAutosave = true;
}

inline TPrjContainer* ProjectNamed(TFormMain& Main, const QString& Name) {
    for (MBusProject* p : Main.Projects())
        if (p->GetProjectName() == Name)
            return static_cast<TPrjContainer*>(p);
    return nullptr;
}

// The work of the project saved under Name (its machine file and picture beside it).
inline int SavedValue(const QString& Name) {
    return OpenProjectFiles(Name)->Lists->Machine.HeaderWord;
}
inline int SavedDrawing(const QString& Name) {
    return OpenProjectFiles(Name)->Picture.ScanLine(0)[0];
}

// The lock files a station holds in the folders it works in.
inline QStringList LockFiles(const QStringList& Folders) {
    QStringList locks;
    for (const QString& folder : Folders)
        for (const QString& f :
             QDir(folder).entryList({QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden))
            locks << QDir(folder).filePath(f);
    return locks;
}

// The files of a folder (hidden ones too) and of its folders but Skip, by path.
inline QStringList FilesUnder(const QString& Folder, const QStringList& Skip) {
    QStringList files;
    for (const QFileInfo& f : QDir(Folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot)) {
        if (f.isDir() && !f.isSymLink()) {
            if (!Skip.contains(f.fileName()))
                files << FilesUnder(f.filePath(), Skip);
        } else {
            files << f.filePath();
        }
    }
    return files;
}

// The disk as it stands now: every file of the test's folder (its station's folders but the
// resources) kept under a second name, the same file with its times, by its own name. The steps of
// the station never write into a file that stands, so the second names keep what stood now.
using TDisk = std::map<QString, QString>;
inline TDisk KeepDisk(ProjectFixture& Fx) {
    const QString aside = Fx.Dir.filePath(QStringLiteral("aside"));
    QDir(aside).removeRecursively();
    QDir().mkpath(aside);
    TDisk kept;
    for (const QString& f : FilesUnder(
             Fx.Dir.path(), {QStringLiteral("aside"), QStringLiteral("Dta"), QStringLiteral("Bitmaps")})) {
        const QString second = QDir(aside).filePath(QString::number(kept.size()));
        if (::link(QFile::encodeName(f).constData(), QFile::encodeName(second).constData()) == 0)
            kept[f] = second;
    }
    return kept;
}

// Drops the station as a crash does. A killed process runs no exit and no destructor: every file it
// had written stays as it was at that moment (Disk, or now), its lock files included, naming a
// process that still runs (this one, as when a crashed station's number comes back to another
// program). The station's destructors still run here, so what they change on the disk is taken
// back: the files kept are put back and what was made since is removed.
inline void Stop(ProjectFixture& Fx, const TDisk* Disk = nullptr) {
    Fx.Messages.Coded.clear();
    const TDisk kept = Disk ? *Disk : KeepDisk(Fx);
    Fx.Station.reset();
    // The events the station posted and no loop delivered (the tests run none) end with its
    // process: the queue is emptied, as a new process starts with none. Left there, the queue
    // grows with every station of a long test and each step that looks through it slows.
    QCoreApplication::sendPostedEvents();
    for (const QString& f : FilesUnder(
             Fx.Dir.path(), {QStringLiteral("aside"), QStringLiteral("Dta"), QStringLiteral("Bitmaps")}))
        if (!kept.contains(f))
            QFile::remove(f);
    for (const auto& [file, second] : kept)
        ::rename(QFile::encodeName(second).constData(), QFile::encodeName(file).constData());
}

// Drops the station as a crash does and starts the next one on the same folders.
inline void Crash(ProjectFixture& Fx, const TDisk* Disk = nullptr) {
    Stop(Fx, Disk);
    Fx.Station = RestartStation(Fx);
    Fx.Main().show();
}

inline void CloseProject(ProjectFixture& Fx, TPrjContainer* P, int Answer) {
    Fx.Messages.Answers = {Answer};
    Fx.Frame(P)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fx.Messages.Answers.clear();
}

// The message of SubCode (code 11) the station showed last; null when it showed none.
inline const auto* Shown(ProjectFixture& Fx, int SubCode) {
    const auto& coded = Fx.Messages.Coded;
    const auto m = std::find_if(coded.rbegin(), coded.rend(),
                                [SubCode](const auto& M) { return M.Code == 11 && M.SubCode == SubCode; });
    return m == coded.rend() ? nullptr : &*m;
}

// The steps of a folder that takes no file (read-only, or full): every write and removal fails.
struct ReadOnlySteps : MFileSetSteps {
    void WriteAndFlush(QFile& File, const QByteArray&) override {
        throw EWriteError(QStringLiteral("Cannot write %1: read-only file system").arg(File.fileName()));
    }
    QString RemoveFile(const QString&) override { return QStringLiteral("read-only file system"); }
    QString MoveFile(const QString&, const QString&) override {
        return QStringLiteral("read-only file system");
    }
};

// The bytes of a file a set writes: as the file stood before the set began (none where no file
// stood) and as the set writes it (none until its temporary is written and flushed).
struct MSetFileBytes {
    std::optional<QByteArray> Old;
    std::optional<QByteArray> New;
};

// A crash inside the writing of sets: every step of the sets written (repairs aside), the step At
// the crash fell on (counted from 1 over those steps), the disk as it stood once that step was done
// (none when the writing took no step), and the bytes of the files of each set, in the order of the
// sets, each file by its path.
struct MCut {
    int At = 0;
    std::vector<MFileSetStep> Steps;
    std::optional<TDisk> Disk;
    std::vector<std::map<QString, MSetFileBytes>> Bytes;
    // The sets the steps up to the crash wrote, in order, each by its steps.
    std::vector<std::vector<MFileSetStep>> Sets() const {
        std::vector<std::vector<MFileSetStep>> sets;
        for (std::size_t i = 0; i < Steps.size() && int(i) < At; ++i) {
            if (Steps[i].InSet == 1 || sets.empty())
                sets.emplace_back();
            sets.back().push_back(Steps[i]);
        }
        return sets;
    }
};

// The name of the file a step of a set is about: "DT3.LST" for ".DT3.LST.0a1b2c3d.tmp".
inline QString SetFileName(const QString& File) {
    const QString name = QFileInfo(File).fileName();
    const std::optional<MHiddenName> hidden = ParseHiddenName(name);
    return hidden ? hidden->Target : name;
}

// The path of the file a step of a set is about (beside its temporary).
inline QString SetFilePath(const QString& File) {
    return QFileInfo(File).dir().filePath(SetFileName(File));
}

// Runs Work with a crash at one of the steps of the sets it writes, drawn by Random over all of
// them, each as likely as any other however many the writing takes: step k takes the place of the
// step kept so far with the chance 1/k. The disk is kept as it stands once that step is done, and
// Work goes on (the station's callers take every failure, so a crash thrown into it would not end
// it as a kill does). The bytes of each file of a set are noted as the file stood when the set
// made its temporary, and as that temporary was written.
template <class F>
MCut CutInside(ProjectFixture& Fx, std::mt19937& Random, F&& Work) {
    MCut cut;
    SetFileSetHook([&](const MFileSetStep& Step) {
        if (Step.Repair)
            return;
        cut.Steps.push_back(Step);
        if (Step.InSet == 1 || cut.Bytes.empty())
            cut.Bytes.emplace_back();
        const QString file = SetFilePath(Step.File);
        if (Step.What == QLatin1String("made") && QFileInfo(file).isFile())
            cut.Bytes.back()[file].Old = kdstest::ReadFile(file);
        else if (Step.What == QLatin1String("made"))
            cut.Bytes.back()[file];
        if (Step.What == QLatin1String("written"))
            cut.Bytes.back()[file].New = kdstest::ReadFile(Step.File);
        const int k = int(cut.Steps.size());
        if (std::uniform_int_distribution<int>(0, k - 1)(Random) == 0) {
            cut.At = k;
            cut.Disk = KeepDisk(Fx);
        }
    });
    struct Unhook {
        ~Unhook() { SetFileSetHook({}); }
    } unhook;
    std::forward<F>(Work)();
    return cut;
}

// Runs Read on the files of Folder as the next open there finds them, and answers what it
// answers: the folder's files, hidden ones too, take second names in the folder Scratch (hard links:
// the same files, so the records of the sets a crash cut know them), Read opens them there through
// the station's own roads, each set a crash cut made whole first, and Scratch goes. The folder itself
// stays as it stands, for the station's own repair at its next open.
template <class F>
auto ReadBackIn(const QString& Folder, const QString& Scratch, F&& Read) {
    QDir(Scratch).removeRecursively();
    QDir().mkpath(Scratch);
    struct Gone {
        QString Path;
        ~Gone() { QDir(Path).removeRecursively(); }
    } gone{Scratch};
    for (const QFileInfo& f : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray second = QFile::encodeName(QDir(Scratch).filePath(f.fileName()));
        if (::link(QFile::encodeName(f.filePath()).constData(), second.constData()) != 0)
            throw std::runtime_error("cannot link " + f.filePath().toStdString());
    }
    // (The repairs made there are the test's, not the station's: their notes are dropped.)
    struct Forgotten {
        ~Forgotten() { (void)TakeRepairedSets(); }
    } forgotten;
    return std::forward<F>(Read)(QDir(Scratch));
}

// Whether a set stood new when the crash fell: its record was written (every new file was whole
// then), so the next open finishes it; else it takes it back.
inline bool NewAtCut(const std::vector<MFileSetStep>& Set) {
    return std::any_of(Set.begin(), Set.end(),
                       [](const MFileSetStep& S) { return S.Record > 0 && S.InSet >= S.Record; });
}

// Whether a set writes a file of the base Base (letter case aside) in Folder.
inline bool WritesBase(const std::vector<MFileSetStep>& Set, const QString& Folder, const QString& Base) {
    return std::any_of(Set.begin(), Set.end(), [&](const MFileSetStep& S) {
        const QFileInfo f(S.File);
        return f.absolutePath() == QFileInfo(Folder).absoluteFilePath() &&
               QFileInfo(SetFileName(S.File)).completeBaseName().compare(Base, Qt::CaseInsensitive) == 0;
    });
}

// The hidden files of the station's sets (temporaries, old files kept, records) in Folder.
inline QStringList SetLeftovers(const QString& Folder) {
    QStringList left;
    for (const QString& f : QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (SetFileName(f) != f)
            left << f;
    return left;
}

// Every file of a folder with its bytes.
inline std::map<QString, QByteArray> FolderFiles(const QString& Folder) {
    std::map<QString, QByteArray> all;
    for (const QFileInfo& f : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden))
        all[f.fileName()] = kdstest::ReadFile(f.filePath());
    return all;
}

} // namespace desktoptest
