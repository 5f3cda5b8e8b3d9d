#include "ui/ModalForm.h"

#include "ui/UApplication.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>

MModalForm::MModalForm(QWidget* Parent) : MForm(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {}

MModalForm::~MModalForm() {
    if (FLoop)
        FLoop->quit();
}

int MModalForm::ShowModal() {
    if (FShowing)
        return mrNone;
    FModalResult = mrNone;
    FShowing = true;
    setWindowModality(Qt::ApplicationModal);
    TUiServices& services = TApplication::Services();
    if (FPlace)
        PlaceAt(*FPlace);
    else
        PlaceOver(DialogAnchor(services.MainWindow));
    FPlace.reset();
    // The frame of a dialog while shown: its size fixed, so the window manager gives it no sizing
    // handle and no maximise button. Its own limits come back when it is hidden.
    const QSize minimum = minimumSize(), maximum = maximumSize();
    setFixedSize(size());
    show();
    activateWindow();
    if (services.ModalRunner) {
        services.ModalRunner(*this);
    } else if (FModalResult == mrNone) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        FLoop = nullptr;
    }
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    FShowing = false;
    hide();
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    return FModalResult;
}

void MModalForm::SetModalResult(int Value) {
    FModalResult = Value;
    if (Value != mrNone && FLoop)
        FLoop->quit();
}

void MModalForm::SetDefaultButton(QPushButton* Button) {
    if (FDefault)
        FDefault->setDefault(false);
    FDefault = Button;
    if (Button)
        Button->setDefault(true);
}

void MModalForm::closeEvent(QCloseEvent* Event) {
    // Closing the window is Cancel; the form is only hidden, its owner frees it.
    if (FShowing) {
        Event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    MForm::closeEvent(Event);
}

void MModalForm::keyPressEvent(QKeyEvent* Event) {
    // Only what the focused control left over comes here.
    if (FShowing && DialogKey(*this, *Event, FDefault, [this] {
            SetModalResult(mrCancel);
            return true;
        }))
        return;
    MForm::keyPressEvent(Event);
}

bool MModalForm::DialogKey(QWidget& Window, const QKeyEvent& Event, QPushButton* Default,
                           const std::function<bool()>& Escape) {
    if ((Event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (Event.key() == Qt::Key_Escape)
        return Escape && Escape();
    if (Event.key() != Qt::Key_Return && Event.key() != Qt::Key_Enter)
        return false;
    auto* focused = qobject_cast<QPushButton*>(Window.focusWidget());
    QPushButton* button = focused ? focused : Default;
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}
