#pragma once
// The drawing's tests of a picture operation that runs beside the event loop: a picture of many
// colours, the drawing's cells, the progress window, and a worker held at its start.

#include "tests/app/AppTestSupport.h"

#include "app/board/LGraphicWindow.h"

#include <QApplication>
#include <QProgressDialog>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace boardtest {

// A picture of many colours, none of them the reserved one.
inline TBitmap Gradient(int W, int H) {
    TBitmap b = TBitmap::Unfilled(W, H, pf24bit);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(7 * x + 3 * y);
            p[1] = std::uint8_t(11 * y + x);
            p[2] = std::uint8_t(5 * x * y + 40);
        }
    return b;
}

inline std::vector<TColor> CellsOf(const TGraphicWindow& B) {
    std::vector<TColor> cells;
    for (int y = 0; y < B.ImageHeight(); ++y)
        for (int x = 0; x < B.ImageWidth(); ++x)
            cells.push_back(B.GetCell(x, y));
    return cells;
}

// The picture operation's progress window while it shows.
inline QProgressDialog* PictureProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PictureProgress") && w->isVisible())
            return qobject_cast<QProgressDialog*>(w);
    return nullptr;
}

// Holds every operation's worker, before it makes its picture, until Release (or the scope's end);
// Fail makes it raise that error then instead.
class HeldPictureWork {
public:
    explicit HeldPictureWork(apptest::StationFixture& Station) : FStation(Station) {
        FStation.PictureWork = [this] {
            std::unique_lock<std::mutex> lock(FLock);
            FReached = true;
            ++FReaches;
            FOpened.wait(lock, [this] { return FOpen; });
            if (FFail)
                std::rethrow_exception(FFail);
        };
    }
    ~HeldPictureWork() {
        Release();
        FStation.PictureWork = nullptr;
    }
    HeldPictureWork(const HeldPictureWork&) = delete;
    HeldPictureWork& operator=(const HeldPictureWork&) = delete;

    void Release() {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FOpen = true;
        }
        FOpened.notify_all();
    }
    void Fail(std::exception_ptr Error) { FFail = std::move(Error); }
    bool Reached() {
        const std::lock_guard<std::mutex> lock(FLock);
        return FReached;
    }
    // How many works have reached the worker's start.
    int Reaches() {
        const std::lock_guard<std::mutex> lock(FLock);
        return FReaches;
    }

private:
    apptest::StationFixture& FStation;
    std::mutex FLock;
    std::condition_variable FOpened;
    bool FOpen = false;
    bool FReached = false;
    int FReaches = 0;
    std::exception_ptr FFail;
};

} // namespace boardtest
