#include "imaging/Bitmap.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TBGRColor C(int b, int g, int r) {
    return TBGRColor{std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)};
}

TBGRColor Pixel(const TBitmap& bmp, int x, int y) {
    return ReadPixel(bmp.ScanLine(y), x, bmp.PixelFormat(), bmp.Palette());
}

void SetPixel(TBitmap& bmp, int x, int y, TBGRColor c) {
    WritePixel(bmp.ScanLine(y), x, bmp.PixelFormat(), bmp.Palette(), c);
}

} // namespace

TEST(Bitmap, RowsArePaddedToFourBytesForEveryFormat) {
    struct Case {
        TPixelFormat format;
        int width;
        int bytesPerLine;
        int paletteSize;
    };
    const Case cases[] = {
        {pf1bit, 1, 4, 2},   {pf1bit, 33, 8, 2},  {pf4bit, 9, 8, 16},  {pf8bit, 5, 8, 256},
        {pf15bit, 3, 8, 0},  {pf16bit, 2, 4, 0},  {pf24bit, 1, 4, 0},  {pf24bit, 3, 12, 0},
        {pf24bit, 5, 16, 0}, {pf32bit, 3, 12, 0}, {pfDevice, 2, 8, 0},
    };
    for (const Case& c : cases) {
        TBitmap bmp(c.width, 3, c.format);
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        EXPECT_EQ(bmp.BytesPerLine(), c.bytesPerLine);
        EXPECT_EQ(bmp.ImageSize(), std::size_t(c.bytesPerLine * 3));
        EXPECT_EQ(int(bmp.Palette().size()), c.paletteSize);
        EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), c.bytesPerLine);
        for (std::size_t i = 0; i < bmp.ImageSize(); ++i)
            ASSERT_EQ(bmp.Bits()[i], 0) << "new pixels are black";
    }
}

// A bitmap a reader fills leaves the pixels to it, but never the bytes that no pixel fills whole:
// those are zero, whatever the memory held before.
TEST(Bitmap, AnUnfilledBitmapZeroesTheBytesPastItsPixels) {
    struct Case {
        TPixelFormat format;
        int width;
        int firstPadding; // the first byte of a row that no pixel fills whole
    };
    const Case cases[] = {{pf1bit, 13, 1}, {pf1bit, 32, 4},  {pf4bit, 3, 1},   {pf8bit, 5, 5},
                          {pf16bit, 3, 6}, {pf24bit, 5, 15}, {pf24bit, 4, 12}, {pf32bit, 3, 12}};
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
            const TBitmap bmp = TBitmap::Unfilled(c.width, 7, c.format);
            const TBitmap filled(c.width, 7, c.format);
            EXPECT_EQ(bmp.BytesPerLine(), filled.BytesPerLine());
            EXPECT_EQ(bmp.ImageSize(), filled.ImageSize());
            EXPECT_EQ(bmp.Palette(), filled.Palette());
            for (int y = 0; y < 7; ++y)
                for (int i = c.firstPadding; i < bmp.BytesPerLine(); ++i)
                    ASSERT_EQ(bmp.ScanLine(y)[i], 0) << "row " << y << " byte " << i;
            // What the next one may find in memory.
            TBitmap dirty(c.width, 7, c.format);
            std::fill(dirty.Bits(), dirty.Bits() + dirty.ImageSize(), std::uint8_t(0xA5));
        }
    EXPECT_THROW(TBitmap::Unfilled(-1, 3, pf24bit), EInvalidGraphic);
    EXPECT_THROW(TBitmap::Unfilled(1 << 20, 1 << 20, pf24bit), EInvalidGraphic);
    EXPECT_TRUE(TBitmap::Unfilled(0, 0, pf24bit).Empty());
}

TEST(Bitmap, OneBitPaletteIsBlackThenWhite) {
    TBitmap bmp(8, 1, pf1bit);
    EXPECT_EQ(bmp.Palette()[0], C(0, 0, 0));
    EXPECT_EQ(bmp.Palette()[1], C(255, 255, 255));
}

TEST(Bitmap, ResizingKeepsTheOverlapAndBlackensTheRest) {
    TBitmap bmp(3, 2, pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(bmp, x, y, C(x + 1, y + 1, 9));
    bmp.SetSize(4, 3);
    EXPECT_EQ(bmp.Width(), 4);
    EXPECT_EQ(bmp.Height(), 3);
    EXPECT_EQ(Pixel(bmp, 2, 1), C(3, 2, 9));
    EXPECT_EQ(Pixel(bmp, 3, 0), C(0, 0, 0));
    EXPECT_EQ(Pixel(bmp, 0, 2), C(0, 0, 0));
    bmp.SetWidth(2);
    EXPECT_EQ(Pixel(bmp, 1, 1), C(2, 2, 9));
    bmp.SetHeight(0);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.ImageSize(), 0u);
    bmp.SetHeight(1);
    EXPECT_EQ(Pixel(bmp, 1, 0), C(0, 0, 0));
}

TEST(Bitmap, NarrowingAOneBitPictureClearsTheBitsPastTheNewWidth) {
    TBitmap bmp(8, 1, pf1bit);
    bmp.ScanLine(0)[0] = 0xFF;
    bmp.SetWidth(3);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0xE0);
    bmp.SetWidth(8);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0xE0);
}

TEST(Bitmap, FormatChangesKeepTheColoursTheFormatCanHold) {
    const TBGRColor colours[] = {C(0, 0, 0), C(255, 255, 255), C(0, 0, 255), C(255, 0, 0), C(0, 255, 0)};
    const TPixelFormat formats[] = {pf4bit, pf8bit, pf15bit, pf16bit, pf32bit, pfDevice, pf24bit};
    for (TPixelFormat f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << f);
        TBitmap bmp(5, 1, pf24bit);
        for (int x = 0; x < 5; ++x)
            SetPixel(bmp, x, 0, colours[x]);
        bmp.SetPixelFormat(f);
        EXPECT_EQ(bmp.PixelFormat(), f);
        bmp.SetPixelFormat(pf24bit);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Pixel(bmp, x, 0), colours[x]);
    }
}

// A conversion to 24 bits gives each pixel the colour ReadPixel reads from the old row (an indexed
// one through its palette), and zero padding: odd widths, a 1-bit row ending inside a byte, 4-bit
// rows ending on a half byte, and a palette whose entries are not the default ones.
TEST(Bitmap, ConversionsTo24BitsReadEveryPixelAsItWas) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf32bit, pfDevice};
    for (TPixelFormat f : formats)
        for (int width : {1, 3, 7, 8, 9, 13, 17}) {
            SCOPED_TRACE(testing::Message() << "format " << f << " width " << width);
            TBitmap bmp(width, 3, f);
            if (!bmp.Palette().empty()) {
                std::vector<TBGRColor> palette = bmp.Palette();
                for (std::size_t i = 0; i < palette.size(); ++i)
                    palette[i] = C(int(i * 37 % 256), int(255 - i), int(i * 11 % 256));
                bmp.SetPalette(palette);
            }
            // Every stored byte of the pixels, padding aside, takes a pattern.
            const int used = (width * bmp.BitsPerPixel() + 7) / 8;
            for (int y = 0; y < 3; ++y)
                for (int i = 0; i < used; ++i)
                    bmp.ScanLine(y)[i] = std::uint8_t(i * 73 + y * 29 + 5);
            const TBitmap before = bmp;
            bmp.SetPixelFormat(pf24bit);
            ASSERT_EQ(bmp.PixelFormat(), pf24bit);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(Pixel(bmp, x, y), Pixel(before, x, y)) << x << "," << y;
                for (int i = 3 * width; i < bmp.BytesPerLine(); ++i)
                    ASSERT_EQ(bmp.ScanLine(y)[i], 0) << "padding " << i;
            }
        }
}

TEST(Bitmap, OneBitConversionTakesTheNearerOfBlackAndWhite) {
    TBitmap bmp(3, 1, pf24bit);
    SetPixel(bmp, 0, 0, C(200, 200, 200));
    SetPixel(bmp, 1, 0, C(20, 30, 40));
    SetPixel(bmp, 2, 0, C(255, 255, 255));
    bmp.SetPixelFormat(pf1bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0xA0);
    bmp.SetPixelFormat(pf24bit);
    EXPECT_EQ(Pixel(bmp, 1, 0), C(0, 0, 0));
    EXPECT_EQ(Pixel(bmp, 2, 0), C(255, 255, 255));
}

TEST(Bitmap, PaletteKeepsIndicesAndIsPaddedToItsFormat) {
    TBitmap bmp(2, 1, pf8bit);
    bmp.ScanLine(0)[0] = 1;
    bmp.ScanLine(0)[1] = 7;
    bmp.SetPalette({C(1, 2, 3), C(4, 5, 6)});
    EXPECT_EQ(bmp.Palette().size(), 256u);
    EXPECT_EQ(Pixel(bmp, 0, 0), C(4, 5, 6));
    EXPECT_EQ(Pixel(bmp, 1, 0), C(0, 0, 0));
    TBitmap rgb(1, 1, pf24bit);
    rgb.SetPalette({C(1, 2, 3)});
    EXPECT_TRUE(rgb.Palette().empty());
}

TEST(Bitmap, BadSizesAndRowsRaise) {
    TBitmap bmp(2, 2, pf24bit);
    EXPECT_THROW(bmp.ScanLine(-1), EInvalidGraphic);
    EXPECT_THROW(bmp.ScanLine(2), EInvalidGraphic);
    EXPECT_THROW(bmp.SetSize(-1, 2), EInvalidGraphic);
    EXPECT_THROW(bmp.SetSize(100000, 100000), EInvalidGraphic);
    EXPECT_THROW(TBitmap(0x7FFFFFFF, 1, pf32bit), EInvalidGraphic);
    // Sizes whose byte count does not even fit in 64 bits are refused too.
    for (TPixelFormat f : {pf16bit, pf24bit, pf32bit})
        EXPECT_THROW(TBitmap(0x7FFFFFFF, 0x7FFFFFFF, f), EInvalidGraphic);
    // A failed change leaves the picture as it was.
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.ImageSize(), 16u);
    TBitmap empty;
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphic);
    EXPECT_EQ(empty.PixelFormat(), pfDevice);
}

TEST(Bitmap, ChangesAreNotified) {
    TBitmap bmp(2, 2, pf24bit);
    int calls = 0;
    bmp.OnChange = [&](TBitmap* sender) {
        EXPECT_EQ(sender, &bmp);
        ++calls;
    };
    bmp.SetSize(2, 2);
    EXPECT_EQ(calls, 0) << "the same size changes nothing";
    bmp.SetSize(3, 2);
    bmp.SetPixelFormat(pf1bit);
    bmp.SetPalette({C(1, 1, 1), C(2, 2, 2)});
    EXPECT_EQ(calls, 3);
    bmp.SetModified(false);
    EXPECT_FALSE(bmp.Modified());
    EXPECT_EQ(calls, 3);
    bmp.SetModified(true);
    EXPECT_TRUE(bmp.Modified());
    EXPECT_EQ(calls, 4);
    TBitmap other(1, 1, pf24bit);
    bmp.Assign(other);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    EXPECT_EQ(bmp.Width(), 1);
}

TEST(Bitmap, CopiesAreDeepAndDoNotTakeTheHandler) {
    TBitmap a(2, 1, pf24bit);
    a.OnChange = [](TBitmap*) {};
    a.ScanLine(0)[0] = 7;
    TBitmap b(a);
    EXPECT_FALSE(b.OnChange);
    b.ScanLine(0)[0] = 8;
    EXPECT_EQ(a.ScanLine(0)[0], 7);
}

TEST(Bitmap, AMoveTakesThePixelsAndLeavesTheHandler) {
    TBitmap decoded(3, 2, pf8bit);
    SetPixel(decoded, 2, 1, C(0, 0, 255));
    const std::uint8_t* pixels = decoded.Bits();
    TBitmap attached(1, 1, pf24bit);
    bool told = false;
    attached.OnChange = [&](TBitmap*) { told = true; };
    attached = std::move(decoded);
    EXPECT_EQ(attached.Bits(), pixels) << "no copy";
    EXPECT_EQ(attached.Width(), 3);
    EXPECT_EQ(attached.PixelFormat(), pf8bit);
    EXPECT_EQ(Pixel(attached, 2, 1), C(0, 0, 255));
    EXPECT_TRUE(decoded.Empty());
    EXPECT_EQ(decoded.ImageSize(), 0u);
    ASSERT_TRUE(attached.OnChange);
    attached.Changed();
    EXPECT_TRUE(told);
}

TEST(Bitmap, AQImageWrapsThePixelsWithoutCopying) {
    TBitmap rgb(5, 3, pf24bit);
    {
        QImage image = rgb.WrapQImage();
        ASSERT_EQ(image.format(), QImage::Format_BGR888);
        EXPECT_EQ(image.constBits(), rgb.Bits());
        EXPECT_EQ(image.bytesPerLine(), rgb.BytesPerLine());
        QPainter p(&image);
        p.fillRect(1, 1, 2, 1, QColor(10, 20, 30));
    }
    EXPECT_EQ(Pixel(rgb, 1, 1), C(30, 20, 10));
    EXPECT_EQ(Pixel(rgb, 3, 1), C(0, 0, 0));

    TBitmap mono(10, 2, pf1bit);
    mono.ScanLine(1)[0] = 0x80;
    QImage image = mono.WrapQImage();
    ASSERT_EQ(image.format(), QImage::Format_Mono);
    EXPECT_EQ(image.constBits(), mono.Bits());
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));

    EXPECT_TRUE(TBitmap(4, 4, pf4bit).WrapQImage().isNull());
    EXPECT_TRUE(TBitmap().WrapQImage().isNull());
    TBitmap nibbles(3, 1, pf4bit);
    nibbles.ScanLine(0)[0] = 0x0F;
    const QImage copy = nibbles.ToQImage();
    EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(copy.pixel(1, 0), qRgb(255, 255, 255));
}

// While an operation keeps them, a large pixel buffer freed is given to the next one asked for of its
// size, never to two at once, and a buffer of another size is fresh; a filled bitmap made in the
// kept memory is zero, and a copy's pixels are its own.
TEST(Bitmap, AFreedLargeBufferServesTheNextOfItsSizeOnly) {
    const TPixelMemoryReuse reuse;
    constexpr std::size_t Large = std::size_t(8) << 20;
    auto* a = static_cast<std::uint8_t*>(AllocatePixelMemory(Large));
    auto* b = static_cast<std::uint8_t*>(AllocatePixelMemory(Large));
    ASSERT_NE(a, b);
    std::fill(b, b + Large, std::uint8_t(0x5A));
    FreePixelMemory(a, Large);
    auto* c = static_cast<std::uint8_t*>(AllocatePixelMemory(Large));
    EXPECT_EQ(c, a);
    auto* d = static_cast<std::uint8_t*>(AllocatePixelMemory(Large));
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    EXPECT_TRUE(std::all_of(b, b + Large, [](std::uint8_t v) { return v == 0x5A; }));
    FreePixelMemory(c, Large);
    auto* e = static_cast<std::uint8_t*>(AllocatePixelMemory(2 * Large));
    EXPECT_NE(e, c);
    for (auto* p : {b, d})
        FreePixelMemory(p, Large);
    FreePixelMemory(e, 2 * Large);
    TBitmap first = TBitmap::Unfilled(2048, 1024, pf24bit);
    std::fill(first.Bits(), first.Bits() + first.ImageSize(), std::uint8_t(7));
    TBitmap second = first;
    first = TBitmap();
    TBitmap third(2048, 1024, pf24bit);
    EXPECT_TRUE(
        std::all_of(third.Bits(), third.Bits() + third.ImageSize(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(second.Bits(), second.Bits() + second.ImageSize(),
                            [](std::uint8_t v) { return v == 7; }));
}

// ---- Snapshots.

namespace {

// A 24-bit picture whose every byte tells its row and column.
TBitmap Numbered(int Width, int Height) {
    TBitmap bmp(Width, Height, pf24bit);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width * 3; ++x)
            bmp.ScanLine(y)[x] = std::uint8_t(y * 31 + x);
    return bmp;
}

// The rows of the snapshot, read in Order, each as its bytes.
std::vector<std::vector<std::uint8_t>> ReadAll(TPixelSnapshot& Snapshot, const std::vector<int>& Order) {
    std::vector<std::vector<std::uint8_t>> rows(std::size_t(Snapshot.Height()));
    for (int y : Order)
        Snapshot.ReadRow(y, [&](const std::uint8_t* Row) {
            rows[std::size_t(y)].assign(Row, Row + Snapshot.BytesPerLine());
        });
    return rows;
}

std::vector<std::vector<std::uint8_t>> RowsOf(const TBitmap& Bmp) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < Bmp.Height(); ++y)
        rows.emplace_back(Bmp.ScanLine(y), Bmp.ScanLine(y) + Bmp.BytesPerLine());
    return rows;
}

} // namespace

// Every road by which a bitmap changes or lets its pixels go, taken after the snapshot read row 1
// and before it read the others: the snapshot reads every row as it stood, and only the rows it had
// not read when the bitmap wrote into them were copied for it.
TEST(PixelSnapshot, ReadsThePixelsAsTheyStoodWhateverTheBitmapDoesMeanwhile) {
    struct Case {
        const char* Name;
        std::function<void(TBitmap&)> Change;
        int Kept; // rows copied: the three not read, where the pixels stay in the bitmap's buffer
    };
    const std::vector<Case> cases = {
        {"a row written", [](TBitmap& B) { B.ScanLine(2)[0] ^= 0xFF; }, 1},
        {"the row already read written", [](TBitmap& B) { B.ScanLine(1)[0] ^= 0xFF; }, 0},
        {"every row written through Bits", [](TBitmap& B) { std::fill_n(B.Bits(), B.ImageSize(), 7); }, 3},
        {"painted through a QImage",
         [](TBitmap& B) {
             QImage image = B.WrapQImage();
             QPainter(&image).fillRect(image.rect(), Qt::red);
         },
         3},
        {"cleared", [](TBitmap& B) { B.Clear(); }, 3},
        {"resized", [](TBitmap& B) { B.SetSize(2, 9); }, 0},
        {"converted", [](TBitmap& B) { B.SetPixelFormat(pf8bit); }, 0},
        {"another picture assigned", [](TBitmap& B) { B = Numbered(4, 4); }, 0},
        {"another picture moved in", [](TBitmap& B) { B = TBitmap(3, 3, pf24bit); }, 0},
        {"ended",
         [](TBitmap& B) {
             B.~TBitmap();
             new (&B) TBitmap();
         },
         0},
        {"moved to another that writes it",
         [](TBitmap& B) {
             TBitmap other = std::move(B);
             other.ScanLine(3)[5] = 1;
             B = std::move(other);
             B.ScanLine(0)[5] = 1;
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bmp = Numbered(5, 4);
        const auto before = RowsOf(bmp);
        TPixelSnapshot snapshot(bmp);
        auto read = ReadAll(snapshot, {1});
        c.Change(bmp);
        const auto rest = ReadAll(snapshot, {3, 0, 2});
        for (int y : {0, 2, 3})
            read[std::size_t(y)] = rest[std::size_t(y)];
        EXPECT_EQ(read, before);
        EXPECT_EQ(snapshot.KeptRows(), c.Kept);
    }
}

// What only reads the bitmap copies nothing for a snapshot; a row read twice, and a row of a
// snapshot let go, are refused; a bitmap whose snapshot was let go copies nothing more.
TEST(PixelSnapshot, ReadingCopiesNothingAndEachRowIsReadOnce) {
    TBitmap bmp = Numbered(6, 3);
    TPixelSnapshot snapshot(bmp);
    const TBitmap& reader = bmp;
    (void)reader.ScanLine(1);
    (void)reader.Bits();
    (void)reader.ToQImage();
    const TBitmap copy = bmp;
    EXPECT_EQ(snapshot.KeptRows(), 0);
    (void)ReadAll(snapshot, {0});
    EXPECT_THROW((void)ReadAll(snapshot, {0}), EInvalidGraphic);
    EXPECT_THROW((void)ReadAll(snapshot, {3}), EInvalidGraphic);
    snapshot.Release();
    bmp.ScanLine(2)[0] = 0;
    EXPECT_EQ(snapshot.KeptRows(), 0);
    EXPECT_THROW((void)ReadAll(snapshot, {1}), EInvalidGraphic);
}

// A reader on another thread reads the rows while this one writes each of them again and again: it
// reads the picture as it stood when the snapshot was taken, whatever the interleaving.
TEST(PixelSnapshot, AReaderOnAnotherThreadSeesNoWriteMadeAfterTheSnapshot) {
    for (int round = 0; round < 20; ++round) {
        TBitmap bmp = Numbered(300, 200);
        const auto before = RowsOf(bmp);
        TPixelSnapshot snapshot(bmp);
        std::vector<int> order(200);
        for (int y = 0; y < 200; ++y)
            order[std::size_t(y)] = (y * 37 + round) % 200;
        std::vector<std::vector<std::uint8_t>> read;
        std::thread reader([&] { read = ReadAll(snapshot, order); });
        for (int pass = 0; pass < 3; ++pass)
            for (int y = 0; y < 200; ++y)
                std::fill_n(bmp.ScanLine((y * 7 + pass) % 200), 900, std::uint8_t(pass + 1));
        reader.join();
        ASSERT_EQ(read, before) << "round " << round;
    }
}

// A snapshot let go on its reader's thread while the bitmap writes into its rows (a copy that failed
// before it read them): the bitmap keeps nothing for it after, and nothing is left behind (the leak
// checker of the test build tells).
TEST(PixelSnapshot, ASnapshotLetGoWhileTheBitmapWritesLeavesNothing) {
    for (int round = 0; round < 1000; ++round) {
        TBitmap bmp(8, 64, pf24bit);
        TPixelSnapshot snapshot(bmp);
        std::atomic<int> ready{0};
        std::thread reader([&] {
            ++ready;
            while (ready.load() < 2) {
            }
            snapshot.Release();
        });
        ++ready;
        while (ready.load() < 2) {
        }
        for (int y = 0; y < 64; ++y)
            bmp.ScanLine(y)[0] ^= 1;
        reader.join();
    }
}
