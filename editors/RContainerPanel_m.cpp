/*
 * Shows a list through a fixed pool of row panels and a custom vertical scroll bar, loading
 * entries into rows as the view moves. Free functions do the arithmetic: slot plans, scroll range,
 * size, row places and go-to targets. The widget code feeds them through one path: SetItems,
 * RefreshRows or SetVisibleRows update the scroll bar while FUpdating is set, then LayoutRows
 * sizes the container and its window, then ShowFrom loads or hides each slot. FTopRow, FTopIndex
 * and the scroll bar's value are kept in step, with FScrollSync switched off while the code itself
 * moves the bar. Every path that reloads rows first stores the editing row and gives up when that
 * store is refused.
 */
#include "editors/RContainerPanel_m.h"

#include "editors/MRDrag.h"
#include "editors/NumEdit_m.h"
#include "model/UProject.h"
#include "model/Ucommon.h"
#include "model/UcstmExp.h"
#include "platform/ColorQt.h"
#include "platform/SysColors.h"
#include "ui/GfxUtils.h"
#include "ui/Image_m.h"
#include "ui/PopupMenu_m.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

// Offsets the message number from QEvent::User, so a posted TContainerMessage and event() compare
// the same type.
QEvent::Type ContainerMessageType(int Message) {
    return QEvent::Type(QEvent::User + Message);
}

// ---- The container's arithmetic.

std::vector<int> PlanSlots(const std::vector<int>& Numbers, int Index, int VisibleRows, int Columns) {
    // Columns below 1 count as one, so the slot arithmetic never multiplies by zero.
    const int columns = std::max(1, Columns);
    // One entry per slot of the visible rows, all -1 (hidden) at first; a negative VisibleRows
    // gives an empty plan.
    std::vector<int> plan(std::size_t(std::max(0, VisibleRows) * columns), -1);
    const int n = int(Numbers.size());
    int i = Index;
    // Stops when the visible rows are used up or the list runs out; an Index outside the list
    // leaves every slot at -1.
    for (int r = 0; r < VisibleRows && i >= 0 && i < n; ++r) {
        const std::size_t left = std::size_t(r * columns);
        if (columns == 1) {
            plan[left] = i++;
            continue;
        }
        // Example with two columns and Numbers {3,4,6,7} from Index 0 over 3 rows: 3 and 4 pair,
        // giving slots 0,1 = 0,1; 6 is even and goes right, giving slot 3 = 2; 7 has no partner
        // and goes left, giving slot 4 = 3. The plan is {0,1,-1,2,3,-1}.
        const int number = Numbers[std::size_t(i)];
        if (!IsOdd(number)) {
            plan[left + 1] = i++;
        } else if (i + 1 < n && Numbers[std::size_t(i + 1)] == number + 1) {
            plan[left] = i;
            plan[left + 1] = i + 1;
            i += 2;
        } else {
            plan[left] = i++;
        }
    }
    return plan;
}

TScrollPlan PlanScrollBar(int DisplayRows, int VisibleRows, int TopRow) {
    if (DisplayRows <= VisibleRows)
        return {};
    // Example: 10 display rows, 4 visible and TopRow 9 give maximum 6, page step 4 and top row 6.
    const int maximum = DisplayRows - VisibleRows;
    return {true, maximum, VisibleRows, std::clamp(TopRow, 0, maximum)};
}

QSize ContainerSizeFor(const TContainerLayout& Layout, int RowWidth, int RowHeight, int VisibleRows,
                       int ScrollBarWidth) {
    // Each visible row takes RowHeight plus GapFactor * RowGap, and one RowGap sits on top.
    // Example: height 20, gap 2, factor 0 and 8 rows give 162.
    const int height = (Layout.GapFactor * Layout.RowGap + RowHeight) * VisibleRows + Layout.RowGap;
    int width = Layout.Columns * RowWidth + 3 * Layout.ColumnGap;
    if (ScrollBarWidth > 0)
        width += ScrollBarWidth + 2;
    return {width, height};
}

int RowsThatFitHeight(int Height, int RowHeight, int MinNum, int MaxNum) {
    // A zero RowHeight gives 0 before the clamps. MaxNum is applied last, so it wins when MinNum
    // exceeds it. Example: height 170 with rows 20 high gives 8.
    int rows = RowHeight > 0 ? Height / RowHeight : 0;
    rows = std::max(rows, MinNum);
    return std::min(rows, MaxNum);
}

QPoint RowPlace(int Slot, int Columns, int RowWidth, int RowHeight, int RowGap, int ColumnGap,
                int GapFactor) {
    const int columns = std::max(1, Columns);
    // The column is Slot % columns and the display row is Slot / columns. Example: two columns,
    // width 100, height 20, gaps 2, factor 0: slot 3 lands at (104, 22).
    return {ColumnGap + (Slot % columns) * (RowWidth + ColumnGap),
            RowGap + (Slot / columns) * (RowHeight + GapFactor * RowGap)};
}

int GotoTopRow(int Row, int TopRow, int VisibleRows) {
    // A row already in view keeps the top; otherwise the row becomes the last visible one.
    // Example: top 5, 4 visible, row 12 gives 9; row 2 gives max(0, -1) = 0.
    if (Row >= TopRow && Row <= TopRow + VisibleRows - 1)
        return TopRow;
    return std::max(0, Row - VisibleRows + 1);
}

// ---- The scroll bar: it takes no focus, drags over it scroll the list, and its track and thumb are
// the system scroll bar's whatever the style draws.

namespace {

// A block in the button face with the raised edge of a button: white and light grey above and to
// the left, grey and dark grey below and to the right.
void DrawRaisedBlock(QPainter& Painter, const QRect& R) {
    // Maps the system colours onto the palette roles qDrawWinButton takes its light and dark edges
    // from; false draws it raised.
    QPalette edges;
    edges.setColor(QPalette::Light, SysQColor(clBtnHighlight));
    edges.setColor(QPalette::Midlight, SysQColor(cl3DLight));
    edges.setColor(QPalette::Dark, SysQColor(clBtnShadow));
    edges.setColor(QPalette::Shadow, SysQColor(cl3DDkShadow));
    const QBrush face(SysQColor(clBtnFace));
    qDrawWinButton(&Painter, R, edges, false, &face);
}

class TContainerScrollBar : public QScrollBar {
public:
    TContainerScrollBar(MRContainerPanel* Container)
        : QScrollBar(Qt::Vertical, Container), FContainer(Container) {
        // A NoFocus bar does not take the focus from a cell when it is clicked.
        setFocusPolicy(Qt::NoFocus);
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override {
        // Entered, so that the moves come; a drop is never taken here.
        if (DragSourceOf(Event->mimeData()).Empty())
            Event->ignore();
        else
            Event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        // Only a recognised drag source scrolls. The move is always ignored, so the bar never
        // shows a drop as possible.
        const TDragSource source = DragSourceOf(Event->mimeData());
        if (!source.Empty())
            GuardedAction([&] { FContainer->ScrollBarDragOver(source, Event->position().toPoint().y()); });
        Event->ignore();
    }
    // Drops on the bar are always refused.
    void dropEvent(QDropEvent* Event) override { Event->ignore(); }
    void paintEvent(QPaintEvent* Event) override {
        // The style paints first; the groove is then overpainted with the checker pattern, and the
        // thumb after it, because the groove's rectangle covers the thumb's area.
        QScrollBar::paintEvent(Event);
        QStyleOptionSlider option;
        initStyleOption(&option);
        QPainter painter(this);
        painter.fillRect(ScrollBarPart(option, QStyle::SC_ScrollBarGroove),
                         QBrush(CreateCheckerPattern(clBtnHighlight, clBtnFace)));
        // A disabled bar (a refused row holds the view) shows no thumb.
        const QRect thumb = ScrollBarPart(option, QStyle::SC_ScrollBarSlider);
        if (isEnabled() && !thumb.isEmpty())
            DrawRaisedBlock(painter, thumb);
    }

private:
    QRect ScrollBarPart(const QStyleOptionSlider& Option, QStyle::SubControl Part) const {
        return style()->subControlRect(QStyle::CC_ScrollBar, &Option, Part, this);
    }
    // The owning container, which receives the drag-over scrolls.
    MRContainerPanel* FContainer;
};

} // namespace

// ---- The container.

MRContainerPanel::MRContainerPanel(QObject* AOwner, QWidget* Parent) : MPanel(AOwner, Parent) {
    FixRowGeometry(this);
    if (MCaption* c = M_Caption()) {
        c->Enable = false;
        c->SetCaptions({QString(), QString()});
    }
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    // The bar is a child of the container; PlaceScrollBar pins it to the right edge.
    FScrollBar = new TContainerScrollBar(this);
    // The width comes from the style's scroll bar extent; the height of 100 is replaced by
    // PlaceScrollBar.
    FScrollBar->resize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 100);
    FScrollBar->setMinimum(0);
    FScrollBar->setMaximum(0);
    FScrollBar->setSingleStep(1);
    // Changes the code makes itself arrive here too; ScrollBarChange drops them while FScrollSync
    // is false.
    connect(FScrollBar, &QScrollBar::valueChanged, this,
            [this](int Position) { GuardedAction([&] { ScrollBarChange(Position); }); });
    // No list is bound yet, so this only hides the bar.
    UpdateScrollBar();
}

MRContainerPanel::~MRContainerPanel() {
    // The rows go while the container is whole.
    DestroyComponents();
}

void MRContainerPanel::SetItems(MUnvList* List) {
    FItems = List;
    FTopIndex = 0;
    FTopRow = 0;
    {
        // While FUpdating is set, any ShowFrom reached from the scroll-bar update does nothing, so
        // the rows load once, after the layout.
        MSwitchGuard updating(FUpdating, true);
        UpdateScrollBar();
    }
    LayoutRows();
    // A null list hides every row.
    if (FItems)
        ShowFrom(0);
    else
        for (int s = 0; s < int(FRows.size()); ++s)
            HideRowSlot(s);
}

void MRContainerPanel::SetMaxNum(int Value) {
    // Capped to the rows already made, so SetRowsNum must come first (ApplyLayout keeps that
    // order). Example: 8 rows and a Value of 12 give 8.
    FMaxNum = std::min(Value, FRowsNum);
    if (FVisibleRows > FMaxNum)
        FVisibleRows = FMaxNum;
}

void MRContainerPanel::SetMinNum(int Value) {
    FMinNum = Value;
    // Raising the visible rows goes through SetVisibleRows, which stores the editing row and lays
    // the rows out again.
    if (FVisibleRows < FMinNum)
        SetVisibleRows(FMinNum);
}

void MRContainerPanel::SetRowsNum(int Value) {
    // Only grows the pool. Display rows FRowsNum..Value-1 each get one row per column, at slot r *
    // columns + c. Example: two columns from 0 to 8 make slots 0..15. A smaller Value does
    // nothing.
    for (int r = FRowsNum; r < Value; ++r)
        for (int c = 0; c < std::max(1, Columns); ++c)
            CreateRowPanel(r * std::max(1, Columns) + c);
    FRowsNum = std::max(FRowsNum, Value);
}

// ---- Virtual operations.

void MRContainerPanel::InitLayout(int Top) {
    move(0, Top);
    SetBevelOuter(bvLowered);
}

void MRContainerPanel::ApplyLayout(const TContainerLayout& Layout) {
    // Columns and gaps come first, because CreateRowPanel places each new row by them.
    Columns = Layout.Columns;
    RowGap = Layout.RowGap;
    ColumnGap = Layout.ColumnGap;
    GapFactor = Layout.GapFactor;
    SetRowsNum(Layout.RowsNum);
    SetMinNum(Layout.MinNum);
    SetMaxNum(Layout.MaxNum);
    // RowWidth was just measured by the first row made in SetRowsNum; LayoutRows sets the exact
    // size later.
    resize(Columns * RowWidth, height());
}

void MRContainerPanel::CreateRowPanel(int Slot) {
    MRBasePanel* row = NewRowPanel();
    // A kind that cannot build its rows returns null, and that slot gets no row.
    if (!row)
        return;
    if (row->parentWidget() != this)
        row->setParent(this);
    if (!FirstRowMeasured) {
        // The first row's size is used to place and size every later row.
        RowWidth = row->width();
        RowHeight = row->height();
        FirstRowMeasured = true;
    }
    row->PanelIndex = Slot;
    row->move(RowPlace(Slot, Columns, RowWidth, RowHeight, RowGap, ColumnGap, GapFactor));
    // Rows stay hidden until ShowFrom loads an entry into them.
    row->hide();
    FRows.push_back(row);
}

void MRContainerPanel::LoadRow(int Slot, int ListIndex) {
    // Goes through RowAt, so a bad slot raises rather than indexing past FRows.
    RowAt(Slot)->LoadItem(FItems->ItemAt(ListIndex));
}

void MRContainerPanel::LoadRowByNumber(int Number, int Slot) {
    // An entry that cannot be found leaves the row as it was.
    if (const MUnvBase* entry = FItems ? FItems->Lookup(Number) : nullptr)
        RowAt(Slot)->LoadItem(*entry);
}

// ---- Layout and showing.

void MRContainerPanel::SetVisibleRows(int N) {
    // No more display rows than the pool has rows for.
    if (FRowsNum > 0)
        N = std::min(N, FRowsNum);
    // An unchanged count stores nothing and reloads nothing.
    if (N == FVisibleRows)
        return;
    // The rows reload: the editing row stores first; a refused store keeps the rows as they are.
    if (!StoreEditingRow()) {
        // The count stays as it was, and LayoutRows snaps the container and its window back to it.
        LayoutRows();
        return;
    }
    FVisibleRows = N;
    {
        MSwitchGuard updating(FUpdating, true);
        UpdateScrollBar();
    }
    LayoutRows();
    ShowFrom(FTopIndex);
}

int MRContainerPanel::RowsThatFit(int Height) const {
    return RowsThatFitHeight(Height, RowHeight, FMinNum, FMaxNum);
}

void MRContainerPanel::LayoutRows() {
    const TContainerLayout layout{Columns, FRowsNum, FMinNum, FMaxNum, RowGap, ColumnGap, GapFactor};
    // The bar's width counts only while it is shown, so UpdateScrollBar must run before this.
    const QSize size = ContainerSizeFor(layout, RowWidth, RowHeight, FVisibleRows,
                                        FScrollBar->isHidden() ? 0 : FScrollBar->width());
    // Resizes only on a change, which avoids needless resize events.
    if (this->size() != size)
        resize(size);
    if (Background)
        Background->setGeometry(1, 1, size.width() - 2, size.height() - 2);
    PlaceScrollBar();
    // The window fits the rows exactly.
    const QSize client(size.width() + 1, y() + size.height() + 1);
    if (FHost) {
        if (FHost->ContainerClientSize() != client)
            FHost->SetContainerClientSize(client);
    } else if (QWidget* parent = parentWidget()) {
        if (parent->size() != client)
            parent->resize(client);
    }
}

void MRContainerPanel::PlaceScrollBar() {
    // Two pixels in from the right and top edges; the height never goes below 0.
    FScrollBar->setGeometry(width() - FScrollBar->width() - 2, 2, FScrollBar->width(),
                            std::max(0, height() - 4));
}

void MRContainerPanel::resizeEvent(QResizeEvent* Event) {
    MPanel::resizeEvent(Event);
    PlaceScrollBar();
}

void MRContainerPanel::RefreshRows() {
    if (!FItems)
        return;
    // Sorting comes before the scroll-bar update, so row and index mappings follow number order.
    FItems->SortByNumber();
    {
        MSwitchGuard updating(FUpdating, true);
        UpdateScrollBar();
    }
    LayoutRows();
    ShowFrom(FTopIndex);
}

void MRContainerPanel::UpdateScrollBar() {
    // setMaximum and setValue below emit valueChanged; with sync off, ScrollBarChange ignores them
    // instead of storing and scrolling.
    MSwitchGuard noSync(FScrollSync, false);
    if (!FItems) {
        FScrollBar->hide();
        return;
    }
    // The list reports how many display rows it has, which in two-column kinds can be fewer than
    // entries.
    const TScrollPlan plan = PlanScrollBar(FItems->RowCount(), FVisibleRows, FTopRow);
    FScrollBar->setMinimum(0);
    if (plan.Visible) {
        FScrollBar->setMaximum(plan.Maximum);
        FScrollBar->setPageStep(plan.PageStep);
        FTopRow = plan.TopRow;
        FScrollBar->setValue(FTopRow);
        FScrollBar->show();
    } else {
        FScrollBar->hide();
        FScrollBar->setMaximum(0);
        FTopRow = 0;
    }
    // The first list index is taken from the possibly clamped top row.
    FTopIndex = FItems->IndexOfRow(FTopRow);
}

void MRContainerPanel::ScrollBarChange(int Position) {
    // Ignores changes the code makes itself, an unbound list, a hidden bar, and values equal to
    // the current top.
    if (!FScrollSync || !FItems || FScrollBar->isHidden() || Position == FTopRow)
        return;
    if (!StoreEditingRow()) {
        // The refused row stays in view: the bar goes back.
        MSwitchGuard noSync(FScrollSync, false);
        FScrollBar->setValue(FTopRow);
        return;
    }
    ScrollTo(Position);
}

void MRContainerPanel::ScrollTo(int R) {
    if (!FItems || R == FTopRow)
        return;
    FTopRow = R;
    // FTopRow and FTopIndex change together, so a later ShowFrom or UpdateScrollBar starts from
    // the same place.
    FTopIndex = FItems->IndexOfRow(R);
    if (!FScrollBar->isHidden()) {
        // Moves the bar without coming back through ScrollBarChange.
        MSwitchGuard noSync(FScrollSync, false);
        FScrollBar->setValue(R);
    }
    ShowFrom(FTopIndex);
}

void MRContainerPanel::SetTopRow(int R) {
    // The store comes first; a refusal leaves the view where it is.
    if (R == FTopRow || !StoreEditingRow())
        return;
    ScrollTo(R);
}

void MRContainerPanel::ShowFrom(int ListIndex) {
    if (!FItems || FUpdating)
        return;
    FTopIndex = ListIndex;
    const int columns = std::max(1, Columns);
    // The numbers the visible rows can show, from ListIndex on.
    std::vector<int> numbers;
    // Only as many numbers are read as the visible slots can use. Example: from index 10, 4 rows
    // and 2 columns read indexes 10..18 at most.
    const int last = std::min(FItems->Count(), ListIndex + FVisibleRows * columns + 1);
    for (int i = std::max(0, ListIndex); i < last; ++i)
        numbers.push_back(FItems->ItemAt(i).Number);
    const std::vector<int> plan =
        ListIndex >= 0 ? PlanSlots(numbers, 0, FVisibleRows, columns) : std::vector<int>();
    for (int s = 0; s < int(FRows.size()); ++s) {
        // Plan values count from ListIndex, so it is added back; slots beyond the plan, such as
        // pool rows past the visible rows, are hidden.
        if (s < int(plan.size()) && plan[std::size_t(s)] >= 0)
            ShowRowSlot(s, ListIndex + plan[std::size_t(s)]);
        else
            HideRowSlot(s);
    }
}

void MRContainerPanel::ShowRowSlot(int Slot, int ListIndex) {
    // The entry loads before the row is shown, so a row never shows an old entry.
    LoadRow(Slot, ListIndex);
    FRows[std::size_t(Slot)]->show();
}

void MRContainerPanel::HideRowSlot(int Slot) {
    MRBasePanel* row = FRows[std::size_t(Slot)];
    // An already hidden row keeps its Locked and Editing flags untouched.
    if (row->isHidden())
        return;
    // A row that loses the focus by hiding does not store.
    const bool locked = row->Locked;
    row->Locked = true;
    // The focus does not stay behind in a hidden row (the list shrank under it): it goes to the same
    // cell of the nearest shown row before it, else to the container.
    if (QWidget* focus = QApplication::focusWidget(); focus && row->isAncestorOf(focus)) {
        QWidget* to = this;
        for (int s = Slot - 1; s >= 0; --s)
            if (const MRBasePanel* shown = FRows[std::size_t(s)]; !shown->isHidden()) {
                // Matches the focused cell's tag in the earlier row, falling back to its number
                // cell and then to the container.
                to = shown->FindCell(WidgetTag(focus));
                if (!to)
                    to = shown->NumberCell ? static_cast<QWidget*>(shown->NumberCell) : this;
                break;
            }
        FocusQuietly(to);
    }
    row->hide();
    // The row's own lock is restored, and it leaves hidden with no editing state for its next
    // load.
    row->Locked = locked;
    row->SetEditing(false);
}

void MRContainerPanel::GotoItem(int Number) {
    // A number that is not in the list (also after the editing row stored) goes nowhere.
    if (!FItems || !StoreEditingRow() || !FItems->Contains(Number))
        return;
    // The entry's display row, counted in the list's own row numbering.
    const int r = FItems->RowOfIndex(FItems->IndexOfNumber(Number));
    const int top = GotoTopRow(r, FTopRow, FVisibleRows);
    if (top != FTopRow)
        ScrollTo(top);
    // Odd numbers take the left slot and even ones the right, as in PlanSlots. Example: display
    // row 7, top 4, number 15 gives slot 6.
    const int slot = Columns > 1 ? 2 * (r - FTopRow) + (IsOdd(Number) ? 0 : 1) : r - FTopRow;
    MRBasePanel* row = RowAt(slot);
    // Focus moves only when that slot's row is shown.
    if (row->NumberCell && !row->isHidden())
        FocusQuietly(row->NumberCell);
}

bool MRContainerPanel::ApplyEditingRow() {
    const int index = EditingRowIndex();
    // No editing row counts as stored.
    if (index < 0)
        return true;
    return FRows[std::size_t(index)]->StoreRow();
}

bool MRContainerPanel::StoreEditingRow() {
    // A row's own store that refreshes does not store again.
    if (FStoring > 0 || MRBasePanel::StoringNow())
        return true;
    // FStoring marks the store in progress. stored starts false, so a store that raises, with
    // GuardedAction ending it, reports false.
    ++FStoring;
    bool stored = false;
    GuardedAction([&] { stored = ApplyEditingRow(); });
    --FStoring;
    return stored;
}

int MRContainerPanel::EditingRowIndex() const {
    // The first shown row that is editing; hidden rows never count.
    for (int s = 0; s < int(FRows.size()); ++s)
        if (!FRows[std::size_t(s)]->isHidden() && FRows[std::size_t(s)]->IsEditing())
            return s;
    return -1;
}

MRBasePanel* MRContainerPanel::EditingRow() const {
    const int index = EditingRowIndex();
    return index >= 0 ? FRows[std::size_t(index)] : nullptr;
}

MRBasePanel* MRContainerPanel::RowAt(int Slot) const {
    // 1003 is raised for any slot outside FRows.
    if (Slot < 0 || Slot >= int(FRows.size()))
        RaiseM(1003, 0);
    return FRows[std::size_t(Slot)];
}

int MRContainerPanel::RowNumber(int Slot) const {
    return RowAt(Slot)->EntryNumber;
}

int MRContainerPanel::VisibleRowCount() const {
    const int columns = std::max(1, Columns);
    int count = 0;
    // Counts display rows from the top until the first with no shown slot. Example, two columns:
    // row 0 shown, only slot 3 shown in row 1, nothing in row 2: the count is 2.
    for (int r = 0; r * columns < int(FRows.size()); ++r) {
        bool any = false;
        for (int c = 0; c < columns && r * columns + c < int(FRows.size()); ++c)
            any = any || !FRows[std::size_t(r * columns + c)]->isHidden();
        if (!any)
            break;
        ++count;
    }
    return count;
}

bool MRContainerPanel::ItemHint(int KindIndex, int First, int Count, QString& Text) const {
    Text = QStringLiteral("NO UContainer");
    if (!Project)
        return true;
    try {
        // With a project, its hint replaces the default text.
        Project->GetItemHint(KindIndex, First, Count, Text);
        return true;
    } catch (...) {
        Text.clear();
        return false;
    }
}

void MRContainerPanel::SaveFocus() {
    // Records the editing slot and its focused cell's tag, then parks the focus on the container
    // with the rows locked so that none stores on losing it.
    FSavedRow = EditingRowIndex();
    FSavedTag = FSavedRow >= 0 ? FRows[std::size_t(FSavedRow)]->FocusedCellTag() : -1;
    FocusQuietly(this);
}

void MRContainerPanel::RestoreFocus() {
    // The row that was being entered gets the focus back when it still shows; else the first row.
    MRBasePanel* row =
        FSavedRow >= 0 && FSavedRow < int(FRows.size()) ? FRows[std::size_t(FSavedRow)] : nullptr;
    if (!row || row->isHidden())
        row = !FRows.empty() && !FRows.front()->isHidden() ? FRows.front() : nullptr;
    if (row && !row->FocusCell(FSavedTag))
        row->FocusNumberCell();
}

void MRContainerPanel::CancelNewItem() {
    // Focus is saved before the refresh, which can hide or reload the rows, and restored after it.
    NewItemMode = false;
    SaveFocus();
    RefreshRows();
    RestoreFocus();
}

void MRContainerPanel::FocusQuietly(QWidget* Target) {
    if (!Target)
        return;
    std::vector<QPointer<MRBasePanel>> locked;
    for (MRBasePanel* row : FRows)
        if (row->IsEditing() && !row->Locked && !row->isAncestorOf(Target)) {
            row->Locked = true;
            // QPointer lets a row destroyed during the focus change be skipped when unlocking.
            locked.emplace_back(row);
        }
    Target->setFocus(Qt::OtherFocusReason);
    for (const QPointer<MRBasePanel>& row : locked)
        if (row)
            row->Locked = false;
}

MRBasePanel* MRContainerPanel::ShownRowOf(int Number) const {
    // The first shown row holding that number.
    for (MRBasePanel* row : FRows)
        if (!row->isHidden() && row->EntryNumber == Number)
            return row;
    return nullptr;
}

int MRContainerPanel::IndexOfRowEntry(const MRBasePanel* Row) const {
    // A row whose number is not, or no longer, in the list gives -1.
    if (!Row || !FItems || !FItems->Contains(Row->EntryNumber))
        return -1;
    return FItems->IndexOfNumber(Row->EntryNumber);
}

// ---- Drops.

bool MRContainerPanel::IsSameKindContainer(const MRContainerPanel& Source) const {
    // Excludes this container itself and any container with no window index.
    return &Source != this && WindowIndex() >= 0 && Source.WindowIndex() == WindowIndex();
}

bool MRContainerPanel::ScrollsForSource(const TDragSource& Source) const {
    // Whether the source's drags scroll this bar depends on both window indexes and on whether the
    // source is this container.
    return Source.Container &&
           DragScrollsList(WindowIndex(), Source.Container->WindowIndex(), Source.Container == this);
}

void MRContainerPanel::ContainerDragOver(const TDragSource& Source, bool& Accept) {
    Accept = Source.Container && IsSameKindContainer(*Source.Container);
}

void MRContainerPanel::ContainerDragDrop(const TDragSource& Source) {
    if (!Source.Container || !IsSameKindContainer(*Source.Container) || !FItems)
        return;
    // Appends after the largest number. Example: largest 40 drops at 41.
    DropEntries(*Source.Container, Source.Container->DragNumber, FItems->MaxNumber() + 1);
}

void MRContainerPanel::ScrollBarDragOver(const TDragSource& Source, int Y) {
    if (!ScrollsForSource(Source) || FScrollBar->isHidden())
        return;
    // Example: height 90, so each third is 30. Y 10 scrolls up, 70 scrolls down; 45 and the edge
    // values 0 and 90 do nothing.
    const int height = FScrollBar->height(), third = height / 3;
    int position = FScrollBar->value();
    if (Y > 0 && Y < third)
        --position;
    else if (Y > 2 * third && Y < height)
        ++position;
    else
        return;
    // Clamped to the bar's range. The value change reaches ScrollBarChange with sync on, so it
    // stores the editing row first.
    FScrollBar->setValue(std::clamp(position, FScrollBar->minimum(), FScrollBar->maximum()));
}

void MRContainerPanel::dragEnterEvent(QDragEnterEvent* Event) {
    if (DragSourceOf(Event->mimeData()).Empty()) {
        Event->ignore();
        return;
    }
    Event->accept();
    // Acceptance is decided at entry too, by the same test the moves use.
    dragMoveEvent(Event);
}

void MRContainerPanel::dragMoveEvent(QDragMoveEvent* Event) {
    const TDragSource source = DragSourceOf(Event->mimeData());
    bool accept = false;
    if (!source.Empty())
        GuardedAction([&] { ContainerDragOver(source, accept); });
    if (accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void MRContainerPanel::dropEvent(QDropEvent* Event) {
    const TDragSource source = DragSourceOf(Event->mimeData());
    bool accept = false;
    if (!source.Empty())
        GuardedAction([&] { ContainerDragOver(source, accept); });
    if (!accept) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    GuardedAction([&] { ContainerDragDrop(source); });
}

// ---- Events.

void MRContainerPanel::wheelEvent(QWheelEvent* Event) {
    if (!FItems || FScrollBar->isHidden()) {
        Event->ignore();
        return;
    }
    // One step per 120 units of delta; a smaller delta gives 0 steps and is still accepted.
    // Example: 240 moves the top up two rows.
    const int steps = Event->angleDelta().y() / 120;
    if (steps != 0)
        GuardedAction(
            [&] { SetTopRow(std::clamp(FTopRow - steps, FScrollBar->minimum(), FScrollBar->maximum())); });
    Event->accept();
}

void MRContainerPanel::contextMenuEvent(QContextMenuEvent* Event) {
    if (!FPopupMenu) {
        Event->ignore();
        return;
    }
    // The menu's global position is kept for later use.
    FPopupAt = Event->globalPos();
    FPopupAtKnown = true;
    FPopupMenu->Popup(FPopupAt.x(), FPopupAt.y());
    Event->accept();
}

bool MRContainerPanel::event(QEvent* Event) {
    if (Event->type() == ContainerMessageType(WM_CONTAINERKEY)) {
        const auto* m = static_cast<TContainerMessage*>(Event);
        GuardedAction([&] { WMContainerKey(m->WParam, m->LParam); });
        return true;
    }
    if (Event->type() == ContainerMessageType(WM_REFRESHROWS)) {
        const auto* m = static_cast<TContainerMessage*>(Event);
        // Only a low word of 1 refreshes; other values are still taken, with nothing done.
        if ((m->WParam & 0xFFFFu) == 1)
            GuardedAction([&] { RefreshRows(); });
        return true;
    }
    // A shortcut the menu claims is consumed here, so the key press does not reach a cell.
    if (Event->type() == QEvent::ShortcutOverride && HandleShortcutOverride(*static_cast<QKeyEvent*>(Event)))
        return true;
    return MPanel::event(Event);
}
