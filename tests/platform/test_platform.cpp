/*
 * Checks the platform helpers against fixed cases: rounding of halves to even, integer arithmetic
 * and casts that raise instead of wrapping, colors with red in the low byte, the system-color
 * table and its change counter, path resolution that ignores case, the stored-text codec, and
 * reading of plain files within a byte bound. The cases that change process-wide state
 * (SetSysColor, SetAppFolder) put it back before they end, so that later cases see the defaults.
 */
#include "platform/AppFolder.h"
#include "platform/Color.h"
#include "platform/Errors.h"
#include "platform/PlainFile.h"
#include "platform/SysColors.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

TEST(Round, HalvesGoToEven) {
    const struct {
        double In;
        std::int64_t Out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.6, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.In), c.Out) << c.In;
    // A value far outside the 64-bit range and a NaN have no integer to give, and both raise
    // EIntOverflow instead.
    EXPECT_THROW(Round(1e30), EIntOverflow);
    EXPECT_THROW(Round(std::nan("")), EIntOverflow);
}

TEST(CheckedArithmetic, RaisesInsteadOfWrapping) {
    // INT_MAX + 1 and INT_MIN - 1 would wrap in int, and 65536 * 65536 is 2^32, above int's
    // largest value of 2^31 - 1.
    EXPECT_EQ(CheckedAdd(2, 3), 5);
    EXPECT_THROW(CheckedAdd(INT_MAX, 1), EIntOverflow);
    EXPECT_THROW(CheckedSub(INT_MIN, 1), EIntOverflow);
    EXPECT_THROW(CheckedMul(65536, 65536), EIntOverflow);
    // The cast checks the target's range: 255 fits uint8_t but 256 does not, and -1 fits no
    // unsigned type. CheckRange raises ERangeError, a different type from the overflows.
    EXPECT_EQ(CheckedCast<std::uint8_t>(255), 255);
    EXPECT_THROW(CheckedCast<std::uint8_t>(256), EIntOverflow);
    EXPECT_THROW(CheckedCast<std::uint32_t>(-1), EIntOverflow);
    EXPECT_THROW(CheckRange(11, 1, 10, "x"), ERangeError);
}

TEST(Color, RedIsTheLowByte) {
    const TColor c = RGB(0x12, 0x34, 0x56);
    // RGB(0x12, 0x34, 0x56) packs red into bits 0-7, green into 8-15 and blue into 16-23, which
    // gives 0x563412.
    EXPECT_EQ(c, 0x563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(SysColors, ResolveThroughOneTableThatCountsItsChanges) {
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080u);
    EXPECT_EQ(ColorToRGB(clWindowFrame), 0u);
    EXPECT_EQ(ColorToRGB(0x800000FFu), 0u) << "an index outside the table";
    // A value whose high byte is 0x02 is read as a plain color, and only its low three bytes
    // remain.
    EXPECT_EQ(ColorToRGB(0x02123456u), 0x123456u) << "other high bytes are dropped";
    // SetSysColor(15, ...) changes what clBtnFace resolves to, so index 15 is the face entry here;
    // the generation moves with each change, and users of the table can compare it with a value
    // they kept.
    const std::uint32_t before = SysColorGeneration();
    SetSysColor(15, 0x112233);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x112233u);
    EXPECT_NE(SysColorGeneration(), before);
    SetSysColor(99, 1); // ignored
    // Restores the defaults, so that no later case sees the face color set above.
    ResetSysColors();
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
}

TEST(AppFolder, ResolvesEachComponentWithoutRegardToCase) {
    QTemporaryDir dir;
    // The names on disk differ in case from every request below, so each match has to come from
    // comparing without regard to case.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("DTA/Sub")));
    QFile f(dir.path() + QStringLiteral("/DTA/Sub/SysMsg.Dta"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString base = dir.path();
    // The request uses backslashes and its own case; the result uses slashes and the spelling
    // found on disk for each component.
    EXPECT_EQ(ResolvePath(base, QStringLiteral("Dta\\sub\\sysmsg.dta")),
              base + QStringLiteral("/DTA/Sub/SysMsg.Dta"));
    // Missing components keep their spelling, so new files can be named.
    EXPECT_EQ(ResolvePath(base, QStringLiteral("dta\\New\\x.txt")), base + QStringLiteral("/DTA/New/x.txt"));
    // A trailing backslash stays as a trailing slash, and a component with no match keeps the
    // spelling it was given.
    EXPECT_EQ(ResolvePath(base, QStringLiteral("Samples\\")), base + QStringLiteral("/Samples/"));

    // AppFolder gives the folder with a trailing slash, and AppFile resolves a relative name under
    // it as ResolvePath does.
    SetAppFolder(base);
    EXPECT_EQ(AppFolder(), base + QStringLiteral("/"));
    EXPECT_EQ(AppFile(QStringLiteral("dta\\SUB")), base + QStringLiteral("/DTA/Sub"));
    // Clears the folder so that no other case resolves files under this temporary directory.
    SetAppFolder(QString());

    // A folder standing by the exact name is taken before any other spelling of it, whichever the
    // folder lists first.
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("desktop")));
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("DeskTop")));
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("Export")));
    // Two folders differ only in case; each exact name finds its own folder, not the one the
    // listing gives first.
    for (const char* name : {"DeskTop", "desktop"})
        EXPECT_EQ(ResolvePath(base, QString::fromLatin1(name) + QStringLiteral("\\DT1.LST")),
                  base + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral("/DT1.LST"));
    // No folder is spelled "EXPORT", so the only match that ignores case, "Export", is taken.
    EXPECT_EQ(ResolvePath(base, QStringLiteral("EXPORT\\")), base + QStringLiteral("/Export/"));
}

TEST(TextCodec, StoredTextsRoundTrip) {
    const QString arabic = QStringLiteral("العربية");
    // Text outside Latin-1 must come back unchanged after encoding and decoding.
    EXPECT_EQ(DecodeStoredText(EncodeStoredText(arabic)), arabic);
    // Plain ASCII bytes and UTF-8 bytes both decode to the text they spell.
    EXPECT_EQ(DecodeStoredText(QByteArray("Body")), QStringLiteral("Body"));
    EXPECT_EQ(DecodeStoredText(QStringLiteral("é").toUtf8()), QStringLiteral("é"));
}

TEST(PlainFile, ReadsPlainFilesWithinTheirBoundAndRefusesTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("f.bin"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abcdef");
    f.close();
    // A bound equal to the size (6 bytes) is allowed. The head reader gives at most the count
    // asked for, and the whole file without an error when the file is shorter.
    EXPECT_EQ(ReadPlainFile(file, 6), QByteArray("abcdef"));
    EXPECT_EQ(ReadPlainFileHead(file, 4), QByteArray("abcd"));
    EXPECT_EQ(ReadPlainFileHead(file, 100), QByteArray("abcdef"));
    // Above the bound: refused, also a file far larger than memory (sparse, so nothing is written).
    QFile huge(dir.filePath(QStringLiteral("huge.bin")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 1 << 36 is 64 GiB; resize makes a sparse file, so only its reported size is large.
    ASSERT_TRUE(huge.resize(qint64(1) << 36));
    huge.close();
    for (const auto& [path, bound] :
         {std::pair{file, std::int64_t(5)}, std::pair{huge.fileName(), std::int64_t(1) << 20}}) {
        try {
            ReadPlainFile(path, bound);
            // Reached only when no exception was raised.
            ADD_FAILURE() << path.toStdString();
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Cannot read %1: the file is too large (more than %2 bytes)")
                          .arg(path)
                          .arg(bound));
        }
    }
    // A file that says it is empty but holds more, as the system's own files do, is read on to the
    // bound, and one byte over it is enough to refuse it.
    const QString status = QStringLiteral("/proc/self/status");
    // The system reports a size of 0 for this file; 1 MiB is enough for its text, which begins
    // with "Name:", while a bound of 10 is exceeded as the reader goes on.
    EXPECT_TRUE(ReadPlainFile(status, 1 << 20).startsWith("Name:"));
    EXPECT_THROW(ReadPlainFile(status, 10), EReadError);

    // What is no plain file is refused at once: a pipe with no writer is not waited on, a device
    // that never ends is not read.
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // A named pipe with no writer: a plain open for reading would block on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString Path;
        const char* Reason;
    } refused[] = {
        {dir.filePath(QStringLiteral("missing")), "No such file or directory"},
        {dir.path(), "it is a folder"},
        {pipe, "it is not a plain file but a pipe, device or socket"},
        {QStringLiteral("/dev/zero"), "it is not a plain file but a pipe, device or socket"},
    };
    // Each path goes through both readers, and each must raise "Cannot open" with the reason
    // listed for that path.
    for (const auto& c : refused)
        for (bool head : {false, true}) {
            SCOPED_TRACE(c.Path.toStdString());
            try {
                head ? ReadPlainFileHead(c.Path, 10) : ReadPlainFile(c.Path, 1 << 20);
                ADD_FAILURE();
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Cannot open %1: %2").arg(c.Path, QLatin1String(c.Reason)));
            }
        }
}
