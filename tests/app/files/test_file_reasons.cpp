// Why a project cannot be opened, made or saved, as the message box says it: the station's own
// reasons (a damaged machine file, a project data file that is no project's, a folder where a file
// should be) are numbered lines of the catalogue and read in the language shown, Arabic too; the
// operating system's words stay as given, without the station's English around them; the shell
// tools, without a box, get the English line.
#include "app/files/UProjectFiles.h"
#include "model/ULstFile.h"
#include "model/Ucommon.h"
#include "model/UcstmExp.h"
#include "model/UunvKinds.h"
#include "platform/Bytes.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VisualOrder.h"
#include "tests/ui/LangTestSupport.h"
#include "tools/SampleCutSet.h"
#include "ui/Umessage.h"
#include "ui/UmessageCatalog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The shipped catalogue's box, following its own pack, installed as the shared message box.
struct BoxFixture {
    BoxFixture() {
        Box = std::make_unique<TMessageBox>(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta")),
                                            nullptr, &Pack.Pack());
        Old = MessageBox;
        MessageBox = Box.get();
    }
    ~BoxFixture() { MessageBox = Old; }
    langtest::PackFixture Pack;
    std::unique_ptr<TMessageBox> Box;
    MMessageService* Old = nullptr;
};

// A table offset in the file's form: the low word first.
void PutOffset(QByteArray& File, int At, std::uint32_t Value) {
    ByteWriter w;
    WriteLongSwapped(w, Value);
    File.replace(At, 4, w.ToByteArray());
}

std::uint32_t OffsetAt(const QByteArray& File, int At) {
    ByteReader r(File);
    r.Seek(std::size_t(At));
    return ReadLongSwapped(r);
}

// What one road leaves behind: the reason the reader itself gives (an error, or nothing for the
// project's own reasons) and the message the station shows.
struct Outcome {
    int ReasonCode = 0;  // the numbered reason's subcode; 0 for the operating system's words
    QString ReasonArgs;  // its arguments
    QString English;     // the reader's own text (what a shell tool prints)
    QString SystemWords; // the operating system's words
};

} // namespace

// Each road to a reason, shown in Arabic, in English and without a box (the shell tools): the reason
// is the catalogue line in the language shown, the same line the shipped catalogue gives for the
// reader's numbers; an Arabic one holds no English word; the English one is the reader's own text.
TEST(FileReasons, EveryReasonReadsInTheLanguageShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("r_740e7"));
    const QString lst = base + QStringLiteral(".LST"), bmp = base + QStringLiteral(".BMP"),
                  jxw = base + QStringLiteral(".JXW");
    // A new project's files: S1..S32 and Z1..Z100 hold records, P none, C one.
    {
        auto files = NewProjectFiles(740, 7, 8, 6);
        SaveProjectFiles(lst, *files);
    }
    const QByteArray goodLst = kdstest::ReadFile(lst), goodJxw = kdstest::ReadFile(jxw),
                     goodBmp = kdstest::ReadFile(bmp);
    const auto slot = [](int Kind) { return MainTableInfo(Kind).SlotPos; };
    const auto patched = [&](const std::function<void(QByteArray&)>& Change) {
        QByteArray b = goodLst;
        Change(b);
        return b;
    };
    const std::uint32_t beyond = 0x1000FFFF; // beyond the file, below 2^31
    const std::uint32_t sEnd = OffsetAt(goodLst, slot(lkW));

    const auto open = [&] { OpenProjectFiles(lst); };
    struct Case {
        const char* What;
        int SubCode;                             // 0: the operating system's words
        std::function<void()> Spoil;             // the files as the case has them
        std::function<void()> Reader;            // the reader's own error; none for the project's own
        std::function<void()> Station = nullptr; // raises the EProjectFile shown; none: Open Project
        QString Args = {};                       // the reason's arguments when there is no reader
    };
    const auto writeLst = [&](const QByteArray& Bytes) {
        return [&, Bytes] { kdstest::WriteFile(lst, Bytes); };
    };
    const auto readLst = [&] {
        MProgramLists lists;
        LoadMachineFile(lst, lists.Machine, lists.Lists());
    };
    const auto readJxw = [&] { ReadProjectData(jxw); };
    // The notes by their real path, as a link's target is named.
    const QString notes = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/notes.txt");
    const Case cases[] = {
        {"the header cut short", reasonmsg::HeaderShort, writeLst(goodLst.left(10)), readLst},
        {"the table directory cut short", reasonmsg::DirectoryShort, writeLst(goodLst.left(0x40)), readLst},
        {"a table offset of 2^31", reasonmsg::OffsetTooLarge,
         writeLst(patched([&](QByteArray& b) { b.replace(slot(lkZ), 4, QByteArray("\0\0\x80\0", 4)); })),
         readLst},
        {"the P table starting beyond the end", reasonmsg::StartsBeyond,
         writeLst(patched([&](QByteArray& b) { PutOffset(b, slot(lkP), beyond); })), readLst},
        {"the Z sub-table A ending beyond the end", reasonmsg::EndsBeyond + reasonmsg::SubTableShift,
         writeLst(patched([&](QByteArray& b) { PutOffset(b, ZSubTableInfo(zstC).SlotPos, beyond); })),
         readLst},
        {"the S table ending before it starts", reasonmsg::EndsBeforeStart,
         writeLst(patched([&](QByteArray& b) { PutOffset(b, slot(lkS), sEnd + 2); })), readLst},
        {"S records of 4 bytes", reasonmsg::RecordsTooSmall, writeLst(patched([&](QByteArray& b) {
             b.replace(slot(lkS) + lstPairOffset + 2, 2, QByteArray("\0\4", 2));
         })),
         readLst},
        {"the C record cut short", reasonmsg::RecordCutShort, writeLst(goodLst.left(goodLst.size() - 1)),
         readLst},
        {"an S line naming offset table 256", reasonmsg::OffsetTableBeyond,
         writeLst(patched([&](QByteArray& b) { b.replace(int(sEnd) - 2, 2, QByteArray("\1\0", 2)); })),
         readLst},
        {"a palette value above 24 bits", reasonmsg::PaletteValue,
         [&] {
             kdstest::WriteFile(lst, goodLst);
             QByteArray b = goodJxw;
             b.replace(7 * 4, 4, QByteArray("\0\0\0\1", 4));
             kdstest::WriteFile(jxw, b);
         },
         readJxw},
        {"a negative strip count", reasonmsg::StripCountNegative,
         [&] {
             QByteArray b = goodJxw.left(64 * 4 + 4);
             b += QByteArray("\xff\xff\xff\xff", 4);
             kdstest::WriteFile(jxw, b);
         },
         readJxw},
        {"a project data file that is a folder", reasonmsg::IsFolder,
         [&] {
             QFile::remove(jxw);
             ASSERT_TRUE(QDir().mkdir(jxw));
         },
         readJxw},
        {"a picture that is a folder", reasonmsg::IsFolder,
         [&] {
             QDir().rmdir(jxw);
             kdstest::WriteFile(jxw, goodJxw);
             QFile::remove(bmp);
             ASSERT_TRUE(QDir().mkdir(bmp));
         },
         [&] { LoadProjectPicture(bmp); }},
        {"a machine file that is not there", 0,
         [&] {
             QDir().rmdir(bmp);
             kdstest::WriteFile(bmp, goodBmp);
             QFile::remove(lst);
         },
         readLst},
        {"a name that holds no file name", reasonmsg::NoFileName, [] {}, nullptr,
         [&] { OpenProjectFiles(dir.path() + QStringLiteral("/..")); }},
        {"a new picture too large", reasonmsg::PictureTooLarge, [] {}, nullptr,
         [] { NewProjectFiles(740, 7, 100000, 100000); }, QStringLiteral("100000;100000")},
        {"a folder that is not there", reasonmsg::NoFolder, [] {}, nullptr,
         [&] {
             auto files = NewProjectFiles(740, 7, 8, 6);
             SaveProjectFiles(dir.filePath(QStringLiteral("no/such/x_740e7")), *files);
         }},
        {"a save cut by a crash whose temporaries were changed by hand", prjmsg::SetMixed,
         [&] {
             kdstest::WriteFile(lst, goodLst);
             auto files = NewProjectFiles(740, 7, 9, 6);
             EXPECT_TRUE(kdstest::CutAtFirstPut([&] { SaveProjectFiles(lst, *files); }));
             for (const QString& f :
                  QDir(dir.path()).entryList({QStringLiteral(".r_740e7.*.tmp")}, QDir::Hidden | QDir::Files))
                 kdstest::WriteFile(dir.filePath(f), "changed by hand");
         },
         nullptr},
        {"a machine file that is a link to a designer's notes", reasonmsg::LinkToOtherKind,
         [&] {
             for (const QString& f : kdstest::HiddenFiles(dir.path()))
                 QFile::remove(dir.filePath(f));
             QFile::remove(lst);
             kdstest::WriteFile(notes, "the designer's notes");
             ASSERT_TRUE(QFile::link(notes, lst));
         },
         nullptr,
         [&] {
             auto files = NewProjectFiles(740, 7, 8, 6);
             try {
                 SaveProjectFiles(lst, *files);
             } catch (...) {
                 EXPECT_EQ(kdstest::ReadFile(notes), "the designer's notes");
                 throw;
             }
         },
         notes},
    };

    MMessageCatalog shipped;
    ASSERT_TRUE(shipped.LoadMessageFile(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta"))));
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
    BoxFixture fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Spoil();
        // The reader's own error: its numbers, or the operating system's words.
        Outcome o;
        if (c.Reader) {
            try {
                c.Reader();
                ADD_FAILURE() << "the reader took it";
                continue;
            } catch (const EFileReason& e) {
                o.ReasonCode = e.SubCode;
                o.ReasonArgs = e.Args;
                o.English = e.Message();
            } catch (const EPlainFileError& e) {
                o.ReasonCode = e.Why == EPlainFileError::pwSystem ? 0 : reasonmsg::IsFolder;
                o.SystemWords = e.System;
                // The reader alone names the file: what the shell tools print.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("r_740e7"))) << e.Message().toStdString();
                EXPECT_EQ(e.Why == EPlainFileError::pwFolder, c.SubCode == reasonmsg::IsFolder);
            }
        } else {
            o.ReasonCode = c.SubCode;
            o.ReasonArgs = c.Args;
        }
        ASSERT_EQ(o.ReasonCode, c.SubCode);
        QString englishLine, arabicLine, caption;
        if (c.SubCode != 0) {
            // The line of the shipped catalogue in both languages; the English is the reader's text.
            shipped.LookupMessage(1, reasonmsg::Code, c.SubCode, o.ReasonArgs, englishLine, caption);
            shipped.LookupMessage(0, reasonmsg::Code, c.SubCode, o.ReasonArgs, arabicLine, caption);
            EXPECT_FALSE(englishLine.startsWith(QLatin1String("Error Code"))) << englishLine.toStdString();
            EXPECT_FALSE(arabicLine.startsWith(QLatin1String("Error Code"))) << arabicLine.toStdString();
            if (!o.English.isEmpty()) {
                EXPECT_EQ(englishLine.toStdString(), o.English.toStdString());
            }
            // The Arabic line's own words are Arabic: only its arguments, table letters and module
            // names are Latin.
            QString words;
            shipped.FindMessage(0, reasonmsg::Code, c.SubCode, caption, words);
            EXPECT_FALSE(words.contains(englishWord)) << words.toStdString();
        }

        for (const int language : {LanguageArabic, LanguageEnglish, -1}) {
            SCOPED_TRACE(language);
            if (language >= 0)
                fx.Pack.Pack().SetLanguageNumber(language);
            MessageBox = language >= 0 ? fx.Box.get() : nullptr;
            std::optional<EProjectFile> shown;
            try {
                (c.Station ? c.Station : open)();
            } catch (const EProjectFile& e) {
                shown = e;
            }
            MessageBox = fx.Box.get();
            ASSERT_TRUE(shown.has_value());
            // The reason as the language shows it; the operating system's words alone.
            const QString expected = c.SubCode == 0 ? o.SystemWords
                                     : language < 0
                                         ? englishLine
                                         : fx.Box->MessageLine(reasonmsg::Code, c.SubCode, o.ReasonArgs);
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(shown->Reason.toStdString(), expected.toStdString());
            EXPECT_FALSE(shown->Reason.contains(QLatin1String("Cannot"))) << shown->Reason.toStdString();
            if (language != LanguageArabic)
                continue;
            // The message the box shows holds the Arabic reason, and of English only the file's name
            // and the operating system's words.
            QString text;
            fx.Box->LookupMessage(shown->Code, shown->SubCode, shown->Args, text, caption);
            EXPECT_TRUE(text.contains(expected)) << text.toStdString();
            QString rest = text;
            rest.remove(shown->File).remove(o.SystemWords);
            // The files the reason names are named as they are.
            for (const QString& name : o.ReasonArgs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                rest.remove(name);
            // The hidden files a cut save left are named as they are.
            for (const QString& hidden : kdstest::HiddenFiles(dir.path()))
                rest.remove(hidden);
            EXPECT_FALSE(rest.contains(englishWord)) << text.toStdString();
        }
    }
}

// The message of a set that cannot be made whole, by every reason and every road, and the last line of
// a list of sets cut short: the English the code gives without a box (the shell tools) is the shipped
// catalogue's English line for line, and the Arabic message holds no English word besides the names of
// the files and the operating system's words.
TEST(FileReasons, TheMessagesOfCutSavesReadInTheLanguageShown) {
    const QString folder = QStringLiteral("/home/designer/winter 2026/");
    MUnrepairedSet set = SampleCutSet(MUnrepairedSet::Mixed, folder);
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
    BoxFixture fx;
    for (const MUnrepairedSet::TWhy why :
         {MUnrepairedSet::Mixed, MUnrepairedSet::Busy, MUnrepairedSet::Damaged, MUnrepairedSet::Refused,
          MUnrepairedSet::ReadOnly}) {
        for (const MSetRoad road : {MSetRoad::Open, MSetRoad::Save, MSetRoad::Export}) {
            SCOPED_TRACE(int(why) * 10 + int(road));
            set.Why = why;
            fx.Pack.Pack().SetLanguageNumber(LanguageEnglish);
            const EProjectFile english = UnrepairedSetError(set, road);
            MessageBox = nullptr;
            const EProjectFile plain = UnrepairedSetError(set, road);
            MessageBox = fx.Box.get();
            EXPECT_EQ(plain.Args.toStdString(), english.Args.toStdString());
            fx.Pack.Pack().SetLanguageNumber(LanguageArabic);
            const EProjectFile arabic = UnrepairedSetError(set, road);
            QString text, caption;
            fx.Box->LookupMessage(arabic.Code, arabic.SubCode, arabic.Args, text, caption);
            EXPECT_FALSE(text.startsWith(QLatin1String("Error Code"))) << text.toStdString();
            QString rest = text;
            rest.remove(folder + QStringLiteral("abc_740e7")).remove(set.System);
            // The hidden names first: each holds the name of the file it stands for.
            for (const QString& f : set.NewBytes + set.OldBytes + QStringList{set.Record} + set.Files)
                rest.remove(QFileInfo(f).fileName());
            EXPECT_FALSE(rest.contains(englishWord)) << text.toStdString();
        }
    }
    QStringList many;
    for (int i = 0; i < TellMostSets + 5; ++i)
        many << folder + QStringLiteral("p%1_740e7").arg(i);
    fx.Pack.Pack().SetLanguageNumber(LanguageEnglish);
    const QString english = SetLines(many);
    MessageBox = nullptr;
    EXPECT_EQ(SetLines(many).toStdString(), english.toStdString());
    MessageBox = fx.Box.get();
}

// A line of a list naming a file and what is said of it, as the library's picker and the desktop
// recovery put them into their messages: in English it is the plain "name (detail): reason" with or
// without a box; in an Arabic message it reads right to left, the name first (rightmost), then its
// detail and the reason, each name whole and left to right, whether the reason is the station's Arabic
// line or the system's English words.
TEST(FileReasons, ALineNamingAFileAndWhatIsSaidOfItReadsInTheLanguageShown) {
    BoxFixture fx;
    const QString name = QStringLiteral("scarf"), detail = QStringLiteral(".scarf.mod.3fa9c01d.set");
    const QString system = QStringLiteral("Read-only file system");
    fx.Pack.Pack().SetLanguageNumber(LanguageEnglish);
    const QString englishReason = fx.Box->MessageLine(11, prjmsg::SetMixed, QString());
    const QString english = name + QStringLiteral(" (") + detail + QStringLiteral("): ") + englishReason;
    EXPECT_EQ(NamedLine(name, detail, englishReason).toStdString(), english.toStdString());
    MessageBox = nullptr;
    EXPECT_EQ(NamedLine(name, detail, englishReason).toStdString(), english.toStdString());
    MessageBox = fx.Box.get();
    fx.Pack.Pack().SetLanguageNumber(LanguageArabic);
    const QString arabicReason = fx.Box->MessageLine(11, prjmsg::SetMixed, QString());
    for (const QString& reason : {arabicReason, system}) {
        SCOPED_TRACE(reason.toStdString());
        QString text, caption;
        fx.Box->LookupMessage(11, 6842,
                              NamedLine(name, detail, reason) + QStringLiteral(";/opt/station/Export/"), text,
                              caption);
        const QStringList lines = text.split(QStringLiteral("\r\n")).filter(detail);
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        const QString drawn = kdstest::VisualOrder(lines[0], Qt::RightToLeft);
        // From the left: the reason, then ":" and the detail in its brackets, then the name.
        EXPECT_TRUE(drawn.endsWith(detail + QStringLiteral("(") + name)) << drawn.toStdString();
        const QString reasonDrawn = reason == system ? QStringLiteral("Read-onlyfilesystem")
                                                     : kdstest::VisualOrder(reason, Qt::RightToLeft);
        EXPECT_TRUE(drawn.startsWith(reasonDrawn + QStringLiteral(":)"))) << drawn.toStdString();
    }
}

// A save into a folder the system refuses to make a file in (a read-only disk) names the folder and
// the system's words in a line of the language shown: no English of the station's around them.
TEST(FileReasons, AFolderTheSystemRefusesIsNamedInTheLanguageShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BoxFixture fx;
    for (const int language : {LanguageArabic, LanguageEnglish}) {
        SCOPED_TRACE(language);
        fx.Pack.Pack().SetLanguageNumber(language);
        const QString expected =
            fx.Box->MessageLine(reasonmsg::Code, reasonmsg::FolderRefused,
                                dir.path() + QStringLiteral(".seen;Read-only file system"));
        ASSERT_FALSE(expected.isEmpty());
        // 1: the save refused with the catalogue's line; 2: refused otherwise; 3: saved.
        const int answer = kdstest::InReadOnlyMount(dir.path(), [&](const QString& Seen) {
            auto files = NewProjectFiles(740, 7, 8, 6);
            try {
                SaveProjectFiles(Seen + QStringLiteral("/r_740e7.LST"), *files);
            } catch (const EProjectFile& e) {
                if (e.Args.contains(expected))
                    return 1;
                std::fprintf(stderr, "%s\n", e.Args.toUtf8().constData());
                return 2;
            }
            return 3;
        });
        if (answer < 0)
            GTEST_SKIP() << "no read-only mount can be made here";
        EXPECT_EQ(answer, 1);
    }
}
