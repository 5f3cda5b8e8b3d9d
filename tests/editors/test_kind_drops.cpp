// The kinds' drop table: which rows each kind's rows take, and whose drags scroll each kind's list.
#include "editors/KindDrops.h"
#include "model/UunvBase.h"

#include <gtest/gtest.h>

TEST(KindDrops, WhichKindsRowsEachKindTakes) {
    struct Case {
        int Target, Source;
        bool Own, SameProject;
        TRowDrop Drop;
    };
    const Case cases[] = {
        // N and S rows refer to rows of their own list and copy their kind's only from another project.
        {wiN, wiN, true, true, rdWithin},
        {wiN, wiN, false, true, rdNone},
        {wiN, wiN, false, false, rdCopy},
        {wiN, wiW, false, true, rdRefer},
        {wiN, wiW, false, false, rdNone},
        {wiN, wiS, false, true, rdNone},
        {wiS, wiS, false, false, rdCopy},
        {wiS, wiR, false, true, rdRefer},
        {wiS, wiP, false, true, rdRefer},
        {wiS, wiZ, false, true, rdNone},
        // Z rows take rows of their own list over; every other kind copies its kind's from anywhere.
        {wiZ, wiZ, true, true, rdWithin},
        {wiZ, wiZ, false, true, rdCopy},
        {wiZ, wiFD, false, true, rdRefer},
        {wiZ, wiFS, false, false, rdNone},
        {wiR, wiR, true, true, rdNone},
        {wiR, wiR, false, true, rdCopy},
        {wiR, wiW, false, true, rdRefer},
        {wiFD, wiFE, false, true, rdRefer},
        {wiFD, wiW, false, true, rdNone},
        {wiFS, wiW, false, true, rdRefer},
        {wiW, wiW, true, true, rdNone},
        {wiW, wiW, false, false, rdCopy},
        {wiP, wiFE, false, true, rdNone},
        {-1, -1, true, true, rdNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowDropOf(c.Target, c.Source, c.Own, c.SameProject), c.Drop)
            << c.Target << " <- " << c.Source << (c.Own ? " own" : "")
            << (c.SameProject ? " same project" : "");
}

TEST(KindDrops, WhoseDragsScrollEachKindsList) {
    struct Case {
        int Target, Source;
        bool Own, Scrolls;
    };
    const Case cases[] = {
        {wiN, wiN, true, true},   {wiN, wiW, false, true},   {wiN, wiS, false, false},
        {wiS, wiR, false, true},  {wiS, wiZ, false, false},  {wiZ, wiFS, false, true},
        {wiR, wiW, false, true},  {wiFD, wiW, false, true},  {wiFD, wiFE, false, false},
        {wiFS, wiFS, true, true}, {wiP, wiP, true, true},    {wiW, wiW, true, false},
        {wiW, wiW, false, true},  {wiFE, wiFE, true, false}, {-1, wiN, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragScrollsList(c.Target, c.Source, c.Own), c.Scrolls)
            << c.Target << " <- " << c.Source << (c.Own ? " own" : "");
}
