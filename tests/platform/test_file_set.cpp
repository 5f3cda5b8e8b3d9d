// A set of files written all or nothing: bytes and ready files put in place together, and a set
// that fails at any step leaving the folder byte for byte as it was.
#include "platform/FileSet.h"

#include "app/files/UProjectFiles.h"
#include "imaging/ImageIO.h"
#include "platform/PlainFile.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

// The kinds of files the station's writers write in sets, as they declare them: a repair replaces or
// removes no file of another kind (a designer's notes), and a sweep takes no hidden file of one.
[[maybe_unused]] static const bool SetKindsDeclared =
    (DeclareSetKinds(StationSetKinds() + PictureSetKinds()), true);

namespace {
// Every entry of a folder with its bytes.
std::map<QString, QByteArray> Snapshot(const QString& Folder) {
    std::map<QString, QByteArray> s;
    const QFileInfoList entries = QDir(Folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries)
        s[e.fileName()] = e.isFile() && !e.isSymLink() ? kdstest::ReadFile(e.filePath()) : QByteArray();
    return s;
}

// Steps that fail where a test says: the Nth file put in place (by exchange or rename) with EIO,
// by a move with the reason "refused", and a file system that cannot exchange two names (nor refuse
// to replace one in the same step), link a file or copy it. BeforeNew runs as a file is put where
// none stood, after the set found the name free: another program making a file under that name
// then.
class TSteps : public MFileSetSteps {
public:
    int FailPutAt = 0;
    bool NoExchange = false;
    bool NoLink = false;
    bool NoCopy = false;
    std::function<void(const QByteArray& To)> BeforeNew;
    int Exchange(const QByteArray& From, const QByteArray& To) override {
        if (NoExchange)
            return EINVAL;
        return Put() ? MFileSetSteps::Exchange(From, To) : EIO;
    }
    int Rename(const QByteArray& From, const QByteArray& To) override {
        return Put() ? MFileSetSteps::Rename(From, To) : EIO;
    }
    int RenameNoReplace(const QByteArray& From, const QByteArray& To) override {
        if (BeforeNew)
            BeforeNew(To);
        if (NoExchange)
            return EINVAL;
        return Put() ? MFileSetSteps::RenameNoReplace(From, To) : EIO;
    }
    int Link(const QByteArray& Existing, const QByteArray& New) override {
        return NoLink ? EPERM : MFileSetSteps::Link(Existing, New);
    }
    int Copy(const QByteArray& Existing, const QByteArray& New) override {
        return NoCopy ? EACCES : MFileSetSteps::Copy(Existing, New);
    }
    QString MoveFile(const QString& From, const QString& To) override {
        return Put() ? MFileSetSteps::MoveFile(From, To) : QStringLiteral("refused");
    }

    // Every put from FailPutAt on fails, the taking back included.
    bool FailOnward = false;

private:
    bool Put() {
        ++FPuts;
        return FailOnward ? FailPutAt == 0 || FPuts < FailPutAt : FPuts != FailPutAt;
    }
    int FPuts = 0;
};

struct TFolder {
    QTemporaryDir Dir;
    QString Path(const QString& Name) const { return Dir.path() + QLatin1Char('/') + Name; }
    // The old set: a.LST and b.BMP (c.JXW is new).
    TFolder() {
        kdstest::WriteFile(Path(QStringLiteral("a.LST")), "old a");
        kdstest::WriteFile(Path(QStringLiteral("b.BMP")), "old b");
        EXPECT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("in")));
    }
    // The new set: a's bytes, and b and c from ready files in the folder "in".
    std::vector<MFileWrite> NewSet() {
        kdstest::WriteFile(Path(QStringLiteral("in/b")), "new b");
        kdstest::WriteFile(Path(QStringLiteral("in/c")), "new c");
        return {{Path(QStringLiteral("a.LST")), "new a"},
                {Path(QStringLiteral("b.BMP")), QByteArray(), Path(QStringLiteral("in/b"))},
                {Path(QStringLiteral("c.JXW")), QByteArray(), Path(QStringLiteral("in/c"))}};
    }
};
} // namespace

// Bytes and ready files go in together; the ready files are gone after, and nothing else stays.
TEST(FileSet, BytesAndReadyFilesGoInTogether) {
    TFolder f;
    std::vector<MFileWrite> set = f.NewSet();
    WriteFileSet(set);
    const std::map<QString, QByteArray> expected{{QStringLiteral("a.LST"), "new a"},
                                                 {QStringLiteral("b.BMP"), "new b"},
                                                 {QStringLiteral("c.JXW"), "new c"},
                                                 {QStringLiteral("in"), QByteArray()}};
    EXPECT_EQ(Snapshot(f.Dir.path()), expected);
    EXPECT_TRUE(QDir(f.Path(QStringLiteral("in"))).isEmpty());
}

// A set whose Nth file cannot be put in place: the old files as they were, the new one not made,
// no temporary left and the ready files gone; the error names the file.
TEST(FileSet, AFailureAtAnyFileLeavesTheOldSet) {
    for (int failAt = 1; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        TFolder f;
        std::vector<MFileWrite> set = f.NewSet();
        std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
        TSteps steps;
        steps.FailPutAt = failAt;
        try {
            WriteFileSet(set, &steps);
            ADD_FAILURE() << "written";
        } catch (const EFileSetError& e) {
            EXPECT_EQ(e.File, set[std::size_t(failAt - 1)].Target);
            EXPECT_EQ(e.Reason, QString::fromLocal8Bit(std::strerror(EIO)));
        }
        EXPECT_EQ(Snapshot(f.Dir.path()), before);
        EXPECT_TRUE(QDir(f.Path(QStringLiteral("in"))).isEmpty());
    }
}

// An old file that cannot be exchanged back after a failure keeps its bytes under the temporary's
// name, which the error names, instead of going with the temporaries.
TEST(FileSet, AnOldFileThatCannotBePutBackKeepsItsBytesAndIsNamed) {
    TFolder f;
    std::vector<MFileWrite> set = f.NewSet();
    TSteps steps;
    steps.FailPutAt = 3;
    steps.FailOnward = true;
    try {
        WriteFileSet(set, &steps);
        ADD_FAILURE() << "written";
    } catch (const EFileSetError& e) {
        EXPECT_TRUE(e.Reason.contains(QStringLiteral("cannot be put back"))) << e.Reason.toStdString();
    }
    // A ready file's old bytes stay where the ready file stood.
    int oldA = 0, oldB = 0;
    for (const QString& folder : {f.Dir.path(), f.Path(QStringLiteral("in"))})
        for (const auto& [name, bytes] : Snapshot(folder)) {
            oldA += bytes == "old a";
            oldB += bytes == "old b";
        }
    EXPECT_EQ(oldA, 1);
    EXPECT_EQ(oldB, 1);
}

// Where the file system cannot exchange two names, each old file is kept (a second name, else a
// copy) before the new one is renamed over it: a set failing at any file puts every old file back
// byte for byte and leaves no kept or temporary file; one that succeeds leaves none either. Where
// the old file can be neither linked nor copied, the set is refused and nothing changes.
TEST(FileSet, WhereNamesCannotBeExchangedTheOldFilesAreKeptAndPutBack) {
    const struct {
        const char* Keep;
        bool NoLink, NoCopy;
    } cases[] = {{"second name", false, false}, {"copy", true, false}, {"nothing", true, true}};
    for (const auto& c : cases) {
        for (int failAt = 0; failAt <= 3; ++failAt) {
            SCOPED_TRACE(std::string(c.Keep) + " kept, failing at " + std::to_string(failAt));
            TFolder f;
            std::vector<MFileWrite> set = f.NewSet();
            const std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
            TSteps steps;
            steps.NoExchange = true;
            steps.NoLink = c.NoLink;
            steps.NoCopy = c.NoCopy;
            steps.FailPutAt = failAt;
            try {
                WriteFileSet(set, &steps);
                EXPECT_FALSE(c.NoCopy || failAt > 0) << "written";
                const std::map<QString, QByteArray> after{{QStringLiteral("a.LST"), "new a"},
                                                          {QStringLiteral("b.BMP"), "new b"},
                                                          {QStringLiteral("c.JXW"), "new c"},
                                                          {QStringLiteral("in"), QByteArray()}};
                EXPECT_EQ(Snapshot(f.Dir.path()), after);
            } catch (const EFileSetError& e) {
                // Refused at the first old file, before any file moved.
                EXPECT_EQ(e.Unsafe, c.NoCopy);
                EXPECT_EQ(e.File, set[c.NoCopy ? 0 : std::size_t(failAt - 1)].Target);
                EXPECT_EQ(Snapshot(f.Dir.path()), before);
            }
            EXPECT_TRUE(QDir(f.Path(QStringLiteral("in"))).isEmpty());
        }
    }
}

// A file made under the name of a file the set puts where none stood, after the set found the name
// free and before that file goes in (in one step, or where the file system cannot refuse to replace
// in one step): it stays as it is, the set is refused as Taken naming that file, and the files put
// in before it are taken back, so the old set is as it was.
TEST(FileSet, AFileMadeMeanwhileUnderANewFilesNameIsNeverReplaced) {
    for (const bool noExchange : {false, true}) {
        SCOPED_TRACE(noExchange ? "without exchange" : "with exchange");
        TFolder f;
        std::vector<MFileWrite> set = f.NewSet();
        TSteps steps;
        steps.NoExchange = noExchange;
        steps.BeforeNew = [&](const QByteArray& To) {
            if (QFile::decodeName(To) == f.Path(QStringLiteral("c.JXW")))
                kdstest::WriteFile(f.Path(QStringLiteral("c.JXW")), "theirs");
        };
        try {
            WriteFileSet(set, &steps);
            ADD_FAILURE() << "written";
        } catch (const EFileSetError& e) {
            EXPECT_TRUE(e.Taken);
            EXPECT_FALSE(e.Unsafe);
            EXPECT_EQ(e.File, f.Path(QStringLiteral("c.JXW")));
        }
        const std::map<QString, QByteArray> after{{QStringLiteral("a.LST"), "old a"},
                                                  {QStringLiteral("b.BMP"), "old b"},
                                                  {QStringLiteral("c.JXW"), "theirs"},
                                                  {QStringLiteral("in"), QByteArray()}};
        EXPECT_EQ(Snapshot(f.Dir.path()), after);
        EXPECT_TRUE(QDir(f.Path(QStringLiteral("in"))).isEmpty());
    }
}

namespace {
// Three files of a folder, and their moves into its folder "to".
struct TMoveFolder {
    QTemporaryDir Dir;
    const QStringList Names{QStringLiteral("a.LST"), QStringLiteral("b.BMP"), QStringLiteral("c.JXW")};
    TMoveFolder() {
        for (const QString& name : Names)
            kdstest::WriteFile(Dir.filePath(name), "bytes of " + name.toUtf8());
        EXPECT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("to")));
    }
    std::vector<MFileMove> Moves() const {
        std::vector<MFileMove> moves;
        for (const QString& name : Names)
            moves.push_back({QFile::encodeName(Dir.filePath(name)),
                             QFile::encodeName(Dir.filePath(QStringLiteral("to/") + name))});
        return moves;
    }
    // Every file with its bytes, by its path inside the folder; Moved names the files that are
    // under their new names.
    std::map<QString, QByteArray> Expected(const std::vector<bool>& Moved) const {
        std::map<QString, QByteArray> files;
        for (std::size_t i = 0; i < Moved.size(); ++i)
            files[(Moved[i] ? QStringLiteral("to/") : QString()) + Names[qsizetype(i)]] =
                "bytes of " + Names[qsizetype(i)].toUtf8();
        return files;
    }
    std::map<QString, QByteArray> Files() const {
        std::map<QString, QByteArray> files;
        for (const QString& folder : {QString(), QStringLiteral("to/")})
            for (const auto& [name, bytes] : Snapshot(Dir.filePath(folder)))
                if (name != QLatin1String("to"))
                    files[folder + name] = bytes;
        return files;
    }
};
} // namespace

// Files moved all or none, by either step: every one moves; when the Nth cannot, the ones moved
// before it come back and the failure names it with its reason; one that cannot come back stays
// under its new name and is named.
TEST(FileSet, FilesAreMovedAllOrNoneAndWhatCannotComeBackIsNamed) {
    const struct {
        const char* What;
        int FailPutAt; // 0: none; counted over the moves and the moves back
        bool FailOnward;
        std::optional<std::size_t> Failed;
        std::vector<std::size_t> NotBack;
        std::vector<bool> Moved;
    } cases[] = {
        {"every file moves", 0, false, std::nullopt, {}, {true, true, true}},
        {"the first cannot move", 1, false, 0, {}, {false, false, false}},
        {"the third cannot move, the two before come back", 3, false, 2, {}, {false, false, false}},
        {"the second cannot move nor the first come back", 2, true, 1, {0}, {true, false, false}},
        {"the third cannot move nor any come back", 3, true, 2, {0, 1}, {true, true, false}},
    };
    for (const MMoveStep step : {MMoveStep::Rename, MMoveStep::MoveFile})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (step == MMoveStep::Rename ? " (rename)" : " (move)"));
            TMoveFolder f;
            TSteps steps;
            steps.FailPutAt = c.FailPutAt;
            steps.FailOnward = c.FailOnward;
            const std::optional<MMoveFailure> failure = MoveFiles(f.Moves(), step, &steps);
            ASSERT_EQ(failure.has_value(), c.Failed.has_value());
            if (failure) {
                EXPECT_EQ(failure->Failed, *c.Failed);
                EXPECT_EQ(failure->NotBack, c.NotBack);
                EXPECT_EQ(failure->Error, step == MMoveStep::Rename ? EIO : 0);
                EXPECT_EQ(failure->Reason, step == MMoveStep::Rename
                                               ? QString::fromLocal8Bit(std::strerror(EIO))
                                               : QStringLiteral("refused"));
            }
            EXPECT_EQ(f.Files(), f.Expected(c.Moved));
        }
}

// A file standing under a new name: the rename replaces it, the move never goes over it (the files
// moved before come back).
TEST(FileSet, TheMoveStepNeverGoesOverAFileTheRenameReplacesIt) {
    for (const MMoveStep step : {MMoveStep::Rename, MMoveStep::MoveFile}) {
        SCOPED_TRACE(step == MMoveStep::Rename ? "rename" : "move");
        TMoveFolder f;
        kdstest::WriteFile(f.Dir.filePath(QStringLiteral("to/c.JXW")), "theirs");
        const std::optional<MMoveFailure> failure = MoveFiles(f.Moves(), step);
        std::map<QString, QByteArray> expected = f.Expected({true, true, true});
        if (step == MMoveStep::MoveFile) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->Failed, 2u);
            EXPECT_FALSE(failure->Reason.isEmpty());
            EXPECT_TRUE(failure->NotBack.empty());
            expected = f.Expected({false, false, false});
            expected[QStringLiteral("to/c.JXW")] = "theirs";
        } else {
            EXPECT_FALSE(failure.has_value());
        }
        EXPECT_EQ(f.Files(), expected);
    }
}

// A name too long to stand with more around it is cut between whole characters, given a hash of the
// whole name and keeps its extension when that is short, all within the bytes given; a name that
// fits stays as it is.
TEST(FileSet, ANameIsShortenedWithinItsBytesBetweenWholeCharacters) {
    const QString beh(QChar(0x0628));                          // two bytes
    const QString smile = QString::fromUcs4(U"\U0001F600", 1); // four bytes, a surrogate pair
    const struct {
        const char* What;
        QString Name;
        qsizetype Bytes;
        QString Stem;      // what is kept of the name before "~"; empty: the name stays as it is
        QString Extension; // what follows the hash
    } cases[] = {
        {"short", QStringLiteral("a.JXW"), 40, QString(), QString()},
        {"just fits", QString(36, QLatin1Char('a')) + QStringLiteral(".JXW"), 40, QString(), QString()},
        {"a byte over", QString(37, QLatin1Char('a')) + QStringLiteral(".JXW"), 40,
         QString(27, QLatin1Char('a')), QStringLiteral(".JXW")},
        {"Arabic", beh.repeated(30) + QStringLiteral(".LST"), 40, beh.repeated(13), QStringLiteral(".LST")},
        {"Arabic that fits in letters but not in bytes", beh.repeated(20) + QStringLiteral(".LST"), 40,
         beh.repeated(13), QStringLiteral(".LST")},
        {"four-byte characters", smile.repeated(20) + QStringLiteral(".BMP"), 40, smile.repeated(6),
         QStringLiteral(".BMP")},
        {"a long extension goes",
         QString(60, QLatin1Char('a')) + QLatin1Char('.') + QString(30, QLatin1Char('x')), 40,
         QString(31, QLatin1Char('a')), QString()},
        {"no room for the extension", QString(60, QLatin1Char('a')) + QStringLiteral(".JXW"), 10,
         QStringLiteral("a"), QString()},
        {"a hidden name has no extension", QLatin1Char('.') + QString(60, QLatin1Char('a')), 40,
         QLatin1Char('.') + QString(30, QLatin1Char('a')), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString shortened = NameWithin(c.Name, c.Bytes);
        EXPECT_LE(QFile::encodeName(shortened).size(), c.Bytes);
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(shortened)), shortened) << "half a character";
        EXPECT_EQ(NameWithin(c.Name, c.Bytes), shortened);
        if (c.Stem.isEmpty()) {
            EXPECT_EQ(shortened, c.Name);
            continue;
        }
        EXPECT_TRUE(
            QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(c.Stem) +
                                                                   QStringLiteral("~[0-9a-f]{8}") +
                                                                   QRegularExpression::escape(c.Extension)))
                .match(shortened)
                .hasMatch())
            << shortened.toStdString();
        // Two long names that differ only past the part kept are told apart.
        QString other = c.Name;
        other[other.size() - c.Extension.size() - 1] = QLatin1Char('z');
        EXPECT_NE(NameWithin(other, c.Bytes), shortened);
    }
}

// Files whose names are as long as the folder takes, in Latin and Arabic letters, are written new,
// replaced, and replaced where names cannot be exchanged: every temporary and kept name stays in
// the file's folder within the longest name it takes, says whose it is, and none stays after.
TEST(FileSet, FilesWithTheLongestNamesAreWrittenThroughNamesWithinTheLimit) {
    struct TRecording : TSteps {
        std::vector<QByteArray> Names; // the temporaries and kept files named to the steps
        int Exchange(const QByteArray& From, const QByteArray& To) override {
            Names.push_back(From);
            return TSteps::Exchange(From, To);
        }
        int Rename(const QByteArray& From, const QByteArray& To) override {
            Names.push_back(From);
            return TSteps::Rename(From, To);
        }
        int RenameNoReplace(const QByteArray& From, const QByteArray& To) override {
            Names.push_back(From);
            return TSteps::RenameNoReplace(From, To);
        }
        int Link(const QByteArray& Existing, const QByteArray& New) override {
            Names.push_back(New);
            return TSteps::Link(Existing, New);
        }
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qsizetype limit = NameLimit(dir.path());
    ASSERT_GE(limit, 64);
    const QString beh(QChar(0x0628));
    const QStringList names{
        // The longest name whose temporary holds it whole, and one a byte longer.
        QString(limit - 14 - 4, QLatin1Char('a')) + QStringLiteral(".LST"),
        QString(limit - 13 - 4, QLatin1Char('b')) + QStringLiteral(".LST"),
        QString(limit - 4, QLatin1Char('c')) + QStringLiteral(".BMP"),
        beh.repeated((limit - 4) / 2) + QStringLiteral(".JXW"),
    };
    const struct {
        const char* What;
        bool NoExchange;
    } rounds[] = {{"new", false}, {"replaced", false}, {"replaced without exchange", true}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.What);
        std::vector<MFileWrite> set;
        for (const QString& name : names)
            set.push_back({dir.filePath(name), name.toUtf8() + r.What});
        TRecording steps;
        steps.NoExchange = r.NoExchange;
        ASSERT_NO_THROW(WriteFileSet(set, &steps));
        ASSERT_FALSE(steps.Names.empty());
        for (const QByteArray& n : steps.Names) {
            const QFileInfo info(QFile::decodeName(n));
            EXPECT_EQ(info.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
            EXPECT_LE(QFile::encodeName(info.fileName()).size(), limit) << n.constData();
            EXPECT_TRUE(info.fileName().startsWith(QLatin1Char('.'))) << n.constData();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.[0-9a-f]{8}\\.(tmp|old)$"))
                            .match(info.fileName())
                            .hasMatch())
                << n.constData();
            // Whose it is: the whole name where it fits, else its beginning and its extension (each
            // name of the set begins with a letter of its own).
            const auto target = std::find_if(names.begin(), names.end(), [&](const QString& t) {
                return t.at(0) == info.fileName().at(1);
            });
            ASSERT_NE(target, names.end()) << n.constData();
            const bool whole = QFile::encodeName(*target).size() <= limit - 14;
            EXPECT_EQ(info.fileName().startsWith(QLatin1Char('.') + *target + QLatin1Char('.')), whole)
                << n.constData();
            EXPECT_TRUE(info.fileName().contains(target->right(4) + QLatin1Char('.'))) << n.constData();
        }
        std::map<QString, QByteArray> expected;
        for (const QString& name : names)
            expected[name] = name.toUtf8() + r.What;
        EXPECT_EQ(Snapshot(dir.path()), expected);
    }
}

namespace {
// The names of a folder's hidden entries.
QStringList Hidden(const QString& Folder) {
    return QDir(Folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// A hook that cuts the set (a write, or a repair when Repair) at its step At.
void CutAt(int At, bool Repair) {
    SetFileSetHook([At, Repair](const MFileSetStep& Step) {
        if (Step.Repair == Repair && Step.InSet == At)
            throw EFileSetCrash{Step};
    });
}

using THookOff = kdstest::TFileSetHookOff;
} // namespace

// A set cut at any step of its writing, as a crash cuts it (nothing taken back, no temporary
// removed), is found whole by the next open: the old set when the cut came before its record, the
// new one from the record on, and no hidden file of the set stays. The repair is itself cut at each
// of its steps and then run again: it ends the same way. Old files exchanged, or kept under a
// second name or as a copy where the folder cannot exchange; new files placed where none stood.
TEST(FileSetCrash, ASetCutAtAnyStepIsFoundOldOrNewWhole) {
    const THookOff off;
    const struct {
        const char* What;
        bool NoExchange, NoLink;
    } cases[] = {
        {"exchanged", false, false}, {"kept as a second name", true, false}, {"kept as a copy", true, true}};
    const std::map<QString, QByteArray> newSet{{QStringLiteral("a.LST"), "new a"},
                                               {QStringLiteral("b.BMP"), "new b"},
                                               {QStringLiteral("c.JXW"), "new c"},
                                               {QStringLiteral("in"), QByteArray()}};
    for (const auto& c : cases) {
        for (int k = 1;; ++k) {
            bool written = false;
            for (int j = 1;; ++j) {
                SCOPED_TRACE(std::string(c.What) + ", cut at " + std::to_string(k) + ", repair cut at " +
                             std::to_string(j));
                TFolder f;
                std::vector<MFileWrite> set = f.NewSet();
                const std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
                TSteps steps;
                steps.NoExchange = c.NoExchange;
                steps.NoLink = c.NoLink;
                int record = 0;
                SetFileSetHook([&](const MFileSetStep& Step) {
                    if (Step.What == QLatin1String("record"))
                        record = Step.InSet;
                    if (Step.InSet == k)
                        throw EFileSetCrash{Step};
                });
                try {
                    WriteFileSet(set, &steps);
                    written = true;
                } catch (const EFileSetCrash&) {
                }
                if (written) {
                    EXPECT_EQ(Snapshot(f.Dir.path()), newSet);
                    break;
                }
                const bool isNew = record > 0;
                // The repair cut at its step j, then run whole.
                CutAt(j, true);
                bool repairCut = false;
                try {
                    RepairSetOf(f.Path(QStringLiteral("a.LST")), &steps);
                } catch (const EFileSetCrash&) {
                    repairCut = true;
                }
                SetFileSetHook({});
                EXPECT_NO_THROW(RepairSetOf(f.Path(QStringLiteral("c.JXW")), &steps));
                std::map<QString, QByteArray> now = Snapshot(f.Dir.path());
                EXPECT_TRUE(now == (isNew ? newSet : before)) << "new: " << isNew;
                EXPECT_TRUE(Hidden(f.Dir.path()).isEmpty()) << Hidden(f.Dir.path()).join(' ').toStdString();
                if (isNew) {
                    EXPECT_TRUE(QDir(f.Path(QStringLiteral("in"))).isEmpty());
                }
                if (!repairCut)
                    break;
            }
            if (written)
                break;
        }
    }
}

// A set written over one a crash cut, with no open between, makes the cut one whole first: the
// later set stands whole, the next open finds nothing to mend and no hidden file stays, at every
// step of the cut. One that can be made whole neither way refuses the later set before it touches
// anything, naming the cut set's files.
TEST(FileSetCrash, ASetWrittenOverACutOneIsWholeAndTheOpenFindsIt) {
    const THookOff off;
    const std::map<QString, QByteArray> later{{QStringLiteral("a.LST"), "later a"},
                                              {QStringLiteral("b.BMP"), "later b"},
                                              {QStringLiteral("c.JXW"), "later c"},
                                              {QStringLiteral("in"), QByteArray()}};
    for (const bool noExchange : {false, true}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(noExchange ? "kept" : "exchanged") + ", cut at " + std::to_string(k));
            TFolder f;
            std::vector<MFileWrite> set = f.NewSet();
            TSteps steps;
            steps.NoExchange = noExchange;
            CutAt(k, false);
            bool cut = true;
            try {
                WriteFileSet(set, &steps);
                cut = false;
            } catch (const EFileSetCrash&) {
            }
            SetFileSetHook({});
            ASSERT_NO_THROW(WriteFileSet({{f.Path(QStringLiteral("a.LST")), "later a"},
                                          {f.Path(QStringLiteral("b.BMP")), "later b"},
                                          {f.Path(QStringLiteral("c.JXW")), "later c"}},
                                         &steps));
            EXPECT_NO_THROW(RepairSetOf(f.Path(QStringLiteral("a.LST"))));
            EXPECT_EQ(Snapshot(f.Dir.path()), later);
            EXPECT_TRUE(Hidden(f.Dir.path()).isEmpty()) << Hidden(f.Dir.path()).join(' ').toStdString();
            if (!cut)
                break;
        }
    }
    {
        SCOPED_TRACE("a cut set damaged by hand");
        TFolder f;
        std::vector<MFileWrite> set = f.NewSet();
        EXPECT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet(set); }));
        for (const QString& name : Hidden(f.Dir.path()))
            if (name.endsWith(QLatin1String(".tmp")))
                kdstest::WriteFile(f.Path(name), "changed by hand");
        kdstest::WriteFile(f.Path(QStringLiteral("in/b")), "changed by hand");
        const std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
        try {
            WriteFileSet({{f.Path(QStringLiteral("b.BMP")), "later b"}});
            ADD_FAILURE() << "written";
        } catch (const EFileSetError& e) {
            ASSERT_TRUE(e.Unrepaired.has_value());
            EXPECT_EQ(e.Unrepaired->Why, MUnrepairedSet::Mixed);
            EXPECT_TRUE(e.File.contains(f.Path(QStringLiteral("a.LST")))) << e.File.toStdString();
        }
        EXPECT_EQ(Snapshot(f.Dir.path()), before);
    }
}

// Temporaries of the station's form that no record names are bytes of saves cut before records
// were kept: the open of their folder removes those that hold their file's own bytes, unless a
// process holds one (a station writing it now). A hidden file of another form, one of that form for
// a kind of file no writer of sets declared (a designer's notes), and one whose bytes differ from
// its file's (kept as a leftover), stay.
TEST(FileSetCrash, TemporariesNoRecordNamesGoUnlessAProcessHoldsThem) {
    TFolder f;
    const QStringList gone{QStringLiteral(".a.LST.0123abcd.tmp"), QStringLiteral(".b.BMP.89abcdef.old")};
    const QStringList stay{QStringLiteral(".a.LST.tmp"),          QStringLiteral(".a.LST.0123abcd.tmp~"),
                           QStringLiteral(".notes.0123abcd.tmp"), QStringLiteral(".a.notes.0123abcd.tmp"),
                           QStringLiteral(".a.0123abcd.tmp"),     QStringLiteral(".a.LST.fedcba98.tmp"),
                           QStringLiteral(".a.LST.76543210.old")};
    for (const QString& name : gone + stay)
        kdstest::WriteFile(f.Path(name), name.startsWith(QLatin1String(".b")) ? "old b" : "old a");
    kdstest::WriteFile(f.Path(QStringLiteral(".a.LST.76543210.old")), "other bytes");
    // Held by a process writing it.
    const TFd held(
        ::open(QFile::encodeName(f.Path(QStringLiteral(".a.LST.fedcba98.tmp"))).constData(), O_RDONLY));
    ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
    RepairSetOf(f.Path(QStringLiteral("a.JXW")));
    QStringList expected = stay;
    expected.sort();
    QStringList hidden = Hidden(f.Dir.path());
    hidden.sort();
    EXPECT_EQ(hidden, expected);
    // The whole folder's repair takes the temporaries of every set the station writes: a
    // project's, a library entry's, the desktop list's, a picture's.
    const QStringList everySet{QStringLiteral(".b.LST.00000000.tmp"), QStringLiteral(".e.pt2.00000000.tmp"),
                               QStringLiteral(".DeskTop.dsk.00000000.tmp"),
                               QStringLiteral(".pic.png.00000000.old")};
    for (const QString& name : everySet) {
        kdstest::WriteFile(f.Path(name), "bytes");
        kdstest::WriteFile(f.Path(ParseHiddenName(name)->Target), "bytes");
    }
    EXPECT_TRUE(RepairFileSets(f.Dir.path()).empty());
    for (const QString& name : everySet)
        EXPECT_FALSE(QFileInfo::exists(f.Path(name))) << name.toStdString();
    for (const QString& name : stay)
        EXPECT_TRUE(QFileInfo::exists(f.Path(name))) << name.toStdString();
}

// A cut set that can be neither finished nor taken back (a temporary changed by hand, an old file
// gone), or whose folder takes no rename, is named with its files and touched no further: the
// repair of the same set later goes on once the folder takes it.
TEST(FileSetCrash, ASetThatCannotBeMadeWholeIsNamedAndLeftAsItIs) {
    const THookOff off;
    const auto cutAfterFirstPut = [](TFolder& f) {
        std::vector<MFileWrite> set = f.NewSet();
        EXPECT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet(set); }));
    };
    {
        SCOPED_TRACE("damaged by hand");
        TFolder f;
        cutAfterFirstPut(f);
        // a.LST is in place, its old bytes under its temporary; b's new bytes not yet.
        for (const QString& name : Hidden(f.Dir.path()))
            if (name.endsWith(QLatin1String(".tmp")))
                kdstest::WriteFile(f.Path(name), "changed by hand");
        kdstest::WriteFile(f.Path(QStringLiteral("in/b")), "changed by hand");
        const std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
        try {
            RepairSetOf(f.Path(QStringLiteral("b.BMP")));
            ADD_FAILURE() << "repaired";
        } catch (const EUnrepairedSet& e) {
            EXPECT_EQ(e.Set.Files,
                      QStringList({f.Path(QStringLiteral("a.LST")), f.Path(QStringLiteral("b.BMP")),
                                   f.Path(QStringLiteral("c.JXW"))}));
            EXPECT_FALSE(e.Set.Reason.isEmpty());
        }
        EXPECT_EQ(Snapshot(f.Dir.path()), before);
        EXPECT_EQ(RepairFileSets(f.Dir.path()).size(), 1u);
    }
    {
        SCOPED_TRACE("a folder that takes no rename");
        TFolder f;
        cutAfterFirstPut(f);
        const std::map<QString, QByteArray> before = Snapshot(f.Dir.path());
        TSteps readOnly;
        readOnly.FailPutAt = 1;
        readOnly.FailOnward = true;
        try {
            RepairSetOf(f.Path(QStringLiteral("a.LST")), &readOnly);
            ADD_FAILURE() << "repaired";
        } catch (const EUnrepairedSet& e) {
            // The file the system refused and its words, apart, so each language can say them.
            EXPECT_EQ(e.Set.Why, MUnrepairedSet::Refused);
            EXPECT_TRUE(e.Set.File.startsWith(f.Dir.path())) << e.Set.File.toStdString();
            EXPECT_FALSE(e.Set.System.isEmpty());
            EXPECT_FALSE(e.Set.Reason.contains(QLatin1String("put back")));
        }
        EXPECT_EQ(Snapshot(f.Dir.path()), before);
        RepairSetOf(f.Path(QStringLiteral("a.LST")));
        const std::map<QString, QByteArray> after{{QStringLiteral("a.LST"), "new a"},
                                                  {QStringLiteral("b.BMP"), "new b"},
                                                  {QStringLiteral("c.JXW"), "new c"},
                                                  {QStringLiteral("in"), QByteArray()}};
        EXPECT_EQ(Snapshot(f.Dir.path()), after);
    }
}

// A set one of whose names is a link into another folder is written through the link; cut at any
// step, it is repaired through the record beside its names: the linked file is old or new whole,
// and no hidden file stays in either folder.
TEST(FileSetCrash, ASetReachingIntoAnotherFolderIsRepairedThere) {
    const THookOff off;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("cut at " + std::to_string(k));
        QTemporaryDir dir;
        const QString here = dir.filePath(QStringLiteral("here")),
                      there = dir.filePath(QStringLiteral("there"));
        ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
        kdstest::WriteFile(there + QStringLiteral("/real.LST"), "old a");
        kdstest::WriteFile(here + QStringLiteral("/a.BMP"), "old b");
        ASSERT_TRUE(QFile::link(there + QStringLiteral("/real.LST"), here + QStringLiteral("/a.LST")));
        bool isNew = false, cut = false;
        SetFileSetHook([&](const MFileSetStep& Step) {
            isNew = isNew || Step.What == QLatin1String("record");
            if (Step.InSet == k)
                throw EFileSetCrash{Step};
        });
        try {
            WriteFileSet(
                {{here + QStringLiteral("/a.LST"), "new a"}, {here + QStringLiteral("/a.BMP"), "new b"}});
        } catch (const EFileSetCrash&) {
            cut = true;
        }
        SetFileSetHook({});
        RepairSetOf(here + QStringLiteral("/a.LST"));
        EXPECT_EQ(kdstest::ReadFile(here + QStringLiteral("/a.LST")), isNew ? "new a" : "old a");
        EXPECT_EQ(kdstest::ReadFile(here + QStringLiteral("/a.BMP")), isNew ? "new b" : "old b");
        EXPECT_TRUE(QFileInfo(here + QStringLiteral("/a.LST")).isSymLink());
        EXPECT_TRUE(Hidden(here).isEmpty()) << Hidden(here).join(' ').toStdString();
        EXPECT_TRUE(Hidden(there).isEmpty()) << Hidden(there).join(' ').toStdString();
        if (!cut)
            break;
    }
}

// A set one of whose names is a link is written through it only into a file of the kind the link's
// own name is of, letter case aside: a link to a designer's notes, to another project's file of
// another kind or to a picture of another format, and a link of no station kind, refuse the whole set
// before any step (no temporary, no record, not even the set's other files), naming the link and the
// file it leads to. A link into a file of its own kind is written through.
TEST(FileSet, ALinkIsWrittenThroughOnlyIntoAFileOfItsOwnKind) {
    const THookOff off;
    const struct {
        const char* Link;   // in the set's folder, the set's second file (after a.BMP)
        const char* Target; // in another folder
        bool Written;
    } cases[] = {
        {"a.LST", "notes.txt", false},  {"a.LST", "y.JXW", false},
        {"a.LST", "NOTES", false},      {"a.JXW", "photo.png", false},
        {"notes.txt", "x.LST", false},  {"DeskTop.dsk", "other.dsk", false},
        {"a.LST", "real.lst", true},    {"DeskTop.dsk", "desktop.DSK", true},
        {"a.jpg", "picture.JPG", true}, {"a.jpg", "picture.jpeg", true},
        {"a.TIF", "scan.tiff", true},   {"a.jpg", "picture.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Link) + " -> " + c.Target);
        QTemporaryDir dir;
        const QString here = dir.filePath(QStringLiteral("here")),
                      there = dir.filePath(QStringLiteral("there"));
        ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
        const QString link = here + QLatin1Char('/') + QLatin1String(c.Link),
                      target =
                          QFileInfo(there).canonicalFilePath() + QLatin1Char('/') + QLatin1String(c.Target);
        kdstest::WriteFile(here + QStringLiteral("/a.BMP"), "old b");
        kdstest::WriteFile(target, "the bytes of the file the link leads to");
        ASSERT_TRUE(QFile::link(target, link));
        const auto hereBefore = Snapshot(here), thereBefore = Snapshot(there);
        int steps = 0;
        SetFileSetHook([&](const MFileSetStep&) { ++steps; });
        try {
            WriteFileSet({{here + QStringLiteral("/a.BMP"), "new b"}, {link, "new bytes"}});
            EXPECT_TRUE(c.Written) << "written through";
        } catch (const EFileSetError& e) {
            EXPECT_FALSE(c.Written) << e.Message().toStdString();
            EXPECT_EQ(e.File, link);
            EXPECT_EQ(e.LinkTarget, target);
            EXPECT_TRUE(e.Reason.contains(target)) << e.Reason.toStdString();
            EXPECT_FALSE(e.Unrepaired.has_value());
        }
        SetFileSetHook({});
        if (!c.Written) {
            EXPECT_EQ(steps, 0);
            EXPECT_EQ(Snapshot(here), hereBefore);
            EXPECT_EQ(Snapshot(there), thereBefore);
            continue;
        }
        EXPECT_EQ(kdstest::ReadFile(target), "new bytes");
        EXPECT_EQ(kdstest::ReadFile(here + QStringLiteral("/a.BMP")), "new b");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(Hidden(here).isEmpty()) << Hidden(here).join(' ').toStdString();
        EXPECT_TRUE(Hidden(there).isEmpty()) << Hidden(there).join(' ').toStdString();
    }
}

// A repair of the whole folder running while a set is written there: between its reading of the
// records and its clearing of the temporaries nobody names, the writer puts its first file in place,
// so the temporary's name holds the only old bytes. The repair leaves them: the writer, failing at
// its second file, takes the first back whole.
TEST(FileSetCrash, ARepairBesideAWriterLeavesTheOldBytesItKeeps) {
    QTemporaryDir dir;
    const QString d = dir.path();
    kdstest::WriteFile(d + QStringLiteral("/A.LST"), "old a");
    kdstest::WriteFile(d + QStringLiteral("/A.BMP"), "old b");
    // A record another set left, cut by a crash: it holds the repair between its two readings.
    kdstest::WriteFile(d + QStringLiteral("/.Z.LST.0badcafe.set"), "kds-file-set 1\n");
    std::mutex m;
    std::condition_variable changed;
    int phase = 0; // 1: the repair read the records; 2: the writer put its first file; 3: repaired
    const auto reach = [&](int P) {
        {
            const std::lock_guard<std::mutex> l(m);
            phase = P;
        }
        changed.notify_all();
    };
    const auto waitFor = [&](int P) {
        std::unique_lock<std::mutex> l(m);
        changed.wait(l, [&] { return phase >= P; });
    };
    struct TRepairSteps : MFileSetSteps {
        std::function<void()> OnRecord;
        QString RemoveFile(const QString& Path) override {
            if (Path.endsWith(QLatin1String(".set")) && OnRecord) {
                OnRecord();
                OnRecord = nullptr;
            }
            return MFileSetSteps::RemoveFile(Path);
        }
    } repairSteps;
    repairSteps.OnRecord = [&] {
        reach(1);
        waitFor(2);
    };
    struct TWriterSteps : MFileSetSteps {
        std::function<void()> AfterFirst;
        int Count = 0;
        int Exchange(const QByteArray& From, const QByteArray& To) override {
            ++Count;
            if (Count == 2)
                return EIO;
            const int error = MFileSetSteps::Exchange(From, To);
            if (Count == 1)
                AfterFirst();
            return error;
        }
    } writerSteps;
    writerSteps.AfterFirst = [&] {
        reach(2);
        waitFor(3);
    };
    std::thread repair([&] {
        (void)RepairFileSets(d, &repairSteps);
        reach(3);
    });
    waitFor(1);
    EXPECT_THROW(
        WriteFileSet({{d + QStringLiteral("/A.LST"), "new a"}, {d + QStringLiteral("/A.BMP"), "new b"}},
                     &writerSteps),
        EFileSetError);
    repair.join();
    EXPECT_EQ(kdstest::ReadFile(d + QStringLiteral("/A.LST")), "old a");
    EXPECT_EQ(kdstest::ReadFile(d + QStringLiteral("/A.BMP")), "old b");
    EXPECT_TRUE(kdstest::HiddenFiles(d).filter(QStringLiteral(".A.")).isEmpty())
        << kdstest::HiddenFiles(d).join(QLatin1Char(' ')).toStdString();
}
