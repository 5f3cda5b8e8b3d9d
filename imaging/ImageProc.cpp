/*
 * Holds colour and bit helpers, 1-bit to 24-bit conversion, ordered dithering, a reader for
 * 40-byte-header device-independent bitmaps and the TImageProc component that edits its attached
 * bitmap in place. Each TImageProc operation first checks that a suitable picture is attached,
 * saves an undo copy when AutoUndo is set, changes the pixels of FBitmap, reports per-row progress
 * through OnProgress and ends with Refresh so that attached views redraw. WorkingArea chooses the
 * rows and columns an operation touches, from the view's selection or from SelX1..SelY2.
 * Two-colour results are built in a separate 1-bit bitmap and copied back with CopyBitmap.
 */
#include "imaging/ImageProc.h"

#include "imaging/NeurQuant.h"
#include "platform/SysColors.h"

#include <QPainter>
#include <QRegion>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// ---- Colour and integer helpers ----

TBGRColor CreateRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The arguments come red first, but TBGRColor stores blue first.
    return TBGRColor{blue, green, red};
}

// Packs the colour as 0xRRGGBB, e.g. r 0x12, g 0x34, b 0x56 gives 0x123456; this 24-bit key feeds
// the hashes and the bitset below.
std::uint32_t BGRValue(TBGRColor c) {
    return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
}

TColor TRGB2TColor(std::uint32_t bgr) {
    // Swaps the lowest and third bytes, so 0x123456 becomes 0x563412.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

void TColor2TRGB(TColor color, TBGRColor& out) {
    // ColorToRGB resolves the colour first, so the three bytes are split from a plain RGB value.
    color = ColorToRGB(color);
    out = TBGRColor{GetBValue(color), GetGValue(color), GetRValue(color)};
}

TBGRColor TColor2TRGB(TColor color) {
    TBGRColor c;
    TColor2TRGB(color, c);
    return c;
}

// Afterwards x1 <= x2 and y1 <= y2, which the rectangle loops rely on.
void OrderRect(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2)
        SwapInt(x1, x2);
    if (y1 > y2)
        SwapInt(y1, y2);
}

// Rounds up by truncating and adding one when a positive fraction is left: 2.3 gives 3, -2.3 gives
// -2, 4.0 stays 4.
int CeilExt(double x) {
    const double t = std::trunc(x);
    return int(t) + (x - t > 0 ? 1 : 0);
}

// The mirror of CeilExt: 2.7 gives 2, -2.3 gives -3.
int FloorExt(double x) {
    const double t = std::trunc(x);
    return int(t) - (x - t < 0 ? 1 : 0);
}

// ---- Bit helpers ----

void CopyBits(std::uint8_t* dst, const std::uint8_t* src, int dstBit, int count, int srcBit) {
    if (count <= 0)
        return;
    // When both offsets fall on byte boundaries the whole bytes go through memcpy and only the
    // remainder goes bit by bit; e.g. 20 bits from bit 0 copy 2 bytes, then loop over 4 bits. Any
    // other offsets copy every bit singly.
    if ((dstBit & 7) == 0 && (srcBit & 7) == 0) {
        const int bytes = count >> 3;
        std::memcpy(dst + (dstBit >> 3), src + (srcBit >> 3), std::size_t(bytes));
        dstBit += bytes * 8;
        srcBit += bytes * 8;
        count -= bytes * 8;
    }
    for (int i = 0; i < count; ++i)
        SetBit(dst, dstBit + i, GetBit(src, srcBit + i));
}

// Every stored byte flips, padding bits past the width included, so each pixel swaps between its
// two colours.
void Invert1Bit(TBitmap& bitmap) {
    // A picture without columns has no rows to reach.
    for (int y = 0; y < bitmap.Height() && bitmap.Width() > 0; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < bitmap.BytesPerLine(); ++i)
            row[i] = std::uint8_t(~row[i]);
    }
}

void SwapRedBlue(TBGRColor* row, int count) {
    // Works in place on count pixels.
    for (int i = 0; i < count; ++i)
        SwapByte(row[i].b, row[i].r);
}

// ---- Module routines ----

namespace {

// Grey of a colour rounded, the way the two-colour test compares its colours.
std::int64_t RoundedGrey(TBGRColor c) {
    // Weights red, green and blue by 30, 59 and 11 percent, so white gives 255 and black 0.
    return Round((30 * c.r + 59 * c.g + 11 * c.b) * 0.01);
}

// The 8 × 8 ordered-dither matrix, indexed [x mod 8][y mod 8].
constexpr std::uint8_t Bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Eight 24-bit pixels (black or white) for every byte of a 1-bit row.
struct ExpandTable {
    // For each byte value, the pixels in bit order from bit 7 down: a set bit is three bytes of
    // 255, a clear bit three zeros; 0x80 gives one white pixel and seven black ones.
    std::uint8_t bytes[256][24];
    ExpandTable() {
        for (int v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                std::memset(bytes[v] + bit * 3, (v & (0x80 >> bit)) ? 255 : 0, 3);
    }
};
// Built once, before any conversion runs.
const ExpandTable ExpandBits;

void ReportRow(const TProgressRec& progress, int rowsDone) {
    // The percentage is truncated; with a factor of 100 / (h + 0.5) even the last row stays under
    // 100, e.g. h = 3 gives 3 × 100 / 3.5 = 85.7, reported as 85.
    progress.Report(int(std::trunc(rowsDone * progress.Factor)));
}

} // namespace

// Gives a 1-bit copy and its two colours only for a non-empty 24-bit picture with exactly two
// distinct colours, else null. Pixels equal to C0 stay 0 bits; after the final test C0 is the one
// whose rounded grey is not above C1's.
std::unique_ptr<TBitmap> MakeTwoColorBitmap(const TBitmap& bitmap, TBGRColor& C0, TBGRColor& C1) {
    if (bitmap.PixelFormat() != pf24bit || bitmap.Empty())
        return nullptr;
    THash1 hash(13);
    auto mono = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), pf1bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        // The colour count is checked only between rows, so a third colour ends the scan at the
        // end of its row and the result is then null.
        if (hash.Count() > 2)
            break;
        const auto* src = reinterpret_cast<const TBGRColor*>(bitmap.ScanLine(y));
        std::uint8_t* dst = mono->ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TBGRColor c = src[x];
            if (hash.Insert(BGRValue(c))) {
                // C0 is set by the very first pixel before the comparison below, so that pixel
                // always stays a 0 bit.
                if (hash.Count() == 1)
                    C0 = c;
                else
                    C1 = c;
            }
            if (!(c == C0))
                dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    if (hash.Count() != 2)
        return nullptr;
    if (RoundedGrey(C1) < RoundedGrey(C0)) {
        Invert1Bit(*mono);
        std::swap(C0, C1);
    }
    return mono;
}

void Expand1BitTo24Bit(const TBitmap& source, TBitmap& dest, TProgressRec& progress) {
    // The destination is resized before the source is read, so reading and writing one bitmap goes
    // through a copy.
    if (&source == &dest) {
        const TBitmap copy(source);
        Expand1BitTo24Bit(copy, dest, progress);
        return;
    }
    // Shrinking to 1×1 first means the format change converts a single pixel instead of the old
    // picture.
    dest.SetSize(1, 1);
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(source.Width(), source.Height());
    if (source.Empty())
        return;
    const int w = source.Width();
    // The extra half row keeps every report below 100.
    progress.Factor = 100.0 / (source.Height() + 0.5);
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* src = source.ScanLine(y);
        std::uint8_t* dst = dest.ScanLine(y);
        const int full = w / 8;
        for (int i = 0; i < full; ++i)
            std::memcpy(dst + i * 24, ExpandBits.bytes[src[i]], 24);
        // A width that is not a multiple of 8 copies only its last pixels: width 10 copies one
        // full byte (8 pixels), then 2 pixels (6 bytes) from the second byte.
        if (const int rest = w % 8)
            std::memcpy(dst + full * 24, ExpandBits.bytes[src[full]], std::size_t(rest) * 3);
        ReportRow(progress, y + 1);
    }
}

// Returns either the picture itself, when already 24-bit, or temp holding a 24-bit conversion; the
// reference points into one of the arguments, so temp must outlive it.
const TBitmap& As24Bit(const TBitmap& bitmap, TBitmap& temp) {
    if (bitmap.PixelFormat() == pf24bit)
        return bitmap;
    if (bitmap.PixelFormat() == pf1bit) {
        TProgressRec none;
        Expand1BitTo24Bit(bitmap, temp, none);
    } else {
        temp = bitmap;
        temp.SetPixelFormat(pf24bit);
    }
    return temp;
}

// A pixel turns white when its grey shifted right by two exceeds the matrix entry at its position;
// the 1-bit result then replaces the picture through CopyBitmap. Other formats are left alone.
void OrderedDither(TBitmap& bitmap, TProgressRec& progress) {
    if (bitmap.PixelFormat() != pf24bit)
        return;
    TBitmap mono(bitmap.Width(), bitmap.Height(), pf1bit);
    progress.Factor = 100.0 / (bitmap.Height() + 0.5);
    for (int y = 0; y < bitmap.Height() && !bitmap.Empty(); ++y) {
        const auto* src = reinterpret_cast<const TBGRColor*>(bitmap.ScanLine(y));
        std::uint8_t* dst = mono.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if ((GreyOf(src[x]) >> 2) > Bayer[x & 7][y & 7])
                dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        ReportRow(progress, y + 1);
    }
    CopyBitmap(mono, bitmap);
}

namespace {

// Little-endian 32-bit value, the byte order of the DIB header.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// A shift to the right by n, or to the left by −n.
std::uint32_t ShiftRight(std::uint32_t v, int n) {
    // C++ leaves shifts of 32 bits or more undefined, so they give 0 here.
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? v >> n : v << -n;
}

[[noreturn]] void TruncatedDIB() {
    throw EInvalidGraphic(QStringLiteral("Truncated device-independent bitmap"));
}

} // namespace

// Reads the 40-byte header layout (width at 4, height at 8, bit count at 14, compression at 16,
// colours used at 32) and returns the bit count. Pixels come from bits when given, else from just
// after the colour table or masks. Negative heights are rejected, so only bottom-up rows are read.
// Every size check runs before dest changes.
int CopyDIBToBitmap(const std::uint8_t* dib, std::size_t size, TBitmap& dest, const std::uint8_t* bits,
                    std::size_t bitsSize) {
    constexpr std::size_t HeaderSize = 40;
    if (dib == nullptr || size < HeaderSize)
        TruncatedDIB();
    const auto width = std::int32_t(Le32(dib + 4));
    const auto height = std::int32_t(Le32(dib + 8));
    const int bpp = dib[14] | (dib[15] << 8);
    const std::uint32_t compression = Le32(dib + 16);
    const std::uint32_t clrUsed = Le32(dib + 32);
    if (width < 0 || height < 0)
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap size"));
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 = 8 words, 32 bytes.
    const std::int64_t rowSize = ((std::int64_t(width) * bpp + 31) / 32) * 4;

    // Where the colour table (or masks) and the pixels lie.
    std::size_t tableEntries = 0;
    std::size_t afterHeader = HeaderSize;
    if (bpp == 1 || bpp == 4 || bpp == 8)
        tableEntries = clrUsed ? clrUsed : (std::size_t(1) << bpp);
    // Compression 3 is the bit-field form: three 32-bit masks follow the header in place of a
    // table.
    const bool hasMasks = (bpp == 16 || bpp == 32) && compression == 3;
    if (hasMasks && size < HeaderSize + 12)
        TruncatedDIB();
    // size is at least 40 here, so the subtraction cannot wrap; each table entry takes 4 bytes.
    if (tableEntries > (size - HeaderSize) / 4)
        TruncatedDIB();
    const std::uint8_t* table = dib + HeaderSize;
    if (hasMasks)
        afterHeader += 12;
    else
        afterHeader += tableEntries * 4;
    const std::uint8_t* pixels = bits;
    std::size_t pixelBytes = bitsSize;
    if (pixels == nullptr) {
        pixels = dib + afterHeader;
        pixelBytes = size - afterHeader;
    }
    // Only the depths and compressions that are read need their rows present.
    const bool reads = bpp == 1 || bpp == 4 || bpp == 8 || (bpp == 24 && compression == 0) ||
                       ((bpp == 16 || bpp == 32) && (compression == 0 || compression == 3));
    // Dividing instead of multiplying keeps height × rowSize from overflowing: rowSize 32 and
    // height 5 need 160 bytes.
    if (reads && rowSize > 0 && std::uint64_t(height) > pixelBytes / std::uint64_t(rowSize))
        TruncatedDIB();

    // Everything is checked: only now does the destination change.
    TBitmap result(width, height, bpp == 1 ? pf1bit : pf24bit);
    if (result.Empty()) {
        dest.Assign(result);
        return bpp;
    }

    // Stored rows run from the bottom up, so picture row y is stored row height − 1 − y.
    auto srcRow = [&](int y) { return pixels + std::size_t(rowSize) * std::size_t(height - 1 - y); };
    auto tableColor = [&](unsigned index) {
        // An index past the table gives a default-constructed colour instead of reading past it.
        if (index >= tableEntries)
            return TBGRColor{};
        const std::uint8_t* e = table + std::size_t(index) * 4;
        return TBGRColor{e[0], e[1], e[2]};
    };

    switch (bpp) {
    case 24:
        if (compression != 0)
            break;
        for (int y = 0; y < height; ++y)
            std::memcpy(result.ScanLine(y), srcRow(y), std::size_t(width) * 3);
        break;
    case 32:
        if (compression != 0 && compression != 3)
            break;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s = srcRow(y);
            std::uint8_t* d = result.ScanLine(y);
            // At 32 bits the masks are not applied: the first three bytes of each pixel are taken
            // as blue, green and red and the fourth is dropped.
            for (int x = 0; x < width; ++x)
                std::memcpy(d + 3 * x, s + 4 * x, 3);
        }
        break;
    case 16: {
        // Without masks the 5-5-5 layout applies.
        std::uint32_t rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
        if (compression == 3) {
            rMask = Le32(dib + HeaderSize);
            gMask = Le32(dib + HeaderSize + 4);
            bMask = Le32(dib + HeaderSize + 8);
        } else if (compression != 0) {
            break;
        }
        const int r = MaskRunLength(rMask), g = MaskRunLength(gMask), b = MaskRunLength(bMask);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s = srcRow(y);
            auto* d = reinterpret_cast<TBGRColor*>(result.ScanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = std::uint32_t(s[2 * x]) | (std::uint32_t(s[2 * x + 1]) << 8);
                // With r, g and b as the field widths, each shift brings a field's top bit to bit
                // 7: in 5-5-5, red shifts right by 5 + 5 − 3 = 7.
                d[x].r = std::uint8_t(ShiftRight(v & rMask, b + g - (8 - r)));
                d[x].g = std::uint8_t(ShiftRight(v & gMask, b - (8 - g)));
                // Blue is read from the low byte only and shifted left by 8 − b.
                d[x].b = std::uint8_t(ShiftRight((v & 0xFF) & bMask, -(8 - b)));
            }
        }
        break;
    }
    case 8:
    case 4:
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s = srcRow(y);
            auto* d = reinterpret_cast<TBGRColor*>(result.ScanLine(y));
            for (int x = 0; x < width; ++x) {
                // At 4 bits the high nibble is the left pixel: byte 0x3A gives 3 for an even x and
                // 0xA for an odd one.
                const unsigned index = bpp == 8 ? s[x] : (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
                d[x] = tableColor(index);
            }
        }
        break;
    case 1:
        // The pixel block keeps its bytes: rows in the destination's order, bit 0 black.
        for (int y = 0; y < height; ++y)
            std::memcpy(result.ScanLine(y), srcRow(y), std::size_t(rowSize));
        break;
    default:
        break;
    }
    dest = std::move(result); // the pixels move in; the change handler stays with dest
    // The move carries no notification of its own, so the change is announced here.
    dest.Changed();
    return bpp;
}

void CopyBitmap(const TBitmap& source, TBitmap& dest) {
    // Copying onto itself would change nothing, so it returns early.
    if (&source == &dest)
        return;
    dest.Assign(source);
    // An empty source leaves a cleared 1×1 destination rather than an empty one.
    if (source.Empty()) {
        dest.SetSize(1, 1);
        dest.Clear();
    }
}

void CopyBitmapRect(const TBitmap& source, TBitmap& dest, int X1, int Y1, int X2, int Y2) {
    const int w = source.Width(), h = source.Height();
    // X2 or Y2 of 0, or past the edge, means up to the last column or row; negative X1 and Y1
    // clamp to 0. With width 100, X1 10 and X2 0 the copy takes columns 10..99, 90 wide.
    if (X2 == 0 || X2 >= w)
        X2 = w - 1;
    if (Y2 == 0 || Y2 >= h)
        Y2 = h - 1;
    X1 = IntMax(X1, 0);
    Y1 = IntMax(Y1, 0);
    const int dw = IntMax(X2 - X1 + 1, 0), dh = IntMax(Y2 - Y1 + 1, 0);
    TBitmap result(dw, dh, source.PixelFormat());
    if (!source.Palette().empty())
        result.SetPalette(source.Palette());
    // Only 24-bit and 1-bit rows are copied; 1-bit rows go bit by bit because X1 need not fall on
    // a byte.
    for (int y = 0; y < dh && dw > 0; ++y) {
        if (source.PixelFormat() == pf24bit)
            std::memcpy(result.ScanLine(y), source.ScanLine(Y1 + y) + std::size_t(X1) * 3,
                        std::size_t(dw) * 3);
        else if (source.PixelFormat() == pf1bit)
            CopyBits(result.ScanLine(y), source.ScanLine(Y1 + y), 0, dw, X1);
    }
    dest.Assign(result);
}

// ---- The processing component ----

TImageProc::TImageProc(QObject* owner) : TPictureComponent(owner) {}

TImageProc::~TImageProc() = default;

void TImageProc::SaveUndo() {
    if (!FBitmap)
        return;
    // The flag drops first, so an empty picture leaves nothing to undo.
    FUndoBitmap.SetSize(1, 1);
    FHasUndo = false;
    if (!FBitmap->Empty()) {
        CopyBitmap(*FBitmap, FUndoBitmap);
        FHasUndo = true;
    }
}

void TImageProc::Undo() {
    if (!FBitmap || !FHasUndo)
        return;
    // The undo copy stays, so a second Undo restores the same state again.
    CopyBitmap(FUndoBitmap, *FBitmap);
    Refresh();
}

void TImageProc::Refresh() {
    FAttach.Refresh();
}

void TImageProc::ReportRow(int rowsDone, double factor) {
    // Progress is the truncated product of rows done and the caller's factor.
    if (OnProgress)
        OnProgress(this, int(std::trunc(rowsDone * factor)));
}

// A view's selection wins over SelX1..SelY2 and is clipped to the picture; only it carries a
// polygon. A negative SelX1 selects the whole picture.
TImageProc::Area TImageProc::WorkingArea() const {
    const int w = FBitmap->Width(), h = FBitmap->Height();
    if (const TImgViewLink* view = AttachedImageView(); view && view->HasSelection()) {
        const QRect r = view->SelectionRect();
        Area a{
            IntMax(r.left(), 0), IntMax(r.top(), 0), IntMin(r.right(), w - 1), IntMin(r.bottom(), h - 1), {}};
        a.Polygon = view->SelectionPolygon();
        return a;
    }
    if (SelX1 < 0)
        return Area{0, 0, w - 1, h - 1, {}};
    return Area{SelX1, IntMax(SelY1, 0), IntMin(SelX2, w - 1), IntMin(SelY2, h - 1), {}};
}

namespace {

// Four corners joined by alternating horizontal and vertical edges.
bool IsAxisRectangle(const std::vector<QPoint>& p) {
    // E.g. (0,0), (5,0), (5,3), (0,3) runs horizontal, vertical, horizontal, vertical and counts;
    // four corners in another order do not.
    if (p.size() != 4)
        return false;
    auto horizontal = [&](int i) { return p[std::size_t(i)].y() == p[std::size_t((i + 1) % 4)].y(); };
    auto vertical = [&](int i) { return p[std::size_t(i)].x() == p[std::size_t((i + 1) % 4)].x(); };
    return (horizontal(0) && vertical(1) && horizontal(2) && vertical(3)) ||
           (vertical(0) && horizontal(1) && vertical(2) && horizontal(3));
}

} // namespace

// areaTop is subtracted so that progress counts from row 1 of the area, not of the picture.
void TImageProc::GreyRows(TBitmap& bitmap, int X1, int Y1, int X2, int Y2, int areaTop, double factor) {
    for (int y = Y1; y <= Y2; ++y) {
        auto* row = reinterpret_cast<TBGRColor*>(bitmap.ScanLine(y));
        for (int x = X1; x <= X2; ++x) {
            const auto g = std::uint8_t(GreyOf(row[x]));
            row[x] = TBGRColor{g, g, g};
        }
        ReportRow(y - areaTop + 1, factor);
    }
}

// Returns false without saving undo unless a non-empty 24-bit picture is attached; every caller
// stops on false.
bool TImageProc::BeginColorOperation() {
    if (!FBitmap || FBitmap->PixelFormat() != pf24bit || FBitmap->Empty())
        return false;
    if (AutoUndo)
        SaveUndo();
    return true;
}

void TImageProc::ReduceColors(int N) {
    if (N < 1 || !BeginColorOperation())
        return;
    TBitmap& pic = *FBitmap;
    const int w = pic.Width(), h = pic.Height();
    // Colours stand for yarns: a picture that already has no more than N colours keeps them.
    THash1 hash(13);
    // Counting stops as soon as N + 1 colours are seen, so a many-coloured picture is not scanned
    // in full.
    for (int y = 0; y < h && hash.Count() <= N; ++y) {
        const auto* row = reinterpret_cast<const TBGRColor*>(pic.ScanLine(y));
        for (int x = 0; x < w && hash.Count() <= N; ++x)
            hash.Insert(BGRValue(row[x]));
    }
    if (hash.Count() > N) {
        std::vector<TBGRColor> palette;
        // More colours than the quantiser learns still leave at most N.
        auto quantiser = BuildNeuQuantPalette(pic, palette, -1, std::min(N, MaxNeuQuantColors));
        // A small cache of the colours met last: neighbouring pixels often repeat a colour.
        constexpr std::size_t CacheSize = 1 << 14;
        // No 24-bit key equals 0xFFFFFFFF, so a slot never used can never match.
        std::vector<std::uint32_t> cacheKey(CacheSize, 0xFFFFFFFFu);
        std::vector<std::uint16_t> cacheIndex(CacheSize, 0);
        const double factor = 100.0 / (h + 0.5);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<TBGRColor*>(pic.ScanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t key = BGRValue(row[x]);
                // The product wraps modulo 2^32; shifting right by 18 and masking leaves a slot
                // among the 16384.
                const std::size_t slot = ((key * 2654435761u) >> 18) & (CacheSize - 1);
                int index;
                if (cacheKey[slot] == key) {
                    index = cacheIndex[slot];
                } else {
                    index = NeuQuantIndex(*quantiser, row[x]);
                    cacheKey[slot] = key;
                    cacheIndex[slot] = std::uint16_t(index);
                }
                // Each pixel takes the palette colour the quantiser picks for it, so the whole
                // picture changes, not only the working area.
                row[x] = palette[std::size_t(index)];
            }
            ReportRow(y + 1, factor);
        }
    }
    Refresh();
}

void TImageProc::ToGrayScale() {
    if (!BeginColorOperation())
        return;
    const Area a = WorkingArea();
    // Progress spans the working area's rows.
    const double factor = 100.0 / (a.Y2 - a.Y1 + 1 + 0.5);
    // A selection without a polygon, or one that is a plain rectangle, greys its bounding
    // rectangle row by row without clipping.
    if (a.Polygon.empty() || IsAxisRectangle(a.Polygon)) {
        GreyRows(*FBitmap, a.X1, a.Y1, a.X2, a.Y2, a.Y1, factor);
    } else if (a.X1 <= a.X2 && a.Y1 <= a.Y2) {
        // A copy of the bounding rectangle turns grey and is drawn back through the polygon, filled
        // with the alternate rule.
        TBitmap grey;
        CopyBitmapRect(*FBitmap, grey, a.X1, a.Y1, a.X2, a.Y2);
        GreyRows(grey, 0, 0, grey.Width() - 1, grey.Height() - 1, 0, factor);
        QImage target = FBitmap->WrapQImage();
        QPainter painter(&target);
        painter.setClipRegion(QRegion(QPolygon(a.Polygon.begin(), a.Polygon.end()), Qt::OddEvenFill));
        painter.drawImage(a.X1, a.Y1, grey.WrapQImage());
    }
    Refresh();
}

void TImageProc::ConvertToBWThreshold(int Threshold) {
    if (!BeginColorOperation())
        return;
    TBitmap& pic = *FBitmap;
    const int w = pic.Width(), h = pic.Height();
    // -1 asks for the grey of the average colour, with integer division at each step: every pixel
    // (r 200, g 100, b 0) gives (6000 + 5900 + 0) / 100 = 119.
    if (Threshold == -1) {
        std::int64_t sb = 0, sg = 0, sr = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const TBGRColor*>(pic.ScanLine(y));
            for (int x = 0; x < w; ++x) {
                sb += row[x].b;
                sg += row[x].g;
                sr += row[x].r;
            }
        }
        // BeginColorOperation has rejected empty pictures, so n is never zero.
        const std::int64_t n = std::int64_t(w) * h;
        Threshold = int((30 * (sr / n) + 59 * (sg / n) + 11 * (sb / n)) / 100);
    }
    TBitmap mono(w, h, pf1bit);
    const double factor = 100.0 / (h + 0.5);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const TBGRColor*>(pic.ScanLine(y));
        std::uint8_t* dst = mono.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (GreyOf(row[x]) >= Threshold)
                dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        ReportRow(y + 1, factor);
    }
    CopyBitmap(mono, pic);
    Refresh();
}

void TImageProc::ConvertToBWDither() {
    if (!BeginColorOperation())
        return;
    TProgressRec progress{OnProgress, this};
    OrderedDither(*FBitmap, progress);
    Refresh();
}

// A negative side keeps the proportion: a 200×100 picture with NewWidth 50 and NewHeight -1 gets
// 100 × 50 / 200 = 25. Undo is saved before the check that returns when both sides are negative.
void TImageProc::Resample(int NewWidth, int NewHeight, TResampleFilter Filter) {
    if (!FBitmap)
        return;
    if (AutoUndo)
        SaveUndo();
    if (NewWidth < 0 && NewHeight < 0)
        return;
    TBitmap& pic = *FBitmap;
    // Nothing to resample in an empty picture.
    if (pic.Empty())
        return;
    // The side kept in proportion must still be a size: a wrapped number would lose the picture.
    auto proportional = [](std::int64_t side) {
        if (side > INT32_MAX)
            throw EInvalidGraphic(QStringLiteral("Bitmap too large"));
        return int(side);
    };
    if (NewWidth < 0)
        NewWidth = proportional(std::int64_t(pic.Width()) * NewHeight / pic.Height());
    else if (NewHeight < 0)
        NewHeight = proportional(std::int64_t(pic.Height()) * NewWidth / pic.Width());
    TBitmap temp;
    // Filtered resampling is only for 24-bit pictures; rfNone and other formats stretch.
    if (Filter == rfNone || pic.PixelFormat() != pf24bit) {
        temp = StretchedBitmap(pic, NewWidth, NewHeight);
    } else {
        temp = TBitmap(NewWidth, NewHeight, pic.PixelFormat());
        ResampleFiltered(pic, temp, Filter, this, OnProgress);
    }
    // The pixels move in; the change handler stays with the picture.
    pic = std::move(temp);
    pic.Changed();
    Refresh();
}

// Only 24-bit and 1-bit pictures rotate; the 24-bit path fills uncovered pixels with Background,
// the 1-bit path gets only whether OwnBackground is non-zero.
void TImageProc::Rotate(int Angle, bool AntiAlias) {
    if (!FBitmap)
        return;
    TBitmap& pic = *FBitmap;
    if (pic.PixelFormat() != pf24bit && pic.PixelFormat() != pf1bit)
        return;
    if (AutoUndo)
        SaveUndo();
    TProgressRec progress{OnProgress, this};
    if (pic.PixelFormat() == pf24bit)
        RotateShear(pic, Angle, AntiAlias, TColor2TRGB(Background()), progress);
    else
        Rotate1Bit(pic, OwnBackground() != 0, progress, Angle);
    Refresh();
}

int TImageProc::CountColors() {
    if (!FBitmap)
        return 0;
    // A 1-bit picture reports 2 without reading its pixels; the 24-bit count covers only the
    // working area.
    if (FBitmap->PixelFormat() == pf1bit)
        return 2;
    if (FBitmap->PixelFormat() != pf24bit || FBitmap->Empty())
        return 0;
    const Area a = WorkingArea();
    // One bit for each of the 2^24 colours: a colour counts when its bit is first set.
    std::vector<std::uint64_t> seen(std::size_t(1) << 18);
    int count = 0;
    for (int y = a.Y1; y <= a.Y2; ++y) {
        // Read only: a snapshot of the picture being read elsewhere keeps nothing for it.
        const auto* row = reinterpret_cast<const TBGRColor*>(std::as_const(*FBitmap).ScanLine(y));
        for (int x = a.X1; x <= a.X2; ++x) {
            const std::uint32_t key = BGRValue(row[x]);
            // Key 65 lands in word 1 at bit 1.
            std::uint64_t& word = seen[key >> 6];
            const std::uint64_t bit = std::uint64_t(1) << (key & 63);
            if (!(word & bit)) {
                word |= bit;
                ++count;
            }
        }
    }
    return count;
}
