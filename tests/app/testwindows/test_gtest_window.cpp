// The graphic-test window and its control panel, offscreen, over small programs: the stepping, the
// colour cache, the carriage and the rails, and a window freed while its run lets events through.

#include "app/testwindows/UGTCtrl.h"
#include "app/testwindows/UGtestWindow.h"
#include "app/testwindows/UYCcolors.h"
#include "platform/AppFolder.h"
#include "tests/support/ProjectScript.h"
#include "tools/shots/WindowFrame.h"
#include "ui/Image_m.h"
#include "ui/ScrollHemiSphereBtn_m.h"
#include "ui/ULPackDM.h"
#include "ui/label_m.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Two systems, carriers 1 and 2 on the front, six Z rows.
constexpr char TwoColours[] = R"(
machine 712 5
C area=1..41 L1=-3,-3 R1=3,3
picture 40x10
Z1 cam1=RR cam3=A cam4=A yc1=1 rack1=0:G
Z2 cam1=RR cam3=A cam4=A yc1=2
Z3 cam1=RR cam3=A cam4=A yc1=1
Z4 cam1=RR cam3=A cam4=A yc1=2
Z5 cam1=RR cam3=A cam4=A yc1=1
Z6 cam1=RR cam3=A cam4=A yc1=2
S1 Z=1+5 D1
)";

struct GtestFixture : ::testing::Test {
    QTemporaryDir Folder;
    QString OldFolder = AppFolder();
    std::unique_ptr<MMemoryProject> Project;
    QPointer<TGTWindow> Window;

    void SetUp() override {
        SetAppFolder(Folder.path() + QLatin1Char('/'));
        QDir(Folder.path()).mkpath(QStringLiteral("Cache"));
    }
    void TearDown() override {
        delete Window.data();
        SetAppFolder(OldFolder);
    }
    QString CacheFile() const { return Folder.filePath(QStringLiteral("Cache/YCcolors.che")); }
    TGTWindow& Open(const char* Script = TwoColours) {
        Project = kdstest::BuildProject(QString::fromUtf8(Script));
        Window = new TGTWindow();
        Window->resize(600, 400);
        Window->SetProject(Project.get());
        Window->NewTest();
        return *Window;
    }
    TFormGTControl& Panel() { return Window->Panel(); }
    MRegisters& Regs() { return Window->Engine().Sequencer.Regs; }
    QByteArray CacheBytes() const {
        QFile f(CacheFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// ---- The colour cache.

TEST_F(GtestFixture, MissingOrShortCacheGivesTheDefaultsAndIsWritten) {
    for (const QByteArray& old : {QByteArray(), QByteArray(10, '\x11')}) {
        SCOPED_TRACE(old.size());
        QFile::remove(CacheFile());
        if (!old.isEmpty()) {
            QFile f(CacheFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        Open();
        EXPECT_EQ(CacheBytes(), YcCacheBytes(FileOrderOf(DefaultGtestColors())));
        EXPECT_EQ(Window->Colors(), DefaultGtestColors());
        delete Window.data();
    }
}

TEST_F(GtestFixture, ColoursChosenInTheDialogGoToTheTableAndTheFile) {
    Open();
    // Rail 2 carrier 3 is the dialog's button 10.
    Panel().ColorDialog().CarrierButtons[10]->SetFaceColor(0x123456);
    Panel().ColorsFromDialog();
    Panel().SaveYcColors();
    EXPECT_EQ(Window->Colors()[5], 0x123456u);
    EXPECT_EQ(CacheBytes().mid(40, 4), QByteArray("\x56\x34\x12\x00", 4));
    // A new window reads them back.
    delete Window.data();
    Open();
    EXPECT_EQ(Window->Colors()[5], 0x123456u);
}

// ---- Stepping.

TEST_F(GtestFixture, ZRowStepsFollowTheRowAndTheSystem) {
    Open();
    struct Case {
        int ZRow, System, Steps;
    };
    for (const Case& c : {Case{1, 1, 2}, Case{1, 2, 1}, Case{2, 2, 2}, Case{2, 1, 1}}) {
        Regs().ZRow = c.ZRow;
        Regs().System = c.System;
        EXPECT_EQ(Window->StepsOfZ(), c.Steps) << c.ZRow << "/" << c.System;
    }
}

TEST_F(GtestFixture, ContinueToStopsAtItsTargetsAndZeroRunsToTheEnd) {
    Open();
    Window->ContinueTo(0, 5, 0);
    EXPECT_FALSE(Regs().Finished);
    EXPECT_EQ(Regs().PrevZRow, 5);
    // A state that already matches stops at once.
    const int steps = Regs().StepCount;
    Window->ContinueTo(0, 5, 0);
    EXPECT_EQ(Regs().StepCount, steps);
    Window->ContinueTo(0, 0, 0);
    EXPECT_TRUE(Regs().Finished);
    // A finished run starts again on the next step, on a new white board.
    Window->NextSystem();
    EXPECT_FALSE(Regs().Finished);
    EXPECT_LE(Window->Engine().DisplayRow, 2);
}

TEST_F(GtestFixture, EachStyleDrawsItsRowsOnTheirLines) {
    struct Case {
        int View, Style;
        int Line;   // a line that holds fabric after the whole run
        int Column; // a column of it that is not white
    };
    const Case cases[] = {
        {gvColor, gsNormal, 1, 21},
        {gvColor, gsJaquard, 1, 21},
        {gvColor, gsYC, 1, 21},
        {gvStitch, gsNormal, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.View * 100 + c.Style);
        Open();
        Window->Engine().View = c.View;
        Window->Engine().Style = c.Style;
        Window->ContinueRun();
        ASSERT_TRUE(Regs().Finished);
        const int h = Window->ImageHeight();
        bool inked = false;
        for (int x = c.Column - 1; x < c.Column + 40; ++x)
            inked = inked || Window->GetCell(x, h - c.Line) != 0xFFFFFF;
        EXPECT_TRUE(inked);
        // Nothing lies above the last fabric row.
        const int top = h - Window->Engine().DisplayRow - (c.View == gvStitch ? 14 : 3) - 1;
        for (int y = 0; y < top; ++y)
            ASSERT_EQ(Window->GetCell(c.Column, y), 0xFFFFFFu) << y;
        delete Window.data();
    }
}

// A run (Continue, its rows repainted once a frame) leaves the board pixel for pixel as stepping
// system by system does, with the same rows in view, in each style and view, over a program long
// enough for the board to grow (and, in the stitch drawing, to move its picture down).
TEST_F(GtestFixture, ARunDrawsTheBoardTheSingleStepsDraw) {
    std::string script = TwoColours;
    script.replace(script.find("D1\n"), 3, "D60\n");
    struct Case {
        const char* Name;
        int View, Style;
    };
    for (const Case& c : {Case{"normal", gvColor, gsNormal}, Case{"carriers", gvColor, gsYC},
                          Case{"jaquard", gvColor, gsJaquard}, Case{"stitches", gvStitch, gsNormal}}) {
        SCOPED_TRACE(c.Name);
        // Each in a window of its own, opened alike.
        auto open = [&] {
            Open(script.c_str());
            // A low window: its board is soon outgrown.
            Window->resize(600, 200);
            Window->SetStitchMode(c.View);
            Window->Engine().Style = c.Style;
            Window->NewTest();
            return Window->Drawing().BoardHeight();
        };
        const int fresh = open();
        while (!Regs().Finished)
            Window->NextSystem();
        const TBitmap stepped = Window->Raster();
        const TBoardRect steppedView = Window->VisibleCells();
        const int steppedRow = Window->Engine().DisplayRow;
        ASSERT_GT(stepped.Height(), fresh);
        delete Window.data();

        open();
        Window->ContinueRun();
        ASSERT_TRUE(Regs().Finished);
        const TBitmap& run = Window->Raster();
        ASSERT_EQ(run.Width(), stepped.Width());
        ASSERT_EQ(run.Height(), stepped.Height());
        EXPECT_EQ(std::memcmp(run.Bits(), stepped.Bits(), run.ImageSize()), 0);
        EXPECT_EQ(Window->Engine().DisplayRow, steppedRow);
        const TBoardRect view = Window->VisibleCells();
        EXPECT_EQ(std::tie(view.Left, view.Top, view.Right, view.Bottom),
                  std::tie(steppedView.Left, steppedView.Top, steppedView.Right, steppedView.Bottom));
        delete Window.data();
    }
}

// A board with headroom shows what a board grown line by line shows: after a run, and scrolled to
// its top and to its bottom, the vertical scroll bar's range, page and position, the rows in view (counted
// from the first shown row), the line a pixel of the view reads out and the pixels painted are the
// same, in each style and view, over a program long enough for the board to grow (and, in the
// stitch drawing, to move its picture down).
TEST_F(GtestFixture, ARunShowsTheViewOfABoardGrownLineByLine) {
    std::string script = TwoColours;
    script.replace(script.find("D1\n"), 3, "D60\n");
    struct Case {
        const char* Name;
        int View, Style;
    };
    struct Seen {
        bool Shown = false;
        int Maximum = 0, Page = 0, Value = 0;
        int Top = 0, Bottom = 0, Line = 0;
        QImage Picture;
    };
    for (const Case& c : {Case{"normal", gvColor, gsNormal}, Case{"carriers", gvColor, gsYC},
                          Case{"stitches", gvStitch, gsNormal}}) {
        SCOPED_TRACE(c.Name);
        auto look = [this] {
            Window->RefreshView();
            const QScrollBar& bar = *Window->ScrollBarV;
            const TBoardRect v = Window->VisibleCells();
            const QRect r = Window->ViewQRect();
            // The status bar's line under the middle of the view.
            const int line = Window->ImageHeight() - Window->PixelToCell(r.center().x(), r.center().y()).Y;
            return Seen{!bar.isHidden(),
                        bar.maximum(),
                        bar.pageStep(),
                        bar.value(),
                        v.Top - Window->FirstRow(),
                        v.Bottom - Window->FirstRow(),
                        line,
                        Window->grab().toImage()};
        };
        std::vector<Seen> seen[2];
        for (int headroom = 0; headroom < 2; ++headroom) {
            Open(script.c_str());
            Window->resize(600, 200);
            Window->SetStitchMode(c.View);
            Window->Engine().Style = c.Style;
            Window->Drawing().Headroom = headroom == 1;
            Window->NewTest();
            Window->ContinueRun();
            ASSERT_TRUE(Regs().Finished);
            ASSERT_EQ(Window->Drawing().BoardHeight() > Window->Drawing().RoomLines(), headroom == 1);
            seen[headroom].push_back(look());
            Window->ScrollBarV->setValue(0);
            seen[headroom].push_back(look());
            Window->ScrollBarV->setValue(Window->ScrollBarV->maximum());
            seen[headroom].push_back(look());
            delete Window.data();
        }
        for (std::size_t i = 0; i < seen[0].size(); ++i) {
            SCOPED_TRACE(i);
            const Seen &a = seen[0][i], &b = seen[1][i];
            EXPECT_TRUE(a.Shown);
            EXPECT_EQ(std::tie(b.Shown, b.Maximum, b.Page, b.Value),
                      std::tie(a.Shown, a.Maximum, a.Page, a.Value));
            EXPECT_EQ(std::tie(b.Top, b.Bottom, b.Line), std::tie(a.Top, a.Bottom, a.Line));
            EXPECT_TRUE(b.Picture == a.Picture);
        }
        EXPECT_GT(seen[0][2].Value, 0);
    }
}

// A run lets the events through after its first Z row and then once a frame of work, not after every
// row; a Stop pressed meanwhile acts at the next round. The clock counts one millisecond a Z row.
TEST_F(GtestFixture, ARunLetsTheEventsThroughOnceAFrameAndStopActsAtTheNext) {
    std::string script = TwoColours;
    script.replace(script.find("D1\n"), 3, "D450\n");
    Open(script.c_str());
    Window->NextZ();
    const int firstRow = Regs().StepCount;
    Window->NewTest();
    constexpr int pressedAt = 1001;
    bool pressed = false;
    Window->SetClock([this, &pressed] {
        const int steps = Regs().StepCount;
        if (steps >= pressedAt && !pressed) {
            pressed = true;
            QMetaObject::invokeMethod(
                &Panel(), [this] { Panel().BtnStopClick(); }, Qt::QueuedConnection);
        }
        return std::int64_t(steps);
    });
    std::vector<int> rounds;
    auto* t = new QTimer(Window);
    QObject::connect(t, &QTimer::timeout, Window, [&] { rounds.push_back(Regs().StepCount); });
    t->start(0);
    Panel().BtnContinueClick();
    t->stop();

    EXPECT_FALSE(Regs().Finished);
    EXPECT_EQ(Panel().Mode(), 2);
    const int stoppedAt = Regs().StepCount;
    EXPECT_GE(stoppedAt, pressedAt);
    EXPECT_LE(stoppedAt - pressedAt, 20);
    ASSERT_GE(rounds.size(), 2u);
    EXPECT_EQ(rounds.front(), firstRow);
    EXPECT_EQ(rounds.back(), stoppedAt);
    for (std::size_t i = 1; i < rounds.size(); ++i) {
        EXPECT_GE(rounds[i] - rounds[i - 1], 10) << i;
        EXPECT_LE(rounds[i] - rounds[i - 1], 20) << i;
    }
}

// A round of events that takes long (its repaint of the whole view, on a slow screen or a busy
// machine) makes the next frame 16 times its time, up to MaxFrameMs, so that the rounds keep a
// small share of the run; a Stop pressed meanwhile still acts at the next round, and a run to the
// end leaves the board byte for byte as one with a round every frame of 16 ms. The clock counts one
// millisecond a Z row and each round adds its cost.
TEST_F(GtestFixture, ACostlyRoundLengthensTheNextFrameAndStopStillActsAtTheNext) {
    std::string script = TwoColours;
    script.replace(script.find("D1\n"), 3, "D450\n");
    struct Case {
        const char* Name;
        int RoundMs;
        bool FramesOf16Ms; // WorkPerRound 0
        int FrameRows;     // the rows between two rounds
    };
    const Case cases[] = {
        {"cheap round", 1, false, int(TGTWindow::FrameMs)},
        {"costly round", 5, false, 80},
        {"costly round, frames of 16 ms", 5, true, int(TGTWindow::FrameMs)},
        {"round as long as a dialog held open", 400, false, int(TGTWindow::MaxFrameMs)},
    };
    // Runs to the end, or until Stop pressed after Z row PressedAt; the Z rows at each round.
    auto run = [&](const Case& C, int PressedAt, std::vector<int>& Rounds) {
        Open(script.c_str());
        if (C.FramesOf16Ms)
            Window->WorkPerRound = 0;
        bool pressed = false;
        std::int64_t spent = 0;
        Window->SetClock([&] {
            const int steps = Regs().StepCount;
            if (PressedAt > 0 && steps >= PressedAt && !pressed) {
                pressed = true;
                QMetaObject::invokeMethod(
                    &Panel(), [this] { Panel().BtnStopClick(); }, Qt::QueuedConnection);
            }
            return std::int64_t(steps) + spent;
        });
        auto* t = new QTimer(Window);
        QObject::connect(t, &QTimer::timeout, Window, [&] {
            Rounds.push_back(Regs().StepCount);
            spent += C.RoundMs;
        });
        t->start(0);
        Panel().BtnContinueClick();
        t->stop();
    };
    Open(script.c_str());
    Window->WorkPerRound = 0;
    Window->ContinueRun();
    ASSERT_TRUE(Regs().Finished);
    const TBitmap paced = Window->Raster();
    const TBoardRect pacedView = Window->VisibleCells();
    delete Window.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr int pressedAt = 1001;
        std::vector<int> rounds;
        run(c, pressedAt, rounds);
        EXPECT_FALSE(Regs().Finished);
        const int stoppedAt = Regs().StepCount;
        EXPECT_GE(stoppedAt, pressedAt);
        EXPECT_LE(stoppedAt - pressedAt, c.FrameRows + 1);
        ASSERT_GE(rounds.size(), 3u);
        EXPECT_EQ(rounds.back(), stoppedAt);
        // The first round follows the run's first row.
        for (std::size_t i = 1; i < rounds.size(); ++i) {
            EXPECT_GE(rounds[i] - rounds[i - 1], c.FrameRows) << i;
            EXPECT_LE(rounds[i] - rounds[i - 1], c.FrameRows + 1) << i;
        }
        delete Window.data();

        rounds.clear();
        run(c, 0, rounds);
        ASSERT_TRUE(Regs().Finished);
        const TBitmap& board = Window->Raster();
        ASSERT_EQ(std::make_pair(board.Width(), board.Height()),
                  std::make_pair(paced.Width(), paced.Height()));
        EXPECT_EQ(std::memcmp(board.Bits(), paced.Bits(), board.ImageSize()), 0);
        EXPECT_TRUE(Window->VisibleCells() == pacedView);
        delete Window.data();
    }
}

// ---- The panel.

TEST_F(GtestFixture, CarriageShowsRackingAndTransferTexts) {
    Open();
    struct Case {
        int HV;
        const char* Text;
    };
    for (const Case& c : {Case{-3, "3>"}, Case{4, "4<"}, Case{0, "0"}}) {
        Regs().Row.Racking[0].Position = c.HV;
        Panel().ShowCarriage();
        EXPECT_EQ(Panel().lblMainRack->Caption(), QString::fromLatin1(c.Text));
    }
    const char* uv[] = {" ", "G", "U1", "U2"};
    for (int t = 0; t < 4; ++t) {
        Regs().Row.Racking[0].Transfer = std::uint8_t(t);
        Panel().ShowCarriage();
        EXPECT_EQ(Panel().lblTransRack->Caption(), QString::fromLatin1(uv[t]));
    }
}

TEST_F(GtestFixture, TwoSystemsUseTheMiddleColumns) {
    Open();
    ASSERT_EQ(Window->SystemsCount(), 2);
    TFormGTControl& p = Panel();
    EXPECT_EQ(p.SystemSlots[0], p.lblYCsSys[1]);
    EXPECT_EQ(p.SystemSlots[1], p.lblYCsSys[2]);
    EXPECT_EQ(p.CamSlots[0], p.lblCamV[1]);
    EXPECT_EQ(p.CamSlots[3], p.lblCamH[2]);
    for (int c : {0, 3})
        EXPECT_FALSE(p.lblYCsSys[std::size_t(c)]->isEnabled()) << c;
    for (int c : {1, 2})
        EXPECT_TRUE(p.lblYCsSys[std::size_t(c)]->isEnabled()) << c;
}

constexpr char WideProgram[] = R"(
machine 712 5
C area=1..401 L1=-3 R1=3
picture 400x10
Z1 cam1=RR yc1=1
S1 Z=1 D1
)";

TEST_F(GtestFixture, CarrierLabelsStandInTheirZones) {
    Open(WideProgram);
    ASSERT_EQ(Window->Engine().Width(), 400);
    TFormGTControl& p = Panel();
    auto place = [&](int Rail, int Carrier, bool Absolute, int Value) {
        MYcData& yc = Regs().Carrier(Rail, Carrier);
        yc.FInUse = true;
        yc.Current.Absolute = Absolute;
        yc.Current.Offset = Absolute ? 0 : Value;
        yc.Current.Position = Absolute ? Value : 0;
    };
    int x = 0;
    place(1, 1, false, -5);
    EXPECT_EQ(p.CarrierZone(1, 1, x), 3);
    EXPECT_EQ(x, 12);
    place(1, 4, true, 300);
    EXPECT_EQ(p.CarrierZone(1, 4, x), 1);
    EXPECT_EQ(x, 164);
    place(1, 5, false, 7);
    EXPECT_EQ(p.CarrierZone(1, 5, x), 0);
    EXPECT_EQ(p.CarrierZone(2, 6, x), -1);
    // Carrier 2 on both rails in the left half: the smaller needle first.
    place(1, 2, true, 50);
    place(2, 2, true, 40);
    p.ShowCarrierLabels();
    p.FinishMoves();
    EXPECT_EQ(p.CarrierLabels[1][1]->x(), 64);
    EXPECT_EQ(p.CarrierLabels[0][1]->x(), 64 + TFormGTControl::LabelWidth);
    EXPECT_EQ(p.CarrierLabels[0][0]->x(), 12);
    EXPECT_EQ(p.CarrierLabels[0][0]->Caption(), QStringLiteral("-5"));
    EXPECT_EQ(p.CarrierLabels[0][3]->Caption(), QStringLiteral("300"));
    EXPECT_TRUE(p.LabelsPlaced());
    EXPECT_FALSE(p.CarrierLabels[1][5]->isVisibleTo(&p));
}

// The rails and the carriage are the machine's: in Arabic a carrier parked left stays at the left of
// the rails picture, before and after it moves, and system 1 keeps its column at the right, where it
// leads under the arrow of travel; the texts beside them run right to left.
TEST_F(GtestFixture, RailsAndCarriageKeepTheMachinesSidesInArabic) {
    TDMLanguagePack pack;
    pack.OLanguagePack->SetLanguageNumber(LanguageEnglish);
    Open(WideProgram);
    TFormGTControl& p = Panel();
    MYcData& yc = Regs().Carrier(1, 1);
    yc.FInUse = true;
    yc.Current.Offset = -5;
    p.ShowCarrierLabels();
    p.FinishMoves();
    MLabel* carrier = p.CarrierLabels[0][0];
    ASSERT_EQ(carrier->x(), 12);
    const int column1 = p.lblYCsSys[0]->x(), s = p.lblS->x();
    pack.OLanguagePack->SetLanguageNumber(LanguageArabic);
    EXPECT_EQ(carrier->x(), 12);
    EXPECT_EQ(p.lblYCsSys[0]->x(), column1);
    EXPECT_EQ(p.ImgRails->x(), 2);
    EXPECT_GT(p.lblS->x(), 150) << "was " << s; // at the right
    yc.Current.Absolute = true;
    yc.Current.Position = 300;
    p.ShowCarrierLabels();
    p.FinishMoves();
    EXPECT_EQ(carrier->x(), 164);
    pack.OLanguagePack->SetLanguageNumber(LanguageEnglish);
    EXPECT_EQ(carrier->x(), 164);
    EXPECT_EQ(p.lblS->x(), s);
}

// Four systems, a carrier on each, two Z rows.
constexpr char FourSystems[] = R"(
machine 740 7
C area=1..41 L1=-3,-3,-3,-3 R1=3,3,3,3
picture 40x10
Z1 cam1=RR cam3=A cam5=A cam7=A yc1=1 yc2=2 yc3=3 yc4=4 rack1=0:G
Z2 cam1=RR cam3=A cam5=A cam7=A yc1=1 yc2=2 yc3=3 yc4=4
S1 Z=1+1 D4
)";

// The panel as the screenshots draw it, in its frame, after Next (Z) twice: the carriers still, and
// every system and carrier shown (the blinks stopped in their shown states).
QImage PanelPicture(TFormGTControl& P) {
    P.FinishMoves();
    P.Timer1.stop();
    for (auto& rail : P.CarrierLabels)
        for (MLabel* l : rail)
            l->setAutoFillBackground(true);
    for (MLabel* l : P.SystemSlots)
        l->show();
    for (MLabel* l : P.CamSlots)
        l->show();
    for (MLabel* l : P.LineSlots)
        l->show();
    QApplication::processEvents();
    return shots::FramedWindow(&P);
}

// A language switched while the station runs leaves the panel as a station started in that language
// shows it, whether the panel was open at the switch or opened after it, both ways: every system in
// its column, the texts of the cam boxes in their middles, the carriers' small labels as they were.
TEST_F(GtestFixture, APanelAfterALanguageSwitchIsThePanelOfAStartInThatLanguage) {
    auto picture = [this](int Start, std::optional<int> Switch, bool OpenAtSwitch) {
        TDMLanguagePack pack;
        pack.OLanguagePack->SetLanguageNumber(Start);
        auto next = [this] {
            Panel().BtnNextZClick();
            Panel().BtnNextZClick();
        };
        if (Switch && !OpenAtSwitch)
            pack.OLanguagePack->SetLanguageNumber(*Switch);
        Open(FourSystems);
        Window->show();
        QApplication::processEvents();
        next();
        if (Switch && OpenAtSwitch)
            pack.OLanguagePack->SetLanguageNumber(*Switch);
        const QImage image = PanelPicture(Panel());
        delete Window.data();
        return image;
    };
    for (int language : {LanguageArabic, LanguageEnglish}) {
        const int other = language == LanguageArabic ? LanguageEnglish : LanguageArabic;
        const QImage fresh = picture(language, std::nullopt, false);
        for (bool open : {false, true}) {
            const QImage switched = picture(other, language, open);
            ASSERT_EQ(switched.size(), fresh.size());
            EXPECT_TRUE(switched == fresh)
                << "to " << language << (open ? " with the panel open" : " before it opened");
        }
    }
}

TEST_F(GtestFixture, SelectedCarriersAndThePreviousSystemBlink) {
    Open();
    TFormGTControl& p = Panel();
    Regs().Carrier(1, 1).FInUse = true;
    Regs().Carrier(1, 1).Selected = true;
    Regs().PrevSystem = 2;
    MLabel* carrier = p.CarrierLabels[0][0];
    MLabel* other = p.CarrierLabels[0][1];
    const bool before = carrier->autoFillBackground();
    p.Timer1Timer();
    EXPECT_NE(carrier->autoFillBackground(), before);
    EXPECT_TRUE(other->autoFillBackground());
    const bool shown = p.SystemSlots[1]->isVisibleTo(&p);
    p.Timer1Timer();
    EXPECT_EQ(carrier->autoFillBackground(), before);
    EXPECT_EQ(p.SystemSlots[1]->isVisibleTo(&p), shown);
    EXPECT_TRUE(p.SystemSlots[0]->isVisibleTo(&p));
    EXPECT_EQ(p.CamSlots[2]->isVisibleTo(&p), p.SystemSlots[1]->isVisibleTo(&p));
}

TEST_F(GtestFixture, StopStopsARunAfterItsRowAndExitClosesTheWindowLater) {
    Open();
    TFormGTControl& p = Panel();
    QTimer::singleShot(0, &p, [&p] {
        EXPECT_EQ(p.Mode(), 1);
        p.BtnStopClick();
    });
    p.BtnContinueClick();
    EXPECT_FALSE(Regs().Finished);
    EXPECT_EQ(Regs().PrevZRow, 1);
    EXPECT_EQ(p.Mode(), 2);
    // Exit while idle: the window is freed once the handler has returned.
    p.BtnStopClick();
    ASSERT_FALSE(Window.isNull());
    for (int i = 0; i < 5 && Window; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Window.isNull());
}

// While Continue lets the events through, New ends the run and starts a new test with an empty
// carriage, and Next System and Next (Z) each step once between two of its rows, the run going on.
TEST_F(GtestFixture, TheStepButtonsActDuringARun) {
    Open();
    TFormGTControl& p = Panel();
    const int fresh = Regs().StepCount;
    QTimer::singleShot(0, &p, [&] {
        ASSERT_EQ(p.Mode(), 1);
        p.BtnNewClick();
    });
    p.BtnContinueClick();
    EXPECT_FALSE(Regs().Finished);
    EXPECT_EQ(Regs().StepCount, fresh);
    EXPECT_EQ(Regs().PrevZRow, 0);
    EXPECT_TRUE(p.lblZ->text().isEmpty());
    EXPECT_FALSE(p.LabelsPlaced());
    EXPECT_EQ(p.Mode(), 2);

    struct Case {
        const char* Name;
        void (TFormGTControl::*Click)();
        void (TGTWindow::*Step)();
    };
    for (const Case& c : {Case{"next system", &TFormGTControl::BtnNextSystemClick, &TGTWindow::NextSystem},
                          Case{"next row", &TFormGTControl::BtnNextZClick, &TGTWindow::NextZ}}) {
        SCOPED_TRACE(c.Name);
        // Where the step leads from the end of the first row.
        Window->NewTest();
        Window->NextZ();
        (Window.data()->*c.Step)();
        const std::pair<int, int> expected{Regs().PrevZRow, Regs().PrevSystem};
        Window->NewTest();
        std::pair<int, int> afterClick{-1, -1};
        int mode = 0;
        QTimer::singleShot(0, &p, [&] {
            (p.*c.Click)();
            afterClick = {Regs().PrevZRow, Regs().PrevSystem};
            mode = p.Mode();
            p.BtnStopClick();
        });
        p.BtnContinueClick();
        EXPECT_EQ(afterClick, expected);
        // Still running after the step: Stop stops the run and does not close the window.
        EXPECT_EQ(mode, 1);
        EXPECT_FALSE(Window.isNull());
        EXPECT_EQ(std::make_pair(Regs().PrevZRow, Regs().PrevSystem), expected);
        EXPECT_EQ(p.Mode(), 2);
    }
}

TEST_F(GtestFixture, TheCloseBoxStopsAndMinimisesAndRestoringWakesThePanel) {
    Open();
    Window->show();
    Window->close();
    EXPECT_FALSE(Window.isNull());
    EXPECT_TRUE(Window->StopRequested());
    EXPECT_TRUE(Panel().Closing);
    Window->showNormal();
    EXPECT_FALSE(Panel().Closing);
}

// An error out of a run (a board that could not grow) reaches the caller and leaves the window
// idle: the panel's buttons still step it.
TEST_F(GtestFixture, AnErrorOutOfARunLeavesTheWindowIdle) {
    Open();
    Window->Engine().Style = gsYC;
    MGtestDrawing& drawing = Window->Drawing();
    const auto written = drawing.OnRowsWritten;
    drawing.OnRowsWritten = [](int, int) { throw std::bad_alloc(); };
    for (void (TFormGTControl::*run)() :
         {&TFormGTControl::BtnContinueClick, &TFormGTControl::btnContinueToClick}) {
        EXPECT_THROW((Panel().*run)(), std::bad_alloc);
        EXPECT_FALSE(Window->Running());
    }
    drawing.OnRowsWritten = written;
    Panel().BtnContinueClick();
    EXPECT_TRUE(Regs().Finished);
}

TEST_F(GtestFixture, AWindowFreedDuringARunIsLeftAtOnce) {
    Open();
    QTimer::singleShot(0, [this] { delete Window.data(); });
    TFormGTControl* panel = &Panel();
    panel->BtnContinueClick();
    EXPECT_TRUE(Window.isNull());
}

} // namespace
