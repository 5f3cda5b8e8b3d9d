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
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The processor time of the process so far (every thread, user and system), in milliseconds.
double CpuMs() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(self.ru_utime) + ms(self.ru_stime);
}

// The process's peak resident memory so far, in MB.
double PeakMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// A picture of stripes and noise, so that a turn has real cells to move.
void Paint(TBitmap& Picture) {
    std::uint32_t noise = 12345;
    for (int y = 0; y < Picture.Height(); ++y) {
        std::uint8_t* row = Picture.ScanLine(y);
        for (int x = 0; x < Picture.Width(); ++x, row += 3) {
            noise = noise * 1103515245u + 12345u;
            PutCellColor(row, ((x / 16 + y / 16) % 2 ? 0x2080C0u : 0xF0F0F0u) ^ ((noise >> 16) & 7));
        }
    }
}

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

// The same picture as a 24-bit BMP file, for ImageMagick.
void WritePicture(const QString& Name) {
    TBitmap b(250000, 250, pf24bit);
    Paint(b);
    const std::uint32_t stride = std::uint32_t(b.BytesPerLine()), size = stride * 250;
    QFile f(Name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("BM", 2);
    u32(54 + size);
    u32(0);
    u32(54);
    u32(40);
    u32(250000);
    u32(250);
    u16(1);
    u16(24);
    u32(0);
    u32(size);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 249; y >= 0; --y)
        f.write(reinterpret_cast<const char*>(b.ScanLine(y)), stride);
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

// ---- The parent: each case in a child, of this build (0) or of the one before (1).

std::map<std::string, double> RunChild(const QString& Program, const char* Case) {
    QProcess p;
    p.start(Program, {QStringLiteral("--case"), QString::fromLatin1(Case)});
    std::map<std::string, double> out;
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return out;
    const QList<QByteArray> words = p.readAllStandardOutput().simplified().split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        out[words[i].toStdString()] = words[i + 1].toDouble();
    return out;
}

QString Self;

void Case(benchmark::State& state, const char* Name) {
    const QString program = state.range(0) == 0 ? Self : qEnvironmentVariable("KDS_SHAPES_BEFORE");
    if (program.isEmpty() || !QFile::exists(program)) {
        state.SkipWithError("no build before (KDS_SHAPES_BEFORE)");
        return;
    }
    std::map<std::string, std::vector<double>> runs;
    for (auto _ : state) {
        const std::map<std::string, double> r = RunChild(program, Name);
        if (r.empty()) {
            state.SkipWithError("the case failed");
            return;
        }
        for (const auto& [k, v] : r)
            runs[k].push_back(v);
    }
    for (auto& [k, v] : runs) {
        std::sort(v.begin(), v.end());
        state.counters[k] = v[v.size() / 2];
    }
    state.SetLabel(state.range(0) == 0 ? "after" : "before");
}

// convert reads the BMP, turns it and writes it; the whole process is timed, its peak memory beside.
void BM_ConvertRotate270(benchmark::State& state) {
    if (!QFile::exists(QStringLiteral("/usr/bin/convert"))) {
        state.SkipWithError("convert not installed");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bmp")), out = dir.filePath(QStringLiteral("out.bmp"));
    WritePicture(in);
    // The system's policy refuses a picture wider than 16K pixels and spills one above 256 MB to
    // disk: a policy of this folder lets convert hold the picture in memory.
    QFile policy(dir.filePath(QStringLiteral("policy.xml")));
    if (!policy.open(QIODevice::WriteOnly))
        return;
    policy.write("<policymap>\n"
                 "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                 "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
                 "  <policy domain=\"resource\" name=\"width\" value=\"1MP\"/>\n"
                 "  <policy domain=\"resource\" name=\"height\" value=\"1MP\"/>\n"
                 "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                 "</policymap>\n");
    policy.close();
    qputenv("MAGICK_CONFIGURE_PATH", dir.path().toLocal8Bit());
    const QByteArray inName = in.toLocal8Bit(), outName = out.toLocal8Bit();
    std::vector<double> ms, cpu;
    double peak = 0;
    for (auto _ : state) {
        char* args[] = {const_cast<char*>("convert"),           const_cast<char*>(inName.constData()),
                        const_cast<char*>("-rotate"),           const_cast<char*>("270"),
                        const_cast<char*>(outName.constData()), nullptr};
        const auto start = Clock::now();
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawn(&pid, "/usr/bin/convert", nullptr, nullptr, args, environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        ms.push_back(MsSince(start));
        cpu.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
        peak = std::max(peak, double(usage.ru_maxrss) / 1024.0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["ms_turn"] = ms[ms.size() / 2];
    state.counters["cpu_ms_turn"] = cpu[cpu.size() / 2];
    state.counters["peak_MB"] = peak;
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0)
        return RunCase(argv[2]);
    Self = QCoreApplication::applicationFilePath();
    return bench::RunBenchmarks(argc, argv);
}
