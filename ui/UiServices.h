#pragma once
// The outside world of the user-interface layer's windows: how a modal form waits for its answer,
// where a plain text is shown and which window the dialogs stand over. The application object holds
// one set (TApplication::Services()); tests replace each part.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class MModalForm;

// A plain text in the platform's own critical box over the active window, titled with the
// application's name.
void ShowCriticalText(const QString& Text);

struct TUiServices {
    // While set, a modal form calls it once it is shown instead of waiting for the user; a form
    // whose result is still mrNone afterwards ends with mrCancel.
    std::function<void(MModalForm& Form)> ModalRunner;
    // Where plain texts are shown (an error no message box can show).
    std::function<void(const QString& Text)> PlainMessage = ShowCriticalText;
    // The window the modal forms and the message box stand over when no window of the station is
    // active (the station's main window names itself here).
    QPointer<QWidget> MainWindow;
};
