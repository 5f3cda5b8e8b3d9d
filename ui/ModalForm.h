#pragma once
// A bilingual form shown as a modal dialog: the form is shown at the place its caller gives, or
// else over the middle of the window that asked for it, the caller waits in a local event loop until a button
// sets the modal result or the window is closed (Cancel), and the form is hidden again. Return presses the
// focused button, else the default button (OK); Escape is Cancel; a control that takes Return itself (a
// multi-line text, a grid cell) keeps it. Tests replace the waiting with the application's modal runner
// (TUiServices), which plays the user's part.

#include "ui/Adapter.h"

#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class QEventLoop;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

class MModalForm : public MForm {
    Q_OBJECT
public:
    explicit MModalForm(QWidget* Parent = nullptr);
    ~MModalForm() override;

    // Shows the form modally and returns its modal result (mrCancel when it was closed otherwise).
    int ShowModal();
    // The next showing puts the form's top-left corner (its frame's) at the screen point At, kept
    // whole on that screen's work area, instead of over the middle of the window that asked.
    void SetPlace(QPoint At) { FPlace = At; }
    bool HasPlace() const { return FPlace.has_value(); }
    bool IsModal() const { return FShowing; }
    int ModalResult() const { return FModalResult; }
    // Sets the result; any result but mrNone ends a modal showing.
    void SetModalResult(int Value);
    // The button Return presses when no button has the focus, drawn as the default.
    void SetDefaultButton(QPushButton* Button);
    QPushButton* DefaultButton() const { return FDefault; }

    // A dialog of numbers: each showing orders the Tab chain as the controls stand and starts in the
    // first field with its text selected (StartAtFirstField), so what is typed at once replaces it.
    void SetStartAtFirstField(bool Value) { FFirstField = Value; }
    bool StartsAtFirstField() const { return FFirstField; }

    // The keys every modal window of the station answers alike while it waits for its answer, each
    // only without a modifier (the keypad's aside): Return or Enter presses the focused button of
    // Window, else Default, when that one is enabled and shown; Escape runs Escape, which answers
    // whether it took the key. True when the key was taken.
    static bool DialogKey(QWidget& Window, const QKeyEvent& Event, QPushButton* Default,
                          const std::function<bool()>& Escape);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    int FModalResult = mrNone;
    bool FShowing = false;
    QEventLoop* FLoop = nullptr;
    QPointer<QPushButton> FDefault;
    std::optional<QPoint> FPlace;
    bool FFirstField = false;
};

// The controls of Form's own window that take the focus by Tab, in the order a reader meets them
// where they stand now: row by row from the top (controls whose middles share a line make a row),
// each row from the left, or from the right for a right-to-left reader. Hidden and disabled
// controls count too (a page of a tab control, a field switched off), in their places; the inner
// parts of a compound control (a spin box's or a combo box's edit) do not, nor the controls of a
// window Form owns (a dialog of its own, a popup), which has a Tab chain of its own.
QList<QWidget*> ControlsInReadingOrder(QWidget& Form, bool RightToLeft);
// Orders Form's Tab chain in that reading order, and gives the focus to the first field (a text
// or number edit, a spin box) that is shown and enabled, its text selected; without one, to the
// first control that is not a push button, so that Return presses the default button; the focus
// stays where it was when there is neither.
void StartAtFirstField(QWidget& Form, bool RightToLeft);
