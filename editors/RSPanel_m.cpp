/*
 * Builds one editor row for an S module: type, range first/sign/count, counter kind/value, N
 * range, P range and offset. Plain fields (First, Counter.Value, NFirst, PFirst) are written
 * straight from their cells' callbacks. The three signed counts go through WriteCounts, which
 * rebuilds each one from its sign button and count cell. Button states go through the Set*State
 * methods, which clamp the index, recolour the buttons and store the 1-based index. ShowCells
 * fills the cells from the working copy and then replays the states so that colours and visibility
 * match. Drops either copy entries or fill fields, then call StoreRow.
 */
#include "editors/RSPanel_m.h"

#include "editors/NumEdit_m.h"
#include "editors/RNPanel_m.h"
#include "editors/RRPanel_m.h"
#include "ui/ScrollBitBtn_m.h"
#include "ui/label_m.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each hint pairs the Arabic text first and the English text second, the order the R row also
// passes.
const TCellHint TypeHint{QStringLiteral("Z= مخطط الحياكة\n\rS= دورة المخطط"),
                         QStringLiteral("Z= Knitting Scheme \n\rS= Scheme cycle")};
const TCellHint FirstHint{
    QStringLiteral("Z= رقم أول مخطط حياكة\n\rS= رقم أول دورة مخطط"),
    QStringLiteral("Z= Number of first Knitting Scheme\n\rS= Number of first Scheme cycle")};
const TCellHint CountHint{
    QStringLiteral("Z= عدد مخططات الحياكة التالية\n\rS= عدد أسطر S التالية في الحلقة الداخلية"),
    QStringLiteral("Z= Number of Subsequent Knitting Scheme\n\rS= Number of Subsequent S in the inner loop")};
const TCellHint SCounterKindHint{
    QStringLiteral("D= عدد التكرار\n\rW= رقم سطر مفتاح الاختيار\n\rR= التكرار"),
    QStringLiteral("D=Repeat Count\n\rW=selector switch line number\n\rR=Repeat")};
const TCellHint NFirstHint{QStringLiteral("N= أول سطر لإعداد الإبر"),
                           QStringLiteral("N= The first Needle setup line")};
const TCellHint NCountHint{QStringLiteral("N= عدد أسطر N التالية"),
                           QStringLiteral("N= Number of Subsequent N lines")};
const TCellHint PFirstHint{QStringLiteral("P= أول سطر لمواقع حاملات الخيط"),
                           QStringLiteral("P= The first Yarn Carrier position line")};
const TCellHint PCountHint{QStringLiteral("P= عدد أسطر P التالية"),
                           QStringLiteral("P= Number of Subsequent P lines")};
const TCellHint OffsetHint{QStringLiteral("رقم جدول الإزاحة"), QStringLiteral("Number of offset")};

// Index of the button's current caption, 0 for the first.
int IndexOf(MScrollBitBtn* Button) {
    return Button->M_CaptionList().Index();
}

} // namespace

MRSPanel::MRSPanel(QObject* Owner, QWidget* Parent)
    : MRBasePanel(Owner, Parent, std::make_unique<MUnvS>(), QSize(465, 28)) {
    MakeSelectButton(QRect(3, 3, 20, 21), QStringLiteral("S"));
    MakeNumberCell(0, 0, QRect(24, 3, 29, 21), 3);
    // Shared by the three sign buttons and count cells: recolour first, then rebuild all three
    // counts from what the cells show.
    const auto counts = [this](QObject*) {
        ColorButtons();
        WriteCounts();
    };
    // Tag 100. The callback replays the new index through SetTypeState so that the N, P and offset
    // cells are shown or hidden.
    TypeCell = MakeScrollBitBtn(
        1, 100, QRect(58, 3, 20, 21), 2, [this](QObject*) { SetTypeState(IndexOf(TypeCell)); }, TypeHint);
    // The captions are set after creation, and ApplyCaption shows the current one.
    TypeCell->M_CaptionList().SetCaptionList({QStringLiteral("Z"), QStringLiteral("S")});
    TypeCell->M_CaptionList().ApplyCaption(true);
    // Outside loading, First is copied straight into the working copy; the other plain cells
    // follow the same pattern.
    FirstCell = MakeNumEdit(
        2, 200, QRect(80, 3, 35, 21), 4,
        [this](QObject*) {
            if (!Loading())
                S_Item().First = FirstCell->Value();
        },
        0xFFFFFF, CellFocusColor, FirstHint);
    SignCell = MakeSignButton(3, 300, QRect(117, 3, 22, 22), counts, DirectionSignHint());
    CountCell = MakeNumEdit(4, 400, QRect(140, 3, 35, 21), 4, counts, 0xFFFFFF, CellFocusColor, CountHint);
    CounterKindCell = MakeScrollBitBtn(
        5, 500, QRect(179, 3, 20, 21), 3, [this](QObject*) { SetCounterKindState(IndexOf(CounterKindCell)); },
        SCounterKindHint);
    CounterKindCell->M_CaptionList().SetCaptionList(
        {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("R")});
    CounterKindCell->M_CaptionList().ApplyCaption(true);
    CounterValueCell = MakeNumEdit(
        6, 600, QRect(201, 3, 35, 21), 4,
        [this](QObject*) {
            if (!Loading())
                S_Item().Counter.Value = CounterValueCell->Value();
        },
        0xFFFFFF, CellFocusColor, CounterValueHint());
    // The N and P labels are not cells, so SetTypeState hides them separately.
    NLabel = MakeLabel(QRect(242, 2, 11, 23), QStringLiteral("N"), RowFont(rfNarrow, 19, true));
    NFirstCell = MakeNumEdit(
        7, 700, QRect(255, 3, 29, 21), 3,
        [this](QObject*) {
            if (!Loading())
                S_Item().NFirst = NFirstCell->Value();
        },
        0xFFFFFF, CellFocusColor, NFirstHint);
    NSignCell = MakeSignButton(8, 800, QRect(286, 3, 22, 22), counts, DirectionSignHint());
    NCountCell = MakeNumEdit(9, 900, QRect(309, 3, 29, 21), 3, counts, 0xFFFFFF, CellFocusColor, NCountHint);
    PLabel = MakeLabel(QRect(343, 5, 11, 19), QStringLiteral("P"), RowFont(rfSans, 16, true));
    PFirstCell = MakeNumEdit(
        10, 1000, QRect(355, 3, 29, 21), 3,
        [this](QObject*) {
            if (!Loading())
                S_Item().PFirst = PFirstCell->Value();
        },
        0xFFFFFF, CellFocusColor, PFirstHint);
    PSignCell = MakeSignButton(11, 1100, QRect(386, 3, 22, 22), counts, DirectionSignHint());
    PCountCell =
        MakeNumEdit(12, 1200, QRect(409, 3, 29, 21), 3, counts, 0xFFFFFF, CellFocusColor, PCountHint);
    // Offset captions "1".."8": index i stores offset i + 1.
    OffsetCell = MakeScrollBitBtn(
        13, 1300, QRect(442, 3, 20, 21), 8, [this](QObject*) { SetOffsetState(IndexOf(OffsetCell)); },
        OffsetHint);
    QStringList offsets;
    for (int i = 1; i <= 8; ++i)
        offsets << QString::number(i);
    OffsetCell->M_CaptionList().SetCaptionList(offsets);
    OffsetCell->M_CaptionList().ApplyCaption(true);
    SetCellEvents();
    ColorButtons();
}

namespace {
// Sign index 1 negates the count: 7 with index 1 gives -7.
int Signed(MScrollBitBtn* Sign, const MNumEdit* Count) {
    const int v = Count->Value();
    return IndexOf(Sign) == 1 ? -v : v;
}
} // namespace

int MRSPanel::SignedCount() const {
    return Signed(SignCell, CountCell);
}
int MRSPanel::SignedNCount() const {
    return Signed(NSignCell, NCountCell);
}
int MRSPanel::SignedPCount() const {
    return Signed(PSignCell, PCountCell);
}

// A count its cell shows as it stands is left alone, so a count past the cell's digits stays in the
// entry while the row's other counts are edited.
void MRSPanel::WriteCounts() {
    // While a module is being shown, the cells are filled from the entry and must not write back.
    if (Loading())
        return;
    // ShownCellValue gives what the cell would show for the stored magnitude. If the signed shown
    // count equals that, the field keeps its stored value. With a stored 3 shown as "+3", an edit
    // to 5 gives 5 ≠ 3 and writes 5.
    const auto write = [](std::int32_t& Field, const MNumEdit* Cell, int Shown) {
        const int magnitude = ShownCellValue(Cell, Magnitude(Field));
        if (Shown != (Field < 0 ? -magnitude : magnitude))
            Field = Shown;
    };
    MUnvS& s = S_Item();
    write(s.Count, CountCell, SignedCount());
    write(s.NCount, NCountCell, SignedNCount());
    write(s.PCount, PCountCell, SignedPCount());
}

void MRSPanel::ColorButtons() {
    SetCaptionColor(TypeCell, IndexOf(TypeCell) == 1 ? TColor(0x0000FF) : TColor(0x000000));
    // Counter colours by index: D black, W red, R magenta. The clamp keeps an unexpected index
    // inside the table.
    const TColor kinds[] = {0x000000, 0xFF0000, 0xDD00CC};
    SetCaptionColor(CounterKindCell, kinds[std::clamp(IndexOf(CounterKindCell), 0, 2)]);
    for (MScrollBitBtn* sign : {SignCell, NSignCell, PSignCell})
        SetCaptionColor(sign, IndexOf(sign) == 1 ? TColor(0x000000) : TColor(0xB00000));
}

void MRSPanel::SetTypeState(int State) {
    // Type is stored as index + 1: Z is 1 and S is 2.
    TypeCell->M_CaptionList().SetIndex(std::clamp(State, 0, 1));
    ColorButtons();
    // An S cycle has no N and P ranges and no offset; the cells keep their values while hidden.
    const bool z = IndexOf(TypeCell) == 0;
    // Tab orders 7 to 13 are the N range, the P range and the offset cells.
    SetCellsVisible(7, 13, z);
    NLabel->setVisible(z);
    PLabel->setVisible(z);
    if (!Loading())
        S_Item().Type = std::uint8_t(IndexOf(TypeCell) + 1);
}

void MRSPanel::SetCounterKindState(int State) {
    CounterKindCell->M_CaptionList().SetIndex(std::clamp(State, 0, 2));
    ColorButtons();
    // Kinds are stored 1-based: D 1, W 2, R 3.
    if (!Loading())
        S_Item().Counter.Kind = std::uint8_t(IndexOf(CounterKindCell) + 1);
}

void MRSPanel::SetOffsetState(int State) {
    OffsetCell->M_CaptionList().SetIndex(std::clamp(State, 0, 7));
    if (!Loading())
        S_Item().Offset = std::uint8_t(IndexOf(OffsetCell) + 1);
}

void MRSPanel::SetSignState(MScrollBitBtn* Sign, int State) {
    // The index is not clamped here. Recolouring and rewriting the counts follow, as for an edit.
    Sign->M_CaptionList().SetIndex(State);
    ColorButtons();
    WriteCounts();
}

void MRSPanel::ShowCells() {
    const MUnvS& s = S_Item();
    const std::pair<MNumEdit*, int> values[] = {{FirstCell, s.First},
                                                {CountCell, Magnitude(s.Count)},
                                                {CounterValueCell, s.Counter.Value},
                                                {NFirstCell, s.NFirst},
                                                {NCountCell, Magnitude(s.NCount)},
                                                {PFirstCell, s.PFirst},
                                                {PCountCell, Magnitude(s.PCount)}};
    // A module numbered 0 clears every value cell instead of showing zeros.
    for (const auto& [cell, value] : values) {
        if (s.Number != 0)
            ShowCellValue(cell, value);
        else
            cell->clear();
    }
    // An index that does not change fires nothing: the states, colours and visibility are set here.
    SetOffsetState(int(s.Offset) - 1);
    SetTypeState(int(s.Type) - 1);
    SetCounterKindState(int(s.Counter.Kind) - 1);
    // Only the magnitude is shown in the count cells; a negative count sets its sign to index 1.
    SetSignState(SignCell, s.Count < 0 ? 1 : 0);
    SetSignState(NSignCell, s.NCount < 0 ? 1 : 0);
    SetSignState(PSignCell, s.PCount < 0 ? 1 : 0);
}

// Dragging entries 5..9 gives first 5, count 9 - 5 = 4 and a "+" sign.
void MRSPanel::ShowRange(MScrollBitBtn* Sign, MNumEdit* First, MNumEdit* Count, int From, int To) {
    SetSignState(Sign, 0);
    First->SetValue(From);
    Count->SetValue(To - From);
}

void MRSPanel::CellDragOver(QWidget* Sender, const TDragSource& Source, int X, int Y, TDragState State,
                            bool& Accept) {
    MRBasePanel::CellDragOver(Sender, Source, X, Y, State, Accept);
    const TRowDrop drop = RowDrop(Source);
    // A drag within the own list is refused over a row that lies inside the dragged range, and any
    // drop kind other than none is accepted elsewhere.
    Accept = drop == rdWithin ? !RowInDraggedRange(*this, *Container()) : drop != rdNone;
}

void MRSPanel::CellDragDrop(QWidget* Sender, const TDragSource& Source, int X, int Y) {
    MRBasePanel::CellDragDrop(Sender, Source, X, Y);
    MRContainerPanel* own = Container();
    MRContainerPanel* source = Source.Container;
    const TRowDrop drop = RowDrop(Source);
    if (drop == rdNone)
        return;
    if (drop == rdCopy) {
        own->DropEntries(*source, source->DragNumber, EntryNumber);
        return;
    }
    // First and last numbers of the dragged run, and the kind of window it came from.
    const int first = source->DragFirstNumber(), last = source->DragLastNumber();
    const int kind = source->WindowIndex();
    MUnvS& s = S_Item();
    // Cells that showed the dropped values already send no change: the copy is written here as well.
    if (drop == rdWithin) {
        // Checked again at drop time, so a row inside the dragged range is left unchanged.
        if (RowInDraggedRange(*this, *own))
            return;
        // Index 1 makes the row an S cycle, stored as type 2, over the dragged rows.
        SetTypeState(1);
        ShowRange(SignCell, FirstCell, CountCell, first, last);
        s.Type = 2;
        s.First = first;
        s.Count = last - first;
    } else if (kind == wiW || kind == wiR) {
        // A W row gives counter index 1, and an R row gives index 2 with kind ckR.
        const bool w = kind == wiW;
        SetCounterKindState(w ? 1 : 2);
        CounterValueCell->SetValue(first);
        s.Counter.Kind = w ? ckW : ckR;
        s.Counter.Value = first;
    } else if (kind == wiN) {
        ShowRange(NSignCell, NFirstCell, NCountCell, first, last);
        s.NFirst = first;
        s.NCount = last - first;
    } else {
        // A P module range.
        ShowRange(PSignCell, PFirstCell, PCountCell, first, last);
        s.PFirst = first;
        s.PCount = last - first;
    }
    // Every filling drop ends here: the working copy is stored into the list.
    StoreRow();
}

void MRSPanel::GetFieldHint(QWidget* Cell, QString& Text) {
    Text.clear();
    const int tag = WidgetTag(Cell);
    // Tags 100 to 400 get a hint only for an S cycle, and 500/600 only for a W or R counter. The N
    // (700 to 900) and P (1000 to 1200) cells always get a hint, and the offset cell (1300) gets
    // none.
    if (tag >= 100 && tag <= 400) {
        if (IndexOf(TypeCell) == 1)
            ItemFieldHelp(wiS, FirstCell->Value(), SignedCount(), Text);
    } else if (tag == 500 || tag == 600) {
        const int kind = IndexOf(CounterKindCell);
        if (kind == 1 || kind == 2)
            ItemFieldHelp(kind == 1 ? wiW : wiR, CounterValueCell->Value(), 0, Text);
    } else if (tag >= 700 && tag <= 900) {
        // The range runs the way its sign says, as an S cycle's does.
        ItemFieldHelp(wiN, NFirstCell->Value(), SignedNCount(), Text);
    } else if (tag >= 1000 && tag <= 1200) {
        ItemFieldHelp(wiP, PFirstCell->Value(), SignedPCount(), Text);
    }
}

void MRSPanel::WMRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    // Letters set the type (z, s) or the counter kind (d, w, r). Any other key goes to the base
    // handler.
    if (!RowLetterKey(WParam, {{'z', [this] { SetTypeState(0); }},
                               {'s', [this] { SetTypeState(1); }},
                               {'d', [this] { SetCounterKindState(0); }},
                               {'w', [this] { SetCounterKindState(1); }},
                               {'r', [this] { SetCounterKindState(2); }}}))
        MRBasePanel::WMRowKey(WParam, LParam);
}
