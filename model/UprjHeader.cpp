/*
 * Reads, checks, applies and writes a project data file: up to 64 little-endian header values,
 * then an optional marker, strip count and fixed-size strip records. ParseProjectData turns raw
 * bytes into an MProjectData without touching any project, and ReadProjectData does the same for a
 * file whose size it limits first. ApplyProjectData or ApplyProjectPalette then copies that data
 * into a palette, header values, machine strips and S lines. ProjectDataImage builds the same
 * layout back from a palette, the header values and the strips.
 */
#include "model/UprjHeader.h"

#include "model/UColors.h"
#include "model/UcstmExp.h"
#include "model/UunvKinds.h"
#include "model/UunvList.h"
#include "platform/Bytes.h"
#include "platform/PlainFile.h"

#include <algorithm>

void MProjHeader::ApplyHeader() {
    // A null Owner, or one that is not a MProjectHeaderOwner, gives null here, so the palette is
    // left alone.
    auto* project = dynamic_cast<MProjectHeaderOwner*>(Owner);
    if (!project)
        return;
    MPalette& palette = project->HeaderPalette();
    const TColor reserved = project->ReservedColor();
    const TColor substitute = project->ReservedColorSubstitute();
    for (int i = 0; i < PaletteSize; ++i) {
        const TColor c = TColor(Values[std::size_t(i)]);
        palette.Colors[std::size_t(i)] = c == reserved ? substitute : c;
    }
}

void MProjHeader::ReadFrom(ByteReader& Stream) {
    // All 256 bytes are checked before the first value is read, so a short stream raises
    // EReadError with Values unchanged.
    Stream.Require(Stream.Position(), ByteSize);
    for (std::int32_t& v : Values)
        v = Stream.ReadI32LE();
}

void MProjHeader::WriteTo(ByteWriter& Stream) const {
    for (std::int32_t v : Values)
        Stream.WriteI32LE(v);
}

MProjectData ParseProjectData(std::span<const std::uint8_t> Bytes) {
    MProjectData data;
    ByteReader reader(Bytes);
    // A short file holds the values it has whole, one by one.
    while (data.ValueCount < MProjHeader::ValueCount && reader.Remaining() >= 4)
        data.Values[std::size_t(data.ValueCount++)] = reader.ReadI32LE();
    // The palette's values are colours of 24 bits; anything else is no project data file of ours.
    for (int i = 0; i < std::min(data.ValueCount, PaletteSize); ++i)
        if (std::uint32_t(data.Values[std::size_t(i)]) > 0xFFFFFFu)
            RaiseReason(
                reasonmsg::PaletteValue,
                {QString::number(i), QStringLiteral("0x%1").arg(std::uint32_t(data.Values[std::size_t(i)]), 8,
                                                                16, QLatin1Char('0'))},
                "the palette value (%1) is (%2), which is no 24-bit colour");
    // Strips are read only after a complete header and at least 8 more bytes for the marker and
    // the count; otherwise the result has HasStrips false.
    if (data.ValueCount < MProjHeader::ValueCount || reader.Remaining() < 8)
        return data;
    if (reader.ReadI32LE() != ProjectDataMarker)
        return data;
    const std::int32_t count = reader.ReadI32LE();
    // This is checked before the cast below, where a negative count would turn into a huge size.
    if (count < 0)
        RaiseReason(reasonmsg::StripCountNegative, {QString::number(count)},
                    "the strip count (%1) is negative");
    // For example, 200 bytes left and 92-byte records give 2 whole records, so a count of 3
    // raises.
    const std::size_t whole = reader.Remaining() / std::size_t(MStrip::RecordSize);
    if (std::size_t(count) > whole)
        RaiseReason(reasonmsg::StripCountTooLarge, {QString::number(count), QString::number(whole)},
                    "the strip count (%1) is larger than the (%2) records the file holds");
    // The flag is set only after the count has passed both checks, and the reserve is bounded by
    // the bytes that are really there.
    data.HasStrips = true;
    data.Strips.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        data.Strips.push_back(MStrip::FromRecord(reader.ReadBytes(std::size_t(MStrip::RecordSize))));
    return data;
}

MProjectData ReadProjectData(const QString& Path) {
    // The size limit is applied before any parsing. The span only views bytes, which stay alive
    // until ParseProjectData returns.
    const QByteArray bytes = ReadPlainFile(Path, ProjectDataMaxSize);
    return ParseProjectData(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

void ApplyProjectPalette(const MProjectData& Data, MPalette& Palette, TColor Reserved, TColor Substitute) {
    // Entries beyond the values the file held keep their current colours.
    const int held = std::min(Data.ValueCount, PaletteSize);
    for (int i = 0; i < held; ++i) {
        const TColor c = TColor(Data.Values[std::size_t(i)]);
        Palette.Colors[std::size_t(i)] = c == Reserved ? Substitute : c;
    }
}

void ApplyProjectData(const MProjectData& Data, MPalette& Palette,
                      std::array<std::int32_t, MProjHeader::ValueCount>& HeaderValues, MMachineInfo& Machine,
                      MUnvList& SList, TColor Reserved, TColor Substitute) {
    ApplyProjectPalette(Data, Palette, Reserved, Substitute);
    // Only values 32 and up that the file really held are copied. When ValueCount is 32 or less,
    // no header value changes.
    for (int i = PaletteSize; i < Data.ValueCount; ++i)
        HeaderValues[std::size_t(i)] = Data.Values[std::size_t(i)];
    if (!Data.HasStrips)
        return;
    // A file with strips replaces the whole strip list; a file without them leaves the machine's
    // strips and the S lines as they are.
    Machine.ClearStrips();
    for (const MStrip& strip : Data.Strips) {
        Machine.AddStrip(strip);
        // The marking ends at the first number the S list does not hold; 64 bits, so a range that
        // ends at the largest number ends.
        for (std::int64_t n = strip.FirstS; n <= strip.LastS; ++n) {
            // A null result stops the marking, both for a number the list lacks and for an entry
            // that is not an MUnvS.
            auto* line = dynamic_cast<MUnvS*>(SList.Lookup(int(n)));
            if (!line)
                break;
            line->StripId = strip.Id;
        }
    }
}

QByteArray ProjectDataImage(const MPalette& Palette,
                            const std::array<std::int32_t, MProjHeader::ValueCount>& HeaderValues,
                            const std::vector<MStrip>& Strips) {
    MProjHeader header;
    header.Values = HeaderValues;
    for (int i = 0; i < PaletteSize; ++i)
        header.Values[std::size_t(i)] = std::int32_t(MPalette::Admissible(Palette.Colors[std::size_t(i)]));
    ByteWriter writer;
    header.WriteTo(writer);
    writer.WriteI32LE(ProjectDataMarker);
    // The strip count must fit in 32 bits, because it is written through CheckedCast.
    writer.WriteI32LE(CheckedCast<std::int32_t>(Strips.size()));
    for (const MStrip& strip : Strips) {
        const auto record = strip.ToRecord();
        writer.WriteBytes(record.data(), record.size());
    }
    return writer.ToByteArray();
}
