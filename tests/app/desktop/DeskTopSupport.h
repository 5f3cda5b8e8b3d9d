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

// A crash inside the writing of sets: the steps of the sets written (repairs aside) up to the step
// At, and the disk as it stood once that step was done; no disk when fewer steps came.
struct MCut {
    int At = 0;
    std::vector<MFileSetStep> Steps;
    std::optional<TDisk> Disk;
    // The sets the steps wrote, in order, each by its steps.
    std::vector<std::vector<MFileSetStep>> Sets() const {
        std::vector<std::vector<MFileSetStep>> sets;
        for (const MFileSetStep& step : Steps) {
            if (step.InSet == 1 || sets.empty())
                sets.emplace_back();
            sets.back().push_back(step);
        }
        return sets;
    }
};

// Runs Work with the crash At: the disk is kept as it stands once the step At of the sets Work
// writes is done, and Work goes on (the station's callers take every failure, so a crash thrown
// into it would not end it as a kill does).
template <class F>
MCut CutInside(ProjectFixture& Fx, int At, F&& Work) {
    MCut cut;
    cut.At = At;
    SetFileSetHook([&](const MFileSetStep& Step) {
        if (Step.Repair || cut.Disk)
            return;
        cut.Steps.push_back(Step);
        if (int(cut.Steps.size()) == At)
            cut.Disk = KeepDisk(Fx);
    });
    struct Unhook {
        ~Unhook() { SetFileSetHook({}); }
    } unhook;
    std::forward<F>(Work)();
    return cut;
}

// The name of the file a step of a set is about: "DT3.LST" for ".DT3.LST.0a1b2c3d.tmp".
inline QString SetFileName(const QString& File) {
    static const QRegularExpression own(QStringLiteral("^\\.(.+)\\.[0-9a-f]{8}\\.(tmp|old|set)$"));
    const QString name = QFileInfo(File).fileName();
    const QRegularExpressionMatch m = own.match(name);
    return m.hasMatch() ? m.captured(1) : name;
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
