// The picture dialogs answered through the modal hook: the bus sequences of the rotation and the
// selection resize, the picture-mode resize, the repeat-paste signs, the colour count and the image
// type, and the sizes refused above the cell limit.

#include "app/board/UPictureDialogs.h"

#include "app/frame/ProjOptions.h"
#include "app/importexport/UFormFixedProg.h"
#include "app/importexport/UFormImportData.h"
#include "app/importexport/UFormImportModulePrperty.h"
#include "app/project/UNewProj.h"
#include "editors/SpecFuncForm.h"

#include "tests/app/AppTestSupport.h"

#include "editors/NumEdit_m.h"
#include "tests/support/ScriptedMessages.h"
#include "ui/LanguagePack.h"
#include "ui/RadioButton_m.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The main window as the dialogs see it: each bus message is logged with the stored rectangle it
// found; (1, 59, 60) stores the drawing's work rectangle.
class RecordingHost : public MPictureDialogHost {
public:
    QRect Work{QPoint(5, 30), QPoint(24, 39)}; // 20 x 10 cells
    QRect Stored;
    std::vector<std::string> Log;

    int SendBusMessage(int Group, int Command, int Param, int Param2) override {
        if (Group == 1 && Command == 59 && Param == 60)
            Stored = Work;
        // "group,command[,param][,param2][ left,top-right,bottom]"
        std::string line = std::to_string(Group);
        const auto add = [&line](char Before, int Value) {
            line += Before;
            line += std::to_string(Value);
        };
        add(',', Command);
        if (Command == 57 || Command == 59 || Command == 72)
            add(',', Param);
        if (Param2)
            add(',', Param2);
        if (Command == 59) {
            add(' ', Stored.left());
            add(',', Stored.top());
            add('-', Stored.right());
            add(',', Stored.bottom());
        }
        Log.push_back(line);
        return 0;
    }
    QRect StoredRect() const override { return Stored; }
    void SetStoredRect(const QRect& Rect) override { Stored = Rect; }
};

// Answers the next modal showing with Script.
class Answer {
public:
    explicit Answer(std::function<void(MModalForm&)> Script) {
        TApplication::Services().ModalRunner = std::move(Script);
    }
    ~Answer() { TApplication::Services().ModalRunner = nullptr; }
};

} // namespace

TEST(PictureDialogs, SelectionResizeKeepsTheBottomLeftCellAndTheAspect) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* Name;
        const char* Width; // typed into the width edit, or null
        bool Ok;
        Log Expected;
    };
    const Case cases[] = {
        {"width 40, OK",
         "40",
         true,
         {"1,59,60 5,30-24,39", "1,71", "1,70", "1,59,64 5,30-24,39", "1,59,61 5,20-44,39",
          "1,59,62 5,20-44,39", "1,72,1"}},
        // The preview is taken back whole, the lay of floating content with it.
        {"width 40, Cancel",
         "40",
         false,
         {"1,59,60 5,30-24,39", "1,71", "1,70", "1,59,64 5,30-24,39", "1,59,61 5,20-44,39", "1,72,0"}},
        {"no change, OK",
         nullptr,
         true,
         {"1,59,60 5,30-24,39", "1,71", "1,70", "1,59,62 5,30-24,39", "1,72,1"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        TFormImageResize form(false, &host);
        form.MCheckBoxAspect->setChecked(true);
        Answer answer([&](MModalForm&) {
            EXPECT_FALSE(form.MCheckBoxStretch->isVisible());
            if (c.Width) {
                form.MEditWidth->setText(QString::fromLatin1(c.Width));
                EXPECT_EQ(form.MEditLength->text(), QStringLiteral("20")) << c.Name;
            }
            (c.Ok ? form.MBtnOK : form.MBtnCancel)->click();
        });
        EXPECT_EQ(form.Execute(), c.Ok) << c.Name;
        EXPECT_EQ(host.Log, c.Expected) << c.Name;
    }
}

TEST(PictureDialogs, PictureResizeSendsNothingAndRefusesTooManyCells) {
    kdstest::MScriptedMessages messages;
    TFormImageResize form(true, nullptr);
    form.SetWidth(200);
    form.SetLength(100);
    form.MCheckBoxAspect->setChecked(true);
    Answer answer([&](MModalForm&) {
        EXPECT_TRUE(form.MCheckBoxStretch->isVisible());
        form.MEditWidth->setText(QStringLiteral("50"));
        EXPECT_EQ(form.MEditLength->text(), QStringLiteral("25"));
        // 999999 x 499999 cells: the width stands as typed (it may be on its way to a smaller
        // number); OK refuses the size, the edits show the size refused and the dialog stays.
        form.MEditWidth->setText(QStringLiteral("999999"));
        EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("999999"));
        EXPECT_EQ(form.MEditLength->text(), QStringLiteral("25"));
        EXPECT_TRUE(messages.Coded.empty());
        form.MBtnOK->click();
        EXPECT_EQ(form.ModalResult(), mrNone);
        EXPECT_EQ(messages.Coded.size(), 1u);
        EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("999999"));
        EXPECT_EQ(form.MEditLength->text(), QStringLiteral("499999"));
        form.MEditWidth->setText(QStringLiteral("50"));
        EXPECT_EQ(form.MEditLength->text(), QStringLiteral("25"));
        form.MCheckBoxStretch->setChecked(true);
        form.MBtnOK->click();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.GetWidth(), 50);
    EXPECT_EQ(form.GetLength(), 25);
    EXPECT_TRUE(form.GetStretch());
    ASSERT_EQ(messages.Coded.size(), 1u);
    EXPECT_EQ(messages.Coded[0].SubCode, 3404);
}

TEST(PictureDialogs, ThePictureSizeEditsTakeEverySizeThePictureMayHave) {
    // A picture of 1500000 x 100 cells lies within the cell limit: the dialog shows its size and
    // gives it back, so OK without a change leaves the picture as it is.
    kdstest::MScriptedMessages messages;
    TFormImageResize form(true, nullptr);
    form.SetWidth(1500000);
    form.SetLength(100);
    EXPECT_EQ(form.GetWidth(), 1500000);
    EXPECT_EQ(form.GetLength(), 100);
    TOFormNew fresh;
    fresh.MEditLength->setText(QStringLiteral("1000000"));
    EXPECT_EQ(fresh.GetLength(), 1000000);
    EXPECT_TRUE(messages.Coded.empty());
}

TEST(PictureDialogs, FreeRotationPreviewsOnlyTrueAngles) {
    RecordingHost host;
    TFormRotFree form(&host);
    ASSERT_TRUE(form.BeginRotation());
    Answer answer([&](MModalForm&) {
        form.TrackBarAngle->setValue(360); // accepted by the control, changes nothing
        form.MEditAngle->setText(QStringLiteral("30"));
        form.MEditAngle->setText(QStringLiteral("400"));
        EXPECT_EQ(form.MEditAngle->text(), QStringLiteral("400")) << "as typed until the edit is left";
        SettleNumber(form.MEditAngle);
        EXPECT_EQ(form.MEditAngle->text(), QStringLiteral("30"));
        form.TrackBarAngle->setValue(-45);
        EXPECT_EQ(form.MEditAngle->text(), QStringLiteral("-45"));
        form.MBtnCancel->click();
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(host.Log, (std::vector<std::string>{"1,71", "1,56", "1,57,30", "1,57,-45", "1,72,0"}));
    TFormRotFree unlinked(nullptr);
    EXPECT_FALSE(unlinked.BeginRotation());
}

TEST(PictureDialogs, RepeatPasteSigns) {
    struct Case {
        bool Up, Diagonal;
        int X, Y;
    };
    for (const Case& c : {Case{true, false, -3, 2}, Case{false, false, 3, 2}, Case{true, true, -3, -1},
                          Case{false, true, 3, -1}}) {
        TOFormPastRepeat form;
        form.MEditH->setText(QStringLiteral("3"));
        form.MEditV->setText(QStringLiteral("2"));
        (c.Up ? form.MRadioButtonUp : form.MRadioButtonDown)->setChecked(true);
        form.MCheckBoxDiagonal->setChecked(c.Diagonal);
        EXPECT_EQ(form.MEditV->isEnabled(), !c.Diagonal);
        int x = 0, y = 0;
        form.GetRepeat(x, y);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
    }
}

TEST(PictureDialogs, ColourCountAndBlackAndWhite) {
    TFormColorNos form;
    EXPECT_EQ(form.GetColors(), 32);
    form.SetColors(1);
    EXPECT_EQ(form.MEditColors->text(), QStringLiteral("2"));
    form.MEditColors->setText(QStringLiteral("0")); // not a count: the last text comes back when left
    SettleNumber(form.MEditColors);
    EXPECT_EQ(form.MEditColors->text(), QStringLiteral("2"));
    form.MEditColors->setText(QStringLiteral("16"));
    EXPECT_EQ(form.GetColors(), 16);
    EXPECT_EQ(form.GetBWMethod(), 508);
    form.BlackWhiteMode = true;
    Answer answer([&](MModalForm&) {
        EXPECT_FALSE(form.MEditColors->isVisible());
        EXPECT_TRUE(form.MRadioBtnThreShold->isVisible());
        form.MRadioBtnThreShold->setChecked(true);
        form.MBtnOK->click();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.GetBWMethod(), 507);
}

// The dialog of Image > Adjust number of colors and of Image > Black&White is one: each showing
// takes the title of the command that asked, in the language shown, and the form is wide enough for
// every one of them to be read whole in its title bar.
TEST(PictureDialogs, TheColourCountAndBlackAndWhiteShowTheirOwnTitlesWhole) {
    apptest::StationFixture fx;
    TFormColorNos& form = *fx.Main().FormColorNos;
    struct Case {
        int Language;
        bool BlackWhite;
        const char* Title;
    };
    const Case cases[] = {
        {LanguageEnglish, false, "Adjust number of colors"},
        {LanguageEnglish, true, "Black&White"},
        {LanguageArabic, true, "أبيض وأسود"},
        {LanguageArabic, false, "ضبط عدد الألوان"},
        {LanguageEnglish, false, "Adjust number of colors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        DMLanguagePack->OLanguagePack->SetLanguageNumber(c.Language);
        form.BlackWhiteMode = c.BlackWhite;
        QString title;
        Answer answer([&](MModalForm&) {
            title = form.windowTitle();
            form.MBtnCancel->click();
        });
        EXPECT_FALSE(form.Execute());
        EXPECT_EQ(title, QString::fromUtf8(c.Title));
        EXPECT_GE(form.width(), TPictureDialog::TitleBarWidth(title));
        // The controls stand in the middle of the widened form.
        EXPECT_NEAR(form.MBtnOK->geometry().united(form.MBtnCancel->geometry()).center().x(),
                    form.width() / 2, 2);
    }
}

TEST(PictureDialogs, ImageTypeAndNewImage) {
    {
        // Closed with the close box: still the checked type.
        Answer answer([](MModalForm& f) {
            static_cast<TFormFileType&>(f).MRadioButton16clr->setChecked(true);
            f.close();
        });
        EXPECT_EQ(AskImageType(), 20);
    }
    {
        Answer answer([](MModalForm& f) { f.close(); });
        EXPECT_EQ(AskImageType(), 1);
    }
    kdstest::MScriptedMessages messages;
    TOFormNew form;
    Answer answer([&](MModalForm&) {
        form.MEditWidth->setText(QStringLiteral("100000"));
        form.MEditLength->setText(QStringLiteral("100000"));
        form.MBtnOK->click(); // 10^10 cells: refused, the dialog stays
        EXPECT_TRUE(form.isVisible());
        // No length: OK names the range and puts the last length back, the dialog stays.
        form.MEditLength->setText(QStringLiteral("0"));
        form.MBtnOK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.MEditLength->text(), QStringLiteral("100000"));
        form.MEditLength->setText(QStringLiteral("20"));
        form.MBtnOK->click();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.GetWidth(), 100000);
    EXPECT_EQ(form.GetLength(), 20);
    ASSERT_EQ(messages.Coded.size(), 2u);
    EXPECT_EQ(messages.Coded[0].SubCode, 3404);
    EXPECT_EQ(messages.Coded[1].SubCode, numbermsg::OutOfRange);
}

TEST(PictureDialogs, TheMainWindowMakesThemHiddenAndLinksTheSelectionOnes) {
    apptest::StationFixture fx;
    TFormMain& m = fx.Main();
    ASSERT_TRUE(m.FormColorNos && m.OFormNew && m.FormImageResize && m.OFormPastRepeat && m.FormRotFree &&
                m.FormSelectionResize);
    EXPECT_FALSE(m.OFormNew->isVisible());
    EXPECT_EQ(m.FormImageResize->MainLink, nullptr);
    EXPECT_EQ(m.FormRotFree->MainLink, static_cast<MPictureDialogHost*>(&m));
    EXPECT_EQ(m.FormSelectionResize->MainLink, static_cast<MPictureDialogHost*>(&m));
    Answer answer([](MModalForm& f) {
        auto& r = static_cast<TOFormPastRepeat&>(f);
        r.MEditH->setText(QStringLiteral("3"));
        r.MBtnOK->click();
    });
    int x = 0, y = 0;
    EXPECT_TRUE(m.ExecuteRepeatPaste(x, y));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 1);
}

// ---- Dialogs of numbers typed into at once.

namespace {

// The Tab stops of a shown dialog from the control with the focus, once round: Tab pressed as the
// designer does, each stop's place on the form.
std::vector<QWidget*> TabStops(QWidget& Form) {
    std::vector<QWidget*> stops;
    for (int i = 0; i < 40; ++i) {
        QWidget* at = Form.focusWidget();
        if (!at || (!stops.empty() && at == stops.front()))
            break;
        stops.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return stops;
}

// Whether B stands after A for a reader: further along the same line (each one's middle within the
// other's height), or lower down.
bool ReadsAfter(QWidget& Form, const QWidget* A, const QWidget* B, bool RightToLeft) {
    const QRect a(A->mapTo(&Form, QPoint()), A->size()), b(B->mapTo(&Form, QPoint()), B->size());
    const bool sameLine = b.center().y() >= a.top() && b.center().y() <= a.bottom() &&
                          a.center().y() >= b.top() && a.center().y() <= b.bottom();
    if (!sameLine)
        return b.center().y() > a.center().y();
    return RightToLeft ? b.right() < a.right() : b.left() > a.left();
}

} // namespace

// New Image and Resize reopen in their first field (Width), its text selected, whichever field was
// used last: a size typed at once, "250000", Tab, "250", is a width of 250000 and a length of 250,
// in either language.
TEST(NumberDialogs, ASizeTypedAtOnceIsWidthThenLength) {
    apptest::StationFixture fx;
    TFormMain& m = fx.Main();
    auto typeTwice = [](auto& Form, auto Result) {
        // The first showing ends in the last field, typed into.
        {
            Answer answer([&](MModalForm&) {
                Form.MEditWidth->setText(QStringLiteral("60"));
                Form.MEditLength->setFocus(Qt::MouseFocusReason);
                Form.MEditLength->end(false);
                QTest::keyClicks(Form.MEditLength, QStringLiteral("0"));
                Form.MBtnOK->click();
            });
            ASSERT_TRUE(Form.Execute());
        }
        Answer answer([&](MModalForm&) {
            // The dialog the designer types into is the active window.
            QApplication::setActiveWindow(&Form);
            QWidget* first = Form.focusWidget();
            EXPECT_EQ(first, Form.MEditWidth);
            EXPECT_EQ(Form.MEditWidth->selectedText(), Form.MEditWidth->text());
            QTest::keyClicks(first, QStringLiteral("250000"));
            QTest::keyClick(Form.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(Form.focusWidget(), Form.MEditLength);
            QTest::keyClicks(Form.focusWidget(), QStringLiteral("250"));
            Form.MBtnOK->click();
        });
        ASSERT_TRUE(Form.Execute());
        EXPECT_EQ(Result(), std::make_pair(250000, 250));
    };
    for (int language : {LanguageEnglish, LanguageArabic}) {
        SCOPED_TRACE(language);
        DMLanguagePack->OLanguagePack->SetLanguageNumber(language);
        TOFormNew& fresh = *m.OFormNew;
        typeTwice(fresh, [&] { return std::make_pair(fresh.GetWidth(), fresh.GetLength()); });
        TFormImageResize& resize = *m.FormImageResize;
        resize.MCheckBoxAspect->setChecked(false);
        resize.SetPictureSize(60, 40);
        typeTwice(resize, [&] { return std::make_pair(resize.GetWidth(), resize.GetLength()); });
    }
}

// Every dialog of numbers opens in its first field with its text selected, and Tab goes once round
// its controls in the order they are read, from the right in Arabic.
TEST(NumberDialogs, EachStartsInItsFirstFieldAndTabsInReadingOrder) {
    apptest::StationFixture fx;
    TFormMain& m = fx.Main();
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<MModalForm>()> Make;
    };
    auto own = [](auto* Form) { return std::unique_ptr<MModalForm>(Form); };
    const std::vector<Case> cases = {
        {"New Image", [] { return std::unique_ptr<MModalForm>(); }},
        {"Image Resize", [] { return std::unique_ptr<MModalForm>(); }},
        {"Repeat Paste", [] { return std::unique_ptr<MModalForm>(); }},
        {"Colour count", [] { return std::unique_ptr<MModalForm>(); }},
        {"New Project", [own] { return own(new TOFormNewProj()); }},
        {"Fixed program", [own] { return own(new TFormFixedProg()); }},
        {"Import module", [own] { return own(new TFormModulePrperty()); }},
        {"Module Data", [own] { return own(new TFormImportData()); }},
        {"Options", [own] { return own(new TFormProjOptions()); }},
        {"Special Functions", [own] { return own(new TSpecialFuncForm()); }},
        {"Go to", [own] { return own(new TGoToForm()); }},
    };
    auto shared = [&m](const std::string& Name) -> MModalForm* {
        if (Name == "New Image")
            return m.OFormNew.get();
        if (Name == "Image Resize")
            return m.FormImageResize.get();
        if (Name == "Repeat Paste")
            return m.OFormPastRepeat.get();
        if (Name == "Colour count")
            return m.FormColorNos.get();
        return nullptr;
    };
    for (int language : {LanguageEnglish, LanguageArabic}) {
        DMLanguagePack->OLanguagePack->SetLanguageNumber(language);
        const bool rtl = language == LanguageArabic;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (rtl ? " in Arabic" : " in English"));
            std::unique_ptr<MModalForm> made = c.Make();
            MModalForm* form = made ? made.get() : shared(c.Name);
            ASSERT_NE(form, nullptr);
            // Opened twice, the focus left in another control the first time.
            for (int showing = 0; showing < 2; ++showing) {
                std::vector<QWidget*> stops;
                Answer answer([&](MModalForm& F) {
                    QApplication::setActiveWindow(&F);
                    auto* first = qobject_cast<QLineEdit*>(F.focusWidget());
                    ASSERT_NE(first, nullptr);
                    EXPECT_EQ(first->selectedText(), first->text());
                    stops = TabStops(F);
                    // Left in the last control for the next showing.
                    QTest::keyClick(F.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                    F.SetModalResult(mrCancel);
                });
                form->ShowModal();
                ASSERT_GE(stops.size(), 2u);
                // Round the cycle the reading order goes back to the top once, from the last control
                // to the first (the first field need not be the first control: a list above it).
                int wraps = 0;
                for (std::size_t i = 0; i < stops.size(); ++i)
                    if (!ReadsAfter(*form, stops[i], stops[(i + 1) % stops.size()], rtl))
                        ++wraps;
                EXPECT_EQ(wraps, 1);
            }
        }
    }
    DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
}
