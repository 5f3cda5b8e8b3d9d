// The graphic test over a 1000-row program on a 740 e7 (4 systems) with a working width of 1999
// needles (2000 needles), carriers 1 and 2 crossing the bed in systems 1 and 2 of every row, in an
// offscreen window: NextSystem (one step, its drawing and the repaint of the lines written) and
// NextZ (one row: four systems simulated and drawn), mean and worst over 1000 rows, in the Normal,
// YC and Jaquard colour drawings and the stitch drawing; ContinueRun over the 1000 rows; and the
// largest the board grows to in memory. The aim is a whole NextZ under 20 ms. The worst call is also
// given in the thread's CPU time, which the waits of a loaded machine leave out. Then a long run of
// 880,000 steps in the window beside the same without a window, as the shell's gtest verb draws it
// (BM_LongRun): the aim is the window within 1.2 times the shell's time.
#include "app/fabric/LBoardSh.h"
#include "app/fabric/UGtestDraw.h"
#include "app/testwindows/UGTCtrl.h"
#include "app/testwindows/UGtestWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CrossingRows.h"
#include "model/UProject.h"
#include "platform/AppFolder.h"
#include "tests/support/ProjectScript.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int Rows = 1000;

// The CPU time of this thread in milliseconds: on a loaded machine the wall time of a call also
// holds the time the thread waited for a processor.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The 1000 rows over a bed of Needles needles (a working width one less), knitted Repeats times over
// (the S line's counter).
std::unique_ptr<MMemoryProject> Program(int Repeats = 1, int Needles = 2000) {
    auto p = kdstest::BuildProject(QStringLiteral("machine 740 7\nC area=1..%1 L1=-10,-20 R1=10,20\n"
                                                  "picture %2x20\nS1 Z=1+999 D%3\n")
                                       .arg(Needles)
                                       .arg(Needles - 1)
                                       .arg(Repeats));
    kdsbench::AddCrossingRows(*p, Rows, [](MUnvZ&) {});
    return p;
}

struct Fixture {
    QTemporaryDir Folder;
    std::unique_ptr<MMemoryProject> Project = Program();
    TGTWindow Window;
    Fixture(int View, int Style) {
        SetAppFolder(Folder.path() + QLatin1Char('/'));
        Window.resize(1200, 800);
        Window.show();
        Window.SetProject(Project.get());
        Window.NewTest();
        Window.SetStitchMode(View);
        Window.Engine().Style = Style;
        QApplication::processEvents();
    }
};

// Times Op until the run has made Rows rows (restarting it when it ends); mean and worst per call.
template <typename F>
void TimeCalls(benchmark::State& State, int View, int Style, F Op) {
    Fixture f(View, Style);
    double worst = 0, total = 0, worstCpu = 0;
    std::int64_t calls = 0;
    std::size_t most = 0;
    for (auto _ : State) {
        QElapsedTimer t;
        t.start();
        const double cpu = ThreadCpuMs();
        Op(f.Window);
        QApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worstCpu = std::max(worstCpu, ThreadCpuMs() - cpu);
        worst = std::max(worst, ms);
        total += ms;
        ++calls;
        most = std::max(most, f.Window.Drawing().MemoryBytes());
    }
    State.counters["mean_ms"] = total / double(std::max<std::int64_t>(calls, 1));
    State.counters["worst_ms"] = worst;
    State.counters["worst_cpu_ms"] = worstCpu;
    State.counters["board_mb"] = double(most) / 1048576.0;
}

void BM_NextSystem(benchmark::State& State) {
    TimeCalls(State, int(State.range(0)), int(State.range(1)), [](TGTWindow& W) { W.NextSystem(); });
}

void BM_NextZ(benchmark::State& State) {
    TimeCalls(State, int(State.range(0)), int(State.range(1)), [](TGTWindow& W) { W.NextZ(); });
}

// The whole program with the events let through after every row, as the Continue button runs it.
void BM_ContinueRun(benchmark::State& State) {
    Fixture f(int(State.range(0)), int(State.range(1)));
    std::size_t most = 0;
    for (auto _ : State) {
        State.PauseTiming();
        f.Window.NewTest();
        State.ResumeTiming();
        f.Window.ContinueRun();
        most = std::max(most, f.Window.Drawing().MemoryBytes());
    }
    State.counters["board_mb"] = double(most) / 1048576.0;
}

void Styles(benchmark::internal::Benchmark* B) {
    B->ArgNames({"view", "style"});
    for (int style : {gsNormal, gsYC, gsJaquard})
        B->Args({gvColor, style});
    B->Args({gvStitch, gsNormal});
}

// The long run, as long as a designer's program that takes the shell some 3 seconds: the 1000 rows
// on a bed of 60 needles knitted 220 times over (880,000 steps) to the end, (road 0) as the shell's
// gtest verb runs it, every step drawn into a board of its own without a window, and in the window
// (1200 x 800, the station's look) through the panel's Continue button: (road 1) with a round of
// events after every 16 ms of work whatever the round costs, as the window ran before, and (road 2)
// as it runs now, the frame also at least WorkPerRound times the last round. A window road runs the
// window and the shell's road in turn, five times each, and gives the medians of their wall and CPU
// times (the process's, its painting threads included) and the window's as a multiple of the
// shell's, so that both see the same load; the rounds of events and their mean time are counted.
// Road 2 checks that its board ends byte for byte as road 1's.
constexpr int LongNeedles = 60;
constexpr int LongRepeats = 220;
constexpr int LongPairs = 5;

struct TRunTimes {
    double WallMs = 0, CpuMs = 0;
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F>
TRunTimes Timed(F Run) {
    QElapsedTimer t;
    t.start();
    const double cpu = ProcessCpuMs();
    Run();
    return {double(t.nsecsElapsed()) / 1e6, ProcessCpuMs() - cpu};
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

TRunTimes ShellRun(MMemoryProject& Project, int View, int Style, std::int64_t& Steps) {
    return Timed([&] {
        // As lsttool gtest: the engine and a board of 60 lines, every step drawn.
        MGtestEngine engine;
        engine.Style = Style;
        engine.View = View;
        engine.SetProject(&Project);
        engine.ResetTest();
        TBoardSheet board;
        MGtestDrawing drawing(board, engine);
        drawing.AreaLines = 60;
        drawing.NewBoard(MGtestDrawing::NewBoardColumns, 60);
        drawing.BuildStitchGlyphs();
        Steps = 0;
        while (!engine.Sequencer.Regs.Finished) {
            engine.StepTest();
            drawing.DrawStep();
            ++Steps;
        }
    });
}

struct TWindowRun {
    TRunTimes Times;
    std::int64_t Rounds = 0;
    double RoundsMs = 0;
    bool Finished = false;
    QByteArray Board;
};

TWindowRun WindowRun(MMemoryProject& Project, int View, int Style, bool OldPacing) {
    TGTWindow w;
    w.resize(1200, 800);
    w.show();
    w.SetProject(&Project);
    w.NewTest();
    w.SetStitchMode(View);
    w.Engine().Style = Style;
    if (OldPacing)
        w.WorkPerRound = 0;
    QApplication::processEvents();
    // The rounds of events: a zero timer fires in each, and a round lasts from the clock's reading
    // before it to the one after.
    TWindowRun run;
    bool inRound = false;
    std::int64_t lastReading = 0;
    QElapsedTimer clock;
    clock.start();
    w.SetClock([&] {
        const std::int64_t ns = clock.nsecsElapsed();
        if (inRound)
            run.RoundsMs += double(ns - lastReading) / 1e6;
        inRound = false;
        lastReading = ns;
        return ns / 1000000;
    });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!inRound)
            ++run.Rounds;
        inRound = true;
    });
    tick.start();
    run.Times = Timed([&] { w.Panel().BtnContinueClick(); });
    tick.stop();
    run.Finished = w.Engine().Sequencer.Regs.Finished;
    const TBitmap& r = w.Raster();
    run.Board = QByteArray(reinterpret_cast<const char*>(r.Bits()), qsizetype(r.ImageSize()));
    return run;
}

void BM_LongRun(benchmark::State& State) {
    static QByteArray oldBoard; // road 1's board
    const int road = int(State.range(0)), view = int(State.range(1)), style = int(State.range(2));
    QTemporaryDir folder;
    SetAppFolder(folder.path() + QLatin1Char('/'));
    // The window looks as in the station (another style paints its scroll bars at another cost).
    ApplyStationLook();
    const auto project = Program(LongRepeats, LongNeedles);
    std::int64_t steps = 0;
    for (auto _ : State) {
        if (road == 0) {
            const TRunTimes shell = ShellRun(*project, view, style, steps);
            State.counters["shell_ms"] = shell.WallMs;
            State.counters["shell_cpu_ms"] = shell.CpuMs;
            continue;
        }
        std::vector<double> windowWall, windowCpu, shellWall, shellCpu, rounds, roundMs;
        for (int i = 0; i < LongPairs; ++i) {
            const TWindowRun w = WindowRun(*project, view, style, road == 1);
            if (!w.Finished) {
                State.SkipWithError("the run did not finish");
                return;
            }
            if (road == 1) {
                oldBoard = w.Board;
            } else if (!oldBoard.isEmpty() && w.Board != oldBoard) {
                State.SkipWithError("the board differs from road 1's");
                return;
            }
            windowWall.push_back(w.Times.WallMs);
            windowCpu.push_back(w.Times.CpuMs);
            rounds.push_back(double(w.Rounds));
            roundMs.push_back(w.RoundsMs / double(std::max<std::int64_t>(w.Rounds, 1)));
            const TRunTimes shell = ShellRun(*project, view, style, steps);
            shellWall.push_back(shell.WallMs);
            shellCpu.push_back(shell.CpuMs);
        }
        State.counters["window_ms"] = Median(windowWall);
        State.counters["shell_ms"] = Median(shellWall);
        State.counters["window_per_shell"] = Median(windowWall) / Median(shellWall);
        State.counters["window_cpu_ms"] = Median(windowCpu);
        State.counters["shell_cpu_ms"] = Median(shellCpu);
        State.counters["cpu_window_per_shell"] = Median(windowCpu) / Median(shellCpu);
        State.counters["rounds"] = Median(rounds);
        State.counters["round_ms"] = Median(roundMs);
    }
    State.counters["steps"] = double(steps);
}

BENCHMARK(BM_NextSystem)->Apply(Styles)->Iterations(4 * Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextZ)->Apply(Styles)->Iterations(Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContinueRun)->Apply(Styles)->Iterations(1)->Unit(benchmark::kMillisecond);

// Last: it gives the application the station's look.
BENCHMARK(BM_LongRun)
    ->ArgNames({"road", "view", "style"})
    ->Args({0, gvColor, gsNormal})
    ->Args({1, gvColor, gsNormal})
    ->Args({2, gvColor, gsNormal})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// On the offscreen platform unless QT_QPA_PLATFORM names another (the long run under an X server,
// as the station shows it).
int main(int argc, char** argv) {
    return bench::RunBenchmarksOffscreen<QApplication>(argc, argv);
}
