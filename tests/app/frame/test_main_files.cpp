// Files named on the command line or dropped on the frame, the desktop autosave with its list file,
// and the toolbars' hiding.

#include "tests/app/AppTestSupport.h"

#include "app/files/UProjectFiles.h"
#include "model/Ucommon.h"
#include "platform/FileSet.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/TestChild.h"

#include "app/desktop/UDeskTopList.h"
#include "ui/DockToolBar_m.h"
#include "ui/FriendlyStatusBar.h"
#include "ui/LanguagePack.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"
#include "ui/UmessageCatalog.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

using namespace apptest;

namespace {

TEST(MainFiles, DropsOpenProjectsAndDrawingsAndAFailingFileStopsNothing) {
    StationFixture fx;
    const QString d = fx.Dir.path() + "/";
    for (const char* n : {"x.bmp", "x.lst", "y.bmp", "z.txt", "bad.png", "w.JXW"})
        kdstest::WriteFile(d + n, "data");
    ::mkfifo(QFile::encodeName(d + "pipe.bmp").constData(), 0600);
    QDir().mkpath(d + "folder.bmp");
    fx.Factory.FailNextLoad = false;

    // x.bmp has x.lst beside it: a project; y.bmp alone: a drawing; z.txt: nothing.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(d + "x.bmp"), QUrl::fromLocalFile(d + "y.bmp"),
                  QUrl::fromLocalFile(d + "z.txt"), QUrl("http://example.com/a.bmp")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fx.Main(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fx.Main(), &drop);
    EXPECT_EQ(fx.Beeps, 1);
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    EXPECT_EQ(static_cast<FakeProject*>(fx.Main().Projects()[0])->Opened, d + "x.bmp");
    ASSERT_EQ(fx.Main().Drawings().size(), 1u);
    EXPECT_EQ(static_cast<FakeDrawing*>(fx.Main().Drawings()[0])->FileName_, d + "y.bmp");

    // Between two good files: a picture that fails to load, a pipe, a folder and a missing file are
    // each shown; the window made for the failing one is gone; the last good file opens.
    fx.Factory.FailNextLoad = true;
    fx.Main().OpenDroppedFiles({d + "y.bmp", d + "bad.png", d + "pipe.bmp", d + "folder.bmp", d + "none.bmp",
                                QString(5000, 'a') + ".bmp", d + "w.JXW"});
    EXPECT_EQ(fx.Shown(), 5u);
    EXPECT_EQ(fx.Main().Drawings().size(), 2u);
    EXPECT_EQ(fx.Main().Projects().size(), 2u);
    // Numbers keep counting past the discarded window.
    EXPECT_EQ(fx.Main().Projects().back()->WindowNumber, 5);
}

TEST(MainFiles, TheCommandLineFileOpensAfterTheDesktopIsRestored) {
    StationFixture fx(QByteArray(), {QStringLiteral("prog.LST")});
    kdstest::WriteFile(fx.Main().DeskTopFolder() + "/DT4.LST", "copy");
    kdstest::WriteFile(fx.Main().DeskTopFolder() + "/DeskTop.dsk",
                       (fx.Main().DeskTopFolder() + "/DT4\r\n/home/a/knit.LST\r\n").toUtf8());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(fx.Dir.path());
    kdstest::WriteFile(fx.Dir.path() + "/prog.LST", "x");
    fx.Main().show();
    QDir::setCurrent(cwd);
    const auto projects = fx.Main().Projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]->GetProjectName(), "/home/a/knit.LST");
    EXPECT_EQ(static_cast<FakeProject*>(projects[1])->Opened, fx.Dir.path() + "/prog.LST");
    // A second show restores nothing more.
    fx.Main().hide();
    fx.Main().show();
    EXPECT_EQ(fx.Main().Projects().size(), 2u);
}

// The command line, a drop and Open Image each make a set a crash cut whole before they open it (its
// record was written, nothing put in place yet: only a repair gives the new files), leave no hidden
// file, and say once which set the repair finished.
TEST(MainFiles, EveryRoadFinishesACutSaveBeforeItOpensItAndSaysSoOnce) {
    struct Case {
        const char* What;
        QString Base;     // the set: Base + each extension
        QStringList Exts; // the first names the file the road opens
        std::function<void(StationFixture& Fx, const QString& File)> Open;
    };
    const Case cases[] = {
        {"the command line",
         "p_740e7",
         {".LST", ".BMP", ".JXW"},
         [](StationFixture& Fx, const QString&) {
             const QString cwd = QDir::currentPath();
             QDir::setCurrent(Fx.Dir.path());
             Fx.Main().show();
             QDir::setCurrent(cwd);
         }},
        {"a drop",
         "d_740e7",
         {".BMP", ".LST", ".JXW"},
         [](StationFixture& Fx, const QString& File) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(File)});
             QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&Fx.Main(), &enter);
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&Fx.Main(), &drop);
         }},
        {"Open Image",
         "pic",
         {".bmp"},
         [](StationFixture& Fx, const QString& File) {
             Fx.Main().OpenImageFile(File, FileTypeOfName(File));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StationFixture fx(QByteArray(), {QStringLiteral("cut/") + c.Base + c.Exts[0]});
        const QString folder = fx.Dir.path() + QStringLiteral("/cut");
        QDir().mkpath(folder);
        std::vector<MFileWrite> oldSet, newSet;
        for (const QString& ext : c.Exts) {
            oldSet.push_back({folder + "/" + c.Base + ext, ("old " + ext).toUtf8()});
            newSet.push_back({folder + "/" + c.Base + ext, ("new " + ext).toUtf8()});
        }
        WriteFileSet(oldSet);
        EXPECT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet(newSet); }));
        (void)TakeRepairedSets();

        c.Open(fx, folder + "/" + c.Base + c.Exts[0]);
        for (const MFileWrite& f : newSet) {
            QFile file(f.Target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), f.Bytes);
        }
        EXPECT_EQ(kdstest::HiddenFiles(folder), QStringList());
        EXPECT_EQ(fx.Main().Projects().size() + fx.Main().Drawings().size(), 1u);
        std::vector<kdstest::MScriptedMessages::Shown> told;
        for (const auto& m : fx.Messages.Coded)
            if (m.SubCode == prjmsg::SetsFinished)
                told.push_back(m);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Args,
                  c.Exts.size() > 1 ? folder + "/" + c.Base : folder + "/" + c.Base + c.Exts[0]);
    }
}

// A Save As of a project onto the name of a picture, cut before its program was put in place: the
// folder holds that picture alone. A drop of the picture and Open Project of it each finish that save
// first, and so open the project, never the picture alone as a drawing or a project without its files.
TEST(MainFiles, ThePictureOfASaveAsCutBeforeItsProgramOpensTheFinishedProject) {
    struct Case {
        const char* What;
        std::function<void(StationFixture& Fx, const QString& Picture)> Open;
    };
    const Case cases[] = {
        {"a drop", [](StationFixture& Fx, const QString& Picture) { Fx.Main().OpenDroppedFiles({Picture}); }},
        {"Open Project",
         [](StationFixture& Fx, const QString& Picture) { Fx.Main().OpenProjectFile(Picture); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StationFixture fx;
        const QString folder = fx.Dir.path() + QStringLiteral("/cut");
        QDir().mkpath(folder);
        const QString base = folder + QStringLiteral("/saved as_740e7");
        kdstest::WriteFile(base + ".BMP", "a picture saved alone");
        std::vector<MFileWrite> saveAs;
        for (const char* ext : {".LST", ".BMP", ".JXW"})
            saveAs.push_back({base + ext, QByteArray("new ") + ext});
        EXPECT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet(saveAs); }));
        (void)TakeRepairedSets();
        ASSERT_FALSE(QFileInfo::exists(base + ".LST"));

        c.Open(fx, base + ".BMP");
        EXPECT_EQ(fx.Shown(), 1u) << "only the save finished is told";
        ASSERT_EQ(fx.Main().Projects().size(), 1u);
        EXPECT_EQ(static_cast<FakeProject*>(fx.Main().Projects()[0])->Opened, base + ".BMP");
        EXPECT_TRUE(fx.Main().Drawings().empty());
        for (const MFileWrite& f : saveAs)
            EXPECT_EQ(kdstest::ReadFile(f.Target), f.Bytes);
        EXPECT_EQ(kdstest::HiddenFiles(folder), QStringList());
    }
}

// The start finishes the cut saves of the folder it knows (the last project folder) in a thread of
// its own, and tells the designer once it has.
TEST(MainFiles, TheStartFinishesTheCutSavesOfTheFoldersItKnows) {
    StationFixture fx;
    fx.Station.reset();
    const QString folder = fx.Dir.path() + QStringLiteral("/known");
    QDir().mkpath(folder);
    std::vector<MFileWrite> set;
    for (const char* ext : {".LST", ".BMP", ".JXW"})
        set.push_back({folder + "/saved as_740e7" + ext, QByteArray("new ") + ext});
    EXPECT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet(set); }));
    (void)TakeRepairedSets();
    kdstest::WriteFile(fx.SettingsFile, "[JXW777]\nopenProjectPath=" + folder.toUtf8() + "\n");
    TStationOptions o;
    o.AppFolder = fx.AppPath();
    o.Services.SettingsFile = fx.SettingsFile;
    o.Services.Messages = &fx.Messages;
    o.Services.RunTimer = false;
    o.Services.RepairKnownFolders = true;
    o.Services.MakeIntro = [](QWidget*) { return std::unique_ptr<QWidget>(); };
    fx.Station = StartStation(std::move(o));
    ASSERT_TRUE(fx.Station);
    fx.Messages.Coded.clear();
    fx.Main().show();
    fx.Main().WaitForKnownFolders();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const MFileWrite& f : set) {
        QFile file(f.Target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), f.Bytes);
    }
    EXPECT_EQ(kdstest::HiddenFiles(folder), QStringList());
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, prjmsg::SetsFinished);
    EXPECT_EQ(fx.Messages.Coded[0].Args, folder + "/saved as_740e7");
}

// ---- Desktop autosave.

TEST(MainDeskTop, PassesRunAtTickLimitPlusTwoThenEveryLimitPlusOne) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    ASSERT_EQ(m.TickLimit(), 360);
    auto* p = static_cast<FakeProject*>(m.NewPrjContainer());
    std::vector<int> passes;
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    for (int tick = 1; tick <= 820; ++tick) {
        // Ten ticks while a modal window is open are not counted.
        modal.setVisible(tick > 100 && tick <= 110);
        p->Autosave = true;
        m.Timer1Timer();
        m.DeskTop().Wait();
        if (!p->Autosave)
            passes.push_back(tick);
    }
    EXPECT_EQ(passes, (std::vector<int>{372, 733}));
}

// The list names for each project where its latest work is: its own file while it has no change
// since its last save, else its newest copy; it keeps its bytes while that stays so.
TEST(MainDeskTop, APassCopiesOnlyChangedProjectsAndTheListNamesWhereEachOnesWorkIs) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    auto* p1 = static_cast<FakeProject*>(m.NewPrjContainer());
    m.NewKnitWindow();
    auto* p2 = static_cast<FakeProject*>(m.NewPrjContainer());
    p1->Name = "/work/one.LST";
    p2->Name = "/work/two.LST";
    p2->Modified = true;
    p2->Autosave = true;
    m.SaveDeskTop();
    EXPECT_TRUE(p1->Copies.empty());
    const QString dt3 = m.DeskTopFolder() + "/DT3";
    EXPECT_EQ(p2->Copies, std::vector<QString>{dt3});
    EXPECT_TRUE(p2->Modified);
    EXPECT_FALSE(p2->Autosave);
    EXPECT_EQ(p2->Name, "/work/two.LST");
    EXPECT_EQ(kdstest::ReadFile(m.DeskTopListFile()),
              "/work/one.LST\r\n/work/one.LST\r\n" + dt3.toUtf8() + "\r\n/work/two.LST\r\n");

    // Nothing changed: the list keeps its bytes and its time.
    const QDateTime written = QFileInfo(m.DeskTopListFile()).lastModified();
    kdstest::WriteFile(m.DeskTopListFile() + ".mark", "");
    m.SaveDeskTop();
    EXPECT_EQ(QFileInfo(m.DeskTopListFile()).lastModified(), written);

    // P1 changes; P2's copy fails: P2 keeps its older copy in the list.
    p1->Modified = true;
    p1->Autosave = true;
    p2->Autosave = true;
    p2->FailCopy = true;
    m.SaveDeskTop();
    EXPECT_EQ(kdstest::ReadFile(m.DeskTopListFile()),
              (m.DeskTopFolder() + "/DT1\r\n/work/one.LST\r\n" + dt3 + "\r\n/work/two.LST\r\n").toUtf8());

    // P2 unchanged since its copy: while its work is unsaved the list keeps pointing at the copy; once
    // saved, at its own file.
    p2->FailCopy = false;
    p2->Autosave = false;
    for (const bool saved : {false, true}) {
        p2->Modified = !saved;
        p1->Autosave = true;
        m.SaveDeskTop();
        const QString reopen = saved ? QStringLiteral("/work/two.LST") : dt3;
        EXPECT_EQ(
            kdstest::ReadFile(m.DeskTopListFile()),
            (m.DeskTopFolder() + "/DT1\r\n/work/one.LST\r\n" + reopen + "\r\n/work/two.LST\r\n").toUtf8());
    }
}

TEST(MainDeskTop, RestoreReopensGoodPairsMarkedChangedAndSkipsTheRest) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    const QString f = m.DeskTopFolder() + "/";
    kdstest::WriteFile(f + "DT2.LST", "copy");
    kdstest::WriteFile(f + "DT5.LST", "copy");
    QDir().mkpath(f + "DT6.LST");
    QByteArray list = (f + "DT2\r\n/a/own.LST\r\n").toUtf8();
    list += (f + "missing\r\n/a/gone.LST\r\n").toUtf8();
    list += (f + "DT6\r\n/a/folder.LST\r\n").toUtf8();
    // A copy named outside the desktop folder would open other files under the project's name.
    list += "/a/beta\r\n/a/alpha.LST\r\n";
    list += "\xff\xfe\r\n/a/bad.LST\r\n";
    list += "\r\n/a/empty.LST\r\n";
    list += (f + "DT5\n/a/lf.LST\n").toUtf8();
    list += (f + "DT2\r\n").toUtf8();
    kdstest::WriteFile(f + "DeskTop.dsk", list);
    m.RestoreDeskTop();
    const auto projects = m.Projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]->GetProjectName(), "/a/own.LST");
    EXPECT_EQ(projects[1]->GetProjectName(), "/a/lf.LST");
    for (MBusProject* p : projects) {
        EXPECT_TRUE(p->IsModified());
        EXPECT_TRUE(p->NeedsAutosave());
    }
    // The copies that could not be reopened are named in one message, each on its line with why.
    ASSERT_EQ(fx.Shown(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 5301);
    const QStringList lines = fx.Messages.Coded[0].Args.section(';', 0, 0).split("\r\n");
    ASSERT_EQ(lines.size(), 3) << fx.Messages.Coded[0].Args.toStdString();
    EXPECT_TRUE(lines[0].startsWith("/a/gone.LST: Cannot open " + f + "missing.LST"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("/a/folder.LST: Cannot open " + f + "DT6.LST")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("/a/alpha.LST: the list names a copy outside")) << lines[2].toStdString();
    // The list names the projects as reopened, each with the copy it came from.
    EXPECT_EQ(kdstest::ReadFile(m.DeskTopListFile()),
              (f + "DT2\r\n/a/own.LST\r\n" + f + "DT5\r\n/a/lf.LST\r\n").toUtf8());
    // The next pass copies them again, each over the copy it came from.
    m.SaveDeskTop();
    EXPECT_EQ(static_cast<FakeProject*>(projects[0])->Copies, std::vector<QString>{f + "DT2"});
}

// The recovery message naming two projects shows each on a line of its own, in both languages (an
// "@" of a project's name stays a letter), and in Arabic every line holds its isolates whole, so
// that the box can arrange each line by itself.
TEST(MainDeskTop, TheRecoveryMessageShowsEachProjectOnALineOfItsOwn) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    const QString f = m.DeskTopFolder() + "/";
    kdstest::WriteFile(f + "DeskTop.dsk",
                       (f + "gone1\r\n/a/one@x.LST\r\n" + f + "gone2\r\n/a/two.LST\r\n").toUtf8());
    m.RestoreDeskTop();
    ASSERT_EQ(fx.Shown(), 1u);
    ASSERT_EQ(fx.Messages.Coded[0].SubCode, 5301);
    MMessageCatalog catalogue;
    catalogue.LoadFromBytes(
        kdstest::ReadFile(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta"))));
    for (const int language : {MMessageCatalog::ArabicLanguage, 1}) {
        SCOPED_TRACE(language);
        QString text, caption;
        catalogue.LookupMessage(language, 11, 5301, fx.Messages.Coded[0].Args, text, caption, true);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        const auto lineOf = [&](const QString& Name) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains(Name))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype one = lineOf(QStringLiteral("/a/one@x.LST: ")),
                        two = lineOf(QStringLiteral("/a/two.LST: "));
        ASSERT_GE(one, 0) << text.toStdString();
        ASSERT_GE(two, 0) << text.toStdString();
        EXPECT_EQ(two, one + 1) << text.toStdString();
        EXPECT_FALSE(lines[one].contains(QStringLiteral("/a/two"))) << text.toStdString();
        for (const QString& line : lines) {
            const auto opened = std::count_if(line.begin(), line.end(), [](QChar c) {
                return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
            });
            EXPECT_EQ(opened, line.count(QChar(0x2069))) << line.toStdString();
        }
    }
}

// A pass that cannot write a copy or the list says so in the status bar once, until a pass writes
// again; the copies and the list written before stay as they were.
TEST(MainDeskTop, AFailingPassSaysSoOnceAndKeepsThePreviousCopies) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    TStatusPanel& note = m.FriendlyStatusBar1()->Panel(2);
    auto* p = static_cast<FakeProject*>(m.NewPrjContainer());
    p->Name = "/work/one.LST";
    p->Modified = true;
    p->Autosave = true;
    m.SaveDeskTop();
    EXPECT_TRUE(note.Text.isEmpty());
    const QByteArray list = kdstest::ReadFile(m.DeskTopListFile());
    const QString copy = m.DeskTopFolder() + "/DT1.LST";
    kdstest::WriteFile(copy, "first copy");

    p->Autosave = true;
    p->FailCopy = true;
    m.SaveDeskTop();
    EXPECT_TRUE(note.Text.contains("cannot write")) << note.Text.toStdString();
    EXPECT_TRUE(note.Text.contains("DT1")) << note.Text.toStdString();
    EXPECT_TRUE(p->Autosave);
    // Said once: a second failing pass leaves the bar alone.
    note.Text = "x";
    m.SaveDeskTop();
    EXPECT_EQ(note.Text, "x");
    EXPECT_EQ(kdstest::ReadFile(m.DeskTopListFile()), list);
    EXPECT_EQ(kdstest::ReadFile(copy), "first copy");

    // A pass that writes takes the note away.
    p->FailCopy = false;
    m.SaveDeskTop();
    EXPECT_TRUE(note.Text.isEmpty());

    // The list cannot be written (a folder stands in its place): said again.
    QFile::remove(m.DeskTopListFile());
    QDir().mkpath(m.DeskTopListFile());
    p->Autosave = true;
    m.SaveDeskTop();
    EXPECT_TRUE(note.Text.contains("DeskTop.dsk")) << note.Text.toStdString();
    EXPECT_TRUE(QFileInfo(m.DeskTopListFile()).isDir());
    EXPECT_EQ(fx.Shown(), 0u);

    // Over the station's catalogue the note follows the language.
    TMessageBox box(fx.AppPath() + "Dta/sysmsg.dta");
    const auto restore = qScopeGuard([scripted = MessageBox] { MessageBox = scripted; });
    MessageBox = &box;
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageArabic);
    EXPECT_TRUE(note.Text.startsWith(QStringLiteral("تعذّر على الحفظ التلقائي"))) << note.Text.toStdString();
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
    EXPECT_TRUE(note.Text.startsWith("The autosave cannot write")) << note.Text.toStdString();

    // Once the folder takes it again, the next pass writes the list though it copies nothing.
    QDir(m.DeskTopListFile()).removeRecursively();
    m.SaveDeskTop();
    EXPECT_TRUE(QFileInfo(m.DeskTopListFile()).isFile());
    EXPECT_TRUE(note.Text.isEmpty()) << note.Text.toStdString();

    // A copy refused with a numbered message names its module and field in the language shown.
    p->Autosave = true;
    p->FailNumbered = true;
    m.SaveDeskTop();
    EXPECT_TRUE(note.Text.contains("The module") && note.Text.contains("Z7")) << note.Text.toStdString();
    EXPECT_FALSE(note.Text.contains("code")) << note.Text.toStdString();
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageArabic);
    EXPECT_TRUE(note.Text.contains(QStringLiteral("تعذّر تخزين الوحدة"))) << note.Text.toStdString();
    fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
}

// The second station of the test below, run as a process of its own on the first one's folder: it
// shows, says how many projects it restored and what its status bar says, then (mode "second") makes
// a changed project, runs a pass and exits normally, or (mode "hold") waits to be killed.
KDS_TEST_CHILD(MainDeskTopStation) {
    const QString app = qEnvironmentVariable("KDS_DESKTOP_APP");
    ASSERT_FALSE(app.isEmpty());
    const QString oldApp = AppFolder();
    kdstest::MScriptedMessages messages;
    FakeFactory factory;
    TStationOptions o;
    o.AppFolder = app;
    o.Services.SettingsFile = app + "/helper.ini";
    o.Services.Messages = &messages;
    o.Services.RunTimer = false;
    o.Services.MakeIntro = [](QWidget*) { return std::unique_ptr<QWidget>(); };
    auto station = StartStation(std::move(o));
    TFormMain& m = *station->FormMain;
    m.show();
    std::printf("projects %d\nnote %s\n", int(m.Projects().size()),
                m.FriendlyStatusBar1()->Panel(2).Text.toUtf8().constData());
    std::fflush(stdout);
    if (qEnvironmentVariable("KDS_DESKTOP_MODE") == "hold")
        for (;;)
            QThread::sleep(1);
    auto* p = static_cast<FakeProject*>(m.NewPrjContainer());
    p->Name = "/work/second.LST";
    p->Modified = true;
    p->Autosave = true;
    m.SaveDeskTop();
    EXPECT_TRUE(m.FormClose());
    station.reset();
    SetAppFolder(oldApp);
}

// The next station after a crash takes the desktop folder over and brings back the one project
// "/work/one.LST" the crashed one had open.
void ExpectRestartRestoresOne(StationFixture& Fx) {
    Fx.Station = RestartStation(Fx);
    Fx.Main().show();
    EXPECT_FALSE(Fx.Main().DeskTop().Off());
    ASSERT_EQ(Fx.Main().Projects().size(), 1u);
    EXPECT_EQ(Fx.Main().Projects()[0]->GetProjectName(), "/work/one.LST");
}

// Two stations on one application folder: the second neither restores, nor writes, nor clears the
// first one's copies, and says in its status bar that its autosave is off. A station that has gone
// without closing leaves its lock behind: the next station takes it over and restores.
TEST(MainDeskTop, ASecondStationLeavesTheFirstOnesFolderAlone) {
    StationFixture fx;
    const QString folder = fx.Main().DeskTopFolder();
    auto* p = static_cast<FakeProject*>(fx.Main().NewPrjContainer());
    p->Name = "/work/one.LST";
    p->Modified = true;
    p->Autosave = true;
    fx.Main().SaveDeskTop();
    const auto files = [&folder] {
        std::map<QString, QByteArray> all;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
            all[f.fileName()] = kdstest::ReadFile(f.filePath());
        return all;
    };
    const auto before = files();
    ASSERT_EQ(before.size(), 2u);
    const auto helper = [&fx](QProcess& P, const char* Mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KDS_DESKTOP_APP", fx.AppPath());
        env.insert("KDS_DESKTOP_MODE", Mode);
        kdstest::StartChild(P, "MainDeskTopStation", env);
    };

    QProcess second;
    helper(second, "second");
    ASSERT_TRUE(second.waitForFinished(120000));
    const QByteArray out = second.readAllStandardOutput();
    EXPECT_EQ(second.exitCode(), 0) << out.constData() << second.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("projects 0\nnote Autosave is off")) << out.constData();
    EXPECT_EQ(files(), before);

    // The first station goes; a third is killed while it holds the folder.
    fx.Station.reset();
    QProcess held;
    helper(held, "hold");
    QByteArray heldOut;
    while (!heldOut.contains("note") && held.waitForReadyRead(120000))
        heldOut += held.readAllStandardOutput();
    EXPECT_TRUE(heldOut.contains("projects 1\nnote \n")) << heldOut.constData();
    held.kill();
    held.waitForFinished();
    EXPECT_TRUE(QFile::exists(folder + "/.DeskTop.lock"));

    ExpectRestartRestoresOne(fx);
    EXPECT_TRUE(fx.Main().FriendlyStatusBar1()->Panel(2).Text.isEmpty());
}

// A station started beside one that holds the desktop folder takes it over at its pass once that
// station has been killed, and says whose work it brought back: the folder, the computer and process
// of the station that had gone, and its projects.
TEST(MainDeskTop, TheTakeoverOfAStationThatHasGoneSaysSo) {
    StationFixture fx;
    auto* p = static_cast<FakeProject*>(fx.Main().NewPrjContainer());
    p->Name = "/work/one.LST";
    p->Modified = true;
    p->Autosave = true;
    fx.Main().SaveDeskTop();
    fx.Station.reset();
    QProcess held;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KDS_DESKTOP_APP", fx.AppPath());
    env.insert("KDS_DESKTOP_MODE", "hold");
    kdstest::StartChild(held, "MainDeskTopStation", env);
    QByteArray heldOut;
    while (!heldOut.contains("note") && held.waitForReadyRead(120000))
        heldOut += held.readAllStandardOutput();
    ASSERT_TRUE(heldOut.contains("projects 1\n")) << heldOut.constData();
    const qint64 pid = held.processId();

    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_TRUE(fx.Main().DeskTop().Off());
    fx.Messages.Coded.clear();
    held.kill();
    held.waitForFinished();
    fx.Main().SaveDeskTop();
    EXPECT_FALSE(fx.Main().DeskTop().Off());
    ASSERT_EQ(fx.Main().Projects().size(), 1u);
    const auto told = std::find_if(fx.Messages.Coded.begin(), fx.Messages.Coded.end(),
                                   [](const auto& M) { return M.SubCode == deskmsg::TakenOver; });
    ASSERT_NE(told, fx.Messages.Coded.end());
    const QStringList args = told->Args.split(';');
    ASSERT_EQ(args.size(), 4) << told->Args.toStdString();
    EXPECT_EQ(args[0], fx.Main().DeskTopFolder());
    EXPECT_EQ(args[1], QSysInfo::machineHostName());
    EXPECT_EQ(args[2], QString::number(pid));
    EXPECT_EQ(args[3], "/work/one.LST");
    // Once.
    const std::size_t shown = fx.Messages.Coded.size();
    fx.Main().SaveDeskTop();
    EXPECT_EQ(fx.Messages.Coded.size(), shown);
}

// A station that crashed leaves its lock naming its process (or, stopped while writing it, an empty or
// garbled one); when the next station's process gets the same number on the same host, or the lock
// names no station at all, it is stale: it is taken over and the work restored. A lock of this process
// that a running station of it holds is no stale one.
TEST(MainDeskTop, ALockLeftByACrashIsTakenOverUnlessAStationOfThisProcessHoldsIt) {
    StationFixture fx;
    const QString folder = fx.Main().DeskTopFolder();
    auto* p = static_cast<FakeProject*>(fx.Main().NewPrjContainer());
    p->Name = "/work/one.LST";
    p->Modified = true;
    p->Autosave = true;
    fx.Main().SaveDeskTop();
    NoDeskTopHost host;
    {
        TDeskTopSaver beside(host);
        beside.SetFolder(folder);
        EXPECT_FALSE(beside.Lock());
    }
    // The crash: the lock stays behind as the station wrote it, or empty or garbled (a crash while
    // it was written, a damaged disk): neither names a station that runs.
    const QString lockFile = folder + "/.DeskTop.lock";
    const QByteArray lock = kdstest::ReadFile(lockFile);
    ASSERT_TRUE(lock.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    for (const QByteArray& left : {lock, QByteArray(), QByteArray("\x93garbage\x01\n\n")}) {
        SCOPED_TRACE(left.toStdString());
        fx.Station.reset();
        kdstest::WriteFile(lockFile, left);

        ExpectRestartRestoresOne(fx);
    }
    EXPECT_TRUE(fx.Main().FriendlyStatusBar1()->Panel(2).Text.isEmpty());
}

// A list that cannot be read at start (a folder, a file too large) is named with the reason, and
// the exit then leaves the desktop folder as it is; the station's own copies write over none of
// the files that stood there, and no list replaces the one that could not be read (the status bar
// says so) until it is taken away.
TEST(MainDeskTop, AListThatCannotBeReadIsNamedAndTheExitLeavesTheFolderAsItIs) {
    // A list that is a folder, one too large, and one of bytes that name no project.
    const QByteArray tooLarge(MaxDeskTopListBytes + 1, 'a');
    const QByteArray garbled("\x93\x01garbage\r\n\xff\xfe\r\n\x01");
    for (const QByteArray* content : {static_cast<const QByteArray*>(nullptr), &tooLarge, &garbled}) {
        const bool folderList = content == nullptr;
        SCOPED_TRACE(folderList ? "folder" : content->left(40).toStdString());
        StationFixture fx;
        const QString f = fx.Main().DeskTopFolder() + "/";
        kdstest::WriteFile(f + "DT1.LST", "copy of the only work");
        if (folderList)
            QDir().mkpath(f + "DeskTop.dsk");
        else
            kdstest::WriteFile(f + "DeskTop.dsk", *content);
        fx.Main().show();
        EXPECT_TRUE(fx.Main().Projects().empty());
        ASSERT_EQ(fx.Shown(), 1u);
        EXPECT_EQ(fx.Messages.Coded[0].SubCode, 5302);
        const QStringList args = fx.Messages.Coded[0].Args.split(';');
        ASSERT_EQ(args.size(), 3) << fx.Messages.Coded[0].Args.toStdString();
        EXPECT_EQ(args[0], f + "DeskTop.dsk");
        const bool damaged = content == &garbled;
        EXPECT_TRUE(args[1].contains(damaged ? "damaged" : "DeskTop.dsk")) << args[1].toStdString();
        auto* p = static_cast<FakeProject*>(fx.Main().NewPrjContainer());
        p->Name = "/work/one.LST";
        p->Modified = true;
        p->Autosave = true;
        fx.Main().SaveDeskTop();
        ASSERT_EQ(p->Copies.size(), 1u);
        EXPECT_NE(p->Copies[0], f + "DT1");
        const QString note = fx.Main().FriendlyStatusBar1()->Panel(2).Text;
        EXPECT_TRUE(note.contains("could not be read")) << note.toStdString();
        fx.Messages.Answers = {mbNo};
        EXPECT_TRUE(fx.Main().FormClose());
        EXPECT_EQ(kdstest::ReadFile(f + "DT1.LST"), "copy of the only work");
        EXPECT_TRUE(QFileInfo::exists(p->Copies[0] + ".LST"));
        if (folderList)
            EXPECT_TRUE(QFileInfo(f + "DeskTop.dsk").isDir());
        else
            EXPECT_EQ(kdstest::ReadFile(f + "DeskTop.dsk"), *content);
    }
    // Once the list that could not be read is taken away, the passes write theirs again.
    StationFixture fx;
    const QString list = fx.Main().DeskTopListFile();
    QDir().mkpath(list);
    fx.Main().show();
    QDir(list).removeRecursively();
    auto* p = static_cast<FakeProject*>(fx.Main().NewPrjContainer());
    p->Name = "/work/one.LST";
    p->Modified = true;
    p->Autosave = true;
    fx.Main().SaveDeskTop();
    EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(list)).size(), 1u);
}

TEST(MainDeskTop, TheListFormatSkipsBrokenPairsAndNeverWritesALineBreak) {
    EXPECT_EQ(ParseDeskTopList("a\r\nb\r\nc\nd\ne"), (std::vector<TDeskTopPair>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(ParseDeskTopList("a\r\n\r\nc\r\nd\r\n"), (std::vector<TDeskTopPair>{{"c", "d"}}));
    EXPECT_EQ(ParseDeskTopList(QByteArray("a\0b\nc\nd\ne\n", 11)), (std::vector<TDeskTopPair>{{"d", "e"}}));
    EXPECT_EQ(FormatDeskTopList({{"a\nb", "c"}, {"ä", "b"}, {"", "x"}}), QByteArray("\xc3\xa4\r\nb\r\n"));
}

// ---- Toolbars hide while no drawing is the current child.

TEST(MainToolbars, HideWithOnlyAProjectActiveAndComeBackAsTheyWere) {
    StationFixture fx;
    TFormMain& m = fx.Main();
    m.resize(900, 600);
    m.show();
    const auto bars = m.Tools()->Toolbars();
    bars[1]->setVisible(false); // the user hid View
    auto* p = m.NewPrjContainer();
    p->BusWidget()->show();
    m.Client()->setActiveSubWindow(m.Client()->subWindowList().first());
    m.Timer1Timer();
    EXPECT_TRUE(m.ToolbarsHidden());
    for (auto* b : bars)
        EXPECT_FALSE(b->Visible());
    auto* d = m.NewKnitWindow();
    d->BusWidget()->show();
    m.Client()->setActiveSubWindow(m.Client()->subWindowList().last());
    m.Timer1Timer();
    EXPECT_FALSE(m.ToolbarsHidden());
    EXPECT_EQ((std::vector<bool>{bars[0]->Visible(), bars[1]->Visible(), bars[2]->Visible(),
                                 bars[3]->Visible(), bars[4]->Visible()}),
              (std::vector<bool>{true, false, true, true, true}));
    // Switched off, nothing changes.
    m.Settings().AutoHideToolBars = false;
    m.Client()->setActiveSubWindow(m.Client()->subWindowList().first());
    m.Timer1Timer();
    EXPECT_FALSE(m.ToolbarsHidden());
}

} // namespace
