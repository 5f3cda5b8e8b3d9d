/*
 * Reads BMP pictures from a byte reader into a bitmap, and writes bitmaps back as BMP files.
 * ReadBMP hands the work to ReadChecked. ReadChecked checks the 14-byte file header, parses the
 * core, information or OS/2 header with its masks and colour table through ReadHeaders, picks one
 * decoder by compression and bit count, and fills the caller's parameters. Writing runs
 * ChooseOutput, WriteHeaders, WriteRows and CloseFile in that order on one stream, because fields
 * that depend on the rows are written as zeros first and patched at the end. The run-length coders
 * are also callable for single rows, and BmpHeaders24 gives the headers alone for a 24-bit picture
 * whose rows the caller writes.
 */
#include "imaging/BMPFilt.h"

#include "imaging/ImageLimits.h"
#include "imaging/ImageProc.h"
#include "imaging/WriterMono.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

constexpr std::uint16_t BmpType = 19778; // "BM"

// Every refusal of the reader goes through here, so callers see one exception type and message
// whichever check failed.
[[noreturn]] void Unrecognized() {
    throw EInvalidGraphic(QStringLiteral("unrecognized BMP"));
}

const TBGRColor Black{0, 0, 0};

// Bits of one colour channel widened (bit replication) or narrowed to 8 bits, so that a full
// channel of any width is 255.
std::uint8_t ScaleChannel(std::uint32_t v, int bits) {
    // Eight or more bits keep their top eight: a 10-bit value of 1023 gives 1023 >> 2 = 255.
    if (bits >= 8)
        return std::uint8_t(v >> (bits - 8));
    // Fewer bits are repeated until at least eight are filled, and then the extra low bits are
    // dropped. A 5-bit value of 16 becomes 528 after two copies (10 bits), and 528 >> 2 = 132. A
    // 5-bit value of 31 gives 255.
    std::uint32_t r = 0;
    int filled = 0;
    while (filled < 8) {
        r = (r << bits) | v;
        filled += bits;
    }
    return std::uint8_t(r >> (filled - 8));
}

// One bit-field channel: where its bits lie in a pixel and how many there are.
struct Channel {
    // shift is the position of the mask's lowest bit and bits its width; Of uses both to move the
    // channel down and scale it to 8 bits.
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;
    std::uint8_t Of(std::uint32_t pixel) const { return ScaleChannel((pixel & mask) >> shift, bits); }
};

// A mask must be a single run of one bits inside the pixel.
Channel ChannelOf(std::uint32_t mask, int bitCount) {
    // A zero mask cannot name a channel. Neither can a mask with bits above the pixel's width,
    // such as 0x10000 for 16 bits.
    if (mask == 0)
        Unrecognized();
    if (bitCount < 32 && (mask >> bitCount) != 0)
        Unrecognized();
    // Shifted down to its lowest bit, the mask is a single run of ones only if adding one clears
    // every bit. 0x7C00 gives run 31, and 31 & 32 = 0, so it passes. 0x0500 gives run 5, and 5 & 6
    // = 4, so it is refused.
    const int shift = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0)
        Unrecognized();
    return Channel{shift, std::popcount(mask), mask};
}

// The red, green and blue channels of three bit-field masks; masks that share a bit are refused.
std::tuple<Channel, Channel, Channel> ChannelsOf(const std::array<std::uint32_t, 3>& masks, int bitCount) {
    const Channel red = ChannelOf(masks[0], bitCount);
    const Channel green = ChannelOf(masks[1], bitCount);
    const Channel blue = ChannelOf(masks[2], bitCount);
    // Each pair of masks is tested, so a single shared bit anywhere refuses the header.
    if ((masks[0] & masks[1]) | (masks[0] & masks[2]) | (masks[1] & masks[2]))
        Unrecognized();
    return {red, green, blue};
}

// Puts a colour into pixel x of a 24-bit row.
inline void Put24(std::uint8_t* row, int x, TBGRColor c) {
    // Three bytes per pixel in blue, green, red order: the same layout the 24-bit decoder copies
    // whole from the file.
    row[3 * x] = c.b;
    row[3 * x + 1] = c.g;
    row[3 * x + 2] = c.r;
}

// The fields of whichever header form was read, brought to one shape. height is always positive,
// with topDown set when the file's height was negative. version is 2 for the 12-byte core header,
// 3 for the 64-byte OS/2 header, 1 for the 40-byte one and 0 for the other sizes.
struct Header {
    int version = 1;
    bool os2 = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int planes = 1;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xppm = 0;
    std::int32_t yppm = 0;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 3> masks{};
    std::vector<TBGRColor> palette;
};

int DensityToDpi(std::int32_t pixelsPerMetre) {
    const int dpi = DpiOfPixelsPerMetre(pixelsPerMetre);
    // A density too large for a 16-bit dpi is refused. A result of zero falls back to the screen's
    // pixels per inch.
    if (dpi > 65535)
        Unrecognized();
    return dpi == 0 ? ScreenPixelsPerInch() : dpi;
}

// Only the pairings of depth and compression code that the decoders handle pass. Codes 1 and 2 are
// the 8- and 4-bit run-length forms, and 3 is the bit-field form for 16 and 32 bits. Any other
// depth is refused.
bool CompressionFits(int bitCount, std::uint32_t compression) {
    switch (bitCount) {
    case 1:
    case 24:
        return compression == 0;
    case 4:
        return compression == 0 || compression == 2;
    case 8:
        return compression == 0 || compression == 1;
    case 16:
    case 32:
        return compression == 0 || compression == 3;
    default:
        return false;
    }
}

// All entries are read in one call, and the first three bytes of each become blue, green and red.
// entrySize is 3 for the core header and 4 otherwise, and the fourth byte is dropped.
void ReadPalette(ByteReader& r, std::size_t count, int entrySize, std::vector<TBGRColor>& palette) {
    const auto bytes = r.ReadBytes(count * std::size_t(entrySize));
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + i * std::size_t(entrySize);
        palette[i] = TBGRColor{e[0], e[1], e[2]};
    }
}

Header ReadHeaders(ByteReader& r) {
    Header h;
    // The header size is peeked rather than read, because every form's size includes its own first
    // four bytes.
    const std::uint32_t headerSize = r.PeekU32LE(r.Position());
    // The 12-byte core header has 16-bit sides, no compression and, for palette depths, a full
    // table of 2, 16 or 256 three-byte entries.
    if (headerSize == 12) {
        r.Skip(4);
        h.version = 2;
        h.os2 = true;
        h.width = r.ReadU16LE();
        h.height = r.ReadU16LE();
        h.planes = r.ReadU16LE();
        h.bitCount = r.ReadU16LE();
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
            Unrecognized();
        if (h.bitCount <= 8)
            ReadPalette(r, std::size_t(1) << h.bitCount, 3, h.palette);
        return h;
    }
    switch (headerSize) {
    case 16: // OS/2 2.x, short form
    case 40:
    case 52:
    case 56:
    case 64: // OS/2 2.x
    case 108:
    case 124:
        break;
    default:
        Unrecognized();
    }
    // Every longer form is read whole so that r moves past it, but only its first 64 bytes are
    // kept. A 16-byte header leaves the later fields zero, so it reads as uncompressed, with no
    // density and no colour count.
    std::array<std::uint8_t, 64> fields{};
    const auto raw = r.ReadBytes(headerSize);
    std::memcpy(fields.data(), raw.data(), std::min<std::size_t>(64, headerSize));
    // f reads from this zero-padded copy, so every form's fields come from the same offsets
    // without running past a short header.
    ByteReader f(fields.data(), fields.size());
    f.Skip(4);
    h.version = headerSize == 64 ? 3 : headerSize == 40 ? 1 : 0;
    h.os2 = headerSize == 16 || headerSize == 64;
    h.width = f.ReadI32LE();
    const std::int64_t height = f.ReadI32LE();
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.planes = f.ReadU16LE();
    h.bitCount = f.ReadU16LE();
    h.compression = f.ReadU32LE();
    h.imageSize = f.ReadU32LE();
    h.xppm = f.ReadI32LE();
    h.yppm = f.ReadI32LE();
    h.colorsUsed = f.ReadU32LE();
    f.Skip(4); // colours important
    // OS/2 numbers its compressions differently from 3 on (Huffman, RLE24): none is supported.
    if (h.os2 && h.compression > 2)
        Unrecognized();
    if (!CompressionFits(h.bitCount, h.compression))
        Unrecognized();
    if (h.compression == 3) {
        // The masks lie inside the longer headers and right behind the 40-byte one.
        ByteReader& m = headerSize >= 52 ? f : r;
        for (auto& mask : h.masks)
            mask = m.ReadU32LE();
    }
    // A colour count of zero means the full table for a palette depth, for example 256 for 8 bits.
    // Deeper pictures read exactly colorsUsed entries, which may be none. More than 256 entries
    // are refused.
    std::size_t count = h.colorsUsed;
    if (count == 0 && h.bitCount <= 8)
        count = std::size_t(1) << h.bitCount;
    if (count > 256)
        Unrecognized();
    ReadPalette(r, count, 4, h.palette);
    return h;
}

// Gives an empty bitmap its format and size in one allocation of zeroed pixels, for the run-length
// codings, which may leave pixels unwritten.
void Prepare(TBitmap& bmp, int width, int height, TPixelFormat format) {
    bmp.SetPixelFormat(format);
    bmp.SetSize(width, height);
}

// The same for uncompressed rows, which write every pixel: the pixels are not zeroed first.
void PrepareUnfilled(TBitmap& bmp, int width, int height, TPixelFormat format) {
    bmp = TBitmap::Unfilled(width, height, format);
}

// A table of 256 colours for the indices of a palette picture; entries past the file's table are
// not valid.
struct IndexTable {
    // Entries past count stay value-initialised, so any 8-bit index stays inside the array. The
    // decoders compare indices with count to refuse those the file never defined.
    std::array<TBGRColor, 256> colors{};
    int count = 0;
    explicit IndexTable(const std::vector<TBGRColor>& palette) {
        count = int(std::min<std::size_t>(palette.size(), 256));
        std::copy_n(palette.begin(), count, colors.begin());
    }
};

// Row y of the bitmap that receives the file's row i.
int TargetRow(const Header& h, int i) {
    // Without topDown the file stores the bottom row first: with height 3, file row 0 goes to
    // bitmap row 2.
    return h.topDown ? i : int(h.height) - 1 - i;
}

void DecodeOneBit(const Header& h, ByteReader& r, TBitmap& bmp, TProgressRec& progress) {
    const int width = int(h.width);
    const int height = int(h.height);
    const std::size_t rowBytes = std::size_t(RowSize(width, 1));
    const std::size_t n = h.palette.size();
    const TBGRColor c0 = n > 0 ? h.palette[0] : Black;
    // With one palette entry both colours are entry 0, and with none both are black; a set bit is
    // then refused below.
    const TBGRColor c1 = n > 1 ? h.palette[1] : c0;
    const TOneBitTable table = OneBitTableOf(h.palette);
    // When OneBitTableOf gives anything but Colour, the rows are copied as 1-bit pixels through
    // CopyOneBitRow. Otherwise each bit becomes a 24-bit pixel of c0 or c1.
    const bool oneBit = table != TOneBitTable::Colour;
    PrepareUnfilled(bmp, width, height, oneBit ? pf1bit : pf24bit);
    for (int i = 0; i < height; ++i) {
        ReportRows(progress, i);
        const std::uint8_t* src = r.ReadBytes(rowBytes).data();
        std::uint8_t* dst = bmp.ScanLine(TargetRow(h, i));
        if (oneBit) {
            CopyOneBitRow(src, dst, width, table);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // Bits run from the high bit of each byte: pixel 9 is bit 6 of byte 1.
            const bool set = (src[x >> 3] >> (7 - (x & 7))) & 1;
            if (set && n < 2)
                Unrecognized();
            const TBGRColor c = set ? c1 : c0;
            Put24(dst, x, c);
        }
    }
}

void DecodeIndexed(const Header& h, ByteReader& r, TBitmap& bmp, TProgressRec& progress) {
    const int width = int(h.width);
    const int height = int(h.height);
    const std::size_t rowBytes = std::size_t(RowSize(width, h.bitCount));
    const IndexTable table(h.palette);
    PrepareUnfilled(bmp, width, height, pf24bit);
    for (int i = 0; i < height; ++i) {
        ReportRows(progress, i);
        const std::uint8_t* src = r.ReadBytes(rowBytes).data();
        std::uint8_t* dst = bmp.ScanLine(TargetRow(h, i));
        int worst = 0;
        for (int x = 0; x < width; ++x) {
            int index;
            // Eight-bit rows hold one index per byte. Four-bit rows put the even pixel in the high
            // nibble, so pixel 3 is the low nibble of byte 1.
            if (h.bitCount == 8)
                index = src[x];
            else
                index = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
            // Pixels whose index lies past the table are first written from its unused entries.
            // The whole row is then refused if worst reaches count, which costs one comparison per
            // row instead of one per pixel.
            worst = std::max(worst, index);
            const TBGRColor c = table.colors[std::size_t(index)];
            Put24(dst, x, c);
        }
        if (worst >= table.count)
            Unrecognized();
    }
}

void DecodeSixteen(const Header& h, ByteReader& r, TBitmap& bmp, TProgressRec& progress) {
    const int width = int(h.width);
    const int height = int(h.height);
    const std::size_t rowBytes = std::size_t(RowSize(width, 16));
    // Without bit fields a 16-bit pixel is 5-5-5: red in bits 10 to 14, green in 5 to 9 and blue
    // in 0 to 4, with bit 15 unused.
    const std::array<std::uint32_t, 3> masks =
        h.compression == 3 ? h.masks : std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
    const auto [red, green, blue] = ChannelsOf(masks, 16);
    // All 65536 pixel values are mapped once, so each pixel costs one lookup instead of three
    // channel scalings.
    std::vector<TBGRColor> lut(65536);
    for (std::uint32_t p = 0; p < 65536; ++p)
        lut[p] = TBGRColor{blue.Of(p), green.Of(p), red.Of(p)};
    PrepareUnfilled(bmp, width, height, pf24bit);
    for (int i = 0; i < height; ++i) {
        ReportRows(progress, i);
        const std::uint8_t* src = r.ReadBytes(rowBytes).data();
        std::uint8_t* dst = bmp.ScanLine(TargetRow(h, i));
        for (int x = 0; x < width; ++x) {
            // Each pixel is a little-endian 16-bit value used directly as the table index.
            const TBGRColor c = lut[std::size_t(src[2 * x] | (src[2 * x + 1] << 8))];
            Put24(dst, x, c);
        }
    }
}

void DecodeTrueColor(const Header& h, ByteReader& r, TBitmap& bmp, TProgressRec& progress) {
    const int width = int(h.width);
    const int height = int(h.height);
    const std::size_t rowBytes = std::size_t(RowSize(width, h.bitCount));
    // Plain pixels need no masks. That covers 24 bits, 32 bits without bit fields, and bit fields
    // equal to the usual 8-8-8 layout, whose masks are still checked by ChannelsOf first.
    bool plain = h.bitCount == 24 || h.compression == 0;
    Channel red, green, blue;
    if (!plain) {
        std::tie(red, green, blue) = ChannelsOf(h.masks, 32);
        plain = h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
    }
    PrepareUnfilled(bmp, width, height, pf24bit);
    for (int i = 0; i < height; ++i) {
        ReportRows(progress, i);
        const std::uint8_t* src = r.ReadBytes(rowBytes).data();
        std::uint8_t* dst = bmp.ScanLine(TargetRow(h, i));
        if (h.bitCount == 24) {
            // A 24-bit file row already has the bitmap's blue, green, red order, so it is copied
            // whole.
            std::memcpy(dst, src, std::size_t(width) * 3);
        } else if (plain) {
            for (int x = 0; x < width; ++x) {
                // The fourth byte of each plain 32-bit pixel is dropped.
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = std::uint32_t(src[4 * x]) | (std::uint32_t(src[4 * x + 1]) << 8) |
                                        (std::uint32_t(src[4 * x + 2]) << 16) |
                                        (std::uint32_t(src[4 * x + 3]) << 24);
                Put24(dst, x, TBGRColor{blue.Of(p), green.Of(p), red.Of(p)});
            }
        }
    }
}

// Run-length decoding shared by RLE8 and RLE4: rows from the bottom, every move and index bounded
// by the picture and the colour table. A run or absolute block that passes the row's end is cut
// there (common writers pad odd widths to even ones); data past the last row is an error.
template <bool Four>
void DecodeRLE(TBitmap& bitmap, const std::uint8_t* data, std::size_t length, TProgressRec& progress,
               const TBGRColor* colorMap, int count) {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // DecodeRLE8 and DecodeRLE4 are callable from outside, so the target's format and size are
    // checked here rather than trusted from Prepare.
    if (bitmap.PixelFormat() != pf24bit || width < 1 || height < 1)
        Unrecognized();
    int x = 0;
    int row = 0; // counted from the bottom
    // Decoding starts at the bitmap's last row, which holds the file's first.
    std::uint8_t* line = bitmap.ScanLine(height - 1);
    std::size_t pos = 0;
    // A pixel past the row's end is dropped rather than refused, which cuts an overlong run or
    // block. An index past the colour table is refused.
    auto put = [&](int index) {
        if (x >= width)
            return;
        if (index >= count)
            Unrecognized();
        const TBGRColor c = colorMap[index];
        Put24(line, x, c);
        ++x;
    };
    SetProgressRows(progress, height);
    ReportRows(progress, 0);
    for (;;) {
        // Every code is a pair of bytes: a count n and a value c.
        if (length - pos < 2) {
            // Data may end without the end-of-picture code only once every row is there.
            if (row >= height)
                return;
            Unrecognized();
        }
        const int n = data[pos];
        const int c = data[pos + 1];
        pos += 2;
        // n > 0 is a run of n pixels of index c. In RLE4 the two nibbles of c alternate, high
        // first, so a run of 3 with c = 0x12 gives indices 1, 2, 1.
        if (n > 0) {
            if (row >= height)
                Unrecognized();
            for (int k = 0; k < n; ++k)
                put(Four ? ((k & 1) ? (c & 15) : (c >> 4)) : c);
        } else if (c == 0) {
            // End of line: decoding moves to the next row up, at column 0. After the last row,
            // decoding stops there.
            x = 0;
            ++row;
            ReportRows(progress, row);
            if (row >= height)
                return;
            line = bitmap.ScanLine(height - 1 - row);
        } else if (c == 1) {
            // End of picture: rows not reached keep the zeroed pixels that Prepare left.
            return;
        } else if (c == 2) {
            // A delta moves right by its first byte and up by its second. x may end exactly at
            // width, in which case the rest of that row is dropped.
            if (length - pos < 2)
                Unrecognized();
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            if (x > width || row >= height)
                Unrecognized();
            line = bitmap.ScanLine(height - 1 - row);
        } else {
            // An absolute block of c pixels takes c bytes in RLE8, or half of c rounded up in
            // RLE4, and is padded to an even byte count. RLE4 with c = 5 takes 3 bytes and moves
            // pos on by 4.
            const std::size_t bytes = Four ? std::size_t(c + 1) / 2 : std::size_t(c);
            if (row >= height || length - pos < bytes)
                Unrecognized();
            for (int k = 0; k < c; ++k) {
                const std::uint8_t b = data[pos + std::size_t(Four ? k / 2 : k)];
                put(Four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
            }
            pos += bytes + (bytes & 1);
            // A final block whose pad byte is missing leaves pos at length rather than past it, so
            // length - pos cannot wrap.
            pos = std::min(pos, length);
        }
    }
}

} // namespace

void DecodeRLE8(TBitmap& bitmap, const std::uint8_t* data, std::size_t length, TProgressRec& progress,
                const TBGRColor* colorMap, int count) {
    DecodeRLE<false>(bitmap, data, length, progress, colorMap, count);
}

void DecodeRLE4(TBitmap& bitmap, const std::uint8_t* data, std::size_t length, TProgressRec& progress,
                const TBGRColor* colorMap, int count) {
    DecodeRLE<true>(bitmap, data, length, progress, colorMap, count);
}

namespace {

void ReadChecked(ByteReader& stream, TBitmap& bitmap, std::int64_t size, TProgressRec& progress,
                 TIOParamsVals& params) {
    // Positions count from the stream's current position, so a BMP may start inside a larger
    // stream. The stream is moved on only when reading succeeds.
    const std::size_t start = stream.Position();
    const std::size_t available = stream.Remaining();
    if (available < 14)
        Unrecognized();
    if (stream.PeekU8(start) != 'B' || stream.PeekU8(start + 1) != 'M')
        Unrecognized();
    // The file size and pixel-data offset are read as signed 32-bit values. A negative offset is
    // then ignored, and a negative file size passes the check against size below.
    const std::int64_t fileSize = std::int32_t(stream.PeekU32LE(start + 2));
    const std::int64_t offset = std::int32_t(stream.PeekU32LE(start + 10));
    // Without a size from the caller, the file's own size is used, or everything left when that
    // field is not positive. With 1000 bytes left and a file size of 800, r covers 800 bytes.
    if (size <= 0)
        size = fileSize > 0 ? fileSize : std::int64_t(available);
    // A file shorter than it says it is has lost its end.
    if (std::uint64_t(size) > available || fileSize > size)
        Unrecognized();
    // r spans only this file, so no header, table or row can read beyond it, and its positions
    // count from the 'B'.
    ByteReader r(stream.Data() + start, std::size_t(size));
    r.Skip(14);

    Header h = ReadHeaders(r);
    if (h.planes != 1)
        Unrecognized();
    // The pixel count is limited before any decoder allocates a picture.
    if (!ImageLimits::PixelsWithinLimit(h.width, h.height))
        Unrecognized();
    // Run-length data fills rows from the bottom, so a top-down picture may only be uncompressed
    // or use bit fields.
    if (h.topDown && h.compression != 0 && h.compression != 3)
        Unrecognized();
    const int dpiX = DensityToDpi(h.xppm);
    const int dpiY = DensityToDpi(h.yppm);

    // The offset counts from the start of the file. Zero or a negative value leaves the pixel data
    // right after the colour table.
    if (offset > 0)
        r.Seek(std::size_t(offset));
    const std::size_t dataLength = r.Remaining();
    const bool compressed = h.compression == 1 || h.compression == 2;
    // The image-size field counts only for compressed data; uncompressed rows are counted below.
    if (compressed && h.imageSize > dataLength)
        Unrecognized();
    // The uncompressed check covers all rows at once, so each decoder's per-row reads stay inside
    // r. The product is taken in 64 bits.
    if (!compressed && std::int64_t(RowSize(int(h.width), h.bitCount)) * h.height > std::int64_t(dataLength))
        Unrecognized();

    TBitmap result;
    SetProgressRows(progress, h.height);
    if (compressed) {
        // The run-length decoders may leave pixels unwritten, so they get a zeroed picture. Their
        // colour table is the palette's first 256 entries.
        Prepare(result, int(h.width), int(h.height), pf24bit);
        const IndexTable table(h.palette);
        const auto data = r.ReadBytes(dataLength);
        if (h.compression == 1)
            DecodeRLE8(result, data.data(), data.size(), progress, table.colors.data(), table.count);
        else
            DecodeRLE4(result, data.data(), data.size(), progress, table.colors.data(), table.count);
    } else if (h.bitCount == 1) {
        DecodeOneBit(h, r, result, progress);
    } else if (h.bitCount <= 8) {
        DecodeIndexed(h, r, result, progress);
    } else if (h.bitCount == 16) {
        DecodeSixteen(h, r, result, progress);
    } else {
        DecodeTrueColor(h, r, result, progress);
    }

    // The caller's parameters describe the file, not the bitmap. A palette depth is one sample of
    // that many bits, 16 bits is three 5-bit samples, and anything else is three 8-bit samples.
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
        params.BitsPerSample = h.bitCount;
        params.SamplesPerPixel = 1;
        break;
    case 16:
        params.BitsPerSample = 5;
        params.SamplesPerPixel = 3;
        break;
    default:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        break;
    }
    params.Width = int(h.width);
    params.Height = int(h.height);
    // The core header carries no density, so both resolutions become the screen's.
    params.DpiX = h.version == 2 ? ScreenPixelsPerInch() : dpiX;
    params.DpiY = h.version == 2 ? ScreenPixelsPerInch() : dpiY;
    params.BmpVersion = std::uint8_t(h.version);
    params.BmpCompressed = compressed;
    // The palette is moved to the caller, so h.palette is empty afterwards.
    params.ColorMap = std::move(h.palette);
    bitmap = std::move(result);
    // r counts from start, so the stream ends just past the last byte the decoders read, which may
    // be short of the file size.
    stream.Seek(start + r.Position());
}

} // namespace

void ReadBMP(ByteReader& stream, TBitmap& bitmap, std::int64_t size, TProgressRec& progress,
             TIOParamsVals& params) {
    // Invalid-graphic and abort exceptions pass through unchanged. Any other Exception raised
    // while reading becomes the same "unrecognized BMP" error.
    try {
        ReadChecked(stream, bitmap, size, progress, params);
    } catch (const EInvalidGraphic&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        Unrecognized();
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Writes n indices from start without run compression. Absolute mode needs at least 3 pixels,
// because 0, 1 and 2 after a zero are the end-of-line, end-of-picture and delta codes, so shorter
// groups are written as runs.
template <bool Four>
void EmitLiteral(const std::uint8_t* indices, int start, int n, std::vector<std::uint8_t>& out) {
    if (n <= 0)
        return;
    const std::uint8_t* p = indices + start;
    // A single pixel is a run of one; in RLE4 its index goes in the high nibble.
    if (n == 1) {
        out.push_back(1);
        out.push_back(Four ? std::uint8_t(p[0] << 4) : p[0]);
        return;
    }
    // Two pixels take four bytes in RLE8, as two runs of one. RLE4 packs both nibbles into one run
    // of two, which takes two bytes.
    if (n == 2) {
        if (Four) {
            out.push_back(2);
            out.push_back(std::uint8_t((p[0] << 4) | (p[1] & 15)));
        } else {
            out.insert(out.end(), {1, p[0], 1, p[1]});
        }
        return;
    }
    // Three or more pixels become a zero, the count, the packed indices and a pad byte to an even
    // length. RLE8 with n = 5 writes 0, 5, five indices and one zero: eight bytes.
    out.push_back(0);
    out.push_back(std::uint8_t(n));
    std::size_t bytes;
    if (Four) {
        bytes = std::size_t(n + 1) / 2;
        for (int i = 0; i < n; i += 2)
            out.push_back(std::uint8_t((p[i] << 4) | (i + 1 < n ? (p[i + 1] & 15) : 0)));
    } else {
        bytes = std::size_t(n);
        out.insert(out.end(), p, p + n);
    }
    if (bytes & 1)
        out.push_back(0);
}

// Appends one row's codes to out and returns how many bytes were appended, leaving earlier
// contents alone.
template <bool Four>
int EncodeRow(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& out) {
    const std::size_t before = out.size();
    int start = 0;
    int i = 0;
    while (i < count) {
        // A pending literal is written out when it reaches 255 pixels, the most one count byte
        // holds.
        if (i - start == 255) {
            EmitLiteral<Four>(indices, start, 255, out);
            start = i;
        }
        // Two equal neighbours start a run: the pending literal is written, then the run grows
        // while the index repeats, up to 255. In RLE8, indices 7 7 7 2 give 3 7, then 1 2 for the
        // tail, then 0 0, and the function returns 6.
        if (i + 1 < count && indices[i] == indices[i + 1]) {
            EmitLiteral<Four>(indices, start, i - start, out);
            int j = i + 1;
            while (j < count && j - i < 255 && indices[j] == indices[i])
                ++j;
            out.push_back(std::uint8_t(j - i));
            // RLE4 repeats the index in both nibbles, so the decoder's alternating nibbles give
            // one colour.
            out.push_back(Four ? std::uint8_t((indices[i] << 4) | (indices[i] & 15)) : indices[i]);
            start = i = j;
        } else {
            ++i;
        }
    }
    EmitLiteral<Four>(indices, start, count - start, out);
    // Every row ends with the end-of-line code, which moves the decoder to the next row.
    out.push_back(0);
    out.push_back(0);
    return int(out.size() - before);
}

// Core headers take three-byte entries, and the others four with a zero fourth byte, matching the
// entry sizes ReadPalette reads back.
void WriteTable(ByteWriter& s, const std::vector<TBGRColor>& colors, bool core) {
    for (const TBGRColor& c : colors) {
        s.WriteU8(c.b);
        s.WriteU8(c.g);
        s.WriteU8(c.r);
        if (!core)
            s.WriteU8(0);
    }
}

} // namespace

int EncodeRLE8Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& output) {
    return EncodeRow<false>(indices, count, output);
}

int EncodeRLE4Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& output) {
    return EncodeRow<true>(indices, count, output);
}

namespace {

// What a write produces: the depth and header form, and the picture whose rows are written with its
// colour table (a palette picture maps its rows through the quantiser).
struct BmpOutput {
    int depth = 24;
    bool core = false;
    bool rle = false;
    TBitmap temp; // a picture of another depth taken as 24 bits
    std::unique_ptr<TWriterMono> mono;
    // source points at the caller's bitmap, at mono's picture or at what As24Bit returns. It is
    // used only while this BmpOutput and the bitmap are alive.
    const TBitmap* source = nullptr;
    std::vector<TBGRColor> table;
    std::unique_ptr<TWriterPalette> palette;
    bool ownTable = false; // a 4-bit picture written with its own palette and indices
};

void ChooseOutput(const TBitmap& bitmap, const TIOParamsVals& params, BmpOutput& out) {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // Depth comes from the parameters: 1 or 4 bits per sample are kept, one sample of any other
    // width becomes 8 bits, and anything else becomes 24.
    if (params.BitsPerSample == 1 || params.BitsPerSample == 4)
        out.depth = params.BitsPerSample;
    else
        out.depth = params.SamplesPerPixel == 1 ? 8 : 24;
    out.core = params.BmpVersion == 2;
    // The core header stores the sides in 16 bits.
    if (out.core && (width > 65535 || height > 65535))
        throw EInvalidGraphic(QStringLiteral("Picture too large for the core header"));
    // A 4-bit picture keeps its own table, in its order, and its indices.
    if (bitmap.PixelFormat() == pf4bit) {
        out.depth = 4;
        out.ownTable = true;
    }
    // Run-length coding is chosen only for 4 and 8 bits in an information header; in every other
    // case BmpCompressed is ignored.
    out.rle = params.BmpCompressed && !out.core && (out.depth == 4 || out.depth == 8);

    if (out.ownTable) {
        out.source = &bitmap;
        out.table = bitmap.Palette();
        // The table is cut or extended to the 16 entries that WriteHeaders declares for 4 bits.
        out.table.resize(16);
        return;
    }
    if (out.depth == 1) {
        out.mono = std::make_unique<TWriterMono>(bitmap);
        out.source = &out.mono->Picture();
        out.table.assign(out.mono->Colors().begin(), out.mono->Colors().end());
        return;
    }
    // Depths 4 and 8 are quantised from the 24-bit form by TWriterPalette, with 1 << depth as its
    // colour count; 24-bit output writes that form as it is.
    out.source = &As24Bit(bitmap, out.temp);
    if (out.depth <= 8) {
        out.palette = std::make_unique<TWriterPalette>(*out.source, 1 << out.depth);
        out.table = out.palette->Colors();
    }
}

// Writes the file header (completed by CloseFile), the information or core header and the colour
// table; returns the position of the information header.
std::size_t WriteHeaders(ByteWriter& stream, const BmpOutput& out, const TIOParamsVals& params, int width,
                         int height) {
    // The 12 bytes after the type hold the file size, two reserved words and the pixel offset.
    // They are left zero here for CloseFile to fill.
    stream.WriteU16LE(BmpType);
    stream.WriteZeros(12);
    const std::size_t headerPos = stream.Position();
    // The colour count is 2, 16 or 256 for palette depths and 0 for 24 bits.
    const std::uint32_t colors = out.depth <= 8 ? (1u << out.depth) : 0;
    if (out.core) {
        stream.WriteU32LE(12);
        stream.WriteU16LE(std::uint16_t(width));
        stream.WriteU16LE(std::uint16_t(height));
        stream.WriteU16LE(1);
        stream.WriteU16LE(0); // bit count, at the end
    } else {
        // Version 3 writes the 64-byte form, with zeros after its 40 common bytes; every other
        // version writes 40 bytes.
        const std::uint32_t headerSize = params.BmpVersion == 3 ? 64 : 40;
        stream.WriteU32LE(headerSize);
        stream.WriteI32LE(width);
        stream.WriteI32LE(height);
        stream.WriteU16LE(1);
        stream.WriteU16LE(0); // bit count, at the end
        // Compression 2 marks RLE4 and 1 marks RLE8, the pairings CompressionFits accepts on
        // reading.
        stream.WriteU32LE(out.rle ? (out.depth == 4 ? 2 : 1) : 0);
        stream.WriteU32LE(0); // image size, at the end
        stream.WriteI32LE(PixelsPerMetreOfDpi(params.DpiX));
        stream.WriteI32LE(PixelsPerMetreOfDpi(params.DpiY));
        stream.WriteU32LE(colors);
        stream.WriteU32LE(out.depth <= 8 ? colors : (1u << out.depth));
        stream.WriteZeros(headerSize - 40);
    }
    // A 24-bit picture has no table, so its pixel data follows the header directly.
    if (!out.table.empty())
        WriteTable(stream, out.table, out.core);
    return headerPos;
}

// Writes the rows from the bottom up: 1 and 24 bits as the picture holds them, 4 and 8 bits as
// palette indices, packed or run-length coded.
void WriteRows(ByteWriter& stream, const BmpOutput& out, TProgressRec& progress) {
    const TBitmap& source = *out.source;
    const int width = source.Width();
    const int height = source.Height();
    const std::size_t rowBytes = std::size_t(RowSize(width, out.depth));
    SetProgressRows(progress, height);
    if (!out.rle) // every row takes its full size: the file's room is made once
        stream.Reserve(CheckedAdd(stream.Position(), CheckedMul(rowBytes, std::size_t(height))));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> line(rowBytes);
    std::vector<std::uint8_t> codes;
    for (int i = 0; i < height; ++i) {
        ReportRows(progress, i);
        // The file's first row is the picture's bottom one.
        const std::uint8_t* row = source.ScanLine(height - 1 - i);
        // These rows are written as the source holds them, rowBytes bytes each, with no index
        // mapping.
        if (out.depth == 1 || out.depth == 24 || (out.ownTable && !out.rle)) {
            stream.WriteBytes(row, rowBytes);
            continue;
        }
        // A 4-bit picture's own indices are unpacked high nibble first. Other palette pictures map
        // each 24-bit row to indices through the quantiser.
        if (out.ownTable)
            for (int x = 0; x < width; ++x)
                indices[std::size_t(x)] = std::uint8_t((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
        else
            out.palette->MapRow(row, width, indices.data());
        if (out.rle) {
            codes.clear();
            if (out.depth == 8)
                EncodeRLE8Row(indices.data(), width, codes);
            else
                EncodeRLE4Row(indices.data(), width, codes);
            stream.WriteBytes(codes.data(), codes.size());
            continue;
        }
        // The line is zeroed so that the padding bytes, and the low nibble after an odd last
        // pixel, are zero.
        std::fill(line.begin(), line.end(), std::uint8_t(0));
        if (out.depth == 8)
            std::copy(indices.begin(), indices.end(), line.begin());
        else
            for (int x = 0; x < width; ++x)
                line[std::size_t(x / 2)] |=
                    std::uint8_t((x & 1) ? indices[std::size_t(x)] : indices[std::size_t(x)] << 4);
        stream.WriteBytes(line.data(), rowBytes);
    }
    // After the last row's end-of-line comes the end-of-picture code.
    if (out.rle) {
        stream.WriteU8(0);
        stream.WriteU8(1);
    }
}

// Completes the file header (size, pixel-data offset) and the bit count and image size of the
// information header; leaves the stream at the end of the file.
void CloseFile(ByteWriter& stream, const BmpOutput& out, std::size_t start, std::size_t headerPos,
               std::size_t pixelPos, std::size_t end) {
    // Offsets 2 and 10 of the file header take the file size and the pixel-data offset. Both count
    // from start, so a file inside a larger stream gets its own numbers.
    stream.Seek(start + 2);
    stream.WriteU32LE(std::uint32_t(end - start));
    stream.Seek(start + 10);
    stream.WriteU32LE(std::uint32_t(pixelPos - start));
    // The bit count sits at offset 10 of the core header and 14 of the information header. The
    // image size sits at offset 20, which only the information header has.
    if (out.core) {
        stream.Seek(headerPos + 10);
        stream.WriteU16LE(std::uint16_t(out.depth));
    } else {
        stream.Seek(headerPos + 14);
        stream.WriteU16LE(std::uint16_t(out.depth));
        stream.Seek(headerPos + 20);
        stream.WriteU32LE(std::uint32_t(end - pixelPos));
    }
    stream.Seek(end);
}

} // namespace

void WriteBMP(ByteWriter& stream, const TBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
    if (bitmap.Empty())
        throw EInvalidGraphic(QStringLiteral("Cannot write an empty picture"));
    BmpOutput out;
    ChooseOutput(bitmap, params, out);
    // The file header goes at the stream's current position, and CloseFile counts every size and
    // offset from there.
    const std::size_t start = stream.Position();
    const std::size_t headerPos =
        WriteHeaders(stream, out, params, out.source->Width(), out.source->Height());
    // The caller's parameters receive the table actually written, so a quantised palette is
    // reported back.
    if (!out.table.empty())
        params.ColorMap = out.table;
    const std::size_t pixelPos = stream.Position();
    WriteRows(stream, out, progress);
    CloseFile(stream, out, start, headerPos, pixelPos, stream.Position());
}

// Builds the headers of a 24-bit file with the given sides but without its rows, for a caller that
// writes the rows itself.
std::vector<std::uint8_t> BmpHeaders24(int width, int height, const TIOParamsVals& params) {
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(QStringLiteral("Cannot write an empty picture"));
    BmpOutput out;
    out.depth = 24;
    out.core = params.BmpVersion == 2;
    if (out.core && (width > 65535 || height > 65535))
        throw EInvalidGraphic(QStringLiteral("Picture too large for the core header"));
    ByteWriter stream;
    const std::size_t headerPos = WriteHeaders(stream, out, params, width, height);
    const std::size_t pixelPos = stream.Position();
    // The sizes are those the rows will take once written. They are checked for overflow and
    // against the 32-bit file-size field.
    const std::size_t rows = CheckedMul(std::size_t(RowSize(width, 24)), std::size_t(height));
    const std::size_t end = CheckedAdd(pixelPos, rows);
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw EInvalidGraphic(QStringLiteral("Picture too large for a BMP file"));
    // CloseFile fills the size fields from end although no rows are present. The buffer is then
    // cut at pixelPos, so only the headers are returned.
    CloseFile(stream, out, 0, headerPos, pixelPos, end);
    stream.Seek(pixelPos);
    std::vector<std::uint8_t> headers = std::move(stream.Buffer());
    headers.resize(pixelPos);
    return headers;
}
