/*
 * Builds the editing rows of a module window's list. Each row is a panel of cells over a working
 * copy of one entry, which it shows, edits and stores into its container's list. One
 * application-wide focus tracker calls RowEnter, RowExit and CellEnter as the focus crosses rows,
 * and RowExit stores the copy through StoreRow, which answers a refused store once per user input.
 * Cells are tagged column * 100 + line; PlanCellMove uses the tags for arrow keys, and the
 * container gets them when a move or key leaves the row. A left press arms a drag that starts once
 * the pointer leaves its cell, and drops are offered to CellDragOver and CellDragDrop.
 */
#include "editors/MRBpanel.h"

#include <QLineEdit>

#include "editors/CamBox_m.h"
#include "editors/ColorBox_M.h"
#include "editors/MRDrag.h"
#include "editors/MoukikEdit_m.h"
#include "editors/MoukikMemo_m.h"
#include "editors/NumEdit_m.h"
#include "editors/RContainerPanel_m.h"
#include "imaging/Bitmap.h"
#include "imaging/ImageIO.h"
#include "model/UcstmExp.h"
#include "model/UunvKinds.h"
#include "platform/AppFolder.h"
#include "platform/ColorQt.h"
#include "ui/FlatBtn.h"
#include "ui/Image_m.h"
#include "ui/InputCount.h"
#include "ui/RowCell.h"
#include "ui/ScrollBitBtn_m.h"
#include "ui/ScrollFlatBtn_m.h"
#include "ui/Speedbutton_m.h"
#include "ui/UApplication.h"
#include "ui/label_m.h"

#include <QApplication>
#include <QBitmap>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

// ---- Fonts and pictures.

QFont RowFont(TRowFontFace Face, int PixelSize, bool Bold) {
    // Each face sets its own family list; the pixel size and weight below then apply to all three,
    // so rfCourier's size and weight are replaced too.
    QFont f;
    switch (Face) {
    case rfSans:
        // The families are tried in this order and the first installed one is used; the style hint
        // picks a sans face when none of them is installed.
        f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                       QStringLiteral("MS Sans Serif")});
        f.setStyleHint(QFont::SansSerif);
        break;
    case rfCourier:
        f = FlatButtonFont();
        break;
    case rfNarrow:
        f.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                       QStringLiteral("Arial Narrow")});
        f.setStyleHint(QFont::SansSerif);
        break;
    }
    f.setPixelSize(PixelSize);
    f.setBold(Bold);
    return f;
}

QFont RowStandardFont() {
    return RowFont(rfSans, 11, true);
}

QString BitmapPath(const QString& Name) {
    // The name is joined under the Bitmaps folder with a backslash and passed to AppFile.
    return AppFile(QStringLiteral("Bitmaps\\") + Name);
}

// A file that loads to a null image, or any exception on the way, gives an empty pixmap, so
// callers never see an error.
QPixmap LoadRowPicture(const QString& Name, bool Transparent, TColor TransparentColor) {
    try {
        TBitmap bitmap;
        TImageIO io;
        io.SetAttachedBitmap(&bitmap);
        io.LoadFromFile(BitmapPath(Name));
        QImage image = bitmap.ToQImage();
        if (image.isNull())
            return QPixmap();
        QPixmap pixmap = QPixmap::fromImage(image);
        // With Transparent, the mask is built from the pixels equal to TransparentColor, compared
        // in RGB32 whatever the file's own format.
        if (Transparent)
            pixmap.setMask(QBitmap::fromImage(
                image.convertToFormat(QImage::Format_RGB32).createMaskFromColor(toQRgb(TransparentColor))));
        return pixmap;
    } catch (...) {
        // A picture that cannot be read leaves the image empty, without a message.
        return QPixmap();
    }
}

// ---- Moving the focus.

TCellMove PlanCellMove(const std::vector<int>& Tags, int Tag, int DX, int DY, int SideColumns,
                       int ColumnSpan) {
    const int c = Tag / 100, l = Tag % 100;
    auto exists = [&](int t) { return std::find(Tags.begin(), Tags.end(), t) != Tags.end(); };
    // The first candidate (in component order) with the best key among those that pass Filter.
    auto best = [&](auto Filter, auto Better) {
        // Better is strict, so among equal keys the earliest tag in Tags is kept; -1 means no tag
        // passed Filter.
        int found = -1;
        for (int t : Tags)
            if (Filter(t) && (found < 0 || Better(t, found)))
                found = t;
        return found;
    };
    // Left or right finds the nearest column past c on line l, and wrapped the farthest one on the
    // other side. From 203 with DX 1 and tags 103, 303 and 503, found is 303; with nothing right
    // of column 2, wrapped would be 103.
    if (DX != 0 && DY == 0) {
        auto onLine = [&](auto Pred) { return [=](int t) { return t % 100 == l && Pred(t / 100); }; };
        int found, wrapped;
        if (DX > 0) {
            found = best(onLine([c](int col) { return col > c; }),
                         [](int a, int b) { return a / 100 < b / 100; });
            wrapped = best(onLine([c](int col) { return col < c; }),
                           [](int a, int b) { return a / 100 < b / 100; });
        } else {
            found = best(onLine([c](int col) { return col < c; }),
                         [](int a, int b) { return a / 100 > b / 100; });
            wrapped = best(onLine([c](int col) { return col > c; }),
                           [](int a, int b) { return a / 100 > b / 100; });
        }
        if (found >= 0)
            return {cmCell, found};
        // When nothing lies further along the line, a row with fewer than two side columns stays
        // put. Otherwise the neighbour row takes the focus, at the wrapped cell's tag, or at Tag
        // itself when there is no wrapped cell.
        if (SideColumns < 2)
            return {cmNone, Tag};
        return {DX > 0 ? cmRightNeighbour : cmLeftNeighbour, wrapped >= 0 ? wrapped : Tag};
    }
    if (DX == 0 && DY != 0) {
        if (ColumnSpan > 0 && !(DY < 0 && l == 0))
            for (int i = 0; i <= ColumnSpan; ++i) {
                const int t = (c + i) * 100 + l + DY;
                if (exists(t))
                    return {cmCell, t};
            }
        auto inColumn = [&](auto Pred) { return [=](int t) { return t / 100 == c && Pred(t % 100); }; };
        int found, wrapped;
        if (DY > 0) {
            found = best(inColumn([l](int line) { return line > l; }),
                         [](int a, int b) { return a % 100 < b % 100; });
            wrapped = best(inColumn([l](int line) { return line < l; }),
                           [](int a, int b) { return a % 100 < b % 100; });
        } else {
            found = best(inColumn([l](int line) { return line < l; }),
                         [](int a, int b) { return a % 100 > b % 100; });
            wrapped = best(inColumn([l](int line) { return line > l; }),
                           [](int a, int b) { return a % 100 > b % 100; });
        }
        // When nothing lies further in the column, the row above or below takes the focus, at the
        // wrapped cell (the farthest back in the column) or at Tag.
        if (found >= 0)
            return {cmCell, found};
        return {DY > 0 ? cmRowBelow : cmRowAbove, wrapped >= 0 ? wrapped : Tag};
    }
    // A diagonal or zero move changes nothing.
    return {cmNone, Tag};
}

TCellHint CounterKindHint() {
    // Each hint pair holds the Arabic text first and the English text second.
    return {QStringLiteral("D= عدد التكرار\n\rW= رقم سطر مفتاح الاختيار"),
            QStringLiteral("D=Repeat Count\n\rW=selector switch line number")};
}

TCellHint CounterValueHint() {
    return {QStringLiteral("قيمة العداد أو رقمه"), QStringLiteral("The value or the number of Counter")};
}

// Only character keys count. A letter matches as given, and a lower-case letter also matches its
// upper-case key, so 'd' takes both d and D; the first match runs and the key is taken.
bool RowLetterKey(std::uint32_t WParam, std::initializer_list<TRowLetter> Letters) {
    if (CellKeyClassOf(WParam) != kcChar)
        return false;
    const int key = CellKeyOf(WParam);
    for (const TRowLetter& l : Letters)
        if (key == l.Letter || (l.Letter >= 'a' && l.Letter <= 'z' && key == l.Letter - 'a' + 'A')) {
            l.Action();
            return true;
        }
    return false;
}

// The a or A key is always taken, but Fill runs only when it came from a cell in column 1 or above
// (tag 100 and up).
bool RowFillKey(std::uint32_t WParam, std::uint32_t LParam, const std::function<void(int Tag)>& Fill) {
    const int key = CellKeyOf(WParam);
    if (CellKeyClassOf(WParam) != kcChar || (key != 'a' && key != 'A'))
        return false;
    if (const int tag = CellTagOf(LParam); tag >= 100)
        Fill(tag);
    return true;
}

// Slots come in pairs, two lines per system: system s holds slots 2s and 2s + 1.
void SpreadOverSystems(int Slot, int Systems, const std::function<bool(int Slot)>& Holds,
                       const std::function<void(int Slot)>& Copy) {
    // For Slot 3 with 2 systems, line is 1. If Holds(1) and Holds(3) are both true, slots 0, 1, 2
    // and 3 are copied; otherwise only 1 and 3 are. With no systems, nothing is copied.
    const int line = Slot % 2;
    bool same = true;
    for (int s = 0; s < Systems; ++s)
        same = same && Holds(2 * s + line);
    for (int s = 0; s < Systems; ++s)
        for (int l = 0; l < 2; ++l)
            if (l == line || same)
                Copy(2 * s + l);
}

void SetCaptionColor(MScrollBitBtn* Button, TColor Color) {
    // Only the button text colour changes; the rest of the palette is kept.
    QPalette p = Button->palette();
    p.setColor(QPalette::ButtonText, toQColor(Color));
    Button->setPalette(p);
}

int WidgetTag(const QWidget* W) {
    // A widget that is not an MTag gets tag -1, which every lookup below treats as no cell.
    const auto* t = dynamic_cast<const MTag*>(W);
    return t ? t->Tag : -1;
}

// ---- Entering and leaving rows.

namespace {

// Counts the stores now running, nested through TStoreGuard. While it is above zero the focus
// tracker ignores every focus change, so boxes shown during a store are not taken for leaving a
// row.
int GStoring = 0;

// Raises GStoring for its scope and lowers it on every exit, including when a store throws.
class TStoreGuard {
public:
    TStoreGuard() { ++GStoring; }
    ~TStoreGuard() { --GStoring; }
    TStoreGuard(const TStoreGuard&) = delete;
    TStoreGuard& operator=(const TStoreGuard&) = delete;
};

// Finds the nearest row at or above W, searching no further than W's window; null when W is in no
// row.
MRBasePanel* RowOf(QWidget* W) {
    for (; W; W = W->parentWidget()) {
        if (auto* row = dynamic_cast<MRBasePanel*>(W))
            return row;
        if (W->isWindow())
            break;
    }
    return nullptr;
}

// The one tracker of the focus: a row is left when the old focus widget is in it and the new one is
// outside it in the same window; a move to no widget or into another window is not a leave.
class TRowFocusTracker : public QObject {
public:
    using QObject::QObject;
    // A change to no widget is ignored entirely, so a row stays entered while the application has
    // no focus.
    void Changed(QWidget* Old, QWidget* Now) {
        if (GStoring > 0 || !Now)
            return;
        // Leaving a row stores it, which may show boxes or rebuild rows; the guarded pointers let
        // each later step see whether the row or the new focus widget is gone.
        QPointer<QWidget> now(Now);
        QPointer<MRBasePanel> oldRow(RowOf(Old)), newRow(RowOf(Now));
        // The old row stores and repaints its selection before the new row is entered.
        if (oldRow && oldRow != newRow && Old->window() == Now->window()) {
            oldRow->RowExit();
            if (oldRow)
                oldRow->ShowSelected(oldRow->Selected());
        }
        // A row is entered only when the focus really changes rows, but every focus change inside
        // a row records the entered cell.
        if (newRow && now) {
            if (newRow != oldRow)
                newRow->RowEnter();
            newRow->CellEnter(now);
        }
        // A move between cells of one row only repaints, so the cells' focus colours follow the
        // focus.
        if (oldRow && oldRow == newRow)
            oldRow->ShowSelected(oldRow->Selected());
    }
};

void InstallFocusTracker() {
    // One tracker serves the whole application and is parented to qApp, so later rows find it set;
    // without an application there is nothing to connect to.
    static QPointer<TRowFocusTracker> tracker;
    if (tracker || !qApp)
        return;
    tracker = new TRowFocusTracker(qApp);
    // The slot checks the guarded pointer, so a tracker that is already deleted is never called.
    QObject::connect(qApp, &QApplication::focusChanged, tracker.data(),
                     Guarded([](QWidget* Old, QWidget* Now) {
                         if (tracker)
                             tracker->Changed(Old, Now);
                     }));
}

} // namespace

// ---- The row.

MRBasePanel::MRBasePanel(QObject* AOwner, QWidget* Parent) : MPanel(AOwner, Parent) {
    // Every row asks for the tracker; only the first call installs it.
    InstallFocusTracker();
    FixRowGeometry(this);
    if (MCaption* c = M_Caption()) {
        // The row's own caption is switched off and left blank; the cells carry all of the text.
        c->Enable = false;
        c->SetCaptions({QString(), QString()});
    }
    // Without auto fill, the Window colour set by ShowSelected would not be painted.
    setAutoFillBackground(true);
    setAcceptDrops(true);
    setFont(RowFont(rfSans, 11, false));
    // Sets FSelected and the unselected background from the start.
    ShowSelected(false);
}

// Delegates the common setup, then takes ownership of the working copy; FocusColor is kept for
// cells made later, such as the number cell.
MRBasePanel::MRBasePanel(QObject* AOwner, QWidget* Parent, std::unique_ptr<MUnvBase> Item, QSize Size,
                         TColor FocusColor)
    : MRBasePanel(AOwner, Parent) {
    WorkItem = std::move(Item);
    CellFocusColor = FocusColor;
    resize(Size);
}

MRBasePanel::~MRBasePanel() {
    // A row going away stores nothing; its cells go before the working copy they edit.
    Locked = true;
    DestroyComponents();
}

MRContainerPanel* MRBasePanel::Container() const {
    // Null when the row is not placed directly in a container panel.
    return qobject_cast<MRContainerPanel*>(parentWidget());
}

int MRBasePanel::WindowIndex() const {
    // Gives -1 without a working copy, so such a row never matches a container's kind.
    return WorkItem ? WindowIndexOfListKind(WorkItem->ListKind()) : -1;
}

void MRBasePanel::ShowSelected(bool Value) {
    // Only shows the state; SetSelected also writes it into the working copy and the list.
    FSelected = Value;
    if (SelectButton)
        SelectButton->setChecked(Value);
    QPalette p = palette();
    p.setColor(QPalette::Window, Value ? toQColor(SelectedColor) : SysQColor(clBtnFace));
    setPalette(p);
    // Only MNumEdit cells are recoloured. The focused one keeps its focus colour; the others take
    // the selection colour or their own.
    for (QObject* o : Components())
        if (auto* cell = qobject_cast<MNumEdit*>(o)) {
            if (cell->FocusShown())
                cell->SetColor(cell->FocusColor());
            else
                cell->SetColor(Value ? SelectedColor : cell->NonFocusColor());
        }
}

void MRBasePanel::SetSelected(bool Value) {
    // The copy and the list are written only on a change, but the row repaints in either case.
    if (Value != FSelected) {
        if (WorkItem)
            WorkItem->Marks.Selected = Value ? 1 : 0;
        if (MRContainerPanel* c = Container(); c && c->Items())
            c->Items()->SetSelected(EntryNumber, Value);
    }
    ShowSelected(Value);
}

bool MRBasePanel::ApplyEntry() {
    // A row of another kind never writes its copy into this list.
    const MRContainerPanel* c = Container();
    // Stores only when the container's window kind equals the row's; a row with no container or no
    // working copy stores nothing.
    if (!c || WindowIndex() < 0 || c->WindowIndex() != WindowIndex())
        return false;
    return StoreWorkItem();
}

void MRBasePanel::NewEntry(int Number) {
    // TLoading keeps the cell handlers from writing into the working copy while it is cleared.
    TLoading loading(*this);
    // EntryNumber 0 marks that nothing is stored yet. A later store with a nonzero
    // WorkItem->Number therefore takes the renumbering path from 0.
    EntryNumber = 0;
    if (WorkItem) {
        WorkItem->Clear();
        WorkItem->Number = Number;
    }
    ClearCells();
    // The number the new entry will be stored under shows in its cell.
    if (NumberCell && Number != 0)
        ShowCellValue(NumberCell, Number);
    ShowSelected(false);
}

// The base row leaves accept false, so DragOver refuses every drop and dropEvent ignores it.
void MRBasePanel::CellDragOver(QWidget*, const TDragSource&, int, int, TDragState, bool&) {}

void MRBasePanel::CellDragDrop(QWidget*, const TDragSource&, int, int) {}

void MRBasePanel::GetFieldHint(QWidget*, QString& Text) {
    Text = QStringLiteral("\n\r");
}

TRowDrop MRBasePanel::RowDrop(const TDragSource& Source) const {
    // The drop depends on both lists: the source list's kind, whether it is the row's own list,
    // and whether both share a Project, all decided by RowDropOf.
    const MRContainerPanel* own = Container();
    const MRContainerPanel* source = Source.Container;
    if (!own || !source)
        return rdNone;
    return RowDropOf(own->WindowIndex(), source->WindowIndex(), source == own,
                     source->Project == own->Project);
}

void MRBasePanel::ItemFieldHelp(int KindIndex, int First, int Count, QString& Text) const {
    // Without a container, the text is the line break, the @S@ mark and NO UContainer. A container
    // whose ItemHint returns false clears the text instead.
    QString help = QStringLiteral("NO UContainer");
    if (const MRContainerPanel* c = Container(); c && !c->ItemHint(KindIndex, First, Count, help)) {
        Text.clear();
        return;
    }
    Text = QStringLiteral("\n\r@S@") + help;
}

void MRBasePanel::LoadItem(const MUnvBase& Item) {
    TLoading loading(*this);
    // The item is copied into the working copy only when both have the same dynamic type; the
    // number and the cells are shown either way.
    if (const MUnvBase* work = WorkItem.get(); work && typeid(*work) == typeid(Item))
        WorkItem->Assign(Item);
    EntryNumber = Item.Number;
    if (NumberCell)
        ShowCellValue(NumberCell, Item.Number);
    ShowCells();
    // The selection comes from the working copy when there is one, and from the loaded item
    // otherwise.
    ShowSelected(WorkItem ? WorkItem->Marks.Selected != 0 : Item.Marks.Selected != 0);
}

void MRBasePanel::ShowCellValue(MNumEdit* Cell, int Value) {
    if (Cell)
        Cell->SetValue(ShownCellValue(Cell, Value));
}

int MRBasePanel::ShownCellValue(const MNumEdit* Cell, int Value) {
    // Clamps Value to what the cell's digits can show. Three digits give 0 .. 999, or -999 .. 999
    // when signed, so 1234 shows as 999. Digits outside 1 .. 9 are clamped first, which keeps top
    // within int.
    const int digits = std::clamp(Cell->NumOfDigit(), 1, 9);
    int top = 1;
    for (int i = 0; i < digits; ++i)
        top *= 10;
    --top;
    const int low = Cell->Signed() ? -top : 0;
    return std::clamp(Value, low, top);
}

int MRBasePanel::Magnitude(std::int32_t Value) {
    // The absolute value is taken in 64 bits, so INT32_MIN gives 2147483648 before the cap. Any
    // magnitude above 99999, such as that of -123456, gives 99999.
    return int(std::min<std::int64_t>(std::llabs(std::int64_t(Value)), 99999));
}

// ---- Storing.

bool MRBasePanel::StoringNow() {
    // True while any store runs in the application, including a store of another row.
    return GStoring > 0;
}

bool MRBasePanel::StoreRow() {
    // One click, one question: the window losing the front, the project's bar taking it and the
    // bar's button each store the row, and its refusal has been answered at the first.
    if (RefusedThisTurn())
        return false;
    // The guard covers the store and any box it raises, so focus moves caused by those boxes are
    // not taken as leaves.
    TStoreGuard guard;
    try {
        return ApplyEntry();
    } catch (const MException&) {
        // Refused by the row's store: shown by the caller, once for the whole click.
        NoteRefusal();
        throw;
    }
}

void MRBasePanel::NoteRefusal() {
    // Notes the user-input count at the moment of refusal and the row's shown content, which
    // RefusedThisTurn later compares.
    FRefusedTurn = UserInputCount();
    FRefusedCopy = RefusalCopy();
}

bool MRBasePanel::RefusedThisTurn() const {
    // Skips the store only when nothing has changed since the refusal: the same user input and the
    // same copy and cell texts. FRefusedTurn below zero means no refusal is noted, and a row
    // without a working copy is never skipped.
    return FRefusedTurn >= 0 && FRefusedTurn == UserInputCount() && WorkItem && RefusalCopy() == FRefusedCopy;
}

QString MRBasePanel::RefusalCopy() const {
    // The working copy and what the cells show (a cell changed since is not in the copy yet).
    QString copy = WorkItem ? WorkItem->ListingLine() : QString();
    // Every QLineEdit under the row, nested ones included, adds its text on its own line.
    for (const QLineEdit* cell : findChildren<QLineEdit*>())
        copy += QLatin1Char('\n') + cell->text();
    return copy;
}

bool MRBasePanel::Unstored() const {
    const MRContainerPanel* c = Container();
    // Only a row of the container's kind that has a working copy and a list can be unstored.
    if (!c || !c->Items() || !WorkItem || WindowIndex() < 0 || c->WindowIndex() != WindowIndex())
        return false;
    // A changed number counts as unstored without any comparison of content.
    if (WorkItem->Number != EntryNumber)
        return true;
    // Entry 0 has nothing stored, so a new entry always counts as unstored.
    const MUnvBase* stored = EntryNumber != 0 ? c->Items()->Lookup(EntryNumber) : nullptr;
    return !stored || !stored->Equals(*WorkItem);
}

// Writes the row's unstored state into List, which need not be the container's list. Returns false
// when the new number is already taken there or when List refuses the entry.
bool MRBasePanel::LayOver(MUnvList& List) const {
    if (!Unstored())
        return true;
    const int number = WorkItem->Number;
    try {
        if (number == EntryNumber) {
            // When the number is unchanged, the entry is added or replaced under it.
            List.AddOrReplace(*WorkItem);
            return true;
        }
        // Another entry under the new number would need the overwrite question.
        if (List.Contains(number))
            return false;
        // Moves the entry from EntryNumber to its new number; EntryNumber itself stays as it is,
        // since List may not be the container's.
        List.StoreRenumbered(EntryNumber, *WorkItem);
        return true;
    } catch (const MException&) {
        // The list checks before it writes: the entry stays as it is stored.
        return false;
    }
}

bool MRBasePanel::StoreWorkItem(bool Validated) {
    // A locked row, or one without a container, list or working copy, stores nothing and returns
    // false.
    MRContainerPanel* c = Container();
    if (Locked || !c || !c->Items() || !WorkItem)
        return false;
    TStoreGuard guard;
    MUnvList& list = *c->Items();
    // The scroll bar is enabled for the attempt and disabled again only on failure, so after a
    // refused store the list cannot scroll until a store succeeds.
    c->ScrollBar()->setEnabled(true);
    try {
        const int number = WorkItem->Number;
        // With the same number, the entry is written only when the stored one differs or none
        // exists.
        if (number == EntryNumber) {
            // An entry shown and left unchanged is not written again.
            const MUnvBase* stored = number != 0 ? list.Lookup(number) : nullptr;
            if (!stored || !stored->Equals(*WorkItem))
                list.AddOrReplace(*WorkItem);
        } else {
            // Validated picks the checked renumbering. Either way, EntryNumber follows the new
            // number only after the list has taken it, and then the rows are redrawn.
            Validated ? list.StoreRenumbered(EntryNumber, *WorkItem)
                      : list.StoreRenumberedUnvalidated(EntryNumber, *WorkItem);
            EntryNumber = number;
            c->RefreshRows();
        }
        // A successful store ends the container's new-item mode.
        c->NewItemMode = false;
        return true;
    } catch (const MException& e) {
        // On a refusal the focus is sent back to the number cell. Code 1002 is answered with
        // false, and every other exception goes on to the caller.
        c->ScrollBar()->setEnabled(false);
        RefocusAfterFailedStore();
        if (e.Code == 1002)
            return false;
        throw;
    }
}

void MRBasePanel::RefocusAfterFailedStore() {
    QPointer<MRBasePanel> self(this);
    // Runs from a zero timer, after the current focus change has finished; the guarded pointer
    // skips a row that was deleted meanwhile.
    QTimer::singleShot(0, this, Guarded([self] {
                           // Nothing is done when the row is hidden, its window is inactive, or
                           // the number cell already has the focus.
                           if (!self || !self->NumberCell || !self->isVisible() ||
                               !self->window()->isActiveWindow() || self->NumberCell->hasFocus())
                               return;
                           // The row the focus went to gives it back without storing.
                           QPointer<MRBasePanel> other(RowOf(QApplication::focusWidget()));
                           if (other == self)
                               other = nullptr;
                           // Locking the row that holds the focus makes its RowExit return without
                           // storing while the focus moves back.
                           if (other)
                               other->Locked = true;
                           self->NumberCell->setFocus(Qt::OtherFocusReason);
                           if (other)
                               other->Locked = false;
                           // self is checked again, because moving the focus runs the focus
                           // tracker.
                           if (self)
                               self->FEditing = true;
                       }));
}

// ---- Editing.

void MRBasePanel::RowEnter() {
    // Set on entering a row and kept until a store on leaving succeeds.
    FEditing = true;
}

void MRBasePanel::RowExit() {
    // A locked row is left without a store.
    if (Locked) {
        FEditing = false;
        return;
    }
    bool stored = false;
    {
        // The error boxes move the focus while the guard holds; they are not leaves. A refusal is
        // shown once for the click that leaves the row, however many stores the click runs.
        TStoreGuard guard;
        // stored becomes true only when StoreRow returns true; otherwise the row stays in editing
        // state.
        GuardedAction([&] { stored = StoreRow(); });
    }
    if (stored)
        FEditing = false;
}

void MRBasePanel::CellEnter(QWidget* Cell) {
    // Records the tag of the direct child cell that holds the focus; a focus on the row itself
    // leaves FocusedTag unchanged.
    QWidget* cell = CellOf(Cell);
    if (cell && cell != this)
        FocusedTag = WidgetTag(cell);
}

// Climbs from W to the row's direct child that contains it. Returns the row when W is the row, and
// null when W is outside it or the walk reaches a window first.
QWidget* MRBasePanel::CellOf(QWidget* W) const {
    for (; W; W = W->parentWidget()) {
        if (W == this)
            return const_cast<MRBasePanel*>(this);
        if (W->parentWidget() == this)
            return W;
        if (W->isWindow())
            break;
    }
    return nullptr;
}

// ---- Cells.

QWidget* MRBasePanel::FindCell(int Tag) const {
    // Finds only a direct, visible, focusable child with this tag; tag -1 never matches.
    for (QObject* o : Components()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->parentWidget() == this && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus &&
            WidgetTag(w) == Tag && Tag != -1)
            return w;
    }
    return nullptr;
}

bool MRBasePanel::FocusCell(int Tag) {
    QWidget* w = FindCell(Tag);
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

bool MRBasePanel::FocusNumberCell() {
    // A hidden number cell cannot take the focus, and the caller learns this from false.
    if (!NumberCell || !NumberCell->isVisibleTo(this))
        return false;
    NumberCell->setFocus(Qt::OtherFocusReason);
    return true;
}

int MRBasePanel::FocusedCellTag() const {
    // Gives -1 when the focus is outside the row or on the row itself.
    QWidget* cell = CellOf(QApplication::focusWidget());
    return cell && cell != this ? WidgetTag(cell) : -1;
}

std::vector<int> MRBasePanel::NavigationTags() const {
    // Uses the same filter as FindCell, in component order, which PlanCellMove keeps among equal
    // candidates.
    std::vector<int> tags;
    for (QObject* o : Components()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->parentWidget() == this && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus &&
            WidgetTag(w) != -1)
            tags.push_back(WidgetTag(w));
    }
    return tags;
}

void MRBasePanel::MoveCellFocus(int Tag, int DX, int DY) {
    // Cell moves stay inside the row. The other moves go to the container with this row's
    // PanelIndex, the tag to land on, and the direction.
    const TCellMove move = PlanCellMove(NavigationTags(), Tag, DX, DY, SideColumns, ColumnSpan);
    MRContainerPanel* c = Container();
    switch (move.Kind) {
    case cmCell:
        FocusCell(move.Tag);
        break;
    case cmRowBelow:
        if (c)
            c->FocusRowStep(PanelIndex, move.Tag, 1);
        break;
    case cmRowAbove:
        if (c)
            c->FocusRowStep(PanelIndex, move.Tag, -1);
        break;
    case cmRightNeighbour:
        if (c)
            c->FocusNeighbour(PanelIndex, move.Tag, 1);
        break;
    case cmLeftNeighbour:
        if (c)
            c->FocusNeighbour(PanelIndex, move.Tag, -1);
        break;
    case cmNone:
        break;
    }
}

void MRBasePanel::ClearCells() {
    // Every component that is an MRowCell clears itself, visible or not.
    for (QObject* o : Components())
        if (auto* cell = dynamic_cast<MRowCell*>(o))
            cell->ClearCell();
}

void MRBasePanel::SetCellsVisible(int FirstID, int LastID, bool Visible) {
    // Shows or hides the cells with IDs from FirstID to LastID, both ends included.
    for (QObject* o : Components()) {
        auto* cell = dynamic_cast<MRowCell*>(o);
        auto* w = qobject_cast<QWidget*>(o);
        if (cell && w && cell->ID() >= FirstID && cell->ID() <= LastID)
            w->setVisible(Visible);
    }
}

void MRBasePanel::SetCellEvents() {
    // Watches only direct children and the widgets inside them; widgets added to a cell later are
    // not watched.
    for (QObject* o : Components()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->parentWidget() == this)
            WatchCell(w);
    }
}

void MRBasePanel::WatchCell(QWidget* Cell) {
    // Installing the filter again changes nothing.
    Cell->installEventFilter(this);
    // Inner widgets get the filter too, so mouse events over any part of a cell reach eventFilter.
    for (QWidget* inner : Cell->findChildren<QWidget*>())
        inner->installEventFilter(this);
}

// ---- Selection, keys, drags.

void MRBasePanel::SelectButtonClick() {
    // The button is then set from Selected(), so it shows the row's state rather than its own
    // click toggle.
    GuardedAction([this] { ToggleSelected(); });
    if (SelectButton)
        SelectButton->setChecked(Selected());
}

void MRBasePanel::SelectButtonMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    // Only a Shift + left release inside the button, its edges included, selects upwards.
    if (Button != Qt::LeftButton || !(Shift & Qt::ShiftModifier) || !SelectButton)
        return;
    if (X < 0 || Y < 0 || X > SelectButton->width() || Y > SelectButton->height())
        return;
    // The target state is the opposite of the current one, which is what the click that follows
    // toggles this row to.
    if (MRContainerPanel* c = Container())
        GuardedAction([&] { c->SelectUpwards(PanelIndex, !Selected()); });
}

void MRBasePanel::CellMouseMove(QWidget* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                                QPoint Pos) {
    // Acts only while the left button is held and a press has armed the drag.
    if (!(Buttons & Qt::LeftButton) || !FDragArmed || !Sender)
        return;
    const bool ctrl = Shift & Qt::ControlModifier, alt = Shift & Qt::AltModifier;
    // Ctrl + Alt starts no drag.
    if (ctrl && alt)
        return;
    // A drag starts once the pointer leaves the cell it was pressed in; moves over the row itself
    // start it at once.
    const bool left = Sender == this || Pos.x() < 0 || Pos.y() < 0 || Pos.x() > Sender->width() ||
                      Pos.y() > Sender->height();
    if (!left)
        return;
    // Without Ctrl the whole row is dragged. With Ctrl a single cell is dragged, never the row
    // itself. Disarming first limits each press to one drag.
    if (!ctrl) {
        if (MRContainerPanel* c = Container()) {
            FDragArmed = false;
            // Window managers take Alt with a drag; Shift mirrors too.
            c->StartRowDrag(PanelIndex, alt || (Shift & Qt::ShiftModifier));
        }
    } else if (Sender != this) {
        FDragArmed = false;
        StartCellDrag(*Sender);
    }
}

void MRBasePanel::DeleteRowItem() {
    // The container deletes the entry under the stored number, not the number typed into the
    // number cell.
    if (MRContainerPanel* c = Container())
        c->DeleteItem(EntryNumber);
}

void MRBasePanel::CancelRowEdit() {
    MRContainerPanel* c = Container();
    if (!c)
        return;
    // A new entry is dropped; a stored one is reloaded from the list into this row's panel index,
    // which undoes the edits.
    if (c->NewItemMode)
        c->CancelNewItem();
    else
        c->LoadRowByNumber(EntryNumber, PanelIndex);
}

void MRBasePanel::ForwardRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    MRContainerPanel* c = Container();
    if (!c)
        return;
    // The key is sent to the container at once, with the cell's tag and this row's panel index
    // packed into the message.
    TContainerMessage message(WM_CONTAINERKEY, WParam, ContainerKeyLParam(CellTagOf(LParam), PanelIndex));
    QApplication::sendEvent(c, &message);
}

void MRBasePanel::WMRowKey(std::uint32_t WParam, std::uint32_t LParam) {
    GuardedAction([&] {
        // Escape and Return arrive as character keys. The arrows move between cells, and with Ctrl
        // only sideways; Ctrl + Delete deletes the entry. Every other key goes to the container.
        const int cls = CellKeyClassOf(WParam), key = CellKeyOf(WParam), tag = CellTagOf(LParam);
        switch (cls) {
        case kcChar:
            if (key == VK_ESCAPE)
                CancelRowEdit();
            else if (key == VK_RETURN)
                ForwardRowKey(WParam, LParam);
            return;
        case kcPlain:
            switch (key) {
            case VK_UP:
                MoveCellFocus(tag, 0, -1);
                return;
            case VK_DOWN:
                MoveCellFocus(tag, 0, 1);
                return;
            case VK_LEFT:
                MoveCellFocus(tag, -1, 0);
                return;
            case VK_RIGHT:
                MoveCellFocus(tag, 1, 0);
                return;
            default:
                ForwardRowKey(WParam, LParam);
                return;
            }
        case kcCtrl:
            if (key == VK_LEFT)
                MoveCellFocus(tag, -1, 0);
            else if (key == VK_RIGHT)
                MoveCellFocus(tag, 1, 0);
            else if (key == VK_DELETE)
                DeleteRowItem();
            else
                ForwardRowKey(WParam, LParam);
            return;
        case kcShift:
            // Shift + Up or Down toggles this row's selection, then forwards the same arrow as a
            // plain key.
            if (key == VK_UP || key == VK_DOWN) {
                ToggleSelected();
                ForwardRowKey(CellKeyWParam(key, kcPlain), LParam);
            } else {
                ForwardRowKey(WParam, LParam);
            }
            return;
        default:
            ForwardRowKey(WParam, LParam);
            return;
        }
    });
}

// ---- Events.

bool MRBasePanel::eventFilter(QObject* Watched, QEvent* Event) {
    // Events of objects that are not widgets pass through untouched.
    auto* w = qobject_cast<QWidget*>(Watched);
    if (!w)
        return false;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // Presses and releases only arm or disarm the drag; they still reach the widget as usual.
        ArmDrag(*static_cast<QMouseEvent*>(Event));
        break;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        ArmDrag(*e);
        // The range selection runs before the button's click toggles the row.
        if (SelectButton && Watched == SelectButton) {
            const QPoint p = e->position().toPoint();
            SelectButtonMouseUp(e->button(), e->modifiers(), p.x(), p.y());
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        QWidget* cell = CellOf(w);
        if (!cell)
            break;
        // The watched widget may be inside a cell, so the global position is mapped into the
        // cell's own coordinates, where leaving the cell is checked.
        const QPoint p = cell->mapFromGlobal(e->globalPosition().toPoint());
        const bool armed = FDragArmed;
        CellMouseMove(cell, e->buttons(), e->modifiers(), p);
        // A move that started a drag is swallowed; any other move goes on to the widget.
        if (armed && !FDragArmed)
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

void MRBasePanel::ArmDrag(const QMouseEvent& Event) {
    // A press of the left button arms one drag, its release disarms it.
    if (Event.button() == Qt::LeftButton)
        FDragArmed = Event.type() == QEvent::MouseButtonPress;
}

// Presses and moves on the row itself, outside any cell, feed the same drag logic as the cells do.
void MRBasePanel::mousePressEvent(QMouseEvent* Event) {
    ArmDrag(*Event);
    MPanel::mousePressEvent(Event);
}

void MRBasePanel::mouseMoveEvent(QMouseEvent* Event) {
    CellMouseMove(this, Event->buttons(), Event->modifiers(), Event->position().toPoint());
    MPanel::mouseMoveEvent(Event);
}

void MRBasePanel::mouseReleaseEvent(QMouseEvent* Event) {
    ArmDrag(*Event);
    MPanel::mouseReleaseEvent(Event);
}

QWidget* MRBasePanel::DropPoint(const QDropEvent& Event, QPoint& Local) const {
    const QPoint pos = Event.position().toPoint();
    // The target is the direct child cell under the point, or the row when there is none; Local is
    // in that widget's coordinates.
    QWidget* sender = CellOf(childAt(pos));
    if (!sender)
        sender = const_cast<MRBasePanel*>(this);
    Local = sender == this ? pos : sender->mapFrom(this, pos);
    return sender;
}

bool MRBasePanel::DragOver(QDropEvent* Event, TDragState State) {
    const TDragSource source = DragSourceOf(Event->mimeData());
    // A drag that carries no row source is refused before the row is asked.
    if (source.Empty())
        return false;
    QPoint local;
    QWidget* sender = DropPoint(*Event, local);
    bool accept = false;
    // CellDragOver decides through accept, which starts as false.
    GuardedAction([&] { CellDragOver(sender, source, local.x(), local.y(), State, accept); });
    return accept;
}

void MRBasePanel::dragEnterEvent(QDragEnterEvent* Event) {
    if (DragSourceOf(Event->mimeData()).Empty()) {
        Event->ignore();
        return;
    }
    // Entered with one of ours: the moves decide where a drop is taken.
    if (DragOver(Event, dsDragEnter)) {
        Event->acceptProposedAction();
    } else {
        Event->accept();
        Event->setDropAction(Qt::IgnoreAction);
    }
}

void MRBasePanel::dragMoveEvent(QDragMoveEvent* Event) {
    if (DragOver(Event, dsDragMove))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void MRBasePanel::dragLeaveEvent(QDragLeaveEvent* Event) {
    // Tells CellDragOver that the drag left, with an empty source at 0,0; its answer is not used.
    const TDragSource source;
    bool accept = false;
    GuardedAction([&] { CellDragOver(this, source, 0, 0, dsDragLeave, accept); });
    MPanel::dragLeaveEvent(Event);
}

void MRBasePanel::dropEvent(QDropEvent* Event) {
    const TDragSource source = DragSourceOf(Event->mimeData());
    // The drop is checked again as a move at the drop point, so only a place the moves accept can
    // take it.
    if (source.Empty() || !DragOver(Event, dsDragMove)) {
        Event->ignore();
        return;
    }
    QPoint local;
    QWidget* sender = DropPoint(*Event, local);
    Event->acceptProposedAction();
    GuardedAction([&] { CellDragDrop(sender, source, local.x(), local.y()); });
}

// ---- Factories.

void MRBasePanel::PlaceCell(QWidget* Cell, int Tag, QRect Bounds) {
    // Places, tags (when the cell is an MTag), watches and shows each cell. Labels, images,
    // buttons and panels get tag -1, so they are never navigation targets.
    Cell->setGeometry(Bounds);
    if (auto* t = dynamic_cast<MTag*>(Cell))
        t->Tag = Tag;
    WatchCell(Cell);
    Cell->show();
}

MLabel* MRBasePanel::MakeLabel(QRect Bounds, const QString& Caption, const QFont& Font) {
    auto* l = new MLabel(this, this);
    FixRowGeometry(l);
    l->SetArabic(false);
    l->setFont(Font);
    // With a translucent background, the row's background shows through the label.
    l->setAttribute(Qt::WA_TranslucentBackground);
    // A row's label reads the same in both languages.
    if (MCaption* c = l->M_Caption())
        c->SetCaptions({Caption, Caption});
    l->SetCaption(Caption);
    PlaceCell(l, -1, Bounds);
    return l;
}

MImage* MRBasePanel::MakeImage(const QString& FileName, QRect Bounds, bool Transparent,
                               TColor TransparentColor) {
    auto* image = new MImage(this, this);
    FixRowGeometry(image);
    // A picture that fails to load leaves the image empty.
    image->SetPicture(LoadRowPicture(FileName, Transparent, TransparentColor));
    PlaceCell(image, -1, Bounds);
    return image;
}

MSpeedButton* MRBasePanel::MakeSpeedButton(QRect Bounds, int GroupIndex, const QString& Caption,
                                           TNotifyEvent OnClick, TMouseUpEvent OnMouseUp) {
    auto* b = new MSpeedButton(this, this);
    FixRowGeometry(b);
    if (MCaption* c = b->M_Caption()) {
        c->SetCaptions({Caption, Caption});
        c->Enable = false;
    }
    b->setText(Caption);
    b->setFont(RowStandardFont());
    // With no focus, the button is skipped by the arrow keys and is never a row's focused cell.
    b->setFocusPolicy(Qt::NoFocus);
    // A group of one button that may be released again: a toggle.
    b->setCheckable(GroupIndex != 0);
    // GroupIndex is only kept as a property; whether the button is checkable depends only on it
    // being nonzero.
    b->setProperty("GroupIndex", GroupIndex);
    // The click handler receives the button and runs under GuardedAction.
    if (OnClick)
        connect(b, &QAbstractButton::clicked, this, [b, OnClick] { GuardedAction([&] { OnClick(b); }); });
    PlaceCell(b, -1, Bounds);
    if (OnMouseUp) {
        // The handler runs from the release, before the click.
        struct TRelay : QObject {
            TMouseUpEvent Handler;
            bool eventFilter(QObject* W, QEvent* E) override {
                if (E->type() == QEvent::MouseButtonRelease) {
                    auto* e = static_cast<QMouseEvent*>(E);
                    const QPoint p = e->position().toPoint();
                    GuardedAction([&] { Handler(W, e->button(), e->modifiers(), p.x(), p.y()); });
                }
                return false;
            }
        };
        // The relay is a child of the button, so it goes with it. A filter installed later runs
        // first, so the relay sees the release before the row's filter added by PlaceCell.
        auto* r = new TRelay;
        r->setParent(b);
        r->Handler = std::move(OnMouseUp);
        b->installEventFilter(r);
    }
    return b;
}

MSpeedButton* MRBasePanel::MakeSelectButton(QRect Bounds, const QString& Caption) {
    // Group index 10 makes the button checkable. Its click toggles the row, and the button is then
    // set from Selected().
    SelectButton = MakeSpeedButton(
        Bounds, 10, Caption, [this](QObject*) { SelectButtonClick(); }, nullptr);
    // The row sees the release first: a Shift release selects upwards before the click toggles.
    SelectButton->installEventFilter(this);
    return SelectButton;
}

MPanel* MRBasePanel::MakePanel(QRect Bounds, const QString& Caption, TNotifyEvent OnClick) {
    auto* p = new MPanel(this, this);
    FixRowGeometry(p);
    if (MCaption* c = p->M_Caption())
        c->Enable = false;
    p->setFont(RowStandardFont());
    p->SetOwnerCaption(Caption);
    // The panel has no click of its own, so a left release anywhere on it counts as one.
    if (OnClick) {
        struct TClick : QObject {
            TNotifyEvent Handler;
            bool eventFilter(QObject* W, QEvent* E) override {
                if (E->type() == QEvent::MouseButtonRelease &&
                    static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton)
                    GuardedAction([&] { Handler(W); });
                return false;
            }
        };
        auto* c = new TClick;
        c->setParent(p);
        c->Handler = std::move(OnClick);
        p->installEventFilter(c);
    }
    PlaceCell(p, -1, Bounds);
    return p;
}

namespace {
// A cell's handler run under the guard of the row's actions; none for none.
TNotifyEvent GuardedCell(TNotifyEvent Handler) {
    // An empty handler stays empty, so the cell gets nothing rather than a wrapper.
    if (!Handler)
        return nullptr;
    return [Handler = std::move(Handler)](QObject* Sender) { GuardedAction([&] { Handler(Sender); }); };
}

TColor ColorOr(TColor Value, TColor Default) {
    // Colour 0 means unset and picks Default.
    return Value == 0 ? Default : Value;
}

// The cell shows its hint in both languages; nothing for an empty one.
template <class C>
void SetCellHint(C* Cell, const TCellHint& Hint) {
    // Sets the hints with the Arabic text first and the English text second, then shows them.
    if (Hint.Empty())
        return;
    Cell->M_Hint().SetHints({Hint.Arabic, Hint.English});
    Cell->M_Hint().ApplyHint(true);
    Cell->SetShowHint(true);
}

// Caption indexes 0 .. Captions - 1, from 0.
void SetCaptionRange(MCaptionList& List, int Captions) {
    // Captions 0 and 1 both give the single index 0.
    List.Enable = true;
    List.SetMinIndex(0);
    List.SetMaxIndex(std::max(0, Captions - 1));
    List.SetIndex(0);
}
} // namespace

template <class C>
C* MRBasePanel::MakeTextCell(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                             TColor NonFocusColor, TColor FocusColor, const TCellHint& Hint) {
    // Text cells take strong focus, so they count as navigation targets when visible and tagged;
    // colours passed as 0 fall back to the defaults.
    auto* c = new C(this, this);
    FixRowGeometry(c);
    c->SetID(ID);
    c->SetEnhanced(true);
    c->SetNumOfDigit(Digits);
    c->SetNonFocusColor(ColorOr(NonFocusColor, 0xFFFFFF));
    c->SetFocusColor(ColorOr(FocusColor, 0xFFFFD0));
    c->setFocusPolicy(Qt::StrongFocus);
    c->OnChange = GuardedCell(std::move(OnChange));
    SetCellHint(c, Hint);
    PlaceCell(c, Tag, Bounds);
    return c;
}

MNumEdit* MRBasePanel::MakeNumEdit(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                                   TColor NonFocusColor, TColor FocusColor, const TCellHint& Hint) {
    auto* e =
        MakeTextCell<MNumEdit>(ID, Tag, Bounds, Digits, std::move(OnChange), NonFocusColor, FocusColor, Hint);
    e->SetArabic(false);
    return e;
}

MNumEdit* MRBasePanel::MakeNumberCell(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                                      const TCellHint& Hint) {
    // Unless loading, the number cell writes its value into WorkItem->Number, then runs the
    // caller's handler. StoreWorkItem treats that changed number as a renumbering.
    NumberCell = MakeNumEdit(
        ID, Tag, Bounds, Digits,
        [this, OnChange = std::move(OnChange)](QObject* Sender) {
            if (!Loading() && WorkItem)
                WorkItem->Number = NumberCell->Value();
            if (OnChange)
                OnChange(Sender);
        },
        0xFFFFFF, CellFocusColor, Hint);
    return NumberCell;
}

MNumEdit* MRBasePanel::MakeSignedNumEdit(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                                         TColor NonFocusColor, TColor FocusColor, bool Courier,
                                         const TCellHint& Hint) {
    MNumEdit* e = MakeNumEdit(ID, Tag, Bounds, Digits, std::move(OnChange), NonFocusColor, FocusColor, Hint);
    // Signed widens the shown range to negative values, as ShownCellValue computes.
    e->SetSigned(true);
    if (Courier)
        e->setFont(RowFont(rfCourier, 11, false));
    return e;
}

MMoukikEdit* MRBasePanel::MakeMoukikEdit(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                                         TColor NonFocusColor, TColor FocusColor, const TCellHint& Hint) {
    auto* e = MakeTextCell<MMoukikEdit>(ID, Tag, Bounds, Digits, std::move(OnChange), NonFocusColor,
                                        FocusColor, Hint);
    e->SetArabic(false);
    return e;
}

MMoukikMemo* MRBasePanel::MakeMoukikMemo(int ID, int Tag, QRect Bounds, int Digits, TNotifyEvent OnChange,
                                         TColor NonFocusColor, TColor FocusColor, const TCellHint& Hint) {
    return MakeTextCell<MMoukikMemo>(ID, Tag, Bounds, Digits, std::move(OnChange), NonFocusColor, FocusColor,
                                     Hint);
}

MScrollBitBtn* MRBasePanel::MakeScrollBitBtn(int ID, int Tag, QRect Bounds, int Captions,
                                             TNotifyEvent OnIndexChange, const TCellHint& Hint) {
    auto* b = new MScrollBitBtn(this, this);
    FixRowGeometry(b);
    b->SetID(ID);
    b->Enhanced = true;
    b->setFont(RowStandardFont());
    b->setFocusPolicy(Qt::StrongFocus);
    SetCaptionRange(b->M_CaptionList(), Captions);
    b->OnIndexChange = GuardedCell(std::move(OnIndexChange));
    SetCellHint(b, Hint);
    PlaceCell(b, Tag, Bounds);
    return b;
}

MScrollBitBtn* MRBasePanel::MakeSignButton(int ID, int Tag, QRect Bounds, TNotifyEvent OnIndexChange,
                                           const TCellHint& Hint) {
    // Two captions: + at index 0 and - at index 1.
    MScrollBitBtn* b = MakeScrollBitBtn(ID, Tag, Bounds, 2, std::move(OnIndexChange), Hint);
    b->setFont(RowFont(rfCourier, 13, true));
    SetCaptionColor(b, 0xB00000);
    b->M_CaptionList().SetCaptionList({QStringLiteral("+"), QStringLiteral("-")});
    b->M_CaptionList().ApplyCaption(true);
    return b;
}

MScrollBitBtn* MRBasePanel::MakeDWButton(int ID, int Tag, QRect Bounds, TNotifyEvent OnIndexChange,
                                         const TCellHint& Hint) {
    MScrollBitBtn* b = MakeScrollBitBtn(ID, Tag, Bounds, 2, std::move(OnIndexChange), Hint);
    // D is index 0 and W is index 1.
    b->M_CaptionList().SetCaptionList({QStringLiteral("D"), QStringLiteral("W")});
    b->M_CaptionList().ApplyCaption(true);
    return b;
}

void MRBasePanel::MakeCounterCells(int ID, int Tag, QRect KindBounds, QRect ValueBounds, int Digits,
                                   std::function<MCounter&()> Counter, std::function<void()> OnKindChange,
                                   MScrollBitBtn*& KindCell, MNumEdit*& ValueCell) {
    // The kind cell starts without a handler and gets one below, because the handler needs the
    // cell itself.
    MScrollBitBtn* kind = MakeDWButton(ID, Tag, KindBounds, nullptr, CounterKindHint());
    // Index 0 (D) stores kind 1 and index 1 (W) stores kind 2. The counter is fetched anew on each
    // change, and OnKindChange runs first, even while loading.
    kind->OnIndexChange = GuardedCell([this, kind, Counter, OnKindChange](QObject*) {
        if (OnKindChange)
            OnKindChange();
        if (!Loading())
            Counter().Kind = std::uint8_t(kind->M_CaptionList().Index() + 1);
    });
    // The value cell takes the next ID and tag + 100, which is the same line one column to the
    // right.
    MNumEdit* value = MakeNumEdit(
        ID + 1, Tag + 100, ValueBounds, Digits,
        [this, Counter](QObject* Sender) {
            if (!Loading())
                Counter().Value = static_cast<MNumEdit*>(Sender)->Value();
        },
        0xFFFFFF, CellFocusColor, CounterValueHint());
    KindCell = kind;
    ValueCell = value;
}

void MRBasePanel::SetCounterKind(MScrollBitBtn* KindCell, int State, MCounter& Counter) {
    // Unless loading, the counter takes the index the caption list reports after the set, plus
    // one.
    KindCell->M_CaptionList().SetIndex(State);
    if (!Loading())
        Counter.Kind = std::uint8_t(KindCell->M_CaptionList().Index() + 1);
}

MScrollFlatBtn* MRBasePanel::MakeFlatButton(int ID, int Tag, QRect Bounds, int Captions, bool Flat,
                                            bool BorderWhenFlat, TColor NonFocusColor, TColor FocusColor,
                                            TNotifyEvent OnClick, TNotifyEvent OnIndexChange,
                                            const TCellHint& Hint) {
    auto* b = new MScrollFlatBtn(this, this);
    FixRowGeometry(b);
    b->SetID(ID);
    b->SetEnhanced(true);
    b->SetTabStop(true);
    b->SetFont(RowFont(rfSans, 11, false));
    b->SetFontColor(clWindowText);
    SetCaptionRange(b->M_CaptionList(), Captions);
    b->SetNoFlicker(true);
    b->SetDownWhenSelected(false);
    b->SetClearWhenSelected(false);
    b->SetSelected(false);
    // Colours passed as 0 fall back to the button face and a default focus colour.
    b->SetColor(ColorOr(NonFocusColor, clBtnFace));
    b->SetNonFocusedColor(ColorOr(NonFocusColor, clBtnFace));
    b->SetFocusedColor(ColorOr(FocusColor, 0xDFDFDF));
    b->SetFlat(Flat);
    b->SetBorderWhenFlat(BorderWhenFlat);
    b->OnClick = GuardedCell(std::move(OnClick));
    b->OnIndexChange = GuardedCell(std::move(OnIndexChange));
    SetCellHint(b, Hint);
    PlaceCell(b, Tag, Bounds);
    return b;
}

MColorBox* MRBasePanel::MakeColorBox(int ID, int Tag, QRect Bounds, const TColorBoxLayout& Layout,
                                     const MPalette* Palette, MPopupPalette* Popup, TNotifyEvent OnChange,
                                     TColor NonFocusColor, TColor FocusColor, const TCellHint& Hint) {
    auto* box = new MColorBox(this, this);
    FixRowGeometry(box);
    box->SetID(ID);
    box->SetEnhanced(true);
    // The layout's fields are copied onto the box one by one.
    box->SetNumColumns(Layout.Columns);
    box->SetNumRows(Layout.Rows);
    box->SetMaxNumColumns(Layout.MaxColumns);
    box->SetMaxColorCount(Layout.MaxColorCount);
    box->SetFull(Layout.Full);
    box->SetLeftMargin(Layout.LeftMargin);
    box->SetTopMargin(Layout.TopMargin);
    box->SetSpace(Layout.Space);
    box->SetFocusedRect(Layout.FocusedRect);
    box->SetColorBorder(true);
    box->SetWarpColor(true);
    box->SetPalette(Palette);
    box->SetPopupPalette(Popup);
    box->SetNonFocusedColor(ColorOr(NonFocusColor, 0xFFFFFF));
    box->SetColor(ColorOr(NonFocusColor, 0xFFFFFF));
    box->SetFocusedColor(ColorOr(FocusColor, 0xFFFFD0));
    box->setFocusPolicy(Qt::StrongFocus);
    box->OnChange = GuardedCell(std::move(OnChange));
    SetCellHint(box, Hint);
    PlaceCell(box, Tag, Bounds);
    return box;
}

MCamBox* MRBasePanel::MakeCamBox(int ID, int Tag, QRect Bounds, TNotifyEvent OnChange, TNotifyEvent OnPopup,
                                 MCamPopupMenu* Menu1, MCamPopupMenu* Menu2, TColor NonFocusColor,
                                 TColor FocusColor, const TCellHint& Hint) {
    auto* cam = new MCamBox(this, this);
    FixRowGeometry(cam);
    cam->SetID(ID);
    cam->SetEnhanced(true);
    cam->SetCaption(QString());
    cam->SetCamPopupMenu1(Menu1);
    cam->SetCamPopupMenu2(Menu2);
    cam->SetNonFocusedColor(ColorOr(NonFocusColor, 0xFFFFFF));
    cam->SetColor(ColorOr(NonFocusColor, 0xFFFFFF));
    cam->SetFocusedColor(ColorOr(FocusColor, 0xFFFFD0));
    cam->SetFont(RowFont(rfCourier, 11, false));
    cam->setFocusPolicy(Qt::StrongFocus);
    {
        // The first value is set while loading and before any handler is attached, so it reaches
        // no handler of the row.
        TLoading loading(*this);
        cam->SetValue(0);
    }
    // The change and popup handlers both run under GuardedAction.
    cam->OnChange = GuardedCell(std::move(OnChange));
    cam->OnPopup = GuardedCell(std::move(OnPopup));
    SetCellHint(cam, Hint);
    PlaceCell(cam, Tag, Bounds);
    return cam;
}
