/*
 * The graphic test's window. It owns an engine and a drawing built on that engine, and steps the
 * engine one system, one Z row, or in runs of many strokes. It repaints the rows the drawing
 * reports as written. While a run lasts (FRunning above zero), those rows gather into one dirty
 * band; PumpEvents flushes the band once per frame before letting events through, and EndRun
 * flushes what is left. The control panel is made in the constructor, placed beside the frame,
 * shown and hidden with the frame's state, and deleted in the destructor body, before the engine
 * member is destroyed.
 */
#include "app/testwindows/UGtestWindow.h"

#include "app/project/UPrjContainer.h"
#include "app/testwindows/UGTCtrl.h"
#include "ui/MenuItem_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int NewBoardColumns = MGtestDrawing::NewBoardColumns;

} // namespace

TGTWindow::TGTWindow(QWidget* Parent)
    : TknitWindow(nullptr, Parent), FEngine(std::make_unique<MGtestEngine>()),
      FDrawing(std::make_unique<MGtestDrawing>(*this, *FEngine)) {
    setObjectName(QStringLiteral("GTWindow"));
    StandAlone = false;
    // When idle, the written rows repaint at once. During a run they widen the pending band
    // instead: an empty band (-1) that gets rows 40..52 and then 30..35 becomes 30..52.
    FDrawing->OnRowsWritten = [this](int Top, int Bottom) {
        LastRepaintTop = Top;
        LastRepaintBottom = Bottom;
        if (FRunning == 0) {
            RepaintCells({0, Top}, {ImageWidth() - 1, Bottom});
            return;
        }
        // A run repaints once a frame.
        FDirtyTop = FDirtyTop < 0 ? Top : std::min(FDirtyTop, Top);
        FDirtyBottom = std::max(FDirtyBottom, Bottom);
    };
    FDrawing->Headroom = true;
    // The view is laid out again at once (its rows follow the board's); the repaint it asks for
    // waits, during a run, for the next round of events like the rows' own.
    FDrawing->OnBoardChanged = [this] {
        RefreshView();
        FDirtyTop = FDirtyBottom = -1;
    };
    // The timer is shared by every copy of the lambda and starts on the first call, so the clock
    // counts milliseconds from its first reading.
    FClock = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return std::int64_t(timer->elapsed());
    };

    OPopupMenu = new MPopupMenu(this, this);
    OPopupMenu->setObjectName(QStringLiteral("OPopupMenu"));
    // Builds a popup item that carries both captions, shows the English text until a language
    // change, and is added to the popup in call order.
    auto item = [this](const QString& Name, const QString& Arabic, const QString& English) {
        auto* i = new MMenuItem(this);
        i->setObjectName(Name);
        i->M_Caption().SetCaptions({Arabic, English});
        i->setText(English);
        OPopupMenu->addAction(i);
        return i;
    };
    Grid = item(QStringLiteral("Grid"), QStringLiteral("إظهار الشبكة"), QStringLiteral("Show grid"));
    Grid->setCheckable(true);
    connect(Grid, &QAction::triggered, this, Guarded([this] {
                SetPGrid(Grid->isChecked());
                RefreshView();
            }));
    // Item z sits at index z - 1 and sets amplification z, from 1:1 up to 10:1.
    for (int z = 1; z <= 10; ++z) {
        MMenuItem* i = item(QStringLiteral("zoom%1_1").arg(z), QStringLiteral("تكبير %1:1").arg(z),
                            QStringLiteral("Zoom %1:1").arg(z));
        ZoomItems[std::size_t(z - 1)] = i;
        connect(i, &QAction::triggered, this, Guarded([this, z] {
                    SetPAmpFac(z);
                    RefreshView();
                }));
    }
    LargeStitch =
        item(QStringLiteral("LargeStitch"), QStringLiteral("غرزة كبيرة"), QStringLiteral("Large Stitch"));
    SmallStitch =
        item(QStringLiteral("SmallStitch"), QStringLiteral("غرزة صغيرة"), QStringLiteral("Small Stitch"));
    // The stitch-size items stay hidden until SetStitchMode switches to the stitch view.
    LargeStitch->setVisible(false);
    SmallStitch->setVisible(false);
    connect(LargeStitch, &QAction::triggered, this, Guarded([this] { SetLargeStitch(true); }));
    connect(SmallStitch, &QAction::triggered, this, Guarded([this] { SetLargeStitch(false); }));

    FPanel = new TFormGTControl(*this);
    NewPictureColor = 0xFFFFFF;
    BrushColor = 0xFFFFFF;
    FCreated = true;
    FDrawing->ClearNeedleCache();
}

TGTWindow::~TGTWindow() {
    // These flags make a run loop that is still under way stop.
    FStopRequested = true;
    FClosing = true;
    // The panel reads the engine: it goes first.
    delete FPanel;
    FPanel = nullptr;
}

// ============================================================================ Project

void TGTWindow::SetProject(MProject* Project) {
    FEngine->SetProject(Project);
    // FContainer is null when the project is not a TPrjContainer; the caption and the close then
    // leave the container out.
    FContainer = dynamic_cast<TPrjContainer*>(Project);
    FPanel->AttachProject();
}

int TGTWindow::SystemsCount() const {
    return FEngine->SystemsCount();
}

void TGTWindow::UpdateCaption() {
    if (!FEngine->GetProject())
        return;
    const QString program = FContainer ? FContainer->ProgramName() : QString();
    const QString caption =
        QStringLiteral("GTest") + ProjectCaptionTail(program, FEngine->GetProject()->Program().Machine);
    setWindowTitle(caption);
    if (Frame() != this)
        Frame()->setWindowTitle(caption);
}

void TGTWindow::NewTest() {
    FEngine->ResetTest();
    // The board gets as many lines as the view shows at the present zoom, and at least GrowLines.
    // A zoom below 1 counts as 1, so there is no division by zero. For example, a height of 600 at
    // zoom 3 gives 200 lines.
    const int lines = std::max(ViewQRect().height() / std::max(PAmpFac(), 1), MGtestDrawing::GrowLines);
    FDrawing->AreaLines = lines;
    FDrawing->NewBoard(NewBoardColumns, lines);
    RefreshView();
    FDrawing->BuildStitchGlyphs();
}

void TGTWindow::SetStitchMode(int Mode) {
    FEngine->View = Mode;
    // The stitch view forces 1:1 and swaps the zoom items for the two stitch-size items.
    const bool stitch = Mode == gvStitch;
    if (stitch) {
        SetPAmpFac(1);
        RefreshView();
    }
    for (MMenuItem* i : ZoomItems)
        i->setVisible(!stitch);
    LargeStitch->setVisible(stitch);
    SmallStitch->setVisible(stitch);
}

void TGTWindow::SetLargeStitch(bool Large) {
    FDrawing->LargeStitch = Large;
    FEngine->RowAdvance = Large ? 14 : 10;
    FDrawing->BuildStitchGlyphs();
}

// ============================================================================ Stepping

void TGTWindow::RestartWhenFinished() {
    // A finished test starts anew on the next step, so the step buttons never stall at the end.
    if (FEngine->Sequencer.Regs.Finished)
        NewTest();
}

void TGTWindow::DrawStep() {
    // The band is cleared so that after the step it holds only the rows this step wrote, or stays
    // -1 if there were none.
    LastRepaintTop = LastRepaintBottom = -1;
    FDrawing->DrawStep();
}

void TGTWindow::NextSystem() {
    if (!FEngine->GetProject())
        return;
    RestartWhenFinished();
    FEngine->StepTest();
    DrawStep();
}

int TGTWindow::StepsOfZ() const {
    const MRegisters& regs = FEngine->Sequencer.Regs;
    // On an odd Z row, the steps run from the present system to the last one. With 4 systems at
    // system 2 that is 3 steps. On an even row the count is System itself, so 2 steps.
    const int steps = regs.ZRow % 2 != 0 ? SystemsCount() - regs.System + 1 : regs.System;
    // Always a step: a run loop must move on.
    return std::max(steps, 1);
}

void TGTWindow::NextZ() {
    if (!FEngine->GetProject())
        return;
    RestartWhenFinished();
    const int steps = StepsOfZ();
    // Stops early when the test finishes in the middle of the row.
    for (int i = 0; i < steps && !FEngine->Sequencer.Regs.Finished; ++i) {
        FEngine->StepTest();
        DrawStep();
    }
}

void TGTWindow::FlushRepaint() {
    // The band is clipped to the visible cells. Dirty 10..80 in a view of 30..60 repaints 30..60;
    // dirty 70..80 repaints nothing.
    if (FDirtyTop >= 0) {
        // Rows off the view paint nothing.
        const TBoardRect v = VisibleCells();
        const int top = std::max(FDirtyTop, v.Top), bottom = std::min(FDirtyBottom, v.Bottom);
        FDirtyTop = FDirtyBottom = -1;
        if (top <= bottom)
            RepaintCells({0, top}, {ImageWidth() - 1, bottom});
    }
}

bool TGTWindow::PumpEvents() {
    // Returns false only when the window was freed during processEvents. A closing window returns
    // true without pumping.
    if (FClosing)
        return true;
    const std::int64_t now = FClock();
    // Skips until FFrameWork ms have passed since the end of the last pump.
    if (FLastPump && now - *FLastPump < FFrameWork)
        return true;
    FlushRepaint();
    QPointer<TGTWindow> self(this);
    QApplication::processEvents();
    if (self.isNull())
        return false;
    FLastPump = FClock();
    // The next frame lasts WorkPerRound times the time this pump took, kept within
    // FrameMs..MaxFrameMs. For example, a 5 ms pump with WorkPerRound 4 gives a 20 ms frame before
    // the clamp.
    FFrameWork =
        std::clamp(std::int64_t(std::max(WorkPerRound, 0)) * (*FLastPump - now), FrameMs, MaxFrameMs);
    return true;
}

void TGTWindow::EndRun() {
    // Pairs each increment made by a run. The last run to end flushes the band that is still
    // pending.
    --FRunning;
    if (FRunning == 0)
        FlushRepaint();
}

void TGTWindow::RunStroke() {
    // An error out of the stroke leaves the window idle, so that its buttons step it again.
    try {
        NextZ();
    } catch (...) {
        EndRun();
        throw;
    }
}

void TGTWindow::ContinueRun() {
    if (!FEngine->GetProject())
        return;
    RestartWhenFinished();
    // Cleared so that only a stop set during this run ends it: closeEvent, the destructor and a
    // reached target set it.
    FStopRequested = false;
    ++FRunning;
    // A fresh run pumps on its first stroke and starts from the shortest frame.
    FLastPump.reset();
    FFrameWork = FrameMs;
    while (!FEngine->Sequencer.Regs.Finished && !FStopRequested) {
        RunStroke();
        // A window freed while the events went through is left at once.
        if (!PumpEvents())
            return;
    }
    EndRun();
}

void TGTWindow::ContinueTo() {
    // The three targets are read from the panel's edits.
    ContinueTo(FPanel->TargetS(), FPanel->TargetZ(), FPanel->TargetY());
}

void TGTWindow::ContinueTo(int S, int Z, int Y) {
    if (!FEngine->GetProject())
        return;
    RestartWhenFinished();
    FStopRequested = false;
    ++FRunning;
    FLastPump.reset();
    FFrameWork = FrameMs;
    const MRegisters& regs = FEngine->Sequencer.Regs;
    while (!regs.Finished && !FStopRequested) {
        // A zero target is not in use. Targets are compared with the Prev registers, which hold
        // the step just done.
        bool reached = (S != 0 && regs.PrevSLine == S) || (Z != 0 && regs.PrevZRow == Z);
        const int system = regs.PrevSystem;
        // Y is compared with the last system's front (index 2(s - 1)) and rear (index 2(s - 1) +
        // 1) pattern lines. For system 3 that means indexes 4 and 5, which needs a PatternLine of
        // at least 6 entries.
        if (Y != 0 && system >= 1 && 2 * system <= int(regs.Row.PatternLine.size()))
            reached = reached || regs.Row.PatternLine[std::size_t(2 * (system - 1))] == Y ||
                      regs.Row.PatternLine[std::size_t(2 * (system - 1) + 1)] == Y;
        if (reached) {
            // The loop ends only after this round's pump, so the step that reached the target is
            // painted first.
            FStopRequested = true;
        } else {
            RunStroke();
        }
        if (!PumpEvents())
            return;
    }
    EndRun();
}

// ============================================================================ The window's life

void TGTWindow::closeEvent(QCloseEvent* Event) {
    FStopRequested = true;
    FClosing = true;
    FPanel->Closing = true;
    // When closing is not allowed, the frame is only minimized and the window stays.
    if (!MayClose) {
        Event->ignore();
        Frame()->showMinimized();
        return;
    }
    FPanel->hide();
    // When the close goes ahead, the container drops this child and the frame is deleted once
    // control is back in the event loop.
    if (FContainer)
        FContainer->UnregisterChild(WindowIndex);
    Event->accept();
    Frame()->deleteLater();
}

void TGTWindow::showEvent(QShowEvent* Event) {
    TknitWindow::showEvent(Event);
    QWidget* frame = Frame();
    // Hooks each new frame once. A separate frame is watched for state changes, and MDI activation
    // calls Activated only for this window's own subwindow.
    if (frame != FWatched) {
        FWatched = frame;
        if (frame != this)
            frame->installEventFilter(this);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
            if (QMdiArea* area = sub->mdiArea())
                connect(area, &QMdiArea::subWindowActivated, this,
                        Guarded([this, sub](QMdiSubWindow* Active) {
                            if (Active && Active == sub)
                                Activated();
                        }));
    }
    // The window is placed on its first show only.
    if (!FPlaced) {
        FPlaced = true;
        PlaceWindow();
    }
    FrameStateChanged();
}

void TGTWindow::PlaceWindow() {
    QWidget* frame = Frame();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        if (QMdiArea* area = sub->mdiArea()) {
            const QSize room = area->viewport()->size();
            // Room is left for the panel (253 + 5 px), with at least 200 px each way. For example,
            // a 1000×700 viewport gives a 742×646 frame.
            const int w = std::max(room.width() - TFormGTControl::FormWidth - 5, 200);
            const int h = std::max(room.height() - 24 - 30, 200);
            sub->setGeometry(0, 0, w, h);
        }
    PlacePanel();
}

void TGTWindow::PlacePanel() {
    QWidget* frame = Frame();
    // The panel goes 2 px right of the frame and 32 px down, in global coordinates.
    const QPoint at = frame->mapToGlobal(QPoint(frame->width() + 2, 32));
    FPanel->move(at);
}

bool TGTWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWatched && Watched != this && Event->type() == QEvent::WindowStateChange)
        FrameStateChanged();
    return TknitWindow::eventFilter(Watched, Event);
}

void TGTWindow::FrameStateChanged() {
    QWidget* frame = Frame();
    if (frame->isMinimized()) {
        FPanel->hide();
        return;
    }
    if (frame->isMaximized())
        frame->showNormal();
    // A restored window wakes its panel again, also after its close box was used.
    FClosing = false;
    FPanel->Closing = false;
    if (isVisible())
        FPanel->show();
}

void TGTWindow::Activated() {
    // Activation that arrives before the constructor has finished is ignored.
    if (!FCreated)
        return;
    FormActivate();
    if (FContainer)
        FContainer->ChildActivated(this);
    FClosing = false;
    FPanel->Closing = false;
}

void TGTWindow::contextMenuEvent(QContextMenuEvent* Event) {
    GuardedAction([&] {
        // The grid item is synced with the present setting before each popup.
        Grid->setChecked(PGrid());
        OPopupMenu->Popup(Event->globalPos().x(), Event->globalPos().y());
    });
}

// ============================================================================ The project's creator

void InstallGraphicTest(TPrjServices& Services) {
    // The creator is keyed by WindowIndex. The unique_ptr frees the window if SetProject or
    // NewTest throws, and gives it up only once it is fully set up.
    Services.ChildCreators[TGTWindow::WindowIndex] = [](TPrjContainer& C) -> QWidget* {
        // Its frame is the container's to free: no parent holds it.
        auto w = std::make_unique<TGTWindow>();
        w->SetProject(&C);
        w->NewTest();
        w->RefreshView();
        w->UpdateCaption();
        return w.release();
    };
}
