// The digests a set's record keeps: SHA-256 in lowercase hex, the same values the station's records
// have always carried, so that a record written by an earlier station is read by this one and the
// other way round.
#include "platform/Digest.h"
#include "platform/FileDigests.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// Known digests (FIPS 180-2's examples and the empty input), whole and added in uneven pieces, and a
// digest started anew after its result.
TEST(Sha256, GivesTheKnownDigestsWholeAndInPieces) {
    const struct {
        QByteArray In;
        const char* Hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    TSha256 reused;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.In.size()) + " bytes");
        EXPECT_EQ(Sha256Hex(c.In), QByteArray(c.Hex));
        TSha256 pieces;
        for (qsizetype at = 0, step = 1; at < c.In.size(); at += step, step = step * 3 + 1)
            pieces.Add(c.In.constData() + at, std::size_t(std::min(step, c.In.size() - at)));
        EXPECT_EQ(pieces.Hex(), QByteArray(c.Hex));
        reused.Add(c.In);
        EXPECT_EQ(reused.Hex(), QByteArray(c.Hex));
    }
}

// A record as an earlier station wrote it, for a save of a.LST and a.BMP cut after a.LST was put in
// place, its files seen under other inodes (a copy of the folder): the repair knows them by their
// digests alone and finishes the set.
TEST(Sha256, ARecordOfAnEarlierStationIsFinished) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QByteArray record = "kds-file-set 2\n"
                              "tmp\ta.LST\t.a.LST.0123abcd.tmp\t5\t"
                              "fbb6b30b41732026a9073fd355103e207f6b3c7c1adc086724df42e286417adf\n"
                              "tmp\ta.BMP\t.a.BMP.4567cdef.tmp\t5\t"
                              "edb4e7dcf53a28bf272c6a678749c3d97e77f7d3f87bd23cb13004ad50fbef65\n"
                              "1\t1:11:5:1700000000:1\t1:12:5:1600000000:1\t"
                              "fbb6b30b41732026a9073fd355103e207f6b3c7c1adc086724df42e286417adf\t"
                              "eda24220aaabb967c3198b14fad462ab6215f7fac85ae789a90a07e1ad77ec3f\t"
                              "a.LST\ta.LST\t.a.LST.0123abcd.tmp\t.a.LST.89abcdef.old\n"
                              "1\t1:13:5:1700000000:2\t1:14:5:1600000000:2\t"
                              "edb4e7dcf53a28bf272c6a678749c3d97e77f7d3f87bd23cb13004ad50fbef65\t"
                              "91b6a472439e5d3e1bbc69be3c736b08ad00ed8c04e04a73ec8b38b2ccc5b94d\t"
                              "a.BMP\ta.BMP\t.a.BMP.4567cdef.tmp\t.a.BMP.fedcba98.old\n"
                              "end\td1c38eab34e4b63d0dfd2907e2ddfbfe7ca5a0db33e8e60a1f8dd83708dc4770\n";
    kdstest::WriteFile(dir.filePath(QStringLiteral("a.LST")), "new a");
    kdstest::WriteFile(dir.filePath(QStringLiteral(".a.LST.0123abcd.tmp")), "old a");
    kdstest::WriteFile(dir.filePath(QStringLiteral("a.BMP")), "old b");
    kdstest::WriteFile(dir.filePath(QStringLiteral(".a.BMP.4567cdef.tmp")), "new b");
    kdstest::WriteFile(dir.filePath(QStringLiteral(".a.LST.0badcafe.set")), record);
    EXPECT_NO_THROW(RepairSetOf(dir.filePath(QStringLiteral("a.LST"))));
    EXPECT_EQ(kdstest::ReadFile(dir.filePath(QStringLiteral("a.LST"))), "new a");
    EXPECT_EQ(kdstest::ReadFile(dir.filePath(QStringLiteral("a.BMP"))), "new b");
    EXPECT_TRUE(kdstest::HiddenFiles(dir.path()).isEmpty())
        << kdstest::HiddenFiles(dir.path()).join(' ').toStdString();
}

// The record this station writes carries the same digests: of the new and old bytes, and its end line
// as an earlier station checks it.
TEST(Sha256, ARecordOfThisStationCarriesTheSameDigests) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.LST"));
    kdstest::WriteFile(a, "old a");
    ASSERT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet({{a, "new a"}}); }));
    const QStringList records = kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".set"));
    ASSERT_EQ(records.size(), 1);
    const QByteArray bytes = kdstest::ReadFile(dir.filePath(records.first()));
    const qsizetype end = bytes.lastIndexOf("end\t");
    ASSERT_GT(end, 0);
    EXPECT_EQ(bytes, kdstest::Sealed(bytes.left(end)));
    EXPECT_TRUE(bytes.contains("\tfbb6b30b41732026a9073fd355103e207f6b3c7c1adc086724df42e286417adf\t"
                               "eda24220aaabb967c3198b14fad462ab6215f7fac85ae789a90a07e1ad77ec3f\t"))
        << bytes.toStdString();
}

// A file read once beside the bytes a save would write over it: one that holds them is told so (and
// is not digested), any other is known by the digest of all of its bytes, wherever it first differs:
// in its first read, in a later one, in its last byte, or in its size.
TEST(Sha256, AFileReadOnceBesideNewBytesIsKnownByItsWholeDigest) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.BMP"));
    QByteArray bytes(3 * 1024 * 1024 + 5, 'x');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4099);
    const auto changedAt = [&](qsizetype At) {
        QByteArray b = bytes;
        b[At] = char(b[At] ^ 1);
        return b;
    };
    const struct {
        const char* What;
        QByteArray File;
    } cases[] = {
        {"the same bytes", bytes},
        {"first byte", changedAt(0)},
        {"in a later read", changedAt(1024 * 1024 + 17)},
        {"last byte", changedAt(bytes.size() - 1)},
        {"shorter", bytes.left(bytes.size() - 1)},
        {"longer", bytes + 'y'},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        kdstest::WriteFile(path, c.File);
        std::optional<MReadFile> read;
        const bool holds = FileHoldsBytes(path, bytes, read);
        EXPECT_EQ(holds, c.File == bytes);
        ASSERT_EQ(read.has_value(), !holds);
        if (read) {
            EXPECT_EQ(read->Digest, kdstest::Digest(c.File));
        }
    }
    std::optional<MReadFile> read;
    EXPECT_FALSE(FileHoldsBytes(dir.filePath(QStringLiteral("none.BMP")), bytes, read));
    EXPECT_FALSE(read.has_value());
}

// A save given what was read of the file it replaces takes that digest only while the file is the
// one read: a file changed since (by another program, between the read and the save) is digested as
// it stands, also when it kept its size and only its time tells, so that the record knows the old
// bytes the save keeps. A save cut once its file went in is then repaired as a copy of the folder
// repairs it (no file the same one, every file known by its bytes): the new file stays and the old
// bytes go, with nothing hidden left.
TEST(Sha256, ASaveTakesTheDigestReadBeforeOnlyOfTheSameFile) {
    const kdstest::TFileSetHookOff off;
    const struct {
        const char* What;
        QByteArray Since; // what another program wrote over the file after the read (none: nothing)
    } cases[] = {{"the same file", {}}, {"changed since", "other a"}, {"changed at the same size", "odd a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir, copy;
        const QString a = dir.filePath(QStringLiteral("a.LST"));
        kdstest::WriteFile(a, "old a");
        std::optional<MReadFile> read;
        ASSERT_FALSE(FileHoldsBytes(a, "new a", read));
        ASSERT_TRUE(read.has_value());
        const QByteArray old = c.Since.isEmpty() ? QByteArray("old a") : c.Since;
        if (!c.Since.isEmpty()) {
            // Written into the same file, a second later than the read.
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
            kdstest::WriteFile(a, c.Since);
            const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0), 0);
        }
        MFileWrite write{a, "new a"};
        write.Read = read;
        ASSERT_TRUE(kdstest::CutAtFirstPut([&] { WriteFileSet({write}); }));
        const QStringList hidden = kdstest::HiddenFiles(dir.path());
        const QStringList records = hidden.filter(QStringLiteral(".set"));
        ASSERT_EQ(records.size(), 1);
        const QByteArray record = kdstest::ReadFile(dir.filePath(records.first()));
        EXPECT_TRUE(record.contains('\t' + kdstest::Digest(old) + '\t')) << record.toStdString();
        for (const QString& name : hidden + QStringList{QStringLiteral("a.LST")})
            ASSERT_TRUE(QFile::copy(dir.filePath(name), copy.filePath(name)));
        for (const QTemporaryDir* folder : {&copy, &dir}) {
            EXPECT_NO_THROW(RepairSetOf(folder->filePath(QStringLiteral("a.LST"))));
            EXPECT_EQ(kdstest::ReadFile(folder->filePath(QStringLiteral("a.LST"))), "new a");
            EXPECT_TRUE(kdstest::HiddenFiles(folder->path()).isEmpty())
                << kdstest::HiddenFiles(folder->path()).join(' ').toStdString();
        }
    }
}

// A digest made beside the making of the bytes is the digest of them all, however the maker tells
// of its progress (in uneven stretches, the same point twice, or not at all before the end).
TEST(Sha256, ADigestBesideTheMakingIsTheDigestOfAllTheBytes) {
    QByteArray bytes(5 * 1024 * 1024 + 3, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 511);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::vector<std::vector<std::size_t>> tellings = {
        {},
        {1, 1, 64, 1000000, 1000000, 4000000},
        {std::size_t(bytes.size())},
    };
    for (const auto& told : tellings) {
        SCOPED_TRACE(told.size());
        TDigestBeside digest(data);
        for (std::size_t upto : told)
            digest.Made(upto);
        digest.Made(std::size_t(bytes.size()));
        EXPECT_EQ(digest.Hex(), Sha256Hex(bytes));
    }
    TDigestBeside none(data);
    EXPECT_EQ(none.Hex(), Sha256Hex(QByteArray()));
}

namespace {
// Writes Bytes into the file Path in place, then gives it back the modification time it had (its
// size, inode and modification time as they were: only the time of the inode's change tells).
void ChangeInPlace(const QString& Path, const QByteArray& Bytes) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path).constData(), &st), 0);
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(Bytes), Bytes.size());
    file.close();
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), times, 0), 0);
}

// Sets the file's modification time Seconds into the past.
void Age(const QString& Path, int Seconds) {
    const timespec times[2] = {{::time(nullptr) - Seconds, 0}, {::time(nullptr) - Seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), times, 0), 0);
}
} // namespace

// A file this process wrote in a set, or read whole (an open digests what it reads), is known by its
// digest while it stands as it was: asked whether it holds some bytes, or what it held before a save
// replaces it, it is not read again. Changed in place, even with its modification time given back, it
// is read again and seen as it is; so is a file read within moments of its last change, since a
// second change in the same tick of the file system's clock would keep its times.
TEST(Sha256, AFileReadOrWrittenHereIsKnownByItsDigestWhileItStandsAsItWas) {
    const kdstest::TFileSetHookOff off;
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("w.LST"));
    WriteFileSet({{written, "new w"}});
    int readings = FileReadings();
    std::optional<MReadFile> read;
    EXPECT_TRUE(FileHoldsBytes(written, "new w", read, kdstest::Digest("new w")));
    EXPECT_FALSE(FileHoldsBytes(written, "newer", read, kdstest::Digest("newer")));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Digest, kdstest::Digest("new w"));
    ASSERT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet({{written, "next w"}}); }));
    EXPECT_EQ(FileReadings(), readings) << "a file written here was read back";
    const QStringList records = kdstest::HiddenFiles(dir.path()).filter(QStringLiteral(".set"));
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(
        kdstest::ReadFile(dir.filePath(records.first())).contains('\t' + kdstest::Digest("new w") + '\t'));
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());

    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "read long after its last change" : "read just after its last change");
        const QString path =
            dir.filePath(settled ? QStringLiteral("settled.BMP") : QStringLiteral("fresh.BMP"));
        const QByteArray bytes(2 * 1024 * 1024, settled ? 's' : 'f');
        kdstest::WriteFile(path, bytes);
        if (settled)
            Age(path, 5);
        {
            const TDigestReads digests;
            EXPECT_EQ(ReadPlainFile(path, bytes.size()), bytes);
        }
        readings = FileReadings();
        std::optional<MReadFile> seen;
        EXPECT_TRUE(FileHoldsBytes(path, bytes, seen, kdstest::Digest(bytes)));
        EXPECT_EQ(FileReadings(), readings + (settled ? 0 : 1));
        QByteArray changed = bytes;
        changed[7] = 'x';
        ChangeInPlace(path, changed);
        EXPECT_FALSE(FileHoldsBytes(path, bytes, seen, kdstest::Digest(bytes)));
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->Digest, kdstest::Digest(changed));
    }
}
