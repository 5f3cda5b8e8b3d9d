/*
 * Builds and runs the FS row, whose cells are a select button, a number cell and, for each of two
 * groups, N columns with an upper and a lower counter. Each counter is a kind button and a value
 * edit, held in per-group slot arrays. The cell handlers write into the working copy's CountersA
 * or CountersB through CounterAt unless the row is loading, and ShowCells pushes every counter
 * back through SetCounter. CounterOf maps a widget back to its group and slot for the fill key,
 * drops and field help. ColumnsFor sizes the list's rows from the systems and the machine.
 */
#include "editors/RFSPanel_m.h"

#include "editors/NumEdit_m.h"
#include "editors/RPPanel_m.h"
#include "ui/ScrollBitBtn_m.h"

#include <algorithm>

namespace {

// One column's width: a 20-pixel kind button, 2 pixels, a 29-pixel value edit, then 2 pixels
// before the next column (the edit sits at x + 22 and ends at x + 51).
constexpr int FSColumnWidth = 53;

} // namespace

// N is clamped to 1..BedCount/2 for both the width and FColumns, because each column holds two
// slots of a BedCount-long array; 106 is the two groups' 53-pixel columns, so N = 3 gives 393
// pixels.
MRFSPanel::MRFSPanel(QObject* Owner, int N, QWidget* Parent)
    : MRBasePanel(Owner, Parent, std::make_unique<MUnvFS>(),
                  QSize(106 * std::clamp(N, 1, BedCount / 2) + 75, 65)),
      FColumns(std::clamp(N, 1, BedCount / 2)) {
    MakeSelectButton(QRect(3, 14, 20, 21), QStringLiteral("FS"));
    MakeNumberCell(0, 0, QRect(28, 14, 23, 21), 2);
    const int n = FColumns;
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < n; ++i) {
            // Group B starts ten pixels after group A's last column; its tab orders after A's.
            const int x = group == 0 ? FSColumnWidth * i + 59 : FSColumnWidth * (n + i) + 69;
            // Group B's tags continue after group A's 2n tags; with n = 2, B's column 0 gets the
            // kind tag 5 and the value tag 6.
            const int tag = group == 0 ? 2 * i + 1 : 2 * i + 2 * n + 1;
            // Each column uses four ids (kind and value on two lines), and group B is offset by
            // 16, so four columns per group fit without overlap.
            const int id = 4 * i + 1 + 16 * group;
            for (int line = 0; line < 2; ++line) {
                // The rightmost column holds slots 0 and 1, with the odd slot on the upper line;
                // with n = 4, column 0 gives upper slot 7 and lower slot 6.
                const int slot = 2 * (n - 1 - i) + (line == 0 ? 1 : 0);
                const std::size_t g = std::size_t(group), k = std::size_t(slot);
                const int top = line == 0 ? 6 : 30;
                KindCells[g][k] = MakeDWButton(
                    id + 2 * line, tag * 100 + line, QRect(x, top, 20, 21),
                    [this, group, slot](QObject*) {
                        SetKindState(
                            group, slot,
                            KindCells[std::size_t(group)][std::size_t(slot)]->M_CaptionList().Index());
                    },
                    CounterKindHint());
                ValueCells[g][k] = MakeNumEdit(
                    id + 2 * line + 1, (tag + 1) * 100 + line, QRect(x + 22, top, 29, 21), 3,
                    [this, group, slot](QObject*) {
                        // While ShowCells fills the cells, the shown values must not be written
                        // back into the module.
                        if (!Loading())
                            CounterAt(group, slot).Value =
                                ValueCells[std::size_t(group)][std::size_t(slot)]->Value();
                    },
                    0xFFFFFF, CellFocusColor, CounterValueHint());
            }
        }
}

MCounter& MRFSPanel::CounterAt(int Group, int Slot) const {
    // Slot indexes the module's array directly; callers keep it within 0..2*FColumns-1.
    return (Group == 0 ? FS_Item().CountersA : FS_Item().CountersB)[std::size_t(Slot)];
}

bool MRFSPanel::CounterOf(const QWidget* Cell, int& Group, int& Slot) const {
    // A null cell, or a widget that is no counter cell, leaves Group and Slot untouched.
    if (!Cell)
        return false;
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 2 * FColumns; ++k)
            if (Cell == KindCells[std::size_t(g)][std::size_t(k)] ||
                Cell == ValueCells[std::size_t(g)][std::size_t(k)]) {
                Group = g;
                Slot = k;
                return true;
            }
    return false;
}

void MRFSPanel::SetKindState(int Group, int Slot, int State) {
    MScrollBitBtn* kind = KindCells[std::size_t(Group)][std::size_t(Slot)];
    kind->M_CaptionList().SetIndex(State);
    // The index read back after SetIndex, not State, decides the colour and the stored kind.
    const int shown = kind->M_CaptionList().Index();
    SetCaptionColor(kind, shown == 1 ? TColor(0xFF0000) : TColor(0x000000));
    if (!Loading())
        CounterAt(Group, Slot).Kind = std::uint8_t(shown + 1);
}

void MRFSPanel::SetCounter(int Group, int Slot, int KindState, int Value) {
    SetKindState(Group, Slot, KindState);
    ShowCellValue(ValueCells[std::size_t(Group)][std::size_t(Slot)], Value);
    // A cell that shows the value already sends no change: the counter is written here as well.
    if (!Loading())
        CounterAt(Group, Slot).Value = Value;
}

void MRFSPanel::ShowCells() {
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 2 * FColumns; ++k) {
            // A kind outside D and W shows clamped; the module keeps it until the cell is edited.
            const MCounter& c = CounterAt(g, k);
            // Kinds are stored one-based and button states are zero-based: Kind 1 shows state 0,
            // "D".
            SetCounter(g, k, int(c.Kind) - 1, c.Value);
        }
}

// ---- Keys.

void MRFSPanel::WMRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    // RowFillKey calls FillCounters with the focused cell's Tag; keys it does not take go to the
    // base row.
    if (!RowFillKey(WParam, LParam, [this](int Tag) { FillCounters(Tag); }))
        MRBasePanel::WMRowKey(WParam, LParam);
}

void MRFSPanel::FillCounters(int Tag) {
    int group = 0, slot = 0;
    // A Tag that is no counter cell fills nothing.
    if (!CounterOf(FindCell(Tag), group, slot))
        return;
    const int kind = KindCells[std::size_t(group)][std::size_t(slot)]->M_CaptionList().Index();
    const int value = ValueCells[std::size_t(group)][std::size_t(slot)]->Value();
    // A first A copies the counter to its line of both groups, a second one to both lines; the
    // groups' columns are spread as one run of systems.
    const auto groupOf = [this](int Slot) { return Slot / 2 / FColumns; };
    // Both groups' slots form one run of 4*FColumns indices, A's first; with FColumns = 2, index 5
    // gives 5/2/2 = 1 (group B) and 1%2*2 + 1 = slot 1.
    const auto inGroup = [this](int Slot) { return Slot / 2 % FColumns * 2 + Slot % 2; };
    // The predicate tells which slots already hold this kind and value; the action writes the
    // others through SetCounter.
    SpreadOverSystems(
        slot, 2 * FColumns,
        [&](int Slot) {
            const std::size_t g = std::size_t(groupOf(Slot)), k = std::size_t(inGroup(Slot));
            return KindCells[g][k]->M_CaptionList().Index() == kind && ValueCells[g][k]->Value() == value;
        },
        [&](int Slot) { SetCounter(groupOf(Slot), inGroup(Slot), kind, value); });
}

// ---- Drops and field help.

void MRFSPanel::CellDragOver(QWidget* Sender, const TDragSource& Source, int X, int Y, TDragState State,
                             bool& Accept) {
    MRBasePanel::CellDragOver(Sender, Source, X, Y, State, Accept);
    int group = 0, slot = 0;
    const TRowDrop drop = RowDrop(Source);
    // The base result is overwritten: another FS window's rows are accepted over any cell, a W row
    // only over a counter cell.
    Accept = drop == rdCopy || (drop == rdRefer && CounterOf(Sender, group, slot));
}

void MRFSPanel::CellDragDrop(QWidget* Sender, const TDragSource& Source, int X, int Y) {
    MRBasePanel::CellDragDrop(Sender, Source, X, Y);
    int group = 0, slot = 0;
    // A copy of kind rows takes precedence; a W reference is taken only on a counter cell.
    if (DropKindRows(*this, Source) || !CounterOf(Sender, group, slot) || RowDrop(Source) != rdRefer)
        return;
    // State 1 makes the counter a "W" of the first dragged number, and StoreRow saves the row at
    // once.
    SetCounter(group, slot, 1, Source.Container->DragFirstNumber());
    StoreRow();
}

void MRFSPanel::GetFieldHint(QWidget* Cell, QString& Text) {
    Text.clear();
    int group = 0, slot = 0;
    // A "D" counter has no field help, so the text stays empty.
    if (!CounterOf(Cell, group, slot) ||
        KindCells[std::size_t(group)][std::size_t(slot)]->M_CaptionList().Index() != 1)
        return;
    ItemFieldHelp(wiW, ValueCells[std::size_t(group)][std::size_t(slot)]->Value(), 0, Text);
}

// ---- The FS list.

int MRFSContainerPanel::ColumnsFor(int Systems, int Machine) {
    const int shown = MRFDContainerPanel::SystemsShownFor(Systems, Machine);
    // On these four machines each system shows two columns; two systems there give four, still
    // capped at BedCount/2.
    const bool doubled = Machine == 708 || Machine == 710 || Machine == 745 || Machine == 748;
    return std::min(doubled ? 2 * shown : shown, BedCount / 2);
}
