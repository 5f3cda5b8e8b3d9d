// A cut set's record as a repair reads it: a record the station did not write touches nothing, a
// copy of the folder is repaired as the original, an open of any file of a folder finishes every
// cut set there, and the hidden temporaries of saves cut before records were kept are kept.
#include "platform/FileSet.h"
#include "platform/PlainFile.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using kdstest::Digest;
using kdstest::Sealed;
using TSnapshot = std::map<QString, QByteArray>;

// Every entry under Folder, its subfolders' too, with its bytes (a folder as "<folder>").
TSnapshot Tree(const QString& Folder) {
    TSnapshot s;
    QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        s[QDir(Folder).relativeFilePath(path)] =
            info.isDir() ? QByteArray("<folder>") : kdstest::ReadFile(path);
    }
    return s;
}

QStringList HiddenIn(const QString& Folder) {
    return kdstest::HiddenFiles(Folder);
}

// A file's identity as a record writes it: device, inode, size and modification time.
QByteArray Identity(const QString& Path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(Path).constData(), &st), 0) << Path.toStdString();
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) +
           ':' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// The record a cut write left in Folder.
QString RecordIn(const QString& Folder) {
    const QStringList records = HiddenIn(Folder).filter(QRegularExpression(QStringLiteral("\\.set$")));
    EXPECT_EQ(records.size(), 1) << records.join(' ').toStdString();
    return records.isEmpty() ? QString() : Folder + QLatin1Char('/') + records.first();
}

// A save of a.LST and a.BMP over their old bytes, cut as its first file is put in place: a.LST new,
// a.BMP old, the record whole.
struct TCutPair {
    QString A, B;
};
TCutPair CutPairIn(const QTemporaryDir& Dir) {
    const TCutPair cut{Dir.filePath(QStringLiteral("a.LST")), Dir.filePath(QStringLiteral("a.BMP"))};
    kdstest::WriteFile(cut.A, "old a");
    kdstest::WriteFile(cut.B, "old b");
    EXPECT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet({{cut.A, "new a"}, {cut.B, "new b"}}); }));
    return cut;
}

// Steps of a folder that can neither exchange two names nor refuse one in the same step.
struct TNoExchange : MFileSetSteps {
    int Exchange(const QByteArray&, const QByteArray&) override { return EINVAL; }
    int RenameNoReplace(const QByteArray&, const QByteArray&) override { return EINVAL; }
};
} // namespace

// The station's hidden names are made and read back in one form, whatever the file's name: one
// with "%1" in it, one too long for the folder (shortened, yet still known as the file's), one of
// letters that take several bytes. Names of another form are not the station's.
TEST(FileSetNames, AHiddenNameIsMadeAndReadBackInOneForm) {
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".LST");
    const QString arabic = QString(150, QChar(0x0645)) + QStringLiteral(".JXW");
    const struct {
        QString Name, Ending;
    } cases[] = {{QStringLiteral("a.LST"), QStringLiteral("tmp")},
                 {QStringLiteral("DeskTop.dsk"), QStringLiteral("set")},
                 {QStringLiteral("a%1b%2.LST"), QStringLiteral("old")},
                 {longName, QStringLiteral("tmp")},
                 {arabic, QStringLiteral("set")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.left(20).toStdString());
        const QString hidden = HiddenName(c.Name, 0x0123abcdU, c.Ending);
        EXPECT_LE(QFile::encodeName(hidden).size(), 255);
        const std::optional<MHiddenName> read = ParseHiddenName(hidden);
        ASSERT_TRUE(read.has_value()) << hidden.toStdString();
        EXPECT_EQ(read->Tag, QStringLiteral("0123abcd"));
        EXPECT_EQ(read->Ending, c.Ending);
        EXPECT_TRUE(HiddenNameOf(*read, c.Name));
        EXPECT_FALSE(HiddenNameOf(*read, QStringLiteral("b.LST")));
        if (c.Name.size() < 100) {
            EXPECT_EQ(read->Target, c.Name);
        }
    }
    for (const char* other :
         {"a.LST", ".a.LST.tmp", ".a.LST.0123ABCD.tmp", ".a.LST.0123abcd.bak", ".a.LST.0123abc.tmp"})
        EXPECT_FALSE(ParseHiddenName(QString::fromLatin1(other)).has_value()) << other;
}

// A set of a file whose name holds "%1" is cut and repaired like any other.
TEST(FileSetNames, ASetOfANameWithPercentSignsIsRepaired) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a%1b.LST")), b = dir.filePath(QStringLiteral("a%1b.BMP"));
    kdstest::WriteFile(a, "old a");
    EXPECT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet({{a, "new a"}, {b, "new b"}}); }));
    EXPECT_NO_THROW(RepairSetOf(a));
    EXPECT_EQ(kdstest::ReadFile(a), "new a");
    EXPECT_EQ(kdstest::ReadFile(b), "new b");
    EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
}

// A record whose end line is right (anyone can compute it), or one cut before its end, but that
// names what no save of the station leaves (a file outside its folder, a path through "..", a
// designer's notes or a hidden file beside them, the project's own file as a temporary, a hidden file
// away from its file or of another file, a target outside the folder) is damaged: the repair names
// the set and touches nothing, though the record claims to know the bytes of every file it names. A record
// whose names are the station's but whose digests know none of the files was left by no save of them, nor was
// one cut before its end that claims as its own temporary a hidden file that stood before it: each is left
// where it is, with all it names.
TEST(FileSetRecord, ARecordTheStationDidNotWriteTouchesNothing) {
    struct TCase {
        const char* What;
        // Makes the files the record names under Root (the record's folder is Root/p) and gives the
        // record's lines after its head.
        std::function<QByteArray(const QString& Root)> Lines;
        bool Damaged = true;
        bool Ended = true; // the record has its end line
        MUnrepairedSet::TWhy Why = MUnrepairedSet::Damaged;
        // Done once the record is written.
        std::function<void(const QString& Root)> After = {};
    };
    // A file the record claims as new bytes of a.JXW, a file that stood nowhere: a take-back removes it.
    const auto claim = [](const QString& Victim, const QByteArray& Name) {
        return "0\t" + Identity(Victim) + "\t-\t" + Digest(kdstest::ReadFile(Victim)) +
               "\t-\ta.JXW\ta.JXW\t" + Name + "\t-\n";
    };
    const auto victim = [](const QString& Path) {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(Path).absolutePath()));
        kdstest::WriteFile(Path, "the designer's bytes");
        return Path;
    };
    const TCase cases[] = {
        {"a file outside the folder",
         [&](const QString& Root) {
             const QString v = victim(Root + QStringLiteral("/elsewhere/x.LST"));
             return claim(v, QFile::encodeName(v).toPercentEncoding());
         }},
        {"a path through ..",
         [&](const QString& Root) { return claim(victim(Root + QStringLiteral("/x")), "..%2Fx"); }},
        {"a whole path through ..",
         [&](const QString& Root) {
             return claim(victim(Root + QStringLiteral("/x")),
                          QFile::encodeName(Root + QStringLiteral("/p/../x")).toPercentEncoding());
         }},
        {"a designer's notes",
         [&](const QString& Root) {
             return claim(victim(Root + QStringLiteral("/p/notes.txt")), "notes.txt");
         }},
        {"a designer's notes claimed as put where none stood",
         [&](const QString& Root) {
             // The notes count as in place; the second file's bytes are not there: a take-back would
             // remove the notes.
             const QString v = victim(Root + QStringLiteral("/p/notes.txt"));
             return "0\t" + Identity(v) + "\t-\t" + Digest(kdstest::ReadFile(v)) +
                    "\t-\tnotes.txt\tnotes.txt\t.notes.txt.0123abcd.tmp\t-\n0\t1:2:3:4:5\t-\t" +
                    Digest("nothing") + "\t-\tz.JXW\tz.JXW\t.z.JXW.0123abcd.tmp\t-\n";
         }},
        {"a designer's notes put back as old bytes by a take-back",
         [&](const QString& Root) {
             // The notes count as in place, a stranger's bytes as their old ones; the second file's
             // bytes are not there: a take-back would put the stranger's bytes over the notes.
             const QString v = victim(Root + QStringLiteral("/p/notes.txt"));
             const QString old = victim(Root + QStringLiteral("/p/.notes.txt.0123abcd.tmp"));
             kdstest::WriteFile(old, "a stranger's bytes");
             return "1\t" + Identity(v) + '\t' + Identity(old) + '\t' + Digest(kdstest::ReadFile(v)) + '\t' +
                    Digest("a stranger's bytes") +
                    "\tnotes.txt\tnotes.txt\t.notes.txt.0123abcd.tmp\t-\n0\t1:2:3:4:5\t-\t" +
                    Digest("nothing") + "\t-\tz.JXW\tz.JXW\t.z.JXW.0123abcd.tmp\t-\n";
         }},
        {"a designer's notes replaced by a finish",
         [&](const QString& Root) {
             // The notes count as the old bytes, a stranger's as the new: finishing would put them
             // over the notes.
             const QString v = victim(Root + QStringLiteral("/p/notes.txt"));
             const QString fresh = victim(Root + QStringLiteral("/p/.notes.txt.0123abcd.tmp"));
             kdstest::WriteFile(fresh, "a stranger's bytes");
             return "1\t" + Identity(fresh) + '\t' + Identity(v) + '\t' + Digest("a stranger's bytes") +
                    '\t' + Digest(kdstest::ReadFile(v)) +
                    "\tnotes.txt\tnotes.txt\t.notes.txt.0123abcd.tmp\t-\n";
         }},
        {"a designer's notes claimed as a save already finished",
         [&](const QString& Root) {
             const QString v = victim(Root + QStringLiteral("/p/notes.txt"));
             return "0\t" + Identity(v) + "\t-\t" + Digest(kdstest::ReadFile(v)) +
                    "\t-\tnotes.txt\tnotes.txt\t.notes.txt.0123abcd.tmp\t-\n";
         }},
        {"the project's picture claimed as put where none stood",
         [&](const QString& Root) {
             // Of the station's kinds, but a take-back would remove the only picture: the set stays as
             // it is, named as neither save whole.
             const QString v = Root + QStringLiteral("/p/a.BMP");
             return "0\t" + Identity(v) + "\t-\t" + Digest(kdstest::ReadFile(v)) +
                    "\t-\ta.BMP\ta.BMP\t.a.BMP.0123abcd.tmp\t-\n0\t1:2:3:4:5\t-\t" + Digest("nothing") +
                    "\t-\tz.JXW\tz.JXW\t.z.JXW.0123abcd.tmp\t-\n";
         },
         true, true, MUnrepairedSet::Mixed},
        {"a record without its end naming an older save's hidden bytes",
         [&](const QString& Root) {
             // The only copy of a newer program, kept from a save of a station that wrote no records,
             // claimed as a temporary the cut record made: it stood before the record.
             victim(Root + QStringLiteral("/p/.a.LST.5eed5eed.tmp"));
             return "tmp\ta.LST\t.a.LST.5eed5eed.tmp\t999999\t" + Digest("anything") + '\n';
         },
         false, false},
        {"a record without its end naming an older save's hidden bytes made again after it",
         [&](const QString& Root) {
             victim(Root + QStringLiteral("/p/.a.LST.5eed5eed.tmp"));
             return "tmp\ta.LST\t.a.LST.5eed5eed.tmp\t20\t" + Digest("anything") + '\n';
         },
         false, false, MUnrepairedSet::Damaged,
         [](const QString& Root) {
             // As an archive unpacked after the record makes it: a new file, born after the record.
             const QString hidden = Root + QStringLiteral("/p/.a.LST.5eed5eed.tmp");
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             ASSERT_TRUE(QFile::copy(hidden, hidden + QStringLiteral(".unpacked")));
             ASSERT_TRUE(QFile::remove(hidden));
             ASSERT_TRUE(QFile::rename(hidden + QStringLiteral(".unpacked"), hidden));
         }},
        {"a record without its end naming a hidden file beside a designer's notes",
         [&](const QString& Root) {
             // Of the station's form, its bytes the ones the record claims as its own new bytes.
             const QString v = victim(Root + QStringLiteral("/p/.notes.txt.0123abcd.tmp"));
             const QByteArray bytes = kdstest::ReadFile(v);
             return "tmp\tnotes.txt\t.notes.txt.0123abcd.tmp\t" + QByteArray::number(bytes.size()) + '\t' +
                    Digest(bytes) + '\n';
         },
         true, false},
        {"the project's own file as a temporary",
         [&](const QString& Root) { return claim(victim(Root + QStringLiteral("/p/a.LST")), "a.LST"); }},
        {"a hidden file away from its file",
         [&](const QString& Root) {
             const QString v = victim(Root + QStringLiteral("/p/sub/.a.JXW.0123abcd.tmp"));
             return claim(v, QFile::encodeName(v).toPercentEncoding());
         }},
        {"the hidden file of another file",
         [&](const QString& Root) {
             return claim(victim(Root + QStringLiteral("/p/.b.JXW.0123abcd.tmp")), ".b.JXW.0123abcd.tmp");
         }},
        {"a kept name that is a designer's file",
         [&](const QString& Root) {
             // a.LST counts as in place; the "old bytes" kept are the notes: a take-back puts them there.
             const QString a = victim(Root + QStringLiteral("/p/a.LST"));
             kdstest::WriteFile(a, "the project");
             const QString v = victim(Root + QStringLiteral("/p/notes.txt"));
             return "1\t" + Identity(a) + '\t' + Identity(v) + '\t' + Digest("the project") + '\t' +
                    Digest(kdstest::ReadFile(v)) + "\ta.LST\ta.LST\t.a.LST.0123abcd.tmp\tnotes.txt\n";
         }},
        {"a target outside the folder",
         [&](const QString& Root) {
             // Its file counts as in place, where none stood; the second file's bytes are not there: a
             // take-back removes the first.
             const QString v = victim(Root + QStringLiteral("/elsewhere/t.LST"));
             const QByteArray name = QFile::encodeName(v).toPercentEncoding();
             return "0\t" + Identity(v) + "\t-\t" + Digest(kdstest::ReadFile(v)) + "\t-\t" + name + '\t' +
                    name + '\t' +
                    QFile::encodeName(Root + QStringLiteral("/elsewhere/.t.LST.0123abcd.tmp"))
                        .toPercentEncoding() +
                    "\t-\n0\t1:2:3:4:5\t-\t" + Digest("nothing") +
                    "\t-\tz.JXW\tz.JXW\t.z.JXW.0123abcd.tmp\t-\n";
         }},
        {"a link to a file outside, claimed as put where none stood",
         [&](const QString& Root) {
             // The folder's own link leads out; a take-back would remove the file it leads to.
             const QString v = victim(Root + QStringLiteral("/elsewhere/s.LST"));
             EXPECT_TRUE(QFile::link(v, Root + QStringLiteral("/p/evil.LST")));
             return "0\t" + Identity(v) + "\t-\t" + Digest(kdstest::ReadFile(v)) + "\t-\tevil.LST\t" +
                    QFile::encodeName(v).toPercentEncoding() + '\t' +
                    QFile::encodeName(Root + QStringLiteral("/elsewhere/.s.LST.0123abcd.tmp"))
                        .toPercentEncoding() +
                    "\t-\n0\t1:2:3:4:5\t-\t" + Digest("nothing") +
                    "\t-\tz.JXW\tz.JXW\t.z.JXW.0123abcd.tmp\t-\n";
         }},
        {"a reception's file put through a link outside",
         [&](const QString& Root) {
             // Finishing would rename the reception's bytes over the file the link leads to.
             const QString v = victim(Root + QStringLiteral("/elsewhere/x.LST"));
             EXPECT_TRUE(QFile::link(v, Root + QStringLiteral("/p/evil.LST")));
             const QString payload = victim(Root + QStringLiteral("/p/.receiving-abcdef/p"));
             kdstest::WriteFile(payload, "a stranger's bytes");
             return "1\t" + Identity(payload) + '\t' + Identity(v) + '\t' + Digest("a stranger's bytes") +
                    '\t' + Digest(kdstest::ReadFile(v)) + "\tevil.LST\t" +
                    QFile::encodeName(v).toPercentEncoding() + '\t' +
                    QFile::encodeName(payload).toPercentEncoding() + "\t-\n";
         }},
        {"names of the station's form whose digests know no file",
         [&](const QString& Root) {
             victim(Root + QStringLiteral("/p/.a.JXW.0123abcd.tmp"));
             return "0\t1:2:20:4:5\t-\t" + Digest("something else") +
                    "\t-\ta.JXW\ta.JXW\t.a.JXW.0123abcd.tmp\t-\n";
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("p"));
        ASSERT_TRUE(QDir().mkpath(folder));
        kdstest::WriteFile(folder + QStringLiteral("/a.BMP"), "a picture");
        const QByteArray lines = c.Lines(root.path());
        const QString record = folder + QStringLiteral("/.a.JXW.0badcafe.set");
        kdstest::WriteFile(record, c.Ended ? Sealed("kds-file-set 2\n" + lines) : "kds-file-set 2\n" + lines);
        if (c.After)
            c.After(root.path());
        const TSnapshot before = Tree(root.path());
        (void)TakeRepairedSets();
        const std::vector<MUnrepairedSet> failed = RepairFileSets(folder);
        if (c.Damaged) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed.front().Why, c.Why);
            EXPECT_EQ(failed.front().Record, record);
            EXPECT_FALSE(failed.front().Reason.contains(QLatin1String("the files")))
                << failed.front().Reason.toStdString();
            EXPECT_THROW(RepairSetOf(folder + QStringLiteral("/a.JXW")), EUnrepairedSet);
        } else {
            // Left by no save of these files: the record stays where it is, told once, and the
            // project opens as its files stand.
            EXPECT_TRUE(failed.empty());
            EXPECT_NO_THROW(RepairSetOf(folder + QStringLiteral("/a.JXW")));
            const std::vector<MRepairedSet> told = TakeRepairedSets();
            EXPECT_EQ(told.size(), 1u);
            for (const MRepairedSet& t : told) {
                EXPECT_EQ(t.Way, MRepairedSet::Foreign);
                EXPECT_EQ(t.Record, record);
            }
        }
        EXPECT_EQ(Tree(root.path()), before);
    }
}

// A record a crash left whose bytes were changed since it was written (its end line no longer
// checks) is damaged: nothing is touched and the set is named, its files listed. Each change leaves
// names of the station's own form that every other rule of the record takes: only the end line's
// digest tells it.
TEST(FileSetRecord, ARecordWithAWrongDigestTouchesNothing) {
    const kdstest::TFileSetHookOff off;
    const struct {
        const char* What;
        std::function<void(QByteArray&)> Change;
    } cases[] = {
        {"a name changed",
         [](QByteArray& Bytes) {
             const qsizetype at = Bytes.indexOf("a.BMP");
             ASSERT_GT(at, 0);
             Bytes[at] = 'z'; // names z.BMP now
         }},
        {"the end line's digest changed",
         [](QByteArray& Bytes) {
             const qsizetype at = Bytes.lastIndexOf("end\t") + 4;
             Bytes[at] = Bytes[at] == '0' ? '1' : '0';
         }},
        {"a file's digest changed",
         [](QByteArray& Bytes) {
             // a.BMP's temporary still is the file the record names by its identity.
             const QByteArray right = Digest("new b");
             const qsizetype at = Bytes.lastIndexOf(right);
             ASSERT_GT(at, 0);
             Bytes.replace(at, right.size(), Digest("other b"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const auto [a, b] = CutPairIn(dir);
        const QString record = RecordIn(dir.path());
        QByteArray bytes = kdstest::ReadFile(record);
        c.Change(bytes);
        kdstest::WriteFile(record, bytes);
        const TSnapshot before = Tree(dir.path());
        try {
            RepairSetOf(a);
            ADD_FAILURE() << "repaired";
        } catch (const EUnrepairedSet& e) {
            EXPECT_EQ(e.Set.Why, MUnrepairedSet::Damaged);
            EXPECT_TRUE(e.Set.NewBytes.isEmpty() && e.Set.OldBytes.isEmpty());
        }
        EXPECT_EQ(Tree(dir.path()), before);
    }
}

// A record of the first form (no digests, no temporaries named as they are made), as stations
// before digests were kept wrote it, is still read: the set it names is finished.
TEST(FileSetRecord, ARecordWithoutDigestsIsStillRead) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const auto [a, b] = CutPairIn(dir);
    const QString record = RecordIn(dir.path());
    QByteArray first = "kds-file-set 1\n";
    for (const QByteArray& line : kdstest::ReadFile(record).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 9)
            first += f[0] + '\t' + f[1] + '\t' + f[2] + '\t' + f[5] + '\t' + f[6] + '\t' + f[7] + '\t' +
                     f[8] + '\n';
    }
    kdstest::WriteFile(record, Sealed(first));
    // A copy of the folder gives its files new identities, by which alone such a record knows them:
    // it is never taken for one no save left, so the copy is not opened half new, half old.
    QTemporaryDir copy;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-r"), dir.path() + QStringLiteral("/."), copy.path()}),
              0);
    (void)TakeRepairedSets();
    const QString copyA = copy.filePath(QStringLiteral("a.LST")),
                  copyB = copy.filePath(QStringLiteral("a.BMP"));
    bool refused = false;
    try {
        RepairSetOf(copyA);
    } catch (const EUnrepairedSet&) {
        refused = true;
    }
    for (const MRepairedSet& told : TakeRepairedSets())
        EXPECT_NE(told.Way, MRepairedSet::Foreign);
    if (!refused) { // whole: both old or both new
        EXPECT_EQ(kdstest::ReadFile(copyA).left(3), kdstest::ReadFile(copyB).left(3));
    }
    EXPECT_NO_THROW(RepairSetOf(a));
    EXPECT_EQ(kdstest::ReadFile(a), "new a");
    EXPECT_EQ(kdstest::ReadFile(b), "new b");
    EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
}

// A folder with a cut set, copied as a backup or a file manager copies it (cp -a keeps the times,
// cp -r not even those; neither keeps the inodes, as a disk seen under another device number does
// not), is repaired as the original is: old whole or new whole, the same bytes, no hidden file left.
// For a save over old files and a set under new names (a Save As), files exchanged or kept, cut at
// every step of the write through the seam and by a real SIGKILL in another process.
TEST(FileSetCopy, ACopyOfACutFolderIsRepairedAsTheOriginal) {
    const kdstest::TFileSetHookOff off;
    const struct {
        const char* What;
        bool Over;
    } sets[] = {{"over old files", true}, {"under new names", false}};
    for (const auto& s : sets) {
        for (const bool noExchange : {false, true}) {
            for (const bool kill : {false, true}) {
                for (int k = 1;; ++k) {
                    SCOPED_TRACE(std::string(s.What) + (noExchange ? ", kept" : ", exchanged") +
                                 (kill ? ", SIGKILL" : ", seam") + ", cut at " + std::to_string(k));
                    QTemporaryDir root;
                    const QString orig = root.filePath(QStringLiteral("orig"));
                    ASSERT_TRUE(QDir().mkpath(orig + QStringLiteral("/in")));
                    const QString base = orig + (s.Over ? QStringLiteral("/a") : QStringLiteral("/n"));
                    kdstest::WriteFile(orig + QStringLiteral("/a.LST"), "old a");
                    kdstest::WriteFile(orig + QStringLiteral("/a.BMP"), "old b");
                    kdstest::WriteFile(orig + QStringLiteral("/in/c"), "new c");
                    const std::vector<MFileWrite> set{
                        {base + QStringLiteral(".LST"), "new a"},
                        {base + QStringLiteral(".BMP"), "new b"},
                        {base + QStringLiteral(".JXW"), QByteArray(), orig + QStringLiteral("/in/c")}};
                    const TSnapshot before = Tree(orig);
                    TNoExchange noExchangeSteps;
                    MFileSetSteps* steps = noExchange ? &noExchangeSteps : nullptr;
                    bool cut = false;
                    if (kill) {
                        const pid_t child = ::fork();
                        ASSERT_GE(child, 0);
                        if (child == 0) {
                            SetFileSetHook([k](const MFileSetStep& Step) {
                                if (Step.Number == k)
                                    ::raise(SIGKILL);
                            });
                            try {
                                WriteFileSet(set, steps);
                            } catch (...) {
                                ::_exit(2);
                            }
                            ::_exit(0);
                        }
                        int status = 0;
                        ASSERT_EQ(::waitpid(child, &status, 0), child);
                        cut = WIFSIGNALED(status);
                        ASSERT_TRUE(cut || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
                    } else {
                        cut = kdstest::CutAtStep(k, [&] { WriteFileSet(set, steps); }).Cut;
                    }
                    if (!cut)
                        break;
                    const QString archive = root.filePath(QStringLiteral("a")),
                                  plain = root.filePath(QStringLiteral("r"));
                    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), orig, archive}),
                              0);
                    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), orig, plain}),
                              0);
                    EXPECT_TRUE(RepairFileSets(orig).empty());
                    const TSnapshot repaired = Tree(orig);
                    TSnapshot whole = before;
                    if (repaired != before) {
                        whole.erase(QStringLiteral("in/c"));
                        for (const char* e : {".LST", ".BMP", ".JXW"})
                            whole[QFileInfo(base).fileName() + QLatin1String(e)] =
                                QByteArray("new ") + char(e[1] == 'L'   ? 'a'
                                                          : e[1] == 'B' ? 'b'
                                                                        : 'c');
                    }
                    EXPECT_EQ(repaired, whole);
                    for (const QString& copy : {archive, plain}) {
                        SCOPED_TRACE(copy.toStdString());
                        const std::vector<MUnrepairedSet> failed = RepairFileSets(copy);
                        EXPECT_TRUE(failed.empty())
                            << (failed.empty() ? "" : failed.front().Reason.toStdString());
                        EXPECT_EQ(Tree(copy), repaired);
                    }
                }
            }
        }
    }
}

// Opening any file of a folder finishes every cut set there: a Save As under another name cut at
// any step is whole or gone after an open of another project of its folder, with no hidden file
// left. A set there that cannot be made whole is named by the open of its own files only.
TEST(FileSetCrash, AnOpenOfAnyFileFinishesEveryCutSetOfItsFolder) {
    const kdstest::TFileSetHookOff off;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("cut at " + std::to_string(k));
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("p.LST"));
        kdstest::WriteFile(p, "another project");
        const kdstest::TFileSetCut cut = kdstest::CutAtStep(k, [&] {
            WriteFileSet({{dir.filePath(QStringLiteral("n.LST")), "new a"},
                          {dir.filePath(QStringLiteral("n.BMP")), "new b"}});
        });
        if (!cut.Cut)
            break;
        EXPECT_NO_THROW(RepairSetOf(p));
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("n.LST"))), cut.IsNew);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("n.BMP"))), cut.IsNew);
        EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
    }
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("p.LST")), q = dir.filePath(QStringLiteral("q.LST"));
    kdstest::WriteFile(p, "another project");
    kdstest::WriteFile(q, "old q");
    kdstest::WriteFile(dir.filePath(QStringLiteral("q.BMP")), "old q picture");
    ASSERT_TRUE(kdstest::CutAtFirstPut([&] {
        WriteFileSet({{q, "new q"}, {dir.filePath(QStringLiteral("q.BMP")), "new q picture"}});
    }));
    for (const QString& name : HiddenIn(dir.path()))
        if (name.endsWith(QLatin1String(".tmp")))
            kdstest::WriteFile(dir.filePath(name), "changed by hand");
    const TSnapshot before = Tree(dir.path());
    EXPECT_NO_THROW(RepairSetOf(p));
    EXPECT_THROW(RepairSetOf(q), EUnrepairedSet);
    EXPECT_EQ(Tree(dir.path()), before);
}

// A project opened through a link is refused where the file the link leads to is: a cut set in the
// link's target folder that can be made whole neither way is not passed over.
TEST(FileSetCrash, AnOpenThroughALinkRefusesWhatItsTargetRefuses) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("here")), there = dir.filePath(QStringLiteral("there"));
    ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
    const QString real = there + QStringLiteral("/p.LST");
    kdstest::WriteFile(real, "old p");
    kdstest::WriteFile(there + QStringLiteral("/p.BMP"), "old p picture");
    ASSERT_TRUE(kdstest::CutAtFirstPut([&] {
        WriteFileSet({{real, "new p"}, {there + QStringLiteral("/p.BMP"), "new p picture"}});
    }));
    for (const QString& name : HiddenIn(there))
        if (name.endsWith(QLatin1String(".tmp")))
            kdstest::WriteFile(there + QLatin1Char('/') + name, "changed by hand");
    ASSERT_TRUE(QFile::link(real, here + QStringLiteral("/p.LST")));
    const TSnapshot before = Tree(dir.path());
    EXPECT_THROW(RepairSetOf(real), EUnrepairedSet);
    EXPECT_THROW(RepairSetOf(here + QStringLiteral("/p.LST")), EUnrepairedSet);
    EXPECT_EQ(Tree(dir.path()), before);
}

// An open through a link makes whole, in the folder the link leads into, only the sets of the file it
// leads to: another project's save cut there is left to an open of that project, and nothing there
// is swept (a temporary no record names, holding its file's own bytes, stays), though both are made
// whole by the opens of that folder's own.
TEST(FileSetCrash, AnOpenThroughALinkRepairsOnlyTheSetsOfItsTargetThere) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("here")), there = dir.filePath(QStringLiteral("there"));
    ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
    const auto cutSave = [&](const QString& Base) {
        const QString lst = there + QLatin1Char('/') + Base + QStringLiteral(".LST"),
                      bmp = there + QLatin1Char('/') + Base + QStringLiteral(".BMP");
        kdstest::WriteFile(lst, "old " + Base.toUtf8());
        kdstest::WriteFile(bmp, "old picture " + Base.toUtf8());
        ASSERT_TRUE(kdstest::CutAtFirstPut([&] {
            WriteFileSet({{lst, "new " + Base.toUtf8()}, {bmp, "new picture " + Base.toUtf8()}});
        }));
    };
    cutSave(QStringLiteral("p"));
    cutSave(QStringLiteral("z"));
    kdstest::WriteFile(there + QStringLiteral("/y.LST"), "y");
    kdstest::WriteFile(there + QStringLiteral("/.y.LST.0123abcd.tmp"), "y");
    ASSERT_TRUE(QFile::link(there + QStringLiteral("/p.LST"), here + QStringLiteral("/p.LST")));
    // What is not p's there.
    const auto others = [&] {
        TSnapshot s = Tree(there);
        std::erase_if(s, [](const auto& E) {
            return E.first.startsWith(QLatin1String("p.")) || E.first.startsWith(QLatin1String(".p."));
        });
        return s;
    };
    const TSnapshot before = others();
    ASSERT_EQ(HiddenIn(there).filter(QStringLiteral(".z.")).size(), 3)
        << HiddenIn(there).join(' ').toStdString();
    EXPECT_NO_THROW(RepairSetOf(here + QStringLiteral("/p.LST")));
    EXPECT_EQ(kdstest::ReadFile(there + QStringLiteral("/p.LST")), "new p");
    EXPECT_EQ(kdstest::ReadFile(there + QStringLiteral("/p.BMP")), "new picture p");
    EXPECT_TRUE(HiddenIn(there).filter(QRegularExpression(QStringLiteral("^\\.p\\."))).isEmpty())
        << HiddenIn(there).join(' ').toStdString();
    EXPECT_EQ(others(), before);
    // The folder's own opens make the rest whole.
    EXPECT_NO_THROW(RepairSetOf(there + QStringLiteral("/z.LST")));
    EXPECT_EQ(kdstest::ReadFile(there + QStringLiteral("/z.LST")), "new z");
    EXPECT_EQ(kdstest::ReadFile(there + QStringLiteral("/z.BMP")), "new picture z");
    EXPECT_TRUE(HiddenIn(there).isEmpty()) << HiddenIn(there).join(' ').toStdString();
    (void)TakeRepairedSets();
}

// The hidden temporaries of the station's form that no record names: one holding its file's own
// bytes goes; one holding other bytes (a save cut by a station that kept no records: the only copy
// of an old or a new file) is kept byte for byte and noted once as a leftover, not at every open.
TEST(FileSetCrash, ALeftoverOfASaveCutBeforeRecordsIsKeptAndNotedOnce) {
    QTemporaryDir dir;
    const auto path = [&](const char* Name) { return dir.filePath(QString::fromLatin1(Name)); };
    kdstest::WriteFile(path("a.LST"), "new a");
    kdstest::WriteFile(path(".a.LST.0123abcd.tmp"), "old a");
    kdstest::WriteFile(path("a.BMP"), "old b");
    kdstest::WriteFile(path(".a.BMP.89abcdef.tmp"), "new b");
    kdstest::WriteFile(path(".a.JXW.00000000.tmp"), "new c"); // its file was never put there
    kdstest::WriteFile(path("a.pt2"), "same");
    kdstest::WriteFile(path(".a.pt2.00000000.old"), "same");
    (void)TakeRepairedSets();
    EXPECT_NO_THROW(RepairSetOf(path("a.LST")));
    EXPECT_FALSE(QFileInfo::exists(path(".a.pt2.00000000.old")));
    EXPECT_EQ(kdstest::ReadFile(path(".a.LST.0123abcd.tmp")), "old a");
    EXPECT_EQ(kdstest::ReadFile(path(".a.BMP.89abcdef.tmp")), "new b");
    EXPECT_EQ(kdstest::ReadFile(path(".a.JXW.00000000.tmp")), "new c");
    std::map<QString, QStringList> noted;
    for (const MRepairedSet& r : TakeRepairedSets()) {
        EXPECT_EQ(r.Way, MRepairedSet::Leftover);
        noted[r.Record] = r.Files;
    }
    const std::map<QString, QStringList> expected{{path(".a.LST.0123abcd.tmp"), {path("a.LST")}},
                                                  {path(".a.BMP.89abcdef.tmp"), {path("a.BMP")}},
                                                  {path(".a.JXW.00000000.tmp"), {path("a.JXW")}}};
    EXPECT_EQ(noted, expected);
    EXPECT_NO_THROW(RepairSetOf(path("a.BMP")));
    EXPECT_TRUE(RepairFileSets(dir.path()).empty());
    EXPECT_TRUE(TakeRepairedSets().empty());
}

namespace {
// Steps that note the order of the flushes and the files put in place.
struct TOrderSteps : MFileSetSteps {
    QStringList Seen;
    int Flush(int Fd, const QString& Path) override {
        Seen << QStringLiteral("flush ") + Path;
        return MFileSetSteps::Flush(Fd, Path);
    }
    int Exchange(const QByteArray& From, const QByteArray& To) override {
        Seen << QStringLiteral("put ") + QFile::decodeName(To);
        return MFileSetSteps::Exchange(From, To);
    }
    int Rename(const QByteArray& From, const QByteArray& To) override {
        Seen << QStringLiteral("put ") + QFile::decodeName(To);
        return MFileSetSteps::Rename(From, To);
    }
    int RenameNoReplace(const QByteArray& From, const QByteArray& To) override {
        Seen << QStringLiteral("put ") + QFile::decodeName(To);
        return MFileSetSteps::RenameNoReplace(From, To);
    }
};

} // namespace

// The record of a set, and then the folders it touches, are on the disk before its first file is
// put in place: a power loss after a put finds the record that makes the set whole.
TEST(FileSet, TheRecordAndItsFolderAreFlushedBeforeTheFirstPut) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();
    kdstest::WriteFile(dir.filePath(QStringLiteral("a.LST")), "old a");
    QString record;
    SetFileSetHook([&](const MFileSetStep& Step) {
        if (Step.What == QLatin1String("record"))
            record = Step.File;
    });
    TOrderSteps steps;
    WriteFileSet(
        {{dir.filePath(QStringLiteral("a.LST")), "new a"}, {dir.filePath(QStringLiteral("a.JXW")), "new c"}},
        &steps);
    ASSERT_FALSE(record.isEmpty());
    const qsizetype put = steps.Seen.indexOf(QRegularExpression(QStringLiteral("put .*")));
    const qsizetype recordFlush = steps.Seen.indexOf(QStringLiteral("flush ") + record);
    ASSERT_GE(put, 0);
    EXPECT_GE(recordFlush, 0) << steps.Seen.join('\n').toStdString();
    EXPECT_LT(recordFlush, put) << steps.Seen.join('\n').toStdString();
    const qsizetype folderFlush = steps.Seen.indexOf(QStringLiteral("flush ") + folder, recordFlush);
    EXPECT_GT(folderFlush, recordFlush) << steps.Seen.join('\n').toStdString();
    EXPECT_LT(folderFlush, put) << steps.Seen.join('\n').toStdString();
}

// A record another process holds (a station writing its set now) is waited for: when the holder
// lets go within the wait, the repair goes on and finishes the set; when it does not, the set is
// named Busy, as written by another program, and nothing is touched.
TEST(FileSetCrash, ARecordAnotherProcessHoldsIsWaitedFor) {
    const kdstest::TFileSetHookOff off;
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held");
        QTemporaryDir dir;
        const auto [a, b] = CutPairIn(dir);
        const TSnapshot before = Tree(dir.path());
        const pid_t holder = kdstest::HoldLock(RecordIn(dir.path()), letGo ? 400 : 20000);
        ASSERT_GT(holder, 0);
        if (letGo) {
            EXPECT_NO_THROW(RepairSetOf(a));
            EXPECT_EQ(kdstest::ReadFile(a), "new a");
            EXPECT_EQ(kdstest::ReadFile(b), "new b");
            EXPECT_TRUE(HiddenIn(dir.path()).isEmpty());
        } else {
            try {
                RepairSetOf(a);
                ADD_FAILURE() << "repaired";
            } catch (const EUnrepairedSet& e) {
                EXPECT_EQ(e.Set.Why, MUnrepairedSet::Busy);
                EXPECT_TRUE(e.Set.Reason.contains(QLatin1String("another program is writing")))
                    << e.Set.Reason.toStdString();
                EXPECT_FALSE(e.Set.Reason.contains(QLatin1String("crash")));
            }
            EXPECT_EQ(Tree(dir.path()), before);
            ::kill(holder, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(holder, &status, 0), holder);
    }
}

// A record another thread of this process is repairing (the start's repair of the folders the
// station knows, at low priority) is waited for until that repair ends, however long it takes: an
// open of its files finds them whole then, never "another program is writing them".
TEST(FileSetCrash, ARecordAnotherThreadRepairsIsWaitedFor) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const auto [a, b] = CutPairIn(dir);
    std::atomic<bool> inside{false};
    const std::thread::id opener = std::this_thread::get_id();
    // The other thread's repair holds the record longer than a wait for another program lasts.
    SetFileSetHook([&](const MFileSetStep& Step) {
        if (Step.Repair && std::this_thread::get_id() != opener && !inside.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    });
    std::thread start([&] { EXPECT_TRUE(RepairFileSets(dir.path(), nullptr, MBusySets::Pass).empty()); });
    for (int waited = 0; !inside && waited < 60000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(inside) << "the other thread repaired nothing";
    EXPECT_NO_THROW(RepairSetOf(a));
    start.join();
    EXPECT_EQ(kdstest::ReadFile(a), "new a");
    EXPECT_EQ(kdstest::ReadFile(b), "new b");
    EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
}

// A set cut as its ended record was put in place of the record it started leaves both records. Read
// in either order, the set is finished once and told once: the started record is the ended one's
// beginning (but for the lines naming each temporary once made, which only the started one holds), no
// set of its own.
TEST(FileSetCrash, ASetCutAsItsRecordEndedIsFinishedOnce) {
    for (const char* tag : {"00000000", "ffffffff"}) {
        SCOPED_TRACE(tag);
        const kdstest::TFileSetHookOff off;
        QTemporaryDir dir;
        const auto [a, b] = CutPairIn(dir);
        const QString ended = RecordIn(dir.path());
        const QByteArray bytes = kdstest::ReadFile(ended);
        // What the record held before its entries were written: its head and its temporaries, each
        // named again once made (by a device and inode: which file's does not matter here).
        QByteArray started, made;
        for (const QByteArray& line : bytes.split('\n'))
            if (started.isEmpty() || line.startsWith("tmp\t")) {
                started += line + '\n';
                if (line.startsWith("tmp\t"))
                    made += "made\t" + line.split('\t').at(2) + "\t1:2\n";
            }
        ASSERT_TRUE(bytes.startsWith(started));
        kdstest::WriteFile(dir.filePath(QStringLiteral(".a.LST.%1.set").arg(QLatin1String(tag))),
                           started + made);
        (void)TakeRepairedSets();
        EXPECT_TRUE(RepairFileSets(dir.path()).empty());
        EXPECT_EQ(kdstest::ReadFile(a), "new a");
        EXPECT_EQ(kdstest::ReadFile(b), "new b");
        const std::vector<MRepairedSet> told = TakeRepairedSets();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().Way, MRepairedSet::Finished);
        EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
    }
}

// A set that cannot be made whole names the hidden files that hold the cut save's bytes and those
// that hold the files before it.
TEST(FileSetCrash, AnUnrepairedSetNamesWhereEachSavesBytesAre) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const auto [a, b] = CutPairIn(dir);
    // a.LST is in place, its old bytes in its temporary; b's new bytes are in its temporary: b.BMP
    // changed by hand now keeps the set from going either way.
    kdstest::WriteFile(b, "changed by hand");
    QString oldA, newB;
    for (const QString& name : HiddenIn(dir.path())) {
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1String(".tmp")))
            (kdstest::ReadFile(path) == "old a" ? oldA : newB) = path;
    }
    try {
        RepairSetOf(a);
        ADD_FAILURE() << "repaired";
    } catch (const EUnrepairedSet& e) {
        EXPECT_EQ(e.Set.Why, MUnrepairedSet::Mixed);
        EXPECT_EQ(e.Set.NewBytes, QStringList{newB});
        EXPECT_EQ(e.Set.OldBytes, QStringList{oldA});
    }
}

// A save killed while it wrote a temporary leaves part of its bytes: the repair removes that part with
// the rest of the cut save (it is no older save's leftover) and names the project, not its record.
TEST(FileSetNames, ASaveCutWhileWritingATemporaryLeavesNothing) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("p.LST")), b = dir.filePath(QStringLiteral("p.BMP"));
    kdstest::WriteFile(a, "old a");
    // Cut after the first temporary is written whole, before the record's end: then the first
    // temporary is cut to a start of its bytes, as a kill in the middle of its writing leaves it.
    int written = 0;
    SetFileSetHook([&written](const MFileSetStep& Step) {
        if (Step.What == QLatin1String("written") && ++written == 1)
            throw EFileSetCrash{Step};
    });
    EXPECT_THROW(WriteFileSet({{a, QByteArray(4000, 'a')}, {b, QByteArray(4000, 'b')}}), EFileSetCrash);
    SetFileSetHook({});
    bool cutShort = false;
    for (const QString& hidden : HiddenIn(dir.path()))
        if (QFileInfo(dir.filePath(hidden)).size() == 4000)
            cutShort = QFile::resize(dir.filePath(hidden), 1000);
    ASSERT_TRUE(cutShort);
    (void)TakeRepairedSets();
    EXPECT_TRUE(RepairFileSets(dir.path()).empty());
    EXPECT_EQ(kdstest::ReadFile(a), "old a");
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(HiddenIn(dir.path()).isEmpty()) << HiddenIn(dir.path()).join(' ').toStdString();
    const std::vector<MRepairedSet> told = TakeRepairedSets();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().Way, MRepairedSet::TakenBack);
    EXPECT_TRUE(told.front().Files.contains(a)) << told.front().Files.join(' ').toStdString();
}

namespace {
// Every entry under Folder as it stands: a plain file by its bytes, anything else (a link, a pipe, a
// folder) by its kind, never read.
TSnapshot Standing(const QString& Folder) {
    TSnapshot s;
    QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        s[QDir(Folder).relativeFilePath(path)] = S_ISREG(st.st_mode)   ? kdstest::ReadFile(path)
                                                 : S_ISLNK(st.st_mode) ? QByteArray("<link>")
                                                 : S_ISDIR(st.st_mode) ? QByteArray("<folder>")
                                                                       : QByteArray("<other>");
    }
    return s;
}

// The sets told in this process since the last call that went Way.
std::vector<MRepairedSet> Told(MRepairedSet::TWay Way) {
    std::vector<MRepairedSet> told = TakeRepairedSets();
    std::erase_if(told, [Way](const MRepairedSet& S) { return S.Way != Way; });
    return told;
}
} // namespace

// A record that no save of these files left: an archive's whose every file was replaced since (none
// of them, hidden or not, holds its new bytes or its old ones), a link or a pipe named like a record, a
// file of another form under a record's name. None blocks the project: it opens as its files stand,
// told once; it is saved under its name; the record stays where it is, with all it names.
TEST(FileSetRecord, ARecordNoSaveLeftIsLeftWhereItIs) {
    const kdstest::TFileSetHookOff off;
    const struct {
        const char* What;
        // Makes the record beside a.LST and a.BMP in Dir; gives its name.
        std::function<QString(const QTemporaryDir& Dir)> Make;
    } cases[] = {
        {"a record whose files were all replaced since",
         [](const QTemporaryDir& Dir) {
             const auto [a, b] = CutPairIn(Dir);
             for (const QString& hidden : HiddenIn(Dir.path()))
                 if (hidden.endsWith(QLatin1String(".tmp")))
                     kdstest::WriteFile(Dir.filePath(hidden), "a hidden file replaced");
             kdstest::WriteFile(a, "a replaced");
             kdstest::WriteFile(b, "b replaced");
             return RecordIn(Dir.path());
         }},
        {"a link named like a record",
         [](const QTemporaryDir& Dir) {
             kdstest::WriteFile(Dir.filePath(QStringLiteral("elsewhere")), "kds-file-set 2\n");
             const QString record = Dir.filePath(QStringLiteral(".a.LST.0badcafe.set"));
             EXPECT_TRUE(QFile::link(Dir.filePath(QStringLiteral("elsewhere")), record));
             return record;
         }},
        {"a link to nothing named like a record",
         [](const QTemporaryDir& Dir) {
             const QString record = Dir.filePath(QStringLiteral(".a.LST.0badcafe.set"));
             EXPECT_TRUE(QFile::link(Dir.filePath(QStringLiteral("nothing")), record));
             return record;
         }},
        {"a pipe named like a record",
         [](const QTemporaryDir& Dir) {
             const QString record = Dir.filePath(QStringLiteral(".a.LST.0badcafe.set"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
             return record;
         }},
        {"a file of another form named like a record",
         [](const QTemporaryDir& Dir) {
             const QString record = Dir.filePath(QStringLiteral(".a.LST.0badcafe.set"));
             kdstest::WriteFile(record, "a designer's notes\nof two lines\n");
             return record;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.LST")), b = dir.filePath(QStringLiteral("a.BMP"));
        kdstest::WriteFile(a, "old a");
        kdstest::WriteFile(b, "old b");
        const QString record = c.Make(dir);
        const QByteArray bytesOfA = kdstest::ReadFile(a);
        const TSnapshot before = Standing(dir.path());
        (void)TakeRepairedSets();
        EXPECT_NO_THROW(RepairSetOf(a));
        EXPECT_TRUE(RepairFileSets(dir.path()).empty());
        EXPECT_EQ(Standing(dir.path()), before);
        const std::vector<MRepairedSet> told = TakeRepairedSets();
        EXPECT_EQ(told.size(), 1u);
        for (const MRepairedSet& t : told) {
            EXPECT_EQ(t.Way, MRepairedSet::Foreign);
            EXPECT_EQ(t.Record, record);
        }
        EXPECT_EQ(kdstest::ReadFile(a), bytesOfA);
        try {
            WriteFileSet({{a, "saved a"}, {b, "saved b"}});
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(kdstest::ReadFile(a), "saved a");
        EXPECT_EQ(kdstest::ReadFile(b), "saved b");
        EXPECT_EQ(Standing(dir.path()).count(QFileInfo(record).fileName()), 1u);
        EXPECT_TRUE(TakeRepairedSets().empty());
    }
}

// A save cut at any step in its own folder, its record and hidden files packed (tar) and unpacked
// beside a project of the same name in another folder whose own files hold neither the record's old
// bytes nor its new ones: the record vouches for no file there (the unpacked hidden files are copies,
// not the files that save made or put aside), so it is left where it is with everything it names,
// told once, and the project opens as it stands, is saved and opened again. A file the save left as it
// was, whose bytes the designer's project holds as well (every default project data file), does not
// vouch for it, nor does a save that changed nothing. A record cut before its end touches no file of
// the project either. The folder the save was cut in is made whole as before.
TEST(FileSetRecord, ARecordUnpackedBesideAProjectOfTheSameNameLeavesItAsItStands) {
    const kdstest::TFileSetHookOff off;
    using TFiles = std::array<const char*, 3>; // a.LST, a.BMP, a.JXW; null: no such file
    const struct {
        const char* What;
        TFiles Old, New, Designer;
    } cases[] = {
        {"a save that changed every file",
         {"old a", "old b", "old c"},
         {"new a", "new b", "new c"},
         {"my a", "my b", "my c"}},
        {"a save that left the project data file as it was, which the designer's holds too",
         {"old a", "old b", "same c"},
         {"new a", "new b", "same c"},
         {"my a", "my b", "same c"}},
        {"a save that changed nothing",
         {"same a", "same b", "same c"},
         {"same a", "same b", "same c"},
         {"my a", "my b", "same c"}},
        {"a save under new names",
         {nullptr, nullptr, nullptr},
         {"new a", "new b", "new c"},
         {"my a", "my b", "my c"}},
        {"a save beside a project without its project data file",
         {"old a", "old b", "old c"},
         {"new a", "new b", "new c"},
         {"my a", "my b", nullptr}},
    };
    const char* names[] = {"a.LST", "a.BMP", "a.JXW"};
    for (const auto& c : cases) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(c.What) + ", cut at " + std::to_string(k));
            QTemporaryDir root;
            const QString there = root.filePath(QStringLiteral("there")),
                          here = root.filePath(QStringLiteral("here"));
            ASSERT_TRUE(QDir().mkpath(there) && QDir().mkpath(here));
            const auto in = [&](const QString& Folder, int I) {
                return Folder + QLatin1Char('/') + QLatin1String(names[I]);
            };
            std::vector<MFileWrite> set;
            for (int i = 0; i < 3; ++i) {
                if (c.Old[i])
                    kdstest::WriteFile(in(there, i), c.Old[i]);
                if (c.Designer[i])
                    kdstest::WriteFile(in(here, i), c.Designer[i]);
                set.push_back({in(there, i), QByteArray(c.New[i])});
            }
            const kdstest::TFileSetCut cut = kdstest::CutAtStep(k, [&] { WriteFileSet(set); });
            if (!cut.Cut)
                break;
            const QStringList hidden = HiddenIn(there);
            if (hidden.isEmpty())
                continue; // cut before anything hidden was made
            // Packed and unpacked as a designer's archive tool does: new files, the same bytes and times.
            const QString archive = root.filePath(QStringLiteral("cut.tar"));
            ASSERT_EQ(QProcess::execute(
                          QStringLiteral("tar"),
                          QStringList{QStringLiteral("-C"), there, QStringLiteral("-cf"), archive} + hidden),
                      0);
            ASSERT_EQ(QProcess::execute(QStringLiteral("tar"),
                                        {QStringLiteral("-C"), here, QStringLiteral("-xf"), archive}),
                      0);
            const TSnapshot before = Tree(here);
            (void)TakeRepairedSets();
            EXPECT_NO_THROW(RepairSetOf(in(here, 0)));
            EXPECT_TRUE(RepairFileSets(here).empty());
            const std::vector<MRepairedSet> told = TakeRepairedSets();
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(QFileInfo::exists(in(here, i)), c.Designer[i] != nullptr) << names[i];
                if (c.Designer[i]) {
                    EXPECT_EQ(kdstest::ReadFile(in(here, i)), c.Designer[i]) << names[i];
                }
            }
            if (cut.IsNew) {
                // An ended record: left where it is with all it names, told once.
                EXPECT_EQ(Tree(here), before);
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told.front().Way, MRepairedSet::Foreign);
            }
            try {
                WriteFileSet({{in(here, 0), "saved a"}, {in(here, 1), "saved b"}});
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            EXPECT_NO_THROW(RepairSetOf(in(here, 0)));
            EXPECT_EQ(kdstest::ReadFile(in(here, 0)), "saved a");
            EXPECT_EQ(kdstest::ReadFile(in(here, 1)), "saved b");
            // The folder the save was cut in: whole, old or new, with no hidden file left.
            EXPECT_NO_THROW(RepairSetOf(in(there, 0)));
            for (int i = 0; i < 3; ++i) {
                const char* expected = cut.IsNew ? c.New[i] : c.Old[i];
                EXPECT_EQ(QFileInfo::exists(in(there, i)), expected != nullptr) << names[i];
                if (expected) {
                    EXPECT_EQ(kdstest::ReadFile(in(there, i)), expected) << names[i];
                }
            }
            EXPECT_TRUE(HiddenIn(there).isEmpty()) << HiddenIn(there).join(' ').toStdString();
        }
    }
    (void)TakeRepairedSets();
}

namespace {
// Steps on a disk the station cannot write: every change is refused as a read-only file system
// refuses it.
struct TReadOnly : MFileSetSteps {
    int Exchange(const QByteArray&, const QByteArray&) override { return EROFS; }
    int Rename(const QByteArray&, const QByteArray&) override { return EROFS; }
    int RenameNoReplace(const QByteArray&, const QByteArray&) override { return EROFS; }
    int Link(const QByteArray&, const QByteArray&) override { return EROFS; }
    int Copy(const QByteArray&, const QByteArray&) override { return EROFS; }
    QString MoveFile(const QString&, const QString&) override {
        return QStringLiteral("Read-only file system");
    }
    QString RemoveFile(const QString&) override { return QStringLiteral("Read-only file system"); }
    int CanWrite(const QString&) override { return EROFS; }
};
} // namespace

// A save cut at any step, found on a disk the station cannot write (a write-protected stick, a disk
// the system remounted read-only): where every file of the set stands whole by its record, all old or
// all new, the open reads them as they stand, touches nothing and tells it once; where they do not,
// it is refused as a folder that cannot be written, touching nothing. A copy of the folder on a disk
// the station can write is made whole there. The disk is one whose steps refuse as a read-only file
// system does, and a real read-only mount where this process may make one. A file the save left as
// it was (every default project data file) stands whole both ways: where it is not yet put in place
// but the others are, the set stands whole as the new one.
TEST(FileSetCrash, ACutSaveOnADiskTheStationCannotWrite) {
    const kdstest::TFileSetHookOff off;
    int whole = 0, refused = 0, mounted = 0;
    // What an open of a.LST in Folder came to: 10 + the sets told ReadOnly where it opened, 20 where it
    // was refused as a folder that cannot be written, 30 for any other refusal.
    const auto open = [](const QString& Folder, MFileSetSteps* Steps) {
        (void)TakeRepairedSets();
        try {
            RepairSetOf(Folder + QStringLiteral("/a.LST"), Steps);
            const int told = int(Told(MRepairedSet::ReadOnly).size());
            RepairSetOf(Folder + QStringLiteral("/a.LST"), Steps);
            return Told(MRepairedSet::ReadOnly).empty() ? 10 + told : 40;
        } catch (const EUnrepairedSet& e) {
            return e.Set.Why == MUnrepairedSet::ReadOnly &&
                           e.Set.Reason.contains(QLatin1String("cannot be written"))
                       ? 20
                       : 30;
        }
    };
    // The project data file: made by the save, or left as it was.
    const struct {
        const char* OldC; // null: none stood
        const char* NewC;
    } sets[] = {{nullptr, "new c"}, {"same c", "same c"}};
    for (const auto& set : sets)
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(set.NewC) + ", cut at " + std::to_string(k));
            QTemporaryDir root;
            const QString orig = root.filePath(QStringLiteral("orig")),
                          copy = root.filePath(QStringLiteral("copy"));
            ASSERT_TRUE(QDir().mkpath(orig));
            const auto in = [](const QString& Folder, const char* Name) {
                return Folder + QLatin1Char('/') + QLatin1String(Name);
            };
            kdstest::WriteFile(in(orig, "a.LST"), "old a");
            kdstest::WriteFile(in(orig, "a.BMP"), "old b");
            if (set.OldC)
                kdstest::WriteFile(in(orig, "a.JXW"), set.OldC);
            const kdstest::TFileSetCut cut = kdstest::CutAtStep(k, [&] {
                WriteFileSet({{in(orig, "a.LST"), "new a"},
                              {in(orig, "a.BMP"), "new b"},
                              {in(orig, "a.JXW"), set.NewC}});
            });
            if (!cut.Cut)
                break;
            // Whole by the record: all old, or all new, by their bytes.
            const auto stands = [&](const QString& Folder, const char* Age) {
                const char* c = QByteArray(Age) == "old" ? set.OldC : set.NewC;
                return kdstest::ReadFile(in(Folder, "a.LST")) == QByteArray(Age) + " a" &&
                       kdstest::ReadFile(in(Folder, "a.BMP")) == QByteArray(Age) + " b" &&
                       (QFileInfo::exists(in(Folder, "a.JXW"))
                            ? c && kdstest::ReadFile(in(Folder, "a.JXW")) == c
                            : !c);
            };
            const bool standsWhole = stands(orig, "old") || stands(orig, "new");
            const int expected = standsWhole ? 10 + (SetRecordsIn(orig).isEmpty() ? 0 : 1) : 20;
            (standsWhole ? whole : refused)++;
            const TSnapshot before = Tree(orig);
            TReadOnly readOnly;
            EXPECT_EQ(open(orig, &readOnly), expected);
            EXPECT_EQ(Tree(orig), before);
            if (const int real =
                    kdstest::InReadOnlyMount(orig, [&](const QString& Seen) { return open(Seen, nullptr); });
                real >= 0) {
                ++mounted;
                EXPECT_EQ(real, expected) << "on a read-only mount";
                EXPECT_EQ(Tree(orig), before);
            }
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), orig, copy}), 0);
            EXPECT_NO_THROW(RepairSetOf(in(copy, "a.LST")));
            EXPECT_TRUE(stands(copy, "old") || stands(copy, "new"));
            EXPECT_TRUE(HiddenIn(copy).isEmpty()) << HiddenIn(copy).join(' ').toStdString();
        }
    EXPECT_GT(whole, 0);
    EXPECT_GT(refused, 0);
    if (mounted == 0)
        std::printf("no read-only mount could be made here: the seam's disk alone was tried\n");
    (void)TakeRepairedSets();
}

// A save through a link of the folder into another folder (evil.LST leading to x.LST there), cut with
// its record whole or cut before its end: no open of another project of the folder and no listing of
// it touches what the record names outside; an open of the link's own project makes the set whole.
// Where the link leads to a file of no kind the station writes in sets, even that open touches
// nothing: the kind is that of the file the link leads to. (No save writes through such a link now:
// that record is one a station that did is made to have left, its names changed after the cut.)
TEST(FileSetCrash, ARecordReachesOutOfItsFolderOnlyForItsLinksOwnProject) {
    const kdstest::TFileSetHookOff off;
    const struct {
        const char* Cut;
        const char* Target;
        bool Ended;
        // The record named after another project of the folder: an open of that project still
        // reaches out through no file but its own.
        bool NamedAfterQ = false;
    } cases[] = {{"put", "x.LST", true},
                 {"written", "x.LST", false},
                 {"put", "x.txt", true},
                 {"put", "x.LST", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Cut) + ", " + c.Target);
        QTemporaryDir root;
        const QString p = root.filePath(QStringLiteral("p")), out = root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(p) && QDir().mkpath(out));
        const QString target = out + QLatin1Char('/') + QLatin1String(c.Target);
        const QString evil = p + QStringLiteral("/evil.LST"), picture = p + QStringLiteral("/evil.BMP");
        const QString written = out + QStringLiteral("/x.LST");
        kdstest::WriteFile(written, "outside bytes");
        kdstest::WriteFile(p + QStringLiteral("/q.LST"), "another project");
        ASSERT_TRUE(QFile::link(written, evil));
        ASSERT_TRUE(kdstest::CutAtFirst(c.Cut, [&] {
            WriteFileSet({{evil, "new evil"}, {picture, "new picture"}});
        }));
        if (target != written) {
            // The file the link leads to, its hidden files and the record's names of them take the
            // target's name; the record is sealed again.
            const QString record = RecordIn(p);
            QByteArray bytes = kdstest::ReadFile(record);
            ASSERT_TRUE(c.Ended && bytes.contains("\nend\t"));
            bytes.truncate(bytes.lastIndexOf("end\t"));
            const auto encoded = [&](const QString& Name) {
                return QFile::encodeName(out + QLatin1Char('/') + Name).toPercentEncoding();
            };
            const QString from = QFileInfo(written).fileName(), to = QFileInfo(target).fileName();
            bytes.replace(encoded(from), encoded(to));
            bytes.replace(encoded(QLatin1Char('.') + from + QLatin1Char('.')),
                          encoded(QLatin1Char('.') + to + QLatin1Char('.')));
            kdstest::WriteFile(record, Sealed(bytes));
            ASSERT_TRUE(QFile::rename(written, target));
            for (const QString& hidden : HiddenIn(out))
                ASSERT_TRUE(
                    QFile::rename(out + QLatin1Char('/') + hidden,
                                  out + QLatin1Char('/') +
                                      QString(hidden).replace(QLatin1Char('.') + from + QLatin1Char('.'),
                                                              QLatin1Char('.') + to + QLatin1Char('.'))));
            ASSERT_TRUE(QFile::remove(evil) && QFile::link(target, evil));
        }
        ASSERT_FALSE(HiddenIn(out).isEmpty());
        if (c.NamedAfterQ) {
            const QStringList records = SetRecordsIn(p);
            ASSERT_EQ(records.size(), 1);
            const QString name = QFileInfo(records[0]).fileName();
            ASSERT_TRUE(QFile::rename(records[0], p + QLatin1Char('/') +
                                                      QString(name).replace(QStringLiteral(".evil.LST."),
                                                                            QStringLiteral(".q.LST."))));
        }
        const TSnapshot before = Tree(root.path());
        if (c.NamedAfterQ) {
            try {
                RepairSetOf(p + QStringLiteral("/q.LST"));
            } catch (const EUnrepairedSet&) {
                // Refused is sound too: what matters is that nothing outside was touched.
            }
        } else {
            EXPECT_NO_THROW(RepairSetOf(p + QStringLiteral("/q.LST")));
        }
        if (!c.NamedAfterQ) {
            EXPECT_TRUE(RepairFileSets(p).empty());
            EXPECT_TRUE(RepairFileSets(p, nullptr, MBusySets::Pass).empty());
        }
        EXPECT_EQ(Tree(root.path()), before);
        if (c.NamedAfterQ)
            continue;
        if (QLatin1String(c.Target).endsWith(QLatin1String(".txt"))) {
            EXPECT_THROW(RepairSetOf(evil), EUnrepairedSet);
            EXPECT_EQ(Tree(root.path()), before);
            continue;
        }
        EXPECT_NO_THROW(RepairSetOf(evil));
        EXPECT_EQ(kdstest::ReadFile(target), c.Ended ? "new evil" : "outside bytes");
        EXPECT_EQ(QFileInfo::exists(picture), c.Ended);
        EXPECT_TRUE(HiddenIn(p).isEmpty()) << HiddenIn(p).join(' ').toStdString();
        EXPECT_TRUE(HiddenIn(out).isEmpty()) << HiddenIn(out).join(' ').toStdString();
    }
    (void)TakeRepairedSets();
}
