// A drawing of the station under a real window system (Xvfb with the openbox window manager) while a
// picture operation makes its new picture: the clicks on the drawing and the key combination made
// meanwhile reach the station through the window system and are dropped, so the picture after the
// operation is its own alone and Undo brings back the one before; the progress window's frame has
// no button, in both languages.

#include "tests/app/AppTestSupport.h"
#include "tests/app/board/PictureWorkSupport.h"
#include "tests/ui/DockX11Support.h"

#include "app/board/UknitWindow.h"
#include "app/frame/BusCodes.h"
#include "app/frame/UStation.h"
#include "ui/UApplication.h"

#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// The station's own drawings in place of the fixture's fakes while a test runs.
struct UseStationFactory {
    MBusFactory* Old = BusFactory();
    UseStationFactory() { SetBusFactory(&StationFactory()); }
    ~UseStationFactory() { SetBusFactory(Old); }
};

bool Allows(const std::vector<std::string>& Actions, const char* Action) {
    return std::find(Actions.begin(), Actions.end(), Action) != Actions.end();
}

TEST(KnitPictureWorkX11, InputMadeDuringAnOperationIsDroppedAndItsProgressHasNoButtons) {
    REQUIRE_X11();
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language == 0 ? "Arabic" : "English");
        apptest::StationFixture station("[JXW777]\nLangID=" + QByteArray::number(language) + "\n");
        const UseStationFactory factory;
        TFormMain& frame = station.Main();
        frame.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        auto* d = dynamic_cast<TknitWindow*>(frame.NewKnitWindow());
        ASSERT_NE(d, nullptr);
        d->NewImage(40, 30);
        d->SetRaster(Gradient(40, 30));
        d->SetPAmpFac(8);
        d->Frame()->resize(500, 400);
        d->Frame()->show();
        frame.SetCurrentWindow(d->WindowNumber);
        // The pencil draws a dot of the pen colour where the drawing is clicked.
        frame.SendCommand(bus::GroupColor, bus::CmdPenColor, 0x0000FF);
        frame.SendCommand(bus::GroupTool, 1, bus::ToolPen);
        // A key combination of the menu: New Image, whose dialog says whether it came.
        int dialogs = 0;
        TApplication::Services().ModalRunner = [&](MModalForm& Form) {
            ++dialogs;
            Form.SetModalResult(mrCancel);
        };
        QTest::qWait(200);
        const std::vector<TColor> before = CellsOf(*d);

        // The road works: a click draws, and the key combination opens its dialog.
        const QRect view = d->ViewQRect();
        const QPoint spot = d->mapToGlobal(view.topLeft() + QPoint(12, 12));
        const QPoint other = d->mapToGlobal(view.topLeft() + QPoint(60, 44));
        dockx11::Click(spot.x(), spot.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return CellsOf(*d) != before; }, 3000)) << "a click draws";
        dockx11::Keys({"Shift_L", "Control_L", "n"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs == 1; }, 3000)) << "the keys open New Image";
        d->SelectionOperation(bus::CmdUndo, 0);
        ASSERT_EQ(CellsOf(*d), before);
        dialogs = 0;
        // Undo then has nothing left: the operation's own undo step is the only one after it.
        d->ClearUndo();

        std::vector<std::string> actions;
        {
            HeldPictureWork hold(station);
            bool sent = false;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (sent || !hold.Reached() || !PictureProgress())
                    return;
                sent = true;
                QProgressDialog* progress = PictureProgress();
                (void)QTest::qWaitFor(
                    [&] { return !dockx11::AtomNames(progress->winId(), "_NET_WM_ALLOWED_ACTIONS").empty(); },
                    3000);
                actions = dockx11::AtomNames(progress->winId(), "_NET_WM_ALLOWED_ACTIONS");
                dockx11::Click(spot.x(), spot.y());
                dockx11::Click(other.x(), other.y());
                dockx11::Keys({"Shift_L", "Control_L", "n"});
                // The input comes to the station while the work is held.
                QTest::qWait(300);
                hold.Release();
            });
            poll.start();
            d->GrayScale();
            poll.stop();
            EXPECT_TRUE(sent);
        }
        QTest::qWait(300);
        QApplication::processEvents();
        TApplication::Services().ModalRunner = nullptr;

        // The operation's picture alone: that of the same operation on the same picture in another
        // drawing, with no input meanwhile.
        auto* ref = dynamic_cast<TknitWindow*>(frame.NewKnitWindow());
        ASSERT_NE(ref, nullptr);
        ref->NewImage(40, 30);
        ref->SetRaster(Gradient(40, 30));
        ref->GrayScale();
        EXPECT_EQ(CellsOf(*d), CellsOf(*ref));
        EXPECT_EQ(dialogs, 0) << "the key combination is not acted on";
        ASSERT_TRUE(d->TGraphicWindow::UndoAvailable());
        d->SelectionOperation(bus::CmdUndo, 0);
        EXPECT_EQ(CellsOf(*d), before);

        // The progress window: nothing on its frame to close, minimise or size it by.
        ASSERT_FALSE(actions.empty());
        for (const char* refused :
             {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
              "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(Allows(actions, refused)) << refused;
    }
}

} // namespace
