#pragma once
// What the benchmarks that run each case in a process of their own share: the clocks and the peak
// memory a case reports, the painted test picture and its BMP file, the parent that runs a case in a
// child of this build or of the build before and keeps the medians, ImageMagick's convert as the
// anchor, and the main function that is parent or child.

#include "app/fabric/LBoardSh.h"
#include "bench/BenchSupport.h"
#include "imaging/Bitmap.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The processor time of the process so far (every thread, user and system), in milliseconds.
inline double CpuMs() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(self.ru_utime) + ms(self.ru_stime);
}

// The process's peak resident memory so far, in MB.
inline double PeakMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Stripes of two colours with noise in the low bits: many colours, as a scanned drawing has, and real
// cells for a turn to move.
inline void Paint(TBitmap& Picture) {
    std::uint32_t noise = 12345;
    for (int y = 0; y < Picture.Height(); ++y) {
        std::uint8_t* row = Picture.ScanLine(y);
        for (int x = 0; x < Picture.Width(); ++x, row += 3) {
            noise = noise * 1103515245u + 12345u;
            PutCellColor(row, ((x / 16 + y / 16) % 2 ? 0x2080C0u : 0xF0F0F0u) ^ ((noise >> 16) & 7));
        }
    }
}

// A painted Width x Height picture as a 24-bit BMP file, for convert.
inline void WritePicture(const QString& Name, int Width, int Height) {
    TBitmap b(Width, Height, pf24bit);
    Paint(b);
    const std::uint32_t stride = std::uint32_t(b.BytesPerLine()), size = stride * std::uint32_t(Height);
    QFile f(Name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("BM", 2);
    for (std::uint32_t v : {54 + size, 0u, 54u, 40u, std::uint32_t(Width), std::uint32_t(Height)})
        u32(v);
    u16(1);
    u16(24);
    for (std::uint32_t v : {0u, size, 2835u, 2835u, 0u, 0u})
        u32(v);
    for (int y = Height - 1; y >= 0; --y)
        f.write(reinterpret_cast<const char*>(b.ScanLine(y)), stride);
}

// ---- The parent: each case in a child, of this build (0) or of the one before (1).

// This program, as the parent found it.
inline QString Self;

// The figures a child printed as "name value" pairs; none when it failed or ran over 10 minutes.
inline std::map<std::string, double> RunChild(const QString& Program, const char* Case) {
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

// Runs the case Name in a child once per iteration, in this build or in the one the environment
// variable Before names (state.range(0) 1), and counts the median of each figure over the
// iterations; with Spread naming a figure, its least and greatest beside it (Spread_min, Spread_max).
inline void ChildCase(benchmark::State& state, const char* Name, const char* Before,
                      const char* Spread = nullptr) {
    const QString program = state.range(0) == 0 ? Self : qEnvironmentVariable(Before);
    if (program.isEmpty() || !QFile::exists(program)) {
        state.SkipWithError(("no build before (" + std::string(Before) + ")").c_str());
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
        if (Spread && k == Spread) {
            state.counters[k + "_min"] = v.front();
            state.counters[k + "_max"] = v.back();
        }
    }
    state.SetLabel(state.range(0) == 0 ? "after" : "before");
}

// convert reads the painted Width x Height picture as BMP, works on it (Operation) and writes it; the
// whole process is timed, its peak memory beside. The counters are ms, cpu_ms (each with Suffix) and
// peak_MB, the least and greatest time beside the median when Spread.
inline void ConvertCase(benchmark::State& state, const std::vector<const char*>& Operation, int Width,
                        int Height, const std::string& Suffix = {}, bool Spread = false) {
    if (!QFile::exists(QStringLiteral("/usr/bin/convert"))) {
        state.SkipWithError("convert not installed");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bmp")), out = dir.filePath(QStringLiteral("out.bmp"));
    WritePicture(in, Width, Height);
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
    state.counters["ms" + Suffix] = ms[ms.size() / 2];
    if (Spread) {
        state.counters["ms" + Suffix + "_min"] = ms.front();
        state.counters["ms" + Suffix + "_max"] = ms.back();
    }
    state.counters["cpu_ms" + Suffix] = cpu[cpu.size() / 2];
    state.counters["peak_MB"] = peak;
}

// The main function, offscreen: with "--case NAME" the child, which runs the case through RunCase
// (0 when done, 2 for a name it does not know); otherwise the parent, which runs the benchmarks.
inline int ChildCasesMain(int argc, char** argv, int (*RunCase)(const std::string& Name)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0)
        return RunCase(argv[2]);
    Self = QCoreApplication::applicationFilePath();
    return RunBenchmarks(argc, argv);
}

} // namespace bench
