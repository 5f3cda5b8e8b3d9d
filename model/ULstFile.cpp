/*
 * Reads and writes machine files: a header whose directory slots give each table's start, then the
 * tables, each a bitmap of used numbers followed by fixed-size records. ReadTableHeader checks a
 * table's bounds against the file and decodes its bitmap, while ComputeTableLayout sizes a table
 * for writing. The Decode and Encode functions turn one record of each list kind into module
 * fields and back, and every encoder checks its values through Fit. ReadMachineFile loads ten
 * fresh lists from one stream before handing their contents over. BuildMachineFile places the
 * tables in slot order behind the header and writes them into one zero-filled buffer.
 */
#include "model/ULstFile.h"

#include "model/UCamCodes.h"
#include "model/UcstmExp.h"
#include "model/UunvBase.h"
#include "model/UunvC.h"
#include "model/UunvF.h"
#include "model/UunvKinds.h"
#include "model/UunvList.h"
#include "model/UunvZ.h"
#include "platform/Bytes.h"
#include "platform/Errors.h"
#include "platform/PlainFile.h"

#include <QSaveFile>

#include <algorithm>
#include <bit>

namespace {
// Each entry gives the header slot of the table's start offset, its record size, the write limit
// used to round its top number, the list kind, the Z sub-table (-1 for a list's own table) and a
// name. Slots run from 0x30 upward in steps of 4, so a table's end offset is the next slot's
// value. The C table has the highest slot and a write limit of 0, so it is written last and gets
// no bitmap.
constexpr std::array<TTableInfo, lstTableCount> Directory = {{
    {0x30, lstZASize, 511, lkZ, zstA, "Z sub-table A"},
    {0x34, lstZCSize, 255, lkZ, zstC, "Z sub-table C"},
    {0x38, lstZDSize, 255, lkZ, zstD, "Z sub-table D"},
    {0x3C, lstFDSize, 63, lkFD, -1, "FD"},
    {0x40, lstFESize, 127, lkFE, -1, "FE"},
    {0x44, lstZESize, 255, lkZ, zstE, "Z sub-table E"},
    {0x48, lstFSSize, 63, lkFS, -1, "FS"},
    {0x4C, lstZFSize, 63, lkZ, zstF, "Z sub-table F"},
    {0x50, lstZGSize, 63, lkZ, zstG, "Z sub-table G"},
    {0x54, lstZHSize, 63, lkZ, zstH, "Z sub-table H"},
    {0x58, lstZBSize, 999, lkZ, zstB, "Z sub-table B"},
    {0x5C, lstNSize, 127, lkN, -1, "N"},
    {0x60, lstPSize, 127, lkP, -1, "P"},
    {0x64, lstRSize, 63, lkR, -1, "R"},
    {0x68, lstSSize, 255, lkS, -1, "S"},
    {0x6C, lstWSize, 255, lkW, -1, "W"},
    {0x70, lstZSize, 999, lkZ, -1, "Z"},
    {0x74, lstCSize, 0, lkC, -1, "C"},
}};

// The header, then every table full: a bitmap up to number 65535 and 65535 records (a table's count
// is 16 bits) of the directory's size.
constexpr std::int64_t MaxFileSize() {
    // Bounds any valid file, and LoadMachineFile passes it as the read limit. For top number
    // 65535, (0xFFFF + 8) / 8 = 8192 bitmap bytes, the same as BitmapSizeOf(65535) gives.
    std::int64_t size = lstHeaderSize;
    for (const TTableInfo& t : Directory)
        size += (0xFFFF + 8) / 8 + std::int64_t(0xFFFF) * t.RecordSize;
    return size;
}

// A table that does not fit the file: reason SubCode for a table of the file, the one SubTableShift
// above it for a sub-table of the Z table, named by its letter. English names the table in its first
// slot.
[[noreturn]] void Damaged(const char* Name, int SubCode, const char* English, std::int64_t A,
                          std::int64_t B) {
    // A name that starts with this prefix is cut to its letter; for example "Z sub-table A"
    // becomes "A".
    static const QString subTable = QStringLiteral("Z sub-table ");
    QString name = QString::fromLatin1(Name), english = QString::fromUtf8(English);
    if (name.startsWith(subTable)) {
        name.remove(0, subTable.size());
        // Sub-table reasons are numbered SubTableShift above the table reasons, so each damage
        // case keeps two message numbers.
        SubCode += reasonmsg::SubTableShift;
        // The English text is reworded to match, so that the letter reads as a Z sub-table and not
        // as a table name.
        english.replace(QStringLiteral("the table (%1)"), QStringLiteral("the Z sub-table (%1)"));
    }
    // The arguments are always the name followed by the two numbers, in the order the English text
    // uses them.
    RaiseReason(SubCode, {name, QString::number(A), QString::number(B)}, english.toUtf8().constData());
}
} // namespace

// Computed once from the directory, so changing a record size in Directory changes the read limit
// as well.
const std::int64_t lstMaxFileSize = MaxFileSize();

const std::array<TTableInfo, lstTableCount>& TableDirectory() {
    return Directory;
}

// Only entries with SubTable below 0 match, so for lkZ this gives the "Z" table at 0x70 and none
// of its sub-tables.
const TTableInfo& MainTableInfo(int ListKind) {
    for (const TTableInfo& t : Directory)
        if (t.ListKind == ListKind && t.SubTable < 0)
            return t;
    throw ERangeError(QStringLiteral("No machine file table for list kind %1").arg(ListKind));
}

// Looks up a sub-table by its zst number among the lkZ entries; a number with no entry throws.
const TTableInfo& ZSubTableInfo(int SubTable) {
    for (const TTableInfo& t : Directory)
        if (t.ListKind == lkZ && t.SubTable == SubTable)
            return t;
    throw ERangeError(QStringLiteral("No Z sub-table %1").arg(SubTable));
}

// Copies the fixed layout of a table before writing. SizePos is where the file keeps the table's
// top number and record size, lstPairOffset past its start slot.
void TTableHeader::Describe(const TTableInfo& Info) {
    SlotPos = Info.SlotPos;
    SizePos = Info.SlotPos + lstPairOffset;
    WriteLimit = Info.WriteLimit;
    RecordSize = std::uint16_t(Info.RecordSize);
}

// The low 16-bit half comes first and the high half second, each big-endian. For example, bytes 00
// 10 00 01 give low 0x0010 and high 0x0001, so the value is 0x00010010.
std::uint32_t ReadLongSwapped(ByteReader& Stream) {
    const std::uint32_t low = Stream.ReadU16BE();
    const std::uint32_t high = Stream.ReadU16BE();
    const std::uint32_t value = (high << 16) | low;
    // Offsets from 0x80000000 up are treated as damage; BuildMachineFile refuses to write a file
    // that large, so anything it writes reads back.
    if (value >= 0x80000000u)
        RaiseReason(reasonmsg::OffsetTooLarge, {QString::number(value)},
                    "The machine file is damaged: a table offset of (%1) is too large");
    return value;
}

// Writes in the same order ReadLongSwapped reads: low half first, then high half.
void WriteLongSwapped(ByteWriter& Stream, std::uint32_t Value) {
    Stream.WriteU16BE(std::uint16_t(Value & 0xFFFF));
    Stream.WriteU16BE(std::uint16_t(Value >> 16));
}

int CountBits8(std::uint8_t Value) {
    return std::popcount(Value);
}

// One bit for each number from 0 to TopNumber, rounded up to whole bytes. For example, top 511
// gives (512 + 7) / 8 = 64 bytes, and a top of 0 or below gives no bitmap at all.
int BitmapSizeOf(int TopNumber) {
    return TopNumber <= 0 ? 0 : (TopNumber + 1 + 7) / 8;
}

// The most significant bit of each byte comes first: bit b of byte i, counted from the top, is
// number i*8 + b. For example, a first byte of 0x41 gives numbers 1 and 7. The output is in
// ascending order.
std::vector<std::uint16_t> DecodeBitmap(std::span<const std::uint8_t> Bitmap) {
    std::vector<std::uint16_t> numbers;
    for (std::size_t i = 0; i < Bitmap.size(); ++i) {
        const std::uint8_t b = Bitmap[i];
        // A zero byte holds no numbers, so its bit loop is skipped.
        if (b == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit)
            if (b & (0x80 >> bit))
                numbers.push_back(std::uint16_t(i * 8 + std::size_t(bit)));
    }
    return numbers;
}

// The inverse of DecodeBitmap into a bitmap of exactly BitmapSize bytes. A repeated number only
// sets its bit again.
void WriteBitmap(ByteWriter& Stream, int BitmapSize, std::span<const std::uint16_t> Numbers) {
    std::vector<std::uint8_t> bits(std::size_t(BitmapSize), 0);
    for (std::uint16_t n : Numbers) {
        const std::size_t byte = n / 8;
        // A number needs byte n / 8; for a 64-byte bitmap, 512 and above throw, so no bit is
        // written outside the buffer.
        if (byte >= bits.size())
            throw ERangeError(QStringLiteral("Number %1 lies beyond the table's bitmap").arg(n));
        bits[byte] |= std::uint8_t(0x80 >> (n % 8));
    }
    Stream.WriteBytes(bits.data(), bits.size());
}

void ComputeTableLayout(TTableHeader& Header, int HighestNumber, int Count) {
    const std::int64_t limit = Header.WriteLimit;
    std::int64_t top = 0;
    // The top is WriteLimit when the highest number fits it. Otherwise it is rounded up to (limit
    // + 1) * ceil(highest / limit) - 1: with limit 63 and highest 100, ceil gives 2 and the top is
    // 127. A limit of 0 leaves top 0 and therefore no bitmap.
    if (limit > 0)
        top = HighestNumber <= limit ? limit : (limit + 1) * ((HighestNumber + limit - 1) / limit) - 1;
    // Both the top number and the count are stored as 16-bit words, so either one above 65535
    // cannot be written.
    if (top > 0xFFFF || Count < 0 || Count > 0xFFFF)
        throw ERangeError(QStringLiteral("A table of %1 records up to number %2 cannot be stored in a "
                                         "machine file")
                              .arg(Count)
                              .arg(HighestNumber));
    Header.TopNumber = std::uint16_t(top);
    Header.RecordCount = std::uint32_t(Count);
    Header.BitmapSize = std::uint16_t(BitmapSizeOf(int(top)));
    // Length covers the bitmap and every record, and BuildMachineFile lays the tables out from it.
    Header.Length = Header.RecordCount * Header.RecordSize + Header.BitmapSize;
}

// Reads one table's directory entry and size pair, checks the bounds against the file, then
// decodes the bitmap at the table's start. Header.SlotPos and SizePos must already be set. Each
// failed check raises a reason naming the table through Damaged.
void ReadTableHeader(ByteReader& Stream, TTableHeader& Header, int Kind, int LayoutSize, const char* Name) {
    const std::size_t size = Stream.Size();
    // The start slot and the slot after it take 8 bytes, and the top number and record size take
    // 4; a shorter file fails before any seek.
    if (!Stream.Contains(std::size_t(Header.SlotPos), 8) || !Stream.Contains(std::size_t(Header.SizePos), 4))
        RaiseReason(reasonmsg::DirectoryShort, {},
                    "The machine file is too short to hold its table directory");
    // For every table except C, the end is read from the next 4 bytes, which is the following
    // table's start slot.
    Stream.Seek(std::size_t(Header.SlotPos));
    const std::uint32_t start = ReadLongSwapped(Stream);
    // The C table, last, runs to the end of the file: whatever the slot after it holds is not used,
    // not even checked.
    const std::uint32_t end =
        Kind == lkC ? std::uint32_t(std::min<std::size_t>(size, 0x7FFFFFFF)) : ReadLongSwapped(Stream);
    // The top number decides the bitmap size, and the stored record size is checked against
    // LayoutSize below.
    Stream.Seek(std::size_t(Header.SizePos));
    Header.TopNumber = Stream.ReadU16BE();
    Header.RecordSize = Stream.ReadU16BE();

    // The three bounds checks together guarantee start <= end <= file size before any table bytes
    // are touched.
    if (start > size)
        Damaged(Name, reasonmsg::StartsBeyond,
                "The machine file is damaged: the table (%1) starts at byte (%2), beyond the end of the file "
                "of (%3) bytes",
                start, std::int64_t(size));
    if (end > size)
        Damaged(
            Name, reasonmsg::EndsBeyond,
            "The machine file is damaged: the table (%1) ends at byte (%2), beyond the end of the file of "
            "(%3) bytes",
            end, std::int64_t(size));
    if (end < start)
        Damaged(
            Name, reasonmsg::EndsBeforeStart,
            "The machine file is damaged: the table (%1) ends at byte (%2), before it starts at byte (%3)",
            end, start);
    // As an example, start 0x100 and end 0x200 give a length of 256; top 127 gives a 16-byte
    // bitmap; records of 12 bytes then give 240 / 12 = 20 records, with nothing left over.
    Header.Start = start;
    Header.Length = end - start;
    Header.BitmapSize = std::uint16_t(BitmapSizeOf(Header.TopNumber));
    // The bitmap lies at the table's start and has to fit inside it; this is what lets the read at
    // the end stay inside the file.
    if (Header.BitmapSize > Header.Length)
        Damaged(Name, reasonmsg::NoRoomForBitmap,
                "The machine file is damaged: the table (%1) of (%2) bytes cannot hold its bitmap of (%3) "
                "bytes",
                Header.Length, Header.BitmapSize);
    const std::uint32_t recordBytes = Header.Length - Header.BitmapSize;
    // The check applies only when record bytes exist, so an empty table may declare any record
    // size, even 0.
    if (recordBytes > 0 && Header.RecordSize < LayoutSize)
        Damaged(Name, reasonmsg::RecordsTooSmall,
                "The machine file is damaged: the table (%1) has records of (%2) bytes, but they need at "
                "least (%3)",
                Header.RecordSize, LayoutSize);
    // A record size of 0 gives no records rather than a division by zero.
    Header.RecordCount = Header.RecordSize == 0 ? 0 : recordBytes / Header.RecordSize;
    // The C table runs to the end of the file: when it ends inside its first record, the file was
    // cut short. Bytes after whole records are left alone, as surplus bytes are in the other tables.
    if (Kind == lkC && recordBytes > 0 && Header.RecordCount == 0)
        Damaged(Name, reasonmsg::RecordCutShort,
                "The machine file is cut short: the table (%1) ends after (%2) of the (%3) bytes of its "
                "record",
                recordBytes, Header.RecordSize);
    // The span is inside the file, because BitmapSize <= Length and end <= size have both been
    // checked.
    Header.Numbers = DecodeBitmap(std::span<const std::uint8_t>(Stream.Data() + start, Header.BitmapSize));
}

// True only for model numbers 720 and 721.
bool RotatedModel(int Model) {
    return Model == 720 || Model == 721;
}

// ==== Record codecs.

namespace {
// ---- Reading.
int Bit(unsigned Value, int N) {
    return int((Value >> N) & 1u);
}

// A counter word: kind := bit 15 + 1 (D, W), value := bits 14..0.
void DecodeCounter(std::uint16_t Word, MCounter& Counter) {
    // For example, the word 0x8005 gives kind 2 and value 5. EncodeCounter writes the inverse.
    Counter.Kind = std::uint8_t(Bit(Word, 15) + 1);
    Counter.Value = Word & 0x7FFF;
}

// A signed count that only counts when its first number is set.
std::int32_t CountOf(std::int32_t First, std::int16_t Count) {
    // EncodeCount writes 0 in the same case, so a count kept beside a first number of 0 does not
    // survive a save.
    return First == 0 ? 0 : Count;
}

void DecodeMask(ByteReader& Stream, MbitsMap& Set) {
    // Four big-endian bytes hold the whole set as one 32-bit word.
    Set.SetDWord(Stream.ReadU32BE());
}

// Sign-magnitude with the sign at bit SignBit and the magnitude in the bits below it.
std::int32_t SignMagnitude(unsigned Value, int SignBit) {
    // Bits above SignBit are dropped by the mask. For example, 0x8003 with SignBit 15 gives -3,
    // and a set sign with magnitude 0 gives 0.
    const std::int32_t magnitude = std::int32_t(Value & ((1u << SignBit) - 1));
    return Bit(Value, SignBit) ? -magnitude : magnitude;
}

// A byte whose magnitude (bits 6..0) is stored one above the value, sign at bit 7.
std::int32_t ShiftedSignMagnitude(std::uint8_t Value) {
    // Bytes 0x00, 0x01, 0x80 and 0x81 all read as 0. For example, 0x83 has magnitude 3, which
    // gives 2, so the value is -2.
    std::int32_t magnitude = Value & 0x7F;
    if (magnitude > 0)
        --magnitude;
    return Value & 0x80 ? -magnitude : magnitude;
}

// ---- Writing. Every value is checked against what its bits can hold.

QString ModuleName(const MUnvBase& Module) {
    // Names the module by its list kind and number, for messages.
    return ::ModuleName(Module.ListKind(), Module.Number);
}

// A value the file cannot hold: the numbered message names the module and the field as the
// designer finds it in the module's row. A Z row's field has the letters its row shows beside it
// (or a sentence of its own where the row shows none); a field kept per system or per slot also
// names its system (from 1) and, per slot, the front (even slot) or rear bed. Other kinds name
// their fields as they are held, with the index.
[[noreturn]] void Unstorable(const MUnvBase& Module, const char* Field, int Index, std::int64_t Value,
                             std::int64_t Lo, std::int64_t Hi) {
    // Builds the message arguments in this order: the module name, an optional label, an optional
    // system number, then the value and its bounds. They are joined with ';' under the lstmsg
    // code.
    enum TPer { perNone, perSystem, perSlot, perRacking };
    // The Z fields that get their own wording; every other field falls back to lstmsg::Field with
    // its name and index.
    struct TNamed {
        const char* Field;
        TPer Per;
        int SubCode;       // per slot or racking: the first of two, the front bed's or the main racking's
        const char* Label; // nullptr: the sentence names the field
    };
    static const TNamed names[] = {
        {"PatternLine", perSlot, lstmsg::FrontField, "ZT"},
        {"CamCode", perSlot, lstmsg::FrontCam, nullptr},
        {"Tying", perSlot, lstmsg::FrontTying, nullptr},
        {"Unipress", perSystem, lstmsg::SystemField, "Unipress"},
        {"NetRearFront", perSystem, lstmsg::SystemField, "v"},
        {"NetRear", perSystem, lstmsg::NetRear, nullptr},
        {"BlowerCleaning", perNone, lstmsg::CleaningBlower, nullptr},
        {"PR", perNone, lstmsg::Field, "PR"},
        {"WA1.Mode", perNone, lstmsg::Mode, "WA1"},
        {"WA1.Value", perNone, lstmsg::Field, "WA1"},
        {"WA2.Mode", perNone, lstmsg::Mode, "WA2"},
        {"WA2.Step", perNone, lstmsg::Step, nullptr},
        {"WA2.Value", perNone, lstmsg::Field, "WA2"},
        {"PB.Mode", perNone, lstmsg::Mode, "PB"},
        {"PB.Value", perNone, lstmsg::Field, "PB"},
        {"TZ", perNone, lstmsg::Field, "TZ"},
        {"Racking.Position", perRacking, lstmsg::MainRacking, nullptr},
    };
    const QString field = QLatin1String(Field);
    QStringList args{ModuleName(Module)};
    int subCode = lstmsg::Field;
    const TNamed* named = nullptr;
    // Only Z modules look their fields up in the table; the field names in it are all different,
    // so at most one entry matches.
    if (Module.ListKind() == lkZ)
        for (const TNamed& n : names)
            if (field == QLatin1String(n.Field))
                named = &n;
    if (named) {
        subCode = named->SubCode;
        if (named->Label)
            args << QLatin1String(named->Label);
        if (named->Per == perSystem)
            args << QString::number(Index + 1);
        // A slot index gives the system as Index / 2 + 1 and picks the front or rear code by
        // parity. For example, slot 5 names system 3 with SubCode + 1, the rear bed.
        if (named->Per == perSlot) {
            args << QString::number(Index / 2 + 1);
            subCode += Index % 2;
        }
        // Racking index 0 keeps the main code; any other index uses the next code.
        if (named->Per == perRacking)
            subCode += Index == 0 ? 0 : 1;
    } else {
        // Index -1 marks a field that is not an array element, so no brackets are added.
        args << (Index >= 0 ? field + QStringLiteral("[%1]").arg(Index) : field);
    }
    args << QString::number(Value) << QString::number(Lo) << QString::number(Hi);
    RaiseM(lstmsg::Code, subCode, args.join(QLatin1Char(';')));
}

// The value when it lies in Lo..Hi; else a clear error naming the module and field.
std::int64_t Fit(const MUnvBase& Module, const char* Field, int Index, std::int64_t Value, std::int64_t Lo,
                 std::int64_t Hi) {
    // Both bounds are inclusive; callers cast the returned value to the width they write.
    if (Value < Lo || Value > Hi)
        Unstorable(Module, Field, Index, Value, Lo, Hi);
    return Value;
}

std::uint16_t Word(const MUnvBase& M, const char* Field, int Index, std::int64_t Value) {
    return std::uint16_t(Fit(M, Field, Index, Value, 0, 0xFFFF));
}

// Stored in two's complement, so -1 becomes 0xFFFF.
std::uint16_t SignedWord(const MUnvBase& M, const char* Field, int Index, std::int64_t Value) {
    return std::uint16_t(std::int16_t(Fit(M, Field, Index, Value, -32768, 32767)));
}

unsigned Flag(const MUnvBase& M, const char* Field, int Index, std::int64_t Value) {
    return unsigned(Fit(M, Field, Index, Value, 0, 1));
}

// Sign-magnitude with the sign at bit SignBit.
unsigned EncodeSignMagnitude(const MUnvBase& M, const char* Field, int Index, std::int64_t Value,
                             int SignBit) {
    // The magnitude has SignBit bits, so the bounds are symmetric. With SignBit 15 they are ±32767
    // and -5 becomes 0x8005; with SignBit 13 they are ±8191 and -5 becomes 0x2005.
    const std::int64_t top = (std::int64_t(1) << SignBit) - 1;
    Fit(M, Field, Index, Value, -top, top);
    return Value < 0 ? unsigned(-Value) | (1u << SignBit) : unsigned(Value);
}

// The byte form whose magnitude is stored one above the value.
std::uint8_t EncodeShiftedSignMagnitude(const MUnvBase& M, const char* Field, std::int64_t Value) {
    // The limit is ±126 because the stored magnitude, one above the value, must fit in 7 bits: 126
    // + 1 = 127. For example, -2 becomes 3 | 0x80 = 0x83, and 0 becomes 0x00.
    Fit(M, Field, -1, Value, -126, 126);
    const unsigned magnitude = Value == 0 ? 0 : unsigned(Value < 0 ? -Value : Value) + 1;
    return std::uint8_t(magnitude | (Value < 0 ? 0x80 : 0));
}

// Kind 1 or 2 goes to bit 15 as 0 or 1, and the value takes the 15 bits below it.
std::uint16_t EncodeCounter(const MUnvBase& M, const char* Field, int Index, const MCounter& Counter) {
    const unsigned kind = unsigned(Fit(M, Field, Index, Counter.Kind, 1, 2)) - 1;
    const unsigned value = unsigned(Fit(M, Field, Index, Counter.Value, 0, 0x7FFF));
    return std::uint16_t((kind << 15) | value);
}

// A count is written as 0 when its first number is 0, as the reader takes it.
std::uint16_t EncodeCount(const MUnvBase& M, const char* Field, int Index, std::int32_t First,
                          std::int32_t Count) {
    return SignedWord(M, Field, Index, First == 0 ? 0 : Count);
}

void EncodeMask(ByteWriter& Stream, const MbitsMap& Set) {
    Stream.WriteU32BE(Set.GetDWord());
}
} // namespace

// ---- P: direction, mode, carriers, then needles (modes 0..3) or colour sets (modes 4..).

void DecodeP(ByteReader& Stream, MUnvP& P) {
    // Reads a P record of 10 bytes: two bytes of flags followed by two 32-bit words.
    const std::uint8_t b0 = Stream.ReadU8();
    const std::uint8_t b1 = Stream.ReadU8();
    // Bits 6 and 5 of the first byte make the direction 0..3; for example, 0x40 gives 2.
    P.Dir = std::uint8_t(2 * Bit(b0, 6) + Bit(b0, 5));
    // Bit 7 adds 4 to the low nibble, so modes run up to 19 and bit 4 is not used. For example,
    // 0xC3 gives direction 2 and mode 3 + 4 = 7.
    P.Mode = std::uint8_t((b0 & 0x0F) + 4 * Bit(b0, 7));
    for (int i = 0; i < 8; ++i)
        P.Carriers[std::size_t(i)] = std::uint8_t(Bit(b1, i));
    // Modes below 4 carry needle positions; the other modes carry two colour sets in the same 8
    // bytes, and the fields the mode does not use are cleared.
    if (P.Mode < 4) {
        const std::uint32_t l = Stream.ReadU32BE();
        const std::uint32_t r = Stream.ReadU32BE();
        if (l >= 0x80000000u || r >= 0x80000000u)
            RaiseReason(reasonmsg::NeedleTooLarge, {ModuleName(P)},
                        "The machine file is damaged: the module (%1) holds a needle of 2147483648 or more");
        // Both values are below 0x80000000 here, so they fit a non-negative int32.
        P.L = std::int32_t(l);
        P.R = std::int32_t(r);
        P.ClrsL.Clear();
        P.ClrsR.Clear();
    } else {
        DecodeMask(Stream, P.ClrsL);
        DecodeMask(Stream, P.ClrsR);
        P.L = 0;
        P.R = 0;
    }
}

void EncodeP(ByteWriter& Stream, const MUnvP& P) {
    const unsigned dir = unsigned(Fit(P, "Dir", -1, P.Dir, 0, 3));
    // For example, mode 18 is written as 0x80 | 14, which DecodeP reads back as 14 + 4 = 18.
    const unsigned mode = unsigned(Fit(P, "Mode", -1, P.Mode, 0, 19));
    // Modes up to 15 sit in the low four bits; 16..19 use bit 7 for 4 more.
    const unsigned modeBits = mode <= 15 ? mode : 0x80 | (mode - 4);
    // The direction goes to bits 6 and 5 exactly where DecodeP takes it; for example, direction 3
    // gives 0x60.
    Stream.WriteU8(std::uint8_t(((dir >> 1) << 6) | ((dir & 1) << 5) | modeBits));
    // Each carrier flag must be 0 or 1 and takes the bit of its index in the second byte.
    unsigned carriers = 0;
    for (int i = 0; i < 8; ++i)
        carriers |= Flag(P, "Carriers", i, P.Carriers[std::size_t(i)]) << i;
    Stream.WriteU8(std::uint8_t(carriers));
    // The mode checked here decides which pair is written, matching the reader.
    if (mode < 4) {
        Stream.WriteU32BE(std::uint32_t(Fit(P, "L", -1, P.L, 0, 0x7FFFFFFF)));
        Stream.WriteU32BE(std::uint32_t(Fit(P, "R", -1, P.R, 0, 0x7FFFFFFF)));
    } else {
        EncodeMask(Stream, P.ClrsL);
        EncodeMask(Stream, P.ClrsR);
    }
}

// ---- N: type and start in one word, the count, the counter.

void DecodeN(ByteReader& Stream, MUnvN& N) {
    // An N record takes 6 bytes: the type and start word, a signed count, and a counter word.
    const std::uint16_t w0 = Stream.ReadU16BE();
    const std::int16_t count = Stream.ReadI16BE();
    const std::uint16_t counter = Stream.ReadU16BE();
    // Bit 15 gives type 1 or 2, and the start takes the 15 bits below it.
    N.Type = std::uint8_t(Bit(w0, 15) + 1);
    N.Start = w0 & 0x7FFF;
    N.Count = CountOf(N.Start, count);
    DecodeCounter(counter, N.Counter);
}

// Writes the same 6 bytes, with the type checked to 1..2 and the start to 15 bits.
void EncodeN(ByteWriter& Stream, const MUnvN& N) {
    const unsigned type = unsigned(Fit(N, "Type", -1, N.Type, 1, 2)) - 1;
    const unsigned start = unsigned(Fit(N, "Start", -1, N.Start, 0, 0x7FFF));
    Stream.WriteU16BE(std::uint16_t((type << 15) | start));
    Stream.WriteU16BE(EncodeCount(N, "Count", -1, N.Start, N.Count));
    Stream.WriteU16BE(EncodeCounter(N, "Counter", -1, N.Counter));
}

// ---- R: the counter and the eight bed offsets.

void DecodeR(ByteReader& Stream, MUnvR& R, bool Rotated) {
    // An R record holds 18 bytes. The j-th stored offset belongs to slot ModuleSlot(j, Rotated),
    // and EncodeR walks the same order, so the mapping survives a round trip.
    DecodeCounter(Stream.ReadU16BE(), R.Counter);
    for (int j = 0; j < 8; ++j)
        R.Offsets[std::size_t(ModuleSlot(j, Rotated))] = Stream.ReadI16BE();
}

void EncodeR(ByteWriter& Stream, const MUnvR& R, bool Rotated) {
    Stream.WriteU16BE(EncodeCounter(R, "Counter", -1, R.Counter));
    for (int j = 0; j < 8; ++j) {
        // Error messages give the slot index, not the position in the file.
        const int slot = ModuleSlot(j, Rotated);
        Stream.WriteU16BE(SignedWord(R, "Offsets", slot, R.Offsets[std::size_t(slot)]));
    }
}

// ---- S: the Z or S range, the counter with two kind bits, the N and P ranges, the offset table.

void DecodeS(ByteReader& Stream, MUnvS& S) {
    // An S record holds eight 16-bit words, 16 bytes in all.
    const std::uint16_t w0 = Stream.ReadU16BE();
    const std::int16_t count = Stream.ReadI16BE();
    const std::uint16_t counter = Stream.ReadU16BE();
    const std::uint16_t nFirst = Stream.ReadU16BE();
    const std::int16_t nCount = Stream.ReadI16BE();
    const std::uint16_t pFirst = Stream.ReadU16BE();
    const std::int16_t pCount = Stream.ReadI16BE();
    const std::uint16_t offset = Stream.ReadU16BE();
    S.Type = std::uint8_t(Bit(w0, 15) + 1);
    S.First = w0 & 0x7FFF;
    S.Count = CountOf(S.First, count);
    // Bit 15 adds 1 and bit 14 adds 2, so the kind runs 1..4. For example, 0x4007 gives kind 3 and
    // value 7.
    S.Counter.Kind = std::uint8_t(1 + Bit(counter, 15) + 2 * Bit(counter, 14));
    // With two bits taken for the kind, the value has 14 bits, so at most 0x3FFF.
    S.Counter.Value = counter & 0x3FFF;
    S.NFirst = nFirst;
    S.NCount = CountOf(S.NFirst, nCount);
    S.PFirst = pFirst;
    S.PCount = CountOf(S.PFirst, pCount);
    // The table number must fit the byte held in MUnvS.
    if (offset > 255)
        RaiseReason(reasonmsg::OffsetTableBeyond, {ModuleName(S), QString::number(offset)},
                    "The machine file is damaged: the module (%1) names the offset table (%2), beyond 255");
    // A stored 0 is read as table 1, so it is saved back as 1 and not as 0.
    S.Offset = std::uint8_t(offset == 0 ? 1 : offset);
}

void EncodeS(ByteWriter& Stream, const MUnvS& S) {
    const unsigned type = unsigned(Fit(S, "Type", -1, S.Type, 1, 2)) - 1;
    const unsigned first = unsigned(Fit(S, "First", -1, S.First, 0, 0x7FFF));
    Stream.WriteU16BE(std::uint16_t((type << 15) | first));
    Stream.WriteU16BE(EncodeCount(S, "Count", -1, S.First, S.Count));
    // Kind - 1 is split into bits the way DecodeS joins them: the low bit goes to 15 and the high
    // bit to 14.
    const unsigned kind = unsigned(Fit(S, "Counter", -1, S.Counter.Kind, 1, 4)) - 1;
    const unsigned value = unsigned(Fit(S, "Counter", -1, S.Counter.Value, 0, 0x3FFF));
    Stream.WriteU16BE(std::uint16_t(((kind & 1) << 15) | ((kind >> 1) << 14) | value));
    Stream.WriteU16BE(Word(S, "NFirst", -1, S.NFirst));
    Stream.WriteU16BE(EncodeCount(S, "NCount", -1, S.NFirst, S.NCount));
    Stream.WriteU16BE(Word(S, "PFirst", -1, S.PFirst));
    Stream.WriteU16BE(EncodeCount(S, "PCount", -1, S.PFirst, S.PCount));
    // S.Offset is already a byte, so it needs no range check to fit the word.
    Stream.WriteU16BE(S.Offset);
}

// ---- W: eight levels.

void DecodeW(ByteReader& Stream, MUnvW& W) {
    // Eight unsigned words; EncodeW checks each level to 0..65535.
    for (std::int32_t& level : W.Levels)
        level = Stream.ReadU16BE();
}

void EncodeW(ByteWriter& Stream, const MUnvW& W) {
    for (int j = 0; j < 8; ++j)
        Stream.WriteU16BE(Word(W, "Levels", j, W.Levels[std::size_t(j)]));
}

// ---- FS: per bed two counter words.

void DecodeFS(ByteReader& Stream, MUnvFS& FS) {
    // For each bed the A and B counters alternate, 32 bytes in all; EncodeFS keeps the same order.
    for (int j = 0; j < 8; ++j) {
        DecodeCounter(Stream.ReadU16BE(), FS.CountersA[std::size_t(j)]);
        DecodeCounter(Stream.ReadU16BE(), FS.CountersB[std::size_t(j)]);
    }
}

void EncodeFS(ByteWriter& Stream, const MUnvFS& FS) {
    for (int j = 0; j < 8; ++j) {
        Stream.WriteU16BE(EncodeCounter(FS, "CountersA", j, FS.CountersA[std::size_t(j)]));
        Stream.WriteU16BE(EncodeCounter(FS, "CountersB", j, FS.CountersB[std::size_t(j)]));
    }
}

// ---- FD: per bed the first FE line and the count.

void DecodeFD(ByteReader& Stream, MUnvFD& FD) {
    // For each bed, a first FE line and a signed count, which only counts when the first line is
    // nonzero.
    for (int j = 0; j < 8; ++j) {
        const std::uint16_t first = Stream.ReadU16BE();
        const std::int16_t count = Stream.ReadI16BE();
        FD.FirstFE[std::size_t(j)] = first;
        FD.CountFE[std::size_t(j)] = CountOf(first, count);
    }
}

void EncodeFD(ByteWriter& Stream, const MUnvFD& FD) {
    for (int j = 0; j < 8; ++j) {
        const std::int32_t first = FD.FirstFE[std::size_t(j)];
        Stream.WriteU16BE(Word(FD, "FirstFE", j, first));
        Stream.WriteU16BE(EncodeCount(FD, "CountFE", j, first, FD.CountFE[std::size_t(j)]));
    }
}

// ---- FE: colours, difference, start point with the vertical step, horizontal step, offset.

void DecodeFE(ByteReader& Stream, MUnvFE& FE) {
    // An FE record holds 12 bytes: a 4-byte colour set, then four words.
    DecodeMask(Stream, FE.Colors);
    FE.Difference = Stream.ReadI16BE();
    const std::uint16_t w6 = Stream.ReadU16BE();
    // Bit 15 is the low bit of the start point and bit 14 the high bit; for example, 0x4005 gives
    // start point 2 and vertical step 5.
    FE.StartPoint = std::uint8_t(Bit(w6, 15) + 2 * Bit(w6, 14));
    FE.VerticalStep = w6 & 0x3FFF;
    FE.HorizontalStep = Stream.ReadU16BE();
    // The offset is sign-magnitude, so the range is ±32767, not two's complement.
    FE.Offset = SignMagnitude(Stream.ReadU16BE(), 15);
}

void EncodeFE(ByteWriter& Stream, const MUnvFE& FE) {
    EncodeMask(Stream, FE.Colors);
    Stream.WriteU16BE(SignedWord(FE, "Difference", -1, FE.Difference));
    const unsigned start = unsigned(Fit(FE, "StartPoint", -1, FE.StartPoint, 0, 3));
    const unsigned step = unsigned(Fit(FE, "VerticalStep", -1, FE.VerticalStep, 0, 0x3FFF));
    // The bit placement matches DecodeFE: start & 1 goes to bit 15, and the vertical step takes
    // bits 13..0.
    Stream.WriteU16BE(std::uint16_t(((start & 1) << 15) | ((start >> 1) << 14) | step));
    Stream.WriteU16BE(Word(FE, "HorizontalStep", -1, FE.HorizontalStep));
    Stream.WriteU16BE(std::uint16_t(EncodeSignMagnitude(FE, "Offset", -1, FE.Offset, 15)));
}

// ---- C: settings, picture rectangle, needle areas, carrier starts, offset tables and, in the
// larger records, carrier flags, stitch differences and the rack corrections.

namespace {
// Each needle area is a From word followed by a To word.
void DecodeAreas(ByteReader& Stream, MUnvC& C) {
    for (int j = 0; j < NeedleAreaCount; ++j) {
        C.From[std::size_t(j)] = Stream.ReadU16BE();
        C.To[std::size_t(j)] = Stream.ReadU16BE();
    }
}

// Each entry takes 8 bytes: signed HV, unsigned UV, then three words. 128 bytes of entries start
// at 544 and at 672.
void DecodeRacks(ByteReader& Stream, std::array<MRackCorrection, RackCorrectionCount>& Table) {
    for (MRackCorrection& e : Table) {
        e.HV = Stream.ReadI8();
        e.UV = Stream.ReadU8();
        e.KORR = Stream.ReadI16BE();
        e.DEHN = Stream.ReadI16BE();
        e.GESH = Stream.ReadU16BE();
    }
}

void EncodeAreas(ByteWriter& Stream, const MUnvC& C) {
    for (int j = 0; j < NeedleAreaCount; ++j) {
        Stream.WriteU16BE(Word(C, "From", j, C.From[std::size_t(j)]));
        Stream.WriteU16BE(Word(C, "To", j, C.To[std::size_t(j)]));
    }
}

// Every part of an entry is reported under the table's name with the entry index; UV is a byte
// already and is not checked.
void EncodeRacks(ByteWriter& Stream, const MUnvC& C,
                 const std::array<MRackCorrection, RackCorrectionCount>& Table, const char* Name) {
    for (int j = 0; j < RackCorrectionCount; ++j) {
        const MRackCorrection& e = Table[std::size_t(j)];
        Stream.WriteU8(std::uint8_t(std::int8_t(Fit(C, Name, j, e.HV, -128, 127))));
        Stream.WriteU8(e.UV);
        Stream.WriteU16BE(SignedWord(C, Name, j, e.KORR));
        Stream.WriteU16BE(SignedWord(C, Name, j, e.DEHN));
        Stream.WriteU16BE(Word(C, Name, j, e.GESH));
    }
}

// A word read as the value plus 1.
std::uint16_t EncodePlusOne(const MUnvC& C, const char* Field, std::int32_t Value) {
    // The reader adds 1, so the value is written minus 1: a value of 0 becomes -1 and fails the
    // word range.
    return Word(C, Field, -1, std::int64_t(Value) - 1);
}
} // namespace

// The record starts at the current position, and the header's RecordSize says how much of the
// layout it holds. Each section is reached by seeking from the record's start, so gaps between
// sections are skipped.
void DecodeC(ByteReader& Stream, MUnvC& C, int RecordSize, std::uint32_t TableLength) {
    const std::size_t at = Stream.Position();
    // All RecordSize bytes must be present before any field is read.
    Stream.Require(at, std::size_t(RecordSize));
    // Sections of the larger records are read only when they lie wholly inside the record.
    auto inside = [&](int Offset, int Size) { return Offset + Size <= RecordSize; };
    // The stored word is one below WE, so a stored 0 reads as 1.
    C.WE = Stream.ReadU16BE() + 1;
    C.ST = Stream.ReadU16BE();
    C.LB = Stream.ReadU16BE();
    C.WA = Stream.ReadU16BE();
    C.TZ = Stream.ReadU16BE();
    // Bytes 10..13 are skipped; EncodeC writes zeros there.
    Stream.Skip(4);
    C.Time = Stream.ReadU16BE();
    // X1 and Y1 are stored one below their values, so 1 is their smallest readable value.
    C.X1 = Stream.ReadU16BE() + 1;
    C.Y1 = Stream.ReadU16BE() + 1;
    C.Width = Stream.ReadU16BE();
    C.Height = Stream.ReadU16BE();
    // The areas at offset 32 are read only when the whole table length is at most 864; larger
    // records hold them at 800 as well.
    if (TableLength <= 864) {
        Stream.Seek(at + 32);
        DecodeAreas(Stream, C);
    }
    // Eight carrier starts of eight words each fill 64..191; each word is masked to 14 bits and
    // read as sign-magnitude with the sign at bit 13, from position 7 down to 0.
    Stream.Seek(at + 64);
    for (MCarrierStart& start : C.CarrierStarts)
        for (int k = 7; k >= 0; --k)
            start.Positions[std::size_t(k)] = SignMagnitude(Stream.ReadU16BE() & 0x3FFF, 13);
    // Eight offset tables of eight L and R word pairs fill 192..447.
    for (MOffsetTable& table : C.OffsetTables)
        for (int k = 0; k < 8; ++k) {
            table.L[std::size_t(k)] = Stream.ReadI16BE();
            table.R[std::size_t(k)] = Stream.ReadI16BE();
        }
    // Records no larger than lstCMinSize stop after the offset tables; the fields after them keep
    // their earlier values.
    if (RecordSize > lstCMinSize) {
        if (inside(448, 16)) {
            Stream.Seek(at + 448);
            for (MCarrierStart& start : C.CarrierStarts)
                start.FF = std::uint8_t(Stream.ReadU16BE() & 0xFF);
        }
        if (inside(464, 16)) {
            Stream.Seek(at + 464);
            for (MCarrierStart& start : C.CarrierStarts)
                start.FT = std::uint8_t(Stream.ReadU16BE() & 1);
        }
        if (inside(480, 32)) {
            Stream.Seek(at + 480);
            for (int j = 0; j < 8; ++j) {
                C.StitchDiff1[std::size_t(j)] = Stream.ReadU16BE();
                C.StitchDiff2[std::size_t(j)] = Stream.ReadU16BE();
            }
        }
        // 544..671 holds the first rack correction table; 512..543 between the stitch differences
        // and it is not read.
        if (inside(544, 128)) {
            Stream.Seek(at + 544);
            DecodeRacks(Stream, C.RackCorrection1);
        }
        if (inside(672, 128)) {
            Stream.Seek(at + 672);
            DecodeRacks(Stream, C.RackCorrection2);
        }
    }
    // When the record reaches 800..831, these areas override the ones read at 32. For example, a
    // 900-byte record in a 900-byte table skips offset 32 and reads the areas here.
    if (RecordSize > 864 && inside(800, 32)) {
        Stream.Seek(at + 800);
        DecodeAreas(Stream, C);
    }
}

// Always writes the full lstCSize layout at the current position, with every section at the offset
// DecodeC seeks to. Bytes the reader skips are written as zeros.
void EncodeC(ByteWriter& Stream, const MUnvC& C) {
    const std::size_t at = Stream.Position();
    Stream.WriteU16BE(EncodePlusOne(C, "WE", C.WE));
    Stream.WriteU16BE(Word(C, "ST", -1, C.ST));
    Stream.WriteU16BE(Word(C, "LB", -1, C.LB));
    Stream.WriteU16BE(Word(C, "WA", -1, C.WA));
    Stream.WriteU16BE(Word(C, "TZ", -1, C.TZ));
    // Zeros for the 4 bytes DecodeC skips after TZ.
    Stream.WriteZeros(4);
    Stream.WriteU16BE(Word(C, "Time", -1, C.Time));
    // X1 and Y1 are read as the word plus 1: anything below 2 is written so that it reads as 1.
    Stream.WriteU16BE(EncodePlusOne(C, "X1", std::max(C.X1, 1)));
    Stream.WriteU16BE(EncodePlusOne(C, "Y1", std::max(C.Y1, 1)));
    Stream.WriteU16BE(Word(C, "Width", -1, C.Width));
    Stream.WriteU16BE(Word(C, "Height", -1, C.Height));
    // Pads 24..31 so that the areas start at offset 32.
    Stream.WriteZeros(8);
    // The needle areas also sit where the shorter records keep them, for readers of those.
    EncodeAreas(Stream, C);
    // Positions are written from 7 down to 0, as the reader reads them, each within ±8191 with the
    // sign at bit 13.
    for (int i = 0; i < 8; ++i)
        for (int k = 7; k >= 0; --k)
            Stream.WriteU16BE(std::uint16_t(
                EncodeSignMagnitude(C, "CarrierStarts.Positions", i * 8 + k,
                                    C.CarrierStarts[std::size_t(i)].Positions[std::size_t(k)], 13)));
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) {
            const MOffsetTable& t = C.OffsetTables[std::size_t(i)];
            Stream.WriteU16BE(SignedWord(C, "OffsetTables.L", i * 8 + k, t.L[std::size_t(k)]));
            Stream.WriteU16BE(SignedWord(C, "OffsetTables.R", i * 8 + k, t.R[std::size_t(k)]));
        }
    // FF is a byte, so it goes into the low half of a word with a zero high byte; the reader keeps
    // only that low byte.
    for (const MCarrierStart& start : C.CarrierStarts)
        Stream.WriteU16BE(start.FF);
    for (int i = 0; i < 8; ++i)
        Stream.WriteU16BE(std::uint16_t(Flag(C, "CarrierStarts.FT", i, C.CarrierStarts[std::size_t(i)].FT)));
    for (int j = 0; j < 8; ++j) {
        Stream.WriteU16BE(Word(C, "StitchDiff1", j, C.StitchDiff1[std::size_t(j)]));
        Stream.WriteU16BE(Word(C, "StitchDiff2", j, C.StitchDiff2[std::size_t(j)]));
    }
    // 512..543 is left zero before the first rack correction table at 544.
    Stream.WriteZeros(32);
    EncodeRacks(Stream, C, C.RackCorrection1, "RackCorrection1");
    EncodeRacks(Stream, C, C.RackCorrection2, "RackCorrection2");
    // The second copy of the areas lands at offset 800, which is where records longer than 864
    // bytes are read.
    EncodeAreas(Stream, C);
    // Pads the rest of the record with zeros, up to lstCSize bytes from its start.
    Stream.WriteZeros(at + lstCSize - Stream.Position());
}

// ---- Z rows and their sub-records.

namespace {
// The j-th stored mask belongs to slot ModuleSlot(j, Rotated).
void DecodeZMasks(ByteReader& Stream, std::array<MclrMap, ZSlots>& Sets, bool Rotated) {
    for (int j = 0; j < ZSlots; ++j)
        DecodeMask(Stream, Sets[std::size_t(ModuleSlot(j, Rotated))]);
}

// Reads one 16-byte settings sub-record, keeping bytes 0..3, 5, 12..13 and 15.
void DecodeZG(ByteReader& Stream, MUnvZ& Z, bool Rotated) {
    const std::uint8_t b0 = Stream.ReadU8();
    const std::uint8_t b1 = Stream.ReadU8();
    const std::uint8_t b2 = Stream.ReadU8();
    const std::uint8_t b3 = Stream.ReadU8();
    Stream.Skip(1);
    const std::uint8_t b5 = Stream.ReadU8();
    Stream.Skip(6);
    const std::uint16_t tying = Stream.ReadU16BE();
    Stream.Skip(1);
    const std::uint8_t b15 = Stream.ReadU8();

    // Bit 4 of b0 marks the step "R". When bits 4..6 are all clear, bit 7 picks step 2 or 3
    // instead. For example, 0x10 gives 1, 0x40 gives 0, and 0x80 gives 3.
    Z.WA2.Step = std::uint8_t(Bit(b0, 4));
    if ((b0 & 0x70) == 0)
        Z.WA2.Step = std::uint8_t(Bit(b0, 7) + 2);
    Z.WA2.Mode = std::uint8_t(Bit(b1, 7));
    Z.WA2.Value = b1 & 0x7F;
    // Bit 5 of b0 is the sign of the magnitude held in b1.
    if (Bit(b0, 5))
        Z.WA2.Value = -Z.WA2.Value;
    // Reading the value before the step lets a value of 0 clear any step, and lets steps 2 and 3
    // force the value to 1. These are the pairs EncodeZSub insists on.
    if (Z.WA2.Value == 0)
        Z.WA2.Step = 0;
    if (Z.WA2.Step > 1)
        Z.WA2.Value = 1;
    Z.PB.Value = ShiftedSignMagnitude(b2);
    // Bit 7 of the byte is dropped, so TZ is 0..127.
    Z.TZ = std::uint8_t(b3 > 127 ? b3 - 128 : b3);
    Z.PB.Mode = std::uint8_t(Bit(b5, 6));
    Z.BlowerCleaning = std::uint8_t(Bit(b5, 4));
    // Unipress takes bit j of b5 for system ModuleSystem(j, Rotated).
    for (int j = 0; j < ZSystems; ++j)
        Z.Unipress[std::size_t(ModuleSystem(j, Rotated))] = std::uint8_t(Bit(b5, j));
    for (int j = 0; j < ZSlots; ++j) {
        // Each slot has two bits, at 2j and 2j + 1; which of them is the high-order bit swaps
        // between even and odd slots. For example, bits 1,0 give 2 in slot 0, but bits 1,0 at 2..3
        // give 1 in slot 1.
        const int lo = Bit(tying, 2 * j), hi = Bit(tying, 2 * j + 1);
        Z.Tying[std::size_t(ModuleSlot(j, Rotated))] = std::uint8_t(j % 2 == 0 ? hi + 2 * lo : lo + 2 * hi);
    }
    Z.ST = b15;
}

// Reads the second settings sub-record, including the JV and FDMirror bytes and the FD colour set.
void DecodeZH(ByteReader& Stream, MUnvZ& Z, bool Rotated) {
    Z.JV = Stream.ReadU8();
    Z.FDMirror = Stream.ReadU8();
    DecodeMask(Stream, Z.FDColors);
    // One byte per system: bit 7 holds NetRearFront and bits 6..0 hold NetRear.
    for (int j = 0; j < ZSystems; ++j) {
        const std::uint8_t b = Stream.ReadU8();
        const std::size_t s = std::size_t(ModuleSystem(j, Rotated));
        Z.NetRearFront[s] = std::uint8_t(Bit(b, 7));
        Z.NetRear[s] = std::uint8_t(b & 0x7F);
    }
    Z.PA = Stream.ReadU8();
    // PR uses the byte form whose magnitude is stored one above the value, as PB does in the other
    // settings record.
    Z.PR = ShiftedSignMagnitude(Stream.ReadU8());
    const std::uint8_t b12 = Stream.ReadU8();
    const std::uint8_t b13 = Stream.ReadU8();
    // The sign of WA1 sits at bit 5 of the byte before, the same way WA2 takes its sign from b0.
    Z.WA1.Mode = std::uint8_t(Bit(b13, 7));
    Z.WA1.Value = b13 & 0x7F;
    if (Bit(b12, 5))
        Z.WA1.Value = -Z.WA1.Value;
}

// A module number kept in a second-level entry; the row holds it in a byte.
std::uint8_t ModuleNumberOf(const MUnvZ& Z, int Value, int Kind) {
    // Second-level entries are 16-bit words, but the row keeps FS and FD numbers as bytes.
    if (Value > 255)
        RaiseReason(reasonmsg::ModuleBeyond, {ModuleName(Z), ::ModuleName(Kind, Value)},
                    "The machine file is damaged: the module (%1) names the module (%2), beyond number 255");
    return std::uint8_t(Value);
}
} // namespace

// Reads a Z row of lstZSize bytes, then follows its sub-record numbers into the sub-tables whose
// headers are given. It always ends positioned just after the row.
void DecodeZ(ByteReader& Stream, MUnvZ& Z, const std::array<TTableHeader, ZSubTableCount>& SubTables,
             bool Rotated) {
    const std::size_t after = Stream.Position() + lstZSize;
    // Cleared first so that, without a second-level sub-record, every number that depends on it is
    // 0; the FS and FD numbers then become 0, and the later seeks leave their fields at defaults.
    Z.SubRecords2.fill(0);
    for (std::int32_t& n : Z.SubRecords)
        n = Stream.ReadU16BE();
    // A sub-record number that is 0, absent from its table or beyond the table's records leaves the
    // row with the defaults of the fields that sub-record would carry.
    const auto seek = [&](int SubTable, int Number) {
        // SeekSubRecord returns 0 when it has positioned the stream on the record.
        return MZList::SeekSubRecord(Stream, SubTables[std::size_t(SubTable)], Number) == 0;
    };
    // The second-level record has to come before the others, because the cam, carrier, racking and
    // settings seeks use its numbers.
    if (seek(zstC, Z.SubRecords[zsrSecondLevel]))
        for (std::int32_t& n : Z.SubRecords2)
            n = Stream.ReadU16BE();
    if (seek(zstB, Z.SubRecords[zsrPatternLines]))
        for (int j = 0; j < ZSlots; ++j)
            Z.PatternLine[std::size_t(ModuleSlot(j, Rotated))] = Stream.ReadU16BE();
    // KNF and LG both come from sub-table A, each through its own sub-record number.
    if (seek(zstA, Z.SubRecords[zsrKNF]))
        DecodeZMasks(Stream, Z.KNF, Rotated);
    if (seek(zstA, Z.SubRecords[zsrLG]))
        DecodeZMasks(Stream, Z.LG, Rotated);
    // Cam codes are stored per file slot j, with no ModuleSlot mapping; EncodeZSub writes them the
    // same way.
    if (seek(zstD, Z.SubRecords2[zsr2Cams]))
        for (int j = 0; j < ZSlots; ++j)
            Z.CamCode[std::size_t(j)] = std::uint8_t(CamCodeOfByte(Stream.ReadU16BE()));
    if (seek(zstE, Z.SubRecords2[zsr2Carriers]))
        for (int j = 0; j < ZSystems; ++j) {
            MffMap& set = Z.Carriers[std::size_t(ModuleSystem(j, Rotated))];
            set.Value = Stream.ReadU8();
            set.SetByte(Stream.ReadU8());
        }
    // These are plain numbers with no seek, each checked to fit a byte.
    Z.FSFront = ModuleNumberOf(Z, Z.SubRecords2[zsr2FSFront], lkFS);
    Z.FSRear = ModuleNumberOf(Z, Z.SubRecords2[zsr2FSRear], lkFS);
    Z.FD = ModuleNumberOf(Z, Z.SubRecords2[zsr2FD], lkFD);
    // Two racking entries of 4 bytes each: a sign-magnitude position with the sign at bit 15, then
    // the transfer and correction bytes.
    if (seek(zstF, Z.SubRecords2[zsr2Racking]))
        for (MZRacking& r : Z.Racking) {
            r.Position = SignMagnitude(Stream.ReadU16BE(), 15);
            r.Transfer = Stream.ReadU8();
            r.Correction = Stream.ReadU8();
        }
    if (seek(zstG, Z.SubRecords2[zsr2Settings1]))
        DecodeZG(Stream, Z, Rotated);
    if (seek(zstH, Z.SubRecords2[zsr2Settings2]))
        DecodeZH(Stream, Z, Rotated);
    // The seeks above moved the stream into the sub-tables, so it returns to where the next row
    // begins.
    Stream.Seek(after);
}

// Writes this row's record for one sub-table; Lg chooses LG over KNF for sub-table A. Each case
// writes the same bytes its reader reads, and an unknown sub-table throws.
void EncodeZSub(ByteWriter& Stream, const MUnvZ& Z, int SubTable, bool Rotated, bool Lg) {
    switch (SubTable) {
    // The eight second-level numbers, each checked as an unsigned word.
    case zstC:
        for (int k = 0; k < 8; ++k)
            Stream.WriteU16BE(Word(Z, "SubRecords2", k, Z.SubRecords2[std::size_t(k)]));
        return;
    case zstB:
        for (int j = 0; j < ZSlots; ++j) {
            const int slot = ModuleSlot(j, Rotated);
            Stream.WriteU16BE(Word(Z, "PatternLine", slot, Z.PatternLine[std::size_t(slot)]));
        }
        return;
    case zstA:
        for (int j = 0; j < ZSlots; ++j)
            EncodeMask(Stream, (Lg ? Z.LG : Z.KNF)[std::size_t(ModuleSlot(j, Rotated))]);
        return;
    case zstD:
        for (int j = 0; j < ZSlots; ++j)
            Stream.WriteU16BE(
                CamCodeByte(int(Fit(Z, "CamCode", j, Z.CamCode[std::size_t(j)], 0, CamCodeCount - 1))));
        return;
    // Each system writes its value byte and then the byte DecodeZ passes to SetByte.
    case zstE:
        for (int j = 0; j < ZSystems; ++j) {
            const MffMap& set = Z.Carriers[std::size_t(ModuleSystem(j, Rotated))];
            Stream.WriteU8(set.Value);
            Stream.WriteU8(set.Bits[0]);
        }
        return;
    // Writes the two racking entries DecodeZ reads: a position with the sign at bit 15, then the
    // transfer and correction bytes.
    case zstF:
        for (int i = 0; i < 2; ++i) {
            const MZRacking& r = Z.Racking[std::size_t(i)];
            Stream.WriteU16BE(std::uint16_t(EncodeSignMagnitude(Z, "Racking.Position", i, r.Position, 15)));
            Stream.WriteU8(r.Transfer);
            Stream.WriteU8(r.Correction);
        }
        return;
    case zstG: {
        // Step, mode and value are each checked on their own before the pair check below.
        const unsigned step = unsigned(Fit(Z, "WA2.Step", -1, Z.WA2.Step, 0, 3));
        const unsigned mode = Flag(Z, "WA2.Mode", -1, Z.WA2.Mode);
        const std::int64_t value = Fit(Z, "WA2.Value", -1, Z.WA2.Value, -127, 127);
        // The file keeps "R" with 0 as no step, and "^" and "v" always with 1.
        if ((step == 1 && value == 0) || (step >= 2 && value != 1))
            RaiseM(lstmsg::Code, lstmsg::TakeDownStep,
                   ModuleName(Z) + QStringLiteral(";%1;").arg(value) +
                       (step == 1   ? QStringLiteral("R")
                        : step == 2 ? QStringLiteral("^")
                                    : QStringLiteral("v")));
        // The step bits are chosen so DecodeZG reads them back: 0x40 keeps step 0, 0x10 marks step
        // 1, and steps 2 and 3 leave bits 4..6 clear. For example, step 1 with value -5 gives
        // bytes 0x30 and 0x05, when the mode is 0.
        const unsigned negative = value < 0 ? 0x20 : 0;
        unsigned b0 = 0, magnitude = unsigned(value < 0 ? -value : value);
        if (step == 0)
            b0 = 0x40 | negative; // bit 6 keeps "no step" from reading as a step
        else if (step == 1)
            b0 = 0x10 | negative;
        else
            b0 = step == 3 ? 0x80 : 0x00; // bits 4..6 clear: bit 7 chooses "^" or "v", value 1
        Stream.WriteU8(std::uint8_t(b0));
        // The mode takes bit 7 and the magnitude bits 6..0; at most 127, which Fit has checked.
        Stream.WriteU8(std::uint8_t((mode << 7) | magnitude));
        Stream.WriteU8(EncodeShiftedSignMagnitude(Z, "PB.Value", Z.PB.Value));
        // TZ is checked to 0..127 because the reader drops bit 7.
        Stream.WriteU8(std::uint8_t(Fit(Z, "TZ", -1, Z.TZ, 0, 127)));
        Stream.WriteU8(0);
        // The bits match DecodeZG: PB mode at 6, blower cleaning at 4, and Unipress for system
        // ModuleSystem(j) at bit j.
        unsigned b5 =
            (Flag(Z, "PB.Mode", -1, Z.PB.Mode) << 6) | (Flag(Z, "BlowerCleaning", -1, Z.BlowerCleaning) << 4);
        for (int j = 0; j < ZSystems; ++j) {
            const int s = ModuleSystem(j, Rotated);
            b5 |= Flag(Z, "Unipress", s, Z.Unipress[std::size_t(s)]) << j;
        }
        Stream.WriteU8(std::uint8_t(b5));
        Stream.WriteZeros(6);
        unsigned tying = 0;
        for (int j = 0; j < ZSlots; ++j) {
            const int slot = ModuleSlot(j, Rotated);
            const unsigned t = unsigned(Fit(Z, "Tying", slot, Z.Tying[std::size_t(slot)], 0, 3));
            // Splits the 0..3 value the opposite way to DecodeZG: for an even slot the high-order
            // bit goes to 2j, for an odd slot to 2j + 1.
            const unsigned lo = j % 2 == 0 ? t >> 1 : t & 1;
            const unsigned hi = j % 2 == 0 ? t & 1 : t >> 1;
            tying |= (lo << (2 * j)) | (hi << (2 * j + 1));
        }
        Stream.WriteU16BE(std::uint16_t(tying));
        Stream.WriteU8(0);
        // Byte 14 stays zero and ST goes to byte 15, where DecodeZG reads it.
        Stream.WriteU8(Z.ST);
        return;
    }
    case zstH: {
        Stream.WriteU8(Z.JV);
        Stream.WriteU8(Z.FDMirror);
        EncodeMask(Stream, Z.FDColors);
        for (int j = 0; j < ZSystems; ++j) {
            const std::size_t s = std::size_t(ModuleSystem(j, Rotated));
            // NetRearFront goes to bit 7 and NetRear to bits 6..0 of each system's byte.
            Stream.WriteU8(std::uint8_t((Flag(Z, "NetRearFront", int(s), Z.NetRearFront[s]) << 7) |
                                        unsigned(Fit(Z, "NetRear", int(s), Z.NetRear[s], 0, 127))));
        }
        Stream.WriteU8(Z.PA);
        Stream.WriteU8(EncodeShiftedSignMagnitude(Z, "PR", Z.PR));
        // The sign goes to bit 5 of one byte and the magnitude into the next, as DecodeZH reads
        // them.
        const std::int64_t value = Fit(Z, "WA1.Value", -1, Z.WA1.Value, -127, 127);
        Stream.WriteU8(value < 0 ? 0x20 : 0);
        Stream.WriteU8(
            std::uint8_t((Flag(Z, "WA1.Mode", -1, Z.WA1.Mode) << 7) | unsigned(value < 0 ? -value : value)));
        // Pads the record past the bytes DecodeZH reads.
        Stream.WriteZeros(4);
        return;
    }
    default:
        throw ERangeError(QStringLiteral("No Z sub-table %1").arg(SubTable));
    }
}

// ==== Whole files.

namespace {
// Entry i must be a list of kind i + 1; the order named in the message is the order of kind
// numbers 1..10.
void CheckListSet(const MListSet& Lists) {
    for (int k = 1; k <= 10; ++k) {
        const MUnvList* list = Lists[std::size_t(k - 1)];
        if (!list || list->Kind != k)
            throw EInvalidOperation(
                QStringLiteral("The machine file needs the ten lists in the order P, N, Z, R, "
                               "S, W, FS, FD, FE, C"));
    }
}

// Points every list at one machine description for as long as it lives.
class MachineGuard {
public:
    // Saves each list's MachineInfo before replacing it; the destructor puts the old values back
    // even when an exception leaves the guarded scope.
    MachineGuard(const MListSet& Lists, MMachineInfo* Machine) : FLists(Lists) {
        for (std::size_t i = 0; i < FLists.size(); ++i) {
            FOld[i] = FLists[i]->MachineInfo;
            FLists[i]->MachineInfo = Machine;
        }
    }
    ~MachineGuard() {
        for (std::size_t i = 0; i < FLists.size(); ++i)
            FLists[i]->MachineInfo = FOld[i];
    }
    MachineGuard(const MachineGuard&) = delete;
    MachineGuard& operator=(const MachineGuard&) = delete;

private:
    // Kept by reference, so the list set must outlive the guard.
    const MListSet& FLists;
    // Ten saved pointers, one per list checked by CheckListSet.
    std::array<MMachineInfo*, 10> FOld{};
};

// Every header field is one unsigned word, so values outside 0..65535 throw before anything is
// written.
std::uint16_t HeaderWord(const char* Name, std::int64_t Value) {
    if (Value < 0 || Value > 0xFFFF)
        throw ERangeError(QStringLiteral("The machine description cannot be stored in a machine file: the %1 "
                                         "is %2, but the file holds only 0..65535")
                              .arg(QLatin1String(Name))
                              .arg(Value));
    return std::uint16_t(Value);
}
} // namespace

// Reads the header and then all ten lists in kind order from one stream, so each list begins where
// the one before it ended.
void ReadMachineFile(const QByteArray& Data, const QString& FileName, MMachineInfo& Machine,
                     const MListSet& Lists) {
    CheckListSet(Lists);
    ByteReader stream(Data);
    // Everything is read into fresh lists first, so that a damaged file changes nothing.
    MMachineInfo machine;
    // Reads the header of the file into the local machine description, not the caller's.
    machine.ReadFromMachineFile(stream, FileName);
    std::array<std::unique_ptr<MUnvList>, 10> fresh;
    for (int k = 1; k <= 10; ++k) {
        auto& list = fresh[std::size_t(k - 1)];
        // Each fresh list reads against the local description. It is declared after it, so it is
        // destroyed first and never points at a dead description.
        list = NewListOfKind(k);
        list->MachineInfo = &machine;
        list->LoadFromStream(stream);
    }
    // Reached only when every list has loaded, so a failure part way through leaves the caller's
    // lists as they were.
    for (std::size_t i = 0; i < fresh.size(); ++i)
        Lists[i]->TakeContents(*fresh[i]);
    // Only these four header fields are copied; the caller's other machine fields stay as they
    // were.
    Machine.HeaderWord = machine.HeaderWord;
    Machine.Model = machine.Model;
    Machine.Gauge = machine.Gauge;
    Machine.Category = machine.Category;
}

void LoadMachineFile(const QString& Path, MMachineInfo& Machine, const MListSet& Lists) {
    // The size limit covers the largest file the directory allows.
    const QByteArray data = ReadPlainFile(Path, lstMaxFileSize);
    ReadMachineFile(data, Path, Machine, Lists);
}

namespace {
// The image of the file, built in the writer's buffer.
ByteWriter BuildMachineFile(const MMachineInfo& Machine, const MListSet& Lists) {
    // Lays out and writes the whole file; any throw leaves the caller's lists pointed back at
    // their own descriptions through the guard.
    CheckListSet(Lists);
    // The lists lay out their tables for the machine's model and systems: they see a copy of its
    // description (the strips are not needed), the caller's stays untouched.
    MMachineInfo machine;
    // Only the header fields are copied into the description the lists lay out against.
    machine.Model = Machine.Model;
    machine.Category = Machine.Category;
    machine.Gauge = Machine.Gauge;
    machine.HeaderWord = Machine.HeaderWord;
    MachineGuard guard(Lists, &machine);
    // Each list fills in its table headers, including Length, which the placement below relies on.
    for (MUnvList* list : Lists)
        list->PrepareHeader();

    // The tables lie one after the other in slot order, the first right after the header.
    struct Placed {
        // The list that owns the table and its index there, so that SaveTable can write it later.
        MUnvList* List;
        int Index;
        TTableHeader* Header;
    };
    std::vector<Placed> tables;
    for (MUnvList* list : Lists)
        for (int i = 0; i < list->TableCount(); ++i)
            tables.push_back({list, i, &list->Table(i)});
    // Sorting by slot puts C, with the highest slot, last. This matters because the reader takes
    // C's end to be the end of the file, and each other table's end to be the next slot's start.
    std::sort(tables.begin(), tables.end(),
              [](const Placed& a, const Placed& b) { return a.Header->SlotPos < b.Header->SlotPos; });
    std::uint64_t end = lstHeaderSize;
    for (const Placed& t : tables) {
        t.Header->Start = std::uint32_t(end);
        end += t.Header->Length;
        // The reader rejects offsets from 0x80000000 up, so a file that would need one is refused
        // here.
        if (end >= 0x80000000u)
            throw ERangeError(QStringLiteral("The program is too large for a machine file"));
    }

    // The whole file at once: the bytes nothing writes stay zero.
    ByteWriter stream;
    // The buffer is allocated and zeroed to the full file size first, so every later write seeks
    // inside it.
    stream.WriteZeros(std::size_t(end));
    stream.Seek(lstHeaderWordPos);
    stream.WriteU16BE(HeaderWord("header word", Machine.HeaderWord));
    stream.Seek(lstModelPos);
    stream.WriteU16BE(HeaderWord("model", Machine.Model));
    stream.Seek(lstGaugePos);
    // The gauge is written doubled; for example, gauge 7 is stored as 14.
    stream.WriteU16BE(HeaderWord("gauge", std::int64_t(Machine.Gauge) * 2));
    stream.Seek(lstEndSlotPos);
    // The end of the file goes into its own slot in the same low-half-first form.
    WriteLongSwapped(stream, std::uint32_t(end));
    // Each list writes its own directory slots and size pairs, and its tables come after.
    for (MUnvList* list : Lists)
        list->WriteHeader(stream);
    for (const Placed& t : tables) {
        stream.Seek(t.Header->Start);
        t.List->SaveTable(stream, t.Index);
        // A table whose SaveTable writes a different number of bytes than its header's Length
        // would shift every later table, so it throws.
        if (stream.Position() != std::size_t(t.Header->Start) + t.Header->Length)
            throw EInvalidOperation(QStringLiteral("A machine file table came out of the wrong size"));
    }
    return stream;
}
} // namespace

// Builds the same image SaveMachineFile writes and returns it as a byte array.
QByteArray MachineFileImage(const MMachineInfo& Machine, const MListSet& Lists) {
    return BuildMachineFile(Machine, Lists).ToByteArray();
}

void SaveMachineFile(const QString& Path, const MMachineInfo& Machine, const MListSet& Lists) {
    // The buffer goes to the file as it is: the image is not copied once more.
    const ByteWriter image = BuildMachineFile(Machine, Lists);
    const std::vector<std::uint8_t>& bytes = image.Buffer();
    const qint64 size = qint64(bytes.size());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file in place.
    QSaveFile file(Path);
    // A failed open, a short write or a failed commit all raise EWriteError with the file's error
    // text.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write %1: %2").arg(Path, file.errorString()));
}
