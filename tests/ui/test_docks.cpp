// Docks and tool windows offscreen: placement rules, arrangement, parent changes, floating parents,
// and the pointer: drags between docks, into the free and back, the close button, sizing.

#include "tests/ui/DockTestSupport.h"

#include "platform/ColorQt.h"
#include "platform/Errors.h"
#include "platform/SysColors.h"
#include "ui/DockCnst.h"
#include "ui/DockCtls.h"
#include "ui/DockPrivate.h"
#include "ui/DockTlbr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace docktest;

namespace {

// Press at Local on W, move to the screen point Target with the button held, release there.
void Drag(QWidget* W, QPoint Local, QPoint Target, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    // All three events are sent to W, so the drop point reaches the dock code only as a position
    // in W's coordinates; QTest takes local points, which is why the screen target is mapped back
    // through W for the move and the release.
    QTest::mousePress(W, Qt::LeftButton, Mods, Local);
    QTest::mouseMove(W, W->mapFromGlobal(Target));
    QTest::mouseRelease(W, Qt::LeftButton, Mods, W->mapFromGlobal(Target));
}

// Converts a point on another widget, such as a dock or the client area, to screen coordinates so
// Drag can aim at it from the dragged window.
QPoint Global(QWidget* W, QPoint Local) {
    return W->mapToGlobal(Local);
}

// ---- Hooks.

int Calls[4];
// Counts each call in the global Calls array, indexed by the hook kind, which has four slots.
void CountingHook(THookKind Kind, QObject*, QEvent*) {
    ++Calls[Kind];
}
// Does nothing; it exists only so its registrations and uses can be told apart from
// CountingHook's.
void OtherHook(THookKind, QObject*, QEvent*) {}

// Each registration adds one use to every kind in its mask: CountingHook twice with two kinds and
// OtherHook once with one kind give mouse move 2 and window changed 2 + 1 = 3.
TEST(DockHooks, CountedPerProcedureAndPerKind) {
    // Starts from no installed filter, so every earlier test must leave all hooks unregistered.
    ASSERT_FALSE(HookFilterInstalled());
    RegisterHook(CountingHook, HookKind(hkMouseMove) | HookKind(hkWindowChanged));
    RegisterHook(CountingHook, HookKind(hkMouseMove) | HookKind(hkWindowChanged));
    RegisterHook(OtherHook, HookKind(hkWindowChanged));
    EXPECT_EQ(HookRegistrationCount(CountingHook), 2);
    EXPECT_EQ(HookUseCount(hkMouseMove), 2);
    EXPECT_EQ(HookUseCount(hkWindowChanged), 3);
    // One unregister removes one registration, not all of them: mouse move drops from 2 to 1 and
    // the filter stays while any kind is still in use.
    UnregisterHook(CountingHook);
    EXPECT_TRUE(HookFilterInstalled());
    EXPECT_EQ(HookUseCount(hkMouseMove), 1);
    UnregisterHook(OtherHook);
    EXPECT_TRUE(HookFilterInstalled());
    UnregisterHook(CountingHook);
    EXPECT_EQ(HookRegistrationCount(CountingHook), 0);
    EXPECT_EQ(HookUseCount(hkWindowChanged), 0);
    // With every count back at zero the event filter is taken out.
    EXPECT_FALSE(HookFilterInstalled());
    // Counting only (as a designer would) installs nothing.
    RegisterHook(OtherHook, HookKind(hkActivateApp), true);
    // The third argument set to true records the hook without installing the filter; the following
    // unregister clears it so later tests start at zero.
    EXPECT_FALSE(HookFilterInstalled());
    UnregisterHook(OtherHook);
}

TEST(DockHooks, WindowChangesDestructionAndSpontaneousMovesReachTheirKinds) {
    // Calls is global and shared by every test, so it is zeroed before this one counts.
    std::fill(std::begin(Calls), std::end(Calls), 0);
    RegisterHook(CountingHook, HookKind(hkWindowChanged) | HookKind(hkDestroyWindow) | HookKind(hkMouseMove));
    {
        QWidget window;
        window.setGeometry(10, 10, 100, 80);
        window.show();
        // Lets the show's queued window events reach the hook before the window-changed count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_GT(Calls[hkWindowChanged], 0);
        window.move(40, 40);
        // A move sent straight to a widget is not a pointer move of the window system.
        const int before = Calls[hkMouseMove];
        QMouseEvent direct(QEvent::MouseMove, QPointF(5, 5), QPointF(45, 45), Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
        // An event sent straight to the widget is not spontaneous, and the hook does not count it
        // as a pointer move.
        QCoreApplication::sendEvent(&window, &direct);
        EXPECT_EQ(Calls[hkMouseMove], before);
        // Two different places: the window system drops a move that goes nowhere.
        QTest::mouseMove(window.windowHandle(), QPoint(20, 20));
        QTest::mouseMove(window.windowHandle(), QPoint(31, 27));
        QCoreApplication::processEvents();
        EXPECT_GT(Calls[hkMouseMove], before);
    }
    // Leaving the block destroyed the window, giving exactly one destroy-window call.
    EXPECT_EQ(Calls[hkDestroyWindow], 1);
    // Unregistered so the counting hook fires in no later test.
    UnregisterHook(CountingHook);
}

// ---- Placement.

TEST(DockPlacement, MisplacedDocksAndToolWindowsAreRefusedBeforeAnythingChanges) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 40, 20);
    bar->SetDockedTo(host.Top);
    try {
        // A dock area may not be placed inside a dock window; the constructor throws, and FAIL
        // marks the case where it does not.
        new TDockArea(bar);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), SDockParentNotAllowed());
    }
    EXPECT_THROW(host.Left->SetParent(host.Top), EInvalidOperation);
    // The refused reparenting leaves the left dock on the form.
    EXPECT_EQ(host.Left->parentWidget(), host.Form.get());
    try {
        // The top dock holds a bar, so changing its edge is refused and its position stays dpTop.
        host.Top->SetPosition(TDockPosition::dpBottom);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), SDockCannotChangePosition());
    }
    EXPECT_EQ(host.Top->Position(), TDockPosition::dpTop);
    try {
        // A docked tool window may not be moved onto the client area; it stays docked to the top.
        bar->SetParent(host.Client);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), SToolWindowParentNotAllowed());
    }
    EXPECT_EQ(bar->DockedTo(), host.Top);
    TDockWindow* loose = MakeWindow(nullptr, QStringLiteral("Loose"), 40, 20);
    try {
        // Floating needs a parent window; a window made with none is refused with a message naming
        // it.
        loose->SetDockedTo(nullptr);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Control 'Loose' has no parent window"));
    }
    // The loose window has no owner to free it, so it is deleted here; the empty bottom dock after
    // it may change its edge because it holds no bars.
    delete loose;
    // An empty dock may change its edge.
    host.Bottom->SetPosition(TDockPosition::dpBottom);
}

TEST(DockPlacement, DocksTakeTheirEdgesAndTheBarsTheirRows) {
    Host host;
    // An empty dock is 0 high; FixAlign keeps it 1 pixel high, and bound lines do not add to an
    // empty dock.
    EXPECT_EQ(host.Top->height(), 0);
    host.Top->SetFixAlign(true);
    EXPECT_EQ(host.Top->height(), 1);
    host.Top->SetBoundLines(blTop | blBottom);
    EXPECT_EQ(host.Top->height(), 1);
    // FixAlign is turned off again so the height checked below comes from the bars and the bound
    // lines alone.
    host.Top->SetFixAlign(false);

    TDockWindow* a = MakeWindow(host.Form.get(), QStringLiteral("A"), 46, 20);
    TDockWindow* b = MakeWindow(host.Form.get(), QStringLiteral("B"), 40, 20);
    TDockWindow* c = MakeWindow(host.Form.get(), QStringLiteral("C"), 30, 12);
    std::vector<std::pair<bool, QString>> inserted;
    // Records every insertion and removal with the bar's name, so hiding a bar can be seen as a
    // removal.
    host.Top->OnInsertRemoveBar = [&](TDockArea*, bool In, TCustomDockWindow* Bar) {
        inserted.emplace_back(In, Bar->objectName());
    };
    a->SetDockPos(0);
    a->SetDockedTo(host.Top);
    // Position 10 lies inside a's span, so b is pushed to a's end.
    b->SetDockPos(10);
    b->SetDockedTo(host.Top);
    c->SetDockRow(7);
    c->SetDockedTo(host.Top);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_TRUE(inserted[0].first);
    // a is 46 + 11 + 2 wide: b moves to its end; c's row 7 closes up to row 1.
    EXPECT_EQ(a->Width(), 59);
    EXPECT_EQ(b->DockPos(), 59);
    EXPECT_EQ(c->DockRow(), 1);
    // a's 24 is 20 + 2 + 2; c is 30 + 11 + 2 = 43 wide and 12 + 2 + 2 = 16 high, starting below
    // row 0 at 24.
    EXPECT_EQ(a->BoundsRect(), QRect(0, 0, 59, 24));
    EXPECT_EQ(c->BoundsRect(), QRect(0, 24, 43, 16));
    // Two bound lines take a pixel each across the dock.
    EXPECT_EQ(host.Top->height(), 24 + 16 + 2);
    // The top bound line pushes every bar one pixel down inside the dock.
    EXPECT_EQ(a->geometry().topLeft(), QPoint(0, 1));
    // The left dock runs between the top and bottom docks.
    host.Left->SetFixAlign(true);
    // The left dock starts below the 42-pixel top dock and runs to the 400-pixel form's bottom,
    // because the empty bottom dock is 0 high.
    EXPECT_EQ(host.Left->geometry(), QRect(0, 42, 1, 400 - 42));
    // Hiding a bar takes it out of the dock's layout; the others close up.
    a->setVisible(false);
    EXPECT_EQ(inserted.back(), std::make_pair(false, QStringLiteral("A")));
    EXPECT_EQ(host.Top->VisibleBars().size(), 2u);
    // b keeps its pushed position 59 after a is hidden; only an explicit SetDockPos moves it to 0.
    EXPECT_EQ(b->Left(), 59);
    b->SetDockPos(0);
    EXPECT_EQ(b->Left(), 0);
}

TEST(DockPlacement, ParentChangeRaisesItsEventsInOrder) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 40, 20);
    bar->SetDockedTo(host.Top);
    std::vector<std::string> events;
    bar->OnDockChanging = [&](TCustomDockWindow*) { events.push_back("Changing"); };
    bar->OnDockChangingEx = [&](TCustomDockWindow*, TDockArea* To) {
        events.push_back(To == host.Left ? "ChangingEx(Left)" : "ChangingEx(?)");
    };
    bar->OnRecreating = [&](TCustomDockWindow*) { events.push_back("Recreating"); };
    bar->OnDockChangingHidden = [&](TCustomDockWindow* W, TDockArea*) {
        events.emplace_back("ChangingHidden(");
        events.back() += W->isHidden() ? "hidden)" : "shown)";
    };
    bar->OnMove = [&](TCustomDockWindow*) { events.push_back("Move"); };
    bar->OnRecreated = [&](TCustomDockWindow*) { events.push_back("Recreated"); };
    bar->OnDockChanged = [&](TCustomDockWindow*) { events.push_back("Changed"); };
    // Moving to the left dock raises seven events in this order; the bar is hidden from Recreating
    // until after Recreated and shown again at the end.
    bar->SetDockedTo(host.Left);
    EXPECT_EQ(events, (std::vector<std::string>{"Changing", "ChangingEx(Left)", "Recreating",
                                                "ChangingHidden(hidden)", "Move", "Recreated", "Changed"}));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->DockedTo(), host.Left);
    // The top dock loses its only bar and collapses to 0.
    EXPECT_EQ(host.Top->height(), 0);
    // Docked on the left, the grip is on top.
    EXPECT_EQ(bar->FrameSize(), (TFrameSize{2, 11, 2, 2}));
}

TEST(DockPlacement, FloatingMakesOneFloatingParentAndDockingFreesIt) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    bar->SetDockedTo(host.Top);
    // The floating place must be set before the bar is floated, as the bounds below start at it.
    bar->SetFloatingPosition(QPoint(300, 300));
    bar->SetDockedTo(nullptr);
    // Lets pending work finish before the floating parents are counted.
    Flush();
    ASSERT_TRUE(bar->Floating());
    EXPECT_EQ(FloatingParentCount(), 1);
    TFloatingWindowParent* parent = bar->FloatParent();
    // Each floating parent is named DockFloatingWindowParent_ followed by eight lowercase hex
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DockFloatingWindowParent_[0-9a-f]{8}$"))
                    .match(parent->objectName())
                    .hasMatch());
    EXPECT_TRUE(parent->isVisible());
    // The floating parent never takes the keyboard focus and is a transient of the form's window.
    EXPECT_TRUE(parent->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(parent->windowHandle()->transientParent(), host.Form->windowHandle());
    // The frame adds 4 pixels on each side, 60 + 8 wide, plus a small caption over the 24 + 8
    // height.
    EXPECT_EQ(bar->BoundsRect(), QRect(300, 300, 60 + 8, 24 + 8 + smSmallCaption));
    EXPECT_EQ(TCustomDockWindow::FloatingWindows(), std::vector<TCustomDockWindow*>{bar});
    // While floating it keeps its place in the top dock, which lays nothing out for it.
    EXPECT_EQ(host.Top->Bars().size(), 1u);
    EXPECT_EQ(host.Top->height(), 0);
    // Docking again frees the parent once Flush has run, and the dock lays the bar out at 24 + 2 +
    // 2 = 28.
    bar->SetDockedTo(host.Top);
    Flush();
    EXPECT_EQ(FloatingParentCount(), 0);
    EXPECT_TRUE(TCustomDockWindow::FloatingWindows().empty());
    EXPECT_EQ(host.Top->height(), 28);
}

TEST(DockPlacement, ForgettingTheLastDockLeavesUseLastDockOff) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 40, 20);
    // With UseLastDock already off, clearing the last dock keeps it off.
    bar->SetUseLastDock(false);
    bar->SetLastDock(nullptr);
    EXPECT_FALSE(bar->UseLastDock());
    // Naming a last dock turns UseLastDock on and places the bar in that dock's list though it is
    // not docked there.
    bar->SetLastDock(host.Right);
    EXPECT_TRUE(bar->UseLastDock());
    EXPECT_EQ(host.Right->Bars().size(), 1u);
    // Turning UseLastDock off clears the last dock and takes the bar out of the right dock's list.
    bar->SetUseLastDock(false);
    EXPECT_EQ(bar->LastDock(), nullptr);
    EXPECT_TRUE(host.Right->Bars().empty());
}

TEST(DockPlacement, FloatingWindowGoesWithItsFormAndADockWithItsBars) {
    {
        Host host;
        TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 40, 20);
        bar->SetFloatingPosition(QPoint(200, 200));
        bar->SetDockedTo(host.Right);
        bar->SetDockedTo(nullptr);
        ASSERT_TRUE(bar->Floating());
        // Deleting the remembered dock clears the floating bar's last dock instead of leaving it
        // pointing at a freed dock.
        delete host.Right;
        EXPECT_EQ(bar->LastDock(), nullptr);
    }
    // The host has gone out of scope; after Flush its floating window and parent are gone with the
    // form.
    Flush();
    EXPECT_EQ(FloatingParentCount(), 0);
    EXPECT_TRUE(TCustomDockWindow::FloatingWindows().empty());
}

TEST(DockPlacement, LoadedBringsAFloatingWindowOffEveryWorkAreaOntoTheNearest) {
    // The form sits at (100, 100), 600 by 400; the work area seen here ends at x 1000 and starts
    // at y 0.
    Host host(QRect(100, 100, 600, 400));
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    TDockWindow* kept = MakeWindow(host.Form.get(), QStringLiteral("Kept"), 60, 24);
    for (TDockWindow* w : {bar, kept}) {
        w->SetFloatingPosition(QPoint(0, 0));
        w->SetParent(host.Form.get());
        // Both bars are put far off every work area, at (5000, -3000).
        w->SetBounds(5000, -3000, w->Width(), w->Height());
    }
    kept->SetSavedAtRunTime(true);
    bar->Loaded();
    kept->Loaded();
    // Loaded moves the window onto the nearest work area: its right edge at 1000 and its top at 0.
    EXPECT_EQ(bar->BoundsRect().topLeft(), QPoint(1000 - bar->Width(), 0));
    // A window saved at run time keeps its loaded place untouched.
    EXPECT_EQ(kept->BoundsRect().topLeft(), QPoint(5000, -3000));
    // Given relative to the form, a place on the screen stays there.
    TDockWindow* inside = MakeWindow(host.Form.get(), QStringLiteral("Inside"), 60, 24);
    inside->SetParent(host.Form.get());
    inside->SetBounds(20, 30, inside->Width(), inside->Height());
    inside->Loaded();
    // Bounds given relative to the form become the same point on the screen.
    EXPECT_EQ(inside->BoundsRect().topLeft(), host.Form->mapToGlobal(QPoint(20, 30)));
}

// ---- Dragging.

TEST(DockDrag, TopDockToLeftDockToTheFreeAndBackByDoubleClick) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    TDockWindow* other = MakeWindow(host.Form.get(), QStringLiteral("Other"), 30, 30);
    bar->SetDockedTo(host.Top);
    other->SetDockRow(0);
    other->SetDockPos(0);
    other->SetDockedTo(host.Left);
    // Docked at the top, the bar is 60 + 11 + 2 = 73 wide and 24 + 2 + 2 = 28 high.
    ASSERT_EQ(bar->BoundsRect(), QRect(0, 0, 73, 28));

    // Grabbed on its grip, dropped on the left dock below the other bar.
    Drag(bar, QPoint(5, 10), Global(host.Left, QPoint(0, 150)));
    ASSERT_EQ(bar->DockedTo(), host.Left);
    EXPECT_EQ(bar->DockRow(), 0);
    const int pos = bar->DockPos();
    // The bar lands after the other bar's last pixel in the same row.
    EXPECT_GT(pos, other->DockPos() + other->Height() - 1);
    EXPECT_EQ(host.Top->height(), 0);
    // In a vertical dock the window keeps its client and takes the grip on top.
    EXPECT_EQ(bar->Width(), 64);
    EXPECT_EQ(bar->Height(), 24 + 11 + 2);

    // Dragged into the middle of the form: floats with its top-left at the outline's.
    const QPoint free = Global(host.Client, QPoint(200, 150));
    // Press and move are done by hand so the drag state can be read before the release.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QTest::mouseMove(bar, bar->mapFromGlobal(free));
    ASSERT_TRUE(bar->Dragging());
    const QRect outline = bar->DragOutline();
    EXPECT_EQ(bar->DragHoveredDock(), nullptr);
    // Over no dock the outline is 4 pixels thick and as large as the floating frame; over a dock
    // it is 1.
    EXPECT_EQ(bar->DragOutlineThickness(), 4);
    EXPECT_EQ(outline.size(), QSize(60 + 8, 24 + 8 + smSmallCaption));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(free));
    ASSERT_TRUE(bar->Floating());
    // The floating window takes exactly the outline's rectangle.
    EXPECT_EQ(bar->BoundsRect(), outline);
    EXPECT_EQ(bar->LastDock(), host.Left);

    // A double click on its caption sends it back to its row and position in the left dock.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    // The release after the double click completes the click before Flush lets the re-docking
    // settle.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    Flush();
    ASSERT_EQ(bar->DockedTo(), host.Left);
    EXPECT_EQ(bar->DockRow(), 0);
    // Back in the left dock, the bar takes the row and position it had before floating.
    EXPECT_EQ(bar->DockPos(), pos);
    EXPECT_EQ(FloatingParentCount(), 0);

    // A double click on a docked window floats it at its last floating place.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    // (10, 5) lies on the grip, which is on top while the bar is in the left dock.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    ASSERT_TRUE(bar->Floating());
    // It floats again where the outline last placed it.
    EXPECT_EQ(bar->BoundsRect().topLeft(), outline.topLeft());
}

TEST(DockDrag, CtrlKeepsTheWindowFloatingAndEscapeChangesNothing) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    bar->SetDockedTo(host.Top);
    const QPoint overLeft = Global(host.Left, QPoint(2, 150));

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QTest::mouseMove(bar, bar->mapFromGlobal(overLeft));
    EXPECT_EQ(bar->DragHoveredDock(), host.Left);
    // Over a dock the outline thins to 1 pixel.
    EXPECT_EQ(bar->DragOutlineThickness(), 1);
    // Holding Ctrl drops the hovered dock while it is held; releasing it brings the dock back
    // mid-drag.
    QTest::keyPress(bar, Qt::Key_Control);
    EXPECT_EQ(bar->DragHoveredDock(), nullptr);
    QTest::keyRelease(bar, Qt::Key_Control);
    EXPECT_EQ(bar->DragHoveredDock(), host.Left);
    // Escape ends the drag, so the later release changes neither the dock nor the bounds.
    QTest::keyPress(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar->Dragging());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(overLeft));
    EXPECT_EQ(bar->DockedTo(), host.Top);
    EXPECT_EQ(bar->BoundsRect(), QRect(0, 0, 73, 28));

    // Ctrl held for the whole drag floats the window even though it ends over the left dock.
    Drag(bar, QPoint(5, 10), overLeft, Qt::ControlModifier);
    EXPECT_TRUE(bar->Floating());

    // A second press ends a drag with no change too.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    QTest::mouseMove(bar, bar->mapFromGlobal(overLeft));
    // A right-button press during the drag leaves it running; only the second left press ends it,
    // leaving the window floating.
    QTest::mousePress(bar, Qt::RightButton, Qt::NoModifier, bar->mapFromGlobal(overLeft));
    EXPECT_TRUE(bar->Dragging());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(overLeft));
    EXPECT_FALSE(bar->Dragging());
    EXPECT_TRUE(bar->Floating());
}

TEST(DockDrag, RefusedDockHandsTheWindowToTheNextAndCandidatesFollowTheRules) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    bar->SetDockedTo(host.Top);
    // The right dock takes no drags and the bar may not go to the bottom, so neither is a
    // candidate.
    host.Right->SetAllowDrag(false);
    bar->SetDockableTo(AllDockPositions & ~DockPositionBit(TDockPosition::dpBottom));
    // A second dock on the left, inside the client area, takes what the first refuses.
    auto* inner = new TDockArea(host.Client, TDockPosition::dpLeft);
    inner->setGeometry(0, 0, 1, 200);
    inner->show();
    int asked = 0;
    // The left dock refuses every request and counts how often it is asked.
    host.Left->OnRequestDock = [&](TDockArea*, TCustomDockWindow*, bool& Accept) {
        ++asked;
        Accept = false;
    };
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    // Candidates are listed at the press: the top and left docks and the inner one, not the
    // refusing right dock or the forbidden bottom.
    EXPECT_EQ(bar->DragCandidates(), (std::vector<TDockArea*>{host.Top, host.Left, inner}));
    const QPoint target = Global(host.Left, QPoint(0, 100));
    QTest::mouseMove(bar, bar->mapFromGlobal(target));
    EXPECT_GT(asked, 0);
    // The left dock was asked and refused, so the inner left dock takes the hover and, on release,
    // the bar.
    EXPECT_EQ(bar->DragHoveredDock(), inner);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(target));
    EXPECT_EQ(bar->DockedTo(), inner);

    // Only within its own dock: no other dock and no floating.
    bar->SetDockMode(TDockMode::dmCannotFloatOrChangeDocks);
    // With dmCannotFloatOrChangeDocks, a drag into free space leaves the bar in the inner dock.
    Drag(bar, QPoint(10, 5), Global(host.Client, QPoint(300, 200)));
    EXPECT_EQ(bar->DockedTo(), inner);
    bar->SetDockMode(TDockMode::dmCannotFloat);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QTest::mouseMove(bar, bar->mapFromGlobal(Global(host.Client, QPoint(300, 200))));
    // With dmCannotFloat, no outline is shown over free space, and the release keeps the bar where
    // it was.
    EXPECT_TRUE(bar->DragOutline().isEmpty());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier,
                        bar->mapFromGlobal(Global(host.Client, QPoint(300, 200))));
    EXPECT_EQ(bar->DockedTo(), inner);
}

TEST(DockDrag, FullSizeBarDroppedOnAnOccupiedRowGetsANewRowAfterIt) {
    Host host;
    TDockWindow* a = MakeWindow(host.Form.get(), QStringLiteral("A"), 60, 24);
    TDockWindow* b = MakeWindow(host.Form.get(), QStringLiteral("B"), 60, 24);
    TDockWindow* full = MakeWindow(host.Form.get(), QStringLiteral("Full"), 60, 24);
    a->SetDockedTo(host.Top);
    b->SetDockRow(1);
    b->SetDockedTo(host.Top);
    // A full-size bar takes a whole row to itself.
    full->SetFullSize(true);
    full->SetDockedTo(host.Bottom);
    // Dropped into the middle of row 0 of the top dock.
    Drag(full, QPoint(5, 10), Global(host.Top, QPoint(300, 14)));
    ASSERT_EQ(full->DockedTo(), host.Top);
    EXPECT_EQ(a->DockRow(), 0);
    // The full bar gets a new row 1 after a, pushes b from 1 to 2, and is as wide as the 600-pixel
    // form.
    EXPECT_EQ(full->DockRow(), 1);
    EXPECT_EQ(b->DockRow(), 2);
    EXPECT_EQ(full->Width(), 600);
}

TEST(DockDrag, DockDestroyedDuringTheDragDropsOut) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    bar->SetDockedTo(host.Top);
    const QPoint overLeft = Global(host.Left, QPoint(2, 150));
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QTest::mouseMove(bar, bar->mapFromGlobal(overLeft));
    EXPECT_EQ(bar->DragHoveredDock(), host.Left);
    // The hovered dock is deleted mid-drag; the release then leaves the bar in its old dock.
    delete host.Left;
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(overLeft));
    EXPECT_EQ(bar->DockedTo(), host.Top);
    // The form going away during a drag takes the window and its drag with it.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    // Destroying the form while a press is held takes the window and its drag with it.
    host.Form.reset();
    Flush();
    // After Flush no dock window is left alive.
    EXPECT_TRUE(LiveDockWindows().empty());
}

// ---- Close button and sizing.

TEST(DockFrame, CloseButtonClosesOnlyWhenReleasedOnIt) {
    Host host;
    TDockWindow* bar = MakeWindow(host.Form.get(), QStringLiteral("Bar"), 60, 24);
    bar->SetCloseButtonWhenDocked(true);
    bar->SetDockedTo(host.Top);
    // A docked close button widens the left frame to 16 and sits at (3, 2), 11 by 11.
    EXPECT_EQ(bar->FrameSize().Left, 16);
    EXPECT_EQ(bar->CloseButtonRect(), QRect(3, 2, 11, 11));
    int closed = 0;
    bool allow = false;
    bar->OnClose = [&](TCustomDockWindow*) { ++closed; };
    // OnCloseQuery answers from allow, so the first click on the button is refused.
    bar->OnCloseQuery = [&](TCustomDockWindow*, bool& CanClose) { CanClose = allow; };

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(8, 7));
    EXPECT_TRUE(bar->CloseButtonPressed());
    // Leaving the button un-presses it, but the button keeps tracking the pointer until the
    // release.
    QTest::mouseMove(bar, QPoint(40, 20));
    EXPECT_FALSE(bar->CloseButtonPressed());
    EXPECT_TRUE(bar->CloseButtonTracking());
    // Released away from the button, nothing closes.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    EXPECT_FALSE(bar->CloseButtonTracking());
    EXPECT_TRUE(bar->Visible());

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(8, 7));
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(closed, 0);
    allow = true;
    // Now allowed: the click hides the bar, OnClose runs once and the top dock collapses to 0.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(8, 7));
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(host.Top->height(), 0);
}

TEST(DockFrame, SizingStopsAtTheMinimumAndEscapeRestores) {
    Host host;
    TDockWindow* w = MakeWindow(host.Form.get(), QStringLiteral("Tool"), 100, 80);
    w->SetFloatingPosition(QPoint(300, 300));
    w->SetDockedTo(nullptr);
    const QRect start = w->BoundsRect();
    // Floating, the 100-pixel client is 108 wide and 80 + 8 + smSmallCaption high.
    ASSERT_EQ(start, QRect(300, 300, 108, 80 + 8 + smSmallCaption));
    // The right edge, dragged far to the left, stops at the minimum client of 32.
    const QPoint edge(start.width() - 2, 50);
    // Two pixels inside the right edge hits the right sizing border.
    EXPECT_EQ(w->HitTest(edge), TDockHit::Right);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, edge);
    ASSERT_TRUE(w->Sizing());
    QTest::mouseMove(w, edge - QPoint(300, 0));
    // Dragging 300 to the left stops at a client width of 32, that is 32 + 8 = 40 in all.
    EXPECT_EQ(w->SizingRect(), QRect(300, 300, 32 + 8, start.height()));
    // Escape ends sizing and restores the starting bounds.
    QTest::keyPress(w, Qt::Key_Escape);
    EXPECT_FALSE(w->Sizing());
    EXPECT_EQ(w->BoundsRect(), start);
    // Accepted: the new size is the window's, and its client area is remembered.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(w, edge + QPoint(40, 0));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, edge + QPoint(40, 0));
    // 40 pixels wider gives 148, and the remembered client width is 148 - 8 = 140.
    EXPECT_EQ(w->BoundsRect(), QRect(300, 300, 148, start.height()));
    EXPECT_EQ(w->ClientAreaWidth(), 140);
    // The bottom-left corner moves the left side and the bottom.
    const QPoint corner(1, w->Height() - 2);
    // One pixel from the left and two above the bottom hits the bottom-left corner.
    EXPECT_EQ(w->HitTest(corner), TDockHit::BottomLeft);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(w, corner + QPoint(-20, 10));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, corner + QPoint(-20, 10));
    // The corner moved by (-20, 10) moves the left edge to 280, widening to 168, and the bottom
    // down 10.
    EXPECT_EQ(w->BoundsRect(), QRect(280, 300, 168, start.height() + 10));
}

// A tool window of the form floated at (300, 300), shown while the application is inactive.
TDockWindow* FloatingTool(Host& H) {
    // Hiding while inactive is off so the window stays shown when the application is deactivated.
    TDockWindow* w = MakeWindow(H.Form.get(), QStringLiteral("Tool"), 100, 40);
    w->SetHideWhenInactive(false);
    w->SetFloatingPosition(QPoint(300, 300));
    w->SetDockedTo(nullptr);
    return w;
}

TEST(DockFrame, FloatingCaptionIsDrawnActiveOrInactive) {
    Host host;
    TDockWindow* w = FloatingTool(host);
    // The floating close button's rectangle for the window's client width.
    const QRect square = FloatingCloseButtonRect(true, w->ClientWidth());
    QImage image = w->grab().toImage();
    // A column at the button's left edge, five rows down, shows the active caption colour; the
    // frame's two outer columns show 3D light and highlight.
    EXPECT_EQ(fromQRgb(image.pixel(square.x(), square.y() + 5)), ColorToRGB(clActiveCaption));
    EXPECT_EQ(fromQRgb(image.pixel(0, 30)), ColorToRGB(cl3DLight));
    EXPECT_EQ(fromQRgb(image.pixel(1, 30)), ColorToRGB(clBtnHighlight));
    // The offscreen platform keeps its focus window: look before it hands the activation back.
    QApplication::setActiveWindow(nullptr);
    EXPECT_TRUE(w->InactiveCaption());
    EXPECT_TRUE(w->FloatParent()->isVisible());
    image = w->grab().toImage();
    EXPECT_EQ(fromQRgb(image.pixel(square.x(), square.y() + 5)), ColorToRGB(clInactiveCaption));
    // A window that hides while the application is inactive does so.
    w->SetHideWhenInactive(true);
    EXPECT_FALSE(w->FloatParent()->isVisible());
    QApplication::setActiveWindow(host.Form.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->FloatParent()->isVisible());
    EXPECT_FALSE(w->InactiveCaption());
}

// A caption's text ends as far from the close button in Arabic, right-aligned, as a cut English
// caption does: at least the gap, whole or cut.
TEST(DockFrame, FloatingCaptionKeepsItsGapToTheCloseButtonInEitherLanguage) {
    Host host;
    TDockWindow* w = FloatingTool(host);
    const QRect square = FloatingCloseButtonRect(true, w->ClientWidth());
    // The caption bar's colour; the loop compares only the RGB bits, ignoring alpha.
    const QRgb caption = SysQRgb(clActiveCaption);
    const std::pair<const char*, bool> cases[] = {
        {"أدوات", true}, {"فرش وأقلام ونقوش الرسم", true}, {"Brushes and pens of the drawing", false}};
    for (const auto& [text, arabic] : cases) {
        w->SetArabic(arabic);
        w->SetCaption(QString::fromUtf8(text));
        const QImage image = w->grab().toImage();
        // The blank columns of the caption bar from the button's ring leftwards.
        int blank = 0;
        // Counts blank columns leftwards from the button's left edge, checking the rows inside the
        // button's height, until a column holds any pixel other than the caption colour.
        for (int x = square.left(); x >= 0; --x, ++blank) {
            bool ink = false;
            for (int y = square.top() + 1; y < square.bottom(); ++y)
                ink = ink || (image.pixel(x, y) & 0xFFFFFF) != (caption & 0xFFFFFF);
            if (ink)
                break;
        }
        // At least 5 blank columns, and fewer than the button's left minus 10, so text is drawn in
        // each case.
        EXPECT_GE(blank, 5) << text;
        EXPECT_LT(blank, square.left() - 10) << text; // the text is there
    }
}

TEST(DockFrame, FloatingWindowFollowsItsFormsVisibility) {
    Host host;
    TDockWindow* w = MakeWindow(host.Form.get(), QStringLiteral("Tool"), 100, 40);
    w->SetFloatingPosition(QPoint(300, 300));
    w->SetDockedTo(nullptr);
    ASSERT_TRUE(w->FloatParent()->isVisible());
    // The floating parent hides and shows with its form, and hides when the form is minimized.
    host.Form->hide();
    EXPECT_FALSE(w->FloatParent()->isVisible());
    host.Form->show();
    // Activating the form is needed before the floating parent shows again.
    QApplication::setActiveWindow(host.Form.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->FloatParent()->isVisible());
    host.Form->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->FloatParent()->isVisible());
    host.Form->showNormal();
    QApplication::setActiveWindow(host.Form.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->FloatParent()->isVisible());
    // On top of all forms: its form no longer matters, and it stays above other windows.
    w->SetFloatingMode(TFloatingMode::fmOnTopOfAllForms);
    // On top of all forms, the floating parent stays above other windows.
    EXPECT_TRUE(w->FloatParent()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A disabled window's parent loses the stay-on-top hint; enabling it again is needed before
    // the last check.
    w->setEnabled(false);
    EXPECT_FALSE(w->FloatParent()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->setEnabled(true);
    w->SetHideWhenInactive(false);
    host.Form->hide();
    // With hiding while inactive off, hiding the form leaves the floating parent shown.
    EXPECT_TRUE(w->FloatParent()->isVisible());
}

TEST(DockFrame, DockedFrameDrawsGripAndCloseButton) {
    Host host;
    TDockWindow* w = MakeWindow(host.Form.get(), QStringLiteral("Tool"), 60, 24);
    w->SetDockedTo(host.Top);
    QImage image = w->grab().toImage();
    // Raised outer edge; the double grip's first bar at x 4..6 from y 2.
    EXPECT_EQ(fromQRgb(image.pixel(0, 5)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(fromQRgb(image.pixel(w->width() - 1, 5)), ColorToRGB(clBtnShadow));
    // Highlight at x 4 and shadow at x 6 form the grip's first bar; highlight at x 7 starts the
    // second.
    EXPECT_EQ(fromQRgb(image.pixel(4, 10)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(fromQRgb(image.pixel(6, 10)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(fromQRgb(image.pixel(7, 10)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(fromQRgb(image.pixel(4, 2)), ColorToRGB(clBtnHighlight));
    // Without dragging in the dock there is no grip.
    host.Top->SetAllowDrag(false);
    // Without dragging in the dock the grip's 11 pixels go and the frame is 2 on every side.
    EXPECT_EQ(w->FrameSize(), (TFrameSize{2, 2, 2, 2}));
    image = w->grab().toImage();
    // Where the grip was drawn, only the button face remains.
    EXPECT_EQ(fromQRgb(image.pixel(4, 10)), ColorToRGB(clBtnFace));
}

TEST(DockDrag, PressOnAChildDoesNotDragButOnABlankSpotDoes) {
    Host host;
    TDockWindow* w = MakeWindow(host.Form.get(), QStringLiteral("Tool"), 100, 40);
    auto* label = new QLabel(QStringLiteral("x"), w);
    // The child is placed in client coordinates, so after docking it sits at (11, 2), offset by
    // the grip and the top frame.
    w->PlaceChild(label, QRect(0, 0, 20, 20));
    w->SetDockedTo(host.Top);
    label->show();
    // A press on the child is the child's own, and no drag starts.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(w->Dragging());
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(label->geometry(), QRect(11, 2, 20, 20));
    // A press on a blank spot of the window starts a drag, and the release ends it.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(80, 30));
    EXPECT_TRUE(w->Dragging());
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(80, 30));
    EXPECT_FALSE(w->Dragging());
}

} // namespace

namespace {

TEST(DockPlacement, WindowsDockedBeforeTheFormIsShownAppearWithItUnlessHidden) {
    // The second argument false leaves the form unshown while the windows are docked.
    Host host(QRect(100, 100, 600, 400), false);
    TDockWindow* shown = MakeWindow(host.Form.get(), QStringLiteral("Shown"), 60, 24);
    shown->SetDockedTo(host.Top);
    auto* child = new QLabel(QStringLiteral("x"), shown);
    shown->PlaceChild(child, QRect(0, 0, 20, 20));
    TDockWindow* hidden = MakeWindow(host.Form.get(), QStringLiteral("Hidden"), 60, 24);
    hidden->SetDockedTo(host.Top);
    // Hidden before the form appears, it stays hidden when the form is shown and is not among the
    // visible bars.
    hidden->setVisible(false);
    host.Form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(host.Top->VisibleBars(), std::vector<TCustomDockWindow*>{shown});
    // Hiding and showing the form keeps both as they are.
    host.Form->hide();
    host.Form->show();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->isVisible());
}

// A toolbar that counts its applied layouts.
class CountingToolbar : public TDockToolbar {
public:
    using TDockToolbar::TDockToolbar;
    // Counts only the layouts that resize the children.
    int Layouts = 0;
    // Counts, then hands the call on unchanged so the toolbar's layout stays the same.
    QSize LayOutContents(bool ResizeChildren, int OrderDockType, TDockArea* Dock) override {
        Layouts += ResizeChildren ? 1 : 0;
        return TDockToolbar::LayOutContents(ResizeChildren, OrderDockType, Dock);
    }
};

TEST(DockPlacement, ToolbarOfManyButtonsIsLaidOutAFewTimesNotOncePerButton) {
    // Runs once with the form shown before docking and once with it shown after.
    for (const bool showFirst : {true, false}) {
        SCOPED_TRACE(showFirst ? "form shown first" : "form shown after docking");
        Host host(QRect(100, 100, 600, 400), showFirst);
        auto* bar = new CountingToolbar(host.Form.get());
        std::vector<TDockToolbarButton*> buttons;
        // Sixty buttons, which one layout per button would far exceed.
        for (int i = 0; i < 60; ++i)
            buttons.push_back(new TDockToolbarButton(bar));
        bar->SetDockedTo(host.Top);
        QCoreApplication::processEvents();
        // A button resized while nothing shows is laid out when the form appears.
        buttons[0]->resize(40, 22);
        host.Form->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(buttons[59]->isVisible());
        // Fewer than 12 applied layouts for 60 buttons.
        EXPECT_LT(bar->Layouts, 12);
        // The first button is 40 wide and each of the other 59 takes 23.
        EXPECT_EQ(bar->ClientWidth(), 40 + 59 * 23);
        // Live changes still lay the toolbar out at once.
        buttons[1]->hide();
        // Hiding button 1 drops one 23 at once.
        EXPECT_EQ(bar->ClientWidth(), 40 + 58 * 23);
        buttons[2]->resize(30, 22);
        // Button 2 resized to 30 replaces another 23, giving 40 + 30 + 57 * 23.
        EXPECT_EQ(bar->ClientWidth(), 40 + 30 + 57 * 23);
    }
}

TEST(DockPlacement, EveryFloatingParentIsOwnedByTheFormsWindow) {
    Host host;
    TDockWindow* w = MakeWindow(host.Form.get(), QStringLiteral("Tool"), 100, 40);
    w->SetFloatingPosition(QPoint(300, 300));
    // Floating, docked and floating again: each new floating parent stays above the form.
    for (TDockArea* dock : {host.Right, host.Top}) {
        SCOPED_TRACE(dock == host.Right ? "first" : "again");
        // The form is activated before each float so the new floating parent is shown.
        QApplication::setActiveWindow(host.Form.get());
        w->SetDockedTo(nullptr);
        ASSERT_TRUE(w->FloatParent()->isVisible());
        // Each new floating parent, the first and the one made after re-docking, is a transient of
        // the form's window.
        EXPECT_EQ(w->FloatParent()->windowHandle()->transientParent(), host.Form->windowHandle());
        w->SetDockedTo(dock);
        Flush();
    }
}

} // namespace
