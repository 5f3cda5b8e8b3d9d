// What the designer feels of an autosave pass: a project with a 250000 x 250 picture (187.5 MB) and
// one with a 4000 x 4000 picture (48 MB), open in the station, its picture and modules changed, and a
// pass of the desktop autosave run while the event loop turns. A 10 ms timer ticks meanwhile:
// "gap_ms" is the longest time between two of its ticks from the pass's start to its end (the main
// thread's longest stall), "take_ms" the time the pass's start held the main thread, "pass_ms" the
// time until the copy and the list were written.
#include "BenchSupport.h"
#include "StationBench.h"
#include "app/board/LBoardFr.h"
#include "app/desktop/UDeskTopSaver.h"
#include "app/files/UProjectFiles.h"
#include "app/project/UPrjContainer.h"
#include "ui/UApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void AutosavePass(benchmark::State& State, int Width, int Height) {
    bench::TBenchStation bench;
    if (!bench.Start(State))
        return;
    auto files = NewProjectFiles(740, 7, Width, Height);
    files->Picture = TBitmap();
    {
        // A drawing with rows that differ, as a designer's does.
        TBitmap picture(Width, Height, pf24bit);
        for (int y = 0; y < Height; ++y) {
            std::uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < Width * 3; ++x)
                row[x] = std::uint8_t((x / 7 + y * 3) & 0xFF);
        }
        files->Picture = std::move(picture);
    }
    const QString name =
        SaveProjectFiles(bench.Dir.filePath(QStringLiteral("wide_740e7.LST")), *files).HeaderFile;
    files.reset();
    TFormMain& main = bench.Main();
    auto* p = static_cast<TPrjContainer*>(main.OpenProjectFile(name));
    TBoardFormats* board = p ? p->Board() : nullptr;
    if (!board) {
        State.SkipWithError("the project did not open with its drawing");
        return;
    }
    TDeskTopSaver& saver = main.DeskTop();
    // The first pass writes the copy's files where none stood; the timed ones write over them.
    p->SetNeedsAutosave(true);
    main.SaveDeskTop();
    double longest = 0, taken = 0, written = 0;
    std::uint8_t shade = 0;
    for (auto _ : State) {
        ++shade;
        board->Raster().ScanLine(Height / 2)[0] = shade;
        p->Program().Machine.HeaderWord = shade;
        p->SetModified(true);
        p->SetNeedsAutosave(true);
        QElapsedTimer clock, tick;
        double gap = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
            tick.restart();
        });
        timer.start(10);
        clock.start();
        tick.start();
        saver.Save();
        const double take = double(clock.nsecsElapsed()) / 1e6;
        while (saver.Writing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
        written = std::max(written, double(clock.nsecsElapsed()) / 1e6);
        longest = std::max(longest, gap);
        taken = std::max(taken, take);
    }
    State.counters["gap_ms"] = longest;
    State.counters["take_ms"] = taken;
    State.counters["pass_ms"] = written;
}

void BM_AutosavePass250000x250(benchmark::State& State) {
    AutosavePass(State, 250000, 250);
}
BENCHMARK(BM_AutosavePass250000x250)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutosavePass4000x4000(benchmark::State& State) {
    AutosavePass(State, 4000, 4000);
}
BENCHMARK(BM_AutosavePass4000x4000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    SetAppFolder(QStringLiteral(KDS_APP_FOLDER));
    return bench::RunBenchmarksOffscreen<TApplication>(argc, argv);
}
