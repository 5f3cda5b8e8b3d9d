/*
 * Makes a picture that acts as a button. The first pointer move over it shows its focus picture
 * and sends each direct sibling button back to its down picture. A left press followed by a left
 * release inside it is a click, handled by Click. FFocused records which picture was last asked
 * for, and FPressed carries a left press over to the release.
 */
#include "app/frame/TwoImageButton.h"

#include "imaging/Bitmap.h"
#include "imaging/ImageIO.h"

#include <QMouseEvent>

MTwoImageButton::MTwoImageButton(QWidget* Owner) : TImage(Owner) {
    setMouseTracking(true);
}

MTwoImageButton::~MTwoImageButton() = default;

// Reads the file into a bitmap through the image reader and swaps the shown picture only when the
// converted image is not null.
void MTwoImageButton::LoadPicture(const QString& FileName) {
    try {
        TBitmap bitmap;
        TImageIO io;
        io.SetAttachedBitmap(&bitmap);
        io.LoadFromFile(FileName);
        const QImage image = bitmap.ToQImage();
        if (!image.isNull())
            SetPicture(QPixmap::fromImage(image));
    } catch (const std::exception&) {
        // A hover picture that cannot be read is not worth a message on every pointer move: the
        // picture shown stays.
    }
}

void MTwoImageButton::ShowFocusImage() {
    FFocused = true;
    if (!M_FocusImageName.isEmpty())
        LoadPicture(M_FocusImageName);
}

void MTwoImageButton::ShowDownImage() {
    FFocused = false;
    if (!M_DownImageName.isEmpty())
        LoadPicture(M_DownImageName);
}

// Only a focused button reloads its down picture, so siblings that are already down do no reading.
void MTwoImageButton::LeaveFocus() {
    if (FFocused)
        ShowDownImage();
}

void MTwoImageButton::PlayWave() {
    if (M_WaveImageName.isEmpty() || !M_MediaPlayer)
        return;
    M_MediaPlayer->SetFileName(M_WaveImageName);
    M_MediaPlayer->Open();
    M_MediaPlayer->Play();
}

void MTwoImageButton::Click() {
    // Clicking() reports true for the whole of OnClick.
    FClicking = true;
    ShowDownImage();
    PlayWave();
    if (OnClick)
        OnClick(this);
    FClicking = false;
}

void MTwoImageButton::mouseMoveEvent(QMouseEvent* Event) {
    // Only the first move after focus was lost changes pictures; later moves over the button
    // reload nothing.
    if (!FFocused) {
        ShowFocusImage();
        if (QWidget* owner = parentWidget())
            for (MTwoImageButton* sibling :
                 owner->findChildren<MTwoImageButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (sibling != this)
                    sibling->LeaveFocus();
    }
    TImage::mouseMoveEvent(Event);
}

void MTwoImageButton::mousePressEvent(QMouseEvent* Event) {
    FPressed = Event->button() == Qt::LeftButton;
    TImage::mousePressEvent(Event);
}

void MTwoImageButton::mouseReleaseEvent(QMouseEvent* Event) {
    // A press with another button, or a release outside the button after dragging off, makes no
    // click.
    const bool click =
        FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    TImage::mouseReleaseEvent(Event);
    if (click)
        Click();
}
