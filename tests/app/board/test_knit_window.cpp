// The knit window: its needle rows read and written through the board's pattern after the tools
// have drawn it, the bus's fields taken in and given back, a project's drawing minimised instead of
// closed and its activation reported to the project, and the station opening a picture in one that
// fits in the main window's work area.

#include "tests/app/AppTestSupport.h"
#include "tests/app/board/PictureWorkSupport.h"

#include "app/board/UPictureDialogs.h"
#include "app/board/UknitWindow.h"
#include "app/frame/UMainMenu.h"
#include "app/frame/UStation.h"
#include "editors/NumEdit_m.h"
#include "model/Ucommon.h"
#include "platform/ColorQt.h"
#include "tests/model/NeedleEntries.h"
#include "tests/support/VisualOrder.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include <QLabel>

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

using namespace apptest;
using namespace boardtest;

namespace {

constexpr TColor NewCell = 0x00BB00; // a new picture's colour

// The colour the test draws at needle X + 1 of line L; never the filler.
TColor Colour(int X, int Line) {
    return (TColor(0x10 * Line) << 16) | (TColor(0x20 + 0x10 * X) << 8) | TColor(0x0F + X);
}

QPoint At(const TknitWindow& W, int X, int Y) {
    const TBoardPoint p = W.CellToPixel(X, Y);
    return QPoint(p.X + W.CellSize() / 2, p.Y + W.CellSize() / 2);
}

void Click(TknitWindow& W, int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mouseClick(&W, Button, {}, At(W, X, Y));
}

// A 10 x 5 picture drawn cell by cell with the pencil.
void DrawTable(TknitWindow& W) {
    W.resize(300, 200);
    W.NewImage(10, 5);
    W.SetPAmpFac(4);
    W.show();
    W.Tools.ToolFamily = bus::FamilyLine;
    W.Tools.Tool = bus::ToolPen;
    W.SetTool(bus::ToolPen);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            W.Tools.PenColor = Colour(x, 5 - y);
            Click(W, x, y);
        }
}

TEST(KnitNeedleRows, TheDrawnPictureIsReadWithoutACopy) {
    TknitWindow w(nullptr);
    DrawTable(w);
    ASSERT_EQ(w.GetCell(3, 4), Colour(3, 1));
    // The pattern source reads the raster's own rows.
    EXPECT_EQ(w.Pattern().View().Top, w.Raster().ScanLine(0));
    EXPECT_EQ(w.FillerColor(), 0u);

    constexpr int F = -1; // a filler entry
    struct Case {
        int Line, First, Offset;
        std::vector<int> Columns;
    };
    const Case cases[] = {
        {1, 1, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {6, 1, 9, {F, F, F, F, F, F, F, F, F, F}},
        {1, 8, 4, {7, 8, 9, F, F}},
        {1, 12, -4, {F, F, 9, 8, 7}},
        {1, -2, 4, {0, 1}},
        {5, 2, 2, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "line " << c.Line << " first " << c.First << " offset " << c.Offset);
        ByteWriter stream;
        EXPECT_EQ(w.ReadNeedleRow(stream, c.Line, c.First, c.Offset), int(c.Columns.size()));
        std::vector<TColor> expected;
        for (int col : c.Columns)
            expected.push_back(col == F ? 0 : Colour(col, c.Line));
        EXPECT_EQ(NeedleEntries(stream), expected);
    }
    // A picture changed afterwards is read as it is now.
    w.Tools.PenColor = 0x123456;
    Click(w, 0, 4);
    ByteWriter again;
    w.ReadNeedleRow(again, 1, 1, 0);
    EXPECT_EQ(NeedleEntries(again), std::vector<TColor>{0x123456});

    ByteWriter twice;
    w.ReadNeedleRow(twice, 2, 1, 2);
    w.RepeatNeedleRow(twice, 3, 7);
    EXPECT_EQ(NeedleEntries(twice),
              (std::vector<TColor>{Colour(0, 2), Colour(1, 2), Colour(2, 2), Colour(0, 2), Colour(1, 2),
                                   Colour(2, 2), Colour(0, 2), Colour(1, 2), Colour(2, 2)}));
}

// While the desktop autosave reads a snapshot of the drawing, what only reads the drawing (its
// painting, the pointer's read-out, the needle rows the program test reads) copies nothing for it,
// and a stroke copies only the rows it draws on: the designer never waits for a copy of the picture.
TEST(KnitNeedleRows, ReadingTheDrawingCopiesNothingForASnapshotAndAStrokeOnlyItsRows) {
    TknitWindow w(nullptr);
    DrawTable(w);
    const TBitmap before = w.Raster();
    TPixelSnapshot snapshot(w.Raster());
    (void)w.grab();
    QTest::mouseMove(&w, At(w, 4, 2));
    QTest::mouseMove(&w, At(w, 7, 3));
    ByteWriter stream;
    EXPECT_EQ(w.ReadNeedleRow(stream, 2, 1, 9), 10);
    w.RepeatNeedleRow(stream, 3, 20);
    (void)w.GetCell(3, 3);
    EXPECT_EQ(snapshot.KeptRows(), 0);
    w.Tools.PenColor = 0x123456;
    QTest::mousePress(&w, Qt::LeftButton, {}, At(w, 1, 1));
    QTest::mouseMove(&w, At(w, 6, 1));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, At(w, 6, 1));
    ASSERT_EQ(w.GetCell(3, 1), 0x123456u);
    EXPECT_EQ(snapshot.KeptRows(), 1);
    for (int y = 0; y < before.Height(); ++y)
        snapshot.ReadRow(y, [&](const std::uint8_t* Row) {
            EXPECT_TRUE(std::equal(Row, Row + before.BytesPerLine(), before.ScanLine(y))) << "row " << y;
        });
}

TEST(KnitNeedleRows, WritesStayInsideThePictureAndTheStream) {
    TknitWindow w(nullptr);
    w.NewImage(10, 5);
    ByteWriter five;
    w.WriteColorRun(five, 0x0000FF, 5);
    w.WriteNeedleRow(five, 1, 9, 5); // only needles 9 and 10 lie in the picture
    ByteWriter two;
    w.WriteColorRun(two, 0x00FFFF, 2);
    w.WriteNeedleRow(two, 3, 1, 6); // the stream holds 2 entries
    w.WriteNeedleRow(two, 6, 1, 2); // outside the picture: nothing
    w.WriteNeedleRow(two, 2, 11, 2);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            TColor expected = NewCell;
            if (y == 4 && x >= 8)
                expected = 0x0000FF;
            if (y == 2 && x < 2)
                expected = 0x00FFFF;
            EXPECT_EQ(w.GetCell(x, y), expected) << x << "," << y;
        }
    for (int n : {0, -1}) {
        ByteWriter s;
        w.WriteColorRun(s, 0x0000FF, n);
        EXPECT_EQ(s.Size(), 0u);
    }
    ByteWriter huge;
    EXPECT_THROW(w.WriteColorRun(huge, 0x0000FF, int(NeedleRowLimit) + 1), ERangeError);
    EXPECT_EQ(huge.Size(), 0u);
}

// ---- With the main window.

// A project as the bus sees it: its drawing, and how often it heard that a child became active.
class RecordingProject : public QWidget, public MBusProject {
public:
    QWidget* BusWidget() override { return this; }
    MBusDrawing* Own = nullptr;
    int Activations = 0;

    bool IsModified() const override { return false; }
    void SetModified(bool) override {}
    bool NeedsAutosave() const override { return false; }
    void SetNeedsAutosave(bool) override {}
    QString GetProjectName() const override { return NoName; }
    void SetProjectName(const QString&) override {}
    void OpenProject(const QString&) override {}
    void NewProject() override {}
    bool SaveProject(const QString&) override { return true; }
    bool SaveProjectAs() override { return true; }
    std::unique_ptr<MDeskTopCopy> TakeDeskTopCopy() override { return nullptr; }
    void ApplyMachineColors() override {}
    MBusDrawing* Drawing() const override { return Own; }
    void ChildActivated() override { ++Activations; }
    bool ClosingAfterItsQuestion() const override { return false; }
};

// Real knit windows and recording projects, installed over the fixture's fakes for the test's time.
class KnitFactory : public MBusFactory {
public:
    KnitFactory() : FOld(BusFactory()) { SetBusFactory(this); }
    ~KnitFactory() override { SetBusFactory(FOld); }
    MBusDrawing* CreateDrawing(TFormMain& Main) override { return MakeKnitWindow(Main); }
    MBusProject* CreateProject(TFormMain&) override {
        auto* p = new RecordingProject;
        p->setAttribute(Qt::WA_DeleteOnClose);
        return p;
    }

private:
    MBusFactory* FOld;
};

struct KnitStation : StationFixture {
    KnitStation() { Main().show(); }
    KnitFactory Knit;

    // A new drawing of the main window with a 10 x 5 picture, shown in its frame.
    TknitWindow* NewDrawing(bool StandAlone) {
        auto* d = dynamic_cast<TknitWindow*>(Main().NewKnitWindow(StandAlone));
        d->NewImage(10, 5);
        d->SetPAmpFac(4);
        d->Frame()->resize(300, 200);
        d->Frame()->show();
        return d;
    }
    QMdiSubWindow* Sub(TknitWindow* D) { return qobject_cast<QMdiSubWindow*>(D->Frame()); }
    void Activate(TknitWindow* D) {
        Main().Client()->setActiveSubWindow(nullptr);
        Main().Client()->setActiveSubWindow(Sub(D));
    }
};

TEST(KnitWindow, AProjectsDrawingIsMinimisedInsteadOfClosedAndReportsItsActivation) {
    KnitStation fx;
    auto* project = static_cast<RecordingProject*>(fx.Main().NewPrjContainer());
    QPointer<TknitWindow> drawing = fx.NewDrawing(false);
    project->Own = drawing;
    ASSERT_NE(fx.Sub(drawing), nullptr);
    EXPECT_EQ(drawing->Main, &fx.Main());

    fx.Activate(drawing);
    EXPECT_EQ(fx.Main().CurrentWindowNumber(), drawing->WindowNumber);
    EXPECT_EQ(project->Activations, 1);

    EXPECT_FALSE(fx.Sub(drawing)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(fx.Sub(drawing)->isMinimized());
    EXPECT_EQ(fx.Main().FindKnitWindow(drawing->WindowNumber), drawing.data());
    EXPECT_EQ(fx.Main().FindPrjOfKnitWindow(drawing), project);
    EXPECT_EQ(fx.Messages.Coded.size(), 0u);

    // A stand-alone drawing tells nobody but the main window.
    TknitWindow* alone = fx.NewDrawing(true);
    fx.Activate(alone);
    EXPECT_EQ(fx.Main().CurrentWindowNumber(), alone->WindowNumber);
    EXPECT_EQ(project->Activations, 1);
}

TEST(KnitWindow, AStandAloneDrawingClosesThroughTheSaveQuestion) {
    KnitStation fx;
    QPointer<TknitWindow> d = fx.NewDrawing(true);
    d->SetFileName(fx.Dir.path() + QStringLiteral("/kept.bmp"));
    fx.Main().SendCommand(bus::GroupTool, bus::FamilyLine, bus::ToolPen);
    Click(*d, 1, 1);
    ASSERT_TRUE(d->Changed);
    // Cancel keeps it open and registered; No closes and frees it unsaved.
    fx.Messages.Answers = {mbCancel, mbNo};
    EXPECT_FALSE(fx.Sub(d)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d);
    const int number = d->WindowNumber;
    EXPECT_TRUE(fx.Sub(d)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(fx.Main().FindKnitWindow(number), nullptr);
    ASSERT_EQ(fx.Messages.Coded.size(), 2u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 101);
    EXPECT_FALSE(QFileInfo::exists(fx.Dir.path() + QStringLiteral("/kept.bmp")));
}

// A picture whose folder and name hold Arabic letters is named in its window's caption and its frame's
// as the path is written, the folders in their order, whichever way the title bar lays its text out.
TEST(KnitWindow, APathWithArabicLettersReadsAsWrittenInTheCaption) {
    using kdstest::Mirrored;
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    const QString designs = QStringLiteral("تصاميم"), design = QStringLiteral("تصميم");
    d->SetFileName(QStringLiteral("/home/ali/") + designs + QStringLiteral("/my design ") + design +
                   QStringLiteral("_740e7.bmp"));
    const QString path = QStringLiteral("/home/ali/") + Mirrored(designs) + QStringLiteral("/mydesign") +
                         Mirrored(design) + QStringLiteral("_740e7.bmp");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
        for (QWidget* w : {static_cast<QWidget*>(d), static_cast<QWidget*>(fx.Sub(d))})
            EXPECT_EQ(kdstest::VisualOrder(w->windowTitle(), direction).toStdString(), path.toStdString());
}

TEST(KnitWindow, AScannedPictureAsksBeforeItsWindowCloses) {
    KnitStation fx;
    QPointer<TknitWindow> d = fx.NewDrawing(true);
    TBitmap scanned = TBitmap::Unfilled(6, 4, pf24bit);
    TImageIO io;
    io.SetAttachedBitmap(&scanned);
    d->TakePicture(io);
    io.SetAttachedBitmap(nullptr);
    EXPECT_TRUE(d->Changed);
    EXPECT_EQ(d->FileName, NoName);
    fx.Messages.Answers = {mbCancel};
    EXPECT_FALSE(fx.Sub(d)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d);
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, 101);
}

TEST(KnitWindow, TheBusDrivesTheToolsAndHearsTheMarksAndThePickedColour) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    TFormMain& m = fx.Main();
    m.SendCommand(bus::GroupColor, bus::CmdPenColor, 0x0000FF);
    m.SendCommand(bus::GroupTool, bus::FamilyLine, bus::ToolPen);
    EXPECT_FALSE(d->Changed);
    Click(*d, 2, 2);
    EXPECT_EQ(d->GetCell(2, 2), 0x0000FFu);
    EXPECT_TRUE(d->Changed);
    EXPECT_TRUE(d->MBusDrawing::UndoAvailable);

    // The pointer's needle and line reach the status bar. (A move to where the pointer stands already
    // makes no event: it comes from elsewhere.)
    QTest::mouseMove(d, At(*d, 0, 0));
    QTest::mouseMove(d, At(*d, 4, 1));
    EXPECT_EQ(m.LabelXValue()->text(), QStringLiteral("X:5"));
    EXPECT_EQ(m.LabelYValue()->text(), QStringLiteral("Y:4"));

    m.SendCommand(bus::GroupSelection, bus::CmdUndo);
    EXPECT_EQ(d->GetCell(2, 2), NewCell);
    EXPECT_FALSE(d->MBusDrawing::UndoAvailable);

    m.SendCommand(bus::GroupView, bus::CmdGrid);
    EXPECT_TRUE(d->PGrid());
    m.SendCommand(bus::GroupView, bus::CmdGrid);
    EXPECT_FALSE(d->PGrid());

    // A colour the picker takes stays the pen colour of the strokes that follow.
    d->WriteCell(6, 3, 0x345678);
    m.SendCommand(bus::GroupTool, bus::FamilySingle, bus::ToolDrop);
    Click(*d, 6, 3);
    m.SendCommand(bus::GroupTool, bus::FamilyLine, bus::ToolPen);
    Click(*d, 7, 0);
    EXPECT_EQ(d->GetCell(7, 0), 0x345678u);

    // The frame is kept at non-negative coordinates while not maximised.
    fx.Sub(d)->move(-40, -30);
    fx.Sub(d)->resize(320, 210);
    EXPECT_EQ(fx.Sub(d)->pos(), QPoint(0, 0));
}

// Before any sample is taken the pattern fill changes nothing, not even the undo; once a sample is
// taken it tiles it.
TEST(KnitWindow, APatternFillWithoutAPatternDoesNothing) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    TFormMain& m = fx.Main();
    m.SetCurrentWindow(d->WindowNumber);
    m.SendCommand(bus::GroupTool, bus::FamilySingle, bus::ToolFillPattern);
    auto cells = [d] {
        std::vector<TColor> out;
        for (int y = 0; y < d->ImageHeight(); ++y)
            for (int x = 0; x < d->ImageWidth(); ++x)
                out.push_back(d->GetCell(x, y));
        return out;
    };
    const std::vector<TColor> before = cells();
    Click(*d, 3, 2);
    EXPECT_EQ(cells(), before);
    EXPECT_FALSE(d->Changed);
    EXPECT_FALSE(d->MBusDrawing::UndoAvailable);

    d->WriteCell(0, 0, 0x345678);
    d->SetSelectionCells({0, 0, 0, 0});
    ASSERT_EQ(m.SendCommand(bus::GroupStyle, bus::CmdPatternSample), 0);
    Click(*d, 3, 2);
    EXPECT_EQ(d->GetCell(3, 2), 0x345678u);
    EXPECT_EQ(d->GetCell(9, 4), 0x345678u);
}

TEST(KnitWindow, ThePictureNamedOnTheCommandLineOpensInAKnitWindow) {
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/motif.bmp");
    {
        TknitWindow maker(nullptr);
        maker.NewImage(6, 4);
        maker.WriteCell(0, 3, 0x0000FF);
        maker.WritePicture(name, 1);
    }
    StationFixture fx(QByteArray(), {name});
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    fx.Main().show();
    SetBusFactory(old);
    const std::vector<MBusDrawing*> drawings = fx.Main().Drawings();
    ASSERT_EQ(drawings.size(), 1u);
    auto* d = dynamic_cast<TknitWindow*>(drawings[0]);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->StandAlone);
    EXPECT_EQ(d->FileName, name);
    EXPECT_EQ(d->ImageWidth(), 6);
    EXPECT_EQ(d->ImageHeight(), 4);
    EXPECT_EQ(d->GetCell(0, 3), 0x0000FFu);
    EXPECT_FALSE(d->Changed);
    EXPECT_EQ(fx.Shown(), 0u);
    // Shown in its frame, which is made large enough for the whole picture.
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(d->Frame()), nullptr);
    EXPECT_TRUE(d->Frame()->isVisible());
    EXPECT_EQ(d->VisibleCells(), (TBoardRect{0, 0, 5, 3}));
}

// A picture larger than the main window's work area opens in a window that fits inside it, with scroll
// bars; a maximised window leaves the next window opened at its own size; a smaller work area takes
// the windows larger than it along.
TEST(KnitWindow, ALargePictureOpensInAWindowInsideTheWorkAreaAndTheNextOneIsNotMaximised) {
    QTemporaryDir dir;
    const QString large = dir.path() + QStringLiteral("/large.bmp");
    const QString small = dir.path() + QStringLiteral("/small.bmp");
    for (const auto& [name, w, h] : {std::tuple{large, 2400, 1800}, std::tuple{small, 40, 30}}) {
        TknitWindow maker(nullptr);
        maker.NewImage(w, h);
        maker.WritePicture(name, 1);
    }
    StationFixture fx;
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    fx.Main().showNormal();
    fx.Main().resize(900, 640);
    QCoreApplication::processEvents();
    const QRect work = fx.Main().Client()->viewport()->rect();
    const auto open = [&fx](const QString& Name) {
        auto* d = dynamic_cast<TknitWindow*>(fx.Main().OpenImageFile(Name, 1));
        QCoreApplication::processEvents();
        return d;
    };
    TknitWindow* first = open(large);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(work.contains(first->Frame()->geometry()))
        << first->Frame()->width() << "x" << first->Frame()->height();
    EXPECT_FALSE(first->Frame()->isMaximized());
    EXPECT_TRUE(first->ScrollBarH->isVisible());
    EXPECT_TRUE(first->ScrollBarV->isVisible());

    first->Frame()->showMaximized();
    TknitWindow* second = open(small);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->Frame()->isMaximized());
    EXPECT_TRUE(work.contains(second->Frame()->geometry()));
    EXPECT_EQ(second->VisibleCells(), (TBoardRect{0, 0, 39, 29}));

    // The work area shrinking takes the windows larger than it along.
    first->Frame()->showNormal();
    fx.Main().resize(700, 480);
    QCoreApplication::processEvents();
    const QRect smaller = fx.Main().Client()->viewport()->rect();
    ASSERT_LT(smaller.width(), work.width());
    for (TknitWindow* d : {first, second})
        EXPECT_TRUE(smaller.contains(d->Frame()->geometry()));
    EXPECT_TRUE(first->ScrollBarH->isVisible());
    SetBusFactory(old);
}

// Plays the person's part in the next modal showings.
struct ModalScript {
    explicit ModalScript(std::function<void(MModalForm&)> Play) {
        TApplication::Services().ModalRunner = std::move(Play);
    }
    ~ModalScript() { TApplication::Services().ModalRunner = nullptr; }
};

// A drawing the main window opens, makes new or scans grows with the magnifier to show the whole
// picture as long as it fits in the work area, and stops at the work area's edge.
TEST(KnitWindow, TheMagnifierGrowsEveryNewDrawingUpToTheWorkArea) {
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/motif.bmp");
    {
        TknitWindow maker(nullptr);
        maker.NewImage(40, 30);
        maker.WritePicture(name, 1);
    }
    StationFixture fx;
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    TFormMain& m = fx.Main();
    m.showNormal();
    m.resize(900, 640);
    QCoreApplication::processEvents();
    const QRect work = m.Client()->viewport()->rect();
    ModalScript script([](MModalForm& F) {
        auto& form = static_cast<TOFormNew&>(F);
        form.MEditWidth->setText(QStringLiteral("40"));
        form.MEditLength->setText(QStringLiteral("30"));
        form.MBtnOK->click();
    });
    fx.Scan = [](TImageIO& IO) {
        *IO.AttachedBitmap() = TBitmap(40, 30, pf24bit);
        return true;
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Open Image", [&] { m.OpenImageFile(name, 1); }},
        {"New Image", [&] { m.MainMenu().Trigger(m.MainMenu().FileNewImage); }},
        {"scanning", [&] { m.MainMenu().Trigger(m.MainMenu().FileAcquire); }},
    };
    for (const auto& [way, open] : ways) {
        open();
        QCoreApplication::processEvents();
        auto* d = dynamic_cast<TknitWindow*>(m.Drawings().back());
        ASSERT_NE(d, nullptr) << way;
        ASSERT_EQ(d->ImageWidth(), 40) << way;
        m.SendCommand(bus::GroupView, bus::CmdMagnifier);
        const QSize opening = d->Frame()->size();
        for (int step = 0; step < 24; ++step) {
            Click(*d, 20, 15);
            QCoreApplication::processEvents();
            const QRect frame = d->Frame()->geometry();
            const QSize room = d->FreeClientArea();
            EXPECT_TRUE(work.contains(frame)) << way << " zoom " << d->PAmpFac();
            EXPECT_LE(frame.right() + 1, room.width()) << way << " zoom " << d->PAmpFac();
            EXPECT_LE(frame.bottom() + 1, room.height()) << way << " zoom " << d->PAmpFac();
            // While the whole picture fits in the room, the window shows it all without scroll bars.
            const QSize needed =
                QSize(40, 30) * d->CellSize() + d->Frame()->size() - d->size() + QSize(20, 20);
            if (frame.x() + needed.width() <= room.width() && frame.y() + needed.height() <= room.height()) {
                EXPECT_EQ(d->VisibleCells(), (TBoardRect{0, 0, 39, 29})) << way << " zoom " << d->PAmpFac();
                EXPECT_FALSE(d->ScrollBarH->isVisible()) << way << " zoom " << d->PAmpFac();
            }
        }
        // At the largest zoom the picture no longer fits: the window fills the room where it overflows.
        EXPECT_EQ(d->PAmpFac(), 20) << way;
        const QRect frame = d->Frame()->geometry();
        const QSize room = d->FreeClientArea();
        EXPECT_GT(frame.height(), opening.height()) << way;
        EXPECT_TRUE(frame.right() + 1 == room.width() || frame.bottom() + 1 == room.height())
            << way << ": " << frame.width() << "x" << frame.height() << " in " << room.width() << "x"
            << room.height();
        d->Frame()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SetBusFactory(old);
}

// The grid is drawn light grey until Grid Color chooses another colour, whatever else the main window
// sends the drawing meanwhile.
TEST(KnitWindow, TheGridIsLightGreyUntilGridColorChangesIt) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    TFormMain& m = fx.Main();
    m.SetCurrentWindow(d->WindowNumber);
    m.SendCommand(bus::GroupView, bus::CmdGrid);
    ASSERT_TRUE(d->PGrid());
    ASSERT_GE(d->CellSize(), 3);
    // The top pixel row of a cell is its grid line; the pixel below it is the cell's colour.
    auto gridAt = [d](int X, int Y) {
        const TBoardPoint p = d->CellToPixel(X, Y);
        const QImage shot = d->grab().toImage();
        EXPECT_EQ(fromQRgb(shot.pixel(p.X + 1, p.Y + 1)), d->GetCell(X, Y));
        return fromQRgb(shot.pixel(p.X, p.Y));
    };
    EXPECT_EQ(gridAt(3, 2), 0xD3D3D3u);
    m.SendCommand(bus::GroupColor, bus::CmdPenColor, 0x0000FF);
    m.SendCommand(bus::GroupTool, bus::FamilyLine, bus::ToolPen);
    Click(*d, 1, 1);
    m.SendCommand(bus::GroupView, bus::CmdGrid);
    m.SendCommand(bus::GroupView, bus::CmdGrid);
    EXPECT_EQ(gridAt(3, 2), 0xD3D3D3u);
    m.SendCommand(bus::GroupView, bus::CmdGridColor, 0x00FF00);
    EXPECT_EQ(gridAt(3, 2), 0x00FF00u);
    Click(*d, 2, 1);
    EXPECT_EQ(gridAt(3, 2), 0x00FF00u);
    // A drawing made afterwards starts light grey again.
    TknitWindow* next = fx.NewDrawing(true);
    m.SendCommand(bus::GroupView, bus::CmdGrid);
    ASSERT_TRUE(next->PGrid());
    const TBoardPoint p = next->CellToPixel(3, 2);
    EXPECT_EQ(fromQRgb(next->grab().toImage().pixel(p.X, p.Y)), 0xD3D3D3u);
}

} // namespace

// ---- Picture operations: the new picture is made beside the event loop.

namespace {

// The same window with the picture made at once, as the board itself makes it.
class InlineKnitWindow : public TknitWindow {
public:
    using TknitWindow::TknitWindow;

protected:
    void RunPictureWork(const std::function<void()>& Work) override { Work(); }
};

// What a picture operation leaves: the cells, and the floating content a turn lifts.
struct Outcome {
    int Width, Height;
    std::vector<TColor> Cells;
    bool Floating;
    int FloatWidth, FloatHeight;
    QByteArray FloatPixels;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome OutcomeOf(const TknitWindow& B) {
    const MmapRect& m = B.PasteBuffer;
    return {B.ImageWidth(),
            B.ImageHeight(),
            CellsOf(B),
            m.Floating,
            m.Floating ? m.Width : 0,
            m.Floating ? m.Height : 0,
            m.Floating ? m.Pixels : QByteArray()};
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Runs Step every few milliseconds while an operation runs, until it returns true (then the held
// work is released) or a minute has passed (a fault: the work is released all the same).
class WhileWorking {
public:
    WhileWorking(HeldPictureWork& Held, std::function<bool()> Step) {
        FClock.start();
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this, &Held, Step = std::move(Step)] {
            if (Step()) {
                Done = true;
            } else if (FClock.elapsed() < 60000) {
                return;
            }
            FTimer.stop();
            Held.Release();
        });
        FTimer.start();
    }
    bool Done = false;

private:
    QElapsedTimer FClock;
    QTimer FTimer;
};

struct PictureOperation {
    const char* Name;
    std::function<void(TknitWindow&)> Run;
    int Works = 1; // operations run, each a work of its own
    // Whether the operation leaves an undo step (a picture of another size leaves none).
    bool Undoable = true;
};

// Counts the progress windows shown while it lives.
class ProgressShows : public QObject {
public:
    ProgressShows() { qApp->installEventFilter(this); }
    ~ProgressShows() override { qApp->removeEventFilter(this); }
    ProgressShows(const ProgressShows&) = delete;
    ProgressShows& operator=(const ProgressShows&) = delete;
    int Shows = 0;
    bool eventFilter(QObject* O, QEvent* E) override {
        if (E->type() == QEvent::Show && O->objectName() == QLatin1String("PictureProgress"))
            ++Shows;
        return false;
    }
};

const PictureOperation PictureOperations[] = {
    {"grey", [](TknitWindow& W) { W.GrayScale(); }},
    {"black and white", [](TknitWindow& W) { W.BlackWhite(507); }},
    {"dithered black and white", [](TknitWindow& W) { W.BlackWhite(508); }},
    {"colour count", [](TknitWindow& W) { W.ReduceColors(4); }},
    {"quarter turn", [](TknitWindow& W) { W.SelectionOperation(bus::CmdRot90, 0); }},
    {"three quarter turn", [](TknitWindow& W) { W.SelectionOperation(bus::CmdRot270, 0); }},
    // The second turns the content the first lifted, floating.
    {"two turns",
     [](TknitWindow& W) {
         W.SelectionOperation(bus::CmdRot270, 0);
         W.SelectionOperation(bus::CmdRot90, 0);
         W.SelectionOperation(bus::CmdRot90, 0);
     },
     3},
    {"stretch", [](TknitWindow& W) { W.StretchImage(60, 20); }, 1, false},
    // The new cells take the brush colour.
    {"canvas",
     [](TknitWindow& W) {
         W.BrushColor = 0x204060;
         W.ResizeCanvas(50, 35);
     },
     1, false},
};

} // namespace

// Each operation's picture and undo step are those of the picture made at once, whether the work
// ends at once or is held on its way, and one that ends before the progress window's moment shows
// none.
TEST(KnitPictureWork, TheResultAndTheUndoAreThoseOfThePictureMadeAtOnce) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    for (const bool held : {false, true}) {
        for (const PictureOperation& op : PictureOperations) {
            SCOPED_TRACE(std::string(op.Name) + (held ? ", held" : ""));
            d->SetRaster(Gradient(40, 30));
            d->HideSelection();
            d->PasteBuffer.Floating = false;
            InlineKnitWindow ref(nullptr);
            ref.SetOwnedByMain(d->ReservedColor() != 0);
            ref.Tools = d->Tools;
            ref.SetRaster(Gradient(40, 30));
            const std::vector<TColor> before = CellsOf(*d);
            {
                const ProgressShows shows;
                HeldPictureWork hold(fx);
                if (!held)
                    hold.Release();
                const WhileWorking meanwhile(hold, [&] { return hold.Reached(); });
                QElapsedTimer clock;
                clock.start();
                op.Run(*d);
                const qint64 took = clock.elapsed();
                // Each operation is a work of the worker; the first one held was seen waiting there.
                EXPECT_EQ(hold.Reaches(), op.Works);
                if (held) {
                    EXPECT_TRUE(meanwhile.Done);
                } else if (took < TBoardWindow::ProgressDelayMs) {
                    // Over before the moment (a slow build may take longer, and then a progress
                    // window may show: that says nothing of the result).
                    EXPECT_EQ(shows.Shows, 0);
                }
            }
            op.Run(ref);
            EXPECT_FALSE(d->PictureWorkRunning());
            EXPECT_FALSE(TBoardWindow::PictureWorkAnywhere());
            EXPECT_TRUE(OutcomeOf(*d) == OutcomeOf(ref));
            EXPECT_NE(OutcomeOf(*d).Cells, before);
            ASSERT_EQ(d->TGraphicWindow::UndoAvailable(), op.Undoable);
            if (!op.Undoable)
                continue;
            d->SelectionOperation(bus::CmdUndo, 0);
            EXPECT_EQ(CellsOf(*d), before);
            EXPECT_FALSE(d->PasteBuffer.Floating);
        }
    }
}

// A long operation shows its progress window only after a moment, in the language shown, which
// cannot be closed, while the drawing goes on painting; what comes meanwhile (a second operation, an undo, a
// paste command, a pass of the desktop copies) changes nothing, and the picture is then the operation's with
// its single undo step.
TEST(KnitPictureWork, ALongOperationShowsItsProgressKeepsPaintingAndTakesNothingElse) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    d->SetRaster(Gradient(40, 30));
    InlineKnitWindow ref(nullptr);
    ref.SetOwnedByMain(d->ReservedColor() != 0);
    ref.SetRaster(Gradient(40, 30));
    ref.GrayScale();
    const std::vector<TColor> before = CellsOf(*d);

    PaintCounter counter;
    d->installEventFilter(&counter);
    QElapsedTimer clock;
    bool checkedEarly = false, shownEarly = false;
    int paintsAtShow = -1;
    QString title;
    bool rightToLeft = true, progressClosed = true;
    {
        HeldPictureWork hold(fx);
        // A look at once: under load it may come after the moment, and is then not a look at once.
        QTimer::singleShot(0, d, [&] {
            if (clock.elapsed() < TBoardWindow::ProgressDelayMs / 2) {
                checkedEarly = true;
                shownEarly = PictureProgress() != nullptr;
            }
        });
        const WhileWorking meanwhile(hold, [&] {
            QProgressDialog* progress = PictureProgress();
            if (!progress)
                return false;
            if (paintsAtShow < 0) {
                paintsAtShow = counter.Paints;
                title = progress->windowTitle();
                rightToLeft = progress->layoutDirection() == Qt::RightToLeft;
                // The window says the work goes on until it has ended.
                progressClosed = progress->close() || !progress->isVisible();
                // Everything that could reach the drawing meanwhile.
                d->GrayScale();
                d->BlackWhite(507);
                d->SelectionOperation(bus::CmdRot270, 0);
                d->SelectionOperation(bus::CmdUndo, 0);
                d->update();
                return false;
            }
            return counter.Paints > paintsAtShow;
        });
        clock.start();
        d->GrayScale();
        EXPECT_TRUE(meanwhile.Done);
    }
    d->removeEventFilter(&counter);
    if (checkedEarly) {
        EXPECT_FALSE(shownEarly);
    }
    EXPECT_EQ(title, QStringLiteral("Picture"));
    EXPECT_FALSE(rightToLeft);
    EXPECT_FALSE(progressClosed);
    EXPECT_EQ(PictureProgress(), nullptr);
    EXPECT_EQ(CellsOf(*d), CellsOf(ref));
    EXPECT_FALSE(d->PasteBuffer.Floating);
    d->Undo();
    EXPECT_EQ(CellsOf(*d), before);
}

// Save Image writes its file as an operation makes its picture: beside the drawing's event loop, so
// that a long save shows the progress window while the drawing goes on painting, and the file is
// there, whole, once the save returns.
TEST(KnitPictureWork, SaveImageWritesItsFileWhileTheDrawingPaints) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    d->SetRaster(Gradient(40, 30));
    QTemporaryDir dir;
    const struct {
        const char* Name;
        int Type;
        QByteArray Magic;
    } saves[] = {{"a.bmp", ftBmp, "BM"}, {"a.png", ftPng, "\x89PNG"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.Name);
        const QString file = dir.filePath(QString::fromLatin1(save.Name));
        PaintCounter counter;
        d->installEventFilter(&counter);
        int paintsAtShow = -1;
        bool writtenEarly = true;
        {
            HeldPictureWork hold(fx);
            const WhileWorking meanwhile(hold, [&] {
                if (!PictureProgress())
                    return false;
                if (paintsAtShow < 0) {
                    paintsAtShow = counter.Paints;
                    writtenEarly = QFileInfo::exists(file);
                    d->update();
                    return false;
                }
                return counter.Paints > paintsAtShow;
            });
            d->WritePicture(file, save.Type);
            EXPECT_TRUE(meanwhile.Done);
        }
        d->removeEventFilter(&counter);
        EXPECT_FALSE(writtenEarly);
        EXPECT_EQ(PictureProgress(), nullptr);
        EXPECT_FALSE(d->PictureWorkRunning());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(save.Magic.size()) == save.Magic);
    }
}

// A shape begun before a picture operation and let go while its work reads the picture is not drawn:
// the picture after the work is the operation's alone, and Undo gives back the picture before it.
TEST(KnitPictureWork, AShapeLetGoDuringTheWorkIsNotDrawn) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    d->SetRaster(Gradient(40, 30));
    const std::vector<TColor> before = CellsOf(*d);
    InlineKnitWindow ref(nullptr);
    ref.SetOwnedByMain(d->ReservedColor() != 0);
    ref.Tools = d->Tools;
    ref.SetRaster(Gradient(40, 30));
    ref.GrayScale();
    fx.Main().SendCommand(bus::GroupTool, bus::FamilyRect, bus::ToolRect);
    QTest::mousePress(d, Qt::LeftButton, {}, At(*d, 2, 2));
    {
        HeldPictureWork hold(fx);
        const WhileWorking meanwhile(hold, [&] {
            if (!hold.Reached())
                return false;
            QTest::mouseRelease(d, Qt::LeftButton, {}, At(*d, 12, 9));
            return true;
        });
        d->GrayScale();
        EXPECT_TRUE(meanwhile.Done);
    }
    EXPECT_EQ(CellsOf(*d), CellsOf(ref));
    d->Undo();
    EXPECT_EQ(CellsOf(*d), before);
}

// A gesture of the board begun before a picture operation and let go while its work reads the picture
// ends there and changes nothing. A pan leaves the view where it stood. Lifted cells being moved stay
// where they stood as the work began, selected: no later move of the mouse drags them, and a click
// beside them drops them there, so the picture is the one the same move let go there before the work
// gives.
TEST(KnitPictureWork, AGestureOfTheBoardLetGoDuringTheWorkEndsThere) {
    // Runs the operation with Release sent while its work is held at its start.
    const auto letGoDuring = [](KnitStation& Fx, TknitWindow& D, const std::function<void()>& Release) {
        HeldPictureWork hold(Fx);
        const WhileWorking meanwhile(hold, [&] {
            if (!hold.Reached())
                return false;
            Release();
            return true;
        });
        D.GrayScale();
        EXPECT_TRUE(meanwhile.Done);
    };
    {
        SCOPED_TRACE("a pan");
        KnitStation fx;
        TknitWindow* d = fx.NewDrawing(true);
        d->SetRaster(Gradient(200, 150));
        d->SetPAmpFac(6);
        ASSERT_GT(d->ScrollBarH->maximum(), 10);
        ASSERT_GT(d->ScrollBarV->maximum(), 10);
        d->ScrollBarH->setValue(d->ScrollBarH->maximum() / 2);
        d->ScrollBarV->setValue(d->ScrollBarV->maximum() / 2);
        const int h = d->ScrollBarH->value(), v = d->ScrollBarV->value();
        const TBoardRect seen = d->VisibleCells();
        QTest::keyPress(d, Qt::Key_Control, Qt::ControlModifier);
        QTest::mousePress(d, Qt::LeftButton, Qt::ControlModifier, At(*d, seen.Left + 6, seen.Top + 5));
        ASSERT_TRUE(d->Panning);
        letGoDuring(fx, *d, [&] {
            QTest::mouseRelease(d, Qt::LeftButton, Qt::ControlModifier, At(*d, seen.Left + 2, seen.Top + 2));
        });
        QTest::keyRelease(d, Qt::Key_Control, {});
        EXPECT_FALSE(d->Panning);
        EXPECT_EQ(d->ScrollBarH->value(), h);
        EXPECT_EQ(d->ScrollBarV->value(), v);
    }
    {
        SCOPED_TRACE("lifted cells");
        KnitStation fx;
        TknitWindow* d = fx.NewDrawing(true);
        d->SetRaster(Gradient(40, 30));
        fx.Main().SendCommand(bus::GroupTool, bus::FamilySingle, bus::ToolSelect);
        ASSERT_EQ(d->SelectMode, 1);
        InlineKnitWindow ref(nullptr);
        ref.SetOwnedByMain(d->ReservedColor() != 0);
        ref.Tools = d->Tools;
        ref.SetTool(bus::ToolSelect);
        ref.resize(d->size());
        ref.SetPAmpFac(d->PAmpFac());
        ref.SetRaster(Gradient(40, 30));
        const auto lift = [](TknitWindow& W) {
            W.SetSelectionCells({4, 4, 11, 9});
            QTest::mousePress(&W, Qt::LeftButton, {}, At(W, 6, 6));
            QTest::mouseMove(&W, At(W, 8, 7));
        };
        lift(*d);
        lift(ref);
        ASSERT_TRUE(d->Moving && d->PasteBuffer.Floating);
        ASSERT_EQ(d->PasteBuffer.PosX, 8);
        letGoDuring(fx, *d, [&] { QTest::mouseRelease(d, Qt::LeftButton, {}, At(*d, 20, 15)); });
        ref.GrayScale();
        QTest::mouseRelease(&ref, Qt::LeftButton, {}, At(ref, 8, 7));
        EXPECT_FALSE(d->Moving);
        EXPECT_TRUE(OutcomeOf(*d) == OutcomeOf(ref));
        EXPECT_EQ(d->PasteBuffer.PosX, 8);
        EXPECT_EQ(d->PasteBuffer.PosY, 7);
        for (TknitWindow* w : {d, static_cast<TknitWindow*>(&ref)}) {
            QTest::mouseMove(w, At(*w, 25, 20));
            QTest::mouseClick(w, Qt::LeftButton, {}, At(*w, 30, 25));
        }
        EXPECT_FALSE(d->PasteBuffer.Floating);
        EXPECT_EQ(CellsOf(*d), CellsOf(ref));
    }
}

// A message shown before the progress window comes stays answerable from the keyboard, as it is
// with no operation running, and the operation then ends.
TEST(KnitPictureWork, AMessageShownBeforeTheProgressCanStillBeAnswered) {
    for (const bool working : {false, true}) {
        SCOPED_TRACE(working ? "during an operation" : "alone");
        KnitStation fx;
        TknitWindow* d = fx.NewDrawing(true);
        d->SetRaster(Gradient(40, 30));
        bool answered = false;
        QString top;
        HeldPictureWork hold(fx);
        const auto showBox = [&] {
            QDialog box(&fx.Main());
            box.setObjectName(QStringLiteral("Box"));
            box.setWindowModality(Qt::ApplicationModal);
            // Answered after the progress window has come.
            QTimer::singleShot(working ? 3 * TBoardWindow::ProgressDelayMs : 0, &box, [&] {
                QWidget* m = QApplication::activeModalWidget();
                top = m ? m->objectName() : QStringLiteral("none");
                QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                answered = !box.isVisible();
                hold.Release();
                if (box.isVisible())
                    box.reject();
            });
            box.exec();
        };
        if (working) {
            QTimer::singleShot(50, showBox);
            d->GrayScale();
        } else {
            hold.Release();
            showBox();
        }
        EXPECT_TRUE(answered) << top.toStdString();
        EXPECT_FALSE(d->PictureWorkRunning());
        EXPECT_EQ(PictureProgress(), nullptr);
    }
}

// A failure of the work (memory that cannot be had) reaches the operation's caller as the same
// error, and leaves the picture, the floating content and the undo step as they were.
TEST(KnitPictureWork, AFailedWorkChangesNothing) {
    KnitStation fx;
    TknitWindow* d = fx.NewDrawing(true);
    for (const PictureOperation& op : PictureOperations) {
        SCOPED_TRACE(op.Name);
        const TBitmap first = Gradient(40, 30);
        d->SetRaster(TBitmap(first));
        d->HideSelection();
        d->PasteBuffer.Floating = false;
        // An undo step to keep: the picture before a flip.
        d->SelectionOperation(bus::CmdFlipH, 0);
        const Outcome before = OutcomeOf(*d);
        {
            HeldPictureWork hold(fx);
            hold.Fail(std::make_exception_ptr(std::bad_alloc()));
            hold.Release();
            EXPECT_THROW(op.Run(*d), std::bad_alloc);
        }
        EXPECT_FALSE(d->PictureWorkRunning());
        EXPECT_TRUE(OutcomeOf(*d) == before);
        ASSERT_TRUE(d->TGraphicWindow::UndoAvailable());
        d->SelectionOperation(bus::CmdUndo, 0);
        InlineKnitWindow ref(nullptr);
        ref.SetRaster(TBitmap(first));
        EXPECT_EQ(CellsOf(*d), CellsOf(ref));
        // The next operation runs as ever.
        op.Run(*d);
        EXPECT_EQ(d->TGraphicWindow::UndoAvailable(), op.Undoable);
    }
}

// A close asked for during an operation, of the drawing or of the whole station, waits for its end:
// nothing is asked meanwhile; the new picture is then in place and the save question is asked of
// it; cancelled, the window stays with the picture and its undo.
TEST(KnitPictureWork, ACloseDuringAnOperationFollowsItsEndAndLosesNothing) {
    for (const bool station : {false, true}) {
        SCOPED_TRACE(station ? "the station" : "the drawing");
        KnitStation fx;
        QPointer<TknitWindow> d = fx.NewDrawing(true);
        d->SetRaster(Gradient(40, 30));
        InlineKnitWindow ref(nullptr);
        ref.SetOwnedByMain(d->ReservedColor() != 0);
        ref.SetRaster(Gradient(40, 30));
        ref.BlackWhite(507);
        const std::vector<TColor> before = CellsOf(*d);

        bool closedMeanwhile = true;
        std::size_t askedMeanwhile = 99;
        fx.Messages.Answers = {mbCancel};
        {
            HeldPictureWork hold(fx);
            const WhileWorking meanwhile(hold, [&] {
                closedMeanwhile = station ? fx.Main().close() : fx.Sub(d)->close();
                askedMeanwhile = fx.Messages.Coded.size();
                return true;
            });
            d->BlackWhite(507);
        }
        EXPECT_FALSE(closedMeanwhile);
        EXPECT_EQ(askedMeanwhile, 0u);
        ASSERT_TRUE(d);
        EXPECT_EQ(CellsOf(*d), CellsOf(ref));
        // The close comes now, to the picture as it stands.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(d);
        EXPECT_TRUE(fx.Main().isVisible());
        ASSERT_EQ(fx.Messages.Coded.size(), 1u);
        EXPECT_EQ(fx.Messages.Coded[0].SubCode, 101);
        EXPECT_EQ(CellsOf(*d), CellsOf(ref));
        d->Undo();
        EXPECT_EQ(CellsOf(*d), before);
    }
}
