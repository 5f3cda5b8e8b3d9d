/*
 * Keeps a picture as a whole 24-bit BMP in memory: the headers, then rows stored bottom-up, each
 * padded to a multiple of 4 bytes. InitPixels or InitUnfilled must run after Width and Height are
 * set; until then seeks and views find too few bytes and fail or come back empty. SeekCell places
 * the PixelPos cursor by top-based coordinates. ReadPixel and WritePixel move it 3 bytes on, so
 * calls that follow each other run rightward along one row. The row views start at the top row and
 * use a negative stride.
 */
#include "model/UmapRect.h"

#include "platform/Bytes.h"
#include "platform/Errors.h"
#include "platform/HugePages.h"

#include <algorithm>
#include <cstring>
#include <limits>

qsizetype MmapRect::Stride() const {
    // Width 5 gives 15 bytes, rounded up to a stride of 16; a negative width counts as 0.
    return (qsizetype(std::max(Width, 0)) * 3 + 3) / 4 * 4;
}

void MmapRect::InitPixels() {
    MakeStream(true);
}

void MmapRect::InitUnfilled() {
    MakeStream(false);
}

void MmapRect::MakeStream(bool Fill) {
    if (Width < 0 || Height < 0)
        throw ERangeError(
            QStringLiteral("A picture of %1 x %2 pixels cannot be made").arg(Width).arg(Height));
    const std::int64_t imageSize = std::int64_t(Stride()) * Height;
    // The whole file size must stay within a signed 32-bit value, as the header's size fields are
    // 32 bits.
    if (imageSize > std::numeric_limits<std::int32_t>::max() - HeadersSize)
        throw ERangeError(QStringLiteral("A picture of %1 x %2 pixels is too large").arg(Width).arg(Height));
    ByteWriter w;
    // File header.
    w.WriteU8('B');
    w.WriteU8('M');
    w.WriteU32LE(std::uint32_t(HeadersSize + imageSize));
    w.WriteU32LE(0);
    w.WriteU32LE(HeadersSize);
    // Information header: bottom-up rows, 24 bits per pixel, no compression.
    w.WriteU32LE(InfoHeaderSize);
    w.WriteI32LE(Width);
    w.WriteI32LE(Height);
    w.WriteU16LE(1);
    w.WriteU16LE(24);
    w.WriteU32LE(0);
    w.WriteU32LE(std::uint32_t(imageSize));
    w.WriteU32LE(0);
    w.WriteU32LE(0);
    w.WriteU32LE(0);
    w.WriteU32LE(0);
    // The headers, then the pixels, all black or left as they come, in place: the image is never
    // copied whole. A large stream asks for huge pages before its first bytes are written.
    Pixels.clear();
    // Reserving the full size once lets the huge-page advice cover the final buffer before any
    // byte is written; the pixels are appended as zeros, which is black.
    if (Fill) {
        Pixels.reserve(qsizetype(HeadersSize + imageSize));
        HugePages::Advise(Pixels.data(), std::size_t(Pixels.capacity()));
        Pixels.append(reinterpret_cast<const char*>(w.Buffer().data()), qsizetype(w.Size()));
        Pixels.append(qsizetype(imageSize), '\0');
    } else {
        // Only the row padding is zeroed here; the pixel bytes wait for the caller. Width 5 zeroes
        // 1 byte per row, and width 4 (12 = stride) skips the loop.
        Pixels.resize(qsizetype(HeadersSize + imageSize));
        HugePages::Advise(Pixels.data(), std::size_t(Pixels.size()));
        std::memcpy(Pixels.data(), w.Buffer().data(), w.Size());
        const qsizetype used = qsizetype(Width) * 3, stride = Stride();
        if (used < stride)
            for (std::int64_t y = 0; y < Height; ++y)
                std::memset(Pixels.data() + HeadersSize + y * stride + used, 0, std::size_t(stride - used));
    }
    PixelPos = 0;
}

bool MmapRect::SeekCell(int X, int Y) {
    if (X < 0 || X >= Width || Y < 0 || Y >= Height)
        return false;
    // Rows are stored bottom-up, so row 0 (the top) is the last stride bytes: with stride 16, Y =
    // 0 and X = 2 give size - 16 + 6. The check below catches a byte array shorter than the sizes
    // say.
    const qsizetype pos = Pixels.size() - qsizetype(Y + 1) * Stride() + qsizetype(X) * 3;
    if (pos < 0)
        return false;
    PixelPos = pos;
    return true;
}

TColor MmapRect::ReadPixel() {
    if (PixelPos < 0 || PixelPos + 3 > Pixels.size())
        throw EReadError(QStringLiteral("Read past the end of the picture"));
    const auto* p = reinterpret_cast<const std::uint8_t*>(Pixels.constData() + PixelPos);
    PixelPos += 3;
    // The first stored byte becomes bits 16 to 23, the same order WritePixel stores.
    return (TColor(p[0]) << 16) | (TColor(p[1]) << 8) | TColor(p[2]);
}

void MmapRect::WritePixel(TColor Color) {
    if (PixelPos < 0 || PixelPos + 3 > Pixels.size())
        throw EWriteError(QStringLiteral("Write past the end of the picture"));
    char* p = Pixels.data() + PixelPos;
    p[0] = char((Color >> 16) & 0xFF);
    p[1] = char((Color >> 8) & 0xFF);
    p[2] = char(Color & 0xFF);
    PixelPos += 3;
}

TColor MmapRect::GetPixel(int X, int Y) {
    // Outside the picture GetPixel gives 0 and SetPixel writes nothing.
    return SeekCell(X, Y) ? ReadPixel() : 0;
}

void MmapRect::SetPixel(int X, int Y, TColor Color) {
    if (SeekCell(X, Y))
        WritePixel(Color);
}

void MmapRect::Fill(TColor Color) {
    // One seek per row, then Width writes in sequence; the padding bytes are never touched.
    for (int y = 0; y < Height; ++y)
        if (SeekCell(0, y))
            for (int x = 0; x < Width; ++x)
                WritePixel(Color);
}

void MmapRect::Assign(const MmapRect& Source) {
    if (&Source == this)
        return;
    Pixels = Source.Pixels;
    // The cursor starts over rather than taking the source's position.
    PixelPos = 0;
    Width = Source.Width;
    Height = Source.Height;
    RepeatX = Source.RepeatX;
    RepeatY = Source.RepeatY;
    ClickedX = Source.ClickedX;
    ClickedY = Source.ClickedY;
    Diagonal = Source.Diagonal;
    Transparent = Source.Transparent;
    TransparentColor = Source.TransparentColor;
    Floating = Source.Floating;
    PosX = Source.PosX;
    PosY = Source.PosY;
}

MRowView MmapRect::ReadView() const {
    const qsizetype stride = Stride();
    // An empty view when a size is not positive or the bytes are fewer than headers plus all rows.
    // Rows run from the last stride bytes (the top) downward in memory: with Height 2, row 1
    // starts at size - 2 × stride.
    if (Width <= 0 || Height <= 0 || Pixels.size() < HeadersSize + stride * Height)
        return {};
    const auto* last = reinterpret_cast<const std::uint8_t*>(Pixels.constData()) + (Pixels.size() - stride);
    return {const_cast<std::uint8_t*>(last), -std::ptrdiff_t(stride), Width, Height};
}

MRowView MmapRect::RowView() {
    const qsizetype stride = Stride();
    if (Width <= 0 || Height <= 0 || Pixels.size() < HeadersSize + stride * Height)
        return {};
    // data() makes the bytes the picture's own before a view may write through them.
    auto* last = reinterpret_cast<std::uint8_t*>(Pixels.data()) + (Pixels.size() - stride);
    return {last, -std::ptrdiff_t(stride), Width, Height};
}
