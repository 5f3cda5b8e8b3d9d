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
#include "bench/ChildCases.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace bench;

constexpr int PictureWidth = 250000;
constexpr int PictureHeight = 250;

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

// The median of each figure over the iterations; the spread of the time beside it.
void Case(benchmark::State& state, const char* Name) {
    ChildCase(state, Name, "KDS_PICTUREOPS_BEFORE", "ms");
}

// convert reads the BMP, works on it and writes it; the whole process is timed, its peak memory beside.
void Convert(benchmark::State& state, const std::vector<const char*>& Operation) {
    bench::ConvertCase(state, Operation, PictureWidth, PictureHeight, {}, true);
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
    Convert(state, {"-rotate", "270"});
}
void BM_ConvertBlackWhite(benchmark::State& state) {
    Convert(state, {"-colorspace", "Gray", "-threshold", "50%"});
}
void BM_ConvertGrey(benchmark::State& state) {
    Convert(state, {"-colorspace", "Gray"});
}
void BM_ConvertResize(benchmark::State& state) {
    Convert(state, {"-sample", "125000x500!"});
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
    return bench::ChildCasesMain(argc, argv, OperationCase);
}
