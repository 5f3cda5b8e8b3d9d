/*
 * Builds and runs one FD row: each shown cam system gets two lines of first-line cell, sign button
 * and count cell, and each line is bound to one slot of the working MUnvFD. Cell handlers write
 * FirstFE and CountFE at once unless the row is loading. ShowCells goes the other way, splitting
 * each stored count into a magnitude and a sign through SetSlot. SetSlot is also the shared path
 * for the A key and for dropped FE lines, and SlotOf maps any cell back to its slot for keys,
 * drops and field help.
 */
#include "editors/RFDPanel_m.h"

#include "editors/NumEdit_m.h"
#include "editors/RPPanel_m.h"
#include "ui/ScrollBitBtn_m.h"
#include "ui/label_m.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int FDColumnWidth = 112;

const TCellHint FirstHint{QStringLiteral("سطر طول الغرزة الأول"),
                          QStringLiteral("The first stitch length line")};
const TCellHint SignHint{QStringLiteral("(+/-) تعني للأمام وللخلف"),
                         QStringLiteral("(+/-) means Forwards and Backwards")};
const TCellHint CountHint{QStringLiteral("عدد أسطر طول الغرزة التالية"),
                          QStringLiteral("Number of the subsequent stitch length lines")};

} // namespace

// SystemsShown is clamped to 1 .. BedCount / 2 for both the size and FSystemsShown, so 0 still
// builds one column; 2 systems give a width of 112 × 2 + 65 = 289.
MRFDPanel::MRFDPanel(QObject* Owner, int SystemsShown, QWidget* Parent)
    : MRBasePanel(Owner, Parent, std::make_unique<MUnvFD>(),
                  QSize(FDColumnWidth * std::clamp(SystemsShown, 1, BedCount / 2) + 65, 65), 0xFFFFD0),
      FSystemsShown(std::clamp(SystemsShown, 1, BedCount / 2)) {
    MakeSelectButton(QRect(3, 14, 20, 21), QStringLiteral("FD"));
    MakeNumberCell(0, 0, QRect(28, 14, 23, 21), 2);
    const int n = FSystemsShown;
    for (int i = 0; i < n; ++i) {
        // IDs advance by 6 per column and 3 per line, Tags by 300 per column: with n = 2, column 1
        // (x = 112, system 0) gets IDs 10 .. 12 and Tags 401, 501, 601 on its lower line.
        const int x = FDColumnWidth * i, s = n - 1 - i;
        // The upper line edits the rear bed, the lower one the front bed.
        for (int line = 0; line < 2; ++line) {
            // The rear bed is the odd slot 2s + 1 and the front bed the even slot 2s, so system
            // 1's lines are slots 3 and 2.
            const int slot = 2 * s + (line == 0 ? 1 : 0);
            const std::size_t k = std::size_t(slot);
            const int top = line == 0 ? 6 : 30;
            Labels[k] =
                MakeLabel(QRect(x + 61, top, 17, 20), QStringLiteral("FE"), RowFont(rfNarrow, 16, true));
            FirstCells[k] = MakeNumEdit(
                6 * i + 1 + 3 * line, (3 * i + 1) * 100 + line, QRect(x + 81, top, 29, 21), 3,
                [this, k](QObject*) {
                    if (!Loading())
                        FD_Item().FirstFE[k] = FirstCells[k]->Value();
                },
                0xFFFFFF, 0, FirstHint);
            SignCells[k] = MakeSignButton(
                6 * i + 2 + 3 * line, (3 * i + 2) * 100 + line, QRect(x + 112, top + 1, 22, 21),
                [this, slot](QObject*) {
                    // The button has already stepped, so its own index is passed back to recolour
                    // it and to rewrite the signed count.
                    SetSignState(slot, SignCells[std::size_t(slot)]->M_CaptionList().Index());
                },
                SignHint);
            CountCells[k] = MakeNumEdit(
                6 * i + 3 + 3 * line, (3 * i + 3) * 100 + line, QRect(x + 134, top, 29, 21), 3,
                [this, slot](QObject*) { WriteCount(slot); }, 0xFFFFFF, 0, CountHint);
        }
    }
}

// Only the shown slots are searched; labels, the select button, the number cell and null all give
// -1.
int MRFDPanel::SlotOf(const QWidget* Cell) const {
    if (!Cell)
        return -1;
    for (int k = 0; k < 2 * FSystemsShown; ++k) {
        const std::size_t i = std::size_t(k);
        if (Cell == FirstCells[i] || Cell == SignCells[i] || Cell == CountCells[i])
            return k;
    }
    return -1;
}

int MRFDPanel::SignedCount(int Slot) const {
    const std::size_t k = std::size_t(Slot);
    const int count = CountCells[k]->Value();
    // Sign state 1 negates: a count cell of 5 with the sign in state 1 gives -5.
    return SignCells[k]->M_CaptionList().Index() == 1 ? -count : count;
}

void MRFDPanel::WriteCount(int Slot) {
    if (!Loading())
        FD_Item().CountFE[std::size_t(Slot)] = SignedCount(Slot);
}

void MRFDPanel::SetSignState(int Slot, int State) {
    MScrollBitBtn* sign = SignCells[std::size_t(Slot)];
    sign->M_CaptionList().SetIndex(State);
    // Set first and then read back, so the colour follows the index the button really holds; state
    // 1 is drawn black.
    SetCaptionColor(sign, sign->M_CaptionList().Index() == 1 ? TColor(0x000000) : TColor(0xB00000));
    WriteCount(Slot);
}

void MRFDPanel::SetSlot(int Slot, int First, int Count, int SignState) {
    const std::size_t k = std::size_t(Slot);
    ShowCellValue(FirstCells[k], First);
    ShowCellValue(CountCells[k], Count);
    // The sign writes the count from the cells; a first cell that shows the value already sends no
    // change, so it is written here as well.
    SetSignState(Slot, SignState);
    if (!Loading())
        FD_Item().FirstFE[k] = First;
}

void MRFDPanel::ShowCells() {
    const MUnvFD& fd = FD_Item();
    for (int k = 0; k < 2 * FSystemsShown; ++k) {
        const std::size_t i = std::size_t(k);
        // The count cell is unsigned: it shows the size, the sign button the direction.
        SetSlot(k, fd.FirstFE[i], int(std::min<std::int64_t>(std::llabs(std::int64_t(fd.CountFE[i])), 999)),
                fd.CountFE[i] < 0 ? 1 : 0);
    }
}

// ---- Keys.

void MRFDPanel::WMRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    if (!RowFillKey(WParam, LParam, [this](int Tag) { FillSlots(Tag); }))
        MRBasePanel::WMRowKey(WParam, LParam);
}

void MRFDPanel::FillSlots(int Tag) {
    // A key whose cell is not a slot cell does nothing.
    const int slot = SlotOf(FindCell(Tag));
    if (slot < 0)
        return;
    const std::size_t k = std::size_t(slot);
    const int first = FirstCells[k]->Value(), count = CountCells[k]->Value(),
              sign = SignCells[k]->M_CaptionList().Index();
    // A first A copies the range to the line of every system, a second one to both lines.
    SpreadOverSystems(
        slot, FSystemsShown,
        [&](int Slot) {
            const std::size_t i = std::size_t(Slot);
            return FirstCells[i]->Value() == first && CountCells[i]->Value() == count &&
                   SignCells[i]->M_CaptionList().Index() == sign;
        },
        [&](int Slot) { SetSlot(Slot, first, count, sign); });
}

// ---- Drops and field help.

void MRFDPanel::CellDragOver(QWidget* Sender, const TDragSource& Source, int X, int Y, TDragState State,
                             bool& Accept) {
    MRBasePanel::CellDragOver(Sender, Source, X, Y, State, Accept);
    const TRowDrop drop = RowDrop(Source);
    // Replaces the base verdict: copied rows are accepted anywhere on the row, referred FE lines
    // only on a slot cell.
    Accept = drop == rdCopy || (drop == rdRefer && SlotOf(Sender) >= 0);
}

void MRFDPanel::CellDragDrop(QWidget* Sender, const TDragSource& Source, int X, int Y) {
    MRBasePanel::CellDragDrop(Sender, Source, X, Y);
    const int slot = SlotOf(Sender);
    if (DropKindRows(*this, Source) || slot < 0 || RowDrop(Source) != rdRefer)
        return;
    // The dragged FE lines, forwards from the first.
    const int first = Source.Container->DragFirstNumber();
    SetSlot(slot, first, Source.Container->DragLastNumber() - first, 0);
    StoreRow();
}

void MRFDPanel::GetFieldHint(QWidget* Cell, QString& Text) {
    Text.clear();
    const int slot = SlotOf(Cell);
    // The help is built from the slot's first line and its signed count, so it follows the
    // direction too.
    if (slot >= 0)
        ItemFieldHelp(wiFE, FirstCells[std::size_t(slot)]->Value(), SignedCount(slot), Text);
}

// ---- The FD list.

int MRFDContainerPanel::SystemsShownFor(int Systems, int Machine) {
    // These models show 2 systems whatever Systems is; other values are clamped as in the row's
    // constructor, so 0 gives 1.
    if (Machine == 720 || Machine == 721)
        return 2;
    return std::clamp(Systems, 1, BedCount / 2);
}
