// A project through the whole station, offscreen: named on the command line it opens as a container
// with its drawing; it is saved through the bus; after a crash that followed an autosave pass a
// second station on the same application folder brings it back under its own name; and a normal exit
// answering No leaves the desktop folder empty.

#include "tests/app/ProjectSupport.h"

#include "app/board/LBoardWindow.h"
#include "app/board/UknitWindow.h"
#include "app/files/UProjectLock.h"
#include "app/frame/BusCodes.h"
#include "app/library/ULibFiles.h"
#include "app/project/UNewProj.h"
#include "app/project/UOpenProj.h"
#include "imaging/ImageIO.h"
#include "model/UrunFiles.h"
#include "tests/app/BoardSupport.h"
#include "tests/support/TestChild.h"
#include "tests/transfer/TransferFiles.h"
#include "transfer/TransferProtocol.h"
#include "ui/LanguagePack.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"
#include "ui/UmessageCatalog.h"
#include "ui/button_m.h"

#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

using namespace prjtest;

namespace {

// A line held in memory: reads take from In, writes go to Out.
struct MemoryLine : IByteChannel {
    QByteArray In;
    qsizetype At = 0;
    QByteArray Out;
    void ReadExact(char* Buffer, qsizetype Count) override {
        if (In.size() - At < Count)
            throw EReadError(QStringLiteral("the line broke"));
        memcpy(Buffer, In.constData() + At, size_t(Count));
        At += Count;
    }
    void WriteExact(const char* Buffer, qsizetype Count) override { Out.append(Buffer, Count); }
};

// The station's own windows: containers with knit windows.
struct UseStationFactory {
    MBusFactory* Old = BusFactory();
    UseStationFactory() { SetBusFactory(&StationFactory()); }
    ~UseStationFactory() { SetBusFactory(Old); }
};

} // namespace

TEST(PrjStation, AProjectOnTheCommandLineIsSavedRestoredAfterACrashAndClosedOnExit) {
    ProjectFixture fx;
    UseStationFactory factory;
    const QString jxw = fx.MakeProject(QStringLiteral("knit_740e7"));
    const QString lst = fx.Dir.filePath(QStringLiteral("knit_740e7.LST"));
    {
        // The fixture's station was started without arguments: a second one is given the file.
        fx.Station.reset();
        fx.Station = RestartStation(fx, {lst});
    }
    fx.Main().show();
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* p = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    ASSERT_EQ(fx.Main().Drawings().size(), 1u);
    EXPECT_EQ(fx.Main().Drawings()[0], p->Drawing());
    ASSERT_NE(dynamic_cast<TknitWindow*>(p->Drawing()), nullptr);
    EXPECT_EQ(p->Board()->ImageWidth(), 20);
    EXPECT_FALSE(p->Drawing()->StandAlone);
    // The knit window's caption follows the language.
    QWidget* drawing = p->Drawing()->BusWidget();
    EXPECT_EQ(drawing->windowTitle(), QStringLiteral("Image") + QStringLiteral("  Prog:") +
                                          IsolatedName(QStringLiteral("knit_740e7")) +
                                          QStringLiteral("  Machine:740  E:7  "));
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageArabic);
    EXPECT_EQ(drawing->windowTitle(), QStringLiteral("صورة") + QStringLiteral("  Prog:") +
                                          IsolatedName(QStringLiteral("knit_740e7")) +
                                          QStringLiteral("  Machine:740  E:7  "));
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
    EXPECT_EQ(p->GetProjectName(), jxw);
    EXPECT_TRUE(fx.Messages.Coded.empty());

    // Save (513) writes the change and clears the marks.
    // The bar activated in the frame makes its project the current one.
    fx.Main().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(p->parentWidget()));
    EXPECT_EQ(fx.Main().CurrentWindowNumber(), p->WindowNumber);
    p->Program().Z.Modified = true;
    const QByteArray before = kdstest::ReadFile(lst);
    p->Program().Machine.HeaderWord = 3;
    fx.Main().SendPrjCommand(bus::GroupFile, bus::CmdSaveProject);
    EXPECT_FALSE(p->IsModified());
    EXPECT_NE(kdstest::ReadFile(lst), before);

    // A change, an autosave pass, and the frame goes down without closing.
    p->Program().Machine.HeaderWord = 5;
    p->Program().Z.Modified = true;
    p->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    const QString desktop = fx.Main().DeskTopFolder();
    EXPECT_FALSE(QDir(desktop).entryList(QDir::Files).isEmpty());
    fx.Station.reset();

    // The next station brings the project back from its copy under its own name, marked modified.
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* restored = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    EXPECT_EQ(restored->GetProjectName(), jxw);
    EXPECT_TRUE(restored->IsModified());
    EXPECT_EQ(restored->Program().Machine.HeaderWord, 5);
    EXPECT_NE(restored->Drawing(), nullptr);

    // A normal exit: the question answered No, the project closes unsaved and the desktop empties.
    fx.Messages.Coded.clear();
    fx.Messages.Answers = {mbNo};
    EXPECT_TRUE(fx.Main().FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 3601);
    EXPECT_TRUE(fx.Main().Projects().empty());
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(OpenProjectFiles(lst)->Lists->Machine.HeaderWord, 3);
}

// After a crash the second of two copies cannot be reopened: the first project comes back, one
// message names the second, and its files are kept in the desktop folder's Kept folder, which the
// normal exit that follows leaves alone.
TEST(PrjStation, ACopyThatCannotBeReopenedIsNamedAndKeptPastANormalExit) {
    ProjectFixture fx;
    UseStationFactory factory;
    const QString first = fx.MakeProject(QStringLiteral("one_740e7"));
    const QString second = fx.MakeProject(QStringLiteral("two_740e7"));
    int damaged = 0;
    for (const QString& name : {first, second}) {
        TPrjContainer* p = fx.Open(name);
        p->Program().Machine.HeaderWord = 5;
        p->Program().Z.Modified = true;
        p->SetNeedsAutosave(true);
        damaged = p->WindowNumber;
    }
    fx.Main().SaveDeskTop();
    const QString desktop = fx.Main().DeskTopFolder();
    fx.Station.reset();
    const QString copy = QStringLiteral("%1/DT%2").arg(desktop).arg(damaged);
    const QByteArray picture = kdstest::ReadFile(copy + QStringLiteral(".BMP"));
    kdstest::WriteFile(copy + QStringLiteral(".LST"), "damaged");

    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* restored = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    EXPECT_EQ(restored->GetProjectName(), first);
    EXPECT_EQ(restored->Program().Machine.HeaderWord, 5);
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 5301);
    EXPECT_TRUE(fx.Messages.Coded[0].Args.contains(second)) << fx.Messages.Coded[0].Args.toStdString();
    EXPECT_TRUE(fx.Messages.Coded[0].Args.contains(QStringLiteral("Kept/two_740e7.LST")));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".LST")));

    fx.Messages.Coded.clear();
    fx.Messages.Answers = {mbNo};
    EXPECT_TRUE(fx.Main().FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
    const QString kept = desktop + QStringLiteral("/Kept/two_740e7");
    EXPECT_EQ(kdstest::ReadFile(kept + QStringLiteral(".LST")), "damaged");
    EXPECT_EQ(kdstest::ReadFile(kept + QStringLiteral(".BMP")), picture);
    EXPECT_TRUE(QFile::exists(kept + QStringLiteral(".JXW")));

    // Where the kept folder cannot be made (a file stands in its place) the copy stays whole where
    // it is, named there, and a normal exit leaves it listed for the next start.
    fx.Station.reset();
    fx.Station = RestartStation(fx);
    TPrjContainer* again = fx.Open(second);
    again->Program().Z.Modified = true;
    again->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    const QString copy2 = QStringLiteral("%1/DT%2").arg(desktop).arg(again->WindowNumber);
    fx.Station.reset();
    kdstest::WriteFile(copy2 + QStringLiteral(".LST"), "damaged again");
    QDir(desktop + QStringLiteral("/Kept")).removeRecursively();
    kdstest::WriteFile(desktop + QStringLiteral("/Kept"), "in the way");
    fx.Messages.Coded.clear();
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_TRUE(fx.Messages.Coded[0].Args.contains(QFileInfo(copy2).fileName()))
        << fx.Messages.Coded[0].Args.toStdString();
    fx.Messages.Answers = {mbNo};
    EXPECT_TRUE(fx.Main().FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(kdstest::ReadFile(copy2 + QStringLiteral(".LST")), "damaged again");
    EXPECT_TRUE(QFile::exists(copy2 + QStringLiteral(".BMP")));
    EXPECT_TRUE(
        kdstest::ReadFile(fx.Main().DeskTopListFile()).contains(QFileInfo(copy2).fileName().toUtf8()));
}

// After a crash the next station brings the project back from its copy; named on that station's
// command line as well, the project is not opened a second time over the same files.
TEST(PrjStation, TheCommandLineNamingARestoredProjectBringsTheRestoredOneForward) {
    ProjectFixture fx;
    UseStationFactory factory;
    const QString jxw = fx.MakeProject(QStringLiteral("cl_740e7"));
    const QString lst = fx.Dir.filePath(QStringLiteral("cl_740e7.LST"));
    TPrjContainer* p = fx.Open(jxw);
    p->Program().Machine.HeaderWord = 5;
    p->Program().Z.Modified = true;
    p->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    fx.Station.reset();

    fx.Station = RestartStation(fx, {lst});
    fx.Main().show();
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* restored = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    EXPECT_EQ(restored->GetProjectName(), jxw);
    EXPECT_EQ(restored->Program().Machine.HeaderWord, 5);
    EXPECT_TRUE(restored->IsModified());
    EXPECT_EQ(fx.Main().CurrentProject(), restored);
    fx.Messages.Answers = {mbNo};
    EXPECT_TRUE(fx.Main().FormClose());
}

// The desktop copy: a paste still floating is composed into the copy's picture and stays floating
// in the drawing; without one the picture is written as the drawing holds it. Either way the copy
// holds the reserved colour where the drawing holds its substitute.
TEST(PrjStation, TheDesktopCopyTakesAFloatingPasteAndLeavesItFloating) {
    ProjectFixture fx;
    UseStationFactory factory;
    TPrjContainer* p = fx.Open(fx.MakeProject(QStringLiteral("dt_740e7")));
    auto* board = dynamic_cast<TBoardWindow*>(p->Board());
    ASSERT_NE(board, nullptr);
    board->SetCell(0, 1, 1, ReservedSubstitute);
    board->PasteBuffer = boardtest::Buffer(2, 2, [](int, int) { return 0x123456u; });
    board->PasteBuffer.PosX = 4;
    board->PasteBuffer.PosY = 3;
    const QString copy = fx.Dir.filePath(QStringLiteral("DT7"));
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating);
        board->PasteBuffer.Floating = floating;
        p->SaveDeskTopCopy(copy);
        EXPECT_EQ(board->PasteBuffer.Floating, floating);
        EXPECT_EQ(board->GetCell(5, 4), NewPictureColor);
        TBitmap written;
        TImageIO io;
        io.SetAttachedBitmap(&written);
        io.LoadFromFile(copy + QStringLiteral(".BMP"));
        io.SetAttachedBitmap(nullptr);
        EXPECT_EQ(boardtest::CellOf(written, 5, 4), floating ? 0x123456u : NewPictureColor);
        EXPECT_EQ(boardtest::CellOf(written, 1, 1), ReservedColor);
        // Byte for byte the file a save of the composed picture writes.
        EXPECT_EQ(kdstest::ReadFile(copy + QStringLiteral(".BMP")),
                  ProjectPictureImage(floating ? board->PictureWithPaste() : board->Raster()));
    }
}

// A project received under the name of a project that is open here: the open project's files stay as
// they are, the received one is kept as the second copy of the name and opens as a project of its own.
TEST(PrjStation, AReceivedProjectNamedAsAnOpenOneIsKeptAsItsSecondCopyAndOpensBesideIt) {
    ProjectFixture fx;
    const QString jxw = fx.MakeProject(QStringLiteral("knit_740e7"));
    TPrjContainer* open = fx.Open(jxw);
    ASSERT_NE(open, nullptr);
    const auto before = Snapshot(fx.Dir.path());

    // The other station's project of the same name is wider.
    QTemporaryDir far;
    SaveProjectFiles(far.filePath(QStringLiteral("knit_740e7.LST")), *NewProjectFiles(740, 7, 30, 10));
    MemoryLine sender;
    sender.In = QByteArray("OK").repeated(100);
    SendProject(sender, ReadOutgoingProject(far.filePath(QStringLiteral("knit_740e7.LST"))));
    MemoryLine line;
    line.In = sender.Out;
    const TReceivedProject got =
        ReceiveProject(line, fx.Dir.path(), {[](const QString& Lst) { OpenProjectFiles(Lst); }});
    EXPECT_EQ(got.KeptName, QStringLiteral("knit_2_740e7"));
    auto after = Snapshot(fx.Dir.path());
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(after[path], bytes) << path.toStdString();
    for (const char* ext : {".JXW", ".LST", ".BMP"})
        EXPECT_EQ(after[fx.Dir.filePath(QStringLiteral("knit_2_740e7") + QLatin1String(ext))],
                  kdstest::ReadFile(far.filePath(QStringLiteral("knit_740e7") + QLatin1String(ext))))
            << ext;

    auto* received = static_cast<TPrjContainer*>(fx.Main().OpenProjectFile(got.Paths[slotLst]));
    ASSERT_NE(received, nullptr);
    EXPECT_NE(received, open);
    EXPECT_EQ(fx.Main().Projects().size(), 2u);
    EXPECT_EQ(received->Board()->ImageWidth(), 30);
    EXPECT_EQ(open->Board()->ImageWidth(), 20);
}

// ---- The lock beside an open project.

namespace {

// The lock file of a project of the fixture's folder (in the folder's own spelling).
QString LockOf(ProjectFixture& Fx, const QString& Base) {
    return QDir(QFileInfo(Fx.Dir.path()).canonicalFilePath())
        .filePath(QLatin1Char('.') + Base + QStringLiteral(".lock"));
}

// Whether the lock file names this process as its station.
bool NamesThisProcess(const QString& Lock) {
    return kdstest::ReadFile(Lock).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

} // namespace

// An open project holds its lock beside its files, taken by each road that gives it its name, and
// the lock goes when it closes. A lock left by a station that has gone is taken without a word: one
// that names this very process (a crashed station whose number came back), one left half written.
TEST(PrjStation, AnOpenProjectHoldsItsLockUntilItClosesAndALeftLockIsTakenSilently) {
    ProjectFixture fx;
    UseStationFactory factory;
    const QString jxw = fx.MakeProject(QStringLiteral("own_740e7"));
    const QString lock = LockOf(fx, QStringLiteral("own_740e7"));
    // A lock as a station of this process writes it: process, program, host.
    const QByteArray mine = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    struct Left {
        const char* What;
        std::optional<QByteArray> Bytes;
    };
    const Left left[] = {{"none", std::nullopt}, {"this process", mine}, {"half written", QByteArray()}};
    for (const Left& l : left) {
        SCOPED_TRACE(l.What);
        if (l.Bytes)
            kdstest::WriteFile(lock, *l.Bytes);
        fx.Messages.Coded.clear();
        auto* p = static_cast<TPrjContainer*>(
            fx.Main().OpenProjectFile(fx.Dir.filePath(QStringLiteral("own_740e7.BMP"))));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(fx.Messages.Coded.empty());
        EXPECT_EQ(p->LockFileName(), lock);
        EXPECT_TRUE(NamesThisProcess(lock));
        EXPECT_TRUE(fx.Frame(p)->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(QFileInfo::exists(lock));
    }

    // Save As moves the lock to the new name; a new project takes one with its first name.
    TPrjContainer* p = fx.Open(jxw);
    fx.SaveAsAnswers = {fx.Dir.filePath(QStringLiteral("moved_740e7.LST"))};
    ASSERT_TRUE(p->SaveProjectAs());
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_EQ(p->LockFileName(), LockOf(fx, QStringLiteral("moved_740e7")));
    EXPECT_TRUE(NamesThisProcess(LockOf(fx, QStringLiteral("moved_740e7"))));
    TApplication::Services().ModalRunner = [](MModalForm& F) {
        static_cast<TOFormNewProj&>(F).MBtnOK->click();
    };
    auto* fresh = static_cast<TPrjContainer*>(fx.Main().FileNewProjectClick());
    TApplication::Services().ModalRunner = nullptr;
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->LockFileName().isEmpty());
    fx.SaveAsAnswers = {fx.Dir.filePath(QStringLiteral("fresh"))};
    ASSERT_TRUE(fresh->SaveProjectAs());
    EXPECT_EQ(fresh->LockFileName(), LockOf(fx, fresh->ProgramName()));
    EXPECT_TRUE(NamesThisProcess(fresh->LockFileName()));
    EXPECT_TRUE(fx.Frame(fresh)->close());

    // After a crash (its locks left behind, naming the process whose number the next station has),
    // the project restored from its copy holds its own lock again; the copy in the desktop folder has
    // none of its own.
    p->Program().Z.Modified = true;
    p->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    const QString desktop = fx.Main().DeskTopFolder();
    fx.Station.reset();
    kdstest::WriteFile(LockOf(fx, QStringLiteral("moved_740e7")), mine);
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* restored = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    EXPECT_EQ(restored->GetProjectName(), fx.Dir.filePath(QStringLiteral("moved_740e7.JXW")));
    EXPECT_EQ(restored->LockFileName(), LockOf(fx, QStringLiteral("moved_740e7")));
    EXPECT_TRUE(NamesThisProcess(LockOf(fx, QStringLiteral("moved_740e7"))));
    EXPECT_EQ(QDir(desktop).entryList({QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".DeskTop.lock")});
    fx.Messages.Answers = {mbNo};
    EXPECT_TRUE(fx.Main().FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(LockOf(fx, QStringLiteral("moved_740e7"))));
}

// A folder where no lock can be made does not stop a project from opening, and nothing is asked.
TEST(PrjStation, AProjectWhoseFolderTakesNoLockOpensWithoutOne) {
    ProjectFixture fx;
    const QString jxw = fx.MakeProject(QStringLiteral("bare_740e7"));
    // Something that is no lock file stands in the lock's place; a read-only folder stops every
    // user but root.
    QDir().mkpath(LockOf(fx, QStringLiteral("bare_740e7")));
    TPrjContainer* p = fx.Open(jxw);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    EXPECT_TRUE(p->LockFileName().isEmpty());
    EXPECT_TRUE(fx.Frame(p)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QFileInfo(LockOf(fx, QStringLiteral("bare_740e7"))).isDir());
    if (::geteuid() != 0) {
        QDir(LockOf(fx, QStringLiteral("bare_740e7"))).removeRecursively();
        QFile::setPermissions(fx.Dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        p = fx.Open(jxw);
        QFile::setPermissions(fx.Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(fx.Messages.Coded.empty());
        EXPECT_TRUE(p->LockFileName().isEmpty());
    }
}

// The other station of the test below, run as a process of its own: a station of its own opens the
// project named by KDS_LOCK_PROJECT, says so, and keeps it open until it is killed.
KDS_TEST_CHILD(PrjStationOther) {
    const QString project = qEnvironmentVariable("KDS_LOCK_PROJECT");
    ASSERT_FALSE(project.isEmpty());
    ProjectFixture fx;
    TPrjContainer* p = fx.Open(project);
    ASSERT_NE(p, nullptr);
    std::printf("open %s\n", p->LockFileName().toUtf8().constData());
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// A station of the test below, run as a process of its own, that sees the folder of the project named
// by KDS_READ_ONLY_PROJECT read-only (a bind mount of it over itself remounted read-only, in a mount
// namespace of its own): a station of its own opens the project and says what it was asked and whether
// the project opened.
KDS_TEST_CHILD(PrjStationReadOnly) {
    const QString project = qEnvironmentVariable("KDS_READ_ONLY_PROJECT");
    ASSERT_FALSE(project.isEmpty());
    const QByteArray folder = QFile::encodeName(QFileInfo(project).absolutePath());
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        std::printf("\nno mount\n");
        return;
    }
    ProjectFixture fx;
    fx.Messages.Answers = {mbCancel};
    MBusProject* p = nullptr;
    try {
        p = fx.Main().OpenProjectFile(project);
    } catch (const EAbort&) {
    }
    QStringList asked;
    for (const auto& m : fx.Messages.Coded)
        asked << QString::number(m.SubCode);
    std::printf("\nasked %s;opened %d\n", asked.join(QLatin1Char(',')).toUtf8().constData(), p != nullptr);
    std::fflush(stdout);
}

// A station killed with a project open, the project's disk made read-only since: the next station
// opens the project without a word, as it opens one whose left lock it takes over where the disk can
// be written; no question names the station that has gone as one that has the project open.
TEST(PrjStation, ALockAStationLeftOnADiskMadeReadOnlyAsksNothing) {
    ProjectFixture fx;
    const QString jxw = fx.MakeProject(QStringLiteral("ro_740e7"));
    const QString lock = LockOf(fx, QStringLiteral("ro_740e7"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    {
        QProcess crashed;
        env.insert(QStringLiteral("KDS_LOCK_PROJECT"), jxw);
        kdstest::StartChild(crashed, "PrjStationOther", env);
        QByteArray said;
        while (!said.contains("open ") && crashed.waitForReadyRead(120000))
            said += crashed.readAllStandardOutput();
        ASSERT_TRUE(said.contains("open "))
            << said.constData() << crashed.readAllStandardError().constData();
        crashed.kill();
        crashed.waitForFinished();
    }
    const QByteArray left = kdstest::ReadFile(lock);
    ASSERT_FALSE(left.isEmpty());
    env.remove(QStringLiteral("KDS_LOCK_PROJECT"));
    env.insert(QStringLiteral("KDS_READ_ONLY_PROJECT"), jxw);
    QProcess next;
    kdstest::StartChild(next, "PrjStationReadOnly", env);
    ASSERT_TRUE(next.waitForFinished(180000));
    const QByteArray out = next.readAllStandardOutput();
    if (out.contains("\nno mount\n"))
        GTEST_SKIP() << "no read-only mount can be made here";
    EXPECT_TRUE(out.contains("\nasked ;opened 1\n"))
        << out.constData() << next.readAllStandardError().constData();
    EXPECT_EQ(kdstest::ReadFile(lock), left) << "the lock file is left as it is";
}

// The same project opened by two stations: opening it where another running station holds it asks
// a question naming that station, Cancel by default, whatever name the project is given; Cancel
// opens nothing, Yes opens it without the lock. Save As onto its name is refused. A lock left by a
// killed station whose process number is now the other station's is taken without a word. Once the
// other station has gone (killed, its lock left behind), the project opens without a word and takes
// the lock.
TEST(PrjStation, AProjectAnotherStationHoldsIsAskedAboutUntilThatStationHasGone) {
    ProjectFixture fx;
    const QString jxw = fx.MakeProject(QStringLiteral("held_740e7"));
    const QString lst = fx.Dir.filePath(QStringLiteral("held_740e7.LST"));
    const QString lock = LockOf(fx, QStringLiteral("held_740e7"));
    ASSERT_TRUE(QFile::link(fx.Dir.path(), fx.Dir.filePath(QStringLiteral("link"))));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KDS_LOCK_PROJECT"), fx.Dir.filePath(QStringLiteral("link/held_740e7.LST")));
    kdstest::StartChild(other, "PrjStationOther", env);
    QByteArray out;
    while (!out.contains("open ") && other.waitForReadyRead(120000))
        out += other.readAllStandardOutput();
    while (!out.endsWith('\n') && other.waitForReadyRead(120000))
        out += other.readAllStandardOutput();
    ASSERT_TRUE(out.endsWith("open " + lock.toUtf8() + '\n'))
        << out.constData() << other.readAllStandardError().constData();
    const QString station =
        QSysInfo::machineHostName() + QLatin1Char(';') + QString::number(other.processId());

    struct Case {
        const char* What;
        QString Name;
        int Answer;
        bool Opens;
    };
    const Case cases[] = {
        {"cancel", lst, mbCancel, false},
        {"the box closed, the picture's name through a link",
         fx.Dir.filePath(QStringLiteral("link/held_740e7.BMP")), mbClosed, false},
        {"yes", jxw, mbYes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fx.Messages.Coded.clear();
        fx.Messages.Answers = {c.Answer};
        MBusProject* p = nullptr;
        try {
            p = fx.Main().OpenProjectFile(c.Name);
        } catch (const EAbort&) {
        }
        ASSERT_EQ(fx.Messages.Coded.size(), 1u);
        EXPECT_EQ(fx.Messages.Coded[0].SubCode, containermsg::OpenElsewhere);
        EXPECT_EQ(fx.Messages.Coded[0].Args, ProjectNamesOf(c.Name).Base() + QLatin1Char(';') + station);
        EXPECT_EQ(fx.Messages.Coded[0].Buttons, mbYes | mbCancel | mbDefaultCancel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(p != nullptr, c.Opens);
        EXPECT_EQ(fx.Main().Projects().size(), c.Opens ? 1u : 0u);
        EXPECT_EQ(fx.Main().Drawings().size(), c.Opens ? 1u : 0u);
        EXPECT_FALSE(NamesThisProcess(lock));
    }
    auto* opened = static_cast<TPrjContainer*>(fx.Main().Projects().at(0));
    EXPECT_TRUE(opened->LockFileName().isEmpty());
    EXPECT_TRUE(fx.Frame(opened)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QFileInfo(lock).isFile());

    // Save As onto the name the other station holds: refused, nothing written.
    TPrjContainer* mine = fx.Open(fx.MakeProject(QStringLiteral("mine_740e7")));
    const auto before = Snapshot(fx.Dir.path());
    fx.Messages.Coded.clear();
    fx.SaveAsAnswers = {lst};
    EXPECT_FALSE(mine->SaveProjectAs());
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, containermsg::SavedElsewhere);
    EXPECT_EQ(fx.Messages.Coded[0].Args, fx.Dir.filePath(QStringLiteral("held_740e7;")) + station);
    EXPECT_EQ(Snapshot(fx.Dir.path()), before);
    EXPECT_EQ(mine->LockFileName(), LockOf(fx, QStringLiteral("mine_740e7")));

    // A lock left by a station killed with SIGKILL, whose process number has come back to the other
    // station (which does not have that project): the project opens without a word and takes it.
    const QString left = fx.MakeProject(QStringLiteral("left_740e7"));
    const QString leftLock = LockOf(fx, QStringLiteral("left_740e7"));
    {
        QProcess crashed;
        env.insert(QStringLiteral("KDS_LOCK_PROJECT"), left);
        kdstest::StartChild(crashed, "PrjStationOther", env);
        QByteArray said;
        while (!said.contains("open ") && crashed.waitForReadyRead(120000))
            said += crashed.readAllStandardOutput();
        ASSERT_TRUE(said.contains("open ")) << said.constData() << crashed.readAllStandardError().constData();
        crashed.kill();
        crashed.waitForFinished();
    }
    QByteArray leftBytes = kdstest::ReadFile(leftLock);
    ASSERT_FALSE(leftBytes.isEmpty());
    leftBytes.replace(0, leftBytes.indexOf('\n'), QByteArray::number(other.processId()));
    kdstest::WriteFile(leftLock, leftBytes);
    fx.Messages.Coded.clear();
    auto* leftOpen = static_cast<TPrjContainer*>(fx.Main().OpenProjectFile(left));
    ASSERT_NE(leftOpen, nullptr);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    EXPECT_EQ(leftOpen->LockFileName(), leftLock);
    EXPECT_TRUE(NamesThisProcess(leftLock));

    // The other station goes without closing.
    other.kill();
    other.waitForFinished();
    ASSERT_TRUE(QFileInfo(lock).isFile());
    fx.Messages.Coded.clear();
    auto* p = static_cast<TPrjContainer*>(fx.Main().OpenProjectFile(lst));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    EXPECT_EQ(p->LockFileName(), lock);
    EXPECT_TRUE(NamesThisProcess(lock));
}

// A station crashes with unsaved work in a project, and while it is down another station opens the
// project. Bringing the project back from its copy asks the question of Open Project naming that
// station: Yes opens it as before (without the lock), Cancel opens nothing and keeps the copy in the
// kept folder, named in the recovery message, past a normal exit.
TEST(PrjStation, ARestoredProjectAnotherStationHoldsIsAskedAbout) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("shared_740e7"));
    const int saved = OpenProjectFiles(name)->Lists->Machine.HeaderWord;
    TPrjContainer* p = fx.Open(name);
    p->Program().Machine.HeaderWord = 5;
    p->Program().Z.Modified = true;
    p->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    fx.Station.reset();

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KDS_LOCK_PROJECT"), name);
    kdstest::StartChild(other, "PrjStationOther", env);
    QByteArray out;
    while (!out.contains("open ") && other.waitForReadyRead(120000))
        out += other.readAllStandardOutput();
    while (!out.endsWith('\n') && other.waitForReadyRead(120000))
        out += other.readAllStandardOutput();
    ASSERT_TRUE(out.contains("open ")) << out.constData() << other.readAllStandardError().constData();
    const QString process = QString::number(other.processId());
    const QString station = QSysInfo::machineHostName() + QLatin1Char(';') + process;
    const QString question = ProjectNamesOf(name).Base() + QLatin1Char(';') + station;

    // Yes: it comes back as its copy holds it, marked changed, without the lock.
    fx.Messages.Coded.clear();
    fx.Messages.Answers = {mbYes};
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, containermsg::OpenElsewhere);
    EXPECT_EQ(fx.Messages.Coded[0].Args, question);
    EXPECT_EQ(fx.Messages.Coded[0].Buttons, mbYes | mbCancel | mbDefaultCancel);
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    auto* back = static_cast<TPrjContainer*>(fx.Main().Projects()[0]);
    EXPECT_EQ(back->GetProjectName(), name);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
    EXPECT_TRUE(back->IsModified());
    EXPECT_TRUE(back->LockFileName().isEmpty());

    // Cancel, after the next crash: nothing opens, the copy is kept and named with the station.
    back->Program().Machine.HeaderWord = 6;
    back->Program().Z.Modified = true;
    back->SetNeedsAutosave(true);
    fx.Main().SaveDeskTop();
    const QString desktop = fx.Main().DeskTopFolder();
    fx.Messages.Coded.clear();
    fx.Messages.Answers = {mbCancel};
    fx.Station.reset();
    fx.Station = RestartStation(fx);
    fx.Main().show();
    other.kill();
    other.waitForFinished();
    EXPECT_TRUE(fx.Main().Projects().empty());
    ASSERT_EQ(fx.Messages.Coded.size(), 2u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, containermsg::OpenElsewhere);
    EXPECT_EQ(fx.Messages.Coded[0].Args, question);
    EXPECT_EQ(fx.Messages.Coded[1].SubCode, 5301);
    const QString named = fx.Messages.Coded[1].Args;
    EXPECT_TRUE(named.startsWith(name + QStringLiteral(" (Kept/shared_740e7.LST): "))) << named.toStdString();
    EXPECT_TRUE(named.contains(QSysInfo::machineHostName())) << named.toStdString();
    EXPECT_TRUE(named.contains(process)) << named.toStdString();
    fx.Messages.Coded.clear();
    EXPECT_TRUE(fx.Main().FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
    const QString kept = desktop + QStringLiteral("/Kept/shared_740e7.LST");
    EXPECT_EQ(OpenProjectFiles(kept)->Lists->Machine.HeaderWord, 6);
    EXPECT_EQ(OpenProjectFiles(name)->Lists->Machine.HeaderWord, saved);
}

// The lock is no file of the project: Open Project lists only the machine files, the transfer sends
// and keeps only the project's three files, and the library takes no entry from it.
TEST(PrjStation, TheLockIsNeverListedByOpenProjectNorSentByTheTransferNorTakenByTheLibrary) {
    ProjectFixture fx;
    const QString jxw = fx.MakeProject(QStringLiteral("list_740e7"));
    kdstest::WriteFile(fx.Dir.filePath(QStringLiteral("entry.mod")), "entry");
    TPrjContainer* p = fx.Open(jxw);
    ASSERT_TRUE(QFileInfo(p->LockFileName()).isFile());

    TFormOpenProj& open = *fx.Main().FormOpenProj;
    const std::pair<const char*, QStringList> masks[] = {
        {"Machine files|*.LST", {QStringLiteral("list_740e7.LST")}},
        {"All files|*",
         {QStringLiteral("list_740e7.BMP"), QStringLiteral("list_740e7.JXW"),
          QStringLiteral("list_740e7.LST")}},
    };
    for (const auto& [mask, files] : masks) {
        SCOPED_TRACE(mask);
        open.SetFileMask(QString::fromLatin1(mask));
        open.SetDirectory(fx.Dir.path());
        open.ReadFiles();
        QStringList listed;
        for (int i = 0; i < open.FileListBox1->count(); ++i)
            listed << open.FileListBox1->item(i)->text();
        EXPECT_EQ(listed, files);
    }

    MemoryLine sender;
    sender.In = QByteArray("OK").repeated(100);
    SendProject(sender, ReadOutgoingProject(fx.Dir.filePath(QStringLiteral("list_740e7.LST"))));
    EXPECT_FALSE(sender.Out.contains(".lock"));
    QTemporaryDir far;
    MemoryLine line;
    line.In = sender.Out;
    ReceiveProject(line, far.path(), {[](const QString& Lst) { OpenProjectFiles(Lst); }});
    EXPECT_EQ(QDir(far.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("list_740e7.BMP"), QStringLiteral("list_740e7.JXW"),
                           QStringLiteral("list_740e7.LST")}));

    EXPECT_EQ(ListLibraryEntries(fx.Dir.path()), QStringList{QStringLiteral("entry")});
}
