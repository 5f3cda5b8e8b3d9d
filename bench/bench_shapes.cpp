// A large picture's shapes, turns and undo, each measured in a process of its own, offscreen:
// - a rectangle and an ellipse dragged over a 2000 x 3000-cell board in a 1600 x 1000-pixel window at
//   zoom 1 and zoom 8, as time per mouse move (the preview moved and repainted; the aim is one frame,
//   16 ms), and the shape drawn at the release;
// - Rotate 90 and Rotate 270 of a whole 250000 x 250 picture in the knit window and the Undo after it,
//   each with its repaint (the aim is below 1 s each), and the process's peak memory beside the
//   picture's 24-bit bytes (the aim is at most four times);
// - ImageMagick's `convert IN.bmp -rotate 270 OUT.bmp` on the same picture as the anchor, its time
//   including the file I/O.
// Each case runs in a child process (this program with --case NAME), so its peak memory is its own.
// With KDS_SHAPES_BEFORE naming the same benchmark built from an earlier version (that version's tree,
// from `git archive COMMIT`, with this file and its line in bench/CMakeLists.txt added), every case
// runs in both, side by side ("before" rows).
#include "app/board/LGraphicWindow.h"
#include "app/board/UknitWindow.h"
#include "app/frame/BusCodes.h"
#include "bench/ChildCases.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace bench;

// ---- The cases, each run in the child process.

// Counts the paint events a window receives.
struct PaintCounter : QObject {
    long Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        Paints += Event->type() == QEvent::Paint;
        return false;
    }
};

// A press, then 200 moves that grow and shrink the shape across the view (every move reaches a new
// cell), each followed by the repaint it asked for, and the release that draws the shape.
void DragCase(int Tool, int Zoom) {
    TGraphicWindow w;
    PaintCounter paints;
    w.installEventFilter(&paints);
    w.resize(1600, 1000);
    TBitmap board(2000, 3000, pf24bit);
    Paint(board);
    w.SetRaster(std::move(board));
    w.SetPAmpFac(Zoom);
    w.SetTool(Tool);
    w.PenColor = 0x0000FF;
    w.BrushColor = 0x00FF00;
    w.show();
    QApplication::processEvents();
    auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
        QMouseEvent e(Type, At, w.mapToGlobal(At), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    };
    const QRect v = w.ViewQRect();
    const QPoint start = v.topLeft() + QPoint(4 * Zoom, 4 * Zoom);
    const QPoint span = v.bottomRight() - start - QPoint(4 * Zoom, 4 * Zoom);
    constexpr int Moves = 200;
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    QPoint at = start;
    paints.Paints = 0;
    const auto begin = Clock::now();
    for (int i = 1; i <= Moves; ++i) {
        // Out to the far corner of the view in 100 moves and back.
        const int k = i <= Moves / 2 ? i : Moves - i + 1;
        at = start + QPoint(span.x() * k / (Moves / 2), span.y() * k / (Moves / 2));
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    const double perMove = MsSince(begin) / Moves;
    // Each move repaints the preview's old and new place: one paint per move shows it is really drawn.
    const double paintsPerMove = double(paints.Paints) / Moves;
    // The release draws the shape of the largest box.
    at = start + span;
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
    const auto drawn = Clock::now();
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    std::printf("ms_per_move %.3f paints_per_move %.2f ms_release %.3f peak_MB %.1f\n", perMove,
                paintsPerMove, MsSince(drawn), PeakMB());
}

// A new 250000 x 250 picture in the knit window, turned whole, then the Undo.
void TurnCase(int Command) {
    TknitWindow w(nullptr);
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    w.NewPicture(250000, 250);
    Paint(w.Raster());
    w.update();
    QApplication::processEvents();
    const double picture = 3.0 * 250000 * 250 / (1024.0 * 1024.0);
    const double before = PeakMB();
    const auto turn = Clock::now();
    const double turnCpu = CpuMs();
    w.SelectionOperation(Command, 0);
    QApplication::processEvents();
    const double turnMs = MsSince(turn), turnCpuMs = CpuMs() - turnCpu;
    const auto undo = Clock::now();
    w.SelectionOperation(bus::CmdUndo, 0);
    QApplication::processEvents();
    const double undoMs = MsSince(undo);
    const double peak = PeakMB();
    std::printf(
        "ms_turn %.1f cpu_ms_turn %.1f ms_undo %.1f peak_MB %.1f picture_MB %.1f peak_per_picture %.2f "
        "peak_before_turn_MB %.1f\n",
        turnMs, turnCpuMs, undoMs, peak, picture, peak / picture, before);
}

int RunCase(const std::string& Name) {
    if (Name == "rect1")
        DragCase(bus::ToolRect, 1);
    else if (Name == "rect8")
        DragCase(bus::ToolRect, 8);
    else if (Name == "ellipse1")
        DragCase(bus::ToolEllipse, 1);
    else if (Name == "ellipse8")
        DragCase(bus::ToolEllipse, 8);
    else if (Name == "turn90")
        TurnCase(bus::CmdRot90);
    else if (Name == "turn270")
        TurnCase(bus::CmdRot270);
    else
        return 2;
    return 0;
}

void Case(benchmark::State& state, const char* Name) {
    ChildCase(state, Name, "KDS_SHAPES_BEFORE");
}

// convert reads the BMP, turns it and writes it; the whole process is timed, its peak memory beside.
void BM_ConvertRotate270(benchmark::State& state) {
    ConvertCase(state, {"-rotate", "270"}, 250000, 250, "_turn");
}

void BM_RectangleDragZoom1(benchmark::State& state) {
    Case(state, "rect1");
}
void BM_RectangleDragZoom8(benchmark::State& state) {
    Case(state, "rect8");
}
void BM_EllipseDragZoom1(benchmark::State& state) {
    Case(state, "ellipse1");
}
void BM_EllipseDragZoom8(benchmark::State& state) {
    Case(state, "ellipse8");
}
void BM_Rotate90AndUndo(benchmark::State& state) {
    Case(state, "turn90");
}
void BM_Rotate270AndUndo(benchmark::State& state) {
    Case(state, "turn270");
}

BENCHMARK(BM_RectangleDragZoom1)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleDragZoom8)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipseDragZoom1)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipseDragZoom8)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90AndUndo)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate270AndUndo)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRotate270)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::ChildCasesMain(argc, argv, RunCase);
}
