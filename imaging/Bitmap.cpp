#include "imaging/Bitmap.h"

#include "imaging/ImgUtils.h"
#include "platform/HugePages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// While an operation's TPixelMemoryReuse lives, the last large pixel buffer freed, kept for the next
// one asked for of its size. An allocation that cannot take it releases it first, so that the
// process never holds more than it held before the buffer was freed.
struct TSpareBuffer {
    std::mutex Lock;
    int Scopes = 0;
    void* Data = nullptr;
    std::size_t Bytes = 0;
};

// Never destroyed: a picture freed while the process ends still finds it.
TSpareBuffer& Spare() {
    static TSpareBuffer* spare = new TSpareBuffer;
    return *spare;
}

// Takes the kept buffer out, for the caller to free.
void* TakeSpare(TSpareBuffer& Spare) {
    Spare.Bytes = 0;
    return std::exchange(Spare.Data, nullptr);
}

} // namespace

TPixelMemoryReuse::TPixelMemoryReuse() {
    const std::lock_guard<std::mutex> hold(Spare().Lock);
    ++Spare().Scopes;
}

TPixelMemoryReuse::~TPixelMemoryReuse() {
    void* old = nullptr;
    {
        const std::lock_guard<std::mutex> hold(Spare().Lock);
        if (--Spare().Scopes == 0)
            old = TakeSpare(Spare());
    }
    ::operator delete(old);
}

void* AllocatePixelMemory(std::size_t bytes) {
    if (bytes >= HugePages::MinBytes) {
        TSpareBuffer& spare = Spare();
        void* old = nullptr;
        {
            const std::lock_guard<std::mutex> hold(spare.Lock);
            // A buffer of the same size, or up to an eighth larger.
            if (spare.Data && spare.Bytes >= bytes && spare.Bytes - bytes <= bytes / 8)
                return TakeSpare(spare);
            old = TakeSpare(spare);
        }
        ::operator delete(old);
    }
    void* p = ::operator new(bytes);
    HugePages::Advise(p, bytes);
    return p;
}

void FreePixelMemory(void* p, std::size_t bytes) noexcept {
    if (p && bytes >= HugePages::MinBytes) {
        TSpareBuffer& spare = Spare();
        void* old = nullptr;
        {
            const std::lock_guard<std::mutex> hold(spare.Lock);
            if (spare.Scopes > 0) {
                old = std::exchange(spare.Data, p);
                spare.Bytes = bytes;
                p = nullptr;
            }
        }
        ::operator delete(old);
    }
    ::operator delete(p);
}

namespace {

int PaletteLength(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return 2;
    case pf4bit:
        return 16;
    case pf8bit:
        return 256;
    default:
        return 0;
    }
}

// The pixels of a row of another format as 24-bit pixels, as ReadPixel reads them: indexed rows
// through a table of their palette's colours (an index past the palette is black), whole bytes of a
// 1-bit row eight pixels at a time.
class TRowTo24 {
public:
    TRowTo24(TPixelFormat From, const std::vector<TBGRColor>& Palette) : FFrom(From), FPalette(Palette) {
        if (From != pf1bit && From != pf4bit && From != pf8bit)
            return;
        for (std::size_t i = 0; i < 256; ++i)
            FColours[i] = i < Palette.size() ? Palette[i] : TBGRColor{};
        if (From == pf1bit)
            for (int v = 0; v < 256; ++v)
                for (int bit = 0; bit < 8; ++bit)
                    std::memcpy(FEight[v] + 3 * bit, &FColours[(v >> (7 - bit)) & 1], 3);
    }

    void operator()(const std::uint8_t* Src, std::uint8_t* Dst, int Width) const {
        switch (FFrom) {
        case pf1bit: {
            const int whole = Width / 8;
            for (int i = 0; i < whole; ++i)
                std::memcpy(Dst + 24 * std::size_t(i), FEight[Src[i]], 24);
            if (const int rest = Width % 8)
                std::memcpy(Dst + 24 * std::size_t(whole), FEight[Src[whole]], 3 * std::size_t(rest));
            return;
        }
        case pf4bit:
            for (int x = 0; x < Width; ++x, Dst += 3)
                std::memcpy(Dst, &FColours[(x & 1) ? (Src[x >> 1] & 0x0F) : (Src[x >> 1] >> 4)], 3);
            return;
        case pf8bit:
            for (int x = 0; x < Width; ++x, Dst += 3)
                std::memcpy(Dst, &FColours[Src[x]], 3);
            return;
        default:
            for (int x = 0; x < Width; ++x)
                WritePixel(Dst, x, pf24bit, FPalette, ReadPixel(Src, x, FFrom, FPalette));
            return;
        }
    }

private:
    TPixelFormat FFrom;
    const std::vector<TBGRColor>& FPalette;
    TBGRColor FColours[256];
    std::uint8_t FEight[256][24] = {};
};

} // namespace

int NearestPaletteIndex(const TBGRColor* table, int count, TBGRColor color) {
    int best = 0;
    int bestDistance = 1000;
    for (int i = 0; i < count; ++i) {
        const int d = std::abs(int(table[i].b) - color.b) + std::abs(int(table[i].g) - color.g) +
                      std::abs(int(table[i].r) - color.r);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

TBGRColor ReadPixel(const std::uint8_t* row, int x, TPixelFormat format,
                    const std::vector<TBGRColor>& palette) {
    auto fromPalette = [&](int index) {
        return index < int(palette.size()) ? palette[std::size_t(index)] : TBGRColor{};
    };
    switch (format) {
    case pf1bit:
        return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1);
    case pf4bit:
        return fromPalette((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
    case pf8bit:
        return fromPalette(row[x]);
    case pf15bit: {
        const unsigned v = unsigned(row[2 * x]) | (unsigned(row[2 * x + 1]) << 8);
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return TBGRColor{std::uint8_t((b << 3) | (b >> 2)), std::uint8_t((g << 3) | (g >> 2)),
                         std::uint8_t((r << 3) | (r >> 2))};
    }
    case pf16bit: {
        const unsigned v = unsigned(row[2 * x]) | (unsigned(row[2 * x + 1]) << 8);
        const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return TBGRColor{std::uint8_t((b << 3) | (b >> 2)), std::uint8_t((g << 2) | (g >> 4)),
                         std::uint8_t((r << 3) | (r >> 2))};
    }
    case pf24bit:
        return TBGRColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case pfDevice:
    case pf32bit:
        return TBGRColor{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    }
    return {};
}

void WritePixel(std::uint8_t* row, int x, TPixelFormat format, const std::vector<TBGRColor>& palette,
                TBGRColor color) {
    switch (format) {
    case pf1bit: {
        const int i = NearestPaletteIndex(palette.data(), int(palette.size()), color);
        const std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = i ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        return;
    }
    case pf4bit: {
        const int i = NearestPaletteIndex(palette.data(), int(palette.size()), color) & 0x0F;
        std::uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? std::uint8_t((byte & 0xF0) | i) : std::uint8_t((byte & 0x0F) | (i << 4));
        return;
    }
    case pf8bit:
        row[x] = std::uint8_t(NearestPaletteIndex(palette.data(), int(palette.size()), color));
        return;
    case pf15bit: {
        const unsigned v =
            ((unsigned(color.r) >> 3) << 10) | ((unsigned(color.g) >> 3) << 5) | (color.b >> 3);
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
        return;
    }
    case pf16bit: {
        const unsigned v =
            ((unsigned(color.r) >> 3) << 11) | ((unsigned(color.g) >> 2) << 5) | (color.b >> 3);
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
        return;
    }
    case pf24bit:
        row[3 * x] = color.b;
        row[3 * x + 1] = color.g;
        row[3 * x + 2] = color.r;
        return;
    case pfDevice:
    case pf32bit:
        row[4 * x] = color.b;
        row[4 * x + 1] = color.g;
        row[4 * x + 2] = color.r;
        row[4 * x + 3] = 0;
        return;
    }
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    FPixelFormat = format;
    FPalette = DefaultPalette(format);
    Reallocate(width, height, format, false);
}

TBitmap TBitmap::Unfilled(int width, int height, TPixelFormat format) {
    TBitmap bmp;
    bmp.FPixelFormat = format;
    bmp.FPalette = DefaultPalette(format);
    bmp.Reallocate(width, height, format, false, false);
    return bmp;
}

TBitmap::TBitmap(const TBitmap& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FPixelFormat(other.FPixelFormat),
      FBytesPerLine(other.FBytesPerLine), FBits(other.FBits), FPalette(other.FPalette) {}

TBitmap::TBitmap(TBitmap&& other) noexcept {
    *this = std::move(other);
}

TBitmap::~TBitmap() {
    HandOverPixels();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this != &other) {
        HandOverPixels();
        FWidth = std::exchange(other.FWidth, 0);
        FHeight = std::exchange(other.FHeight, 0);
        FPixelFormat = std::exchange(other.FPixelFormat, pfDevice);
        FBytesPerLine = std::exchange(other.FBytesPerLine, 0);
        FBits = std::move(other.FBits);
        FPalette = std::move(other.FPalette);
        // The snapshots reading the buffer follow it.
        FWatches = std::move(other.FWatches);
        other.FBits.clear();
        other.FPalette.clear();
        other.FWatches.clear();
    }
    return *this;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        // The copy would reuse the buffer in place.
        HandOverPixels();
        FWidth = other.FWidth;
        FHeight = other.FHeight;
        FPixelFormat = other.FPixelFormat;
        FBytesPerLine = other.FBytesPerLine;
        FBits = other.FBits;
        FPalette = other.FPalette;
    }
    return *this;
}

int TBitmap::StoredBits(TPixelFormat format) {
    // The device format is kept as 32 bits.
    const int bits = PixelFormatBits(format);
    return bits ? bits : 32;
}

int TBitmap::BitsPerPixel() const {
    return StoredBits(FPixelFormat);
}

std::vector<TBGRColor> TBitmap::DefaultPalette(TPixelFormat format) {
    std::vector<TBGRColor> p;
    switch (format) {
    case pf1bit:
        p = {TBGRColor{0, 0, 0}, TBGRColor{255, 255, 255}};
        break;
    case pf4bit: {
        // The sixteen colours of the classic display adapter (blue, green, red).
        static const std::uint8_t vga[16][3] = {
            {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
            {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
            {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
        for (const auto& c : vga)
            p.push_back(TBGRColor{c[0], c[1], c[2]});
        break;
    }
    case pf8bit:
        // A 6 x 6 x 6 colour cube followed by 40 greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(TBGRColor{std::uint8_t(b * 51), std::uint8_t(g * 51), std::uint8_t(r * 51)});
        for (int i = 0; i < 40; ++i) {
            const auto v = std::uint8_t((i * 255 + 19) / 39);
            p.push_back(TBGRColor{v, v, v});
        }
        break;
    default:
        break;
    }
    return p;
}

void TBitmap::Reallocate(int width, int height, TPixelFormat format, bool keepPixels, bool fill) {
    if (width < 0 || height < 0)
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap size"));
    const int bits = StoredBits(format);
    const std::int64_t rowBits = std::int64_t(width) * bits;
    const std::int64_t bytesPerLine = ((rowBits + 31) / 32) * 4;
    // The row length is checked first: a long row times many rows would not fit in 64 bits.
    if (bytesPerLine > INT32_MAX ||
        (height > 0 && std::uint64_t(bytesPerLine) > MaxImageSize / std::uint64_t(height)))
        throw EInvalidGraphic(QStringLiteral("Bitmap too large"));
    const std::int64_t total = bytesPerLine * height;

    // A conversion of the whole picture to 24 bits writes every pixel: only the padding needs its zeros.
    const bool converting = keepPixels && !FBits.empty() && total > 0 && format != FPixelFormat;
    if (converting && format == pf24bit && width == FWidth && height == FHeight)
        fill = false;
    TPixelBuffer bits2(static_cast<std::size_t>(total));
    if (fill) {
        if (total > 0)
            std::memset(bits2.data(), 0, bits2.size());
    } else {
        // The bytes past the pixels' last whole byte start at zero: a reader writes pixels, not padding.
        const std::size_t used = std::size_t(rowBits / 8);
        if (used < std::size_t(bytesPerLine))
            for (std::int64_t y = 0; y < height; ++y)
                std::fill(bits2.begin() + std::ptrdiff_t(y * bytesPerLine + std::int64_t(used)),
                          bits2.begin() + std::ptrdiff_t((y + 1) * bytesPerLine), std::uint8_t(0));
    }
    if (keepPixels && !FBits.empty() && total > 0) {
        const int w = std::min(width, FWidth);
        const int h = std::min(height, FHeight);
        std::vector<TBGRColor> newPalette = format == FPixelFormat ? FPalette : DefaultPalette(format);
        if (format == FPixelFormat) {
            const std::size_t rowBytes = std::size_t((std::int64_t(w) * bits + 7) / 8);
            for (int y = 0; y < h; ++y) {
                std::uint8_t* dst = bits2.data() + std::size_t(y) * std::size_t(bytesPerLine);
                const std::uint8_t* src = FBits.data() + std::size_t(y) * std::size_t(FBytesPerLine);
                std::memcpy(dst, src, rowBytes);
                // A partial last byte keeps only the pixels inside the new width.
                const int spare = int(rowBytes * 8 - std::size_t(w) * std::size_t(bits));
                if (spare > 0 && rowBytes > 0)
                    dst[rowBytes - 1] &= std::uint8_t(0xFF << spare);
            }
        } else if (format == pf24bit) {
            const TRowTo24 convert(FPixelFormat, FPalette);
            for (int y = 0; y < h; ++y)
                convert(FBits.data() + std::size_t(y) * std::size_t(FBytesPerLine),
                        bits2.data() + std::size_t(y) * std::size_t(bytesPerLine), w);
        } else {
            for (int y = 0; y < h; ++y) {
                std::uint8_t* dst = bits2.data() + std::size_t(y) * std::size_t(bytesPerLine);
                const std::uint8_t* src = FBits.data() + std::size_t(y) * std::size_t(FBytesPerLine);
                for (int x = 0; x < w; ++x)
                    WritePixel(dst, x, format, newPalette, ReadPixel(src, x, FPixelFormat, FPalette));
            }
        }
        FPalette = std::move(newPalette);
    } else if (format != FPixelFormat || int(FPalette.size()) != PaletteLength(format)) {
        FPalette = DefaultPalette(format);
    }
    HandOverPixels();
    FBits = std::move(bits2);
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
    FBytesPerLine = int(bytesPerLine);
}

void TBitmap::SetWidth(int width) {
    SetSize(width, FHeight);
}

void TBitmap::SetHeight(int height) {
    SetSize(FWidth, height);
}

void TBitmap::SetSize(int width, int height) {
    if (width == FWidth && height == FHeight)
        return;
    Reallocate(width, height, FPixelFormat, true);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == FPixelFormat)
        return;
    Reallocate(FWidth, FHeight, format, true);
    Changed();
}

void TBitmap::SetPalette(const std::vector<TBGRColor>& palette) {
    const int length = PaletteLength(FPixelFormat);
    if (length == 0)
        return;
    FPalette = palette;
    FPalette.resize(std::size_t(length));
    Changed();
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= FHeight || FWidth == 0)
        throw EInvalidGraphic(QStringLiteral("Scan line index out of range"));
    return FBits.data() + std::size_t(y) * std::size_t(FBytesPerLine);
}

std::uint8_t* TBitmap::ScanLine(int y) {
    const std::uint8_t* row = std::as_const(*this).ScanLine(y);
    BeforeWrite(y, y);
    return const_cast<std::uint8_t*>(row);
}

std::uint8_t* TBitmap::Bits() {
    BeforeWrite(0, FHeight - 1);
    return FBits.data();
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source != this)
        *this = source;
    Changed();
}

void TBitmap::Clear() {
    BeforeWrite(0, FHeight - 1);
    std::fill(FBits.begin(), FBits.end(), std::uint8_t(0));
}

void TBitmap::SetModified(bool value) {
    if (value)
        Changed();
    else
        FModified = false;
}

void TBitmap::Changed() {
    FModified = true;
    if (OnChange)
        OnChange(this);
}

namespace {

QList<QRgb> ColorTableOf(const std::vector<TBGRColor>& palette) {
    QList<QRgb> table;
    table.reserve(qsizetype(palette.size()));
    for (const TBGRColor& c : palette)
        table.push_back(qRgb(c.r, c.g, c.b));
    return table;
}

QImage::Format QtFormatOf(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    case pfDevice:
    case pf32bit:
        return QImage::Format_RGB32;
    case pf4bit:
        break;
    }
    return QImage::Format_Invalid;
}

} // namespace

QImage TBitmap::WrapQImage() {
    const QImage::Format f = QtFormatOf(FPixelFormat);
    if (Empty() || f == QImage::Format_Invalid)
        return QImage();
    QImage image(Bits(), FWidth, FHeight, FBytesPerLine, f);
    if (!FPalette.empty())
        image.setColorTable(ColorTableOf(FPalette));
    return image;
}

QImage TBitmap::ToQImage() const {
    if (Empty())
        return QImage();
    if (FPixelFormat == pf4bit) {
        QImage image(FWidth, FHeight, QImage::Format_Indexed8);
        image.setColorTable(ColorTableOf(FPalette));
        for (int y = 0; y < FHeight; ++y) {
            const std::uint8_t* src = ScanLine(y);
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < FWidth; ++x)
                dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        }
        return image;
    }
    const QImage wrapped(FBits.data(), FWidth, FHeight, FBytesPerLine, QtFormatOf(FPixelFormat));
    QImage copy = wrapped.copy();
    if (!FPalette.empty())
        copy.setColorTable(ColorTableOf(FPalette));
    return copy;
}

// ---- Snapshots.

// What a snapshot and the bitmap it was taken of share: the state of each row for the reader, the
// rows kept for it, and the buffer once the bitmap has let it go. The bitmap's thread and the
// reader's meet here under Lock; a row's state is also read without it, so that a write into a row
// the reader is done with costs nothing more than that reading.
class TPixelWatch {
public:
    // Waiting: neither read nor kept. Reading: the reader reads the bitmap's own row now. Read: the
    // reader is done with it. Kept: copied for the reader before the bitmap wrote into it.
    enum TRow : std::uint8_t { Waiting, Reading, Read, Kept };
    TPixelWatch(const std::uint8_t* APixels, int Height, std::size_t AStride)
        : Pixels(APixels), Stride(AStride), Rows(new std::atomic<std::uint8_t>[std::size_t(Height)]),
          Height(Height), Copies(std::size_t(Height)), Untouched(Height),
          Slot(std::make_shared<TBitmap::TPixelBuffer>()) {
        for (int y = 0; y < Height; ++y)
            Rows[std::size_t(y)].store(Waiting, std::memory_order_relaxed);
    }

    std::mutex Lock;
    std::condition_variable RowRead;
    // The pixels as the snapshot was taken: the bitmap's buffer (held by Adopted once handed over).
    const std::uint8_t* Pixels;
    std::size_t Stride;
    // Changed under Lock only.
    std::unique_ptr<std::atomic<std::uint8_t>[]> Rows;
    int Height;
    std::vector<std::unique_ptr<std::uint8_t[]>> Copies;
    // The rows neither read nor kept: while there are any the bitmap tells this watch of its writes.
    int Untouched;
    int KeptCount = 0;
    // Made with the watch, so that handing the buffer over allocates nothing: the buffer moves into
    // the slot of the first watch that takes it, and the others share that slot.
    std::shared_ptr<TBitmap::TPixelBuffer> Slot;
    std::shared_ptr<TBitmap::TPixelBuffer> Adopted;
    // The snapshot has ended: the bitmap forgets the watch at its next write. Set under Lock.
    std::atomic<bool> Over{false};

    TRow RowState(std::size_t I) const { return TRow(Rows[I].load(std::memory_order_acquire)); }

    // Keeps rows First..Last that the reader has not read for it (the bitmap's thread), waiting for
    // a row of the bitmap's being read; whether the bitmap may forget this watch.
    bool Keep(int First, int Last) {
        const int first = std::max(First, 0), last = std::min(Last, Height - 1);
        // A row the reader is done with, or kept already, asks for nothing.
        int y = first;
        while (y <= last && (RowState(std::size_t(y)) == Read || RowState(std::size_t(y)) == Kept))
            ++y;
        if (y > last)
            return false;
        std::unique_lock<std::mutex> hold(Lock);
        if (Over.load(std::memory_order_relaxed))
            return true;
        for (; y <= last && Untouched > 0; ++y) {
            const std::size_t i = std::size_t(y);
            RowRead.wait(hold, [&] { return RowState(i) != Reading; });
            if (RowState(i) != Waiting)
                continue;
            Copies[i].reset(new std::uint8_t[Stride]);
            std::memcpy(Copies[i].get(), Pixels + i * Stride, Stride);
            Rows[i].store(Kept, std::memory_order_release);
            --Untouched;
            ++KeptCount;
        }
        return Untouched == 0;
    }
};

void TBitmap::KeepForWatches(int First, int Last) {
    // Every watch keeps its rows first (a copy that cannot be made raises, and no watch is lost);
    // those that are over or done are forgotten then.
    std::vector<bool> done(FWatches.size());
    for (std::size_t i = 0; i < FWatches.size(); ++i)
        done[i] = FWatches[i]->Over.load(std::memory_order_acquire) || FWatches[i]->Keep(First, Last);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FWatches.size(); ++i)
        if (!done[i])
            FWatches[kept++] = std::move(FWatches[i]);
    FWatches.resize(kept);
}

void TBitmap::HandOverPixels() noexcept {
    if (FWatches.empty())
        return;
    std::shared_ptr<TPixelBuffer> held;
    for (const std::shared_ptr<TPixelWatch>& w : FWatches) {
        const std::lock_guard<std::mutex> hold(w->Lock);
        if (w->Over.load(std::memory_order_relaxed))
            continue;
        if (!held) {
            held = w->Slot;
            *held = std::move(FBits);
        }
        w->Adopted = held;
        // The bitmap writes no more into these pixels: a reader of a row waits for nothing.
        w->Untouched = 0;
    }
    FWatches.clear();
    FBits = TPixelBuffer();
}

TPixelSnapshot::TPixelSnapshot(TBitmap& Picture)
    : FWidth(Picture.Width()), FHeight(Picture.Height()), FBytesPerLine(Picture.BytesPerLine()),
      FPixelFormat(Picture.PixelFormat()), FPalette(Picture.Palette()) {
    if (Empty())
        return;
    FWatch = std::make_shared<TPixelWatch>(Picture.FBits.data(), FHeight, std::size_t(FBytesPerLine));
    Picture.FWatches.push_back(FWatch);
}

TPixelSnapshot::~TPixelSnapshot() {
    Release();
}

TPixelSnapshot& TPixelSnapshot::operator=(TPixelSnapshot&& Other) noexcept {
    if (this != &Other) {
        Release();
        FWatch = std::move(Other.FWatch);
        FWidth = std::exchange(Other.FWidth, 0);
        FHeight = std::exchange(Other.FHeight, 0);
        FBytesPerLine = std::exchange(Other.FBytesPerLine, 0);
        FPixelFormat = Other.FPixelFormat;
        FPalette = std::move(Other.FPalette);
    }
    return *this;
}

void TPixelSnapshot::ReadRow(int Y, const std::function<void(const std::uint8_t* Row)>& Read) {
    if (!FWatch || Y < 0 || Y >= FHeight)
        throw EInvalidGraphic(QStringLiteral("Scan line index out of range"));
    TPixelWatch& w = *FWatch;
    const std::size_t i = std::size_t(Y);
    std::unique_lock<std::mutex> hold(w.Lock);
    const TPixelWatch::TRow state = w.RowState(i);
    if (state == TPixelWatch::Read || state == TPixelWatch::Reading)
        throw EInvalidGraphic(QStringLiteral("A row of the snapshot is read twice"));
    // A kept row is the snapshot's alone and is read as it is; the bitmap's own row is held against
    // its writes while it is read.
    std::unique_ptr<std::uint8_t[]> copy = std::move(w.Copies[i]);
    const std::uint8_t* row = copy ? copy.get() : w.Pixels + i * w.Stride;
    if (!copy)
        w.Rows[i].store(TPixelWatch::Reading, std::memory_order_relaxed);
    hold.unlock();
    struct TDone {
        TPixelWatch& W;
        std::size_t I;
        bool Kept;
        ~TDone() {
            {
                const std::lock_guard<std::mutex> hold(W.Lock);
                W.Rows[I].store(TPixelWatch::Read, std::memory_order_release);
                if (!Kept && W.Untouched > 0)
                    --W.Untouched;
            }
            W.RowRead.notify_all();
        }
    } done{w, i, bool(copy)};
    Read(row);
}

void TPixelSnapshot::Release() {
    if (!FWatch)
        return;
    {
        const std::lock_guard<std::mutex> hold(FWatch->Lock);
        FWatch->Over.store(true, std::memory_order_release);
        for (std::unique_ptr<std::uint8_t[]>& c : FWatch->Copies)
            c.reset();
        FWatch->Adopted.reset();
    }
    FWatch.reset();
}

int TPixelSnapshot::KeptRows() const {
    if (!FWatch)
        return 0;
    const std::lock_guard<std::mutex> hold(FWatch->Lock);
    return FWatch->KeptCount;
}
