// The frame under a real window system (Xvfb with openbox): the press that closes the Width
// drop-down's menu on its button leaves it closed and chooses no width, and the next press drops it
// again, in both languages; the windows hand the window manager the station's icon, and a numbered
// message has the frame of a dialog.

#include "tests/app/AppTestSupport.h"
#include "tests/ui/DockX11Support.h"

#include "app/board/UPictureDialogs.h"
#include "app/frame/BusCodes.h"
#include "platform/AppFolder.h"
#include "ui/DockToolBar_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/UApplication.h"
#include "ui/Umessage.h"
#include "ui/button_m.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(MainToolbarsX11, ThePressThatClosesTheWidthMenuOnItsButtonChoosesNoWidth) {
    REQUIRE_X11();
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language == 0 ? "Arabic" : "English");
        apptest::StationFixture station("[JXW777]\nLangID=" + QByteArray::number(language) + "\n");
        TFormMain& frame = station.Main();
        frame.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        MDockToolBarButton* thick = frame.Tools()->Thick;
        QMenu* menu = frame.Tools()->WidthMenu;
        const QImage glyph = thick->Glyph();
        int widths = 0;
        QObject::connect(&TDropdownList::Instance(), &TDropdownList::Command, &frame,
                         [&](int Id, QMenu*, QWidget*) { widths += Id >= bus::MenuCmdWidthFirst; });
        QTest::qWait(150);

        const QPoint at = thick->mapToGlobal(QPoint(thick->width() / 2, thick->height() / 2));
        dockx11::Click(at.x(), at.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        EXPECT_EQ(menu->layoutDirection(), language == 0 ? Qt::RightToLeft : Qt::LeftToRight);
        QTest::qWait(150);

        dockx11::Click(at.x(), at.y());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        QTest::qWait(300);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(thick->MenuShowing());
        EXPECT_EQ(widths, 0);
        EXPECT_EQ(thick->Glyph(), glyph);
        EXPECT_EQ(frame.Tools()->ToolState().PenWidth, 1);

        dockx11::Click(at.x(), at.y());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        menu->hide();
        QTest::qWait(50);
    }
}

bool Allows(const std::vector<std::string>& Actions, const char* Action) {
    return std::find(Actions.begin(), Actions.end(), Action) != Actions.end();
}

TEST(MainWindowsX11, TheWindowsCarryTheStationsIconAndAMessageHasTheFrameOfADialog) {
    REQUIRE_X11();
    apptest::StationFixture station("[JXW777]\nLangID=1\n");
    TFormMain& frame = station.Main();
    frame.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_GT(dockx11::IconValues(frame.winId()), 0u);

    // A numbered message and a modal form have the frame of a dialog: never maximised or sized.
    const auto read = [](QWidget& W, std::vector<std::string>& Actions, std::vector<std::string>& Types) {
        (void)QTest::qWaitFor(
            [&] { return !dockx11::AtomNames(W.winId(), "_NET_WM_ALLOWED_ACTIONS").empty(); }, 3000);
        Actions = dockx11::AtomNames(W.winId(), "_NET_WM_ALLOWED_ACTIONS");
        Types = dockx11::AtomNames(W.winId(), "_NET_WM_WINDOW_TYPE");
    };
    const auto expectDialogFrame = [](const std::vector<std::string>& Actions,
                                      const std::vector<std::string>& Types) {
        ASSERT_FALSE(Actions.empty());
        // A dialog (or a picture dialog's tool window), fixed in size while shown: no sizing handle and no
        // maximising. Whether a dialog can be minimised stays the window manager's choice.
        ASSERT_FALSE(Types.empty());
        EXPECT_TRUE(Types.front() == "_NET_WM_WINDOW_TYPE_DIALOG" ||
                    Types.front() == "_NET_WM_WINDOW_TYPE_UTILITY")
            << Types.front();
        EXPECT_TRUE(Allows(Actions, "_NET_WM_ACTION_MOVE"));
        EXPECT_TRUE(Allows(Actions, "_NET_WM_ACTION_CLOSE"));
        for (const char* refused :
             {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(Allows(Actions, refused)) << refused;
    };

    TMessageBox box(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    TApplication::Services().MainWindow = &frame;
    std::vector<std::string> actions, types;
    unsigned long icon = 0;
    // Twice: the second showing keeps the frame.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        QTimer::singleShot(0, &box, [&] {
            read(box, actions, types);
            icon = dockx11::IconValues(box.winId());
            box.BtnOk->click();
        });
        EXPECT_EQ(box.ShowCodeMessage(11, 101, QStringLiteral("P"), mbOK | mbCancel), mbOK);
        expectDialogFrame(actions, types);
    }

    TPictureDialog form(&frame);
    form.resize(300, 200);
    TApplication::Services().ModalRunner = [&](MModalForm& Form) {
        read(Form, actions, types);
        Form.SetModalResult(mrOk);
    };
    form.ShowModal();
    TApplication::Services().ModalRunner = nullptr;
    expectDialogFrame(actions, types);
    // Hidden, the form can be sized again.
    form.resize(320, 210);
    EXPECT_EQ(form.size(), QSize(320, 210));
    EXPECT_GT(icon, 0u);
}

} // namespace
