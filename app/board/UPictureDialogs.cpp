#include "app/board/UPictureDialogs.h"

#include "app/board/LBoardFr.h"
#include "app/frame/BusCodes.h"
#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "imaging/ImageLimits.h"
#include "model/Ucommon.h"
#include "ui/Image_m.h"
#include "ui/RadioButton_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/groupbox_m.h"
#include "ui/label_m.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSlider>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// The background of the dialogs, drawn here: a soft vertical shade with rows of knitted stitches
// in a lighter tone. It depends on the size alone, so it is drawn once for each size and kept in the
// application's pixmap cache: every project window makes several of these dialogs.
QPixmap DialogBackground(QSize Size) {
    const QString key = QStringLiteral("kds-dialog-background-%1x%2").arg(Size.width()).arg(Size.height());
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(Size);
    QPainter p(&pm);
    QLinearGradient shade(0, 0, 0, Size.height());
    shade.setColorAt(0, QColor(232, 236, 244));
    shade.setColorAt(1, QColor(204, 214, 230));
    p.fillRect(pm.rect(), shade);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    const int w = 12, h = 10;
    for (int y = 0; y < Size.height() + h; y += h)
        for (int x = (y / h) % 2 ? w / 2 : 0; x < Size.width() + w; x += w) {
            QPainterPath v;
            v.moveTo(x, y);
            v.quadTo(x + w / 4.0, y + h, x + w / 2.0, y + h - 2);
            v.quadTo(x + 3 * w / 4.0, y + h, x + w, y);
            p.drawPath(v);
        }
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

// A whole number (an optional sign and digits only) within Low .. High.
bool WholeNumber(const QString& Text, int Low, int High, int& Value) {
    bool ok = false;
    const qlonglong v = Text.toLongLong(&ok);
    if (!ok || Text.trimmed() != Text || v < Low || v > High)
        return false;
    Value = int(v);
    return true;
}

void ShowSizeRefused(std::int64_t W, std::int64_t L) {
    if (MessageBox)
        MessageBox->ShowCodeMessage(boardmsg::Code, boardmsg::SizeRefused, boardmsg::SizeArg(W, L), mbOK);
}

// A side of a picture may be as long as the cell limit allows (a picture one cell high).
constexpr int SizeDigits = 9;
// The stretch operation of the bus's rectangle command that keeps the stretched selection.
constexpr int RectKeep = 62;
constexpr int SizeMax = int(ImageLimits::MaxPixels);
// The most colours a picture can have: every colour of 24 bits, each in a cell of its own.
constexpr int ColoursMax = int(std::min<std::int64_t>(std::int64_t(1) << 24, ImageLimits::MaxPixels));
constexpr int ColoursDigits = 8;

} // namespace

// ---- The number edits.

namespace {

// The last whole number in range the edit showed (typed or set), and the one it holds: set by the
// form, or typed and then left or accepted.
const char* const LastValidProperty = "lastValid";
const char* const SettledProperty = "settledNumber";
const char* const LowProperty = "numberLow";
const char* const HighProperty = "numberHigh";
// The change under way is the person's: edited by a key (or a paste, an undo), or a text the form
// puts in while it follows a typed one.
const char* const EditedProperty = "numberEdited";
const char* const TypingProperty = "numberTyping";

bool Held(const QLineEdit* Edit) {
    return Edit->property(LowProperty).isValid();
}

// Puts the number the edit holds back, and runs its change again with it (SetText marks the text as
// not typed), so what follows the edit (the other side of a size, a preview) follows it back.
void PutBack(QLineEdit* Edit) {
    Edit->setText(Edit->property(SettledProperty).toString());
}

// Puts the held number back into an edit left for another control.
class MNumberLeave : public QObject {
public:
    explicit MNumberLeave(QLineEdit* Edit) : QObject(Edit), FEdit(Edit) { Edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        // An edit being destroyed loses its focus once it is a plain widget: nothing is left to put
        // back then.
        if (Object == FEdit && Event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(Object)) {
            const auto reason = static_cast<QFocusEvent*>(Event)->reason();
            // Another window coming to the front (a message, a menu) does not leave the edit; a
            // click on the default button leaves the text for the button to judge when it is
            // released.
            const auto* form = qobject_cast<MModalForm*>(FEdit->window());
            const QWidget* next = QApplication::focusWidget();
            const bool toDefault =
                reason == Qt::MouseFocusReason && form && next && next == form->DefaultButton();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !toDefault)
                SettleNumber(FEdit);
        }
        return false;
    }

private:
    QLineEdit* FEdit;
};

} // namespace

void HoldWholeNumber(QLineEdit* Edit, int Low, int High, std::function<void(int)> Changed) {
    Edit->setProperty(LowProperty, Low);
    Edit->setProperty(HighProperty, High);
    const QString start = HoldsWholeNumber(Edit) ? Edit->text() : QString::number(Low);
    Edit->setProperty(LastValidProperty, start);
    Edit->setProperty(SettledProperty, start);
    new MNumberLeave(Edit);
    // Every change the person makes (a key, a paste, an undo) is announced as edited just before
    // it is announced as changed.
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [Edit] { Edit->setProperty(EditedProperty, true); });
    QObject::connect(Edit, &QLineEdit::textChanged, Edit,
                     Guarded([Edit, Low, High, Changed](const QString& Text) {
                         const bool typed = Edit->property(EditedProperty).toBool() ||
                                            Edit->property(TypingProperty).toBool();
                         Edit->setProperty(EditedProperty, false);
                         int v = 0;
                         if (!WholeNumber(Text, Low, High, v))
                             return;
                         // A text the form sets is the number the edit holds from now on. A number typed only
                         // runs Changed, and so does a text the form puts in while it follows the typing (the
                         // number typed written as the form writes it, "08" as 8): an edit left empty or with
                         // another text gets back the number it held before the typing, never one passed on
                         // the way.
                         if (!typed)
                             Edit->setProperty(SettledProperty, Text);
                         // A text put back is the number taken already.
                         if (Text == LastValidText(Edit))
                             return;
                         Edit->setProperty(LastValidProperty, Text);
                         if (!Changed)
                             return;
                         struct Following {
                             QLineEdit* E;
                             QVariant Before;
                             ~Following() { E->setProperty(TypingProperty, Before); }
                         } following{Edit, Edit->property(TypingProperty)};
                         Edit->setProperty(TypingProperty, typed);
                         Changed(v);
                     }));
}

bool HoldsWholeNumber(const QLineEdit* Edit) {
    if (!Held(Edit))
        return true;
    int v = 0;
    return WholeNumber(Edit->text(), Edit->property(LowProperty).toInt(),
                       Edit->property(HighProperty).toInt(), v);
}

QString LastValidText(const QLineEdit* Edit) {
    return Edit->property(LastValidProperty).toString();
}

QString SettledText(const QLineEdit* Edit) {
    return Edit->property(SettledProperty).toString();
}

void SetSettledText(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    if (HoldsWholeNumber(Edit))
        Edit->setProperty(SettledProperty, Text);
}

void SettleNumber(QLineEdit* Edit) {
    if (!Held(Edit))
        return;
    if (HoldsWholeNumber(Edit))
        Edit->setProperty(SettledProperty, Edit->text());
    else
        PutBack(Edit);
}

bool NumberEditsValid(QWidget* Form) {
    const QList<QLineEdit*> edits = Form->findChildren<QLineEdit*>();
    for (QLineEdit* e : edits) {
        if (!Held(e) || !e->isEnabled() || !e->isVisibleTo(Form) || HoldsWholeNumber(e))
            continue;
        if (MessageBox)
            MessageBox->ShowCodeMessage(numbermsg::Code, numbermsg::OutOfRange,
                                        e->property(LowProperty).toString() + QLatin1Char(';') +
                                            e->property(HighProperty).toString(),
                                        mbOK);
        PutBack(e);
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        return false;
    }
    // Every number accepted is the one each edit holds from now on.
    for (QLineEdit* e : edits)
        if (Held(e) && HoldsWholeNumber(e))
            e->setProperty(SettledProperty, e->text());
    return true;
}

// ---- The common part.

TPictureDialog::TPictureDialog(QWidget* Parent) : MModalForm(Parent) {
    setWindowFlag(Qt::Tool);
    // A dialog of numbers starts in its first field, its text selected.
    SetStartAtFirstField(true);
    MImage1 = new MImage(this, this);
    MImage1->setObjectName(QStringLiteral("MImage1"));
    MImage1->SetStretch(true);
}

void TPictureDialog::FinishLayout() {
    MImage1->setGeometry(rect());
    MImage1->SetPicture(DialogBackground(size()));
    MImage1->lower();
    FinishLoading();
}

int TPictureDialog::TitleBarWidth(const QString& Title) {
    // The title bar's font is the window manager's, not the station's: a bold sans serif of 9 points,
    // as title bars commonly have, stands for it, with room for the icon, three buttons and the
    // margins beside the text.
    QFont font(QStringLiteral("Sans Serif"), 9, QFont::Bold);
    constexpr int IconAndButtons = 110;
    return QFontMetrics(font).horizontalAdvance(Title) + IconAndButtons;
}

void TPictureDialog::FitTitles(const QStringList& Others) {
    int wanted = width();
    for (const QStringList& titles : {M_Caption().Captions().List(), Others})
        for (const QString& title : titles)
            wanted = std::max(wanted, TitleBarWidth(title));
    if (wanted == width())
        return;
    const int shift = (wanted - width()) / 2;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != MImage1)
            child->move(child->x() + shift, child->y());
    for (auto& [bar, english] : FTrackBars)
        english.translate(shift, 0);
    resize(wanted, height());
}

QSlider* TPictureDialog::TrackBar(const char* Name, QRect Bounds, int Low, int High) {
    auto* t = new QSlider(Qt::Horizontal, this);
    t->setObjectName(QString::fromLatin1(Name));
    t->setGeometry(Bounds);
    t->setRange(Low, High);
    // The track bar shows the number of the field beside it: Tab goes from field to field, and the
    // track bar is taken with the pointer (then its keys move it).
    t->setFocusPolicy(Qt::ClickFocus);
    FTrackBars.emplace_back(t, Bounds);
    return t;
}

void TPictureDialog::DOAfterLanguageChange(int aNewLanguage) {
    MModalForm::DOAfterLanguageChange(aNewLanguage);
    // Arabic (0) mirrors the track bars as the bilingual controls are mirrored, and runs them from
    // the right.
    const bool arabic = aNewLanguage == 0;
    for (auto& [bar, english] : FTrackBars) {
        bar->setGeometry(arabic ? width() - english.x() - english.width() : english.x(), english.y(),
                         english.width(), english.height());
        bar->setInvertedAppearance(arabic);
    }
}

MButton* TPictureDialog::OkButton(QRect Bounds, std::function<void()> Ok) {
    MButton* b = MakeButton(this, Bounds, "موافق", "OK");
    connect(b, &QPushButton::clicked, this, Guarded([this, Ok] {
                if (!NumberEditsValid(this))
                    return;
                Ok ? Ok() : Accept();
            }));
    SetDefaultButton(b);
    return b;
}

MButton* TPictureDialog::CancelButton(QRect Bounds, std::function<void()> Cancel) {
    MButton* b = MakeButton(this, Bounds, "إلغاء", "Cancel");
    connect(b, &QPushButton::clicked, this, Guarded([this, Cancel] { Cancel ? Cancel() : this->Cancel(); }));
    return b;
}

void TPictureDialog::Accept() {
    Accepted = true;
    SetModalResult(mrOk);
}

void TPictureDialog::Cancel() {
    Accepted = false;
    SetModalResult(mrCancel);
}

bool TPictureDialog::Execute() {
    Accepted = false;
    // A text left half typed by the last showing's Cancel is not shown again.
    TakeValidTexts();
    ShowModal();
    Ended(Accepted);
    return Accepted;
}

MNumEdit* TPictureDialog::NumberEdit(QRect Bounds, int Digits, int Low, int High, const QString& Initial,
                                     std::function<void(int)> Changed) {
    MNumEdit* e = MakeEdit(this, this, Bounds, Low < 0);
    e->SetNumOfDigit(Digits);
    e->setText(Initial);
    HoldWholeNumber(e, Low, High, std::move(Changed));
    return e;
}

void TPictureDialog::TakeValidTexts() {
    for (MNumEdit* e : findChildren<MNumEdit*>())
        SettleNumber(e);
}

// ---- New Image.

TOFormNew::TOFormNew(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 220, 120, QStringLiteral("صورة جديدة"), QStringLiteral("New Image"));
    setObjectName(QStringLiteral("OFormNew"));
    MEditWidth = NumberEdit(QRect(100, 14, 100, 21), SizeDigits, 1, SizeMax, QStringLiteral("250"));
    MakeEditLabel(this, this, 14, 80, MEditWidth, "العرض", "Width");
    MEditLength = NumberEdit(QRect(100, 44, 100, 21), SizeDigits, 1, SizeMax, QStringLiteral("250"));
    MakeEditLabel(this, this, 14, 80, MEditLength, "الطول", "Length");
    MBtnOK = OkButton(QRect(30, 82, 75, 25), [this] {
        // The product is taken in 64 bits: a picture above the cell limit is refused here.
        const std::int64_t w = MEditWidth->Value(), l = MEditLength->Value();
        if (!ImageLimits::PixelsWithinLimit(w, l)) {
            ShowSizeRefused(w, l);
            return;
        }
        Accept();
    });
    MBtnCancel = CancelButton(QRect(115, 82, 75, 25));
    FinishLayout();
}

void TOFormNew::showEvent(QShowEvent* Event) {
    TPictureDialog::showEvent(Event);
    TakeValidTexts();
    Accepted = false;
}

int TOFormNew::GetWidth() const {
    const int v = MEditWidth->Value();
    if (v < 1)
        Abort();
    return v;
}

int TOFormNew::GetLength() const {
    const int v = MEditLength->Value();
    if (v < 1)
        Abort();
    return v;
}

// ---- The colour count.

const char* const TFormColorNos::ColorCountTitle[2] = {"ضبط عدد الألوان", "Adjust number of colors"};
const char* const TFormColorNos::BlackWhiteTitle[2] = {"أبيض وأسود", "Black&White"};

TFormColorNos::TFormColorNos(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 230, 120, QString::fromUtf8(ColorCountTitle[0]),
                QString::fromUtf8(ColorCountTitle[1]));
    setObjectName(QStringLiteral("FormColorNos"));
    // The count of any picture is shown whole, so OK with the count shown changes nothing.
    MEditColors = NumberEdit(QRect(120, 20, 90, 21), ColoursDigits, 1, ColoursMax, QStringLiteral("32"));
    MLabelColors = MakeEditLabel(this, this, 14, 100, MEditColors, "عدد الألوان", "No of colors");
    MRadioBtnOrdered = MakeRadio(this, this, QRect(20, 12, 190, 20), "مرتب", "Ordered");
    MRadioBtnThreShold = MakeRadio(this, this, QRect(20, 38, 190, 20), "عتبة", "ThreShold");
    MRadioBtnOrdered->setChecked(true);
    MBtnOK = OkButton(QRect(35, 82, 75, 25));
    MBtnCancel = CancelButton(QRect(120, 82, 75, 25));
    FitTitles({QString::fromUtf8(BlackWhiteTitle[0]), QString::fromUtf8(BlackWhiteTitle[1])});
    FinishLayout();
}

void TFormColorNos::showEvent(QShowEvent* Event) {
    // The title names what is asked: the colour count or the black-and-white method.
    const char* const* title = BlackWhiteMode ? BlackWhiteTitle : ColorCountTitle;
    M_Caption().SetCaptions({QString::fromUtf8(title[0]), QString::fromUtf8(title[1])});
    SetCaption(M_Caption().GetCurrentCaption());
    TPictureDialog::showEvent(Event);
    Accepted = false;
    MEditColors->setText(SettledText(MEditColors));
    MRadioBtnOrdered->setVisible(BlackWhiteMode);
    MRadioBtnThreShold->setVisible(BlackWhiteMode);
    MEditColors->setVisible(!BlackWhiteMode);
    MLabelColors->setVisible(!BlackWhiteMode);
}

void TFormColorNos::SetColors(int N) {
    const QString text = QString::number(std::max(N, 2));
    SetSettledText(MEditColors, text);
}

int TFormColorNos::GetColors() const {
    int v = 0;
    if (!WholeNumber(MEditColors->text(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                     v))
        return -1;
    return std::max(v, 2);
}

int TFormColorNos::GetBWMethod() const {
    if (MRadioBtnOrdered->isChecked())
        return bus::BlackWhiteDither;
    if (MRadioBtnThreShold->isChecked())
        return bus::BlackWhiteThreshold;
    return -1;
}

// ---- The image type.

TFormFileType::TFormFileType(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 200, 130, QStringLiteral("نوع الصورة"), QStringLiteral("Image Type"));
    setObjectName(QStringLiteral("FormFileType"));
    MGroupBox1 = new MGroupBox(this, this);
    MGroupBox1->SetBounds(14, 8, 172, 72);
    MGroupBox1->M_Caption()->SetCaptions({QString(), QString()});
    MGroupBox1->SetCaption(QString());
    MRadioButtonTrueColor = MakeRadio(this, MGroupBox1, QRect(12, 18, 150, 20), "ألوان حقيقية", "True Color");
    MRadioButton16clr = MakeRadio(this, MGroupBox1, QRect(12, 44, 150, 20), "16 لونًا", "16 colors");
    MRadioButtonTrueColor->setChecked(true);
    MBtnOK = OkButton(QRect(62, 92, 75, 25));
    FinishLayout();
}

int TFormFileType::GetImageType() const {
    return MRadioButton16clr->isChecked() ? 20 : 1;
}

int AskImageType(QWidget* Parent) {
    TFormFileType form(Parent);
    form.Execute();
    return form.GetImageType();
}

// ---- Repeat Paste.

TOFormPastRepeat::TOFormPastRepeat(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 240, 190, QStringLiteral("تكرار اللصق"), QStringLiteral("Repeat Paste"));
    setObjectName(QStringLiteral("OFormPastRepeat"));
    MEditH = NumberEdit(QRect(130, 14, 90, 21), 4, 1, 9999, QStringLiteral("1"));
    MakeEditLabel(this, this, 14, 110, MEditH, "التكرار الأفقي", "X-Repeat");
    MEditV = NumberEdit(QRect(130, 44, 90, 21), 4, 1, 9999, QStringLiteral("1"));
    MakeEditLabel(this, this, 14, 110, MEditV, "التكرار الرأسي", "Y-Repeat");
    MCheckBoxDiagonal = MakeCheck(this, this, QRect(14, 74, 206, 20), "تكرار قطري", "Diagonal Repeat");
    MRadioButtonUp = MakeRadio(this, this, QRect(14, 100, 100, 20), "لأعلى", "Upwards");
    MRadioButtonDown = MakeRadio(this, this, QRect(120, 100, 100, 20), "لأسفل", "Down Wards");
    MRadioButtonUp->setChecked(true);
    connect(MCheckBoxDiagonal, &QCheckBox::toggled, this, [this](bool On) { MEditV->setEnabled(!On); });
    MBtnOK = OkButton(QRect(38, 150, 75, 25));
    MBtnCancel = CancelButton(QRect(127, 150, 75, 25));
    FinishLayout();
}

void TOFormPastRepeat::GetRepeat(int& X, int& Y) const {
    X = MEditH->Value();
    Y = MEditV->Value();
    if (MRadioButtonUp->isChecked())
        X = -X;
    if (MCheckBoxDiagonal->isChecked())
        Y = -1;
}

// ---- Free rotation.

TFormRotFree::TFormRotFree(MPictureDialogHost* Host, QWidget* Parent)
    : TPictureDialog(Parent), MainLink(Host) {
    PrepareForm(*this, 280, 130, QStringLiteral("نافذة التدوير"), QStringLiteral("Rotate Window"));
    setObjectName(QStringLiteral("FormRotFree"));
    // The edit takes the angles the rotation turns by: -360 and 360, which the track bar reaches
    // without turning anything, are refused like any other text that is not an angle, so OK never
    // keeps an angle the edit does not show.
    MEditAngle =
        NumberEdit(QRect(110, 14, 80, 21), 4, -359, 359, QStringLiteral("0"), [this](int A) { SetAngle(A); });
    MakeEditLabel(this, this, 14, 90, MEditAngle, "التدوير بمقدار", "Rotate By");
    TrackBarAngle = TrackBar("TrackBarAngle", QRect(14, 48, 252, 26), -360, 360);
    connect(TrackBarAngle, &QSlider::valueChanged, this, Guarded([this](int Position) {
                if (Position != FAngle)
                    SetAngle(Position);
            }));
    MBtnOK = OkButton(QRect(52, 92, 75, 25));
    MBtnCancel = CancelButton(QRect(153, 92, 75, 25));
    FinishLayout();
}

bool TFormRotFree::BeginRotation() {
    if (!MainLink)
        return false;
    FUpdating = false;
    // The lift of the content is part of the preview: a rotation not accepted leaves the content
    // where and as it was, and its undo step too.
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdPreviewBegin);
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRotFreeBegin);
    FAngle = 0;
    FUpdating = true;
    TrackBarAngle->setValue(0);
    SetSettledText(MEditAngle, QStringLiteral("0"));
    FUpdating = false;
    return true;
}

void TFormRotFree::Ended(bool Accepted) {
    if (MainLink)
        MainLink->SendBusMessage(bus::GroupSelection, bus::CmdPreviewEnd, Accepted ? 1 : 0);
}

void TFormRotFree::SetAngle(int A) {
    if (FUpdating)
        return;
    FUpdating = true;
    if (A >= -359 && A <= 359) {
        TrackBarAngle->setValue(A);
        MEditAngle->setText(QString::number(A));
        FAngle = A;
        if (MainLink)
            MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRotFreePreview, A);
    }
    FUpdating = false;
}

// ---- Resize.

TFormImageResize::TFormImageResize(bool ImageMode, MPictureDialogHost* Host, QWidget* Parent)
    : TPictureDialog(Parent), ImageMode(ImageMode), MainLink(Host) {
    PrepareForm(*this, 300, 200, QStringLiteral("تغيير حجم الصورة"), QStringLiteral("Image Resize"));
    setObjectName(ImageMode ? QStringLiteral("FormImageResize") : QStringLiteral("FormSelectionResize"));
    MEditWidth = NumberEdit(QRect(90, 14, 80, 21), SizeDigits, 1, SizeMax, QStringLiteral("100"),
                            [this](int V) { EditChanged(1, V); });
    MakeEditLabel(this, this, 14, 70, MEditWidth, "العرض", "Width");
    TrackBarWidth = TrackBar("TrackBarWidth", QRect(178, 12, 110, 26), 1, 1000);
    MEditLength = NumberEdit(QRect(90, 48, 80, 21), SizeDigits, 1, SizeMax, QStringLiteral("100"),
                             [this](int V) { EditChanged(2, V); });
    MakeEditLabel(this, this, 14, 70, MEditLength, "الطول", "Length");
    TrackBarLength = TrackBar("TrackBarLength", QRect(178, 46, 110, 26), 1, 1000);
    // A track bar moves its side of the size the fields show (a number typed and waiting for OK
    // included), not of a size passed on the way.
    connect(TrackBarWidth, &QSlider::valueChanged, this, Guarded([this](int P) {
                if (!FUpdating && P != FWidth) {
                    FLastEdited = 1;
                    SetSize(P, ShownLength());
                }
            }));
    connect(TrackBarLength, &QSlider::valueChanged, this, Guarded([this](int P) {
                if (!FUpdating && P != FLength) {
                    FLastEdited = 2;
                    SetSize(ShownWidth(), P);
                }
            }));
    MCheckBoxAspect =
        MakeCheck(this, this, QRect(14, 84, 270, 20), "الحفاظ على النسبة", "Maintain AspectRatio");
    connect(MCheckBoxAspect, &QCheckBox::toggled, this, Guarded([this](bool On) {
                if (On)
                    SetSize(ShownWidth(), ShownLength());
            }));
    MCheckBoxStretch = MakeCheck(this, this, QRect(14, 110, 20, 20), "", "");
    MLabelStretch = MakeLabel(this, this, QRect(36, 112, 240, 16), "مط الصورة", "Image Stretch");
    MBtnOK = OkButton(QRect(60, 160, 75, 25), [this] { OkClick(); });
    MBtnCancel = CancelButton(QRect(165, 160, 75, 25));
    FinishLayout();
}

void TFormImageResize::showEvent(QShowEvent* Event) {
    TPictureDialog::showEvent(Event);
    Accepted = false;
    MCheckBoxStretch->setVisible(ImageMode);
    MLabelStretch->setVisible(ImageMode);
    // A showing the window system makes again (the station restored from the task bar) opens
    // nothing anew: the preview under way goes on.
    if (ImageMode || !MainLink || Event->spontaneous())
        return;
    FUpdating = false;
    FBaseWidth = FBaseLength = 100;
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRect, bus::RectStore);
    // Floating content is written into the picture for the stretch to take it: part of the preview.
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdPreviewBegin);
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdApplyPaste);
    FStart = ToBoardRect(MainLink->StoredRect());
    FBaseWidth = std::max(FStart.Width(), 1);
    FBaseLength = std::max(FStart.Height(), 1);
    FWork = FStart;
    FWidth = int(FBaseWidth);
    FLength = int(FBaseLength);
    FUpdating = true;
    TrackBarWidth->setValue(FWidth);
    TrackBarLength->setValue(FLength);
    MEditWidth->setText(QString::number(FWidth));
    MEditLength->setText(QString::number(FLength));
    FUpdating = false;
}

void TFormImageResize::SetWidth(int W) {
    FBaseWidth = W;
    FUpdating = true;
    MEditWidth->setText(QString::number(W));
    FUpdating = false;
    FLastEdited = 1;
    SetSize(MEditWidth->Value(), MEditLength->Value());
}

void TFormImageResize::SetLength(int L) {
    FBaseLength = L;
    FUpdating = true;
    MEditLength->setText(QString::number(L));
    FUpdating = false;
    FLastEdited = 2;
    SetSize(MEditWidth->Value(), MEditLength->Value());
}

void TFormImageResize::SetPictureSize(int W, int L) {
    FBaseWidth = W;
    FBaseLength = L;
    FUpdating = true;
    MEditWidth->setText(QString::number(W));
    MEditLength->setText(QString::number(L));
    FUpdating = false;
    FLastEdited = 1;
    SetSize(W, L);
}

int TFormImageResize::ShownWidth() const {
    return HoldsWholeNumber(MEditWidth) ? MEditWidth->Value() : FWidth;
}

int TFormImageResize::ShownLength() const {
    return HoldsWholeNumber(MEditLength) ? MEditLength->Value() : FLength;
}

int TFormImageResize::GetWidth() const {
    return MEditWidth->Value();
}

int TFormImageResize::GetLength() const {
    return MEditLength->Value();
}

bool TFormImageResize::GetStretch() const {
    return MCheckBoxStretch->isVisibleTo(this) && MCheckBoxStretch->isChecked();
}

void TFormImageResize::EditChanged(int Dimension, int Value) {
    if (FUpdating)
        return;
    FLastEdited = Dimension;
    const std::int64_t w = Dimension == 1 ? Value : FWidth, l = Dimension == 1 ? FLength : Value;
    // A size past the cell limit may be a number on its way (the first digits of a smaller one
    // after a BackSpace): it waits, as typed, for the edit to be left or OK to judge it.
    if (!ImageLimits::PixelsWithinLimit(AspectSize(w, l).first, AspectSize(w, l).second))
        return;
    SetSize(w, l);
}

std::pair<std::int64_t, std::int64_t> TFormImageResize::AspectSize(std::int64_t W, std::int64_t L) const {
    // The aspect ratio is taken in 64 bits.
    if (MCheckBoxAspect->isChecked()) {
        if (FLastEdited == 2 && FBaseLength > 0)
            W = FBaseWidth * L / FBaseLength;
        else if (FLastEdited == 1 && FBaseWidth > 0)
            L = FBaseLength * W / FBaseWidth;
    }
    return {std::max<std::int64_t>(W, 1), std::max<std::int64_t>(L, 1)};
}

bool TFormImageResize::TakeTypedSize() {
    const int w = MEditWidth->Value(), l = MEditLength->Value();
    if (w == FWidth && l == FLength)
        return true;
    const auto [width, length] = AspectSize(w, l);
    if (!ImageLimits::PixelsWithinLimit(width, length)) {
        // Refused, the size previewed staying: the fields show the size named, the side typed as
        // typed and, with the aspect ratio kept, the other side as it makes it (where its field
        // can hold it), never a size passed on the way.
        FUpdating = true;
        for (const auto& [edit, side] : {std::pair{MEditWidth, width}, std::pair{MEditLength, length}})
            if (side <= SizeMax)
                SetSettledText(edit, QString::number(side));
        FUpdating = false;
        ShowSizeRefused(width, length);
        return false;
    }
    SetSize(w, l);
    return true;
}

void TFormImageResize::SetSize(std::int64_t W, std::int64_t L) {
    if (FUpdating)
        return;
    FUpdating = true;
    // A size above the cell limit is refused.
    std::tie(W, L) = AspectSize(W, L);
    if (!ImageLimits::PixelsWithinLimit(W, L)) {
        // The size kept stays on the track bars; the fields keep what they show.
        TrackBarWidth->setValue(FWidth);
        TrackBarLength->setValue(FLength);
        FUpdating = false;
        ShowSizeRefused(W, L);
        return;
    }
    TrackBarWidth->setValue(int(W));
    TrackBarLength->setValue(int(L));
    // An edit that shows the number already keeps its text as typed ("08" stays while typing).
    if (MEditWidth->Value() != W)
        MEditWidth->setText(QString::number(W));
    if (MEditLength->Value() != L)
        MEditLength->setText(QString::number(L));
    FWidth = int(W);
    FLength = int(L);
    Preview();
    FUpdating = false;
}

void TFormImageResize::Preview() {
    if (ImageMode || !MainLink || !isVisible())
        return;
    MainLink->SetStoredRect(ToQRect(FWork));
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRect, bus::RectStretchLast);
    // The bottom-left corner stays; the rectangle covers exactly the current size.
    FWork.Top = FWork.Bottom - FLength + 1;
    FWork.Right = FWork.Left + FWidth - 1;
    MainLink->SetStoredRect(ToQRect(FWork));
    MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRect, bus::RectStretchFirst);
}

void TFormImageResize::OkClick() {
    // A size typed past the cell limit is refused now, and the dialog stays.
    if (!TakeTypedSize())
        return;
    if (!ImageMode && MainLink) {
        MainLink->SetStoredRect(ToQRect(FWork));
        MainLink->SendBusMessage(bus::GroupSelection, bus::CmdRect, RectKeep);
    }
    Accept();
}

void TFormImageResize::Ended(bool Accepted) {
    if (!ImageMode && MainLink)
        MainLink->SendBusMessage(bus::GroupSelection, bus::CmdPreviewEnd, Accepted ? 1 : 0);
}
