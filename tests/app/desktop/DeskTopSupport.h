#pragma once
// What the desktop recovery tests share: a designer's edits of a project's modules and of its
// drawing, a crash that leaves what a real one leaves, and a folder whose files cannot be written.

#include "tests/app/ProjectSupport.h"

#include "app/desktop/UDeskTopList.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <map>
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

// Drops the station as a crash does. A killed process runs no exit and no destructor: every file it
// had written stays as it was at that moment, its lock files included, naming a process that still
// runs (this one, as when a crashed station's number comes back to another program). The station's
// destructors still run here, so what they change on the disk is taken back: every file of the
// test's folder is kept under a second name (the same file, with its times) before the station
// goes, and put back after it; what the destructors made is removed.
inline void Stop(ProjectFixture& Fx) {
    Fx.Messages.Coded.clear();
    const QString aside = Fx.Dir.filePath(QStringLiteral("aside"));
    QDir(aside).removeRecursively();
    QDir().mkpath(aside);
    const QStringList skip = {QStringLiteral("aside"), QStringLiteral("Dta"), QStringLiteral("Bitmaps")};
    std::map<QString, QString> kept;
    for (const QString& f : FilesUnder(Fx.Dir.path(), skip)) {
        const QString second = QDir(aside).filePath(QString::number(kept.size()));
        if (::link(QFile::encodeName(f).constData(), QFile::encodeName(second).constData()) == 0)
            kept[f] = second;
    }
    Fx.Station.reset();
    // The events the station posted and no loop delivered (the tests run none) end with its
    // process: the queue is emptied, as a new process starts with none. Left there, the queue
    // grows with every station of a long test and each step that looks through it slows.
    QCoreApplication::sendPostedEvents();
    for (const QString& f : FilesUnder(Fx.Dir.path(), skip))
        if (!kept.contains(f))
            QFile::remove(f);
    for (const auto& [file, second] : kept)
        ::rename(QFile::encodeName(second).constData(), QFile::encodeName(file).constData());
}

// Drops the station as a crash does and starts the next one on the same folders.
inline void Crash(ProjectFixture& Fx) {
    Stop(Fx);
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

// Every file of a folder with its bytes.
inline std::map<QString, QByteArray> FolderFiles(const QString& Folder) {
    std::map<QString, QByteArray> all;
    for (const QFileInfo& f : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden))
        all[f.fileName()] = kdstest::ReadFile(f.filePath());
    return all;
}

} // namespace desktoptest
