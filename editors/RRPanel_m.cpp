/*
 * Builds one editor row for an R module: a select button, a number cell, the D/W counter pair and,
 * for each cam system, a sign button and a value cell for the rear bed and for the front bed.
 * Edits flow from a cell's callback through WriteSlot, which joins the sign's index and the cell's
 * magnitude into a signed offset in the working copy. ShowCells goes the other way: it splits each
 * stored offset back into magnitude and sign. Loading() blocks these writes, and drops and keys
 * reuse the same setters.
 */
#include "editors/RRPanel_m.h"

#include "editors/NumEdit_m.h"
#include "editors/RWPanel_m.h"
#include "ui/ScrollBitBtn_m.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Pixel width of one system column: the panel width and each column's x offset are multiples of
// it.
constexpr int RColumnWidth = 67;

// Each system uses two slots of the BedCount-sized arrays, so the count is kept between 1 and half
// of BedCount; a request of 0 gives 1, so at least one column is built and every slot index stays
// inside the arrays.
int ClampSystems(int Systems) {
    return std::clamp(Systems, 1, BedCount / 2);
}
} // namespace

TCellHint DirectionSignHint() {
    return {QStringLiteral("(+/-) تعني للأمام وللخلف"), QStringLiteral("(+/-) means Forwards and Backwards")};
}

// The slot's parity picks the bed (odd rear, even front) and Slot / 2 the system's ordinal word;
// slot 3 names the second system's rear bed. The English text is the same for every slot.
QString MRRPanel::SlotHint(int Slot, bool Arabic) {
    if (!Arabic)
        return QStringLiteral("Number of lines of draft to be added or subtracted from every System");
    const QString bed = Slot % 2 == 1 ? QStringLiteral("خلفي") : QStringLiteral("أمامي");
    return QStringLiteral("عدد أسطر المسودة المضافة أو المطروحة في النظام ") + ArabicOrdinalWord(Slot / 2) +
           QStringLiteral(" (") + bed + QStringLiteral(")");
}

// The width grows by one column per system: 3 systems give 67 * 3 + 126 = 327 pixels.
MRRPanel::MRRPanel(QObject* Owner, int Systems, QWidget* Parent)
    : MRBasePanel(Owner, Parent, std::make_unique<MUnvR>(),
                  QSize(RColumnWidth * ClampSystems(Systems) + 126, 53)),
      FSystems(ClampSystems(Systems)) {
    MakeSelectButton(QRect(3, 14, 20, 21), QStringLiteral("R"));
    MakeNumberCell(0, 0, QRect(28, 14, 23, 21), 2);
    // The counter accessor goes through R_Item() at each call, so the cells reach the counter of
    // whichever module is in the working copy.
    MakeCounterCells(
        1, 100, QRect(59, 14, 20, 21), QRect(81, 14, 35, 21), 4,
        [this]() -> MCounter& { return R_Item().Counter; }, [this] { ColorButtons(); }, CounterKindCell,
        CounterValueCell);
    for (int i = 0; i < FSystems; ++i) {
        const int x = RColumnWidth * i;
        // The upper line edits the rear bed, the lower one the front bed; the rightmost column is the
        // first system.
        for (int line = 0; line < 2; ++line) {
            // With 2 systems, column 0's upper line gets slot 2 * 1 + 1 = 3 (second system, rear)
            // and column 1's lower line gets slot 0 (first system, front).
            const int slot = 2 * (FSystems - 1 - i) + (line == 0 ? 1 : 0);
            const std::size_t k = std::size_t(slot);
            const int top = line == 0 ? 3 : 27;
            SignCells[k] = MakeSignButton(
                4 * i + 3 + 2 * line, (2 * i + 3) * 100 + line, QRect(126 + x, top, 24, 21),
                [this, slot](QObject*) {
                    ColorButtons();
                    WriteSlot(slot);
                },
                DirectionSignHint());
            ValueCells[k] =
                MakeNumEdit(4 * i + 4 + 2 * line, (2 * i + 4) * 100 + line, QRect(150 + x, top, 35, 21), 4,
                            [this, slot](QObject*) { WriteSlot(slot); }, 0xFFFFFF, CellFocusColor,
                            {SlotHint(slot, true), SlotHint(slot, false)});
        }
    }
    SetCellEvents();
    ColorButtons();
}

// A slot past the built systems gives 0. Sign index 1 negates the value: 5 with index 1 gives -5.
int MRRPanel::SlotValue(int Slot) const {
    const std::size_t k = std::size_t(Slot);
    if (Slot < 0 || Slot >= 2 * FSystems)
        return 0;
    const int v = ValueCells[k]->Value();
    return SignCells[k]->M_CaptionList().Index() == 1 ? -v : v;
}

void MRRPanel::WriteSlot(int Slot) {
    if (!Loading() && Slot >= 0 && Slot < 2 * FSystems)
        R_Item().Offsets[std::size_t(Slot)] = SlotValue(Slot);
}

// Index 1 of the counter button (W) is shown in red. Index 1 of a sign button (minus) is shown in
// black and the other state in dark red.
void MRRPanel::ColorButtons() {
    SetCaptionColor(CounterKindCell,
                    CounterKindCell->M_CaptionList().Index() == 1 ? TColor(0xFF0000) : TColor(0x000000));
    for (int k = 0; k < 2 * FSystems; ++k) {
        MScrollBitBtn* sign = SignCells[std::size_t(k)];
        SetCaptionColor(sign, sign->M_CaptionList().Index() == 1 ? TColor(0x000000) : TColor(0xB00000));
    }
}

// SetCounterKind stores the kind into the counter, and the colours follow.
void MRRPanel::SetCounterKindState(int State) {
    SetCounterKind(CounterKindCell, State, R_Item().Counter);
    ColorButtons();
}

// Out-of-range slots are ignored. Setting the sign also rewrites the slot's offset, so a sign
// change keeps the working copy in step.
void MRRPanel::SetSlotSign(int Slot, int State) {
    if (Slot < 0 || Slot >= 2 * FSystems)
        return;
    SignCells[std::size_t(Slot)]->M_CaptionList().SetIndex(State);
    ColorButtons();
    WriteSlot(Slot);
}

// A module numbered 0 shows empty cells instead of values. The counter kind is stored 1-based:
// kind 1 selects index 0.
void MRRPanel::ShowCells() {
    const MUnvR& r = R_Item();
    if (r.Number != 0)
        ShowCellValue(CounterValueCell, r.Counter.Value);
    else
        CounterValueCell->clear();
    // An index that does not change fires nothing: the states and colours are set here.
    SetCounterKindState(int(r.Counter.Kind) - 1);
    // The value cell shows only the magnitude; a negative offset is carried by setting the sign to
    // index 1.
    for (int k = 0; k < 2 * FSystems; ++k) {
        const std::int32_t v = r.Offsets[std::size_t(k)];
        if (r.Number != 0)
            ShowCellValue(ValueCells[std::size_t(k)], Magnitude(v));
        else
            ValueCells[std::size_t(k)]->clear();
        SetSlotSign(k, v < 0 ? 1 : 0);
    }
}

// Sign cells are searched before value cells. A tag of neither, such as the counter's 100 or 200,
// gives -1.
int MRRPanel::SlotOfTag(int Tag) const {
    for (int k = 0; k < 2 * FSystems; ++k)
        if (WidgetTag(SignCells[std::size_t(k)]) == Tag)
            return k;
    for (int k = 0; k < 2 * FSystems; ++k)
        if (WidgetTag(ValueCells[std::size_t(k)]) == Tag)
            return k;
    return -1;
}

// The value and sign of the slot under the tag are read once, before any slot is overwritten.
// SpreadOverSystems uses the first lambda to tell which slots already match.
void MRRPanel::CopyToAllSystems(int Tag) {
    const int k = SlotOfTag(Tag);
    if (k < 0)
        return;
    const int v = ValueCells[std::size_t(k)]->Value();
    const int s = SignCells[std::size_t(k)]->M_CaptionList().Index();
    // A cell that shows the value already sends no change: each slot is written here as well.
    SpreadOverSystems(
        k, FSystems,
        [&](int Slot) {
            const std::size_t j = std::size_t(Slot);
            return ValueCells[j]->Value() == v && SignCells[j]->M_CaptionList().Index() == s;
        },
        [&](int Slot) {
            ValueCells[std::size_t(Slot)]->SetValue(v);
            SetSlotSign(Slot, s);
            WriteSlot(Slot);
        });
}

void MRRPanel::CellDragOver(QWidget* Sender, const TDragSource& Source, int X, int Y, TDragState State,
                            bool& Accept) {
    MRBasePanel::CellDragOver(Sender, Source, X, Y, State, Accept);
    // The base handler runs first, but its Accept is replaced: only copy and refer drops are
    // taken.
    Accept = RowDrop(Source) != rdNone;
}

void MRRPanel::CellDragDrop(QWidget* Sender, const TDragSource& Source, int X, int Y) {
    MRBasePanel::CellDragDrop(Sender, Source, X, Y);
    MRContainerPanel* own = Container();
    MRContainerPanel* source = Source.Container;
    const TRowDrop drop = RowDrop(Source);
    // A copy drop inserts the dragged entries into this container at this row's entry number.
    if (drop == rdCopy) {
        own->DropEntries(*source, source->DragNumber, EntryNumber);
    } else if (drop == rdRefer) {
        // A W module: the counter.
        const int first = source->DragFirstNumber();
        // Index 1 selects the W counter. The working copy is then written directly and stored with
        // StoreRow.
        SetCounterKindState(1);
        CounterValueCell->SetValue(first);
        R_Item().Counter.Kind = ckW;
        R_Item().Counter.Value = first;
        StoreRow();
    }
}

void MRRPanel::GetFieldHint(QWidget* Cell, QString& Text) {
    Text.clear();
    const int tag = WidgetTag(Cell);
    // Only the counter cells (tags 100 and 200) of a W counter get a hint; every other cell gets
    // empty text.
    if ((tag == 100 || tag == 200) && CounterKindCell->M_CaptionList().Index() == 1)
        ItemFieldHelp(wiW, CounterValueCell->Value(), 0, Text);
}

void MRRPanel::WMRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    // Letter keys are tried first. The fill key acts only on system cells (tag 300 or more), and
    // any other key goes to the base handler.
    if (RowLetterKey(WParam,
                     {{'d', [this] { SetCounterKindState(0); }}, {'w', [this] { SetCounterKindState(1); }}}))
        return;
    if (!RowFillKey(WParam, LParam, [this](int Tag) {
            if (Tag >= 300)
                CopyToAllSystems(Tag);
        }))
        MRBasePanel::WMRowKey(WParam, LParam);
}

// ---- The R list.

MRRContainerPanel::MRRContainerPanel(QObject* Owner, int Systems, QWidget* Parent)
    : MRKindContainer(Owner, Parent), FSystems(ClampSystems(Systems)) {}

// Each new row gets the container's clamped system count and has the container as both owner and
// parent.
MRBasePanel* MRRContainerPanel::NewRowPanel() {
    return new MRRPanel(this, FSystems, this);
}
