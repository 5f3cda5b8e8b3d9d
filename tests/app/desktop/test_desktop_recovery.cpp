// Desktop recovery over real project containers: after a crash (the station dropped without its
// exit) the next station brings back each project as of its latest work, the later of its last
// copied pass and its last save. The roads that once brought back older work, or none, or took
// away a designer's files.

#include "tests/app/desktop/DeskTopSupport.h"
#include "tests/support/FileSetCut.h"

#include "app/board/UknitWindow.h"
#include "app/frame/UStation.h"
#include "platform/FileSet.h"
#include "ui/LanguagePack.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"

#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace desktoptest;

// Edited to 5, copied by a pass, edited to 7 and saved: whether or not a pass follows the save, a
// crash brings back the saved 7, never the older copy, and answering Yes at the close keeps 7.
TEST(DeskTopRecovery, ACrashAfterASaveBringsBackTheSavedWorkNotTheOlderCopy) {
    for (const bool passAfterSave : {false, true}) {
        SCOPED_TRACE(passAfterSave);
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
        TPrjContainer* p = fx.Open(name);
        Edit(*p, 5);
        fx.Main().SaveDeskTop();
        Edit(*p, 7);
        ASSERT_TRUE(p->SaveProject(p->GetProjectName()));
        if (passAfterSave)
            fx.Main().SaveDeskTop();
        EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile())),
                  (std::vector<TDeskTopPair>{{name, name}}));
        Crash(fx);
        TPrjContainer* back = ProjectNamed(fx.Main(), name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Program().Machine.HeaderWord, 7);
        CloseProject(fx, back, Yes);
        EXPECT_EQ(SavedValue(name), 7);
    }
}

// Edited to 5, copied by a pass, edited to 7 and saved, and the list not written after the save (the
// desktop folder took no new file, or the station crashed between the project's files and the list):
// the list still names the copy of 5. The restart opens the saved 7, unchanged, and keeps the copy of
// 5 in the kept folder, named in the recovery message; a normal exit leaves it there.
TEST(DeskTopRecovery, ACopyOlderThanItsProjectsSaveIsKeptAndTheSavedWorkOpens) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const QString list = fx.Main().DeskTopListFile();
    const QByteArray listOfTheCopy = kdstest::ReadFile(list);
    ASSERT_NE(ParseDeskTopList(listOfTheCopy), (std::vector<TDeskTopPair>{{name, name}}));
    // The save comes later than the pass, as a designer's does.
    QThread::msleep(20);
    Edit(*p, 7);
    ASSERT_TRUE(p->SaveProject(p->GetProjectName()));
    kdstest::WriteFile(list, listOfTheCopy);
    const QString desktop = fx.Main().DeskTopFolder();
    Crash(fx);
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 7);
    EXPECT_FALSE(back->IsModified());
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, deskmsg::NotReopened);
    EXPECT_TRUE(fx.Messages.Coded[0].Args.startsWith(name + QStringLiteral(" (Kept/road_740e7.LST): ")))
        << fx.Messages.Coded[0].Args.toStdString();
    EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(list)), (std::vector<TDeskTopPair>{{name, name}}));
    fx.Messages.Coded.clear();
    EXPECT_TRUE(fx.Main().FormClose());
    EXPECT_TRUE(fx.Messages.Coded.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SavedValue(name), 7);
    EXPECT_EQ(SavedValue(desktop + QStringLiteral("/Kept/road_740e7.LST")), 5);
}

// After a restart the first pass cannot copy one restored project (a row its machine file cannot
// hold) while it copies the other: the list keeps the first one's copy, so a second crash brings
// both back, and the first one as of its copy.
TEST(DeskTopRecovery, ARestoredProjectWhoseFirstCopyFailsSurvivesASecondCrash) {
    ProjectFixture fx;
    const QString first = fx.MakeProject(QStringLiteral("first_740e7"));
    const QString second = fx.MakeProject(QStringLiteral("second_740e7"));
    Edit(*fx.Open(first), 11);
    Edit(*fx.Open(second), 21);
    fx.Main().SaveDeskTop();
    Crash(fx);
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    TPrjContainer* a = ProjectNamed(fx.Main(), first);
    ASSERT_NE(a, nullptr);
    Spoil(*a, true);
    EXPECT_THROW(a->SaveDeskTopCopy(fx.Dir.filePath(QStringLiteral("probe"))), std::exception);
    Edit(*ProjectNamed(fx.Main(), second), 22);
    fx.Main().SaveDeskTop();
    Crash(fx);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    ASSERT_NE(ProjectNamed(fx.Main(), first), nullptr);
    EXPECT_EQ(ProjectNamed(fx.Main(), first)->Program().Machine.HeaderWord, 11);
    EXPECT_EQ(ProjectNamed(fx.Main(), second)->Program().Machine.HeaderWord, 22);
    // A normal exit answering No discards both, as the designer asked.
    fx.Messages.Answers = {No, No};
    EXPECT_TRUE(fx.Main().FormClose());
}

// Restored projects take new window numbers: the first one's new number is the number of the
// other's old copy, which still holds the only work of the other, whose copy fails. The pass writes
// the first one's copy elsewhere, and a second crash brings each back with its own work.
TEST(DeskTopRecovery, ACopyIsNeverWrittenOverAnotherRestoredProjectsCopy) {
    ProjectFixture fx;
    const QString a = fx.MakeProject(QStringLiteral("aa_740e7"));
    const QString b = fx.MakeProject(QStringLiteral("bb_740e7"));
    TPrjContainer* first = fx.Open(a);
    fx.Open(b);
    CloseProject(fx, first, No);
    Edit(*ProjectNamed(fx.Main(), b), 2);
    Edit(*fx.Open(a), 3);
    const int bCopy = ProjectNamed(fx.Main(), b)->WindowNumber;
    fx.Main().SaveDeskTop();
    ASSERT_TRUE(QFile::exists(fx.Main().DeskTopFolder() + QStringLiteral("/DT%1.LST").arg(bCopy)));
    Crash(fx);
    ASSERT_EQ(ProjectNamed(fx.Main(), a)->WindowNumber, bCopy);
    Spoil(*ProjectNamed(fx.Main(), b), true);
    Edit(*ProjectNamed(fx.Main(), a), 4);
    fx.Main().SaveDeskTop();
    Crash(fx);
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    EXPECT_EQ(ProjectNamed(fx.Main(), b)->Program().Machine.HeaderWord, 2);
    EXPECT_EQ(ProjectNamed(fx.Main(), a)->Program().Machine.HeaderWord, 4);
}

// Saved, then changed so that a pass rewrites only some of the copy's files or none: the drawing
// alone, or the modules back to what an earlier copy holds. The copy's files a pass leaves alone
// keep times older than the save; the restart still brings back the change.
TEST(DeskTopRecovery, AChangeAfterASaveThatLeavesCopyFilesAloneComesBack) {
    enum Road { DrawingAlone, BackToAnEarlierCopy };
    for (const Road road : {DrawingAlone, BackToAnEarlierCopy}) {
        SCOPED_TRACE(int(road));
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
        TPrjContainer* p = fx.Open(name);
        Edit(*p, 5);
        fx.Main().SaveDeskTop();
        QThread::msleep(20);
        if (road == DrawingAlone) {
            ASSERT_TRUE(p->SaveProject(name));
            QThread::msleep(20);
            EditDrawing(*p, 9);
        } else {
            Edit(*p, 6);
            ASSERT_TRUE(p->SaveProject(name));
            QThread::msleep(20);
            Edit(*p, 5);
        }
        fx.Main().SaveDeskTop();
        Crash(fx);
        TPrjContainer* back = ProjectNamed(fx.Main(), name);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(fx.Messages.Coded.empty());
        EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
        EXPECT_EQ(DrawingValue(*back), road == DrawingAlone ? 9 : SavedDrawing(name));
        EXPECT_TRUE(back->IsModified());
    }
}

// Edited to 5 and copied by a pass; before the next start the project's own files are put back with
// the bytes and times they had (a backup put back, a folder synchronised, a share whose file numbers
// are made anew at each mount): nothing was saved after the copy, so the copy comes back.
TEST(DeskTopRecovery, OwnFilesPutBackWithTheirBytesAndTimesLeaveTheCopyNewer) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    Edit(*fx.Open(name), 5);
    fx.Main().SaveDeskTop();
    fx.Station.reset();
    const MProjectNames names = ProjectNamesOf(name);
    for (const QString& f : {names.HeaderFile, names.MachineFile, names.PictureFile}) {
        const QByteArray file = QFile::encodeName(f);
        struct stat before {};
        ASSERT_EQ(::stat(file.constData(), &before), 0);
        // Written beside it and renamed over it: a new file with the same bytes and times.
        kdstest::WriteFile(f + QStringLiteral(".new"), kdstest::ReadFile(f));
        ASSERT_EQ(::rename(QFile::encodeName(f + QStringLiteral(".new")).constData(), file.constData()), 0);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(file.constData(), &after), 0);
        ASSERT_NE(after.st_ino, before.st_ino);
    }
    fx.Station = RestartStation(fx);
    fx.Main().show();
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
    EXPECT_TRUE(back->IsModified());
}

// A second station keeps its autosave off while the first runs, names what the first's list keeps
// there (each project with its copy), and takes the folder over at its first pass after the first
// has gone by its exit: it copies its own work from then on and writes over or removes nothing the
// first left. (A first station that crashed: see the peer tests, where a station takes its work over.)
TEST(DeskTopRecovery, ASecondStationTakesTheFolderOverOnceTheFirstHasGone) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("first_740e7"));
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const QString folder = fx.Main().DeskTopFolder();
    const QString copy = ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile())).at(0).ReopenName;
    auto second = std::make_unique<NoDeskTopHost>();
    auto saver = std::make_unique<TDeskTopSaver>(*second);
    saver->SetFolder(folder);
    EXPECT_FALSE(saver->Lock());
    fx.Messages.Coded.clear();
    saver->Restore();
    const auto* beside = Shown(fx, deskmsg::HeldBeside);
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(beside->Args.contains(QStringLiteral("%1 (%2)").arg(name, QFileInfo(copy).fileName())))
        << beside->Args.toStdString();
    EXPECT_TRUE(beside->Args.contains(QStringLiteral(";%1;").arg(QCoreApplication::applicationPid())))
        << beside->Args.toStdString();
    saver->Save();
    EXPECT_TRUE(saver->Off());
    EXPECT_FALSE(saver->NoteText().isEmpty());
    fx.Messages.Answers = {No};
    ASSERT_TRUE(fx.Main().FormClose());
    fx.Station.reset();
    const auto left = FolderFiles(folder);
    fx.Messages.Coded.clear();
    saver->Save();
    EXPECT_FALSE(saver->Off());
    EXPECT_TRUE(saver->NoteText().isEmpty());
    EXPECT_TRUE(fx.Messages.Coded.empty());
    saver->Clear();
    saver.reset();
    for (const auto& [file, bytes] : left) {
        if (file == QStringLiteral(".DeskTop.lock"))
            continue;
        EXPECT_EQ(kdstest::ReadFile(QDir(folder).filePath(file)), bytes) << file.toStdString();
    }
    fx.Station = RestartStation(fx);
    fx.Main().show();
    EXPECT_EQ(ProjectNamed(fx.Main(), name), nullptr);
}

// Files of a designer's in the desktop folder under the names of the copies (DT<window number>, in
// any letters): the copies take free names, a copy kept at the restart takes only its own four
// files along, and no pass, keep or exit writes over, moves or removes a designer's file.
TEST(DeskTopRecovery, TheCopiesNeverTakeOrMoveADesignersFile) {
    ProjectFixture fx;
    const QDir folder(fx.Main().DeskTopFolder());
    std::vector<QString> names;
    std::vector<TPrjContainer*> open;
    for (int i = 1; i <= 3; ++i) {
        names.push_back(fx.MakeProject(QStringLiteral("p%1_740e7").arg(i)));
        open.push_back(fx.Open(names.back()));
        ASSERT_NE(open.back(), nullptr);
    }
    const auto copyName = [&](std::size_t I, const QString& Rest) {
        return folder.filePath(QStringLiteral("DT%1").arg(open[I]->WindowNumber) + Rest);
    };
    // A picture under the name of the third window's copy, one under the second's in other letters.
    std::map<QString, QByteArray> designers = {
        {copyName(2, QStringLiteral(".BMP")), "the designer's picture"},
        {copyName(1, QStringLiteral(".bmp")), "another picture"}};
    for (const auto& [file, bytes] : designers)
        kdstest::WriteFile(file, bytes);
    for (int pass = 1; pass <= 3; ++pass) {
        for (TPrjContainer* p : open)
            Edit(*p, 10 * pass + p->WindowNumber);
        fx.Main().SaveDeskTop();
        if (pass == 1) {
            // A note put beside the first window's copy once it stands.
            ASSERT_TRUE(QFile::exists(copyName(0, QStringLiteral(".LST"))));
            designers[copyName(0, QStringLiteral(".txt"))] = "notes";
            kdstest::WriteFile(copyName(0, QStringLiteral(".txt")), "notes");
        }
    }
    const int second = open[1]->WindowNumber, third = open[2]->WindowNumber;
    const QString list = fx.Main().DeskTopListFile();
    const QByteArray listed = kdstest::ReadFile(list);
    for (std::size_t i : {1u, 2u})
        EXPECT_TRUE(listed.contains(QFile::encodeName(copyName(i, QStringLiteral("_2\r\n")))))
            << listed.toStdString();
    // The first project saved after its copy while the list could not be written: the restart keeps
    // the copy.
    Edit(*open[0], 99);
    ASSERT_TRUE(open[0]->SaveProject(names[0]));
    kdstest::WriteFile(list, listed);
    Crash(fx);
    const auto* kept = Shown(fx, deskmsg::NotReopened);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->Args.startsWith(names[0] + QStringLiteral(" (Kept/p1_740e7.LST): ")))
        << kept->Args.toStdString();
    QStringList keptFiles = QDir(folder.filePath(QStringLiteral("Kept"))).entryList(QDir::Files);
    keptFiles.sort();
    EXPECT_EQ(keptFiles, (QStringList{QStringLiteral("p1_740e7.BMP"), QStringLiteral("p1_740e7.JXW"),
                                      QStringLiteral("p1_740e7.LST"), QStringLiteral("p1_740e7.OWN")}));
    for (const auto& [i, window] : {std::pair{1, second}, std::pair{2, third}}) {
        TPrjContainer* back = ProjectNamed(fx.Main(), names[std::size_t(i)]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Program().Machine.HeaderWord, 30 + window);
    }
    fx.Messages.Answers.assign(4, No);
    ASSERT_TRUE(fx.Main().FormClose());
    auto after = FolderFiles(folder.path());
    after.erase(QStringLiteral(".DeskTop.lock"));
    std::map<QString, QByteArray> expected;
    for (const auto& [file, bytes] : designers)
        expected[QFileInfo(file).fileName()] = bytes;
    EXPECT_EQ(after, expected);
}

// A copy whose stamp cannot tell whether its project was saved after it (a stamp that cannot be
// read, a damaged one, one that could not read an own file when the copy was taken) is judged by no
// file times: the own files open as saved, and the copy is kept and named with why.
TEST(DeskTopRecovery, ACopyWhoseStampCannotTellIsKeptAndTheSavedWorkOpens) {
    struct Case {
        const char* Name;
        QByteArray Stamp;
        const char* Reason;
    };
    const Case cases[] = {
        {"too large to read", QByteArray(4096, '0'), "cannot be read"},
        {"damaged", "not a stamp\r\n", "cannot be read"},
        {"an own file left out", "unread\r\n", "could not be read for the stamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
        const int saved = SavedValue(name);
        Edit(*fx.Open(name), saved + 5);
        fx.Main().SaveDeskTop();
        const auto pairs = ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile()));
        ASSERT_EQ(pairs.size(), 1u);
        ASSERT_NE(pairs[0].ReopenName, name);
        const QString stamp = pairs[0].ReopenName + QStringLiteral(".OWN");
        ASSERT_TRUE(QFile::exists(stamp));
        kdstest::WriteFile(stamp, c.Stamp);
        const QString folder = fx.Main().DeskTopFolder();
        Crash(fx);
        TPrjContainer* back = ProjectNamed(fx.Main(), name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Program().Machine.HeaderWord, saved);
        EXPECT_FALSE(back->IsModified());
        const auto* kept = Shown(fx, deskmsg::NotReopened);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->Args.startsWith(name + QStringLiteral(" (Kept/road_740e7.LST): ")))
            << kept->Args.toStdString();
        EXPECT_TRUE(kept->Args.contains(QLatin1String(c.Reason))) << kept->Args.toStdString();
        EXPECT_EQ(SavedValue(folder + QStringLiteral("/Kept/road_740e7.LST")), saved + 5);
    }
}

// The desktop folder is the station's own: Save Project As into it is refused, and a normal exit
// removes only the copies the station wrote, never a project or any other file a designer put there.
TEST(DeskTopRecovery, TheExitRemovesOnlyTheStationsCopies) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    TPrjContainer* p = fx.Open(name);
    const QString folder = fx.Main().DeskTopFolder();
    fx.SaveAsAnswers = {QDir(folder).filePath(QStringLiteral("mine_740e7.LST"))};
    EXPECT_FALSE(p->SaveProjectAs());
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, containermsg::DeskTopFolder);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("mine_740e7.JXW"))));
    EXPECT_EQ(p->GetProjectName(), name);
    // Files put there by other roads: a project, a note, names near the names of the copies, one a
    // copy's name in other letters, which the copy must not write over.
    auto files = NewProjectFiles(740, 7, 20, 10);
    SaveProjectFiles(QDir(folder).filePath(QStringLiteral("kept_740e7.LST")), *files);
    const QString n = QString::number(p->WindowNumber);
    for (const QString& f :
         {QStringLiteral("notes.txt"), QStringLiteral("DT7a.LST"), QStringLiteral("DT99.BMP"),
          QStringLiteral("DT%1.txt").arg(n), QStringLiteral("dt%1.LST").arg(n)})
        kdstest::WriteFile(QDir(folder).filePath(f), "mine");
    const auto others = FolderFiles(folder);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const auto listed = ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(QFileInfo(listed[0].ReopenName).fileName(), QStringLiteral("DT%1_2").arg(n));
    fx.Messages.Coded.clear();
    fx.Messages.Answers = {No};
    ASSERT_TRUE(fx.Main().FormClose());
    EXPECT_EQ(Shown(fx, deskmsg::NotRemoved), nullptr);
    auto after = FolderFiles(folder);
    after.erase(QStringLiteral(".DeskTop.lock"));
    auto expected = others;
    expected.erase(QStringLiteral(".DeskTop.lock"));
    expected.erase(QStringLiteral("DeskTop.dsk"));
    EXPECT_EQ(after, expected);
}

// What the restart or a pass cannot do is named, never passed over: a project listed by its own
// files that fails to reopen, and a project whose name the list cannot hold.
TEST(DeskTopRecovery, WhatCannotBeListedOrReopenedIsNamed) {
    {
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("gone_740e7"));
        fx.Open(name);
        // The station goes without its exit, and the project's machine file is damaged meanwhile.
        fx.Station.reset();
        kdstest::WriteFile(ProjectNamesOf(name).MachineFile, "not a machine file");
        fx.Station = RestartStation(fx);
        fx.Main().show();
        EXPECT_EQ(ProjectNamed(fx.Main(), name), nullptr);
        ASSERT_EQ(fx.Messages.Coded.size(), 1u);
        EXPECT_EQ(fx.Messages.Coded[0].SubCode, deskmsg::NotReopened);
        EXPECT_TRUE(fx.Messages.Coded[0].Args.startsWith(name + QStringLiteral(": ")))
            << fx.Messages.Coded[0].Args.toStdString();
    }
    {
        ProjectFixture fx;
        QDir(fx.Dir.path()).mkpath(QStringLiteral("two\nlines"));
        const QString name = fx.MakeProject(QStringLiteral("two\nlines/road_740e7"));
        TPrjContainer* p = fx.Open(name);
        ASSERT_NE(p, nullptr);
        Edit(*p, 5);
        fx.Main().SaveDeskTop();
        EXPECT_TRUE(fx.Main().DeskTop().NoteText().contains(QStringLiteral("lines/road_740e7")))
            << fx.Main().DeskTop().NoteText().toStdString();
    }
}

// The exit writes the list of what stays before it removes a copy: a list it cannot replace keeps
// every copy it names (named in a message), so the next start still finds them.
TEST(DeskTopRecovery, AnExitThatCannotReplaceTheListKeepsTheCopiesItNames) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const auto before = FolderFiles(fx.Main().DeskTopFolder());
    ReadOnlySteps readOnly;
    fx.Main().DeskTop().SetSteps(&readOnly);
    fx.Messages.Answers = {No};
    ASSERT_TRUE(fx.Main().FormClose());
    const auto* shown = Shown(fx, deskmsg::NotRemoved);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Args.contains(QStringLiteral("DeskTop.dsk")));
    EXPECT_EQ(FolderFiles(fx.Main().DeskTopFolder()), before);
}

namespace {
// Steps under which the desktop list can be neither replaced nor removed, as on a read-only disk,
// while every other file of the folder can.
struct ListStays : MFileSetSteps {
    QString List;
    int Error = EROFS; // what the system says of the list
    int Exchange(const QByteArray& From, const QByteArray& To) override {
        return To == QFile::encodeName(List) ? Error : MFileSetSteps::Exchange(From, To);
    }
    int Rename(const QByteArray& From, const QByteArray& To) override {
        return To == QFile::encodeName(List) ? Error : MFileSetSteps::Rename(From, To);
    }
    int RenameNoReplace(const QByteArray& From, const QByteArray& To) override {
        return To == QFile::encodeName(List) ? Error : MFileSetSteps::RenameNoReplace(From, To);
    }
    QString RemoveFile(const QString& Path) override {
        return Path == List ? QStringLiteral("read-only file system") : MFileSetSteps::RemoveFile(Path);
    }
};
} // namespace

// The exit writes the list of what stays before it removes a copy: where the list can be neither
// written nor removed while the copies could go, every copy it names stays, and the next start
// brings its work back.
TEST(DeskTopRecovery, AnExitReplacesTheListBeforeItRemovesACopy) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    Edit(*fx.Open(name), 5);
    fx.Main().SaveDeskTop();
    const QString folder = fx.Main().DeskTopFolder();
    const auto before = FolderFiles(folder);
    ListStays steps;
    steps.List = fx.Main().DeskTopListFile();
    fx.Main().DeskTop().SetSteps(&steps);
    fx.Messages.Answers = {No};
    ASSERT_TRUE(fx.Main().FormClose());
    const auto* shown = Shown(fx, deskmsg::NotRemoved);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Args.contains(QStringLiteral("DeskTop.dsk")));
    EXPECT_EQ(FolderFiles(folder), before);
    fx.Station.reset();
    fx.Station = RestartStation(fx);
    fx.Main().show();
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
    fx.Messages.Answers.assign(2, No);
    fx.Main().FormClose();
}

// A pass that cannot write the list says so in the status bar in the language shown: the list and
// the system's reason named, in the catalogue's words of that language only. A later pass that fails
// for another reason says that one.
TEST(DeskTopRecovery, AListAPassCannotWriteIsNamedInTheLanguageShown) {
    ProjectFixture fx;
    TPrjContainer* p = fx.Open(fx.MakeProject(QStringLiteral("road_740e7")));
    Edit(*p, 5);
    ListStays steps;
    steps.List = fx.Main().DeskTopListFile();
    fx.Main().DeskTop().SetSteps(&steps);
    fx.Main().SaveDeskTop();
    // The note read through the shipped catalogue, in each language.
    TMessageBox shipped(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta")), nullptr,
                        fx.Station->DMLanguagePack->OLanguagePack);
    MMessageService* const scripted = MessageBox;
    MessageBox = &shipped;
    for (const int language : {LanguageEnglish, LanguageArabic}) {
        SCOPED_TRACE(language);
        fx.Station->DMLanguagePack->OLanguagePack->SetLanguageNumber(language);
        const QString note = fx.Main().DeskTop().NoteText();
        EXPECT_TRUE(note.contains(steps.List)) << note.toStdString();
        EXPECT_TRUE(note.contains(QLatin1String("Read-only file system"))) << note.toStdString();
        // The English words are the English line's alone.
        EXPECT_EQ(note.contains(QLatin1String("cannot be written")), language == LanguageEnglish)
            << note.toStdString();
        EXPECT_FALSE(note.contains(QLatin1String("Cannot write"))) << note.toStdString();
    }
    steps.Error = EACCES;
    Edit(*p, 6);
    fx.Main().SaveDeskTop();
    EXPECT_TRUE(fx.Main().DeskTop().NoteText().contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        << fx.Main().DeskTop().NoteText().toStdString();
    MessageBox = scripted;
    fx.Main().DeskTop().SetSteps(nullptr);
}

// Modules edited to 5 and the drawing changed, a pass copies both; then Save Image on the project's
// own drawing writes the project's picture file alone. The modules are saved nowhere but in the
// copy: a crash brings back 5 with the drawing saved, and no message.
TEST(DeskTopRecovery, SaveImageOnTheProjectsDrawingKeepsTheCopyCurrent) {
    ProjectFixture fx;
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    TPrjContainer* p = fx.Open(name);
    SetBusFactory(old);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(dynamic_cast<TknitWindow*>(p->Drawing()), nullptr);
    Edit(*p, 5);
    EditDrawing(*p, 9);
    fx.Main().SaveDeskTop();
    QThread::msleep(20);
    EditDrawing(*p, 11);
    const QByteArray picture = kdstest::ReadFile(ProjectNamesOf(name).PictureFile);
    ASSERT_TRUE(fx.Main().SavePicture(*p->Drawing(), false));
    ASSERT_NE(kdstest::ReadFile(ProjectNamesOf(name).PictureFile), picture) << "Save Image wrote nothing";
    ASSERT_TRUE(p->IsModified());
    // The copy it asked for is written on the autosave's thread.
    fx.Main().DeskTop().Wait();
    Crash(fx);
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    for (const auto& m : fx.Messages.Coded)
        ADD_FAILURE() << "message " << m.SubCode << ": " << m.Args.toStdString();
    EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
    EXPECT_EQ(DrawingValue(*back), 11);
}

// Edited to 5, copied by a pass, edited to 7 and saved, the save cut at each step of its set and the
// station crashing there: the restart brings back the saved 7, unchanged (its copy kept), when the cut
// came at or after the save's record, else the copy's 5, changed; never the own files mixed, and no
// hidden file of the cut save stays beside them.
TEST(DeskTopRecovery, ASaveCutAtAnyStepBringsBackTheCopyOrTheSaveWhole) {
    const kdstest::TFileSetHookOff off;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("cut at " + std::to_string(k));
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
        TPrjContainer* p = fx.Open(name);
        Edit(*p, 5);
        fx.Main().SaveDeskTop();
        QThread::msleep(20);
        Edit(*p, 7);
        const auto [cut, isNew] = kdstest::CutAtStep(k, [&] { p->SaveProject(p->GetProjectName()); });
        if (!cut)
            break;
        Crash(fx);
        TPrjContainer* back = ProjectNamed(fx.Main(), name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Program().Machine.HeaderWord, isNew ? 7 : 5);
        EXPECT_EQ(back->IsModified(), !isNew);
        EXPECT_EQ(Shown(fx, deskmsg::NotReopened) != nullptr, isNew);
        const QStringList hidden = QDir(QFileInfo(name).absolutePath())
                                       .entryList(QDir::Files | QDir::Hidden)
                                       .filter(QRegularExpression(QStringLiteral("^\\..*\\.(tmp|old|set)$")));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
        ASSERT_LT(k, 40);
    }
}

// A pass cut by a crash in the writing of its copy, the copy then changed by hand so that it can be
// made whole neither way: the restart names it and leaves its files and its record as they stand
// (no keep moves a file away from its record), no later copy takes its base, and the exit removes
// none of it.
TEST(DeskTopRecovery, ACopyACrashCutThatCannotBeMadeWholeStaysNamedAndUntaken) {
    const kdstest::TFileSetHookOff off;
    ProjectFixture fx;
    const QDir folder(fx.Main().DeskTopFolder());
    const QString name = fx.MakeProject(QStringLiteral("cut_740e7"));
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const QString base = QStringLiteral("DT%1").arg(p->WindowNumber);
    Edit(*p, 7);
    EditDrawing(*p, 11);
    SetFileSetHook([](const MFileSetStep& Step) {
        if (!Step.Repair && Step.What == QLatin1String("put"))
            throw EFileSetCrash{Step};
    });
    fx.Main().SaveDeskTop();
    SetFileSetHook({});
    const QStringList hidden =
        folder.entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
    ASSERT_FALSE(hidden.filter(QRegularExpression(QStringLiteral("\\.set$"))).isEmpty())
        << hidden.join(' ').toStdString();
    for (const QString& f : hidden.filter(QRegularExpression(QStringLiteral("\\.tmp$"))))
        kdstest::WriteFile(folder.filePath(f), "changed by hand");
    const auto ofTheCopy = [&] {
        std::map<QString, QByteArray> files;
        for (const auto& [file, bytes] : FolderFiles(folder.path()))
            if (file.startsWith(base + QLatin1Char('.')) ||
                file.startsWith(QLatin1Char('.') + base + QLatin1Char('.')))
                files[file] = bytes;
        return files;
    };
    const auto cutCopy = ofTheCopy();
    Crash(fx);

    EXPECT_EQ(ProjectNamed(fx.Main(), name), nullptr);
    const auto* named = Shown(fx, deskmsg::NotReopened);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->Args.contains(name) && named->Args.contains(base)) << named->Args.toStdString();
    EXPECT_EQ(ofTheCopy(), cutCopy);
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Kept"))).entryList(QDir::Files).isEmpty());
    // New projects take the window numbers again: their copies take other bases.
    std::vector<TPrjContainer*> open;
    for (int i = 1; i <= 2; ++i) {
        open.push_back(fx.Open(fx.MakeProject(QStringLiteral("new%1_740e7").arg(i))));
        ASSERT_NE(open.back(), nullptr);
        Edit(*open.back(), 10 + i);
    }
    fx.Main().SaveDeskTop();
    EXPECT_EQ(ofTheCopy(), cutCopy);
    fx.Messages.Answers.assign(4, No);
    ASSERT_TRUE(fx.Main().FormClose());
    EXPECT_EQ(ofTheCopy(), cutCopy);
}

// A pass cut at each step of the writing of a copy, the station going on to a normal exit: the exit
// makes the copy whole before it removes it, so no record or hidden file of the cut pass stays to
// name files gone, and the next start finds nothing to name.
TEST(DeskTopRecovery, AnExitAfterAPassCutAtAnyStepLeavesNothingOfIt) {
    const kdstest::TFileSetHookOff off;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("cut at " + std::to_string(k));
        ProjectFixture fx;
        const QDir folder(fx.Main().DeskTopFolder());
        TPrjContainer* p = fx.Open(fx.MakeProject(QStringLiteral("cut_740e7")));
        Edit(*p, 5);
        EditDrawing(*p, 9);
        fx.Main().SaveDeskTop();
        Edit(*p, 7);
        EditDrawing(*p, 11);
        bool cut = false;
        SetFileSetHook([&](const MFileSetStep& Step) {
            if (!Step.Repair && Step.InSet == k && !cut) {
                cut = true;
                throw EFileSetCrash{Step};
            }
        });
        fx.Main().SaveDeskTop();
        SetFileSetHook({});
        fx.Messages.Answers.assign(2, No);
        ASSERT_TRUE(fx.Main().FormClose());
        const QStringList left = folder.entryList(QDir::Files | QDir::Hidden)
                                     .filter(QRegularExpression(QStringLiteral("^\\.?DT")));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        fx.Messages.Coded.clear();
        Crash(fx);
        EXPECT_TRUE(fx.Messages.Coded.empty());
        if (!cut)
            break;
        ASSERT_LT(k, 40);
    }
}
