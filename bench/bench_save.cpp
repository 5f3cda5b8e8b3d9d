// Saves of large pictures, each with the digests its record keeps:
// - a project with a 4000 x 4000 picture (a 48 MB picture file) saved over its own files, in process;
// - prjtool copy of that project over an existing one, whole process, side by side with the prjtool
//   of another build when KDS_PRJTOOL_BEFORE names one (run in turn, the median of each and their
//   ratio: "ms", "ms_before", "ratio");
// - Save Image of a 250000 x 250 picture (62.5 M cells) in the knit window as BMP and as PNG, and a
//   project Save of that picture (the aim is below 1 s each), over the files an earlier save left.
#include "app/board/UknitWindow.h"
#include "app/files/UProjectFiles.h"
#include "bench/BenchSupport.h"
#include "bench/ChildCases.h"
#include "model/Ucommon.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int WideWidth = 250000;
constexpr int WideHeight = 250;

const QTemporaryDir& Folder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_save.XXXXXX"));
    return dir;
}

// A new project with a painted Width x Height picture.
std::unique_ptr<MProjectFiles> Project(int Width, int Height) {
    auto files = NewProjectFiles(740, 7, Width, Height);
    bench::Paint(files->Picture);
    return files;
}

// The 48 MB project, saved once as big_740e7 (the files the benchmarks save over).
const QString& BigProject() {
    static const QString name = [] {
        const QString n = Folder().filePath(QStringLiteral("big_740e7.LST"));
        SaveProjectFiles(n, *Project(4000, 4000));
        return n;
    }();
    return name;
}

void BM_SaveOverExisting48MB(benchmark::State& State) {
    auto files = Project(4000, 4000);
    const QString name = Folder().filePath(QStringLiteral("over_740e7.LST"));
    SaveProjectFiles(name, *files);
    for (auto _ : State)
        SaveProjectFiles(name, *files);
}
BENCHMARK(BM_SaveOverExisting48MB)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// prjtool copy IN OUT over an existing OUT, this build's and the one before's in turn.
void BM_PrjtoolCopyOverExisting48MB(benchmark::State& State) {
#ifdef KDS_PRJTOOL
    const QString before = qEnvironmentVariable("KDS_PRJTOOL_BEFORE");
    const QByteArray in = BigProject().toLocal8Bit();
    const QByteArray out = Folder().filePath(QStringLiteral("copy_740e7.LST")).toLocal8Bit();
    const QByteArray now = QByteArrayLiteral(KDS_PRJTOOL) + " copy " + in + ' ' + out;
    if (std::system(now.constData()) != 0) {
        State.SkipWithError("prjtool failed");
        return;
    }
    for (auto _ : State) {
        const bench::TPairedTimes t = bench::PairedMedians(
            now, before.isEmpty() ? now : before.toLocal8Bit() + " copy " + in + ' ' + out, 7);
        if (t.First < 0 || t.Second < 0) {
            State.SkipWithError("prjtool failed");
            return;
        }
        State.counters["ms"] = t.First;
        if (!before.isEmpty()) {
            State.counters["ms_before"] = t.Second;
            State.counters["ratio"] = t.First / t.Second;
        }
    }
#else
    State.SkipWithError("prjtool not built");
#endif
}
BENCHMARK(BM_PrjtoolCopyOverExisting48MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The knit window with a new painted 250000 x 250 picture.
TknitWindow& WideWindow() {
    static TknitWindow* w = [] {
        auto* window = new TknitWindow(nullptr);
        window->resize(1600, 1000);
        window->show();
        QApplication::processEvents();
        window->NewPicture(WideWidth, WideHeight);
        bench::Paint(window->Raster());
        window->update();
        QApplication::processEvents();
        return window;
    }();
    return *w;
}

// Save Image as the station does it, over the file a first save left, with the repaint after it.
void SaveImage(benchmark::State& State, const QString& Name, int Type) {
    TknitWindow& w = WideWindow();
    const QString file = Folder().filePath(Name);
    w.WritePicture(file, Type);
    QApplication::processEvents();
    for (auto _ : State) {
        w.WritePicture(file, Type);
        QApplication::processEvents();
    }
    State.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}
void BM_SaveImageBmp250000x250(benchmark::State& State) {
    SaveImage(State, QStringLiteral("wide.bmp"), ftBmp);
}
void BM_SaveImagePng250000x250(benchmark::State& State) {
    SaveImage(State, QStringLiteral("wide.png"), ftPng);
}
BENCHMARK(BM_SaveImageBmp250000x250)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveImagePng250000x250)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A project Save of the 250000 x 250 picture over the files a first save left.
void BM_SaveProject250000x250(benchmark::State& State) {
    auto files = Project(WideWidth, WideHeight);
    const QString name = Folder().filePath(QStringLiteral("wide_740e7.LST"));
    SaveProjectFiles(name, *files);
    for (auto _ : State)
        SaveProjectFiles(name, *files);
}
BENCHMARK(BM_SaveProject250000x250)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksOffscreen<QApplication>(argc, argv);
}
