/*
 * Looks up cam systems and bed factor by machine model, and keeps the machine settings and strip
 * list of a project. The model table is built once and searched in order. Unknown models give 0
 * for both figures. MMachineInfo reads its model, gauge and header word from a machine file, then
 * derives Category from the model. Its strip list is reached by index, and each index is
 * bounds-checked.
 */
#include "model/UprojInfo.h"

#include "model/ULstFile.h"
#include "model/UcstmExp.h"
#include "platform/Bytes.h"
#include "platform/Errors.h"

#include <algorithm>

const std::vector<MModelInfo>& KnownModels() {
    // The function-local static is built on the first call and shared after that, so the
    // references FindModel returns stay valid.
    static const std::vector<MModelInfo> models = {
        {706, 2, 90}, {708, 1, 44}, {710, 1, 44}, {712, 2, 90}, {720, 4, 90}, {721, 4, 48}, {725, 2, 48},
        {728, 2, 48}, {729, 2, 48}, {740, 4, 90}, {745, 2, 90}, {746, 4, 90}, {748, 2, 44},
    };
    return models;
}

namespace {
const MModelInfo* FindModel(int Model) {
    for (const MModelInfo& m : KnownModels())
        if (m.Model == Model)
            return &m;
    return nullptr;
}
} // namespace

int SystemsOfModel(int Model) {
    const MModelInfo* m = FindModel(Model);
    return m ? m->Systems : 0;
}

int BedFactorOfModel(int Model) {
    const MModelInfo* m = FindModel(Model);
    return m ? m->BedFactor : 0;
}

void MMachineInfo::ReadFromMachineFile(ByteReader& Stream, const QString& FileName) {
    // The gauge word is the last header word read, so checking that it fits covers the earlier
    // words too. The check comes before any field changes.
    if (!Stream.Contains(lstGaugePos, 2))
        RaiseReason(reasonmsg::HeaderShort, {}, "The machine file is too short to hold its header");
    Stream.Seek(lstHeaderWordPos);
    HeaderWord = Stream.ReadU16BE();
    Stream.Seek(lstModelPos);
    Model = Stream.ReadU16BE();
    Stream.Seek(lstGaugePos);
    // The file stores twice the gauge: a word of 14 gives a gauge of 7.
    Gauge = Stream.ReadU16BE() / 2;
    if (Model == 0)
        ParseNumberSuffix(FileName, Model, Gauge);
    // This comes after a model taken from the file name, so Category always matches the final
    // model.
    UpdateCategory();
}

int MMachineInfo::NeedleCount() const {
    // For example, model 740 (bed factor 90) at gauge 7 gives 630 needles. An unknown model gives
    // 0.
    return CheckedMul<std::int32_t>(BedFactor(), Gauge);
}

void MMachineInfo::CheckStripIndex(int Index) const {
    if (Index < 0 || Index >= StripCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

MStrip& MMachineInfo::GetStrip(int Index) {
    CheckStripIndex(Index);
    return FStrips[std::size_t(Index)];
}

const MStrip& MMachineInfo::GetStrip(int Index) const {
    CheckStripIndex(Index);
    return FStrips[std::size_t(Index)];
}

void MMachineInfo::DeleteStrip(int Index) {
    CheckStripIndex(Index);
    FStrips.erase(FStrips.begin() + Index);
}

int MMachineInfo::NextStripId() const {
    // Starting at 0 means an empty list gives id 1 and negative ids are ignored; ids 3 and 7 give
    // 8.
    std::int32_t top = 0;
    for (const MStrip& s : FStrips)
        top = std::max(top, s.Id);
    return CheckedAdd<std::int32_t>(top, 1);
}

void MMachineInfo::Assign(const MMachineInfo& Source) {
    Category = Source.Category;
    Model = Source.Model;
    Gauge = Source.Gauge;
    HeaderWord = Source.HeaderWord;
    FStrips = Source.FStrips;
}
