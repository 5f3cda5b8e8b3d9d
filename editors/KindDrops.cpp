#include "editors/KindDrops.h"

#include "model/UunvBase.h"

#include <initializer_list>

namespace {

constexpr unsigned KindsOf(std::initializer_list<int> Kinds) {
    unsigned bits = 0;
    for (int k : Kinds)
        bits |= 1u << k;
    return bits;
}

struct TKindDrops {
    int Kind;
    // Rows dragged within the list are taken.
    bool Within;
    // Rows of another window of the kind are copied in only from another project (within one
    // project N and S rows refer to each other instead).
    bool CopyFromOtherProjectOnly;
    // The kinds of the own project whose rows the kind's rows refer to.
    unsigned Refers;
    // The kinds whose drags scroll the list; Own: the list's own drags do.
    unsigned Scrolls;
    bool ScrollsOwn;
};

constexpr TKindDrops KindDrops[] = {
    {wiN, true, true, KindsOf({wiW}), KindsOf({wiN, wiW}), true},
    {wiS, true, true, KindsOf({wiW, wiR, wiN, wiP}), KindsOf({wiS, wiW, wiN, wiP, wiR}), true},
    {wiZ, true, false, KindsOf({wiFS, wiFD}), KindsOf({wiZ, wiFD, wiFS}), true},
    {wiW, false, false, 0, KindsOf({wiW}), false},
    {wiFS, false, false, KindsOf({wiW}), KindsOf({wiFS, wiW}), true},
    {wiFE, false, false, 0, KindsOf({wiFE}), false},
    {wiFD, false, false, KindsOf({wiFE}), KindsOf({wiFD, wiW}), true},
    {wiP, false, false, 0, KindsOf({wiP}), true},
    {wiR, false, false, KindsOf({wiW}), KindsOf({wiR, wiW}), true},
};

const TKindDrops* DropsOf(int Kind) {
    for (const TKindDrops& d : KindDrops)
        if (d.Kind == Kind)
            return &d;
    return nullptr;
}

bool Has(unsigned Kinds, int Kind) {
    return Kind >= 0 && Kind < 32 && (Kinds & (1u << Kind)) != 0;
}

} // namespace

TRowDrop RowDropOf(int Target, int Source, bool Own, bool SameProject) {
    const TKindDrops* d = DropsOf(Target);
    if (!d)
        return rdNone;
    if (Own)
        return d->Within ? rdWithin : rdNone;
    if (Source == Target)
        return d->CopyFromOtherProjectOnly && SameProject ? rdNone : rdCopy;
    return SameProject && Has(d->Refers, Source) ? rdRefer : rdNone;
}

bool DragScrollsList(int Target, int Source, bool Own) {
    const TKindDrops* d = DropsOf(Target);
    if (!d)
        return false;
    return Own ? d->ScrollsOwn : Has(d->Scrolls, Source);
}
