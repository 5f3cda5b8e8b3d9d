// Docks: arranging 40 tool windows in 8 rows (the arithmetic alone and a real dock), and one step of
// a drag over a form with four docks, which must keep up with the pointer.

#include "bench/BenchSupport.h"

#include "ui/AlignLayout.h"
#include "ui/DockCmn.h"
#include "ui/DockCore.h"
#include "ui/DockTlwn.h"
#include "ui/Docks.h"
#include "ui/UApplication.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

namespace {

// Rows come from (i * 7) % 8; since 7 and 8 share no factor, each run of eight i meets every row
// once, so the 40 bars fall five to a row.
void BM_ArrangeDockBarsArithmetic(benchmark::State& state) {
    // A deque keeps its elements in place when push_back adds more, so the pointers kept in bars
    // stay valid; a vector could move them while growing.
    std::deque<TDockBarSlot> store;
    std::vector<TDockBarSlot*> bars;
    for (int i = 0; i < 40; ++i) {
        TDockBarSlot s;
        s.DockRow = (i * 7) % 8;
        s.DockPos = (i * 37) % 900;
        s.Shown = true;
        s.Width = 60 + (i % 5) * 20;
        s.Height = 26;
        s.Thickness = 22;
        store.push_back(s);
        bars.push_back(&store.back());
    }
    TDockArrangeInput in;
    in.Width = 1200;
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping the unused result of the arrangement.
        benchmark::DoNotOptimize(ArrangeDockBars(bars, in));
    }
}
BENCHMARK(BM_ArrangeDockBarsArithmetic);

// A widget with one dock area per TDockPosition 0 to 3 and a client widget filling the rest; all
// are children of Widget, so they go when it is destroyed.
struct Form {
    std::unique_ptr<QWidget> Widget;
    TDockArea* Docks[4];
    Form() {
        Widget = std::make_unique<QWidget>();
        auto* layout = new AlignLayout(Widget.get());
        for (int i = 0; i < 4; ++i) {
            Docks[i] = new TDockArea(Widget.get(), TDockPosition(i));
            layout->addWidget(Docks[i]);
        }
        auto* client = new QWidget(Widget.get());
        SetAlign(client, TAlign::alClient);
        layout->addWidget(client);
        Widget->setGeometry(0, 0, 1200, 800);
        Widget->show();
    }
    // Size, row and position are set before the window is docked, so it joins the dock with them
    // already in place.
    TDockWindow* Add(TDockArea* Dock, int Row, int Pos, int Length) {
        auto* w = new TDockWindow(Widget.get());
        w->SetClientAreaWidth(Length);
        w->SetClientAreaHeight(22);
        w->SetDockRow(Row);
        w->SetDockPos(Pos);
        w->SetDockedTo(Dock);
        return w;
    }
};

void BM_ArrangeBars40In8Rows(benchmark::State& state) {
    Form form;
    for (int i = 0; i < 40; ++i)
        form.Add(form.Docks[0], i % 8, (i * 37) % 900, 60 + (i % 5) * 20);
    for (auto _ : state)
        form.Docks[0]->ArrangeBars(false);
}
BENCHMARK(BM_ArrangeBars40In8Rows)->Unit(benchmark::kMicrosecond);

void BM_DragMouseMovedStep(benchmark::State& state) {
    TApplication::Services().WorkAreas = [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; };
    Form form;
    TDockWindow* dragged = nullptr;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 6; ++i) {
            // Six windows per dock alternate between rows 0 and 1 at positions 0, 90 up to 450;
            // the first one added, on dock 0, is the one dragged.
            TDockWindow* w = form.Add(form.Docks[d], i % 2, i * 90, 70);
            if (!dragged)
                dragged = w;
        }
    dragged->BeginDrag(-6, 8);
    // Back and forth between the free area, the left dock and the bottom dock.
    const QPoint points[] = {QPoint(600, 400), QPoint(3, 300), QPoint(600, 790), QPoint(900, 20)};
    std::size_t i = 0;
    // i++ % 4 cycles through the four points, so each step moves somewhere new.
    for (auto _ : state)
        dragged->DragMoveTo(points[i++ % 4]);
    dragged->EndDrag(false);
}
BENCHMARK(BM_DragMouseMovedStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksOffscreen<QApplication>(argc, argv);
}
