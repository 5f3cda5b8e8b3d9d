/*
 * Checks resampling and rotation of bitmaps: kernel values at fixed points, the contributor lists
 * that weight source pixels, whole-picture resampling through TImageProc with proportional,
 * refused and empty sizes, and the area-averaging stretch compared byte for byte with a plain
 * integer reference built here. Rotation is checked four ways: quarter turns, the same turns made
 * one at a time and then sheared, the sizes and kept pixels of a 30-degree turn, and blending,
 * with 1-bit pictures checked too. Most tests attach a local bitmap to a TImageProc, run one
 * operation on it in place, and then compare the result pixel by pixel or through a colour
 * histogram.
 */
#include "Pictures.h"
#include "imaging/ImageProc.h"
#include "imaging/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace imgtest;

namespace {

// The filters the loops run over, rfNone among them, so each property below is checked once per
// kernel listed here.
const TResampleFilter AllFilters[] = {rfNone,    rfTriangle, rfHermite, rfBell,
                                      rfBSpline, rfLanczos3, rfMitchell};

// Counts pixels per BGR value; two pictures with equal histograms hold the same colours in the
// same numbers wherever they sit, which is how the rotation tests show that no pixel was changed,
// dropped or doubled.
std::map<std::uint32_t, int> Histogram(const TBitmap& bmp) {
    std::map<std::uint32_t, int> h;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            ++h[BGRValue(Pixel(bmp, x, y))];
    return h;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    // Size and format are compared first, so the pixel loop never reads past the smaller bitmap.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(Pixel(a, x, y) == Pixel(b, x, y)))
                return false;
    return true;
}

TBitmap Numbered(int w, int h) {
    // Each pixel carries its position in its first two values and 100 + x + 10·y in the third (x
    // 2, y 3 gives 132), so a pixel that moved to the wrong place can be told apart.
    return Picture(w, h, [](int x, int y) { return C(x, y, 100 + x + 10 * y); });
}

} // namespace

TEST(Resample, KernelsAtKnownPoints) {
    // The triangle is 1 − |x|, so 0.25 gives 0.75.
    EXPECT_DOUBLE_EQ(FilterKernel(rfTriangle, 0.25), 0.75);
    EXPECT_DOUBLE_EQ(FilterKernel(rfHermite, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(FilterKernel(rfBell, -1.0), 0.125);
    EXPECT_DOUBLE_EQ(FilterKernel(rfBSpline, 0.0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(FilterKernel(rfLanczos3, 0.0), 1.0);
    // sin(π) is not exactly zero in floating point, so the Lanczos zero at 1 is checked with a
    // tolerance, while 3.0 is the edge of its reach and must be exactly 0.
    EXPECT_NEAR(FilterKernel(rfLanczos3, 1.0), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(FilterKernel(rfLanczos3, 3.0), 0.0);
    EXPECT_NEAR(FilterKernel(rfMitchell, 0.0), 8.0 / 9.0, 1e-12);
    EXPECT_DOUBLE_EQ(FilterKernel(rfMitchell, 2.0), 0.0);
}

TEST(Resample, HalvingWithTheTriangleWeighsThreeNeighbours) {
    // Halving 8 source pixels into 4 widens the triangle so that each destination reaches past its
    // nearest source pixel.
    const auto lists = BuildContributors(8, 4, rfTriangle);
    ASSERT_EQ(lists.size(), 4u);
    const auto& l = lists[1]; // center 2, reach 2
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].Index, 1);
    // The three weights 0.25, 0.5 and 0.25 add up to 1, so a uniform row keeps its value.
    EXPECT_DOUBLE_EQ(l[0].Weight, 0.25);
    EXPECT_EQ(l[1].Index, 2);
    EXPECT_DOUBLE_EQ(l[1].Weight, 0.5);
    EXPECT_DOUBLE_EQ(l[2].Weight, 0.25);
    // At the left edge the index is reflected.
    EXPECT_EQ(lists[0][0].Index, 1);
}

// Sources of 1 to 3 pixels are narrower than the reach of the wider kernels, so a reflected index
// may have to fold more than once; every index must still fall in [0, S).
TEST(Resample, ReflectedIndicesStayInsideNarrowSources) {
    for (TResampleFilter f : AllFilters)
        for (int S : {1, 2, 3})
            for (int D : {1, 2, 5, 17}) {
                const auto lists = BuildContributors(S, D, f);
                for (const auto& list : lists)
                    for (const TContributor& c : list) {
                        ASSERT_GE(c.Index, 0);
                        ASSERT_LT(c.Index, S);
                    }
            }
}

// A single colour must come out unchanged under every filter and every change of size or aspect; a
// weight sum off from 1, or an overshoot at the edges, would show up as a second histogram entry.
TEST(Resample, UniformPicturesStayUniform) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {13, 2}, {40, 25}, {3, 90}};
    for (TResampleFilter f : AllFilters)
        for (auto [w, h] : {std::pair{20, 10}, std::pair{1, 1}, std::pair{3, 1}}) {
            for (auto [nw, nh] : sizes) {
                TImageProc proc;
                TBitmap picture = Uniform(w, h, C(10, 128, 250));
                proc.SetAttachedBitmap(&picture);
                proc.Resample(nw, nh, f);
                ASSERT_EQ(picture.Width(), nw);
                ASSERT_EQ(picture.Height(), nh);
                const auto hist = Histogram(picture);
                ASSERT_EQ(hist.size(), 1u)
                    << "filter " << f << " " << w << "x" << h << " to " << nw << "x" << nh;
                EXPECT_EQ(hist.begin()->first, BGRValue(C(10, 128, 250)));
            }
        }
}

TEST(Resample, NegativeSidesKeepTheProportions) {
    TImageProc proc;
    TBitmap picture = Numbered(200, 100);
    proc.SetAttachedBitmap(&picture);
    // −1 derives that side from the other one, keeping the aspect ratio: 200x100 to a height of 50
    // gives a width of 100.
    proc.Resample(-1, 50, rfNone);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 50);
    // 100x50 to a width of 30 gives 30 · 50 / 100 = 15.
    proc.Resample(30, -1, rfBell);
    EXPECT_EQ(picture.Width(), 30);
    EXPECT_EQ(picture.Height(), 15);
    const TBitmap before = picture;
    // With both sides −1 the size and pixels stay as they were, yet an undo step is still
    // recorded.
    proc.Resample(-1, -1, rfNone);
    EXPECT_TRUE(SamePixels(picture, before));
    EXPECT_TRUE(proc.CanUndo());
    // A proportional side past the largest size is refused; the picture stays.
    TBitmap narrow = Numbered(4, 1);
    proc.SetAttachedBitmap(&narrow);
    // A 4x1 picture at a height of 2^30 would need a width of 2^32, and at 0x7FFFFFFF nearly 2^33,
    // both past the int range; the throw comes before the pixels change.
    for (int height : {1 << 30, 0x7FFFFFFF})
        EXPECT_THROW(proc.Resample(-1, height, rfNone), EInvalidGraphic);
    EXPECT_TRUE(SamePixels(narrow, Numbered(4, 1)));
    // An empty picture is left alone.
    TBitmap empty(0, 5, pf24bit);
    proc.SetAttachedBitmap(&empty);
    // A 0x5 picture with both a proportional and a fixed size returns without a throw and stays
    // empty.
    proc.Resample(-1, 10, rfLanczos3);
    proc.Resample(10, 10, rfLanczos3);
    EXPECT_TRUE(empty.Empty());
}

TEST(Resample, TheStretchKeepsCellsCrisp) {
    // Growing repeats pixels: a checkerboard of 1-pixel cells becomes 3-pixel cells.
    const TBitmap board = Picture(4, 3, [](int x, int y) { return (x + y) % 2 ? Grey(255) : C(0, 0, 255); });
    TBitmap big(12, 9, pf24bit);
    StretchBitmap(board, big);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(Pixel(big, x, y), Pixel(board, x / 3, y / 3));
    EXPECT_EQ(Histogram(big).size(), 2u);
    // Shrinking averages the covered area.
    TBitmap small(2, 1, pf24bit);
    StretchBitmap(Picture(4, 1, [](int x, int) { return Grey(x % 2 ? 255 : 0); }), small);
    // The two pixels 0 and 255 average 127.5, which rounds up to 128.
    EXPECT_EQ(Pixel(small, 0, 0), Grey(128));
    TBitmap third(1, 1, pf24bit);
    StretchBitmap(Picture(3, 1, [](int x, int) { return Grey(x == 0 ? 90 : 0); }), third);
    // Three source pixels with 90 + 0 + 0 make 30 exactly.
    EXPECT_EQ(Pixel(third, 0, 0), Grey(30));
    // The same size is an exact copy.
    const TBitmap n = Numbered(7, 5);
    TBitmap same(7, 5, pf24bit);
    StretchBitmap(n, same);
    EXPECT_TRUE(SamePixels(n, same));
    // 1-bit pictures stay 1 bit.
    TBitmap mono(8, 2, pf1bit);
    mono.ScanLine(0)[0] = 0xF0;
    TBitmap half(4, 1, pf1bit);
    StretchBitmap(mono, half);
    EXPECT_EQ(half.PixelFormat(), pf1bit);
    // 0xF0 sets the first four pixels of an 8-pixel row (0x80 is the first); halving pairs them as
    // (1,1), (1,1), (0,0), (0,0), which gives the top bits 1100, or 0xC0.
    EXPECT_EQ(half.ScanLine(0)[0] & 0xF0, 0xC0);
}

namespace {

// The stretch as a plain reference: per axis, each destination index averages the source area it
// covers with integer weights, rounded by a division (rows first, then columns).
std::vector<std::vector<std::pair<int, std::int64_t>>> ReferenceMap(int S, int D, std::int64_t& Den) {
    std::vector<std::vector<std::pair<int, std::int64_t>>> m(static_cast<std::size_t>(D));
    // When shrinking, each destination covers a span S units long (in units where a source pixel
    // is D wide), so its overlaps sum to S, which becomes the divisor; when growing, one source
    // pixel is taken with weight 1.
    Den = D < S ? S : 1;
    for (int i = 0; i < D; ++i) {
        if (D >= S) {
            // This picks the source pixel under the centre of the destination pixel, (i + ½) · S /
            // D, rounded down: for S 4, D 12, i 5 it gives 44 / 24 = 1, the same as 5 / 3.
            m[std::size_t(i)].push_back({int((2 * std::int64_t(i) + 1) * S / (2 * std::int64_t(D))), 1});
            continue;
        }
        // Destination i covers [i·S, (i+1)·S) and source j covers [j·D, (j+1)·D); for S 3, D 1 the
        // overlaps are 1, 1 and 1 with a divisor of 3.
        const std::int64_t lo = std::int64_t(i) * S, hi = std::int64_t(i + 1) * S;
        // j starts at the first source pixel touching lo and stops at hi or at the end of the
        // source.
        for (std::int64_t j = lo / D; j * D < hi && j < S; ++j) {
            const std::int64_t overlap = std::min(hi, (j + 1) * D) - std::max(lo, j * D);
            if (overlap > 0)
                m[std::size_t(i)].push_back({int(j), overlap});
        }
    }
    return m;
}

// There are two passes, horizontal into a packed buffer of DW by source-height triples and then
// vertical, and each pass rounds with (sum + den / 2) / den; the rounding in between is part of
// what the stretch must match.
TBitmap ReferenceStretch(const TBitmap& Source, int DW, int DH) {
    std::int64_t denX = 1, denY = 1;
    const auto mx = ReferenceMap(Source.Width(), DW, denX), my = ReferenceMap(Source.Height(), DH, denY);
    std::vector<std::uint8_t> work(std::size_t(DW) * 3 * std::size_t(Source.Height()));
    for (int y = 0; y < Source.Height(); ++y)
        for (int i = 0; i < DW; ++i)
            for (int k = 0; k < 3; ++k) {
                std::int64_t sum = 0;
                for (const auto& [j, w] : mx[std::size_t(i)])
                    sum += Source.ScanLine(y)[3 * j + k] * w;
                work[(std::size_t(y) * DW + i) * 3 + k] = std::uint8_t((sum + denX / 2) / denX);
            }
    TBitmap out(DW, DH, pf24bit);
    for (int y = 0; y < DH; ++y)
        for (int i = 0; i < 3 * DW; ++i) {
            std::int64_t sum = 0;
            for (const auto& [j, w] : my[std::size_t(y)])
                sum += work[std::size_t(j) * 3 * DW + i] * w;
            out.ScanLine(y)[i] = std::uint8_t((sum + denY / 2) / denY);
        }
    return out;
}

} // namespace

// The stretch's rounding is the exact rounded quotient at every scale: shrinking by large and
// uneven factors (large denominators, sums on and beside the halves), growing, and both at once.
TEST(Resample, TheStretchRoundsAsTheDivisionDoes) {
    struct Case {
        int SW, SH, DW, DH;
    };
    // The cases cover large divisors (1000 to 7), uneven shrinks, one size grown and another
    // shrunk, an unchanged size (9x7) and a plain enlargement.
    const Case cases[] = {{1000, 3, 7, 3},   {997, 5, 3, 2},    {3, 1001, 5, 13}, {9, 7, 9, 7},
                          {5, 4, 23, 11},    {640, 2, 1, 1},    {2, 641, 1, 3},   {4095, 2, 4094, 3},
                          {7, 300, 301, 29}, {255, 255, 2, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SW << "x" << c.SH << " -> " << c.DW << "x" << c.DH);
        // A linear congruential step from a fixed seed makes the same picture on every run.
        std::uint32_t noise = 99;
        const TBitmap source = Picture(c.SW, c.SH, [&](int x, int y) {
            noise = noise * 1103515245u + 12345u;
            // Extremes and runs, so that sums fall on and beside the halves.
            const int n = int((noise >> 16) % 5);
            // About 1 in 5 pixels takes 0, 1 in 5 takes 255 and the rest take noise; the second
            // value ramps with the position and the third alternates between 255 and 1 in runs of
            // three columns.
            return C(n == 0   ? 0
                     : n == 1 ? 255
                              : int((noise >> 8) & 255),
                     (x * 7 + y) % 256, (x / 3) % 2 ? 255 : 1);
        });
        TBitmap out(c.DW, c.DH, pf24bit);
        StretchBitmap(source, out);
        const TBitmap reference = ReferenceStretch(source, c.DW, c.DH);
        // The memcmp covers only 3·DW bytes of each row, so row padding is not compared.
        ASSERT_EQ(out.ImageSize(), reference.ImageSize());
        for (int y = 0; y < c.DH; ++y)
            ASSERT_EQ(std::memcmp(out.ScanLine(y), reference.ScanLine(y), 3 * std::size_t(c.DW)), 0)
                << "row " << y;
        // StretchedBitmap, which returns a new bitmap, must give the same pixels as the in-place
        // form.
        EXPECT_TRUE(SamePixels(StretchedBitmap(source, c.DW, c.DH), reference));
    }
}

TEST(Resample, FastFormMatchesTheFilterWhenGrowing) {
    const TBitmap n = Numbered(6, 4);
    TBitmap a(15, 9, pf24bit), b(15, 9, pf24bit);
    // When growing, ResampleFast gives exactly what ResampleFiltered gives with the same filter.
    ResampleFiltered(n, a, rfMitchell, nullptr, {});
    ResampleFast(n, b, rfMitchell, nullptr, {});
    EXPECT_TRUE(SamePixels(a, b));
    TBitmap c(3, 2, pf24bit), d(3, 2, pf24bit);
    // When shrinking 6x4 to 3x2 it gives the stretch's pixels, even though the Mitchell filter is
    // named.
    ResampleFast(n, c, rfMitchell, nullptr, {});
    StretchBitmap(n, d);
    EXPECT_TRUE(SamePixels(c, d));
}

TEST(Rotate, QuarterTurns) {
    TImageProc proc;
    const TBitmap original = Numbered(3, 2);
    TBitmap picture = original;
    proc.SetAttachedBitmap(&picture);
    // A positive angle turns counter-clockwise, so a 3x2 picture becomes 2x3.
    proc.Rotate(90, false);
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 3);
    // The top row becomes the left column (counter-clockwise).
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Pixel(picture, 0, 2 - x), Pixel(original, x, 0));
    TBitmap minus = original;
    proc.SetAttachedBitmap(&minus);
    // −270 degrees is the same turn as 90.
    proc.Rotate(-270, false);
    EXPECT_TRUE(SamePixels(minus, picture));
    for (int angle : {0, 360, -360, 720}) {
        TBitmap same = original;
        proc.SetAttachedBitmap(&same);
        // Whole turns, with blending on, still give an exact copy.
        proc.Rotate(angle, true);
        EXPECT_TRUE(SamePixels(same, original)) << angle;
    }
    TBitmap half = original;
    proc.SetAttachedBitmap(&half);
    proc.Rotate(180, false);
    // A half turn sends the bottom-right pixel (2, 1) of the 3x2 picture to (0, 0).
    EXPECT_EQ(Pixel(half, 0, 0), Pixel(original, 2, 1));
    TBitmap cw;
    Rotate90Clockwise(original, cw);
    EXPECT_EQ(Pixel(cw, 1, 0), Pixel(original, 0, 0)) << "the top row becomes the right column";
    EXPECT_EQ(Pixel(cw, 0, 2), Pixel(original, 2, 1));
}

// A rotation's whole quarter turns are made in one pass: every angle gives the picture that the turns
// one quarter at a time gave, with the same shear after them; sizes beyond a tile and odd ones.
TEST(Rotate, QuarterTurnsInOnePassMatchTheTurnsOneAtATime) {
    for (auto [w, h] : {std::pair{3, 2}, {1, 1}, {70, 5}, {5, 131}, {129, 67}}) {
        const TBitmap original = Numbered(w, h);
        for (int angle : {90, 180, 270, -90, -180, -270, 450, 100, 200, -135, 300, 46, -46}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " by " << angle);
            // The turns as the rotation made them: counter-clockwise above 45 degrees, clockwise below -45.
            TBitmap turned = original;
            // C++ % keeps the sign: −135 stays −135, which is one clockwise turn with −45 left;
            // 300 is three counter-clockwise turns with 30 left; 46 is one counter-clockwise turn
            // with −44 left.
            int a = angle % 360;
            for (; a > 45; a -= 90) {
                TBitmap next;
                Rotate90CounterClockwise(turned, next);
                turned = next;
            }
            for (; a < -45; a += 90) {
                TBitmap next;
                Rotate90Clockwise(turned, next);
                turned = next;
            }
            TImageProc proc;
            proc.AutoUndo = false;
            // Both runs share this background, so the cells the shear uncovers match too.
            proc.SetBackground(0x123456);
            // For exact quarter turns nothing is left over, and the reference is just the turned
            // picture.
            if (a != 0) {
                proc.SetAttachedBitmap(&turned);
                proc.Rotate(a, false);
            }
            TBitmap picture = original;
            proc.SetAttachedBitmap(&picture);
            proc.Rotate(angle, false);
            proc.SetAttachedBitmap(nullptr);
            EXPECT_TRUE(SamePixels(picture, turned));
        }
    }
}

TEST(Rotate, ThirtyDegreesGivesTheShearSizesAndKeepsEveryPixel) {
    TImageProc proc;
    proc.SetBackground(RGB(0, 0, 255));
    const TBitmap original = Picture(100, 50, [](int x, int y) { return C(x, y, 7); });
    TBitmap picture = original;
    proc.SetAttachedBitmap(&picture);
    proc.Rotate(30, false);
    // These are the rotated bounding box rounded up: 100·cos 30° + 50·sin 30° ≈ 111.6 gives 112,
    // and 100·sin 30° + 50·cos 30° ≈ 93.3 gives 94.
    EXPECT_EQ(picture.Width(), 112);
    EXPECT_EQ(picture.Height(), 94);
    // The corners show the background, and without blending every source pixel is still there.
    EXPECT_EQ(Pixel(picture, 0, 0), C(255, 0, 0));
    EXPECT_EQ(Pixel(picture, 111, 93), C(255, 0, 0));
    auto hist = Histogram(picture);
    // No source pixel has 255 as its first value (x stops at 99), so removing the background
    // colour leaves only the moved source pixels.
    hist.erase(BGRValue(C(255, 0, 0)));
    EXPECT_EQ(hist, Histogram(original));

    // Counter-clockwise: the top-left corner of the picture moves down the left side.
    TBitmap marker = Uniform(40, 20, Grey(255));
    SetPixel(marker, 0, 0, Grey(0));
    proc.SetAttachedBitmap(&marker);
    proc.Rotate(30, false);
    int mx = -1, my = -1;
    for (int y = 0; y < marker.Height(); ++y)
        for (int x = 0; x < marker.Width(); ++x)
            if (Pixel(marker, x, y) == Grey(0)) {
                mx = x;
                my = y;
            }
    EXPECT_LE(mx, 2);
    // After a 30-degree counter-clockwise turn, the top-left corner of a 40-pixel-wide picture
    // lands about 40 · sin 30° = 20 rows down on the left edge.
    EXPECT_NEAR(my, 20, 2);
}

TEST(Rotate, BlendingKeepsUniformColoursAndSoftensTheEdges) {
    TImageProc proc;
    proc.SetBackground(RGB(0, 0, 0));
    for (int level : {1, 101, 128, 255}) {
        TBitmap picture = Uniform(60, 40, Grey(level));
        proc.SetAttachedBitmap(&picture);
        proc.Rotate(20, true);
        const auto hist = Histogram(picture);
        // More than 90 % of the pixel count keeps the exact grey, so blending touches only the
        // edges.
        EXPECT_GT(hist.at(BGRValue(Grey(level))), 60 * 40 * 9 / 10) << level;
        for (const auto& [colour, count] : hist)
            EXPECT_LE(colour & 0xFF, std::uint32_t(level)) << "edges blend towards the background";
        if (level >= 128) {
            // From level 128 up, the softened edges add more than three distinct colours.
            EXPECT_GT(hist.size(), 3u);
        }
    }
}

// The angles run from −359 to 355 in steps of 7, on one-pixel-wide and one-pixel-high pictures.
TEST(Rotate, SmallAndNarrowPicturesAtEveryAngle) {
    TImageProc proc;
    proc.SetBackground(RGB(1, 2, 3));
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}};
    for (auto [w, h] : sizes)
        for (int angle = -359; angle < 360; angle += 7)
            for (bool aa : {false, true}) {
                TBitmap picture = Numbered(w, h);
                proc.SetAttachedBitmap(&picture);
                proc.Rotate(angle, aa);
                ASSERT_FALSE(picture.Empty());
                // The width stays within 3·(w + h) + 4 pixels.
                ASSERT_LE(picture.Width(), 3 * (w + h) + 4);
                if (!aa) {
                    // No pixel is cut off, however small the picture.
                    auto hist = Histogram(picture);
                    // The background C(3, 2, 1) cannot be a Numbered pixel, whose third value is
                    // at least 100.
                    hist.erase(BGRValue(C(3, 2, 1)));
                    ASSERT_EQ(hist, Histogram(Numbered(w, h))) << w << "x" << h << " by " << angle;
                }
            }
    TBitmap empty(0, 0, pf24bit);
    proc.SetAttachedBitmap(&empty);
    proc.Rotate(30, true);
    // An empty picture with blending on returns without a throw and stays empty.
    EXPECT_TRUE(empty.Empty());
}

TEST(Rotate, OneBitPictures) {
    TBitmap mono(8, 4, pf1bit);
    mono.ScanLine(0)[0] = 0x80; // top-left pixel white
    TProgressRec progress;
    // A quarter turn of an 8x4 1-bit picture gives 4x8 and keeps the 1-bit format.
    Rotate1Bit(mono, false, progress, 90);
    EXPECT_EQ(mono.Width(), 4);
    EXPECT_EQ(mono.Height(), 8);
    EXPECT_EQ(mono.PixelFormat(), pf1bit);

    TImageProc proc;
    TBitmap picture(10, 10, pf1bit);
    proc.SetAttachedBitmap(&picture);
    proc.SetBackground(RGB(255, 255, 255));
    proc.Rotate(45, false);
    EXPECT_EQ(picture.PixelFormat(), pf1bit);
    // With a white background, the corners the 45-degree turn leaves uncovered read as a set bit.
    EXPECT_TRUE(Bit(picture, 0, 0)) << "uncovered corners take the fill bit";
    // There is no assertion here: each angle on a single 1-bit pixel must simply return.
    for (int angle : {-300, -45, 1, 89, 181}) {
        TBitmap tiny(1, 1, pf1bit);
        proc.SetAttachedBitmap(&tiny);
        proc.Rotate(angle, false);
    }
}
