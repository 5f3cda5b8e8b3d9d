/*
 * Provides the pieces shared by the export and fixed-program windows (the offset row, two-language
 * choice lists, structure names) and the fixed-program picker. When shown, the picker reads the
 * board's selection and stores its bounds as 1-based X and Y, with Y counted from the bottom row.
 * It previews the selected cells and gathers distinct palette indices into the colour boxes. The
 * coordinate getters lift values below 1 to 1. btnOKClick orders the coordinate pairs and checks
 * the colour count and Y before accepting. Execute succeeds only when the dialog is accepted and a
 * fixed program name can be built from the structure, the machine and the colour count.
 */
#include "app/importexport/UFormFixedProg.h"

#include "app/board/LBoardFr.h"
#include "app/library/UExportEntry.h"
#include "app/library/ULibFiles.h"
#include "app/project/UPrjContainer.h"
#include "editors/ColorBox_M.h"
#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "editors/PopPalette_m.h"
#include "ui/Image_m.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/combobox_m.h"
#include "ui/groupbox_m.h"
#include "ui/label_m.h"
#include "ui/panel_m.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {
// What a missing colour of a selection with fewer than two colours becomes.
constexpr int FallbackColor = 15;
// The offset row shown before the user picks one; it lies within the 1 to 8 that the edit holds.
constexpr int DefaultOffsetRow = 8;

// The selected cells as a picture for the preview, scaled to fit Box without smoothing (a small
// selection by a whole factor, so that its cells stay square).
QPixmap PreviewOf(const TBitmap& Raster, const TBoardRect& C, QSize Box) {
    // One image pixel per selected cell; callers clip C to the raster first, as FillFromSelection
    // does.
    QImage image(C.Width(), C.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each raster row holds three bytes per cell, so cell x starts at byte 3*x of its scan
            // line.
            const TColor c = CellColorOf(Raster.ScanLine(C.Top + y) + 3 * (C.Left + x));
            // Red is taken from the low byte of TColor, green from the next and blue from the
            // third.
            image.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
    // A selection larger than the box in either direction shrinks to fit, keeping its aspect
    // ratio.
    if (image.width() > Box.width() || image.height() > Box.height()) {
        image = image.scaled(Box, Qt::KeepAspectRatio, Qt::FastTransformation);
    } else {
        // Otherwise it grows by the largest whole factor that fits both sides. For example, a 20
        // by 10 selection in a 190 by 118 box gets min(9, 11) = 9 and becomes 180 by 90.
        const int factor = std::min(Box.width() / image.width(), Box.height() / image.height());
        image = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return QPixmap::fromImage(image);
}

} // namespace

// ---- Shared pieces.

int MOffsetRow::Offset() const {
    // There is no offset unless the box exists and is checked; a row outside 1 to 8, such as 9,
    // also gives 0.
    if (!Check || !Check->isChecked())
        return 0;
    const int v = Row->Value();
    return v >= 1 && v <= 8 ? v : 0;
}

MOffsetRow MakeOffsetRow(QObject* Owner, QWidget* Parent, QPoint At) {
    MOffsetRow r;
    r.Check = MakeCheck(Owner, Parent, QRect(At.x(), At.y(), 100, 20), "استخدام الإزاحة", "Use Offset");
    r.Check->setObjectName(QStringLiteral("chkAllOffset"));
    r.Row = MakeEdit(Owner, Parent, QRect(At.x() + 106, At.y(), 30, 21), false);
    r.Row->setObjectName(QStringLiteral("MNumAllOffset"));
    r.Row->SetNumOfDigit(1);
    r.Row->SetValue(DefaultOffsetRow);
    // Disabled until Use Offset is checked; the toggled connection below keeps the two in step.
    r.Row->setEnabled(false);
    MNumEdit* row = r.Row;
    // An offset row of the setup scheme, 1 to 8.
    HoldWholeNumber(row, 1, 8);
    QObject::connect(r.Check, &QCheckBox::toggled, row, [row](bool On) { row->setEnabled(On); });
    return r;
}

MComboBox* MakeChoiceList(QObject* Owner, QWidget* Parent, QRect Bounds, const QStringList& Arabic,
                          const QStringList& English) {
    auto* c = new MComboBox(Owner, Parent);
    c->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
    c->setEditable(false);
    // The items start in English. Both lists are stored as properties so that ShowChoiceLanguage
    // can swap the texts later.
    c->addItems(English);
    c->setProperty("itemsArabic", Arabic);
    c->setProperty("itemsEnglish", English);
    c->SetArabic(false);
    return c;
}

void ShowChoiceLanguage(MComboBox* List, bool Arabic) {
    const QStringList items = List->property(Arabic ? "itemsArabic" : "itemsEnglish").toStringList();
    const int chosen = List->currentIndex();
    // The blocker hides the index changes that clear and refill would emit. The choice is restored
    // by position, so both lists must keep the same order.
    const QSignalBlocker quiet(List);
    List->clear();
    List->addItems(items);
    List->setCurrentIndex(chosen);
}

// An entry's position is the structure number that callers read back through currentIndex, so the
// two languages list the names in one order.
const QStringList& StructureNames(bool Arabic) {
    static const QStringList english = {QStringLiteral("Striped Jaquard"), QStringLiteral("Twilled Jaquard"),
                                        QStringLiteral("Tubular"),         QStringLiteral("Tubular1:1"),
                                        QStringLiteral("Tubular2:1"),      QStringLiteral("Links")};
    static const QStringList arabic = {QStringLiteral("جاكار مخطط"), QStringLiteral("جاكار مائل"),
                                       QStringLiteral("أنبوبي"),     QStringLiteral("أنبوبي 1:1"),
                                       QStringLiteral("أنبوبي 2:1"), QStringLiteral("روابط")};
    return Arabic ? arabic : english;
}

// ---- The picker.

TFormFixedProg::TFormFixedProg(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 420, 330, QStringLiteral("بيانات الوحدة"), QStringLiteral("Module Data"));
    setObjectName(QStringLiteral("FormFixedProg"));
    ComboType =
        MakeChoiceList(this, this, QRect(12, 12, 190, 22), StructureNames(true), StructureNames(false));
    ComboType->setObjectName(QStringLiteral("ComboType"));
    // No structure is chosen yet. showEvent picks the first while the index is still -1, and
    // FixedProgramName answers empty while it is negative.
    ComboType->setCurrentIndex(-1);

    pnlImage = new MPanel(this, this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    pnlImage->SetBounds(214, 12, 194, 122);
    pnlImage->SetBevelOuter(bvLowered);
    pnlImage->M_Caption()->SetCaptions({QString(), QString()});
    pnlImage->SetCaption(QString());
    imgModule = new MImage(this, pnlImage);
    imgModule->setObjectName(QStringLiteral("imgModule"));
    imgModule->SetBounds(2, 2, 190, 118);
    imgModule->SetCenter(true);
    // Hidden until FillFromSelection finds a selection to preview.
    pnlImage->setVisible(false);

    MakeLabel(this, this, QRect(12, 46, 100, 16), "الإحداثيات X", "X Coordinates")->setObjectName("lblX");
    MnumX1 = MakeEdit(this, this, QRect(112, 44, 44, 21), false);
    MnumX2 = MakeEdit(this, this, QRect(160, 44, 44, 21), false);
    MakeLabel(this, this, QRect(12, 76, 100, 16), "الإحداثيات Y", "Y Coordinates")->setObjectName("lblY");
    MnumY1 = MakeEdit(this, this, QRect(112, 74, 44, 21), false);
    MnumY2 = MakeEdit(this, this, QRect(160, 74, 44, 21), false);
    MnumX1->setObjectName(QStringLiteral("MnumX1"));
    MnumX2->setObjectName(QStringLiteral("MnumX2"));
    MnumY1->setObjectName(QStringLiteral("MnumY1"));
    MnumY2->setObjectName(QStringLiteral("MnumY2"));
    MnumX1->SetValue(1);
    MnumX2->SetValue(1);
    // Y starts at 11, the lowest Y1 that btnOKClick lets through.
    MnumY1->SetValue(11);
    MnumY2->SetValue(11);
    Offset = MakeOffsetRow(this, this, QPoint(12, 106));

    MGroupBox1 = new MGroupBox(this, this);
    MGroupBox1->setObjectName(QStringLiteral("MGroupBox1"));
    MGroupBox1->SetBounds(12, 142, 396, 110);
    MGroupBox1->M_Caption()->SetCaptions({QStringLiteral("الألوان"), QStringLiteral("Colors")});
    MGroupBox1->SetCaption(QStringLiteral("Colors"));
    MGroupBox1->SetArabic(false);
    FPopup = new MPopupPalette(this);
    FPopup->setObjectName(QStringLiteral("PopupPalette"));
    static const char* const arabic[] = {"لون 1", "لون 2", "لون 3", "لون 4", "لون 5", "لون 6"};
    for (int k = 0; k < MaxColors; ++k) {
        // The boxes sit in rows of three; for example, k = 4 goes to column 1 of row 1.
        const int column = k % 3, row = k / 3;
        const QByteArray english = QByteArray("Color") + QByteArray::number(k + 1);
        MakeLabel(this, MGroupBox1, QRect(12 + column * 128, 24 + row * 40, 52, 16), arabic[k],
                  english.constData());
        auto* box = new MColorBox(this, MGroupBox1);
        box->setObjectName(QStringLiteral("BxColor%1").arg(k + 1));
        box->SetBounds(66 + column * 128, 18 + row * 40, 50, 28);
        // Each box holds a single colour; GetColors reads back its lowest set bit.
        box->SetMaxColorCount(1);
        box->SetNumColumns(1);
        box->SetNumRows(1);
        box->SetMaxNumColumns(1);
        box->SetLeftMargin(4);
        box->SetTopMargin(4);
        box->SetColorBorder(true);
        box->SetPopupPalette(FPopup);
        BxColor[std::size_t(k)] = box;
    }
    MNumColorsNo = MakeEdit(this, this, QRect(112, 262, 44, 21), false);
    MNumColorsNo->setObjectName(QStringLiteral("MNumColorsNo"));
    MNumColorsNo->SetNumOfDigit(1);
    MNumColorsNo->SetValue(1);
    MakeEditLabel(this, this, 12, 96, MNumColorsNo, "عدد الألوان", "Colors No")->setObjectName("MLabel6");
    btnOK = OkButton(QRect(240, 292, 80, 25), [this] { btnOKClick(); });
    btnCancel = CancelButton(QRect(328, 292, 80, 25));
    // -1 marks an empty slot, and ShowFoundColors leaves such boxes blank.
    ColorsFound.fill(-1);
    FinishLayout();
}

TFormFixedProg::~TFormFixedProg() = default;

// A null project is ignored, and any earlier project stays in place. Otherwise the popup and every
// colour box draw from the new project's palette.
void TFormFixedProg::SetProject(TPrjContainer* Project) {
    if (!Project)
        return;
    FProject = Project;
    FPopup->SetPalette(&Project->Palette());
    for (MColorBox* box : BxColor) {
        box->SetPalette(&Project->Palette());
        box->SetPopupPalette(FPopup);
    }
}

bool TFormFixedProg::Execute() {
    TPictureDialog::Execute();
    // Answers false when the dialog is not accepted, and also when there is no structure or
    // project, because the file name is then empty.
    return Accepted && !FixedProgramFileName().isEmpty();
}

void TFormFixedProg::showEvent(QShowEvent* Event) {
    TPictureDialog::showEvent(Event);
    Accepted = false;
    // A drawing given directly wins over the project's board; with neither, the preview is hidden.
    FillFromSelection(Drawing ? Drawing : FProject ? FProject->Board() : nullptr);
    if (ComboType->currentIndex() < 0)
        ComboType->setCurrentIndex(0);
    // FillFromSelection counts up to MaxColors + 1, so a selection with too many colours gets the
    // message and the dialog is cancelled.
    if (MNumColorsNo->Value() > MaxColors) {
        if (MessageBox)
            MessageBox->ShowCodeMessage(11, 103, QString(), mbOK);
        Cancel();
    }
}

void TFormFixedProg::DOAfterLanguageChange(int aNewLanguage) {
    TPictureDialog::DOAfterLanguageChange(aNewLanguage);
    if (ComboType)
        ShowChoiceLanguage(ComboType, aNewLanguage == 0);
}

void TFormFixedProg::FillFromSelection(TBoardFormats* Board) {
    // With nothing selected or an empty raster, the coordinate and colour fields keep their
    // earlier values.
    if (!Board || !Board->Selected || Board->Raster().Empty()) {
        pnlImage->setVisible(false);
        return;
    }
    Board->ApplyPaste();
    const TBitmap& raster = Board->Raster();
    TBoardRect c = Board->SelCells;
    // The selection may reach past the raster, so it is clipped to the last column and row before
    // any cell is read.
    ClipRect(c, {0, 0, raster.Width() - 1, raster.Height() - 1});
    const int h = raster.Height();
    SetX1(c.Left + 1);
    SetX2(c.Right + 1);
    // Y is counted from the bottom: in a 40-row raster, a selection over rows 30 to 35 gives Y1 =
    // 40 - 35 = 5 and Y2 = 40 - 30 = 10.
    SetY1(h - c.Bottom);
    SetY2(h - c.Top);
    imgModule->SetPicture(PreviewOf(raster, c, imgModule->size()));
    pnlImage->setVisible(true);

    const MPalette* palette = FProject ? &FProject->Palette() : nullptr;
    ColorsFound.fill(-1);
    std::vector<int> found;
    // Scanning runs from the bottom row up, left to right, and stops once MaxColors + 1 distinct
    // indices are found, which is enough to show there are too many.
    for (int y = c.Bottom; y >= c.Top && int(found.size()) < MaxColors + 1; --y)
        for (int x = c.Left; x <= c.Right && int(found.size()) < MaxColors + 1; ++x) {
            const int index = palette ? palette->IndexOf(CellColorOf(raster.ScanLine(y) + 3 * x)) : -1;
            // Colours missing from the palette, indices above 31 and repeats are skipped. Without
            // a project every index is -1, so none is found.
            if (index < 0 || index > 31 || std::find(found.begin(), found.end(), index) != found.end())
                continue;
            // Only the first MaxColors indices fit the boxes; an extra one only raises the count.
            if (found.size() < ColorsFound.size())
                ColorsFound[found.size()] = index;
            found.push_back(index);
        }
    MNumColorsNo->SetValue(int(found.size()));
    // With fewer than two colours found, the empty first two slots get FallbackColor. For example,
    // a one-colour selection keeps its colour in slot 0 and slot 1 gets FallbackColor, while the
    // count field still shows 1.
    if (found.size() < 2)
        for (int k = 0; k < 2; ++k)
            if (ColorsFound[std::size_t(k)] < 0)
                ColorsFound[std::size_t(k)] = FallbackColor;
    ShowFoundColors();
}

void TFormFixedProg::ShowFoundColors() {
    for (int k = 0; k < MaxColors; ++k) {
        MColorBox* box = BxColor[std::size_t(k)];
        // Each box is cleared first so that a colour from an earlier selection never stays behind.
        box->ClearColors();
        if (ColorsFound[std::size_t(k)] >= 0)
            box->SetColorBit(ColorsFound[std::size_t(k)], true);
    }
}

namespace {
// Reading also corrects the field: a value of 0 or below is written back as 1 before it is
// returned.
int RaisedToOne(MNumEdit* Edit) {
    if (Edit->Value() < 1)
        Edit->SetValue(1);
    return Edit->Value();
}
void StoreAtLeastOne(MNumEdit* Edit, int Value) {
    Edit->SetValue(std::max(Value, 1));
}
} // namespace

int TFormFixedProg::GetX1() {
    return RaisedToOne(MnumX1);
}
int TFormFixedProg::GetX2() {
    return RaisedToOne(MnumX2);
}
int TFormFixedProg::GetY1() {
    return RaisedToOne(MnumY1);
}
int TFormFixedProg::GetY2() {
    return RaisedToOne(MnumY2);
}
void TFormFixedProg::SetX1(int Value) {
    StoreAtLeastOne(MnumX1, Value);
}
void TFormFixedProg::SetX2(int Value) {
    StoreAtLeastOne(MnumX2, Value);
}
void TFormFixedProg::SetY1(int Value) {
    StoreAtLeastOne(MnumY1, Value);
}
void TFormFixedProg::SetY2(int Value) {
    StoreAtLeastOne(MnumY2, Value);
}

int TFormFixedProg::GetColorCount() const {
    // The result always lies in 2 to MaxColors, whatever the field says; for example, 1 reads as
    // 2.
    return std::clamp(MNumColorsNo->Value(), 2, MaxColors);
}

// Values outside 2 to MaxColors are ignored rather than clamped.
void TFormFixedProg::SetColorCount(int N) {
    if (N >= 2 && N <= MaxColors)
        MNumColorsNo->SetValue(N);
}

std::vector<int> TFormFixedProg::GetColors() const {
    std::vector<int> colours;
    for (int k = 0; k < GetColorCount(); ++k) {
        const MbitsMap& set = BxColor[std::size_t(k)]->ColorMap();
        int index = -1;
        // The lowest set bit among the first 32 wins; a box with no colour gives -1.
        for (int i = 0; i < 32 && index < 0; ++i)
            if (set.GetBit(i))
                index = i;
        colours.push_back(index);
    }
    return colours;
}

QString TFormFixedProg::FixedProgramName() {
    const int structure = ComboType->currentIndex();
    if (structure < 0 || !FProject)
        return QString();
    // For Links the count field is set to 2 before the name is built.
    if (structure == fsLinks)
        SetColorCount(2);
    const MMachineInfo& machine = FProject->Program().Machine;
    return ::FixedProgramName(machine.Model, machine.Category, structure, GetColorCount());
}

QString TFormFixedProg::FixedProgramFileName() {
    const QString name = FixedProgramName();
    // An empty name stays empty, so Execute can tell that no program was chosen.
    return name.isEmpty() ? QString() : FixedFolder() + name;
}

void TFormFixedProg::btnOKClick() {
    // Reversed pairs are put in order; for example, X1 = 9 and X2 = 3 become X1 = 3 and X2 = 9.
    if (GetX1() > GetX2()) {
        const int x = GetX1();
        SetX1(GetX2());
        SetX2(x);
    }
    if (GetY1() > GetY2()) {
        const int y = GetY1();
        SetY1(GetY2());
        SetY2(y);
    }
    // The dialog counts as accepted only when OK closes it: a message keeps it open, and a close
    // after the message is a Cancel.
    if (MNumColorsNo->Value() > MaxColors) {
        if (MessageBox)
            MessageBox->ShowCodeMessage(11, 103, QString(), mbOK);
        return;
    }
    // Y1 is already the smaller of the pair, so the whole Y range must start at 11 or above.
    if (GetY1() < 11) {
        if (MessageBox)
            MessageBox->ShowCodeMessage(11, 104, QString(), mbOK);
        return;
    }
    Accept();
}
