// The raster picture held as a BMP file image, and the project header's palette values.
#include "model/UColors.h"
#include "model/UmapRect.h"
#include "model/UprjHeader.h"
#include "platform/Bytes.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

TEST(MmapRect, CreatedEmptyWithItsSettings) {
    // A new rectangle has no pixels, a repeat of 1 on each axis and every flag off.
    MmapRect r;
    EXPECT_EQ(r.Width, 0);
    EXPECT_EQ(r.Height, 0);
    EXPECT_EQ(r.RepeatX, 1);
    EXPECT_EQ(r.RepeatY, 1);
    EXPECT_FALSE(r.Diagonal);
    EXPECT_FALSE(r.Floating);
    EXPECT_FALSE(r.Transparent);
    r.InitPixels();
    // 54 bytes is a 14-byte BMP file header plus the 40-byte info header checked below.
    ASSERT_EQ(r.Pixels.size(), 54); // only the two headers
    EXPECT_EQ(r.Pixels.left(2), QByteArray("BM"));
    // With no pixels there is no cell to seek, and GetPixel answers 0.
    EXPECT_FALSE(r.SeekCell(0, 0));
    EXPECT_EQ(r.GetPixel(0, 0), 0u);
}

TEST(MmapRect, BmpImageAndPixelAddressing) {
    MmapRect r;
    r.Width = 5;
    r.Height = 2;
    r.InitPixels();
    // Five pixels take 15 bytes, and a BMP row is padded to a multiple of 4, so the stride is 16.
    EXPECT_EQ(r.Stride(), 16);
    ASSERT_EQ(r.Pixels.size(), 54 + 32);
    ByteReader h(r.Pixels);
    // 54 header bytes plus 2 rows of 16 bytes gives 86.
    EXPECT_EQ(h.PeekU32LE(2), 86u);  // file size
    EXPECT_EQ(h.PeekU32LE(10), 54u); // pixel offset
    EXPECT_EQ(h.PeekU32LE(14), 40u);
    EXPECT_EQ(h.PeekU32LE(18), 5u);
    EXPECT_EQ(h.PeekU32LE(22), 2u); // positive height: rows bottom-up
    EXPECT_EQ(h.PeekU16LE(28), 24u);

    ASSERT_TRUE(r.SeekCell(0, 0));
    // Rows are stored bottom-up, so row 0 is the last 16 bytes of the stream.
    EXPECT_EQ(r.PixelPos, r.Pixels.size() - 16);
    ASSERT_TRUE(r.SeekCell(4, 1));
    // Row 1 is the first stored row, and x 4 sits 4 · 3 = 12 bytes into it.
    EXPECT_EQ(r.PixelPos, r.Pixels.size() - 32 + 12);

    r.SetPixel(1, 0, 0x0000FF); // red
    const qsizetype at = r.Pixels.size() - 16 + 3;
    EXPECT_EQ(std::uint8_t(r.Pixels[at]), 0x00);
    EXPECT_EQ(std::uint8_t(r.Pixels[at + 1]), 0x00);
    // The value's low byte lands in the third stored byte, since a BMP pixel is kept as blue,
    // green, red.
    EXPECT_EQ(std::uint8_t(r.Pixels[at + 2]), 0xFF);
    EXPECT_EQ(r.GetPixel(1, 0), 0x0000FFu);
    r.SetPixel(4, 1, 0x123456);
    EXPECT_EQ(r.GetPixel(4, 1), 0x123456u);

    const QByteArray before = r.Pixels;
    // Outside the picture, reads give 0, writes are dropped and seeks fail, so the bytes stay as
    // they were.
    for (auto [x, y] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 2}}) {
        EXPECT_EQ(r.GetPixel(x, y), 0u);
        r.SetPixel(x, y, 0xFFFFFF);
        EXPECT_FALSE(r.SeekCell(x, y));
    }
    EXPECT_EQ(r.Pixels, before);
}

TEST(MmapRect, FillAssignAndBadSizes) {
    MmapRect r;
    r.Width = 3;
    r.Height = 3;
    r.InitPixels();
    r.Fill(0xABCDEF);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(r.GetPixel(x, y), 0xABCDEFu);
    // Three pixels fill 9 of the 12 bytes in a row, so byte 54 + 9 is padding.
    EXPECT_EQ(std::uint8_t(r.Pixels[54 + 9]), 0); // row padding stays 0

    r.RepeatX = 4;
    r.TransparentColor = 0x111111;
    r.Floating = true;
    r.PosY = 7;
    MmapRect copy;
    // Assign copies the pixel bytes together with the repeat, transparency, floating and position
    // settings.
    copy.Assign(r);
    EXPECT_EQ(copy.Pixels, r.Pixels);
    EXPECT_EQ(copy.RepeatX, 4);
    EXPECT_EQ(copy.TransparentColor, 0x111111u);
    EXPECT_TRUE(copy.Floating);
    EXPECT_EQ(copy.PosY, 7);
    copy.SetPixel(0, 0, 1);
    EXPECT_EQ(r.GetPixel(0, 0), 0xABCDEFu); // separate bytes

    // Only two bytes remain, too few for a 3-byte pixel, so the read and the write both throw.
    r.PixelPos = r.Pixels.size() - 2;
    EXPECT_THROW(r.ReadPixel(), EReadError);
    EXPECT_THROW(r.WritePixel(0), EWriteError);
    const QByteArray before = r.Pixels;
    r.Width = -1;
    // A negative width, and a 100000 x 100000 picture of about 3·10^10 bytes, are both refused
    // before the old stream is replaced.
    EXPECT_THROW(r.InitPixels(), ERangeError);
    r.Width = 100000;
    r.Height = 100000;
    EXPECT_THROW(r.InitPixels(), ERangeError);
    EXPECT_EQ(r.Pixels, before);
}

// A stream made for a copy or a turn to fill has the headers of a blank one and zero padding, and
// refuses the sizes the blank one refuses, leaving the old stream.
TEST(MmapRect, AnUnfilledStreamHasTheBlankOnesHeadersAndPadding) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}, {0, 4}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        MmapRect blank, unfilled;
        blank.Width = unfilled.Width = w;
        blank.Height = unfilled.Height = h;
        blank.InitPixels();
        // Bytes left over from an earlier picture must not show through the padding.
        unfilled.Width = 40;
        unfilled.Height = 40;
        unfilled.InitPixels();
        unfilled.Fill(0xFFFFFF);
        unfilled.Width = w;
        unfilled.Height = h;
        unfilled.InitUnfilled();
        ASSERT_EQ(unfilled.Pixels.size(), blank.Pixels.size());
        EXPECT_EQ(unfilled.Pixels.left(MmapRect::HeadersSize), blank.Pixels.left(MmapRect::HeadersSize));
        // InitUnfilled also resets PixelPos to 0.
        EXPECT_EQ(unfilled.PixelPos, 0);
        for (int y = 0; y < h; ++y) {
            const qsizetype row = MmapRect::HeadersSize + y * unfilled.Stride();
            // Only the padding after the 3·w data bytes of each row is checked; the data bytes are
            // left for the caller to fill.
            for (qsizetype i = 3 * w; i < unfilled.Stride(); ++i)
                EXPECT_EQ(unfilled.Pixels[row + i], '\0') << "row " << y << " byte " << i;
        }
    }
    MmapRect r;
    r.Width = 2;
    r.Height = 2;
    r.InitPixels();
    const QByteArray before = r.Pixels;
    r.Width = 100000;
    r.Height = 100000;
    EXPECT_THROW(r.InitUnfilled(), ERangeError);
    EXPECT_EQ(r.Pixels, before);
}

namespace {
// A minimal header owner whose reserved colour is 0xFF0000 and whose substitute is 0xFE0000.
class MSampleProject : public QObject, public MProjectHeaderOwner {
public:
    MPalette Palette;
    MPalette& HeaderPalette() override { return Palette; }
    TColor ReservedColor() const override { return 0xFF0000; }
    TColor ReservedColorSubstitute() const override { return 0xFE0000; }
};
} // namespace

TEST(MProjHeader, ApplyHeaderFillsTheOwnersPalette) {
    MSampleProject project;
    MProjHeader header(&project);
    for (int i = 0; i < 64; ++i)
        header.Values[std::size_t(i)] = 0x010101 * i;
    // The reserved colour at index 3 and its substitute at index 4 both come out as the
    // substitute.
    header.Values[3] = 0xFF0000;
    header.Values[4] = 0xFE0000;
    header.ApplyHeader();
    EXPECT_EQ(project.Palette.Color(0), 0u);
    EXPECT_EQ(project.Palette.Color(3), 0xFE0000u);
    EXPECT_EQ(project.Palette.Color(4), 0xFE0000u);
    EXPECT_EQ(project.Palette.Color(31), 0x010101u * 31);
    // Value 32 would be 0x202020, so the palette keeps its own entry at 32.
    EXPECT_EQ(project.Palette.Color(32), 0xFF0000u); // values 32..63 never reach it

    QObject stranger;
    MProjHeader other(&stranger);
    other.Values = header.Values;
    const MPalette untouched;
    project.Palette.ResetPalette();
    // Neither an owner that is a plain QObject nor a header with no owner writes any palette; the
    // palette stays equal to a freshly made one.
    other.ApplyHeader();
    MProjHeader none;
    none.ApplyHeader();
    EXPECT_EQ(project.Palette.Colors, untouched.Colors);
}

TEST(MProjHeader, ReadsAndWritesItsBlock) {
    MProjHeader h;
    for (int i = 0; i < 64; ++i)
        h.Values[std::size_t(i)] = i - 20;
    ByteWriter w;
    h.WriteTo(w);
    // 64 values of 4 bytes each make 256 bytes; −20 is 0xFFFFFFEC, so the first byte is 0xEC and
    // the fourth 0xFF.
    ASSERT_EQ(w.Size(), 256u);
    EXPECT_EQ(w.Buffer()[0], 0xEC); // -20, little-endian
    EXPECT_EQ(w.Buffer()[3], 0xFF);
    const QByteArray bytes = w.ToByteArray();
    ByteReader r(bytes);
    MProjHeader back;
    back.ReadFrom(r);
    EXPECT_EQ(back.Values, h.Values);
    const QByteArray shortBlock = bytes.left(255);
    ByteReader s(shortBlock);
    MProjHeader partial;
    // A block one byte short throws, and the first value is still 0.
    EXPECT_THROW(partial.ReadFrom(s), EReadError);
    EXPECT_EQ(partial.Values[0], 0);
}
