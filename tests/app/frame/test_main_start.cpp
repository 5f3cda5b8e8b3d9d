// The main window's start: the stored settings with their defaults and clamps, written as they change;
// the hint window, the status bar's read-out and the frame around the MDI area.

#include "tests/app/ProjectSupport.h"

#include "app/frame/ProjOptions.h"
#include "app/frame/UMainMenu.h"
#include "app/project/UNewProj.h"
#include "app/project/UOpenProj.h"
#include "ui/ComboEdit.h"
#include "ui/UApplication.h"

#include "app/frame/StationIcon.h"
#include "editors/MRHints.h"
#include "editors/NumEdit_m.h"
#include "model/Ucommon.h"
#include "model/UcstmExp.h"
#include "ui/Adapter.h"
#include "ui/Docks.h"
#include "ui/FriendlyStatusBar.h"
#include "ui/LanguagePack.h"
#include "ui/MainMenu_m.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/label_m.h"

#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

QByteArray Ini(const QByteArray& Values) {
    return "[JXW777]\n" + Values;
}

TEST(MainSettings, AnEmptyFileGivesTheDefaultsAndExitWritesAllFourteen) {
    QString file;
    {
        StationFixture fx;
        ASSERT_TRUE(fx.Station);
        file = fx.SettingsFile;
        const TMainSettings& s = fx.Main().Settings();
        EXPECT_EQ(s.LangID, 1);
        EXPECT_EQ(s.DeskTopMinutes, 3);
        EXPECT_EQ(fx.Main().TickLimit(), 360);
        EXPECT_TRUE(s.AutoHideToolBars);
        EXPECT_TRUE(ListsAutoValidate);
        EXPECT_TRUE(ListBoxShowHint);
        EXPECT_EQ(MachineIndex, -1);
        EXPECT_EQ(GaugeIndex, -1);
        EXPECT_TRUE(s.BrowserPath.isEmpty());
        EXPECT_EQ(s.ZodeZidadedPath, QDir::cleanPath(fx.AppPath()) + "/ZodeZidaded/ZodeZidaded.EXE");
        EXPECT_EQ(s.Jxw666Path, fx.Dir.path() + "/jxw666A/jxw.exe");
        // The language chosen while running is the one written.
        DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageArabic);
        fx.Station.reset();
        QSettings store(file, QSettings::IniFormat);
        store.beginGroup("JXW777");
        EXPECT_EQ(store.childKeys().size(), 14);
        EXPECT_EQ(store.value("LangID").toString(), "0");
        EXPECT_EQ(store.value("ListsAutoValidate").toString(), "1");
        EXPECT_EQ(store.value("ListBoxShowHint").toString(), "1");
        EXPECT_EQ(store.value("AutoHideToolBars").toString(), "1");
        EXPECT_EQ(store.value("DeskTopMinutes").toString(), "3");
        EXPECT_EQ(store.value("MachineIndex").toString(), "-1");
        EXPECT_TRUE(store.contains("SaveLmagePath"));
    }
}

TEST(MainSettings, StoredTextsGiveAValueADefaultOrAClamp) {
    struct Case {
        QByteArray Values;
        int Minutes, Ticks, Lang, Machine;
        bool AutoHide, Validate;
    } cases[] = {
        {"DeskTopMinutes=10\n", 10, 1200, 1, -1, true, true},
        {"DeskTopMinutes=0\n", 1, 120, 1, -1, true, true},
        {"DeskTopMinutes=150\n", 99, 11880, 1, -1, true, true},
        {"DeskTopMinutes=abc\n", 3, 360, 1, -1, true, true},
        {"DeskTopMinutes=-5\nLangID=7\n", 1, 120, 1, -1, true, true},
        {"DeskTopMinutes=123456789012345678901234567890\nMachineIndex=99999999999999999999\n", 3, 360, 1, -1,
         true, true},
        {"LangID=0\nMachineIndex=4\nAutoHideToolBars=false\nListsAutoValidate=0\n", 3, 360, 0, 4, false,
         false},
        {"LangID=x\nAutoHideToolBars=maybe\nListsAutoValidate=true\n", 3, 360, 1, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Values.toStdString());
        StationFixture fx(Ini(c.Values));
        ASSERT_TRUE(fx.Station);
        EXPECT_EQ(fx.Main().Settings().DeskTopMinutes, c.Minutes);
        EXPECT_EQ(fx.Main().TickLimit(), c.Ticks);
        EXPECT_EQ(fx.Main().Settings().LangID, c.Lang);
        EXPECT_EQ(MachineIndex, c.Machine);
        EXPECT_EQ(fx.Main().Settings().AutoHideToolBars, c.AutoHide);
        EXPECT_EQ(ListsAutoValidate, c.Validate);
    }
}

TEST(MainSettings, ASettingsFileThatIsAPipeOrAFolderGivesTheDefaultsWithoutWaiting) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        StationFixture fx(Ini("DeskTopMinutes=10\nLangID=0\n"));
        ASSERT_TRUE(fx.Station);
        ASSERT_EQ(fx.Main().Settings().DeskTopMinutes, 10);
        QFile::remove(fx.SettingsFile);
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(fx.SettingsFile).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(fx.SettingsFile));
        // Reading the pipe would wait for a writer for ever.
        fx.Main().ReadSettings();
        EXPECT_EQ(fx.Main().Settings().DeskTopMinutes, 3);
        EXPECT_EQ(fx.Main().Settings().LangID, 1);
        EXPECT_EQ(fx.Main().TickLimit(), 360);
        // Nor is anything written into it at exit.
        fx.Station.reset();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fx.SettingsFile).constData(), &st), 0);
        EXPECT_EQ(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    }
}

// The station dropped as a crash drops it: its exit never writes the settings, so the next station
// reads what the file held at the crash.
void CrashAndRestart(prjtest::ProjectFixture& Fx) {
    const bool present = QFileInfo::exists(Fx.SettingsFile);
    const QByteArray atTheCrash = present ? kdstest::ReadFile(Fx.SettingsFile) : QByteArray();
    Fx.Station.reset();
    QFile::remove(Fx.SettingsFile);
    if (present)
        kdstest::WriteFile(Fx.SettingsFile, atTheCrash);
    Fx.Station = prjtest::RestartStation(Fx);
    ASSERT_TRUE(Fx.Station);
    Fx.Main().show();
}

// The file dialog of Open Image answers with one name.
struct ImageChoice : MFileDialog {
    explicit ImageChoice(QString Name) : FName(std::move(Name)) {}
    bool Execute(TDialogKind, TFileDialogSettings& Settings, QWidget*) override {
        Settings.FileName = FName;
        return true;
    }
    QString FName;
};

// Each change a designer makes to the settings is in the file as soon as it is made: a station that
// crashes after it comes back with it, not with the defaults.
TEST(MainSettings, AChangeIsWrittenAtOnceAndSurvivesACrash) {
    struct Case {
        const char* Name;
        std::function<void(prjtest::ProjectFixture&, const QString& Folder)> Change;
        std::function<void(TFormMain&, const QString& Folder)> Check;
    };
    const Case cases[] = {
        {"Options accepted",
         [](prjtest::ProjectFixture& Fx, const QString&) {
             TApplication::Services().ModalRunner = [](MModalForm& Form) {
                 auto& f = dynamic_cast<TFormProjOptions&>(Form);
                 f.MNumMinutes->setText(QStringLiteral("10"));
                 f.chkCancelValidate->setChecked(true);
                 f.chkAutoHideTools->setChecked(false);
                 f.FNEdtBrowser->setText(QStringLiteral("/usr/bin/browser"));
                 f.btnOK->click();
             };
             EXPECT_TRUE(Fx.Main().toolsOptionsClick());
         },
         [](TFormMain& M, const QString&) {
             EXPECT_EQ(M.Settings().DeskTopMinutes, 10);
             EXPECT_EQ(M.TickLimit(), 1200);
             EXPECT_FALSE(ListsAutoValidate);
             EXPECT_FALSE(M.Settings().AutoHideToolBars);
             EXPECT_EQ(M.Settings().BrowserPath, QStringLiteral("/usr/bin/browser"));
         }},
        {"language switched",
         [](prjtest::ProjectFixture& Fx, const QString&) {
             Fx.Main().show();
             ASSERT_EQ(Fx.Main().LanguageMenuActions().size(), 2);
             Fx.Main().LanguageMenuActions()[LanguageArabic]->trigger();
             ASSERT_EQ(DMLanguagePack->OLanguagePack->LanguageNumber(), LanguageArabic);
         },
         [](TFormMain& M, const QString&) {
             EXPECT_EQ(M.Settings().LangID, LanguageArabic);
             EXPECT_EQ(DMLanguagePack->OLanguagePack->LanguageNumber(), LanguageArabic);
         }},
        {"Open Image folder",
         [](prjtest::ProjectFixture& Fx, const QString& Folder) {
             const QString picture = QDir(Folder).filePath(QStringLiteral("p.bmp"));
             ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
             TApplication::Services().FileDialogs = [picture] {
                 return std::make_unique<ImageChoice>(picture);
             };
             Fx.Main().MainMenu().FileOpenImageClick();
             TApplication::Services().FileDialogs = nullptr;
             EXPECT_EQ(Fx.Main().Drawings().size(), 1u);
         },
         [](TFormMain& M, const QString& Folder) { EXPECT_EQ(M.Settings().OpenImagePath, Folder); }},
        {"Save Image As folder",
         [](prjtest::ProjectFixture& Fx, const QString& Folder) {
             MBusDrawing* d = Fx.Main().NewKnitWindow();
             Fx.SaveAnswers = {{QDir(Folder).filePath(QStringLiteral("out.png")), 0}};
             EXPECT_TRUE(Fx.Main().SavePicture(*d, true));
         },
         [](TFormMain& M, const QString& Folder) { EXPECT_EQ(M.Settings().SaveImagePath, Folder); }},
        {"Open Project folder",
         [](prjtest::ProjectFixture& Fx, const QString& Folder) {
             auto files = NewProjectFiles(740, 7, 20, 10);
             SaveProjectFiles(QDir(Folder).filePath(QStringLiteral("knit_740e7.LST")), *files);
             TApplication::Services().ModalRunner = [Folder](MModalForm& Form) {
                 auto& f = static_cast<TFormOpenProj&>(Form);
                 f.SetDirectory(Folder);
                 f.FileListBox1->setCurrentRow(0);
                 f.BtnOK->click();
             };
             EXPECT_NE(Fx.Main().FileOpenProjectClick(), nullptr);
         },
         [](TFormMain& M, const QString& Folder) { EXPECT_EQ(M.Settings().OpenProjectPath, Folder); }},
        {"Save Project As folder",
         [](prjtest::ProjectFixture& Fx, const QString& Folder) {
             TPrjContainer* p = Fx.Open(Fx.MakeProject(QStringLiteral("knit_740e7")));
             ASSERT_NE(p, nullptr);
             Fx.SaveAsAnswers = {QDir(Folder).filePath(QStringLiteral("knit_740e7.LST"))};
             EXPECT_TRUE(p->SaveProjectAs());
         },
         [](TFormMain& M, const QString& Folder) { EXPECT_EQ(M.Settings().SaveProjectPath, Folder); }},
        {"New Project machine",
         [](prjtest::ProjectFixture& Fx, const QString&) {
             TApplication::Services().ModalRunner = [](MModalForm& Form) {
                 auto& f = static_cast<TOFormNewProj&>(Form);
                 f.SetMachineIndex(8);
                 f.SetGaugeIndex(3);
                 f.MBtnOK->click();
             };
             EXPECT_NE(Fx.Main().FileNewProjectClick(), nullptr);
         },
         [](TFormMain&, const QString&) {
             EXPECT_EQ(MachineIndex, 8);
             EXPECT_EQ(GaugeIndex, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        prjtest::ProjectFixture fx;
        ASSERT_TRUE(fx.Station);
        const QString folder = fx.Dir.filePath(QStringLiteral("chosen"));
        ASSERT_TRUE(QDir().mkpath(folder));
        c.Change(fx, folder);
        TApplication::Services().ModalRunner = nullptr;
        CrashAndRestart(fx);
        c.Check(fx.Main(), folder);
        DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
    }
}

// A change while the station runs replaces the settings file whole, never rewrites it in place: a
// crash or a full disk in the middle of the writing leaves the old file or the new one. Nothing
// unchanged is written again.
TEST(MainSettings, TheFileIsReplacedWholeAndOnlyWhenSomethingChanged) {
    StationFixture fx(Ini("DeskTopMinutes=5\nLangID=1\n"));
    ASSERT_TRUE(fx.Station);
    const QByteArray before = kdstest::ReadFile(fx.SettingsFile);
    const QString old = fx.SettingsFile + QStringLiteral(".old");
    ASSERT_EQ(::link(QFile::encodeName(fx.SettingsFile).constData(), QFile::encodeName(old).constData()), 0);
    const auto inode = [](const QString& File) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(File).constData(), &st), 0);
        return st.st_ino;
    };
    // A change that changes nothing (the language the station shows already) leaves the file alone.
    fx.Main().show();
    fx.Main().StoreSettings();
    EXPECT_EQ(inode(fx.SettingsFile), inode(old));
    fx.Main().Settings().OpenImagePath = fx.Dir.path();
    fx.Main().StoreSettings();
    EXPECT_NE(inode(fx.SettingsFile), inode(old));
    EXPECT_EQ(kdstest::ReadFile(old), before);
    QSettings store(fx.SettingsFile, QSettings::IniFormat);
    EXPECT_EQ(store.value("JXW777/openImagePath").toString(), fx.Dir.path());
    EXPECT_EQ(store.value("JXW777/DeskTopMinutes").toString(), "5");
}

// Two stations over one settings file, each with a settings object read at its start: each writes
// only what it changed, so neither puts back from its memory a value the other changed meanwhile, and
// a value the file lacks is written all the same.
TEST(MainSettings, TwoStationsOverOneFileKeepEachOthersChanges) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("JXW777.ini"));
    kdstest::WriteFile(file, Ini("LangID=1\nDeskTopMinutes=3\nopenImagePath=/pictures\nGaugeIndex=2\n"));
    QSettings first(file, QSettings::IniFormat), second(file, QSettings::IniFormat);
    const TMainSettings readFirst = ReadMainSettings(first, 2), readSecond = ReadMainSettings(second, 2);

    TMainSettings a = readFirst;
    a.DeskTopMinutes = 10;
    ASSERT_TRUE(WriteMainSettings(first, a, readFirst));
    TMainSettings b = readSecond;
    b.OpenImagePath = QStringLiteral("/scans");
    b.LangID = 0;
    ASSERT_TRUE(WriteMainSettings(second, b, readSecond));
    // The first station again, after the second: its next change keeps the second's.
    TMainSettings a2 = a;
    a2.GaugeIndex = 4;
    ASSERT_TRUE(WriteMainSettings(first, a2, a));

    QSettings check(file, QSettings::IniFormat);
    const TMainSettings now = ReadMainSettings(check, 2);
    EXPECT_EQ(now.DeskTopMinutes, 10);
    EXPECT_EQ(now.OpenImagePath, QStringLiteral("/scans"));
    EXPECT_EQ(now.LangID, 0);
    EXPECT_EQ(now.GaugeIndex, 4);
    // The values none of them changed, missing from the file at the start, are in it now.
    EXPECT_EQ(check.value("JXW777/ListBoxShowHint").toString(), QStringLiteral("1"));
    EXPECT_EQ(check.value("JXW777/MachineIndex").toString(), QStringLiteral("-1"));
}

// A settings file that cannot be written is named in the status bar, once, and no box comes for each
// change; the changes made meanwhile are all written as soon as the file can take them, and the
// status bar says nothing more of it.
TEST(MainSettings, ASettingsFileThatCannotBeWrittenIsNamedInTheStatusBarUntilItCanBe) {
    struct Case {
        const char* Name;
        std::function<void(const QString&File)> Break, Mend;
    };
    // A file too large for the process: the disk has no room for it, also for the superuser.
    struct NoRoom {
        rlimit Old{};
        NoRoom() {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &Old);
            rlimit none = Old;
            none.rlim_cur = 0;
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        ~NoRoom() { ::setrlimit(RLIMIT_FSIZE, &Old); }
    };
    std::unique_ptr<NoRoom> noRoom;
    const Case cases[] = {
        {"a folder in its place",
         [](const QString& File) {
             QFile::remove(File);
             ASSERT_TRUE(QDir().mkpath(File));
         },
         [](const QString& File) { ASSERT_TRUE(QDir(File).removeRecursively()); }},
        {"no room on the disk", [&](const QString&) { noRoom = std::make_unique<NoRoom>(); },
         [&](const QString&) { noRoom.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StationFixture fx(Ini("DeskTopMinutes=5\nLangID=1\n"));
        ASSERT_TRUE(fx.Station);
        fx.Main().show();
        const auto panel = [&] { return fx.Main().FriendlyStatusBar1()->Panel(2).Text; };
        EXPECT_TRUE(fx.Main().SettingsNote().isEmpty());
        c.Break(fx.SettingsFile);
        fx.Main().Settings().OpenImagePath = fx.Dir.path();
        fx.Main().StoreSettings();
        fx.Main().Settings().DeskTopMinutes = 7;
        fx.Main().StoreSettings();
        c.Mend(fx.SettingsFile);
        const QString note = fx.Main().SettingsNote();
        EXPECT_TRUE(note.contains(QDir::toNativeSeparators(fx.SettingsFile))) << note.toStdString();
        EXPECT_TRUE(panel().contains(note));
        EXPECT_EQ(fx.Shown(), 0u);

        fx.Main().Settings().SaveImagePath = fx.Dir.path();
        fx.Main().StoreSettings();
        EXPECT_TRUE(fx.Main().SettingsNote().isEmpty());
        EXPECT_TRUE(panel().isEmpty());
        QSettings store(fx.SettingsFile, QSettings::IniFormat);
        EXPECT_EQ(store.value("JXW777/openImagePath").toString(), fx.Dir.path());
        EXPECT_EQ(store.value("JXW777/DeskTopMinutes").toString(), "7");
        EXPECT_EQ(store.value("JXW777/SaveLmagePath").toString(), fx.Dir.path());
    }
}

namespace {

// A window that cannot take the Arabic texts.
class ArabicRefuser : public MForm {
public:
    ArabicRefuser() {
        new MLanguageAdapter(this);
        SetLanguagePack(DMLanguagePack->OLanguagePack);
        SetResourceLanguage(LanguageEnglish);
        FinishLoading();
    }

protected:
    void DOAfterLanguageChange(int aNewLanguage) override {
        MForm::DOAfterLanguageChange(aNewLanguage);
        if (aNewLanguage == LanguageArabic)
            RaiseM(1003, 9);
    }
};

} // namespace

// The stored language taken when the frame shows: a window that cannot take it says why.
TEST(MainStart, ALanguageAWindowCannotTakeAtTheShowIsShown) {
    StationFixture fx;
    ASSERT_EQ(DMLanguagePack->OLanguagePack->LanguageNumber(), LanguageEnglish);
    ArabicRefuser refuser;
    fx.Main().Settings().LangID = LanguageArabic;
    fx.Main().FormShow();
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].Code, 1003);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 9);
    DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
}

TEST(MainStart, InstallsTheHintWindowAndBuildsTheFrame) {
    StationFixture fx;
    ASSERT_TRUE(fx.Station);
    EXPECT_EQ(fx.StartMessages, 0u);
    const THintOptions o = THintOptions::Installed();
    EXPECT_EQ((std::array{o.Shape, o.ShadowOffset, o.Tail, o.TextAlign}), (std::array{1, 10, 1, 1}));
    EXPECT_EQ(HintPause(), 50);
    EXPECT_EQ(HintHidePause(), 60000);
    EXPECT_NE(ApplicationHintWindow(), nullptr);
    TFormMain& m = fx.Main();
    EXPECT_EQ(m.windowTitle(), "JXW777");
    EXPECT_TRUE(QFileInfo(m.DeskTopFolder()).isDir());
    EXPECT_TRUE(QFileInfo(m.CacheFolder()).isDir());
    EXPECT_EQ(QFileInfo(m.DeskTopFolder()).fileName(), "DeskTop");
    m.resize(900, 600);
    m.show();
    // The free area offered to a drawing is the MDI area's viewport: the docks around it are kept
    // back from the frame's client area.
    EXPECT_EQ(m.MainClientSize(),
              QSize(900, 600 - m.OMainMenu()->height() - m.FriendlyStatusBar1()->height()));
    EXPECT_GE(m.ReservedClientWidth(), m.DockLeft->width() + m.DockRight->width());
    EXPECT_GE(m.ReservedClientHeight(), m.DockUp->height() + m.DockBottom->height());
    EXPECT_GT(m.DockRight->width(), 0);
    EXPECT_GT(m.ReservedClientHeight(), 0);
    // The Language menu of the main menu switches the whole station.
    EXPECT_TRUE(m.MasterAdapter);
    EXPECT_EQ(m.LanguageMenuActions().size(), 2);
}

// The station's own icon is every window's: the main window's, an MDI child's title bar and the
// message box's; none carries the toolkit's logo.
TEST(MainStart, EveryWindowCarriesTheStationsIcon) {
    const QIcon before = QGuiApplication::windowIcon();
    StationFixture fx;
    ASSERT_TRUE(fx.Station);
    const auto picture = [](const QIcon& Icon, int Size) { return Icon.pixmap(Size).toImage(); };
    const QIcon station = StationIcon();
    TFormMain& m = fx.Main();
    m.resize(900, 600);
    m.show();
    QMdiSubWindow* child = m.Client()->addSubWindow(new QWidget);
    child->show();
    TMessageBox box{QString()};
    const QIcon logo = child->style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        const QImage expected = picture(station, size);
        EXPECT_FALSE(expected.isNull());
        EXPECT_NE(expected, picture(logo, size));
        for (const QWidget* w : {static_cast<const QWidget*>(&m), static_cast<const QWidget*>(child),
                                 static_cast<const QWidget*>(&box)})
            EXPECT_EQ(picture(w->windowIcon(), size), expected) << w->metaObject()->className();
    }
    QGuiApplication::setWindowIcon(before);
}

// An intro that records where it was when it showed.
class IntroProbe : public QWidget {
public:
    explicit IntroProbe(QPoint& At) : QWidget(nullptr, Qt::FramelessWindowHint), FAt(At) { resize(500, 250); }

protected:
    void showEvent(QShowEvent*) override { FAt = pos(); }

private:
    QPoint& FAt;
};

TEST(MainStart, TheIntroShowsCentredWhileTheFrameIsCreatedAndIsFreedAfter) {
    QPointer<QWidget> intro;
    QPoint at(-1, -1);
    StationFixture fx(QByteArray(), {}, [&](QWidget*) -> std::unique_ptr<QWidget> {
        auto w = std::make_unique<IntroProbe>(at);
        intro = w.get();
        return w;
    });
    ASSERT_TRUE(fx.Station);
    EXPECT_TRUE(intro.isNull());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(at, QPoint((screen.width() - 500) / 2, (screen.height() - 250) / 2));
}

TEST(MainStart, AFailedStepIsShownAndTheStationDoesNotStart) {
    StationFixture fx(QByteArray(), {}, [](QWidget*) -> std::unique_ptr<QWidget> {
        throw EInvalidOperation(QStringLiteral("no intro"));
    });
    EXPECT_FALSE(fx.Station);
    EXPECT_EQ(fx.StartMessages, 1u);
    EXPECT_EQ(FormMain, nullptr);
    // Nothing was read, so nothing is written.
    EXPECT_FALSE(QFile::exists(fx.SettingsFile));
}

TEST(MainStart, TheStatusReadOutShowsZeroWithItsHintsAndFollowsTheMouse) {
    StationFixture fx;
    ASSERT_TRUE(fx.Station);
    TFormMain& m = fx.Main();
    m.show();
    auto* x = static_cast<MLabel*>(m.LabelXValue());
    auto* y = static_cast<MLabel*>(m.LabelYValue());
    EXPECT_EQ(x->text(), "0");
    EXPECT_EQ(y->text(), "0");
    const std::pair<int, std::array<const char*, 2>> hints[] = {
        {LanguageArabic, {"رقم الإبرة في الرسم", "رقم السطر في الرسم"}},
        {LanguageEnglish, {"Needle Nr in Draw", "Line Nr in Draw"}},
    };
    for (const auto& [lang, texts] : hints) {
        DMLanguagePack->OLanguagePack->SetLanguageNumber(lang);
        EXPECT_EQ(x->toolTip(), QString::fromUtf8(texts[0]));
        EXPECT_EQ(y->toolTip(), QString::fromUtf8(texts[1]));
    }
    m.KnitWindowNotify(1, 5, 124, 37);
    EXPECT_EQ(x->text(), "X:124");
    EXPECT_EQ(y->text(), "Y:37");
    // A status tip lies over them and leaves them as they were.
    m.FriendlyStatusBar1()->showMessage("Pen thickness");
    m.FriendlyStatusBar1()->clearMessage();
    EXPECT_TRUE(x->isVisible());
    EXPECT_EQ(x->text(), "X:124");
    EXPECT_EQ(x->geometry(), QRect(4, 3, 44, 14));
}

} // namespace
