/*
 * The control panel of the graphic test window: a fixed tool window with buttons that step, run,
 * stop and restart the test, scroll buttons for the stitch style, the test style and the render
 * side, a rails picture with two labels per carrier, and a carriage picture with labels per
 * system. The buttons, scroll buttons and Timer1Timer do nothing until AttachProject has set
 * FAttached. After a step or a run, AfterStep reads the sequencer's registers into the labels.
 * Timer1 blinks the selected carriers and the previous system, and FMoves with FMoveTimer slide
 * the carrier labels. Carrier colours pass between the colour dialog, the window's colour table
 * and a cache file.
 */
#include "app/testwindows/UGTCtrl.h"

#include "app/project/UPrjContainer.h"
#include "app/testwindows/UGtestWindow.h"
#include "app/testwindows/UYCcolors.h"
#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "model/UCamCodes.h"
#include "platform/AppFolder.h"
#include "ui/Image_m.h"
#include "ui/ScrollBitBtn_m.h"
#include "ui/ScrollHemiSphereBtn_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/label_m.h"

#include <QCloseEvent>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Sizes of the drawn pictures and of the image controls that show them, so each picture fills its
// control exactly.
constexpr int RailsWidth = 248, RailsHeight = 113;
constexpr int CarriageWidth = 240, CarriageHeight = 100;
constexpr int ArrowWidth = 94, ArrowHeight = 21;
// The tops of carrier k's two labels (index k - 1).
constexpr int CarrierTops[8] = {101, 85, 74, 58, 47, 31, 20, 4};
// The carriage's columns 1..4.
constexpr int ColumnLefts[4] = {197, 137, 78, 18};
// Width of each column's labels; the cam boxes in the carriage picture are drawn 6 left of it and
// 4 wider.
constexpr int ColumnWidth = 38;
// TColor holds red in its low byte and blue in its high byte, so 0xFF0000 is blue and 0x0000FF is
// red.
constexpr TColor Blue = 0xFF0000, Green = 0x008000, Red = 0x0000FF;

// Unpacks the low, middle and high bytes as red, green and blue: Red (0x0000FF) gives QColor(255,
// 0, 0).
QColor ColorOf(TColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Both roles are set so the colour shows on a button's text and on a label's text alike.
void SetTextColor(QWidget* W, TColor C) {
    QPalette p = W->palette();
    p.setColor(QPalette::ButtonText, ColorOf(C));
    p.setColor(QPalette::WindowText, ColorOf(C));
    W->setPalette(p);
}

// The window colour shows only while the label fills its background; the carrier labels turn that
// on, and Timer1Timer toggles it to blink.
void SetBackground(MLabel* L, TColor C) {
    QPalette p = L->palette();
    p.setColor(QPalette::Window, ColorOf(C));
    L->setPalette(p);
}

// The rails: two steel bars under the carriers' lines, the needle bed's extent marked between the
// left and the right parking places.
QPixmap RailsPicture() {
    QPixmap pm(RailsWidth, RailsHeight);
    pm.fill(QColor(226, 230, 236));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The bed between the parking places (label places 12..52 and 197..240 are off the bed).
    p.fillRect(QRect(58, 2, 132, RailsHeight - 4), QColor(205, 214, 226));
    p.setPen(QPen(QColor(120, 130, 150), 1, Qt::DashLine));
    // The dashed line at x 124 is the middle of the bed rectangle (58 + 132 / 2). CarrierZone
    // splits absolute places into its zones 1 and 2 at half the engine's width.
    p.drawLine(124, 2, 124, RailsHeight - 3);
    for (int k = 0; k < 8; ++k) {
        // Each carrier's bar lies 5 below its labels' top, 4 pixels high, lit at its top and dark
        // at its bottom.
        const int y = CarrierTops[k] + 5;
        QLinearGradient g(0, y - 2, 0, y + 2);
        g.setColorAt(0, QColor(250, 250, 252));
        g.setColorAt(1, QColor(110, 118, 132));
        p.fillRect(QRect(4, y - 2, RailsWidth - 8, 4), g);
    }
    p.setPen(QColor(90, 96, 110));
    p.drawRect(QRect(0, 0, RailsWidth - 1, RailsHeight - 1));
    return pm;
}

// The carriage seen from above: a housing with four cam boxes, the front bed's below the rear's.
QPixmap CarriagePicture() {
    QPixmap pm(CarriageWidth, CarriageHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, CarriageHeight);
    g.setColorAt(0, QColor(196, 204, 214));
    g.setColorAt(1, QColor(150, 160, 174));
    p.setBrush(g);
    p.setPen(QColor(80, 88, 100));
    p.drawRoundedRect(QRectF(0.5, 0.5, CarriageWidth - 1, CarriageHeight - 1), 8, 8);
    for (int c = 0; c < 4; ++c) {
        // With the picture placed at y 55 on the carriage panel, the upper boxes cover 77..111
        // (the H labels at 81 and 96) and the lower boxes cover 117..151 (the V labels at 121 and
        // 136).
        const int x = ColumnLefts[c] - 6;
        p.setBrush(QColor(232, 236, 240));
        p.drawRoundedRect(QRectF(x, 22, ColumnWidth + 4, 34), 3, 3);
        p.drawRoundedRect(QRectF(x, 62, ColumnWidth + 4, 34), 3, 3);
    }
    return pm;
}

// An arrow along the carriage's direction of travel.
QPixmap ArrowPicture(bool Right) {
    QPixmap pm(ArrowWidth, ArrowHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // For a right arrow the tip is at 92, the back of the head at 72 and the tail at 2; the shaft
    // runs from y 7 to 14 and the head from 1 to 20. A left arrow mirrors these numbers.
    const double tip = Right ? ArrowWidth - 2 : 2, back = Right ? ArrowWidth - 22 : 22;
    const double tail = Right ? 2 : ArrowWidth - 2;
    path.moveTo(tail, 7);
    path.lineTo(back, 7);
    path.lineTo(back, 1);
    path.lineTo(tip, ArrowHeight / 2.0);
    path.lineTo(back, ArrowHeight - 1);
    path.lineTo(back, ArrowHeight - 7);
    path.lineTo(tail, ArrowHeight - 7);
    path.closeSubpath();
    p.setPen(QColor(20, 60, 130));
    p.setBrush(QColor(60, 120, 210));
    p.drawPath(path);
    return pm;
}

// A value shows in both languages alike.
void ShowValue(MLabel* L, const QString& Text) {
    // Both language captions get the same text, so a caption refresh on a language switch keeps
    // the value; setText shows it at once.
    L->M_Caption()->SetCaptions({Text, Text});
    L->setText(Text);
}

// A label of the machine's own values (a carrier's place, a cam box) looks the same in every
// language: its font, its justification (the cam boxes' texts in their middles) and its left-to-right
// reading ("-3" stays "-3") do not follow a language switch.
void KeepValueLook(MLabel* L) {
    L->M_Font = false;
    L->M_SelfAlign = false;
    L->M_Arabic = false;
}

// The label starts with empty captions and takes its text from ShowValue; an empty Name is allowed
// and the caller names the label afterwards.
MLabel* ValueLabel(TFormGTControl* Form, QWidget* Parent, const char* Name, QRect Bounds) {
    MLabel* l = MakeLabel(Form, Parent, Bounds, "", "");
    l->setObjectName(QLatin1String(Name));
    SetTextColor(l, Blue);
    return l;
}

} // namespace

TFormGTControl::TFormGTControl(TGTWindow& Window) : MForm(&Window), FWindow(Window) {
    // A title bar with only the title hint shows no close box; closeEvent ignores close requests
    // as well.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("FormGTControl"));
    // A short Arabic title: the caption bar of a tool window this narrow cuts a long one.
    PrepareForm(*this, FormWidth, FormHeight, QStringLiteral("لوحة الاختبار الرسومي"),
                QStringLiteral("G-TEST control panel"));
    setFixedSize(FormWidth, FormHeight);

    auto* pnlControls = new QWidget(this);
    pnlControls->setObjectName(QStringLiteral("PnlControls"));
    pnlControls->setGeometry(0, 1, 252, 66);
    // The button is made on the form and then moved to Parent; its geometry is set again after the
    // reparent so that R is measured in Parent's coordinates.
    auto button = [this](QWidget* Parent, const char* Name, QRect R, const char* Arabic, const char* English,
                         TColor Colour) {
        MButton* b = MakeButton(this, R, Arabic, English);
        b->setParent(Parent);
        b->setGeometry(R);
        b->setObjectName(QLatin1String(Name));
        SetTextColor(b, Colour);
        return b;
    };
    BtnYCcolors =
        button(pnlControls, "BtnYCcolors", QRect(8, 7, 76, 24), "ألوان الحاملات", "YC Colors", Green);
    BtnNextSystem =
        button(pnlControls, "BtnNextSystem", QRect(88, 7, 76, 24), "النظام التالي", "Next System", Blue);
    BtnNextZ = button(pnlControls, "BtnNextZ", QRect(168, 7, 76, 24), "التالي (Z)", "Next (Z)", Blue);
    // The three scroll buttons form a second row under the three push buttons, in the same three
    // 76-wide places.
    auto scroll = [this, pnlControls](const char* Name, int Left) {
        auto* b = new MScrollBitBtn(this, pnlControls);
        b->setObjectName(QLatin1String(Name));
        b->SetBounds(Left, 34, 76, 24);
        return b;
    };
    scbtnStitchStyle = scroll("scbtnStitchStyle", 8);
    scbtnGTstyle = scroll("scbtnGTstyle", 88);
    scbtnRenderSide = scroll("scbtnRenderSide", 168);

    auto* pnlYarns = new QWidget(this);
    pnlYarns->setObjectName(QStringLiteral("PnlYarnsPositions"));
    pnlYarns->setGeometry(0, 69, 252, 117);
    ImgRails = new MImage(this, pnlYarns);
    ImgRails->setObjectName(QStringLiteral("ImgRails"));
    ImgRails->setGeometry(2, 2, RailsWidth, RailsHeight);
    ImgRails->SetPicture(RailsPicture());
    // r is the rail less one, k the carrier less one. Every label starts at the left parking place
    // x 12 on its carrier's line and stays hidden until ShowCarrierLabels shows the carriers in
    // use.
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 8; ++k) {
            MLabel* l = MakeLabel(this, ImgRails, QRect(12, CarrierTops[k], LabelWidth, LabelHeight), "", "");
            l->setObjectName(QStringLiteral("lblYC%1%2").arg(r).arg(k + 1));
            // Background filling is on so that the carrier's colour from SetBackground shows.
            l->setAutoFillBackground(true);
            QFont f = l->font();
            f.setPixelSize(8);
            l->setFont(f);
            l->hide();
            // The rails are the machine's: a carrier parked left stays left in either language.
            l->M_Align().SetEnable(asDisable);
            KeepValueLook(l);
            CarrierLabels[std::size_t(r)][std::size_t(k)] = l;
        }

    auto* pnlCarriage = new QWidget(this);
    pnlCarriage->setObjectName(QStringLiteral("PnlCarriage"));
    pnlCarriage->setGeometry(0, 188, 252, 160);
    imgCarriage = new MImage(this, pnlCarriage);
    imgCarriage->setObjectName(QStringLiteral("imgCarriage"));
    imgCarriage->setGeometry(6, 55, CarriageWidth, CarriageHeight);
    imgCarriage->SetPicture(CarriagePicture());
    // The names are plain English in both languages, like the values beside them.
    auto name = [this, pnlCarriage](QRect R, const char* English) {
        MakeLabel(this, pnlCarriage, R, English, English);
    };
    name(QRect(4, 3, 14, 13), "S:");
    lblS = ValueLabel(this, pnlCarriage, "lblS", QRect(18, 3, 40, 13));
    name(QRect(60, 3, 70, 13), "Main Rack   :");
    lblMainRack = ValueLabel(this, pnlCarriage, "lblMainRack", QRect(132, 3, 30, 13));
    name(QRect(166, 3, 50, 13), "Back FS:");
    lblBackFS = ValueLabel(this, pnlCarriage, "lblBackFS", QRect(218, 3, 30, 13));
    name(QRect(4, 16, 14, 13), "Z:");
    lblZ = ValueLabel(this, pnlCarriage, "lblZ", QRect(18, 16, 40, 13));
    name(QRect(60, 16, 70, 13), "Trans.  Rack:");
    lblTransRack = ValueLabel(this, pnlCarriage, "lblTransRack", QRect(132, 16, 30, 13));
    name(QRect(166, 16, 50, 13), "Front FS:");
    lblFrontFS = ValueLabel(this, pnlCarriage, "lblFrontFS", QRect(218, 16, 30, 13));
    // The two arrows share one place; ShowCarriage stacks one under the other so that only one
    // shows.
    imgRArrow = new MImage(this, pnlCarriage);
    imgRArrow->setObjectName(QStringLiteral("imgRArrow"));
    imgRArrow->setGeometry(78, 32, ArrowWidth, ArrowHeight);
    imgRArrow->SetPicture(ArrowPicture(true));
    imgLArrow = new MImage(this, pnlCarriage);
    imgLArrow->setObjectName(QStringLiteral("imgLArrow"));
    imgLArrow->setGeometry(78, 32, ArrowWidth, ArrowHeight);
    imgLArrow->SetPicture(ArrowPicture(false));
    for (MImage* i : {ImgRails, imgCarriage, imgRArrow, imgLArrow})
        i->M_Align().SetEnable(asDisable);
    // ColumnLefts runs from right to left, so index 0 is the rightmost column. The H labels take
    // even numbers (2, 4, 6, 8) and the V labels odd ones (1, 3, 5, 7).
    for (int c = 0; c < 4; ++c) {
        const int left = ColumnLefts[c];
        auto column = [&](const QString& Name, int Top) {
            MLabel* l = ValueLabel(this, pnlCarriage, "", QRect(left, Top, ColumnWidth, 13));
            l->setObjectName(Name);
            l->SetAlignment(taCenter);
            // The systems stand on the carriage as they meet the needles under the arrow of travel
            // (system 1 leads to the right): the carriage is not mirrored for a right-to-left reader.
            l->M_Align().SetEnable(asDisable);
            KeepValueLook(l);
            // Keeps the label above the carriage picture it lies on.
            l->raise();
            return l;
        };
        lblYCsSys[std::size_t(c)] = column(QStringLiteral("lblYCsSys%1").arg(c + 1), 59);
        lblLineH[std::size_t(c)] = column(QStringLiteral("lblLineH%1").arg(2 * c + 2), 81);
        lblCamH[std::size_t(c)] = column(QStringLiteral("lblCamH%1").arg(2 * c + 2), 96);
        lblCamV[std::size_t(c)] = column(QStringLiteral("lblCamV%1").arg(2 * c + 1), 121);
        lblLineV[std::size_t(c)] = column(QStringLiteral("lblLineV%1").arg(2 * c + 1), 136);
    }

    // Each edit sits 12 right of its caption label, holds up to 5 digits and starts at 0.
    auto edit = [this](const char* Name, int Left, const char* Caption) {
        MNumEdit* e = MakeEdit(this, this, QRect(Left + 12, 356, 38, 22), true);
        e->setObjectName(QLatin1String(Name));
        e->SetNumOfDigit(5);
        e->SetValue(0);
        MakeEditLabel(this, this, Left, 12, e, Caption, Caption);
        return e;
    };
    edtYcontinue = edit("edtYcontinue", 7, "Y");
    edtZcontinue = edit("edtZcontinue", 63, "Z");
    edtScontinue = edit("edtScontinue", 119, "S");
    // The button helper is reused here with the form itself as parent.
    btnContinueTo = button(this, "btnContinueTo", QRect(172, 353, 76, 30), "متابعة إلى", "Continue To", Blue);
    BtnStop = button(this, "BtnStop", QRect(6, 385, 76, 30), "خروج", "Exit", Red);
    BtnNew = button(this, "BtnNew", QRect(89, 385, 76, 30), "جديد", "New", Green);
    BtnContinue = button(this, "BtnContinue", QRect(172, 385, 76, 30), "متابعة", "Continue", Blue);

    connect(BtnYCcolors, &QPushButton::clicked, this, Guarded([this] { BtnYCcolorsClick(); }));
    connect(BtnNextSystem, &QPushButton::clicked, this, Guarded([this] { BtnNextSystemClick(); }));
    connect(BtnNextZ, &QPushButton::clicked, this, Guarded([this] { BtnNextZClick(); }));
    connect(btnContinueTo, &QPushButton::clicked, this, Guarded([this] { btnContinueToClick(); }));
    connect(BtnStop, &QPushButton::clicked, this, Guarded([this] { BtnStopClick(); }));
    connect(BtnNew, &QPushButton::clicked, this, Guarded([this] { BtnNewClick(); }));
    connect(BtnContinue, &QPushButton::clicked, this, Guarded([this] { BtnContinueClick(); }));
    scbtnStitchStyle->OnIndexChange = Guarded([this] { scbtnStitchStyleIndexChange(); });
    scbtnGTstyle->OnIndexChange = Guarded([this] { scbtnGTstyleIndexChange(); });
    scbtnRenderSide->OnIndexChange = Guarded([this] { scbtnRenderSideIndexChange(); });

    // Timer1 paces the blinking in Timer1Timer; FMoveTimer's 50 ms ticks pace the label slides of
    // MoveLabel.
    Timer1.setInterval(350);
    connect(&Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    FMoveTimer.setInterval(50);
    connect(&FMoveTimer, &QTimer::timeout, this, Guarded([this] { MoveTick(); }));

    // FormCreate.
    FCacheFile = FWindow.Main ? QDir(FWindow.Main->CacheFolder()).filePath(QStringLiteral("YCcolors.che"))
                              : AppFile(QStringLiteral("Cache\\YCcolors.che"));
    // The colour dialog stays hidden until BtnYCcolorsClick executes it.
    FColorDialog = std::make_unique<TFormYCcolors>(this);
    FColorDialog->hide();
    FAttached = false;
    Closing = false;
    // BtnStop and the scroll buttons must exist before these calls, which set the Exit caption and
    // the style captions.
    SetStopMode(2);
    SetStyleCaptions();
    FinishLoading();
    // Timer1 runs from construction on, but its handler returns until AttachProject has run.
    Timer1.start();
}

TFormGTControl::~TFormGTControl() = default;

void TFormGTControl::DOAfterLanguageChange(int aNewLanguage) {
    MForm::DOAfterLanguageChange(aNewLanguage);
    // A change while the form is being built waits for its buttons.
    if (!BtnStop)
        return;
    SetStyleCaptions();
    // Sets the Stop or Exit caption again for the current mode after the base class's language
    // change.
    SetStopMode(FMode);
}

void TFormGTControl::closeEvent(QCloseEvent* Event) {
    // The panel has no close box; it goes with its window.
    Event->ignore();
}

// ============================================================================ Captions and modes

void TFormGTControl::SetStyleCaptions() {
    // Each language gets its own caption lists. The index order is what the handlers hand to the
    // engine, so both lists keep the same order.
    const bool arabic = LanguageDetail().LanguageID() == LanguageArabic;
    auto set = [](MScrollBitBtn* B, const QStringList& Captions) {
        MCaptionList& l = B->M_CaptionList();
        l.SetCaptionList(Captions);
        // The highest index is the count less one: 1 for two captions, 3 for four.
        l.SetMaxIndex(int(Captions.size()) - 1);
        l.ApplyCaption(true);
    };
    if (arabic) {
        set(scbtnStitchStyle, {QStringLiteral("لون"), QStringLiteral("غرزة")});
        set(scbtnGTstyle, {QStringLiteral("عادي"), QStringLiteral("الحاملات"), QStringLiteral("جاكار"),
                           QStringLiteral("نقل")});
        set(scbtnRenderSide, {QStringLiteral("أمامي"), QStringLiteral("خلفي")});
    } else {
        set(scbtnStitchStyle, {QStringLiteral("Color"), QStringLiteral("Stitch")});
        set(scbtnGTstyle, {QStringLiteral("Normal"), QStringLiteral("YC"), QStringLiteral("Jaquard"),
                           QStringLiteral("Transfer")});
        set(scbtnRenderSide, {QStringLiteral("Front"), QStringLiteral("Rear")});
    }
}

// Mode 1 means a run is under way and shows Stop; any other mode shows Exit. BtnStopClick acts on
// FMode.
void TFormGTControl::SetStopMode(int Mode) {
    if (Mode == 1)
        BtnStop->M_Caption()->SetCaptions({QStringLiteral("توقف"), QStringLiteral("Stop")});
    else
        BtnStop->M_Caption()->SetCaptions({QStringLiteral("خروج"), QStringLiteral("Exit")});
    BtnStop->M_Caption()->ApplyCaption(true);
    FMode = Mode;
}

// A negative value is written back into the edit as 0, so the edit shows the target that is
// returned.
int TFormGTControl::Target(MNumEdit* Edit) {
    if (Edit->Value() < 0)
        Edit->SetValue(0);
    return Edit->Value();
}

// ============================================================================ Colours

void TFormGTControl::AttachProject() {
    // The carriage labels are bound to systems first. Colours come from the cache when it reads
    // back; otherwise the window's own table fills the dialog and a fresh cache is written.
    // FAttached is set last, after the carriage has been emptied.
    BindCarriageLabels();
    if (LoadYcColors()) {
        ColorsFromDialog();
    } else {
        // A missing or damaged cache: the window's colours, written afresh.
        ColorsToDialog();
        SaveYcColors();
        FWindow.Drawing().BuildStitchGlyphs();
    }
    ClearCarriage();
    FAttached = true;
}

// The dialog's buttons go rail by rail ((r - 1) * 8 + k - 1), the window's table carrier by
// carrier (2 * (k - 1) + r - 1). Carrier 3 on rail 2 is button 10 and table entry 5.
void TFormGTControl::ColorsFromDialog() {
    TGtestColors& table = FWindow.Colors();
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 8; ++k) {
            const TColor c = FColorDialog->CarrierButtons[std::size_t((r - 1) * 8 + k - 1)]->FaceColor();
            SetBackground(CarrierLabels[std::size_t(r - 1)][std::size_t(k - 1)], c);
            table[std::size_t(2 * (k - 1) + r - 1)] = c;
        }
    table[gtcolor::Transfered] = FColorDialog->btnTransferedStitch->FaceColor();
    table[gtcolor::RightTransfered] = FColorDialog->btnRightTransfered->FaceColor();
    table[gtcolor::LeftTransfered] = FColorDialog->btnLeftTransfered->FaceColor();
    table[gtcolor::Opposite] = FColorDialog->btnOppositeStitch->FaceColor();
    table[gtcolor::Fall] = FColorDialog->btnFallStitch->FaceColor();
    // The stitch glyphs are rebuilt from the changed table so that drawings use the new colours.
    FWindow.Drawing().BuildStitchGlyphs();
}

// The same index mapping in reverse. The window's table does not change here, so the glyphs are
// not rebuilt.
void TFormGTControl::ColorsToDialog() {
    const TGtestColors& table = FWindow.Colors();
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 8; ++k) {
            const TColor c = table[std::size_t(2 * (k - 1) + r - 1)];
            FColorDialog->CarrierButtons[std::size_t((r - 1) * 8 + k - 1)]->SetFaceColor(c);
            SetBackground(CarrierLabels[std::size_t(r - 1)][std::size_t(k - 1)], c);
        }
    FColorDialog->btnTransferedStitch->SetFaceColor(table[gtcolor::Transfered]);
    FColorDialog->btnRightTransfered->SetFaceColor(table[gtcolor::RightTransfered]);
    FColorDialog->btnLeftTransfered->SetFaceColor(table[gtcolor::LeftTransfered]);
    FColorDialog->btnOppositeStitch->SetFaceColor(table[gtcolor::Opposite]);
    FColorDialog->btnFallStitch->SetFaceColor(table[gtcolor::Fall]);
}

void TFormGTControl::SaveYcColors() {
    // The file keeps the dialog's rail-by-rail order for its first 16 entries, the order
    // LoadYcColors reads back; entries not set here stay zero.
    TGtestColors file{};
    for (int i = 0; i < 16; ++i)
        file[std::size_t(i)] = FColorDialog->CarrierButtons[std::size_t(i)]->FaceColor();
    file[gtcolor::Transfered] = FColorDialog->btnTransferedStitch->FaceColor();
    file[gtcolor::RightTransfered] = FColorDialog->btnRightTransfered->FaceColor();
    file[gtcolor::LeftTransfered] = FColorDialog->btnLeftTransfered->FaceColor();
    file[gtcolor::Opposite] = FColorDialog->btnOppositeStitch->FaceColor();
    file[gtcolor::Fall] = FColorDialog->btnFallStitch->FaceColor();
    // A cache that cannot be written is passed over: the colours stay in force for this test.
    WriteYcCacheFile(FCacheFile, file);
}

// Only the dialog's buttons are set here; AttachProject copies them to the window through
// ColorsFromDialog. A file that cannot be read returns false and leaves the dialog as it was.
bool TFormGTControl::LoadYcColors() {
    const std::optional<TGtestColors> file = ReadYcCacheFile(FCacheFile);
    if (!file)
        return false;
    for (int i = 0; i < 16; ++i)
        FColorDialog->CarrierButtons[std::size_t(i)]->SetFaceColor((*file)[std::size_t(i)]);
    FColorDialog->btnTransferedStitch->SetFaceColor((*file)[gtcolor::Transfered]);
    FColorDialog->btnRightTransfered->SetFaceColor((*file)[gtcolor::RightTransfered]);
    FColorDialog->btnLeftTransfered->SetFaceColor((*file)[gtcolor::LeftTransfered]);
    FColorDialog->btnOppositeStitch->SetFaceColor((*file)[gtcolor::Opposite]);
    FColorDialog->btnFallStitch->SetFaceColor((*file)[gtcolor::Fall]);
    return true;
}

// ============================================================================ The carriage

void TFormGTControl::BindCarriageLabels() {
    const int systems = FWindow.SystemsCount();
    // One or two systems sit in the middle columns 2 and 3.
    const int shift = systems <= 2 ? 1 : 0;
    for (int s = 0; s < 4; ++s) {
        // With 2 systems the shift is 1, so systems 0 and 1 take column indexes 1 and 2; with 3 or
        // 4 systems each system s takes column index s. The even cam and line slots of a system
        // hold its V labels, the odd ones its H labels.
        const std::size_t c = std::size_t((s + shift) % 4);
        CamSlots[std::size_t(2 * s)] = lblCamV[c];
        CamSlots[std::size_t(2 * s + 1)] = lblCamH[c];
        LineSlots[std::size_t(2 * s)] = lblLineV[c];
        LineSlots[std::size_t(2 * s + 1)] = lblLineH[c];
        SystemSlots[std::size_t(s)] = lblYCsSys[c];
        // Columns beyond the system count are greyed out, not hidden.
        const bool used = s < systems;
        for (MLabel* l : {lblCamV[c], lblCamH[c], lblLineV[c], lblLineH[c], lblYCsSys[c]})
            l->setEnabled(used);
    }
}

// Carrier is counted from 1 and has no range check; every rail but 1 reads Rail2.
const MYcData* TFormGTControl::Carrier(int Rail, int Carrier) const {
    const MRegisters& regs = FWindow.Engine().Sequencer.Regs;
    return &(Rail == 1 ? regs.Rail1 : regs.Rail2)[std::size_t(Carrier - 1)];
}

// Returns the zone and sets X to the label's left. -1 means not in use (X 0); 0 means parked
// right, for a relative place with a positive offset (X 240 - LabelWidth); 3 means parked left,
// for any other relative place (X 12). An absolute place beyond half the engine width gives zone 1
// (X 185 - LabelWidth), any other gives zone 2 (X 64).
int TFormGTControl::CarrierZone(int Rail, int Carrier, int& X) const {
    const MYcData* yc = this->Carrier(Rail, Carrier);
    X = 0;
    if (!yc->InUse())
        return -1;
    if (!yc->Current.Absolute) {
        if (yc->Current.Offset > 0) {
            X = 240 - LabelWidth;
            return 0;
        }
        X = 12;
        return 3;
    }
    if (yc->Current.Position > FWindow.Engine().Width() / 2) {
        X = 185 - LabelWidth;
        return 1;
    }
    X = 64;
    return 2;
}

void TFormGTControl::PlaceCarrierLabels(int Carrier) {
    if (Carrier < 1 || Carrier > 8)
        return;
    MLabel* a = CarrierLabels[0][std::size_t(Carrier - 1)];
    MLabel* b = CarrierLabels[1][std::size_t(Carrier - 1)];
    int xa = 0, xb = 0;
    const int za = CarrierZone(1, Carrier, xa);
    const int zb = CarrierZone(2, Carrier, xb);
    const int w = FWindow.Engine().Width();
    // Both rails' labels of one carrier in the same zone are set side by side, ordered by their
    // decoded places. In the left zones 2 and 3 the first starts at xa and the other follows to
    // its right; in the right zones the right one keeps xa and the other goes left of it.
    if (za != -1 && za == zb) {
        const bool aFirst = MYcData::DecodePosition(this->Carrier(1, Carrier)->Current, w) <=
                            MYcData::DecodePosition(this->Carrier(2, Carrier)->Current, w);
        MLabel* left = aFirst ? a : b;
        MLabel* right = aFirst ? b : a;
        if (za == 2 || za == 3) {
            MoveLabel(left, xa);
            MoveLabel(right, xa + b->width());
        } else {
            MoveLabel(right, xa);
            MoveLabel(left, xa - b->width());
        }
    } else {
        if (za != -1)
            MoveLabel(a, xa);
        if (zb != -1)
            MoveLabel(b, xb);
    }
    // The text is the absolute position or the relative offset; the label of a carrier not in use
    // keeps its text.
    for (int r = 1; r <= 2; ++r) {
        const MYcData* yc = this->Carrier(r, Carrier);
        if (!yc->InUse())
            continue;
        const int value = yc->Current.Absolute ? yc->Current.Position : yc->Current.Offset;
        ShowValue(CarrierLabels[std::size_t(r - 1)][std::size_t(Carrier - 1)], QString::number(value));
    }
}

void TFormGTControl::MoveLabel(MLabel* Label, int X) {
    // A label has at most one move pending: any earlier one is dropped, so the new target wins.
    FMoves.erase(
        std::remove_if(FMoves.begin(), FMoves.end(), [Label](const MMove& M) { return M.Label == Label; }),
        FMoves.end());
    // The step is a fifth of the distance, rounded toward zero. From 12 to 200 the step is 37: the
    // label jumps to 49, ticks take it to 86, 123 and 160, and the last tick sets 200. A hidden
    // label, or a distance under 5, moves at once.
    const int d = (X - Label->x()) / 5;
    if (!Label->isVisible() || d == 0) {
        Label->move(X, Label->y());
        return;
    }
    // The first step at once, three more and the end 50 ms apart.
    Label->move(Label->x() + d, Label->y());
    FMoves.push_back({Label, d, 3, X});
    if (!FMoveTimer.isActive())
        FMoveTimer.start();
}

void TFormGTControl::MoveTick() {
    // A finished move is marked by clearing its label and erased after the loop, so the vector
    // does not change while it is walked.
    for (MMove& m : FMoves) {
        if (!m.Label)
            continue;
        if (m.StepsLeft > 0) {
            m.Label->move(m.Label->x() + m.Step, m.Label->y());
            --m.StepsLeft;
        } else {
            m.Label->move(m.X, m.Label->y());
            m.Label = nullptr;
        }
    }
    FMoves.erase(
        std::remove_if(FMoves.begin(), FMoves.end(), [](const MMove& M) { return M.Label.isNull(); }),
        FMoves.end());
    if (FMoves.empty())
        FMoveTimer.stop();
    // The rails picture is repainted where the labels have moved off it.
    ImgRails->update();
}

// Every pending move jumps to its target, so nothing slides after the carriage is cleared.
void TFormGTControl::FinishMoves() {
    for (MMove& m : FMoves)
        if (m.Label)
            m.Label->move(m.X, m.Label->y());
    FMoves.clear();
    FMoveTimer.stop();
}

void TFormGTControl::ShowCarrierLabels() {
    for (int k = 1; k <= 8; ++k) {
        PlaceCarrierLabels(k);
        for (int r = 1; r <= 2; ++r)
            CarrierLabels[std::size_t(r - 1)][std::size_t(k - 1)]->setVisible(Carrier(r, k)->InUse());
    }
    // AfterStep places and shows the labels only while this is false; ClearCarriage sets it back
    // so the next test places them afresh.
    FLabelsPlaced = true;
}

void TFormGTControl::ShowCarriage() {
    const MRegisters& regs = FWindow.Engine().Sequencer.Regs;
    const MUnvZ& z = regs.Row;
    ShowValue(lblFrontFS, QString::number(z.FSFront));
    ShowValue(lblBackFS, QString::number(z.FSRear));
    const int hv = z.Racking[0].Position;
    // A positive rack is shown as the number and "<", a negative one as its size and ">": 3 gives
    // "3<", -2 gives "2>".
    ShowValue(lblMainRack, hv == 0  ? QStringLiteral("0")
                           : hv > 0 ? QString::number(hv) + QLatin1Char('<')
                                    : QString::number(-hv) + QLatin1Char('>'));
    static const QString uv[4] = {QStringLiteral(" "), QStringLiteral("G"), QStringLiteral("U1"),
                                  QStringLiteral("U2")};
    const int t = z.Racking[0].Transfer;
    // Transfer codes 0..3 have a text each; any other code shows nothing.
    ShowValue(lblTransRack, t >= 0 && t < 4 ? uv[t] : QString());
    ShowValue(lblS, QString::number(regs.PrevSLine));
    ShowValue(lblZ, QString::number(regs.PrevZRow));
    // An odd previous Z row puts the left arrow under the right one, so the right arrow shows; an
    // even row shows the left arrow.
    if (regs.PrevZRow % 2 != 0)
        imgLArrow->stackUnder(imgRArrow);
    else
        imgRArrow->stackUnder(imgLArrow);
    // There are only four columns, so the count is clamped to 0..4.
    const int systems = std::clamp(FWindow.SystemsCount(), 0, 4);
    // Each system has two cam slots and two line slots, read from entries 0..2 * systems - 1.
    for (int i = 0; i < 2 * systems; ++i) {
        ShowValue(CamSlots[std::size_t(i)], CamCodeName(z.CamCode[std::size_t(i)]));
        ShowValue(LineSlots[std::size_t(i)], QString::number(z.PatternLine[std::size_t(i)]));
    }
    // The system's label lists the numbers of its carriers: carriers 1 and 4 set give "14".
    for (int s = 0; s < systems; ++s) {
        QString digits;
        for (int k = 1; k <= 8; ++k)
            if (z.Carriers[std::size_t(s)].IsSet(k - 1))
                digits += QString::number(k);
        ShowValue(SystemSlots[std::size_t(s)], digits);
    }
    // Only the selected carriers are placed again after each step.
    for (int k = 1; k <= 8; ++k)
        if (Carrier(1, k)->Selected || Carrier(2, k)->Selected)
            PlaceCarrierLabels(k);
}

void TFormGTControl::ClearCarriage() {
    for (MLabel* l : {lblS, lblZ, lblMainRack, lblTransRack, lblFrontFS, lblBackFS})
        ShowValue(l, QString());
    for (int c = 0; c < 4; ++c)
        for (MLabel* l : {lblYCsSys[std::size_t(c)], lblLineH[std::size_t(c)], lblCamH[std::size_t(c)],
                          lblCamV[std::size_t(c)], lblLineV[std::size_t(c)]})
            ShowValue(l, QString());
    for (auto& rail : CarrierLabels)
        for (MLabel* l : rail) {
            ShowValue(l, QString());
            l->hide();
        }
    FinishMoves();
    FLabelsPlaced = false;
}

// A selected carrier's label blinks by toggling its background fill, and every other label is
// filled. The previous system's column (counted from 1) blinks by toggling its visibility, and the
// other used columns are shown.
void TFormGTControl::Timer1Timer() {
    if (!FAttached || Closing)
        return;
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 8; ++k) {
            MLabel* l = CarrierLabels[std::size_t(r - 1)][std::size_t(k - 1)];
            l->setAutoFillBackground(Carrier(r, k)->Selected ? !l->autoFillBackground() : true);
            l->update();
        }
    const int previous = FWindow.Engine().Sequencer.Regs.PrevSystem;
    const int systems = std::clamp(FWindow.SystemsCount(), 0, 4);
    for (int s = 1; s <= systems; ++s) {
        MLabel* sys = SystemSlots[std::size_t(s - 1)];
        const bool show = s == previous ? !sys->isVisible() : true;
        for (MLabel* l : {sys, CamSlots[std::size_t(2 * (s - 1))], CamSlots[std::size_t(2 * (s - 1) + 1)],
                          LineSlots[std::size_t(2 * (s - 1))], LineSlots[std::size_t(2 * (s - 1) + 1)]})
            l->setVisible(show);
    }
}

// ============================================================================ The buttons

void TFormGTControl::AfterStep() {
    // Nothing is read once the window is closing.
    if (FWindow.Closing())
        return;
    if (!FLabelsPlaced)
        ShowCarrierLabels();
    ShowCarriage();
}

void TFormGTControl::btnContinueToClick() {
    RunLong([this] { FWindow.ContinueTo(); });
}

void TFormGTControl::BtnContinueClick() {
    RunLong([this] { FWindow.ContinueRun(); });
}

// Nothing starts before AttachProject or while a run is under way. The QPointer tells whether the
// form still exists after Run. The FNewTests snapshot shows whether New was pressed during the
// run. On an exception the Exit caption comes back if the form still exists, and the exception
// goes on.
void TFormGTControl::RunLong(const std::function<void()>& Run) {
    if (!FAttached || FWindow.Running())
        return;
    QPointer<TFormGTControl> self(this);
    const int newTests = FNewTests;
    SetStopMode(1);
    try {
        Run();
    } catch (...) {
        if (self)
            SetStopMode(2);
        throw;
    }
    if (!self)
        return;
    // A run that New ended leaves the carriage of the new test empty.
    if (FNewTests == newTests)
        AfterStep();
    SetStopMode(2);
}

// After the step the mode follows whether a run is still under way, so a step taken during
// Continue keeps the Stop caption.
void TFormGTControl::StepOnce(void (TGTWindow::*Step)()) {
    if (!FAttached)
        return;
    // During Continue the step is taken between two of its rows, and the run goes on after it.
    (FWindow.*Step)();
    AfterStep();
    SetStopMode(FWindow.Running() ? 1 : 2);
}

void TFormGTControl::BtnNextSystemClick() {
    StepOnce(&TGTWindow::NextSystem);
}

void TFormGTControl::BtnNextZClick() {
    StepOnce(&TGTWindow::NextZ);
}

// In run mode the button only stops the run. As Exit it marks the window closable and closes the
// window's frame by a queued call; the QPointer skips the close if the frame is already gone.
void TFormGTControl::BtnStopClick() {
    if (!FAttached)
        return;
    if (FMode == 1) {
        FWindow.StopRun();
        return;
    }
    // The window goes once this handler has returned.
    FWindow.MayClose = true;
    QPointer<QWidget> frame = FWindow.Frame();
    QMetaObject::invokeMethod(
        frame,
        [frame] {
            if (frame)
                frame->close();
        },
        Qt::QueuedConnection);
}

void TFormGTControl::BtnNewClick() {
    if (!FAttached)
        return;
    // A run under way stops after its row and the test starts again at once.
    ++FNewTests;
    FWindow.StopRun();
    FWindow.NewTest();
    ClearCarriage();
    SetStopMode(2);
}

void TFormGTControl::BtnYCcolorsClick() {
    if (!FAttached)
        return;
    // Accepted colours go to the window and to the cache; a cancel resets the dialog from the
    // window's table, dropping its edits.
    if (FColorDialog->Execute()) {
        ColorsFromDialog();
        SaveYcColors();
    } else {
        ColorsToDialog();
    }
}

void TFormGTControl::scbtnRenderSideIndexChange() {
    if (!FAttached)
        return;
    // The caption index is the render side: 0 front, 1 rear.
    FWindow.Engine().RenderSide = scbtnRenderSide->M_CaptionList().Index();
}

void TFormGTControl::scbtnGTstyleIndexChange() {
    if (!FAttached)
        return;
    // The index is added to gsNormal, so the caption order must follow the style values from
    // gsNormal on.
    FWindow.Engine().Style = gsNormal + scbtnGTstyle->M_CaptionList().Index();
}

void TFormGTControl::scbtnStitchStyleIndexChange() {
    if (!FAttached)
        return;
    // Index 0 is colour mode and takes the test style from its scroll button. Stitch mode forces
    // gsNormal but leaves that button's index, so a return to colour mode restores the chosen
    // style.
    if (scbtnStitchStyle->M_CaptionList().Index() == 0) {
        FWindow.SetStitchMode(gvColor);
        FWindow.Engine().Style = gsNormal + scbtnGTstyle->M_CaptionList().Index();
    } else {
        FWindow.SetStitchMode(gvStitch);
        FWindow.Engine().Style = gsNormal;
    }
}
