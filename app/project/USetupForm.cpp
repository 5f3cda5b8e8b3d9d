/*
 * Shows and edits entry 1 of the project's C list: its needle areas, eight offset tables, two
 * racking correction tables of sixteen rows, the yarn carrier start positions, the stitch length
 * differences, five single values, and the pattern draft's place and size as read-only labels. The
 * constructor builds a fixed-size layout and fills every control from the entry while FFilling is
 * raised, so no change handler stores anything during a fill. Each cell or edit handler parses the
 * text, writes straight into the entry through Entry() and marks the list as changed and needing
 * autosave. Text that cannot be parsed is not stored; the stored values are shown again. The L/R,
 * offset and rack buttons only choose which part of the entry the grids show.
 */
#include "app/project/USetupForm.h"

#include "editors/CStringGrid_m.h"
#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "model/UunvC.h"
#include "model/UunvList.h"
#include "ui/ScrollSpdbtn_m.h"
#include "ui/UApplication.h"
#include "ui/label_m.h"
#include "ui/panel_m.h"

#include <QCloseEvent>
#include <QFont>

#include <limits>

namespace {

// The models whose needle areas may be shown on the right bed.
bool HasRightBedView(int Model) {
    // Only these four model numbers enable the L/R button in the constructor; with any other model
    // the needle grid stays on its left-bed view (index 0).
    return Model == 708 || Model == 710 || Model == 728 || Model == 748;
}

// A stored UV value indexes this table; FillRackGrids shows "G" for a value of 3 or more, and
// RackGridSetEditText maps the text back to its index.
const char* const UVTexts[] = {"G", "U1", "U2"};

// Negation is done in 64 bits, so the int32 minimum shows as L2147483648 instead of overflowing.
// Example: -12 gives "L12", 0 gives "R0", 5 gives "R5".
QString RackHV(std::int32_t HV) {
    return HV < 0 ? QStringLiteral("L%1").arg(-std::int64_t(HV)) : QStringLiteral("R%1").arg(HV);
}

} // namespace

// Empty text or a lone sign reads as 0, so clearing a cell stores 0. Example: " +42 " gives 42;
// "3000000000" converts but exceeds the int32 maximum, so it gives nullopt; "abc" gives nullopt.
std::optional<std::int32_t> TC_Form::GridNumber(const QString& Text) {
    const QString t = Text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return 0;
    // Longer text is refused before conversion; every int32 value fits in 11 characters with its
    // sign.
    if (t.size() > 12)
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(v);
}

// ============================================================================ Construction

TC_Form::TC_Form(TPrjContainer& Project)
    : MProjectChildForm(Project, wiC, "مخطط الإعداد", "Setup Scheme"), FList(Project.Program().C) {
    setObjectName(QStringLiteral("TC_Form"));
    // FSizing keeps resizeEvent from resizing again while the first geometry is set.
    FSizing = true;
    setGeometry(50, 50, FixedWidth, FixedHeight);
    setFixedSize(FixedWidth, FixedHeight);
    FSizing = false;
    BuildControls();
    FinishLoading();
    // With FFilling raised, the values written into the edits and cells during the first fill are
    // not stored back and do not mark the list as changed.
    FFilling = true;
    NeedleBtn->setEnabled(HasRightBedView(Project.Program().Machine.Model));
    RefreshControls();
    FFilling = false;
    FReady = true;
}

TC_Form::~TC_Form() = default;

// Every read and every write of the window goes through this reference, so an accepted cell or
// edit changes the project's entry at once.
MUnvC& TC_Form::Entry() const {
    return FList.GetC(1);
}

// Widths are given from column 0 in order; column 0 is always the fixed label column.
MCStringGrid* TC_Form::MakeGrid(QWidget* Parent, QRect Bounds, int Cols, int Rows, int FixedRows,
                                std::initializer_list<int> Widths) {
    auto* g = new MCStringGrid(Parent);
    g->setGeometry(Bounds);
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(11);
    g->setFont(f);
    g->SetColCount(Cols);
    g->SetRowCount(Rows);
    g->SetFixedRows(FixedRows);
    g->SetFixedCols(1);
    g->SetDefaultRowHeight(16);
    g->SetRangeSelect(true);
    // The grids show all their cells: no scroll bars.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int c = 0;
    for (int w : Widths)
        g->SetColWidths(c++, w);
    // Leaving a grid clears its range selection (On_GridExit).
    g->OnExit = Guarded([this](QObject* Sender) { On_GridExit(Sender); });
    return g;
}

// Field chooses the MUnvC member that the edit's value is written to on each change outside a
// fill.
MNumEdit* TC_Form::MakeValueEdit(QWidget* Parent, QRect Bounds, int Digits, std::int32_t MUnvC::*Field) {
    MNumEdit* e = MakeEdit(this, Parent, Bounds, false);
    e->SetNumOfDigit(Digits);
    e->OnChange = Guarded([this, e, Field](QObject*) {
        if (FFilling)
            return;
        UpdateDirty();
        Entry().*Field = e->Value();
    });
    return e;
}

// Right chooses StitchDiff2 (the right-hand edit) over StitchDiff1; Index is the array element,
// not the position on screen.
MNumEdit* TC_Form::MakeStitchEdit(QWidget* Parent, QRect Bounds, bool Right, int Index) {
    MNumEdit* e = MakeEdit(this, Parent, Bounds, false);
    e->SetNumOfDigit(2);
    e->OnChange = Guarded([this, e, Right, Index](QObject*) {
        if (FFilling)
            return;
        UpdateDirty();
        (Right ? Entry().StitchDiff2 : Entry().StitchDiff1)[std::size_t(Index)] = e->Value();
    });
    return e;
}

void TC_Form::BuildControls() {
    auto panel = [this](const char* Name, QRect Bounds) {
        auto* p = new MPanel(this, this);
        p->setObjectName(QLatin1String(Name));
        p->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
        // The panels only frame their controls: no caption in either language.
        p->M_Caption()->SetCaptions({QString(), QString()});
        p->SetCaption(QString());
        return p;
    };
    // The button's index runs from 0 to the caption count minus one and starts at 0 with the first
    // caption.
    auto captionButton = [this](QWidget* Parent, const char* Name, QRect Bounds,
                                const QStringList& Captions) {
        auto* b = new MScrollSpeedButton(this, Parent);
        b->setObjectName(QLatin1String(Name));
        b->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
        b->M_CaptionList().SetCaptionList(Captions);
        b->M_CaptionList().SetMaxIndex(int(Captions.size()) - 1);
        b->M_CaptionList().SetIndex(0);
        b->SetCaption(Captions.first());
        return b;
    };
    p1 = panel("p1", {8, 8, 124, 192});
    MakeLabel(this, p1, {6, 6, 80, 16}, "مناطق الإبر", "Needle areas");
    // Index 0 ("L") shows the stored areas; index 1 ("R") shows them shifted onto the right bed.
    NeedleBtn = captionButton(p1, "NeedleBtn", {92, 4, 24, 20}, {QStringLiteral("L"), QStringLiteral("R")});
    Needle_Grid = MakeGrid(p1, {6, 30, 110, 156}, 3, 9, 1, {23, 40, 40});
    Needle_Grid->setObjectName(QStringLiteral("Needle_Grid"));

    p2 = panel("p2", {140, 8, 124, 192});
    MakeLabel(this, p2, {6, 6, 80, 16}, "الإزاحات :", "Offsets :");
    OffsetBtn =
        captionButton(p2, "OffsetBtn", {92, 4, 24, 20},
                      {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                       QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    Offset_Grid = MakeGrid(p2, {6, 30, 110, 156}, 3, 9, 1, {23, 40, 40});
    Offset_Grid->setObjectName(QStringLiteral("Offset_Grid"));

    p7 = panel("p7", {272, 8, 437, 192});
    MakeLabel(this, p7, {6, 2, 100, 28}, "تصحيح\r\nالإزاحة", "Racking\r\ncorrection");
    RackBtn = captionButton(p7, "RackBtn", {110, 4, 24, 20}, {QStringLiteral("1"), QStringLiteral("2")});
    // Rack1_Grid shows table rows 0 to 7 and Rack2_Grid rows 8 to 15; the First argument passed to
    // RackGridSetEditText (0 or 8) keeps the edits in step.
    Rack1_Grid = MakeGrid(p7, {6, 30, 212, 156}, 6, 9, 1, {23, 40, 24, 40, 40, 40});
    Rack1_Grid->setObjectName(QStringLiteral("Rack1_Grid"));
    Rack2_Grid = MakeGrid(p7, {222, 30, 212, 156}, 6, 9, 1, {23, 40, 24, 40, 40, 40});
    Rack2_Grid->setObjectName(QStringLiteral("Rack2_Grid"));

    p3 = panel("p3", {8, 206, 701, 170});
    MakeLabel(this, p3, {6, 6, 200, 16}, "موضع بدء حاملات الخيوط", "Yarn carrier start position");
    // This grid has no fixed row: rows 0 to 7 show carriers 8 down to 1.
    YC_Grid = MakeGrid(p3, {6, 26, 430, 139}, 11, 8, 0, {21, 22, 21, 45, 45, 45, 45, 45, 45, 45, 45});
    YC_Grid->setObjectName(QStringLiteral("YC_Grid"));

    p4 = panel("p4", {8, 382, 420, 120});
    MakeLabel(this, p4, {6, 6, 200, 16}, "فرق طول الغرزة :", "Stitch length difference :");
    // Upper line H8, H6, H4, H2; lower line V7, V5, V3, V1.
    for (int k = 0; k < 8; ++k) {
        // Trace: k=0 gives i=7 and "H8", k=3 gives i=1 and "H2", k=4 gives i=6 and "V7", k=7 gives
        // i=0 and "V1"; an odd i is named H, an even i V.
        const int i = k < 4 ? 7 - 2 * k : 6 - 2 * (k - 4);
        const int left = 6 + (k % 4) * 102, top = k < 4 ? 34 : 74;
        const QString name =
            QStringLiteral("%1%2").arg(i % 2 == 0 ? QLatin1Char('V') : QLatin1Char('H')).arg(i + 1);
        auto* label = new MLabel(this, p4);
        label->SetBounds(left, top + 3, 22, 16);
        label->M_Caption()->SetCaptions({name, name});
        label->SetCaption(name);
        // L and R are indexed by i, so L[i] and R[i] edit element i of StitchDiff1 and StitchDiff2
        // wherever they stand on screen.
        L[std::size_t(i)] = MakeStitchEdit(p4, {left + 24, top, 28, 22}, false, i);
        auto* dash = new MLabel(this, p4);
        dash->SetBounds(left + 54, top + 3, 8, 16);
        dash->M_Caption()->SetCaptions({QStringLiteral("-"), QStringLiteral("-")});
        dash->SetCaption(QStringLiteral("-"));
        R[std::size_t(i)] = MakeStitchEdit(p4, {left + 62, top, 28, 22}, true, i);
    }

    p5 = panel("p5", {436, 382, 130, 120});
    struct TValue {
        const char* Name;
        std::int32_t MUnvC::*Field;
        int Digits;
        MNumEdit** Edit;
    };
    // Each row names its label text, the MUnvC field, the digit count of its edit and the member
    // pointer that receives the edit.
    const TValue values[] = {{"W-E", &MUnvC::WE, 1, &WE},
                             {"ST", &MUnvC::ST, 4, &ST},
                             {"LB", &MUnvC::LB, 4, &LB},
                             {"WA", &MUnvC::WA, 3, &WA},
                             {"TZ", &MUnvC::TZ, 3, &TZ}};
    int top = 4;
    for (const TValue& v : values) {
        MakeLabel(this, p5, {8, top + 3, 40, 16}, v.Name, v.Name);
        *v.Edit = MakeValueEdit(p5, {60, top, 56, 21}, v.Digits, v.Field);
        top += 23;
    }

    p6 = panel("p6", {574, 382, 135, 120});
    MakeLabel(this, p6, {8, 6, 120, 16}, "مسودة النقش:", "Pattern Draft:");
    LabelX1 = MakeLabel(this, p6, {8, 30, 120, 16}, "X", "X");
    LabelY1 = MakeLabel(this, p6, {8, 50, 120, 16}, "Y", "Y");
    LabelWidth = MakeLabel(this, p6, {8, 70, 120, 16}, "Width :", "Width :");
    LabelHeight = MakeLabel(this, p6, {8, 90, 120, 16}, "Height:", "Height:");

    // The column kinds and digits; the headers and row labels.
    Needle_Grid->ColumnKind = {0, 0, 0};
    Needle_Grid->ColumnDigits = {0, 4, 4};
    Needle_Grid->SetCells(1, 0, QStringLiteral("From"));
    Needle_Grid->SetCells(2, 0, QStringLiteral(" To"));
    Offset_Grid->ColumnKind = {0, 3, 4};
    Offset_Grid->ColumnDigits = {0, 3, 3};
    Offset_Grid->SetCells(1, 0, QStringLiteral("L"));
    Offset_Grid->SetCells(2, 0, QStringLiteral("R"));
    for (int r = 1; r <= 8; ++r) {
        Needle_Grid->SetCells(0, r, QString::number(r));
        // Offset rows count down: row r is labelled 9-r and, in FillOffsetGrid, shows element 8-r,
        // so row 1 holds element 7 under label 8.
        Offset_Grid->SetCells(0, r, QString::number(9 - r));
        Rack1_Grid->SetCells(0, r, QString::number(r));
        Rack2_Grid->SetCells(0, r, QString::number(r + 8));
    }
    YC_Grid->ColumnKind = {0, 5, 8, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int c = 3; c <= 10; ++c)
        YC_Grid->ColumnDigits[std::size_t(c)] = 4;
    for (int r = 0; r < 8; ++r)
        YC_Grid->SetCells(0, r, QString::number(8 - r));
    const char* const rackHeaders[] = {" HV", "UV", "KORR", "DEHN", "GESH"};
    for (MCStringGrid* g : {Rack1_Grid, Rack2_Grid}) {
        g->ColumnKind = {0, 6, 7, 4, 4, 0};
        g->ColumnDigits = {0, 2, 0, 3, 3, 4};
        for (int c = 1; c <= 5; ++c)
            g->SetCells(c, 0, QLatin1String(rackHeaders[c - 1]));
    }

    NeedleBtn->OnIndexChange = Guarded([this](QObject*) { NeedleBtnIndexChange(); });
    OffsetBtn->OnIndexChange = Guarded([this](QObject*) { FillOffsetGrid(); });
    RackBtn->OnIndexChange = Guarded([this](QObject*) { FillRackGrids(); });
    Needle_Grid->OnSetEditText =
        Guarded([this](QObject*, int C, int Row, const QString& V) { Needle_GridSetEditText(C, Row, V); });
    Offset_Grid->OnSetEditText =
        Guarded([this](QObject*, int C, int Row, const QString& V) { Offset_GridSetEditText(C, Row, V); });
    YC_Grid->OnSetEditText =
        Guarded([this](QObject*, int C, int Row, const QString& V) { YC_GridSetEditText(C, Row, V); });
    Rack1_Grid->OnSetEditText = Guarded([this](QObject*, int C, int Row, const QString& V) {
        RackGridSetEditText(Rack1_Grid, 0, C, Row, V);
    });
    Rack2_Grid->OnSetEditText = Guarded([this](QObject*, int C, int Row, const QString& V) {
        RackGridSetEditText(Rack2_Grid, 8, C, Row, V);
    });
}

// ============================================================================ Filling

void TC_Form::RefreshControls() {
    // The caller's FFilling is restored, not cleared, so a refresh called while the constructor is
    // already filling leaves the flag raised; each Fill method follows the same pattern.
    const bool filling = FFilling;
    FFilling = true;
    FillNeedleGrid();
    FillOffsetGrid();
    FillCarrierGrid();
    FillRackGrids();
    FillEdits();
    FFilling = filling;
}

void TC_Form::FillNeedleGrid() {
    const bool filling = FFilling;
    FFilling = true;
    const MUnvC& c = Entry();
    const bool right = NeedleBtn->M_CaptionList().Index() == 1;
    const MMachineInfo& m = Project().Program().Machine;
    // Computed in 64 bits before being added to each stored From and To. Were BedFactor() 1 and
    // Gauge 10, the offset would be 20, and an area stored as 5 to 30 would show as 25 to 50.
    const std::int64_t offset = std::int64_t(m.BedFactor() + 1) * m.Gauge;
    for (int r = 1; r <= 8; ++r) {
        const std::size_t k = std::size_t(r - 1);
        if (!right) {
            Needle_Grid->SetCells(1, r, QString::number(c.From[k]));
            Needle_Grid->SetCells(2, r, QString::number(c.To[k]));
        } else if (c.From[k] == 0) {
            Needle_Grid->SetCells(1, r, QStringLiteral("0"));
            Needle_Grid->SetCells(2, r, QStringLiteral("0"));
        } else {
            Needle_Grid->SetCells(1, r, QString::number(c.From[k] + offset));
            Needle_Grid->SetCells(2, r, QString::number(c.To[k] + offset));
        }
    }
    FFilling = filling;
}

void TC_Form::FillOffsetGrid() {
    const bool filling = FFilling;
    FFilling = true;
    // The offset button's index (0 to 7, captions 1 to 8) chooses the table.
    const MOffsetTable& t = Entry().OffsetTables[std::size_t(OffsetBtn->M_CaptionList().Index())];
    for (int r = 1; r <= 8; ++r) {
        const std::size_t k = std::size_t(8 - r);
        // Column L: a positive value with its plus sign; an unsigned 0 takes the column's minus.
        Offset_Grid->SetCells(1, r, t.L[k] > 0 ? QStringLiteral("+%1").arg(t.L[k]) : QString::number(t.L[k]));
        Offset_Grid->SetCells(2, r, QString::number(t.R[k]));
    }
    FFilling = filling;
}

void TC_Form::FillCarrierGrid() {
    const bool filling = FFilling;
    FFilling = true;
    const MUnvC& c = Entry();
    for (int r = 0; r < 8; ++r) {
        const MCarrierStart& s = c.CarrierStarts[std::size_t(7 - r)];
        // FT 1 shows as "I" and any other value as an empty cell; an FF of 0 also shows as an
        // empty cell.
        YC_Grid->SetCells(1, r, s.FT == 1 ? QStringLiteral("I") : QString());
        YC_Grid->SetCells(2, r, s.FF == 0 ? QString() : QString::number(s.FF));
        for (int i = 0; i < 8; ++i)
            YC_Grid->SetCells(3 + i, r, QString::number(s.Positions[std::size_t(i)]));
    }
    YC_Grid->SetEditingAllowed(false);
    FFilling = filling;
}

void TC_Form::FillRackGrids() {
    const bool filling = FFilling;
    FFilling = true;
    const MUnvC& c = Entry();
    // Rack button index 1 shows RackCorrection2 and index 0 shows RackCorrection1; both grids show
    // the same table.
    const auto& table = RackBtn->M_CaptionList().Index() == 1 ? c.RackCorrection2 : c.RackCorrection1;
    for (int half = 0; half < 2; ++half) {
        MCStringGrid* g = half == 0 ? Rack1_Grid : Rack2_Grid;
        for (int r = 1; r <= 8; ++r) {
            const MRackCorrection& e = table[std::size_t(r - 1 + half * 8)];
            g->SetCells(1, r, RackHV(e.HV));
            g->SetCells(2, r, QLatin1String(UVTexts[e.UV < 3 ? e.UV : 0]));
            g->SetCells(3, r, QString::number(e.KORR));
            g->SetCells(4, r, QString::number(e.DEHN));
            g->SetCells(5, r, QString::number(e.GESH));
        }
    }
    FFilling = filling;
}

void TC_Form::FillEdits() {
    const bool filling = FFilling;
    FFilling = true;
    const MUnvC& c = Entry();
    WE->SetValue(c.WE);
    ST->SetValue(c.ST);
    LB->SetValue(c.LB);
    WA->SetValue(c.WA);
    TZ->SetValue(c.TZ);
    for (std::size_t i = 0; i < 8; ++i) {
        L[i]->SetValue(c.StitchDiff1[i]);
        R[i]->SetValue(c.StitchDiff2[i]);
    }
    // The same text is set for both languages, so a language change does not replace the figures.
    auto show = [](MLabel* Label, const QString& Text) {
        Label->M_Caption()->SetCaptions({Text, Text});
        Label->SetCaption(Text);
    };
    show(LabelX1, QStringLiteral("X%1").arg(c.X1));
    show(LabelY1, QStringLiteral("Y%1").arg(c.Y1));
    show(LabelWidth, QStringLiteral("Width :%1").arg(c.Width));
    show(LabelHeight, QStringLiteral("Height:%1").arg(c.Height));
    FFilling = filling;
}

// ============================================================================ Storing

void TC_Form::UpdateDirty() {
    // Called just before each accepted value is written, and never for refused text.
    FList.Modified = true;
    FList.NeedsAutosave = true;
}

void TC_Form::NeedleBtnIndexChange() {
    // "R" shows the areas on the right bed and takes no keys.
    const int kind = NeedleBtn->M_CaptionList().Index() == 1 ? 1 : 0;
    Needle_Grid->ColumnKind[1] = Needle_Grid->ColumnKind[2] = std::uint8_t(kind);
    Needle_Grid->SetEditingAllowed(kind == 0);
    FillNeedleGrid();
}

void TC_Form::Needle_GridSetEditText(int ACol, int ARow, const QString& Value) {
    // Text typed in the right-bed view is ignored, so shifted numbers are never stored; the range
    // checks drop the header row and the label column.
    if (FFilling || NeedleBtn->M_CaptionList().Index() == 1 || ARow < 1 || ARow > 8 || ACol < 1 || ACol > 2)
        return;
    const std::optional<std::int32_t> v = GridNumber(Value);
    auto& field = (ACol == 1 ? Entry().From : Entry().To)[std::size_t(ARow - 1)];
    // Refused text puts only this cell back to its stored value; FFilling is raised around the
    // rewrite, as in every fill.
    if (!v) {
        // The cell shows the stored value again.
        FFilling = true;
        Needle_Grid->SetCells(ACol, ARow, QString::number(field));
        FFilling = false;
        return;
    }
    UpdateDirty();
    field = *v;
}

void TC_Form::Offset_GridSetEditText(int ACol, int ARow, const QString& Value) {
    if (FFilling || ARow < 1 || ARow > 8 || ACol < 1 || ACol > 2)
        return;
    MOffsetTable& t = Entry().OffsetTables[std::size_t(OffsetBtn->M_CaptionList().Index())];
    // Rows map in reverse, as in FillOffsetGrid: row 1 edits element 7 of the L or R column.
    auto& field = (ACol == 1 ? t.L : t.R)[std::size_t(8 - ARow)];
    const std::optional<std::int32_t> v = GridNumber(Value);
    if (!v) {
        // Refused text refills the whole offset grid from the entry.
        FillOffsetGrid();
        return;
    }
    UpdateDirty();
    field = *v;
}

void TC_Form::YC_GridSetEditText(int ACol, int ARow, const QString& Value) {
    if (FFilling || ARow < 0 || ARow > 7)
        return;
    MCarrierStart& s = Entry().CarrierStarts[std::size_t(7 - ARow)];
    if (ACol == 1) {
        UpdateDirty();
        // Only an exact "I" (after trimming, case-sensitive) sets FT; any other text clears it to
        // 0.
        s.FT = Value.trimmed() == QLatin1String("I") ? 1 : 0;
    } else if (ACol == 2) {
        const std::optional<std::int32_t> v = GridNumber(Value);
        // FF accepts 0 to 8; an empty cell stores 0, which shows as an empty cell again.
        if (!v || *v < 0 || *v > 8) {
            FillCarrierGrid();
            return;
        }
        UpdateDirty();
        s.FF = std::uint8_t(*v);
    }
}

void TC_Form::RackGridSetEditText(MCStringGrid* Grid, int First, int ACol, int ARow, const QString& Value) {
    if (FFilling || ARow < 1 || ARow > 8 || ACol < 1 || ACol > 5)
        return;
    MUnvC& c = Entry();
    // Edits go to the table the rack button shows; First (0 or 8) moves Rack2_Grid's rows to
    // entries 8 to 15.
    auto& table = RackBtn->M_CaptionList().Index() == 1 ? c.RackCorrection2 : c.RackCorrection1;
    MRackCorrection& e = table[std::size_t(ARow - 1 + First)];
    const QString t = Value.trimmed();
    std::optional<std::int32_t> v;
    if (ACol == 1) {
        // HV accepts an R or L prefix in either case, with L negating the number: "l12" stores
        // -12, "R5" stores 5, a bare "L" stores 0, and an unprefixed "-3" stores -3.
        const QChar side = t.isEmpty() ? QChar() : t.front().toUpper();
        if (side == QLatin1Char('R') || side == QLatin1Char('L')) {
            v = GridNumber(t.mid(1));
            if (v && side == QLatin1Char('L')) {
                // The int32 minimum has no positive counterpart, so its negation is refused
                // instead of overflowing.
                if (*v == std::numeric_limits<std::int32_t>::min())
                    v.reset();
                else
                    v = -*v;
            }
        } else {
            v = GridNumber(t);
        }
    } else if (ACol == 2) {
        // Text that matches none of G, U1 or U2 stores 0 ("G"); this column never refuses text.
        int uv = 0;
        for (int i = 0; i < 3; ++i)
            if (t == QLatin1String(UVTexts[i]))
                uv = i;
        v = uv;
    } else {
        v = GridNumber(t);
    }
    if (!v) {
        (void)Grid;
        // Refused text refills both rack grids from the chosen table.
        FillRackGrids();
        return;
    }
    UpdateDirty();
    switch (ACol) {
    case 1:
        e.HV = *v;
        break;
    case 2:
        e.UV = std::uint8_t(*v);
        break;
    case 3:
        e.KORR = *v;
        break;
    case 4:
        e.DEHN = *v;
        break;
    default:
        e.GESH = *v;
        break;
    }
}

void TC_Form::On_GridExit(QObject* Sender) {
    if (auto* g = qobject_cast<MCStringGrid*>(Sender))
        g->clearSelection();
}

// ============================================================================ Window

void TC_Form::resizeEvent(QResizeEvent* Event) {
    MProjectChildForm::resizeEvent(Event);
    // Any size other than the fixed one is put back; FSizing keeps the resize call from
    // re-entering this correction.
    if (!FSizing && size() != QSize(FixedWidth, FixedHeight)) {
        FSizing = true;
        resize(FixedWidth, FixedHeight);
        FSizing = false;
    }
}

void TC_Form::FramePlaced(QMdiSubWindow* Frame) {
    // Puts the frame at the same point as the window's first geometry in the constructor.
    PlaceFrame(Frame, QPoint(50, 50));
}

void TC_Form::closeEvent(QCloseEvent* Event) {
    // The container forgets the window before it closes, so IsChildOpen reports it closed and the
    // next press of its button creates a new window; this one deletes itself once the close is
    // accepted.
    Project().UnregisterChild(wiC);
    setAttribute(Qt::WA_DeleteOnClose);
    Event->accept();
}
