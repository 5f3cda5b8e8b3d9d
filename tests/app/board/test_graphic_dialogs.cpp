// The board's free-rotation and selection-resize dialogs driving a drawing of the station end to
// end: the dialog, the main window's command bus, the knit window and the graphic window's commands.

#include "tests/app/AppTestSupport.h"
#include "tests/app/BoardSupport.h"

#include "app/board/UknitWindow.h"
#include "app/frame/UMain.h"
#include "editors/NumEdit_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"

#include <QApplication>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace boardtest;

namespace {

constexpr TColor White = 0xFFFFFF;

// Answers the next modal showing with Script.
class Answer {
public:
    explicit Answer(std::function<void(MModalForm&)> Script) {
        TApplication::Services().ModalRunner = std::move(Script);
    }
    ~Answer() { TApplication::Services().ModalRunner = nullptr; }
};

// The station's own factory in place of the fixture's fakes while a test runs.
struct UseStationFactory {
    MBusFactory* Old = BusFactory();
    UseStationFactory() { SetBusFactory(&StationFactory()); }
    ~UseStationFactory() { SetBusFactory(Old); }
};

struct DrawingFixture : apptest::StationFixture {
    UseStationFactory Factory;
    TknitWindow* W = nullptr;
    DrawingFixture() {
        W = dynamic_cast<TknitWindow*>(Main().NewKnitWindow());
        W->NewImage(20, 16);
        W->SetRaster(Picture(
            20, 16, [](int x, int y) { return x >= 2 && x < 6 && y >= 10 && y < 13 ? Tag(x, y) : White; }));
        W->SetPAmpFac(4);
        W->Frame()->resize(300, 200);
        W->Frame()->show();
        Main().SetCurrentWindow(W->WindowNumber);
        W->Tools.BrushColor = White;
        W->SetSelectionCells({2, 10, 5, 12}); // 4 x 3 cells
    }
    std::set<TColor> Colours(const TBoardRect& R) const {
        std::set<TColor> out;
        for (int y = R.Top; y <= R.Bottom; ++y)
            for (int x = R.Left; x <= R.Right; ++x)
                out.insert(W->GetCell(x, y));
        return out;
    }
};

} // namespace

TEST(GraphicDialogs, TheFreeRotationTurnsTheSelectionAndCancelPutsItBack) {
    DrawingFixture f;
    const TBitmap before = f.W->Raster();
    {
        Answer a([&](MModalForm&) {
            f.Main().FormRotFree->MEditAngle->setText(QStringLiteral("90"));
            f.Main().FormRotFree->MBtnOK->click();
        });
        f.Main().ExecuteFreeRotation();
    }
    // A quarter turn floats 3 x 4 at the selection's corner; the old place shows the brush colour.
    ASSERT_TRUE(f.W->PasteBuffer.Floating);
    EXPECT_EQ(f.W->GetSelection().Width(), f.W->PasteBuffer.Width);
    EXPECT_EQ(f.W->PasteBuffer.Width, 3);
    EXPECT_EQ(f.W->PasteBuffer.Height, 4);
    EXPECT_EQ(f.Colours({2, 10, 5, 12}), std::set<TColor>{White});
    f.W->SelectionOperation(bus::CmdApplyPaste, 0);
    EXPECT_EQ(f.Colours({2, 10, 4, 13}).count(White), 0u);

    // Cancelled after a preview: the content is back as it was, still floating at its place.
    f.W->Undo();
    EXPECT_EQ(f.W->Raster().Width(), before.Width());
    f.W->SetSelectionCells({2, 10, 5, 12});
    {
        Answer a([&](MModalForm&) {
            f.Main().FormRotFree->MEditAngle->setText(QStringLiteral("30"));
            f.Main().FormRotFree->MBtnCancel->click();
        });
        f.Main().ExecuteFreeRotation();
    }
    f.W->SelectionOperation(bus::CmdApplyPaste, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(f.W->GetCell(x, y), CellOf(before, x, y)) << x << "," << y;
}

TEST(GraphicDialogs, TheSelectionResizeStretchesFromTheBottomLeftCell) {
    DrawingFixture f;
    const TBitmap before = f.W->Raster();
    {
        Answer a([&](MModalForm&) {
            TFormImageResize& r = *f.Main().FormSelectionResize;
            r.MCheckBoxAspect->setChecked(false);
            r.SetSize(8, 6);
            // The preview is on screen only.
            EXPECT_EQ(f.W->GetCell(9, 7), White);
            r.MBtnOK->click();
        });
        f.Main().ExecuteSelectionResize();
    }
    // 8 x 6 cells whose bottom-left cell is the selection's: columns 2..9, rows 7..12.
    EXPECT_EQ(f.W->GetSelection(), (TBoardRect{2, 7, 9, 12}));
    EXPECT_EQ(f.Colours({2, 7, 9, 12}).count(White), 0u);
    EXPECT_EQ(f.W->GetCell(9, 7), Tag(5, 10));
    EXPECT_EQ(f.W->GetCell(2, 12), Tag(2, 12));

    // Cancelled, nothing changes.
    f.W->Undo();
    f.W->SetSelectionCells({2, 10, 5, 12});
    {
        Answer a([&](MModalForm&) {
            TFormImageResize& r = *f.Main().FormSelectionResize;
            r.SetSize(10, 10);
            r.MBtnCancel->click();
        });
        f.Main().ExecuteSelectionResize();
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(f.W->GetCell(x, y), CellOf(before, x, y)) << x << "," << y;
    EXPECT_EQ(f.W->GetSelection(), (TBoardRect{2, 10, 5, 12}));
}

// The bus gives a drawing its tool state as fields; the picture commands of the menus take them in
// before they work, as the tools do on a mouse event: a brush colour or a paste repeat chosen while
// the pointer stayed off the drawing counts at once.
TEST(GraphicDialogs, PictureCommandsTakeTheToolStateChosenLast) {
    DrawingFixture f;
    // Resize: the new rows at the top take the brush colour chosen last.
    f.Main().SendCommand(bus::GroupColor, bus::CmdBrushColor, 0x123456);
    {
        Answer a([&](MModalForm&) {
            TFormImageResize& r = *f.Main().FormImageResize;
            r.MCheckBoxAspect->setChecked(false);
            r.MCheckBoxStretch->setChecked(false);
            r.SetSize(20, 19);
            r.MBtnOK->click();
        });
        f.Main().SendCommand(bus::GroupFile, bus::CmdResize);
    }
    ASSERT_EQ(f.W->ImageHeight(), 19);
    EXPECT_EQ(f.Colours({0, 0, 19, 2}), std::set<TColor>{0x123456});
    EXPECT_EQ(f.W->GetCell(2, 13), Tag(2, 10));

    // A paste repeated three times, then at once Gray Scale: the three copies go into the picture.
    f.W->SetSelectionCells({2, 13, 5, 15});
    f.Main().SendCommand(bus::GroupSelection, bus::CmdCopy);
    f.Main().SendCommand(bus::GroupSelection, bus::CmdPaste, 3, 1);
    ASSERT_TRUE(f.W->PasteBuffer.Floating);
    const int x = f.W->PasteBuffer.PosX, y = f.W->PasteBuffer.PosY;
    ASSERT_LE(x + 11, 18);
    f.Main().SendCommand(bus::GroupFile, bus::CmdGrayScale);
    // Each copy holds the copied cells, in grey: none shows the rows it was pasted over.
    ASSERT_NE(f.W->GetCell(x, y), f.W->GetCell(19, 0));
    for (int copy = 1; copy < 3; ++copy)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                EXPECT_EQ(f.W->GetCell(x + 4 * copy + dx, y + dy), f.W->GetCell(x + dx, y + dy))
                    << copy << ": " << dx << "," << dy;
}

// Image > Resize, 100000 x 9999 typed, OK: refused, the fields keep the size as typed while the
// dialog is up; Cancel. A picture of 30000 x 10 then opens the dialog at its own size, without a
// word: the length refused before plays no part (30000 x 9999 would be refused in its turn).
TEST(GraphicDialogs, ARefusedSizeStaysInItsDialogAndTheNextOpeningStartsFromThePicture) {
    DrawingFixture f;
    TFormImageResize& r = *f.Main().FormImageResize;
    r.MCheckBoxAspect->setChecked(false);
    {
        Answer a([&](MModalForm&) {
            r.MEditLength->setText(QStringLiteral("9999"));
            r.MEditWidth->setText(QStringLiteral("100000"));
            r.MBtnOK->click();
            EXPECT_EQ(f.Messages.Coded.size(), 1u);
            EXPECT_TRUE(r.isVisible());
            EXPECT_EQ(r.MEditWidth->text(), QStringLiteral("100000"));
            EXPECT_EQ(r.MEditLength->text(), QStringLiteral("9999"));
            r.MBtnCancel->click();
        });
        f.Main().SendCommand(bus::GroupFile, bus::CmdResize);
    }
    EXPECT_EQ(f.W->ImageWidth(), 20);
    EXPECT_EQ(f.W->ImageHeight(), 16);

    f.W->NewImage(30000, 10);
    f.Messages.Coded.clear();
    bool shown = false;
    {
        Answer a([&](MModalForm&) {
            shown = true;
            EXPECT_TRUE(f.Messages.Coded.empty());
            EXPECT_EQ(r.MEditWidth->text(), QStringLiteral("30000"));
            EXPECT_EQ(r.MEditLength->text(), QStringLiteral("10"));
            r.MBtnCancel->click();
        });
        f.Main().SendCommand(bus::GroupFile, bus::CmdResize);
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.Messages.Coded.empty());
    EXPECT_EQ(f.W->ImageWidth(), 30000);
}

// Every dialog that previews in the drawing, left in every way but OK: the Cancel button, Escape
// and the close box leave the picture, the screen, the selection, its floating content, the marks
// and the undo step exactly as they were before the dialog opened: Undo then takes back the step
// before, as it would have without the dialog.
TEST(GraphicDialogs, EveryWayOutButOkLeavesThePictureTheSelectionAndTheUndoAsTheyWere) {
    struct Dialog {
        const char* Name;
        std::function<void(TFormMain&)> Open;
        // Types a preview that changes what the drawing shows.
        std::function<void(TFormMain&)> Type;
        std::function<MButton*(TFormMain&)> CancelButton;
    };
    const Dialog dialogs[] = {
        {"free rotation", [](TFormMain& M) { M.ExecuteFreeRotation(); },
         [](TFormMain& M) {
             M.FormRotFree->MEditAngle->selectAll();
             QTest::keyClicks(M.FormRotFree->MEditAngle, QStringLiteral("30"));
         },
         [](TFormMain& M) { return M.FormRotFree->MBtnCancel; }},
        {"selection resize", [](TFormMain& M) { M.ExecuteSelectionResize(); },
         [](TFormMain& M) {
             TFormImageResize& r = *M.FormSelectionResize;
             r.MEditWidth->selectAll();
             QTest::keyClicks(r.MEditWidth, QStringLiteral("2"));
             QTest::keyClick(r.MEditWidth, Qt::Key_Tab);
         },
         [](TFormMain& M) { return M.FormSelectionResize->MBtnCancel; }},
    };
    enum class Way { Cancel, Escape, CloseBox };
    const std::pair<Way, const char*> ways[] = {
        {Way::Cancel, "Cancel"}, {Way::Escape, "Escape"}, {Way::CloseBox, "close box"}};
    for (const Dialog& dialog : dialogs)
        for (const auto& [wayOut, wayName] : ways)
            for (const bool floating : {false, true}) {
                const Way way = wayOut;
                SCOPED_TRACE(std::string(dialog.Name) + ", " + wayName + (floating ? ", floating" : ""));
                DrawingFixture f;
                // The station shown and the drawing's view laid out: the selection's frame shows.
                f.Main().show();
                QApplication::processEvents();
                // A shape drawn (the undo step), then the selection, lifted as a move lifts it.
                f.W->SaveUndo();
                TBitmap undone = f.W->Raster();
                f.W->PenColor = 0x0000FF;
                f.W->DrawShape({8, 2}, {14, 6}, 4);
                f.W->SetSelectionCells({2, 10, 5, 12});
                if (floating) {
                    f.W->SaveUndo();
                    undone = f.W->Raster();
                    f.W->HideSelection();
                    f.W->CopyCellsToBuffer(f.W->PasteBuffer, {2, 10, 5, 12});
                    f.W->EraseRect({2, 10, 5, 12});
                    f.W->PasteBuffer.PosX = 4;
                    f.W->PasteBuffer.PosY = 11;
                    f.W->PasteBuffer.Floating = true;
                    f.W->PutMapRect(1, 4, 11, f.W->PasteBuffer);
                    f.W->SetSelectionCells({4, 11, 7, 13});
                }
                f.W->Modified = false;
                QApplication::processEvents();
                const TBitmap picture = f.W->Raster();
                const QImage screen = f.W->grab().toImage();
                const MmapRect paste = f.W->PasteBuffer;
                const TBoardRect selection = f.W->GetSelection();
                bool previewed = false;
                {
                    Answer a([&](MModalForm& Form) {
                        dialog.Type(f.Main());
                        QApplication::processEvents();
                        previewed = f.W->grab().toImage() != screen;
                        switch (way) {
                        case Way::Cancel:
                            dialog.CancelButton(f.Main())->click();
                            break;
                        case Way::Escape:
                            QTest::keyClick(Form.focusWidget() ? Form.focusWidget() : &Form, Qt::Key_Escape);
                            break;
                        case Way::CloseBox:
                            Form.close();
                            break;
                        }
                        EXPECT_EQ(Form.ModalResult(), mrCancel);
                    });
                    dialog.Open(f.Main());
                }
                EXPECT_TRUE(previewed);
                QApplication::processEvents();
                auto samePicture = [&](const TBitmap& Expected) {
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 20; ++x)
                            if (f.W->GetCell(x, y) != CellOf(Expected, x, y))
                                return false;
                    return true;
                };
                EXPECT_TRUE(samePicture(picture));
                EXPECT_TRUE(f.W->grab().toImage() == screen) << "the screen shows the picture";
                EXPECT_EQ(f.W->GetSelection(), selection);
                EXPECT_EQ(f.W->PasteBuffer.Floating, paste.Floating);
                if (floating) {
                    EXPECT_EQ(f.W->PasteBuffer.Pixels, paste.Pixels);
                    EXPECT_EQ(f.W->PasteBuffer.PosX, paste.PosX);
                    EXPECT_EQ(f.W->PasteBuffer.PosY, paste.PosY);
                }
                EXPECT_FALSE(f.W->Modified);
                ASSERT_TRUE(f.W->TGraphicWindow::UndoAvailable());
                f.W->SelectionOperation(bus::CmdUndo, 0);
                EXPECT_TRUE(samePicture(undone)) << "the undo step from before the dialog";
                EXPECT_FALSE(f.W->PasteBuffer.Floating);
            }
}
