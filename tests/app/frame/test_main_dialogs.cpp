// The Options dialog, the intro and about windows and the picture button of the intro, the keys
// of every OK/Cancel dialog, and the number fields typed key by key.

#include "tests/support/PlainMessages.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestSupport.h"

#include "app/board/UFontDlg.h"
#include "app/board/UPictureDialogs.h"
#include "app/frame/Intro.h"
#include "app/frame/ProjOptions.h"
#include "app/frame/TwoImageButton.h"
#include "app/frame/UMainSettings.h"
#include "app/importexport/UFormFixedProg.h"
#include "app/importexport/UFormImport.h"
#include "app/importexport/UFormImportData.h"
#include "app/importexport/UFormImportModulePrperty.h"
#include "app/importexport/UFormRIBProg.h"
#include "app/project/UNewProj.h"
#include "app/project/UOpenProj.h"
#include "app/testwindows/UYCcolors.h"
#include "app/transfer/UFormTelCalls.h"
#include "editors/NumEdit_m.h"
#include "editors/SpecFuncForm.h"
#include "imaging/Bitmap.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageLimits.h"
#include "platform/AppFolder.h"
#include "ui/ComboEdit.h"
#include "ui/RadioButton_m.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/label_m.h"
#include "ui/memo_m.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The program's language pack, in English, for the time of a test.
struct EnglishPack {
    EnglishPack() { Module.OLanguagePack->SetLanguageNumber(LanguageEnglish); }
    TDMLanguagePack Module;
};

// Pointer moves and clicks given to a widget at once.
void Move(QWidget* W, QPoint At) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W, &move);
}
void Click(QWidget* W, QPoint At) {
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(W, &e);
    }
}

// Plays the person's part in the next modal form.
struct ModalScript {
    explicit ModalScript(std::function<void(MModalForm&)> Play) {
        TApplication::Services().ModalRunner = std::move(Play);
    }
    ~ModalScript() { TApplication::Services().ModalRunner = nullptr; }
};

// ---- Options.

struct OptionsCase {
    const char* Typed; // the minutes typed into the dialog
    int Stored;        // the minutes taken back
    int TickLimit;
};

TEST(ProjOptions, OkTakesTheValuesBackWithTheMinutesHeldTo1To99) {
    EnglishPack pack;
    const OptionsCase cases[] = {{"0", 1, 120}, {"150", 99, 11880}, {"7", 7, 840}};
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TMainSettings settings;
        settings.BrowserPath = QStringLiteral("/usr/bin/browser");
        settings.Jxw666Path = QStringLiteral("/opt/jxw666/jxw.exe");
        settings.ZodeZidadedPath = QStringLiteral("/opt/dm/dm.exe");
        settings.ListsAutoValidate = true;
        settings.ListBoxShowHint = false;
        settings.AutoHideToolBars = true;
        QString shownMinutes;
        ModalScript script([&](MModalForm& Form) {
            auto& f = dynamic_cast<TFormProjOptions&>(Form);
            EXPECT_EQ(f.Caption(), QStringLiteral("Options"));
            EXPECT_EQ(f.MNumMinutes->text(), QStringLiteral("3"));
            EXPECT_FALSE(f.chkCancelValidate->isChecked());
            EXPECT_TRUE(f.chkCancelHint->isChecked());
            EXPECT_EQ(f.FNEdtBrowser->Filter(), QStringLiteral("Programs (*)|*"));
            f.MNumMinutes->setText(QString::fromLatin1(c.Typed));
            f.chkCancelValidate->setChecked(true);
            f.chkAutoHideTools->setChecked(false);
            f.FNEdtBrowser->setText(QStringLiteral("/usr/bin/other"));
            QTest::mouseClick(f.btnOK, Qt::LeftButton);
            shownMinutes = f.MNumMinutes->text();
        });
        EXPECT_TRUE(ExecuteProjOptions(settings));
        EXPECT_EQ(settings.DeskTopMinutes, c.Stored);
        EXPECT_EQ(settings.TickLimit(), c.TickLimit);
        EXPECT_EQ(shownMinutes, QString::fromLatin1(c.Typed)); // read only on OK, after the click
        EXPECT_FALSE(settings.ListsAutoValidate);
        EXPECT_FALSE(settings.ListBoxShowHint);
        EXPECT_FALSE(settings.AutoHideToolBars);
        EXPECT_EQ(settings.BrowserPath, QStringLiteral("/usr/bin/other"));
        EXPECT_EQ(settings.Jxw666Path, QStringLiteral("/opt/jxw666/jxw.exe"));
    }
}

TEST(ProjOptions, ATypedPathIsKeptWholeThroughOkAndReopen) {
    EnglishPack pack;
    QTemporaryDir dir;
    const QString existing = dir.path() + QStringLiteral("/my browser");
    kdstest::WriteFile(existing, "x");
    const QString cases[] = {QStringLiteral("/opt/no such browser/browser"),
                             QStringLiteral("/opt/nothere/browser"), existing,
                             QStringLiteral("/opt/two  blanks/dm")};
    for (const QString& typed : cases) {
        SCOPED_TRACE(typed.toStdString());
        TMainSettings settings;
        ModalScript type([&](MModalForm& Form) {
            auto& f = dynamic_cast<TFormProjOptions&>(Form);
            f.FNEdtBrowser->setText(typed);
            f.FNEdtZodeZidaded->setText(typed);
            QTest::mouseClick(f.btnOK, Qt::LeftButton);
        });
        ASSERT_TRUE(ExecuteProjOptions(settings));
        EXPECT_EQ(settings.BrowserPath, typed);
        EXPECT_EQ(settings.ZodeZidadedPath, typed);
        ModalScript reopen([&](MModalForm& Form) {
            auto& f = dynamic_cast<TFormProjOptions&>(Form);
            EXPECT_EQ(f.FNEdtBrowser->FileName(), typed);
            QTest::mouseClick(f.btnOK, Qt::LeftButton);
        });
        ASSERT_TRUE(ExecuteProjOptions(settings));
        EXPECT_EQ(settings.BrowserPath, typed);
        EXPECT_EQ(settings.ZodeZidadedPath, typed);
    }
}

TEST(ProjOptions, GetMinutesWritesTheHeldValueBackIntoTheEdit) {
    TFormProjOptions f;
    f.MNumMinutes->setText(QStringLiteral("150"));
    EXPECT_EQ(f.GetMinutes(), 99);
    EXPECT_EQ(f.MNumMinutes->text(), QStringLiteral("99"));
    f.MNumMinutes->setText(QString());
    EXPECT_EQ(f.GetMinutes(), 1);
    EXPECT_EQ(f.MNumMinutes->text(), QStringLiteral("1"));
}

TEST(ProjOptions, CancelChangesNothing) {
    TMainSettings settings;
    settings.DeskTopMinutes = 5;
    const TMainSettings before = settings;
    ModalScript script([](MModalForm& Form) {
        auto& f = dynamic_cast<TFormProjOptions&>(Form);
        f.MNumMinutes->setText(QStringLiteral("0"));
        f.chkAutoHideTools->setChecked(false);
        QTest::mouseClick(f.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecuteProjOptions(settings));
    EXPECT_EQ(settings.DeskTopMinutes, before.DeskTopMinutes);
    EXPECT_EQ(settings.AutoHideToolBars, before.AutoHideToolBars);
}

TEST(ProjOptions, AStoredPathTheEditRefusesStandsAsItIsAndIsShownOnce) {
    kdstest::MPlainMessages plain;
    TMainSettings settings;
    settings.Jxw666Path = QStringLiteral("/opt/jxw|666/jxw.exe");
    settings.BrowserPath = QStringLiteral("/usr/bin/browser");
    bool opened = false;
    ModalScript script([&](MModalForm& Form) {
        auto& f = dynamic_cast<TFormProjOptions&>(Form);
        opened = true;
        EXPECT_EQ(f.FNEdtJxw666->text(), QStringLiteral("/opt/jxw|666/jxw.exe"));
        EXPECT_EQ(f.FNEdtBrowser->text(), QStringLiteral("/usr/bin/browser"));
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(ExecuteProjOptions(settings));
    EXPECT_TRUE(opened);
    EXPECT_EQ(plain.Texts, QStringList{QStringLiteral("Invalid file name - /opt/jxw|666/jxw.exe")});
}

// ---- The picture button.

class RecordingPlayer : public MMediaPlayer {
public:
    QStringList Log;
    void SetFileName(const QString& FileName) override { Log << QStringLiteral("file ") + FileName; }
    void Open() override { Log << QStringLiteral("open"); }
    void Play() override { Log << QStringLiteral("play"); }
};

// Writes a one-colour BMP picture and answers its name.
QString Picture(const QTemporaryDir& Dir, const char* Name, QRgb Colour) {
    TBitmap bitmap(4, 4, pf24bit);
    bitmap.WrapQImage().fill(QColor(Colour));
    TImageIO io;
    io.SetAttachedBitmap(&bitmap);
    const QString path = Dir.filePath(QString::fromLatin1(Name));
    io.SaveBMP(path);
    return path;
}

QRgb Shown(const MTwoImageButton& B) {
    return B.Picture().toImage().pixel(0, 0);
}

TEST(TwoImageButton, HoverShowsTheFocusPictureSiblingsRevertAndAClickPlaysThenCallsOnClickOnce) {
    QTemporaryDir dir;
    QWidget owner;
    owner.resize(200, 100);
    MTwoImageButton a(&owner), b(&owner);
    a.setGeometry(0, 0, 100, 100);
    b.setGeometry(100, 0, 100, 100);
    for (MTwoImageButton* button : {&a, &b}) {
        button->M_DownImageName = Picture(dir, "down.bmp", qRgb(0, 0, 255));
        button->M_FocusImageName = Picture(dir, "focus.bmp", qRgb(255, 0, 0));
        button->ShowDownImage();
    }
    owner.show();

    Move(&a, QPoint(10, 10));
    EXPECT_TRUE(a.Focused());
    EXPECT_EQ(Shown(a), qRgb(255, 0, 0));
    Move(&b, QPoint(10, 10));
    EXPECT_TRUE(b.Focused());
    EXPECT_FALSE(a.Focused());
    EXPECT_EQ(Shown(a), qRgb(0, 0, 255));

    RecordingPlayer player;
    QStringList order;
    b.M_WaveImageName = QStringLiteral("click.wav");
    b.OnClick = [&](QObject*) {
        order << QStringLiteral("click");
        EXPECT_TRUE(b.Clicking());
        EXPECT_EQ(Shown(b), qRgb(0, 0, 255));
    };
    Click(&b, QPoint(10, 10));
    EXPECT_EQ(order, QStringList{QStringLiteral("click")});
    EXPECT_TRUE(player.Log.isEmpty()); // no player assigned: silent
    b.M_MediaPlayer = &player;
    Click(&b, QPoint(10, 10));
    EXPECT_EQ(order.size(), 2);
    EXPECT_EQ(player.Log, (QStringList{"file click.wav", "open", "play"}));
    EXPECT_FALSE(b.Clicking());
    EXPECT_FALSE(b.Focused());
}

// ---- Intro and about.

TEST(IntroWindow, CentredWithDivisionTowardsZero) {
    const std::tuple<QSize, QSize, QPoint> cases[] = {
        {{1600, 1000}, {500, 250}, {550, 375}},
        {{1601, 1001}, {500, 250}, {550, 375}},
        {{299, 149}, {500, 250}, {-100, -50}}, // -201 / 2 and -101 / 2 go towards zero
    };
    for (const auto& [screen, window, origin] : cases)
        EXPECT_EQ(CentredOrigin(screen, window), origin);

    kdstest::MScriptedMessages messages;
    TFormIntro intro;
    EXPECT_EQ(intro.size(), QSize(500, 250));
    EXPECT_TRUE(intro.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(intro.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(intro.MTwoImageButton1->geometry(), intro.rect());
}

TEST(AboutWindow, ShowsTheProgramsNameAndVersionAndIsFreedAfterOk) {
    const QString old = AppFolder();
    SetAppFolder(kdstest::SourcePath(QStringLiteral("resources/")));
    EnglishPack pack;
    kdstest::MScriptedMessages messages;
    QPointer<TFormAbout> seen;
    ModalScript script([&](MModalForm& Form) {
        auto& f = dynamic_cast<TFormAbout&>(Form);
        seen = &f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("About JXW777"));
        EXPECT_EQ(f.size(), QSize(392, 228));
        EXPECT_EQ(f.lblData1->text(), QStringLiteral("Knitting design station"));
        EXPECT_TRUE(f.lblData4->text().startsWith(QStringLiteral("Version ")));
        EXPECT_FALSE(f.MImage1->Picture().isNull());
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        EXPECT_EQ(f.ModalResult(), mrOk);
    });
    ShowAbout();
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(messages.Coded.empty());
    SetAppFolder(old);
}

// ---- Return and Escape in every OK/Cancel dialog.

// The button of a dialog (not of a dialog it owns) with this English caption.
QPushButton* ButtonCaptioned(QWidget& Form, const QString& Caption) {
    for (QPushButton* b : Form.findChildren<QPushButton*>())
        if (b->window() == &Form &&
            b->text().remove(QLatin1Char('&')).compare(Caption, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

struct KeyDialog {
    const char* Name;
    std::function<std::unique_ptr<MModalForm>()> Make;
    // Puts the dialog in a state whose OK is taken (a file chosen, an item number typed).
    std::function<void(MModalForm&)> Ready = {};
    // OK closes the dialog accepted from its first state (else OK only runs its checks).
    bool Closes = true;
};

template <class T, class... A>
std::function<std::unique_ptr<MModalForm>()> Maker(A... Args) {
    return [=] { return std::unique_ptr<MModalForm>(std::make_unique<T>(Args...)); };
}

// The station's OK/Cancel dialogs; Open Project looks into Folder, which holds a project's file.
std::vector<KeyDialog> OkCancelDialogs(const QTemporaryDir& Folder) {
    return {
        {"New Image", Maker<TOFormNew>()},
        {"Colours", Maker<TFormColorNos>()},
        {"Image type", Maker<TFormFileType>()},
        {"Repeat Paste", Maker<TOFormPastRepeat>()},
        {"Rotate", Maker<TFormRotFree>(nullptr, nullptr)},
        {"Resize", Maker<TFormImageResize>(true, nullptr, nullptr)},
        {"New Project", Maker<TOFormNewProj>()},
        {"Open Project", Maker<TFormOpenProj>(),
         [&Folder](MModalForm& F) {
             auto& f = static_cast<TFormOpenProj&>(F);
             f.SetDirectory(Folder.path());
             f.FileListBox1->setCurrentRow(0);
             f.FileListBox1->setFocus();
         }},
        {"Text", Maker<TFormFontDlg>()},
        {"Options", Maker<TFormProjOptions>()},
        {"Yarn carrier colours", Maker<TFormYCcolors>()},
        {"About", Maker<TFormAbout>()},
        {"Import", Maker<TFormImport>()},
        {"Import data", Maker<TFormImportData>()},
        {"Module property", Maker<TFormModulePrperty>()},
        {"Fixed program", Maker<TFormFixedProg>(), {}, false},
        {"RIB program", Maker<TFormRIBProg>()},
        {"Special functions", Maker<TSpecialFuncForm>(), {}, false},
        {"Go to", Maker<TGoToForm>(),
         [](MModalForm& F) { static_cast<TGoToForm&>(F).IDEdit->setText(QStringLiteral("12")); }},
    };
}

// Return presses OK wherever the dialog's focus starts; Escape is Cancel and presses nothing.
TEST(DialogKeys, ReturnPressesOkAndEscapeCancelsInEveryOkCancelDialog) {
    EnglishPack pack;
    kdstest::MScriptedMessages messages;
    QTemporaryDir folder;
    kdstest::WriteFile(folder.filePath(QStringLiteral("knit_740e7.LST")), "x");
    for (const KeyDialog& d : OkCancelDialogs(folder))
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
            SCOPED_TRACE(std::string(d.Name) + (key == Qt::Key_Escape ? " Escape" : " Return"));
            const std::unique_ptr<MModalForm> form = d.Make();
            QPushButton* ok = ButtonCaptioned(*form, QStringLiteral("OK"));
            ASSERT_NE(ok, nullptr);
            int oks = 0, cancels = 0;
            QObject::connect(ok, &QPushButton::clicked, [&oks] { ++oks; });
            if (QPushButton* cancel = ButtonCaptioned(*form, QStringLiteral("Cancel")))
                QObject::connect(cancel, &QPushButton::clicked, [&cancels] { ++cancels; });
            ModalScript script([&](MModalForm& F) {
                if (d.Ready)
                    d.Ready(F);
                QCoreApplication::processEvents();
                QWidget* focus = F.focusWidget();
                QTest::keyClick(focus ? focus : &F, Qt::Key(key),
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            });
            const size_t shown = messages.Coded.size();
            const int result = form->ShowModal();
            if (key == Qt::Key_Escape) {
                EXPECT_EQ(result, mrCancel);
                EXPECT_EQ(oks, 0);
                EXPECT_EQ(messages.Coded.size(), shown);
                continue;
            }
            EXPECT_EQ(oks, 1);
            EXPECT_EQ(cancels, 0);
            if (d.Closes) {
                EXPECT_EQ(result, mrOk);
                EXPECT_EQ(messages.Coded.size(), shown);
            }
        }
}

// The warnings and errors Qt logs while one lives.
class QtWarnings {
public:
    QtWarnings() {
        Logged().clear();
        FPrevious = qInstallMessageHandler(&QtWarnings::Log);
    }
    ~QtWarnings() { qInstallMessageHandler(FPrevious); }
    static std::vector<std::string>& Logged() {
        static std::vector<std::string> logged;
        return logged;
    }

private:
    static void Log(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
        // The offscreen platform of the tests says that it cannot raise a window or take its size
        // hints; that is no dialog's.
        if (Type != QtDebugMsg && Type != QtInfoMsg &&
            !Text.startsWith(QStringLiteral("This plugin does not support")))
            Logged().push_back(Text.toStdString());
    }
    QtMessageHandler FPrevious;
};

// Every dialog opens in either language without a warning of Qt's: the Tab chain of a dialog that
// owns dialogs of its own (Import, with its pickers) is ordered among its own window's controls.
TEST(DialogOpening, EveryDialogOpensInEitherLanguageWithoutAQtWarning) {
    EnglishPack pack;
    kdstest::MScriptedMessages messages;
    QTemporaryDir folder;
    kdstest::WriteFile(folder.filePath(QStringLiteral("knit_740e7.LST")), "x");
    std::vector<KeyDialog> dialogs = OkCancelDialogs(folder);
    dialogs.push_back({"Telephone transfer", Maker<TFormTransfer>(nullptr, TLineSource{false, false, {}})});
    for (const int language : {LanguageEnglish, LanguageArabic}) {
        pack.Module.OLanguagePack->SetLanguageNumber(language);
        for (const KeyDialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.Name) + (language == LanguageArabic ? " in Arabic" : " in English"));
            const std::unique_ptr<MModalForm> form = d.Make();
            QtWarnings warnings;
            ModalScript script([&](MModalForm& F) {
                if (d.Ready)
                    d.Ready(F);
                QCoreApplication::processEvents();
                F.SetModalResult(mrCancel);
            });
            form->ShowModal();
            EXPECT_EQ(warnings.Logged(), std::vector<std::string>());
        }
    }
}

// Where Return has a meaning of its own it keeps it: a new line in the text dialog's lines, the
// folder opened in Open Project's folder tree; an item number's check runs once for one Return.
TEST(DialogKeys, ControlsThatTakeReturnThemselvesKeepIt) {
    EnglishPack pack;
    kdstest::MScriptedMessages messages;
    {
        TFormFontDlg form;
        ModalScript script([&form](MModalForm&) {
            form.MMemoText->setFocus();
            form.MMemoText->setPlainText(QStringLiteral("ab"));
            form.MMemoText->moveCursor(QTextCursor::End);
            QTest::keyClick(form.MMemoText, Qt::Key_Return);
            QTest::keyClicks(form.MMemoText, QStringLiteral("cd"));
            EXPECT_EQ(form.ModalResult(), mrNone);
            QTest::keyClick(form.MMemoText, Qt::Key_Escape);
        });
        EXPECT_EQ(form.ShowModal(), mrCancel);
        EXPECT_EQ(form.MMemoText->toPlainText(), QStringLiteral("ab\ncd"));
    }
    {
        QTemporaryDir folder;
        QDir(folder.path()).mkdir(QStringLiteral("inner"));
        kdstest::WriteFile(folder.filePath(QStringLiteral("knit_740e7.LST")), "x");
        TFormOpenProj form;
        ModalScript script([&](MModalForm&) {
            form.SetDirectory(folder.path());
            form.FileListBox1->setCurrentRow(0);
            const auto inner = form.DirectoryListBox1->findItems(QStringLiteral("inner"), Qt::MatchEndsWith);
            ASSERT_EQ(inner.size(), 1);
            form.DirectoryListBox1->setCurrentItem(inner.first());
            form.DirectoryListBox1->setFocus();
            QTest::keyClick(form.DirectoryListBox1, Qt::Key_Return);
            EXPECT_EQ(form.ModalResult(), mrNone);
            EXPECT_EQ(form.Directory(), QDir::cleanPath(folder.filePath(QStringLiteral("inner"))));
        });
        EXPECT_FALSE(form.Execute());
    }
    TGoToForm form;
    ModalScript script([&form](MModalForm&) { QTest::keyClick(form.IDEdit, Qt::Key_Return); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(messages.Coded.size(), 1u);
    EXPECT_EQ(messages.Coded[0].SubCode, 1042);
}

} // namespace

// ---- The number fields, typed as a designer types.

namespace {

struct NumberField {
    const char* Name;
    std::function<std::unique_ptr<MModalForm>()> Make;
    // The field of the form.
    std::function<QLineEdit*(MModalForm&)> Edit;
    // Before the showing: the state the field is typed in (a picture's size given, the offset on).
    std::function<void(MModalForm&)> Ready;
    int Low, High;
    const char* Typed; // a whole number in range, typed after emptying the field
    // What the form gives after OK, read as the field's number.
    std::function<int(MModalForm&)> Read;
};

template <class T>
T& As(MModalForm& F) {
    return dynamic_cast<T&>(F);
}

std::vector<NumberField> NumberFields() {
    const int sizeMax = int(ImageLimits::MaxPixels);
    const auto offsetOn = [](MModalForm& F) {
        for (MCheckBox* c : F.findChildren<MCheckBox*>())
            if (c->objectName() == QStringLiteral("chkAllOffset"))
                c->setChecked(true);
    };
    return {
        {"New Image width",
         Maker<TOFormNew>(),
         [](MModalForm& F) { return As<TOFormNew>(F).MEditWidth; },
         {},
         1,
         sizeMax,
         "100",
         [](MModalForm& F) { return As<TOFormNew>(F).GetWidth(); }},
        {"New Image length",
         Maker<TOFormNew>(),
         [](MModalForm& F) { return As<TOFormNew>(F).MEditLength; },
         {},
         1,
         sizeMax,
         "100",
         [](MModalForm& F) { return As<TOFormNew>(F).GetLength(); }},
        {"Colours",
         Maker<TFormColorNos>(),
         [](MModalForm& F) { return As<TFormColorNos>(F).MEditColors; },
         {},
         1,
         1 << 24, // every colour of 24 bits
         "16",
         [](MModalForm& F) { return As<TFormColorNos>(F).GetColors(); }},
        {"X-Repeat", Maker<TOFormPastRepeat>(), [](MModalForm& F) { return As<TOFormPastRepeat>(F).MEditH; },
         [](MModalForm& F) { As<TOFormPastRepeat>(F).MRadioButtonDown->setChecked(true); }, 1, 9999, "12",
         [](MModalForm& F) {
             int x = 0, y = 0;
             As<TOFormPastRepeat>(F).GetRepeat(x, y);
             return x;
         }},
        {"Y-Repeat",
         Maker<TOFormPastRepeat>(),
         [](MModalForm& F) { return As<TOFormPastRepeat>(F).MEditV; },
         {},
         1,
         9999,
         "12",
         [](MModalForm& F) {
             int x = 0, y = 0;
             As<TOFormPastRepeat>(F).GetRepeat(x, y);
             return y;
         }},
        {"Rotate By",
         Maker<TFormRotFree>(nullptr, nullptr),
         [](MModalForm& F) { return As<TFormRotFree>(F).MEditAngle; },
         {},
         -359,
         359,
         "-45",
         [](MModalForm& F) { return As<TFormRotFree>(F).Angle(); }},
        // The picture is 120 x 80: emptying "80" and typing 100 gives 120 x 100.
        {"Resize length", Maker<TFormImageResize>(true, nullptr, nullptr),
         [](MModalForm& F) { return As<TFormImageResize>(F).MEditLength; },
         [](MModalForm& F) {
             As<TFormImageResize>(F).SetWidth(120);
             As<TFormImageResize>(F).SetLength(80);
         },
         1, sizeMax, "100", [](MModalForm& F) { return As<TFormImageResize>(F).GetLength(); }},
        {"Resize width", Maker<TFormImageResize>(true, nullptr, nullptr),
         [](MModalForm& F) { return As<TFormImageResize>(F).MEditWidth; },
         [](MModalForm& F) {
             As<TFormImageResize>(F).SetWidth(120);
             As<TFormImageResize>(F).SetLength(80);
         },
         1, sizeMax, "300", [](MModalForm& F) { return As<TFormImageResize>(F).GetWidth(); }},
        {"New Project width",
         Maker<TOFormNewProj>(),
         [](MModalForm& F) { return As<TOFormNewProj>(F).MEditWidth; },
         {},
         1,
         999999,
         "180",
         [](MModalForm& F) { return As<TOFormNewProj>(F).GetWidth(); }},
        {"New Project length",
         Maker<TOFormNewProj>(),
         [](MModalForm& F) { return As<TOFormNewProj>(F).MEditLength; },
         {},
         1,
         999999,
         "180",
         [](MModalForm& F) { return As<TOFormNewProj>(F).GetLength(); }},
        {"Font size",
         Maker<TFormFontDlg>(),
         [](MModalForm& F) { return As<TFormFontDlg>(F).MEditSize; },
         {},
         1,
         1000,
         "36",
         [](MModalForm& F) { return As<TFormFontDlg>(F).Font.pointSize(); }},
        {"Rib offset row", Maker<TFormRIBProg>(),
         [](MModalForm& F) { return As<TFormRIBProg>(F).Offset.Row; }, offsetOn, 1, 8, "3",
         [](MModalForm& F) { return As<TFormRIBProg>(F).GetOffset(); }},
        {"Module data offset row", Maker<TFormImportData>(),
         [](MModalForm& F) { return As<TFormImportData>(F).MNumAllOffset; }, offsetOn, 1, 8, "3",
         [](MModalForm& F) { return As<TFormImportData>(F).GetOffset(); }},
    };
}

// Selects the whole text and empties it with BackSpace, as the designer does.
void Empty(QLineEdit* E) {
    QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(E, Qt::Key_Backspace);
}

} // namespace

// Every field that holds a whole number: emptied and typed key by key it shows what is typed (never
// its old value, never a number made of both); OK takes the number typed. An empty field or a
// number out of range is put back when the field is left, and OK refuses it with the field's range
// and puts it back, the dialog staying open.
TEST(NumberFields, TheFieldShowsWhatIsTypedAndOnlyALeftOrAcceptedTextIsJudged) {
    EnglishPack pack;
    for (const NumberField& f : NumberFields()) {
        SCOPED_TRACE(f.Name);
        kdstest::MScriptedMessages messages;
        const std::unique_ptr<MModalForm> form = f.Make();
        if (f.Ready)
            f.Ready(*form);
        QLineEdit* edit = f.Edit(*form);
        const QString before = edit->text();
        // Below the range with no valid number on the way: "0", or a sign alone.
        const QString outOfRange = f.Low > 0 ? QString::number(f.Low - 1) : QStringLiteral("-");
        const QString range = QString::number(f.Low) + ";" + QString::number(f.High);
        int step = 0;
        ModalScript script([&](MModalForm& F) {
            QApplication::setActiveWindow(&F);
            edit->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(edit->hasFocus());

            // Emptied: it stays empty, then shows each digit as typed.
            Empty(edit);
            EXPECT_EQ(edit->text(), QString());
            QString typed;
            for (QChar c : QString::fromLatin1(f.Typed)) {
                QTest::keyClick(edit, c.toLatin1());
                typed += c;
                EXPECT_EQ(edit->text(), typed);
            }
            // Left for the next control: a valid number stays.
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_FALSE(edit->hasFocus());
            EXPECT_EQ(edit->text(), typed);
            step = 1;

            // Emptied and left: the last valid number comes back; a text out of range likewise.
            for (const QString& bad : {QString(), outOfRange}) {
                edit->setFocus(Qt::OtherFocusReason);
                Empty(edit);
                QTest::keyClicks(edit, bad);
                EXPECT_EQ(edit->text(), bad);
                QTest::keyClick(edit, Qt::Key_Tab);
                EXPECT_EQ(edit->text(), typed) << bad.toStdString();
            }
            step = 2;

            // Emptied and OK by Return: refused with the range, the text put back, still open.
            edit->setFocus(Qt::OtherFocusReason);
            Empty(edit);
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_EQ(messages.Coded.size(), 1u);
            EXPECT_EQ(messages.Coded[0], (kdstest::MScriptedMessages::Shown{
                                             numbermsg::Code, numbermsg::OutOfRange, range, mbOK}));
            EXPECT_EQ(F.ModalResult(), mrNone);
            EXPECT_EQ(edit->text(), typed);
            EXPECT_TRUE(edit->hasFocus());
            step = 3;

            // Typed again and OK by Return: taken.
            Empty(edit);
            QTest::keyClicks(edit, QString::fromLatin1(f.Typed));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(F.ModalResult(), mrOk);
        });
        form->ShowModal();
        EXPECT_EQ(step, 3);
        EXPECT_EQ(f.Read(*form), QString::fromLatin1(f.Typed).toInt()) << "before: " << before.toStdString();
        EXPECT_EQ(messages.Coded.size(), 1u);
    }
}

// Types a road of keys into Edit: '<' is BackSpace, '~' empties the field (all selected, BackSpace),
// 'z' is Ctrl+Z, any other character is typed as it is.
void TypeRoad(QLineEdit* Edit, const QString& Road) {
    for (const QChar c : Road) {
        if (c == QLatin1Char('<'))
            QTest::keyClick(Edit, Qt::Key_Backspace);
        else if (c == QLatin1Char('~'))
            Empty(Edit);
        else if (c == QLatin1Char('z'))
            QTest::keyClick(Edit, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(Edit, c.toLatin1());
    }
}

// Every field, typed through whole numbers on the way to a text that is not one (a digit added and
// taken away, a leading zero, an undo, and on a field that takes a sign the sign keys): left, or
// accepted by Return, the field gets back the number it held before the typing, never one passed on
// the way, and OK then takes that number.
TEST(NumberFields, ANumberPassedOnTheWayIsNeverTheOneTheFieldHolds) {
    EnglishPack pack;
    for (const NumberField& f : NumberFields()) {
        QString digits = QString::fromLatin1(f.Typed);
        digits.remove(QLatin1Char('-'));
        QStringList roads = {"~" + digits + "1<~", "~0" + digits + "~", "~" + digits + "~z~"};
        if (f.Low < 0)
            roads << "~" + digits + "-~"
                  << "~" + digits + "-+ ~"
                  << "~" + digits + " -~z~";
        for (const QString& road : roads)
            for (const bool viaReturn : {false, true}) {
                SCOPED_TRACE(std::string(f.Name) + ", road " + road.toStdString() +
                             (viaReturn ? ", Return" : ", left"));
                kdstest::MScriptedMessages messages;
                const std::unique_ptr<MModalForm> form = f.Make();
                if (f.Ready)
                    f.Ready(*form);
                QLineEdit* edit = f.Edit(*form);
                const QString before = edit->text();
                ModalScript script([&](MModalForm& F) {
                    QApplication::setActiveWindow(&F);
                    edit->setFocus(Qt::OtherFocusReason);
                    ASSERT_TRUE(edit->hasFocus());
                    TypeRoad(edit, road);
                    ASSERT_EQ(edit->text(), QString());
                    if (viaReturn) {
                        QTest::keyClick(edit, Qt::Key_Return);
                        EXPECT_EQ(F.ModalResult(), mrNone);
                        EXPECT_EQ(messages.Coded.size(), 1u);
                    } else {
                        QTest::keyClick(edit, Qt::Key_Tab);
                        EXPECT_FALSE(edit->hasFocus());
                    }
                    EXPECT_EQ(edit->text(), before);
                    edit->setFocus(Qt::OtherFocusReason);
                    QTest::keyClick(edit, Qt::Key_Return);
                    EXPECT_EQ(F.ModalResult(), mrOk);
                });
                form->ShowModal();
                EXPECT_EQ(f.Read(*form), before.toInt());
            }
    }
}

// Image > Resize at 120 x 80: clicked after "80" in Length and BackSpaced twice, the field passes
// through "8" on the way to empty (the width following it to 12 with the aspect ratio kept). Left
// empty, it gets back the 80 it held and the width follows it back: OK makes 120 x 80, never a size
// taken from a step of the typing. Typed 100 after the BackSpaces instead, Return takes 100 (and the
// width follows it to 150 with the aspect ratio kept).
TEST(NumberFields, AFieldEmptiedByBackSpaceGetsBackTheNumberItHeldNotAStepOfTheTyping) {
    EnglishPack pack;
    struct Case {
        bool Aspect;
        const char* Typed; // after the BackSpaces, then Return; none: Tab, then Return
        int Width, Length;
    };
    for (const Case& c : {Case{false, nullptr, 120, 80}, Case{true, nullptr, 120, 80},
                          Case{false, "100", 120, 100}, Case{true, "100", 150, 100}}) {
        SCOPED_TRACE(std::string(c.Aspect ? "aspect kept, " : "aspect free, ") +
                     (c.Typed ? c.Typed : "left"));
        kdstest::MScriptedMessages messages;
        TFormImageResize form(true, nullptr, nullptr);
        form.MCheckBoxAspect->setChecked(c.Aspect);
        form.SetWidth(120);
        form.SetLength(80);
        ModalScript script([&](MModalForm& F) {
            QApplication::setActiveWindow(&F);
            form.MEditLength->setFocus(Qt::OtherFocusReason);
            form.MEditLength->deselect();
            form.MEditLength->setCursorPosition(2);
            QTest::keyClick(form.MEditLength, Qt::Key_Backspace);
            EXPECT_EQ(form.MEditLength->text(), QStringLiteral("8"));
            EXPECT_EQ(form.MEditWidth->text(), c.Aspect ? QStringLiteral("12") : QStringLiteral("120"));
            QTest::keyClick(form.MEditLength, Qt::Key_Backspace);
            EXPECT_EQ(form.MEditLength->text(), QString());
            if (c.Typed) {
                QTest::keyClicks(form.MEditLength, QString::fromLatin1(c.Typed));
            } else {
                QTest::keyClick(form.MEditLength, Qt::Key_Tab);
                EXPECT_EQ(form.MEditLength->text(), QStringLiteral("80"));
                EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("120"));
            }
            QTest::keyClick(&F, Qt::Key_Return);
        });
        form.ShowModal();
        EXPECT_EQ(form.ModalResult(), mrOk);
        EXPECT_EQ(form.GetWidth(), c.Width);
        EXPECT_EQ(form.GetLength(), c.Length);
        EXPECT_TRUE(messages.Coded.empty());
    }
}

// Image > Resize with Image Stretch on an 18 x 12 picture: a size typed past the cell limit is
// refused by OK, as often as OK is pressed, and the fields show the size refused (the length as
// typed, or as the aspect ratio makes it of the width typed), never a number passed on the way to
// it (999 on the way to 9999). The width's track bar then moves the width of that size.
TEST(NumberFields, ARefusedSizeStaysAsTypedNotAStepOfTheTyping) {
    EnglishPack pack;
    struct Case {
        bool Aspect;
        const char* Length; // typed after the width; none: left as the aspect ratio makes it
        const char* Shown;  // the length shown after the refusal
        int FinalLength;    // after the width's track bar is moved to 500
    };
    for (const Case& c : {Case{false, "9999", "9999", 9999}, Case{true, nullptr, "66666", 333}}) {
        SCOPED_TRACE(c.Aspect ? "aspect kept" : "aspect free");
        kdstest::MScriptedMessages messages;
        TFormImageResize form(true, nullptr, nullptr);
        form.MCheckBoxAspect->setChecked(c.Aspect);
        form.SetWidth(18);
        form.SetLength(12);
        const QString refused = QStringLiteral("100000 x ") + QString::fromLatin1(c.Shown);
        ModalScript script([&](MModalForm& F) {
            QApplication::setActiveWindow(&F);
            form.MCheckBoxStretch->setChecked(true);
            form.MEditWidth->setFocus(Qt::OtherFocusReason);
            Empty(form.MEditWidth);
            QTest::keyClicks(form.MEditWidth, QStringLiteral("100000"));
            if (c.Length) {
                form.MEditLength->setFocus(Qt::OtherFocusReason);
                Empty(form.MEditLength);
                QTest::keyClicks(form.MEditLength, QString::fromLatin1(c.Length));
            }
            for (int ok = 1; ok <= 2; ++ok) {
                QTest::keyClick(&F, Qt::Key_Return);
                EXPECT_EQ(F.ModalResult(), mrNone);
                ASSERT_EQ(messages.Coded.size(), std::size_t(ok));
                EXPECT_EQ(messages.Coded.back().SubCode, 3404);
                EXPECT_EQ(messages.Coded.back().Args, refused);
                EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("100000"));
                EXPECT_EQ(form.MEditLength->text(), QString::fromLatin1(c.Shown));
            }
            form.TrackBarWidth->setValue(500);
            EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("500"));
            EXPECT_EQ(form.MEditLength->text(), QString::number(c.FinalLength));
            QTest::keyClick(&F, Qt::Key_Return);
        });
        form.ShowModal();
        EXPECT_EQ(form.ModalResult(), mrOk);
        EXPECT_EQ(form.GetWidth(), 500);
        EXPECT_EQ(form.GetLength(), c.FinalLength);
        EXPECT_TRUE(form.GetStretch());
        EXPECT_EQ(messages.Coded.size(), 2u);
    }
}
