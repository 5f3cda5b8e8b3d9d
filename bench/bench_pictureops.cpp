// The picture operations of the Image menu and the turns on a large picture, each in a process of its
// own, offscreen, in the knit window: a new 250000 x 250 picture (62.5 M cells) painted with stripes
// and noise, then one operation timed with the repaint it asks for (the aim is below 1 s each):
// - the first Rotate 270 after New Image, and a second one after it;
// - Black & White by threshold and by dither, Grey, the colour count, Resize (stretched to
//   125000 x 500) and a repeated paste of a 100 x 50 block over the whole picture;
// with the processor time, the process's peak memory beside the picture's 24-bit bytes, and a digest
// of the pixels after the operation (equal digests before and after a change: the same result).
// ImageMagick's convert does the same on the same picture as a BMP file, whole process, as the anchor:
// -rotate 270, -colorspace Gray, -colorspace Gray -threshold 50%, -sample 125000x500!.
// Each case runs in a child process (this program with --case NAME), so its peak memory is its own.
// With KDS_PICTUREOPS_BEFORE naming the same benchmark built from an earlier version, every case runs
// in both, side by side ("before" rows).
#include "app/board/UknitWindow.h"
#include "app/frame/BusCodes.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QFile>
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
#include <functional>
#include <map>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PictureWidth = 250000;
constexpr int PictureHeight = 250;

double MsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double CpuMs() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(self.ru_utime) + ms(self.ru_stime);
}

double PeakMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Stripes of two colours with noise in the low bits: many colours, as a scanned drawing has.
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

// FNV-1a over the picture's size and the pixel bytes of its rows, 32 bits (exact as a double).
double Digest(const TBitmap& Picture) {
    std::uint32_t h = 2166136261u;
    auto add = [&h](std::uint8_t b) { h = (h ^ b) * 16777619u; };
    for (int v : {Picture.Width(), Picture.Height()})
        for (int k = 0; k < 4; ++k)
            add(std::uint8_t(v >> (8 * k)));
    for (int y = 0; y < Picture.Height(); ++y) {
        const std::uint8_t* row = Picture.ScanLine(y);
        for (std::size_t i = 0; i < 3 * std::size_t(Picture.Width()); ++i)
            add(row[i]);
    }
    return double(h);
}

// One operation on a new painted picture in the knit window, timed with its repaint.
int OperationCase(const std::string& Name) {
    TknitWindow w(nullptr);
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    w.NewPicture(PictureWidth, PictureHeight);
    Paint(w.Raster());
    w.update();
    QApplication::processEvents();
    std::function<void()> operation;
    if (Name == "rotate270") {
        operation = [&] { w.SelectionOperation(bus::CmdRot270, 0); };
    } else if (Name == "rotate270again") {
        w.SelectionOperation(bus::CmdRot270, 0);
        QApplication::processEvents();
        operation = [&] { w.SelectionOperation(bus::CmdRot270, 0); };
    } else if (Name == "bwthreshold") {
        operation = [&] { w.BlackWhite(bus::BlackWhiteThreshold); };
    } else if (Name == "bwdither") {
        operation = [&] { w.BlackWhite(bus::BlackWhiteDither); };
    } else if (Name == "grey") {
        operation = [&] { w.GrayScale(); };
    } else if (Name == "count") {
        operation = [&] { std::fprintf(stderr, "colours %d\n", w.CountColors()); };
    } else if (Name == "resize") {
        operation = [&] { w.StretchImage(PictureWidth / 2, PictureHeight * 2); };
    } else if (Name == "repeatpaste") {
        // A 100 x 50 block lifted from the top-left corner, repeated across and down the picture.
        w.SetSelectionCells({0, 0, 99, 49});
        w.CopyCellsToBuffer(w.PasteBuffer, {0, 0, 99, 49});
        w.PasteBuffer.PosX = 0;
        w.PasteBuffer.PosY = 0;
        w.PasteBuffer.Floating = true;
        w.PasteBuffer.RepeatX = PictureWidth / 100;
        w.PasteBuffer.RepeatY = PictureHeight / 50;
        QApplication::processEvents();
        operation = [&] { w.DropSelection(); };
    } else {
        return 2;
    }
    const double picture = 3.0 * PictureWidth * PictureHeight / (1024.0 * 1024.0);
    const double before = PeakMB();
    const auto start = Clock::now();
    const double cpu = CpuMs();
    operation();
    QApplication::processEvents();
    const double ms = MsSince(start), cpuMs = CpuMs() - cpu;
    const double peak = PeakMB();
    // A turn leaves the picture floating: the digest is of what the designer sees.
    std::printf("ms %.1f cpu_ms %.1f peak_MB %.1f peak_per_picture %.2f peak_before_MB %.1f digest %.0f\n",
                ms, cpuMs, peak, peak / picture, before, Digest(w.PictureWithPaste()));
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

// The median of each figure over the iterations; the spread of the time beside it.
void Case(benchmark::State& state, const char* Name) {
    const QString program = state.range(0) == 0 ? Self : qEnvironmentVariable("KDS_PICTUREOPS_BEFORE");
    if (program.isEmpty() || !QFile::exists(program)) {
        state.SkipWithError("no build before (KDS_PICTUREOPS_BEFORE)");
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
        if (k == "ms") {
            state.counters["ms_min"] = v.front();
            state.counters["ms_max"] = v.back();
        }
    }
    state.SetLabel(state.range(0) == 0 ? "after" : "before");
}

// The picture as a 24-bit BMP file, for convert.
void WritePicture(const QString& Name) {
    TBitmap b(PictureWidth, PictureHeight, pf24bit);
    Paint(b);
    const std::uint32_t stride = std::uint32_t(b.BytesPerLine()), size = stride * PictureHeight;
    QFile f(Name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("BM", 2);
    for (std::uint32_t v :
         {54 + size, 0u, 54u, 40u, std::uint32_t(PictureWidth), std::uint32_t(PictureHeight)})
        u32(v);
    u16(1);
    u16(24);
    for (std::uint32_t v : {0u, size, 2835u, 2835u, 0u, 0u})
        u32(v);
    for (int y = PictureHeight - 1; y >= 0; --y)
        f.write(reinterpret_cast<const char*>(b.ScanLine(y)), stride);
}

// convert reads the BMP, works on it and writes it; the whole process is timed, its peak memory beside.
void ConvertCase(benchmark::State& state, std::vector<const char*> Operation) {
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
    std::vector<char*> args{const_cast<char*>("convert"), const_cast<char*>(inName.constData())};
    for (const char* a : Operation)
        args.push_back(const_cast<char*>(a));
    args.push_back(const_cast<char*>(outName.constData()));
    args.push_back(nullptr);
    std::vector<double> ms, cpu;
    double peak = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawn(&pid, "/usr/bin/convert", nullptr, nullptr, args.data(), environ) != 0 ||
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
    state.counters["ms"] = ms[ms.size() / 2];
    state.counters["ms_min"] = ms.front();
    state.counters["ms_max"] = ms.back();
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["peak_MB"] = peak;
}

void BM_Rotate270First(benchmark::State& state) {
    Case(state, "rotate270");
}
void BM_Rotate270Again(benchmark::State& state) {
    Case(state, "rotate270again");
}
void BM_BlackWhiteThreshold(benchmark::State& state) {
    Case(state, "bwthreshold");
}
void BM_BlackWhiteDither(benchmark::State& state) {
    Case(state, "bwdither");
}
void BM_Grey(benchmark::State& state) {
    Case(state, "grey");
}
void BM_ColourCount(benchmark::State& state) {
    Case(state, "count");
}
void BM_Resize(benchmark::State& state) {
    Case(state, "resize");
}
void BM_RepeatPaste(benchmark::State& state) {
    Case(state, "repeatpaste");
}
void BM_ConvertRotate270(benchmark::State& state) {
    ConvertCase(state, {"-rotate", "270"});
}
void BM_ConvertBlackWhite(benchmark::State& state) {
    ConvertCase(state, {"-colorspace", "Gray", "-threshold", "50%"});
}
void BM_ConvertGrey(benchmark::State& state) {
    ConvertCase(state, {"-colorspace", "Gray"});
}
void BM_ConvertResize(benchmark::State& state) {
    ConvertCase(state, {"-sample", "125000x500!"});
}

#define KDS_OPERATION(Name) BENCHMARK(Name)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)
KDS_OPERATION(BM_Rotate270First);
KDS_OPERATION(BM_Rotate270Again);
KDS_OPERATION(BM_BlackWhiteThreshold);
KDS_OPERATION(BM_BlackWhiteDither);
KDS_OPERATION(BM_Grey);
KDS_OPERATION(BM_ColourCount);
KDS_OPERATION(BM_Resize);
KDS_OPERATION(BM_RepeatPaste);
BENCHMARK(BM_ConvertRotate270)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBlackWhite)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGrey)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertResize)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0)
        return OperationCase(argv[2]);
    Self = QCoreApplication::applicationFilePath();
    return bench::RunBenchmarks(argc, argv);
}
