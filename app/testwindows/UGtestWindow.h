#pragma once
// The graphic test of a project (its child window 12): runs the knitting program through the stitch
// simulation one system, one Z row or the whole program at a time, or up to an S line, Z row or
// pattern line, and draws the fabric into its board as it grows (MGtestDrawing). Its control panel
// holds the buttons and options.
//
// The run loops let the events through after their first Z row and then once a frame, so the panel's
// Stop and the close box work during a run; the rows a run draws meanwhile are repainted together
// just before (a board grown or moved lays the view out at once). A frame is FrameMs of work, and at
// least WorkPerRound times what the last round of events took: a round repaints the whole view
// whenever the fabric moved it, and however slow that painting is, the rounds keep to a small share
// of the run. Every return from the event loop checks that the window still lives, and once the
// window closes the loops let no more events through. The close box stops a run and minimises the
// window; the panel's Exit frees it.

#include "app/board/UknitWindow.h"
#include "app/fabric/UGtestDraw.h"
#include "app/project/UPrjContainer.h"
#include "model/UGtstEng.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class MMenuItem;
class MPopupMenu;
class MProject;
class TFormGTControl;

class TGTWindow : public TknitWindow {
    Q_OBJECT
public:
    explicit TGTWindow(QWidget* Parent = nullptr);
    ~TGTWindow() override;

    static constexpr int WindowIndex = 12;
    // The work between two rounds of events (and repaints) during a run, in milliseconds.
    static constexpr std::int64_t FrameMs = 16;
    // The work of a frame is also at least this many times the last round's time (0: FrameMs only),
    // up to MaxFrameMs: a round that held a dialog open does not keep Stop waiting for long after.
    int WorkPerRound = 16;
    static constexpr std::int64_t MaxFrameMs = 250;
    // The run's clock in milliseconds (a monotonic clock unless replaced).
    void SetClock(std::function<std::int64_t()> Clock) { FClock = std::move(Clock); }

    MGtestEngine& Engine() { return *FEngine; }
    MGtestDrawing& Drawing() { return *FDrawing; }
    TFormGTControl& Panel() { return *FPanel; }
    TGtestColors& Colors() { return FDrawing->Colors; }
    // The board lines a step wrote last (board rows, top first); -1 none.
    int LastRepaintTop = -1, LastRepaintBottom = -1;

    MPopupMenu* OPopupMenu;
    MMenuItem* Grid;
    std::array<MMenuItem*, 10> ZoomItems{};
    MMenuItem* LargeStitch;
    MMenuItem* SmallStitch;

    bool MayClose = false;
    bool Closing() const { return FClosing; }
    bool Running() const { return FRunning > 0; }

    // Attaches the project (a project container also becomes the window's project); raises, and
    // changes nothing, for a project without C entry 1.
    void SetProject(MProject* Project);
    TPrjContainer* Container() const { return FContainer; }
    void UpdateCaption();
    void NewTest();
    void SetStitchMode(int Mode);
    void SetLargeStitch(bool Large);
    int StitchWidth() const { return FDrawing->StitchSize(); }
    int StitchHeight() const { return FDrawing->StitchSize(); }
    int SystemsCount() const;

    // ---- The stepping.
    void NextSystem();
    void NextZ();
    // The steps NextZ makes from the registers' state.
    int StepsOfZ() const;
    void ContinueRun();
    // The panel's targets; 0 ignored.
    void ContinueTo();
    void ContinueTo(int S, int Z, int Y);
    void StopRun() { FStopRequested = true; }
    bool StopRequested() const { return FStopRequested; }
    void DrawStep();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // One NextZ of a run loop.
    void RunStroke();
    void RestartWhenFinished();
    // Places itself in the MDI area's viewport and the panel beside it.
    void PlaceWindow();
    void PlacePanel();
    void FrameStateChanged();
    void Activated();
    // Lets the events through once a frame during a run (the first call of a run always), the
    // rows drawn since the last round repainted first, and sets the next frame's work from the time
    // the round took; false when the window went away meanwhile.
    bool PumpEvents();
    // Repaints the rows a run drew since the last round that are in view.
    void FlushRepaint();
    // Ends a run: its last rows repainted.
    void EndRun();

    std::unique_ptr<MGtestEngine> FEngine;
    std::unique_ptr<MGtestDrawing> FDrawing;
    TFormGTControl* FPanel = nullptr;
    QPointer<TPrjContainer> FContainer;
    bool FStopRequested = false;
    bool FClosing = false;
    bool FCreated = false;
    bool FPlaced = false;
    int FRunning = 0;
    std::function<std::int64_t()> FClock;
    // When the run last let the events through; none yet in this run. The work until the next round.
    std::optional<std::int64_t> FLastPump;
    std::int64_t FFrameWork = FrameMs;
    // Board rows drawn during a run and not yet repainted (-1 none).
    int FDirtyTop = -1, FDirtyBottom = -1;
    QPointer<QWidget> FWatched;
};

// Puts the creator of child window 12 into the services of project containers.
void InstallGraphicTest(TPrjServices& Services);
