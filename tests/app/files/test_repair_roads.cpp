// The roads that meet a save a crash cut: an open makes its whole folder whole (a Save As under a
// name nobody opens, the lock and the reception it left), every shell command repairs before it
// reads, an open never mixes two saves another process makes meanwhile, the messages that name a set
// that cannot be made whole, and the message of what a repair did.
#include "app/files/UProjectFiles.h"
#include "app/files/UProjectLock.h"
#include "model/UModHeader.h"
#include "model/Ucommon.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestSupport.h"
#include "ui/UmessageCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/wait.h>

namespace {

QString In(const QTemporaryDir& Dir, const QString& Name) {
    return Dir.path() + QLatin1Char('/') + Name;
}

// A project of 740e7 whose picture is Width cells wide: its width tells one save from another.
void SaveProject(const QString& Name, int Width) {
    auto files = NewProjectFiles(740, 7, Width, 6);
    SaveProjectFiles(Name, *files);
}

// Runs Write with its set cut as soon as its record is written: nothing is in place yet, so only a
// repair finishes it (a road that reads without one finds the old files, or none).
template <typename F>
void CutAtRecord(F Write) {
    ASSERT_TRUE(kdstest::CutAtRecord(Write));
}

QByteArray Bytes(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A lock file of a station (a program of this one's name, else Program) of this host that has gone: no
// process holds it.
void LeaveLock(const QString& Path, const QString& Program = QCoreApplication::applicationName()) {
    kdstest::WriteFile(
        Path, QStringLiteral("999999999\n%1\n%2\n").arg(Program, QSysInfo::machineHostName()).toUtf8());
}

// A save of the project Name that pairs a program whose Z list holds 100 + Width with a picture
// Width cells wide: the machine file tells which save a picture belongs to.
void SavePairedProject(const QString& Name, int Width) {
    auto files = NewProjectFiles(740, 7, Width, 6);
    std::unique_ptr<MUnvBase> z = files->Lists->Z.NewItem();
    z->Clear();
    z->Number = 100 + Width;
    files->Lists->Z.AddOrReplace(*z);
    SaveProjectFiles(Name, *files);
}

} // namespace

// An open of one project finishes the cut Save As of another name in its folder, and takes with it
// the lock and the reception folder no running process holds; a lock this process holds stays, and so
// do lock files no station wrote.
TEST(RepairRoads, AnOpenMakesItsWholeFolderWhole) {
    (void)TakeRepairedSets();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveProject(In(dir, QStringLiteral("old_740e7")), 8);
    CutAtRecord([&] { SaveProject(In(dir, QStringLiteral("newname_740e7")), 9); });
    ASSERT_FALSE(QFileInfo::exists(In(dir, QStringLiteral("newname_740e7.LST"))));
    LeaveLock(In(dir, QStringLiteral(".newname_740e7.lock")));
    // Lock files no station wrote stay: another program's, and one that names nothing.
    LeaveLock(In(dir, QStringLiteral(".other.lock")), QStringLiteral("another program"));
    kdstest::WriteFile(In(dir, QStringLiteral(".plain.lock")), "");
    ASSERT_TRUE(QDir().mkdir(In(dir, QStringLiteral(".receiving-AbC123"))));
    kdstest::WriteFile(In(dir, QStringLiteral(".receiving-AbC123/r_740e7.LST")), "half a reception");
    TProjectLock held(In(dir, QStringLiteral("old_740e7.JXW")));
    ASSERT_EQ(held.Take(), TProjectLock::Taken);

    const auto old = OpenProjectFiles(In(dir, QStringLiteral("old_740e7.LST")));
    EXPECT_EQ(old->Picture.Width(), 8);

    const QStringList hidden = kdstest::HiddenFiles(dir.path());
    EXPECT_EQ(hidden, (QStringList{QStringLiteral(".old_740e7.lock"), QStringLiteral(".other.lock"),
                                   QStringLiteral(".plain.lock")}))
        << hidden.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(In(dir, QStringLiteral(".receiving-AbC123"))));
    const auto finished = OpenProjectFiles(In(dir, QStringLiteral("newname_740e7.LST")));
    EXPECT_EQ(finished->Picture.Width(), 9);
    const std::vector<MRepairedSet> repaired = TakeRepairedSets();
    ASSERT_EQ(repaired.size(), 1u);
    EXPECT_EQ(repaired[0].Way, MRepairedSet::Finished);
    EXPECT_EQ(RepairedSetName(repaired[0].Files, repaired[0].Record),
              In(dir, QStringLiteral("newname_740e7")));
}

// Every shell command that reads a kind the station writes in sets repairs first: a set cut after its
// record reads as the new one, with no hidden file left; one that cannot be made whole is named in
// the shell loader's form ("<tool>: <files>: <reason>") with exit 1, and nothing is read from it.
TEST(RepairRoads, EveryShellCommandRepairsBeforeItReads) {
    ModuleHeader header;
    header.Systems = 2;
    header.Model = 740;
    header.LastColumn = 5;
    const QByteArray oldMod = WriteModuleHeader(header);
    header.LastColumn = 6;
    const QByteArray newMod = WriteModuleHeader(header);
    const QString lsttool = QStringLiteral(LSTTOOL_PATH), prjtool = QStringLiteral(PRJTOOL_PATH),
                  imgtool = QStringLiteral(IMGTOOL_PATH);
    struct Case {
        const char* What;
        QString Tool;
        QString File;                                            // the file of the cut set the command reads
        std::function<void(const QString& File, bool New)> Save; // the old set, or the new
        std::function<QStringList(const QString& Dir, const QString& File)> Args;
        QString NewLine; // a line of stdout that only the new set gives (empty: none asked)
    };
    const auto project = [](const QString& File, bool New) { SaveProject(File, New ? 9 : 8); };
    const auto picture = [](const QString& File, bool New) {
        auto files = NewProjectFiles(740, 7, New ? 9 : 8, 6);
        WriteFileSet({{File, ProjectPictureImage(files->Picture)}});
    };
    const Case cases[] = {
        {"lsttool run", lsttool, QStringLiteral("p_740e7.LST"), project,
         [](const QString&, const QString& F) {
             return QStringList{QStringLiteral("run"), F, QStringLiteral("--steps"), QStringLiteral("1")};
         },
         QString()},
        {"lsttool list", lsttool, QStringLiteral("p_740e7.LST"), project,
         [](const QString&, const QString& F) {
             return QStringList{QStringLiteral("list"), F};
         },
         QString()},
        {"lsttool mod", lsttool, QStringLiteral("e.mod"),
         [&](const QString& File, bool New) {
             WriteFileSet({{File, New ? newMod : oldMod}});
         },
         [](const QString&, const QString& F) {
             return QStringList{QStringLiteral("mod"), F};
         },
         QStringLiteral("LastColumn 6")},
        {"lsttool run with another palette", lsttool, QStringLiteral("pal_740e7.JXW"), project,
         [](const QString& D, const QString& F) {
             SaveProject(D + QStringLiteral("/runme_740e7"), 8);
             return QStringList{QStringLiteral("run"),       D + QStringLiteral("/runme_740e7.LST"),
                                QStringLiteral("--palette"), F,
                                QStringLiteral("--steps"),   QStringLiteral("1")};
         },
         QString()},
        {"prjtool info", prjtool, QStringLiteral("p_740e7.LST"), project,
         [](const QString&, const QString& F) {
             return QStringList{QStringLiteral("info"), F};
         },
         QStringLiteral("picture 9x6")},
        {"prjtool new with a picture", prjtool, QStringLiteral("pic.BMP"), picture,
         [](const QString& D, const QString& F) {
             return QStringList{QStringLiteral("new"),
                                D + QStringLiteral("/made_740e7"),
                                QStringLiteral("740"),
                                QStringLiteral("7"),
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                F};
         },
         QString()},
        {"imgtool info", imgtool, QStringLiteral("pic.BMP"), picture,
         [](const QString&, const QString& F) {
             return QStringList{QStringLiteral("info"), F};
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = In(dir, c.File);
        c.Save(file, false);
        CutAtRecord([&] { c.Save(file, true); });
        // What the new set holds, taken from a whole save of it elsewhere.
        QTemporaryDir whole;
        c.Save(In(whole, c.File), true);
        const kdstest::ToolResult r = kdstest::RunTool(c.Tool, c.Args(dir.path(), file));
        if (!c.NewLine.isEmpty()) {
            EXPECT_TRUE(r.Out.split(QLatin1Char('\n')).contains(c.NewLine))
                << r.Out.toStdString() << r.Err.toStdString();
        }
        for (const QString& f : QDir(whole.path()).entryList(QDir::Files)) {
            EXPECT_EQ(Bytes(In(dir, f)), Bytes(In(whole, f))) << f.toStdString();
        }
        EXPECT_EQ(kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".set")), QStringList());
        EXPECT_EQ(kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".tmp")), QStringList());

        // Cut after its first file was put in place, that file then changed by hand: neither save is
        // whole. (Its temporary still holds the bytes before the save: the record is a save's of these
        // files, not one to leave where it is.)
        c.Save(file, false);
        EXPECT_TRUE(kdstest::CutAtFirstPut([&] { c.Save(file, true); }));
        kdstest::WriteFile(file, "changed by hand");
        for (const QString& t : kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".old")))
            QFile::remove(In(dir, t));
        const QStringList before = kdstest::HiddenFiles(dir.path());
        const kdstest::ToolResult refused = kdstest::RunTool(c.Tool, c.Args(dir.path(), file));
        EXPECT_EQ(refused.Code, 1) << refused.Out.toStdString();
        const QString tool = QFileInfo(c.Tool).fileName();
        const QString set = c.File.endsWith(QLatin1String(".mod")) || c.File.startsWith(QLatin1String("pic"))
                                ? file
                                : In(dir, QFileInfo(c.File).completeBaseName());
        EXPECT_TRUE(refused.Err.startsWith(tool + QStringLiteral(": ") + set + QStringLiteral(": ")))
            << refused.Err.toStdString();
        EXPECT_EQ(kdstest::HiddenFiles(dir.path()), before);
    }
}

namespace {
// Saves made again and again on a thread of their own, Save(0), Save(1) ..., until this goes out of
// scope, however the test's loop beside them ends. A save refused meanwhile (an open held a file, a
// repair its record) is tried again.
class TSavesBeside {
public:
    explicit TSavesBeside(std::function<void(int)> Save)
        : FThread([this, Save = std::move(Save)] {
              for (int k = 0; !FStop; ++k) {
                  try {
                      Save(k);
                      ++FSaves;
                  } catch (const std::exception&) {
                  }
              }
          }) {}
    ~TSavesBeside() {
        FStop = true;
        FThread.join();
    }
    int Saves() const { return FSaves; }

private:
    std::atomic<bool> FStop{false};
    std::atomic<int> FSaves{0};
    std::thread FThread; // last: it starts once the counters stand
};
} // namespace

// An open beside another process's saves of the same project never reads one save's program with
// the other's picture: each save pairs a program of N modules with a picture N cells wide.
TEST(RepairRoads, AnOpenBesideASaveNeverMixesTwoSaves) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = In(dir, QStringLiteral("twice_740e7"));
    const auto save = [&](int Width) { SavePairedProject(name, Width); };
    save(8);
    const TSavesBeside writer([&](int K) { save(K % 2 ? 9 : 8); });
    int read = 0;
    for (int k = 0; k < 60; ++k) {
        try {
            const auto files = OpenProjectFiles(name + QStringLiteral(".LST"));
            const int width = files->Picture.Width();
            EXPECT_GE(files->Lists->Z.IndexOfNumber(100 + width), 0)
                << "picture " << width << " with another program";
            ++read;
        } catch (const EProjectFile& e) {
            // Gave up after the files kept changing: never a mix.
            EXPECT_EQ(e.SubCode, prjmsg::OpenFailed) << e.Args.toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GT(read, 0);
    (void)TakeRepairedSets();
}

// A save that comes between the reads of a project's files (after its program is read, before its
// picture) is not mixed with the save before it: the open sees that the files changed while it read
// them and reads them again.
TEST(RepairRoads, AnOpenReadsAgainWhenASaveComesBetweenItsReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = In(dir, QStringLiteral("between_740e7"));
    const auto save = [&](int Width) { SavePairedProject(name, Width); };
    save(8);
    int reads = 0;
    const auto files = OpenProjectFiles(name + QStringLiteral(".LST"), [&](const QString&) {
        if (++reads == 1)
            save(9);
    });
    EXPECT_EQ(reads, 6); // three files, read twice
    EXPECT_EQ(files->Picture.Width(), 9);
    EXPECT_GE(files->Lists->Z.IndexOfNumber(109), 0);
    (void)TakeRepairedSets();
}

// Only a save of the opened project's own files makes an open read again: a save of another project
// of its folder coming between the reads (two stations on one project folder meet this at every
// save) is not the opened project's, however often it comes; one of the project's own files (all
// three, or its picture saved alone) is read again once it is whole.
TEST(RepairRoads, AnOpenReadsAgainOnlyForItsOwnProjectsSave) {
    const struct {
        const char* What;
        const char* Saved; // the base saved between the reads
        bool PictureAlone;
        int Times; // how many readings it comes between
        int Reads;
        int Width; // of the picture opened
    } cases[] = {
        {"another project saved between every reading", "other_740e7", false, 6, 3, 8},
        {"another project's picture saved between every reading", "other_740e7", true, 6, 3, 8},
        {"a project whose name begins alike", "mine_740e7 copy", false, 6, 3, 8},
        {"the project itself", "mine_740e7", false, 1, 6, 9},
        {"the project's picture alone", "mine_740e7", true, 1, 6, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString mine = In(dir, QStringLiteral("mine_740e7")),
                      saved = In(dir, QString::fromLatin1(c.Saved));
        SaveProject(mine, 8);
        if (saved != mine)
            SaveProject(saved, 8);
        // Cut once its record is written: the record stands while the open reads, as a save under way
        // in another station does.
        const auto save = [&] {
            if (c.PictureAlone) {
                auto files = NewProjectFiles(740, 7, 9, 6);
                CutAtRecord([&] {
                    WriteFileSet({{saved + QStringLiteral(".BMP"), ProjectPictureImage(files->Picture)}});
                });
            } else {
                CutAtRecord([&] { SaveProject(saved, 9); });
            }
        };
        int reads = 0, between = 0;
        try {
            const auto files = OpenProjectFiles(mine + QStringLiteral(".LST"), [&](const QString&) {
                if (reads++ % 3 == 0 && between < c.Times) {
                    ++between;
                    save();
                }
            });
            EXPECT_EQ(files->Picture.Width(), c.Width);
        } catch (const EProjectFile& e) {
            ADD_FAILURE() << e.Reason.toStdString();
        }
        EXPECT_EQ(reads, c.Reads);
        (void)TakeRepairedSets();
    }
}

// Opens of a project while another thread saves another project of the same folder as fast as it
// can: none is refused as changed while read.
TEST(RepairRoads, NoOpenIsRefusedWhileAnotherProjectOfItsFolderIsSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mine = In(dir, QStringLiteral("mine_740e7")),
                  other = In(dir, QStringLiteral("other_740e7"));
    SaveProject(mine, 8);
    SaveProject(other, 8);
    const TSavesBeside writer([&](int K) { SaveProject(other, 8 + K % 2); });
    int refused = 0;
    for (int k = 0; k < 150; ++k) {
        try {
            EXPECT_EQ(OpenProjectFiles(mine + QStringLiteral(".LST"))->Picture.Width(), 8);
        } catch (const EProjectFile& e) {
            ++refused;
            ADD_FAILURE() << e.Reason.toStdString();
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_GT(writer.Saves(), 0);
    (void)TakeRepairedSets();
}

// A hidden record beside a project that no save of it left (an archive's, of a project of another
// machine under the same name: none of these files holds its bytes, old or new, but the project data
// file that both saves left as it was, as any project's may be) does not block it:
// the project opens as its files stand, told once, is saved under its name and opened again; the
// record stays where it is.
TEST(RepairRoads, AProjectBesideARecordNoSaveOfItLeftOpensAndSaves) {
    QTemporaryDir dir, other;
    ASSERT_TRUE(dir.isValid() && other.isValid());
    const QString name = In(dir, QStringLiteral("found_740e7")),
                  there = In(other, QStringLiteral("found_740e7"));
    SaveProject(name, 8);
    const auto saveThere = [&](int Width) {
        auto files = NewProjectFiles(530, 5, Width, 4);
        SaveProjectFiles(there, *files);
    };
    saveThere(9);
    CutAtRecord([&] { saveThere(10); });
    const QStringList records = SetRecordsIn(other.path());
    ASSERT_EQ(records.size(), 1);
    const QString record = In(dir, QFileInfo(records.first()).fileName());
    ASSERT_TRUE(QFile::copy(records.first(), record));
    (void)TakeRepairedSets();
    EXPECT_EQ(OpenProjectFiles(name + QStringLiteral(".LST"))->Picture.Width(), 8);
    const std::vector<MRepairedSet> told = TakeRepairedSets();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().Way, MRepairedSet::Foreign);
    EXPECT_NO_THROW(SaveProject(name, 11));
    EXPECT_EQ(OpenProjectFiles(name + QStringLiteral(".LST"))->Picture.Width(), 11);
    EXPECT_TRUE(TakeRepairedSets().empty());
    EXPECT_TRUE(QFileInfo::exists(record));
    // Where the disk cannot be written, the record cannot be moved out of the folder: the box says
    // that the files open as they stand, and asks no move.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        const auto open = [&](const QString& Folder) {
            kdstest::MScriptedMessages box;
            (void)TakeRepairedSets();
            (void)OpenProjectFiles(Folder + QStringLiteral("/found_740e7.LST"));
            TellRepairedSets();
            // 1 for the box of a record no save left, 2 for the same on a disk that cannot be written.
            if (box.Coded.size() != 1)
                return 0;
            return box.Coded[0].SubCode == prjmsg::SetsForeign           ? 1
                   : box.Coded[0].SubCode == prjmsg::SetsForeignReadOnly ? 2
                                                                         : 3;
        };
        // A folder of its own each time: the record is told once in a process for the name it stands under.
        QTemporaryDir copy;
        ASSERT_TRUE(copy.isValid());
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dir.filePath(f), copy.filePath(f)));
        const int told = readOnly ? kdstest::InReadOnlyMount(copy.path(), open) : open(copy.path());
        if (told < 0)
            continue; // no read-only mount can be made here
        EXPECT_EQ(told, readOnly ? 2 : 1);
    }
}

// The message of a set that cannot be made whole: an open, a save and an export differ; a record
// another program is writing is not called cut by a crash; a damaged record names the project (known
// by the record's first file) and the record in the reason; the hidden files of each save and what can
// be done follow, and last that the files stand as they are and what moving the record away does (not on
// a disk that cannot be written, where nothing can be moved out of the folder). Every file is named alone
// (the one the system refused too): only the project goes by its path.
TEST(RepairRoads, TheMessageOfASetThatCannotBeMadeWhole) {
    kdstest::MScriptedMessages box;
    const QString folder = QStringLiteral("/k/winter 2026");
    MUnrepairedSet set;
    set.Record = folder + QStringLiteral("/.abc_740e7.LST.3fa9c01d.set");
    set.Files =
        QStringList{folder + QStringLiteral("/abc_740e7.LST"), folder + QStringLiteral("/abc_740e7.BMP")};
    set.NewBytes = QStringList{folder + QStringLiteral("/.abc_740e7.BMP.3fa9c01d.tmp")};
    set.OldBytes = QStringList{folder + QStringLiteral("/.abc_740e7.LST.3fa9c01d.tmp")};
    struct Case {
        MUnrepairedSet::TWhy Why;
        bool Files;
        MSetRoad Road;
        int SubCode;
        const char* Reason; // words the reason holds
        int Todo;
        const char* Todo2; // words the lines hold
    };
    const Case cases[] = {
        {MUnrepairedSet::Mixed, true, MSetRoad::Open, prjmsg::SetCut, "crash", prjmsg::SetDoMixed,
         "out of the folder lets the files open as they stand"},
        {MUnrepairedSet::Mixed, true, MSetRoad::Save, prjmsg::SetCutSave, "crash", prjmsg::SetDoMixed,
         "out of the folder lets the files open as they stand"},
        {MUnrepairedSet::Mixed, true, MSetRoad::Export, prjmsg::SetCutExport, "crash", prjmsg::SetDoMixed,
         "out of the folder lets the files open as they stand"},
        {MUnrepairedSet::Busy, true, MSetRoad::Open, prjmsg::SetCut, "another program", prjmsg::SetDoBusy,
         "would not stop the save"},
        {MUnrepairedSet::Damaged, false, MSetRoad::Open, prjmsg::SetCut, ".abc_740e7.LST.3fa9c01d.set",
         prjmsg::SetDoDamaged, "out of the folder lets the files open as they stand"},
        {MUnrepairedSet::Refused, true, MSetRoad::Save, prjmsg::SetCutSave, "Read-only", prjmsg::SetDoRefused,
         "out of the folder lets the files open as they stand"},
        {MUnrepairedSet::ReadOnly, true, MSetRoad::Open, prjmsg::SetCut, "cannot be written",
         prjmsg::SetDoReadOnly, "a disk the station can write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SubCode * 10 + int(c.Why));
        MUnrepairedSet s = set;
        s.Why = c.Why;
        s.File = s.Files[1];
        s.System = QStringLiteral("Read-only file system");
        if (!c.Files)
            s.Files.clear();
        const EProjectFile e = UnrepairedSetError(s, c.Road);
        EXPECT_EQ(e.SubCode, c.SubCode);
        const QStringList args = e.Args.split(QLatin1Char(';'));
        ASSERT_EQ(args.size(), 3) << e.Args.toStdString();
        EXPECT_EQ(args[0], folder + QStringLiteral("/abc_740e7"));
        EXPECT_TRUE(args[1].contains(QLatin1String(c.Reason))) << args[1].toStdString();
        EXPECT_EQ(args[1].contains(QLatin1String("crash")),
                  c.Why != MUnrepairedSet::Busy && c.Why != MUnrepairedSet::Damaged);
        EXPECT_TRUE(args[2].contains(QLatin1String(".abc_740e7.BMP.3fa9c01d.tmp")));
        EXPECT_TRUE(args[2].contains(QLatin1String(".abc_740e7.LST.3fa9c01d.tmp")));
        EXPECT_TRUE(args[2].contains(QLatin1String(c.Todo2))) << args[2].toStdString();
        // The record to move away, by its name; none on a disk that cannot be written, where nothing
        // can be moved out of the folder.
        const bool readOnly = c.Why == MUnrepairedSet::ReadOnly;
        EXPECT_EQ(args[2].contains(QLatin1String("(.abc_740e7.LST.3fa9c01d.set)")), !readOnly)
            << args[2].toStdString();
        EXPECT_EQ(args[2].contains(QLatin1String("out of the folder")),
                  !readOnly && c.Why != MUnrepairedSet::Busy)
            << args[2].toStdString();
        EXPECT_FALSE(args[1].contains(folder)) << "the file refused by its name, beside the project";
        EXPECT_FALSE(args[2].contains(folder)) << "the hidden files by their names, beside the project";
        EXPECT_FALSE(args[2].contains(QLatin1String("by hand"))) << args[2].toStdString();
    }
}

// The desktop's copy of a project is written over its last copy, leaving out the files that hold their
// bytes already; an earlier save of the copy a crash cut, which can be made whole neither way, is told
// as a save that wrote nothing (6830), naming the copy, and the folder stays as it stands.
TEST(RepairRoads, ACopysSaveOverACutSavePastRepairIsToldAsASave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = In(dir, QStringLiteral("DT1"));
    SaveProject(copy, 8);
    const MProjectNames names = ProjectNamesOf(copy + QStringLiteral(".LST"));
    std::vector<MFileWrite> cut;
    for (const QString& f : {names.MachineFile, names.PictureFile, names.HeaderFile})
        cut.push_back({f, kdstest::ReadFile(f) + "more"});
    ASSERT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet(cut); }));
    kdstest::WriteFile(names.MachineFile, "changed by hand");
    const auto folder = [&] {
        std::map<QString, QByteArray> all;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            all[name] = Bytes(In(dir, name));
        return all;
    };
    const auto before = folder();
    auto files = NewProjectFiles(740, 7, 9, 6);
    try {
        SaveProjectCopy(copy + QStringLiteral(".LST"), *files->Lists, files->Palette, files->Header,
                        files->Picture);
        ADD_FAILURE() << "saved";
    } catch (const EProjectFile& e) {
        EXPECT_EQ(e.Code, prjmsg::Code);
        EXPECT_EQ(e.SubCode, prjmsg::SetCutSave);
        EXPECT_EQ(e.Args.section(QLatin1Char(';'), 0, 0), copy);
    }
    EXPECT_EQ(folder(), before);
}

// What a repair did is told once: the sets finished in one message, those taken back in another, each
// set named by its project; a second call tells nothing.
TEST(RepairRoads, WhatARepairDidIsToldOnce) {
    (void)TakeRepairedSets();
    kdstest::MScriptedMessages box;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveProject(In(dir, QStringLiteral("a_740e7")), 8);
    SaveProject(In(dir, QStringLiteral("b_740e7")), 8);
    CutAtRecord([&] { SaveProject(In(dir, QStringLiteral("a_740e7")), 9); });
    // b's save cut after its first file went in, a temporary of a file not yet in place then gone:
    // it cannot be finished, and the files before it are all there.
    EXPECT_TRUE(kdstest::CutAtFirstPut([&] { SaveProject(In(dir, QStringLiteral("b_740e7")), 9); }));
    for (const QString& t : kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".b_740e7.JXW.")))
        if (t.endsWith(QLatin1String(".tmp")))
            QFile::remove(In(dir, t));
    // c's picture beside a hidden one no record names, whose bytes are not c's: a save of a station
    // that wrote no records, cut between its files. The hidden picture is kept, and named with its project.
    SaveProject(In(dir, QStringLiteral("c_740e7")), 8);
    const QString kept = HiddenName(QStringLiteral("c_740e7.BMP"), 0x5eed, QStringLiteral("tmp"));
    kdstest::WriteFile(In(dir, kept), "the only copy of a newer picture");
    (void)RepairProjectFolder(dir.path());
    TellRepairedSets();
    ASSERT_EQ(box.Coded.size(), 3u);
    EXPECT_EQ(box.Coded[0].SubCode, prjmsg::SetsFinished);
    EXPECT_EQ(box.Coded[0].Args, In(dir, QStringLiteral("a_740e7")));
    EXPECT_EQ(box.Coded[1].SubCode, prjmsg::SetsTakenBack);
    EXPECT_EQ(box.Coded[1].Args, In(dir, QStringLiteral("b_740e7")));
    EXPECT_EQ(box.Coded[2].SubCode, prjmsg::SetsLeftover);
    EXPECT_EQ(box.Coded[2].Args.toStdString(),
              (In(dir, QStringLiteral("c_740e7")) + QStringLiteral(": ") + kept).toStdString());
    EXPECT_EQ(Bytes(In(dir, kept)), QByteArray("the only copy of a newer picture"));
    EXPECT_EQ(OpenProjectFiles(In(dir, QStringLiteral("b_740e7.LST")))->Picture.Width(), 8);
    (void)RepairProjectFolder(dir.path());
    TellRepairedSets();
    EXPECT_EQ(box.Coded.size(), 3u) << "each is told once";
    EXPECT_TRUE(QFileInfo::exists(In(dir, kept)));
}

// Each box of what a repair did is titled and worded by what became of the files: a save over a
// project cut before its files were all written is taken back, every file there as before, and no
// box says a file is missing; a save under a new name cut so is taken back to no file, and its box
// says the file it would have made is not there; hidden files left when the designer removed a cut
// save's record by hand are kept beside files that open as they stand, titled so and not as files
// made whole. Each box in the language shown, its title and text from the shipped catalogue.
TEST(RepairRoads, EachBoxOfWhatARepairDidIsTitledAndWordedByWhatBecameOfTheFiles) {
    (void)TakeRepairedSets();
    kdstest::MScriptedMessages box;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MMessageCatalog catalogue;
    ASSERT_TRUE(catalogue.LoadMessageFile(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta"))));
    const auto cutBeforeRecord = [](const QString& Name) {
        kdstest::CutAtFirst("written", [&] { SaveProject(Name, 9); });
    };
    const struct {
        const char* What;
        std::function<void(const QString& Name)> Cut;
        int SubCode;
        bool SaysMissing; // the text says a file of the save is not there
        int TitledAs;     // the message whose title it shares
    } cases[] = {
        {"a save over a project, cut before its files were written",
         [&](const QString& Name) {
             SaveProject(Name, 8);
             cutBeforeRecord(Name);
         },
         prjmsg::SetsTakenBack, false, prjmsg::SetsFinished},
        {"a save under a new name, cut so", cutBeforeRecord, prjmsg::SetsTakenBackNone, true,
         prjmsg::SetsFinished},
        {"a save cut after its first file went in, its record removed by hand",
         [&](const QString& Name) {
             SaveProject(Name, 8);
             EXPECT_TRUE(kdstest::CutAtFirstPut([&] { SaveProject(Name, 9); }));
             for (const QString& r : SetRecordsIn(dir.path()))
                 EXPECT_TRUE(QFile::remove(r));
         },
         prjmsg::SetsLeftover, false, prjmsg::SetsForeign},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = In(dir, QStringLiteral("p%1_740e7").arg(n++));
        c.Cut(name);
        box.Coded.clear();
        (void)RepairProjectFolder(dir.path());
        TellRepairedSets();
        ASSERT_EQ(box.Coded.size(), 1u);
        EXPECT_EQ(box.Coded[0].SubCode, c.SubCode);
        EXPECT_TRUE(box.Coded[0].Args.startsWith(name)) << box.Coded[0].Args.toStdString();
        for (const int language : {0, 1}) {
            QString text, caption, titled, other;
            catalogue.LookupMessage(language, prjmsg::Code, c.SubCode, box.Coded[0].Args, text, caption);
            catalogue.LookupMessage(language, prjmsg::Code, c.TitledAs, QString(), other, titled);
            EXPECT_EQ(caption.toStdString(), titled.toStdString()) << language;
            if (language == 1) {
                EXPECT_EQ(text.contains(QLatin1String("is not there")), c.SaysMissing) << text.toStdString();
            }
        }
    }
}

// A folder of many cut saves is told in one box the screen holds: its first sets, one a line, and how
// many more there are.
TEST(RepairRoads, ManyCutSavesAreToldByTheFirstAndHowManyMore) {
    (void)TakeRepairedSets();
    kdstest::MScriptedMessages box;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int count = TellMostSets + 3;
    QStringList told;
    for (int i = 0; i < count; ++i) {
        const QString base = In(dir, QStringLiteral("p%1_740e7").arg(i, 2, 10, QLatin1Char('0')));
        CutAtRecord([&] { WriteFileSet({{base + QStringLiteral(".LST"), "new"}}); });
        told << base;
    }
    (void)RepairProjectFolder(dir.path());
    TellRepairedSets();
    ASSERT_EQ(box.Coded.size(), 1u);
    EXPECT_EQ(box.Coded[0].SubCode, prjmsg::SetsFinished);
    QStringList lines = box.Coded[0].Args.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), TellMostSets + 1);
    EXPECT_TRUE(lines.back().contains(QLatin1String("(3)"))) << lines.back().toStdString();
    lines.removeLast();
    lines.sort();
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [&](const QString& L) { return told.contains(L); }))
        << lines.join(QLatin1Char('|')).toStdString();
}

// A Save As killed (SIGKILL) once its record is written is finished by a shell open of another project
// of its folder, and then reads whole under its new name, with no hidden file left.
TEST(RepairRoads, ASaveAsKilledInAnotherProcessIsFinishedByAnOpenOfItsFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveProject(In(dir, QStringLiteral("old_740e7")), 8);
    SaveProject(In(dir, QStringLiteral("other_740e7")), 7);
    // The steps of a new set of three: three files made, three written, then the record.
    qputenv("KDS_FILESET_CRASH_AT", "7");
    const kdstest::ToolResult killed = kdstest::RunTool(
        QStringLiteral(PRJTOOL_PATH), {QStringLiteral("copy"), In(dir, QStringLiteral("old_740e7.LST")),
                                       In(dir, QStringLiteral("saved as_740e7"))});
    qunsetenv("KDS_FILESET_CRASH_AT");
    EXPECT_NE(killed.Code, 0);
    ASSERT_FALSE(kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".set")).isEmpty());
    ASSERT_FALSE(QFileInfo::exists(In(dir, QStringLiteral("saved as_740e7.LST"))));

    const kdstest::ToolResult other = kdstest::RunTool(
        QStringLiteral(PRJTOOL_PATH), {QStringLiteral("info"), In(dir, QStringLiteral("other_740e7.JXW"))});
    EXPECT_EQ(other.Code, 0) << other.Err.toStdString();
    EXPECT_EQ(kdstest::HiddenFiles(dir.path()), QStringList());
    const kdstest::ToolResult saved =
        kdstest::RunTool(QStringLiteral(PRJTOOL_PATH),
                         {QStringLiteral("info"), In(dir, QStringLiteral("saved as_740e7.LST"))});
    EXPECT_EQ(saved.Code, 0) << saved.Err.toStdString();
    EXPECT_TRUE(saved.Out.contains(QStringLiteral("\npicture 8x6\n"))) << saved.Out.toStdString();
}

// An open waits only for its own project's save that another process writes now: the saves other
// stations write in its folder at that moment are left to them (each would freeze the station for the
// whole wait), and so does Open Project's listing of the folder. The open of the project being
// written waits for it, then names it, by the project, as written by another program.
TEST(RepairRoads, AnOpenWaitsOnlyForItsOwnProjectsSave) {
    (void)TakeRepairedSets();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveProject(In(dir, QStringLiteral("mine_740e7")), 8);
    // Two stations writing their sets now: each holds its record (the second save of this test
    // passes over the first's, held already, as any save passes over the sets of other projects).
    struct THolders {
        std::vector<pid_t> Pids;
        ~THolders() {
            for (const pid_t pid : Pids) {
                ::kill(pid, SIGKILL);
                int status = 0;
                (void)::waitpid(pid, &status, 0);
            }
        }
    } holders;
    QStringList held;
    for (const char* other : {"q_740e7", "r_740e7"}) {
        SaveProject(In(dir, QString::fromLatin1(other)), 8);
        ASSERT_TRUE(kdstest::CutAtFirstPut([&] { SaveProject(In(dir, QString::fromLatin1(other)), 9); }));
        for (const QString& record :
             kdstest::HiddenFiles(dir.path()).filter(QRegularExpression(QStringLiteral("\\.set$")))) {
            if (held.contains(record))
                continue;
            held << record;
            holders.Pids.push_back(kdstest::HoldLock(In(dir, record), 60000));
            ASSERT_GT(holders.Pids.back(), 0);
        }
    }
    ASSERT_EQ(holders.Pids.size(), 2u);
    const QStringList before = kdstest::HiddenFiles(dir.path());

    // A wait for a busy set lasts 3 s: each one waited for here would cost that.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(OpenProjectFiles(In(dir, QStringLiteral("mine_740e7.LST")))->Picture.Width(), 8);
    EXPECT_LT(clock.elapsed(), 2500);
    clock.restart();
    EXPECT_TRUE(RepairProjectFolder(dir.path()).empty()) << "a set being written is not broken";
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(kdstest::HiddenFiles(dir.path()), before);

    clock.restart();
    try {
        (void)OpenProjectFiles(In(dir, QStringLiteral("q_740e7.LST")));
        ADD_FAILURE() << "opened";
    } catch (const EProjectFile& e) {
        EXPECT_EQ(e.SubCode, prjmsg::SetCut);
        EXPECT_EQ(e.File, In(dir, QStringLiteral("q_740e7")));
        EXPECT_TRUE(e.Reason.contains(QLatin1String("another program"))) << e.Reason.toStdString();
    }
    EXPECT_GE(clock.elapsed(), 2900) << "its own set is waited for";
    EXPECT_EQ(kdstest::HiddenFiles(dir.path()), before);
    EXPECT_TRUE(TakeRepairedSets().empty());
}

// A damaged record is named by the project whose files it belongs to, also when it begins with the
// project's picture (a save that changed the picture alone writes that file alone); a damaged record
// of a picture that is no project's is named by the picture.
TEST(RepairRoads, ADamagedRecordIsNamedByItsProject) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveProject(In(dir, QStringLiteral("abc_740e7")), 8);
    kdstest::WriteFile(In(dir, QStringLiteral("pic.BMP")), "a picture");
    // A record whose end line checks but that names a file of another folder: not believed.
    const QByteArray elsewhere = kdstest::Sealed(
        "kds-file-set 2\n0\t1:2:3:4:5\t-\t" + kdstest::Digest("x") + "\t-\t" +
        QFile::encodeName(dir.path() + QStringLiteral("/elsewhere/Winter_coat.LST")).toPercentEncoding() +
        "\tWinter_coat.LST\t.Winter_coat.LST.0123abcd.tmp\t-\n");
    const struct {
        const char* Record;
        const char* Opened;
        const char* Named;
        QByteArray Bytes = "kds-file-set 2\nnot a line of a record\n";
    } cases[] = {
        {".abc_740e7.BMP.0badcafe.set", "abc_740e7.LST", "abc_740e7"},
        {".abc_740e7.LST.0badcafe.set", "abc_740e7.JXW", "abc_740e7"},
        {".pic.BMP.0badcafe.set", "pic.BMP", "pic.BMP"},
        {".abc_740e7.JXW.0badcafe.set", "abc_740e7.JXW", "abc_740e7", elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record);
        const QString record = In(dir, QString::fromLatin1(c.Record));
        kdstest::WriteFile(record, c.Bytes);
        try {
            RepairProjectSet(In(dir, QString::fromLatin1(c.Opened)));
            ADD_FAILURE() << "repaired";
        } catch (const EProjectFile& e) {
            EXPECT_EQ(e.SubCode, prjmsg::SetCut);
            EXPECT_EQ(e.File, In(dir, QString::fromLatin1(c.Named)));
            // The record by its name alone, as the hidden files beside it are named.
            EXPECT_TRUE(e.Reason.contains(QString::fromLatin1(c.Record))) << e.Reason.toStdString();
            EXPECT_FALSE(e.Reason.contains(dir.path())) << e.Reason.toStdString();
        }
        ASSERT_TRUE(QFile::remove(record));
    }
}
