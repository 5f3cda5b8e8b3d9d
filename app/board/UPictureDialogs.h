#pragma once
// The six small dialogs of the picture operations: New Image, the colour count (also the black and
// white method), the image type of a BMP file, Repeat Paste, the free rotation and the resize of the
// picture or of the selection. Each is a bilingual tool window over a background picture, shown
// modally: Execute clears the accepted flag, shows the dialog and gives the flag back. A number
// edit takes what is typed as it is typed; a text that is not a whole number in its range gets the
// edit's last valid text back when the edit is left, and OK refuses it, naming the range.
//
// The rotation and the selection resize preview their result live in the current drawing through
// the main window's command bus, reached through MPictureDialogHost. The drawing notes what it holds
// when the preview begins (bus::CmdPreviewBegin); OK keeps the result, and every other way out of the
// dialog (Cancel, Escape, the close box) puts the picture, its selection and its undo back as noted.

#include "app/fabric/LBoardSh.h"
#include "ui/ModalForm.h"

#include <QRect>

#include <functional>
#include <utility>
#include <vector>

class MButton;
class MCheckBox;
class MGroupBox;
class MImage;
class MLabel;
class MNumEdit;
class MRadioButton;
class QLineEdit;
class QSlider;

// The catalogue texts of the number edits (code 11).
namespace numbermsg {
constexpr int Code = 11;
constexpr int OutOfRange = 5401; // (low;high): the edit takes a whole number from low to high
} // namespace numbermsg

// Makes Edit hold a whole number from Low to High. Typing leaves every text as typed (an empty
// edit, a sign alone, a number on its way), and each whole number in range typed on the way runs
// Changed (a preview, the other side of a size may follow it). The number the edit holds is the one
// the form sets, or one typed and then left or accepted (a sign key, an undo and what Changed writes
// into the edit while it follows the typing are typing too): when the edit is left for another
// control of its form with a text that is not a whole number in range, that number comes back and
// runs Changed again; leaving it for the form's default button leaves the text for that button to
// judge (NumberEditsValid).
void HoldWholeNumber(QLineEdit* Edit, int Low, int High, std::function<void(int)> Changed = {});
// Whether the text of Edit (one that HoldWholeNumber holds) is a whole number in its range.
bool HoldsWholeNumber(const QLineEdit* Edit);
// The last whole number in range the edit showed, typed or set.
QString LastValidText(const QLineEdit* Edit);
// The number the edit holds, and setting it (the text shown with it).
QString SettledText(const QLineEdit* Edit);
void SetSettledText(QLineEdit* Edit, const QString& Text);
// Takes the current text as the number held when it is valid, else puts the held number back.
void SettleNumber(QLineEdit* Edit);
// Before OK: the first enabled and visible edit of Form whose text is not a whole number in its
// range is named by its range in a message, gets its held number back and the focus: false. Else
// every edit's number is taken as held: true.
bool NumberEditsValid(QWidget* Form);

// What the rotation and selection-resize dialogs need of the main window: its command bus and the
// rectangle it stores for the stretch operations (cells, corners inclusive).
class MPictureDialogHost {
public:
    virtual ~MPictureDialogHost() = default;
    virtual int SendBusMessage(int Group, int Command, int Param = 0, int Param2 = 0) = 0;
    virtual QRect StoredRect() const = 0;
    virtual void SetStoredRect(const QRect& Rect) = 0;
};

// The base of the six: the background picture, the accepted flag and the edits' last valid texts.
class TPictureDialog : public MModalForm {
    Q_OBJECT
public:
    explicit TPictureDialog(QWidget* Parent = nullptr);

    MImage* MImage1;
    bool Accepted = false;
    // Shows the dialog modally; true when it was accepted. Whichever way the dialog was left (OK,
    // Cancel, Escape, its close box), Ended follows.
    bool Execute();

protected:
    // After each showing of Execute: a dialog that previews keeps its preview when Accepted, else
    // takes all of it back.
    virtual void Ended(bool Accepted) { (void)Accepted; }
    // A number edit of Digits digits that holds a whole number from Low to High (HoldWholeNumber).
    // Changed runs with each valid new text.
    MNumEdit* NumberEdit(QRect Bounds, int Digits, int Low, int High, const QString& Initial,
                         std::function<void(int)> Changed = {});
    // The OK and Cancel buttons: a click runs the given action, by default Accept or Cancel; OK runs
    // it only when every number edit holds a whole number in its range. OK is the default button.
    MButton* OkButton(QRect Bounds, std::function<void()> Ok = {});
    MButton* CancelButton(QRect Bounds, std::function<void()> Cancel = {});
    // Closes the dialog accepted, or not.
    void Accept();
    void Cancel();
    // Takes every number edit's text as its last valid text when it is one, else puts the last
    // valid text back (a showing after a cancel with a text being typed).
    void TakeValidTexts();
    // Draws the background picture over the whole form.
    void FinishLayout();
    // Before FinishLayout: a form too narrow for the longest of its titles in either language (its
    // captions and Others) to be read whole in the title bar, beside the icon and the title bar's
    // buttons, is widened, its controls moved to the middle of the new width.
    void FitTitles(const QStringList& Others = {});

public:
    // The width a title bar needs for Title.
    static int TitleBarWidth(const QString& Title);

protected:
    // A track bar placed as in English; mirrored with the form in Arabic.
    QSlider* TrackBar(const char* Name, QRect Bounds, int Low, int High);
    void DOAfterLanguageChange(int aNewLanguage) override;

private:
    std::vector<std::pair<QSlider*, QRect>> FTrackBars;
};

class TOFormNew : public TPictureDialog {
    Q_OBJECT
public:
    explicit TOFormNew(QWidget* Parent = nullptr);
    MNumEdit* MEditWidth;
    MNumEdit* MEditLength;
    MButton* MBtnOK;
    MButton* MBtnCancel;
    // The edits as numbers; below 1 the silent abort.
    int GetWidth() const;
    int GetLength() const;

protected:
    void showEvent(QShowEvent* Event) override;
};

class TFormColorNos : public TPictureDialog {
    Q_OBJECT
public:
    explicit TFormColorNos(QWidget* Parent = nullptr);
    MNumEdit* MEditColors;
    MLabel* MLabelColors;
    MRadioButton* MRadioBtnOrdered;
    MRadioButton* MRadioBtnThreShold;
    MButton* MBtnOK;
    MButton* MBtnCancel;
    // Set before Execute: the black-and-white method is asked instead of the count, under the
    // title of its own command.
    bool BlackWhiteMode = false;
    static const char* const BlackWhiteTitle[2];
    static const char* const ColorCountTitle[2];
    // N below 2 becomes 2.
    void SetColors(int N);
    // At least 2; -1 when the text is not a number.
    int GetColors() const;
    // 508 ordered, 507 threshold, -1 neither.
    int GetBWMethod() const;

protected:
    void showEvent(QShowEvent* Event) override;
};

class TFormFileType : public TPictureDialog {
    Q_OBJECT
public:
    explicit TFormFileType(QWidget* Parent = nullptr);
    MGroupBox* MGroupBox1;
    MRadioButton* MRadioButtonTrueColor;
    MRadioButton* MRadioButton16clr;
    MButton* MBtnOK;
    // 20 with "16 colors" checked, else 1.
    int GetImageType() const;
};

// The image-type question: the dialog made for one use; the checked type whatever closed it.
int AskImageType(QWidget* Parent = nullptr);

class TOFormPastRepeat : public TPictureDialog {
    Q_OBJECT
public:
    explicit TOFormPastRepeat(QWidget* Parent = nullptr);
    MNumEdit* MEditH;
    MNumEdit* MEditV;
    MCheckBox* MCheckBoxDiagonal;
    MRadioButton* MRadioButtonUp;
    MRadioButton* MRadioButtonDown;
    MButton* MBtnOK;
    MButton* MBtnCancel;
    // X negative upwards; Y -1 for the diagonal repeat.
    void GetRepeat(int& X, int& Y) const;
};

class TFormRotFree : public TPictureDialog {
    Q_OBJECT
public:
    explicit TFormRotFree(MPictureDialogHost* Host, QWidget* Parent = nullptr);
    MNumEdit* MEditAngle;
    QSlider* TrackBarAngle;
    MButton* MBtnOK;
    MButton* MBtnCancel;
    MPictureDialogHost* MainLink;
    int Angle() const { return FAngle; }
    // Starts the free rotation of the current drawing's selection; false without the main window.
    bool BeginRotation();
    // Previews the angle when it lies within -359 .. 359.
    void SetAngle(int A);

protected:
    void Ended(bool Accepted) override;

private:
    int FAngle = 0;
    bool FUpdating = false;
};

class TFormImageResize : public TPictureDialog {
    Q_OBJECT
public:
    // Picture mode without a host (the caller reads the size after OK); selection mode with one.
    TFormImageResize(bool ImageMode, MPictureDialogHost* Host, QWidget* Parent = nullptr);
    MNumEdit* MEditWidth;
    MNumEdit* MEditLength;
    QSlider* TrackBarWidth;
    QSlider* TrackBarLength;
    MCheckBox* MCheckBoxAspect;
    MCheckBox* MCheckBoxStretch;
    MLabel* MLabelStretch;
    MButton* MBtnOK;
    MButton* MBtnCancel;
    const bool ImageMode;
    MPictureDialogHost* MainLink;

    void SetWidth(int W);
    void SetLength(int L);
    // Starts the dialog from a picture's size, both sides at once: a size refused at the last
    // opening, still in the fields, plays no part.
    void SetPictureSize(int W, int L);
    int GetWidth() const;
    int GetLength() const;
    bool GetStretch() const;
    // Applies a size (with the aspect ratio when kept) and previews it.
    void SetSize(std::int64_t W, std::int64_t L);
    const TBoardRect& WorkRect() const { return FWork; }

protected:
    void showEvent(QShowEvent* Event) override;
    void Ended(bool Accepted) override;

private:
    void Preview();
    void EditChanged(int Dimension, int Value);
    // A side as its field shows it when it holds a whole number, else the side kept.
    int ShownWidth() const;
    int ShownLength() const;
    // The size with the aspect ratio applied when it is kept (each side at least 1).
    std::pair<std::int64_t, std::int64_t> AspectSize(std::int64_t W, std::int64_t L) const;
    // Applies the size the edits show when it is not the current one: false when it is refused.
    bool TakeTypedSize();
    void OkClick();

    TBoardRect FStart, FWork;
    int FWidth = 1, FLength = 1;
    std::int64_t FBaseWidth = 100, FBaseLength = 100;
    bool FUpdating = false;
    int FLastEdited = 1;
};
