// The table layer of the machine program file: offsets, bitmaps, layouts and table headers.
#include "model/ULstFile.h"
#include "model/UunvBase.h"
#include "model/UunvList.h"
#include "platform/Bytes.h"
#include "platform/Errors.h"
#include "tests/model/FileReasons.h"

#include <gtest/gtest.h>

// Directory entries are expected four bytes apart from 0x30, so the P slot at 0x60 is 0x30 + 4 ×
// 12 and the Z slot at 0x70 is 0x30 + 4 × 16.
TEST(LstTables, DirectoryInSlotOrder) {
    const auto& dir = TableDirectory();
    for (std::size_t i = 0; i < dir.size(); ++i)
        EXPECT_EQ(dir[i].SlotPos, 0x30 + 4 * int(i));
    EXPECT_EQ(MainTableInfo(lkP).SlotPos, 0x60);
    EXPECT_EQ(MainTableInfo(lkZ).SlotPos, 0x70);
    EXPECT_EQ(MainTableInfo(lkC).RecordSize, 1120);
    EXPECT_EQ(ZSubTableInfo(zstB).SlotPos, 0x58);
    EXPECT_EQ(ZSubTableInfo(zstH).RecordSize, 18);
    TTableHeader h;
    h.Describe(MainTableInfo(lkS));
    EXPECT_EQ(h.SizePos, 0xC6);
    EXPECT_EQ(h.WriteLimit, 255);
    EXPECT_EQ(h.RecordSize, 16);
    // A kind number of 11 is out of range for the main tables and must throw rather than return an
    // entry.
    EXPECT_THROW(MainTableInfo(11), ERangeError);
}

TEST(LstTables, OffsetsAreTwoWordsLowWordFirst) {
    const QByteArray bytes = QByteArray::fromHex("1234000100008000");
    ByteReader r(bytes);
    // Each 16-bit word is big-endian, but the low word comes first: bytes 12 34 00 01 give low
    // 0x1234 and high 0x0001, so the value is 0x11234.
    EXPECT_EQ(ReadLongSwapped(r), 0x11234u);
    // The next four bytes give low 0x0000 and high 0x8000, which is 0x80000000, and that offset is
    // refused.
    EXPECT_EQ(ReasonOf([&] { ReadLongSwapped(r); }), reasonmsg::OffsetTooLarge); // 0x80000000
    ByteWriter w;
    // 70196 is 0x11234, so it is written as the low word 1234 followed by the high word 0001.
    WriteLongSwapped(w, 70196);
    EXPECT_EQ(w.ToByteArray(), QByteArray::fromHex("12340001"));
}

TEST(LstTables, BitmapsAndCounting) {
    // A top number of 0 gives no bitmap, while 8 needs bits for numbers 0 to 8, which is 9 bits
    // and so 2 bytes.
    for (auto [top, size] : {std::pair{0, 0}, {7, 1}, {8, 2}, {127, 16}, {1999, 250}, {65535, 8192}})
        EXPECT_EQ(BitmapSizeOf(top), size) << top;
    EXPECT_EQ(CountBits8(0), 0);
    EXPECT_EQ(CountBits8(0xFF), 8);
    EXPECT_EQ(CountBits8(0x61), 3);
    // Bits are numbered from the most significant bit of the first byte: 0x60 sets numbers 1 and
    // 2, and 0x80 in the second byte is number 8.
    const std::uint8_t bits[] = {0x60, 0x80};
    EXPECT_EQ(DecodeBitmap(bits), (std::vector<std::uint16_t>{1, 2, 8}));
    ByteWriter w;
    const std::uint16_t numbers[] = {1, 2, 8, 15};
    WriteBitmap(w, 2, numbers);
    // Number 15 is the lowest bit of the second byte, so 0x80 becomes 0x81.
    EXPECT_EQ(w.ToByteArray(), QByteArray::fromHex("6081"));
    const std::uint16_t tooHigh[] = {16};
    // Two bytes hold only numbers 0 to 15.
    EXPECT_THROW(WriteBitmap(w, 2, tooHigh), ERangeError);
}

TEST(LstTables, ComputeTableLayout) {
    struct Case {
        int WriteLimit, RecordSize, Highest, Count;
        int Top, Bitmap, Length;
    };
    // Length is the bitmap size plus Count × RecordSize; for example, top 383 gives a bitmap of
    // 384 / 8 = 48 bytes, and 48 + 2 × 10 = 68.
    const Case cases[] = {
        {127, 10, 0, 0, 127, 16, 16},       // an empty P list still has its bitmap
        {127, 10, 127, 3, 127, 16, 46},     //
        {127, 10, 128, 2, 255, 32, 52},     // the next block
        {127, 10, 254, 2, 255, 32, 52},     //
        {127, 10, 255, 2, 383, 48, 68},     //
        {999, 8, 1500, 10, 1999, 250, 330}, // Z rows
        {999, 8, 2000, 1, 2999, 375, 383},  //
        {0, 1120, 0, 1, 0, 0, 1120},        // C: no bitmap
    };
    for (const Case& c : cases) {
        TTableHeader h;
        h.WriteLimit = c.WriteLimit;
        h.RecordSize = std::uint16_t(c.RecordSize);
        ComputeTableLayout(h, c.Highest, c.Count);
        EXPECT_EQ(h.TopNumber, c.Top) << c.Highest;
        EXPECT_EQ(h.BitmapSize, c.Bitmap) << c.Highest;
        EXPECT_EQ(h.Length, std::uint32_t(c.Length)) << c.Highest;
        EXPECT_EQ(h.RecordCount, std::uint32_t(c.Count));
    }
    TTableHeader h;
    h.WriteLimit = 63;
    h.RecordSize = 8;
    EXPECT_THROW(ComputeTableLayout(h, 70000, 1), ERangeError);
}

namespace {
// A file of Size bytes whose P table (slot 0x60) starts at Start and ends at End.
QByteArray FileWithPTable(int Size, std::uint32_t Start, std::uint32_t End, int Top, int RecordSize) {
    ByteWriter w;
    w.WriteZeros(std::size_t(Size));
    w.Seek(0x60);
    WriteLongSwapped(w, Start);
    WriteLongSwapped(w, End);
    // The P header fields start at 0x60 + 0x5E = 0xBE: the top number and then the record size,
    // each a big-endian 16-bit word.
    w.Seek(0x60 + 0x5E);
    w.WriteU16BE(std::uint16_t(Top));
    w.WriteU16BE(std::uint16_t(RecordSize));
    return w.ToByteArray();
}

TTableHeader PHeader() {
    TTableHeader h;
    h.Describe(MainTableInfo(lkP));
    return h;
}
} // namespace

TEST(LstTables, ReadTableHeaderChecksEveryBound) {
    {
        // The table runs from 0x100 to 0x12E. Top 127 needs a 16-byte bitmap, which leaves 30
        // bytes, or three 10-byte records.
        QByteArray file = FileWithPTable(0x100 + 16 + 30, 0x100, 0x100 + 16 + 30, 127, 10);
        file[0x100] = char(0x60);
        file[0x101] = char(0x80);
        ByteReader r(file);
        TTableHeader h = PHeader();
        // The 10 is checked against the header's record size; the case with size 8 below is
        // refused for that.
        ReadTableHeader(r, h, lkP, 10, "P");
        EXPECT_EQ(h.Start, 0x100u);
        EXPECT_EQ(h.Length, 46u);
        EXPECT_EQ(h.BitmapSize, 16);
        EXPECT_EQ(h.RecordCount, 3u);
        EXPECT_EQ(h.Numbers, (std::vector<std::uint16_t>{1, 2, 8}));
    }
    struct Bad {
        const char* Name;
        int Size;
        std::uint32_t Start, End;
        int Top, RecordSize;
        int Reason;
    };
    // The bitmap case fails because top 127 needs 16 bitmap bytes but 0xF0 to 0xF8 spans only 8.
    const Bad bad[] = {
        {"start beyond the end", 0x100, 0x200, 0x100, 0, 10, reasonmsg::StartsBeyond},
        {"end beyond the end", 0x100, 0xF0, 0x200, 0, 10, reasonmsg::EndsBeyond},
        {"end before start", 0x100, 0xF0, 0xE0, 0, 10, reasonmsg::EndsBeforeStart},
        {"bitmap beyond the table", 0x100, 0xF0, 0xF8, 127, 10, reasonmsg::NoRoomForBitmap},
        {"records smaller than the layout", 0x100, 0xE0, 0x100, 0, 8, reasonmsg::RecordsTooSmall},
        {"records of no size", 0x100, 0xE0, 0x100, 0, 0, reasonmsg::RecordsTooSmall},
        {"directory cut short", 0xC0, 0, 0, 0, 10, reasonmsg::DirectoryShort},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Name);
        // Files shorter than 0xC4 bytes stay all zeros and are too short for the reader's
        // directory.
        const QByteArray file = b.Size < 0xC4 ? QByteArray(b.Size, 0)
                                              : FileWithPTable(b.Size, b.Start, b.End, b.Top, b.RecordSize);
        ByteReader r(file);
        TTableHeader h = PHeader();
        EXPECT_EQ(ReasonOf([&] { ReadTableHeader(r, h, lkP, 10, "P"); }), b.Reason);
    }
    // A table without records may describe records of any size.
    const QByteArray empty = FileWithPTable(0x100, 0xF0, 0xF0, 0, 0);
    ByteReader r(empty);
    TTableHeader h = PHeader();
    ReadTableHeader(r, h, lkP, 10, "P");
    EXPECT_EQ(h.RecordCount, 0u);
}

TEST(LstTables, RecordIndexAndSeekingASubRecord) {
    // Numbers 1, 2 and 8 in a bitmap of 2 bytes, but records for only the first two.
    const QByteArray table = QByteArray::fromHex("6080") + QByteArray::fromHex("11111111 22222222");
    ByteReader r(table);
    TTableHeader h;
    h.TopNumber = 15;
    h.RecordSize = 4;
    h.BitmapSize = 2;
    h.Length = 10;
    h.RecordCount = 2;
    h.Numbers = {1, 2, 8};
    struct Case {
        int Number, Index, Seek;
        std::size_t Position;
    };
    // The index counts the bitmap numbers below the one asked for, so 3 gets 2. Number 8 gets 2 as
    // well, but RecordCount is 2, so it has no record. Number 16 is above TopNumber, so its index
    // is -1.
    const Case cases[] = {
        {1, 0, 0, 2},    {2, 1, 0, 6},  // present with their records
        {3, 2, -1, 0},   {0, 0, -1, 0}, // not in the bitmap
        {8, 2, -1, 0},                  // in the bitmap, beyond the records
        {16, -1, -1, 0},                // above the top number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(MUnvList::RecordIndexOfNumber(h, c.Number), c.Index);
        // The reader is rewound each time so the test can show that a failed seek leaves the
        // position at 0, while a found record lands at bitmap + index × 4, which is 2 or 6.
        r.Seek(0);
        EXPECT_EQ(MZList::SeekSubRecord(r, h, c.Number), c.Seek);
        EXPECT_EQ(r.Position(), c.Position);
    }
}
