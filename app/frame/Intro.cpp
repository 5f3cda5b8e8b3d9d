/*
 * Builds the intro window and the about window. The intro is borderless, stays on top, does not
 * take the focus when shown, and is covered by a stretched picture button. The about window is a
 * modal form with a stretched picture under two translucent labels and an OK button that ends it
 * with mrOk.
 */
#include "app/frame/Intro.h"

#include "app/frame/TwoImageButton.h"
#include "app/frame/UMainTools.h"
#include "editors/FormParts.h"
#include "ui/Image_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/label_m.h"

#include <QPushButton>

#include <memory>

// Halves the free space on each axis. A 1920 x 1080 screen and the 500 x 250 intro give (710,
// 415). A window larger than the screen gives a negative origin: 400 - 500 = -100 halves to -50.
QPoint CentredOrigin(QSize Screen, QSize Window) {
    return {(Screen.width() - Window.width()) / 2, (Screen.height() - Window.height()) / 2};
}

TFormIntro::TFormIntro(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormIntro"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The main window centres it on its screen as it shows it.
    resize(500, 250);
    MTwoImageButton1 = new MTwoImageButton(this);
    // Reads rect() after the resize above, so the button covers all 500 x 250 pixels; before it,
    // the button would take the window's earlier size.
    MTwoImageButton1->setGeometry(rect());
    MTwoImageButton1->SetStretch(true);
    MTwoImageButton1->SetPicture(
        QPixmap::fromImage(LoadStationPicture(QStringLiteral("Bitmaps\\Intro.bmp"))));
}

TFormIntro::~TFormIntro() = default;

TFormAbout::TFormAbout(QWidget* Parent) : MModalForm(Parent) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    PrepareForm(*this, 392, 228, QStringLiteral("حول JXW777"), QStringLiteral("About JXW777"));
    setObjectName(QStringLiteral("FormAbout"));
    MImage1 = new MImage(this, this);
    MImage1->SetBounds(0, 0, 392, 228);
    MImage1->SetStretch(true);
    MImage1->SetPicture(QPixmap::fromImage(LoadStationPicture(QStringLiteral("Bitmaps\\About.bmp"))));
    lblData1 =
        MakeLabel(this, this, QRect(24, 110, 344, 20), "محطة تصميم الحياكة", "Knitting design station");
    lblData4 = MakeLabel(this, this, QRect(24, 136, 344, 20), "الإصدار " KDS_STATION_VERSION,
                         "Version " KDS_STATION_VERSION);
    for (MLabel* l : {lblData1, lblData4}) {
        l->SetAlignment(taCenter);
        l->M_SelfAlign = false; // centred under the name in every language
    }
    btnOK = MakeButton(this, QRect(158, 190, 75, 25), "موافق", "OK");
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    SetDefaultButton(btnOK);
    FormCreate();
    FinishLoading();
}

TFormAbout::~TFormAbout() = default;

// Clears the labels' fill so the about picture shows through around their text.
void TFormAbout::FormCreate() {
    for (MLabel* l : {lblData1, lblData4}) {
        l->setAutoFillBackground(false);
        l->setAttribute(Qt::WA_TranslucentBackground);
    }
}

void TFormAbout::btnOKClick() {
    SetModalResult(mrOk);
}

void ShowAbout() {
    // Owned here, so the window is freed when ShowAbout returns.
    auto about = std::make_unique<TFormAbout>();
    about->hide();
    about->ShowModal();
}
