#pragma once
// The application object: the one place where errors that escape an event handler are caught and
// shown, so that no exception crosses Qt's event dispatch. Creating it also gives every window of the
// program its one look (ApplyStationLook). It holds the services of the user-interface layer.

#include "ui/UiServices.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QObject;
class QStyle;

// The application-wide error handler. A program error goes through the numbered message box with
// the OK button, in the current language; before the box exists it is shown as plain text (its
// fallback text). The silent abort is shown by nobody. Any other error is shown with its own text.
// The handler itself never raises: whatever the message box answers is ignored, and a failure
// while showing falls back to the plain text.
class MMException {
public:
    static void ApplicationExceptionHandler(QObject* Sender, const std::exception& E);
    // An error that is not a std::exception at all.
    static void UnknownExceptionHandler(QObject* Sender);
    // The text shown for a thrown object that is not a std::exception.
    static QString UnknownErrorText();
};

// ---- The look of the program's windows. Qt's own edits, buttons, scroll bars, tabs and lists draw
// as the program's own controls do: raised and sunken 3-D edges in the system colours, no rounded
// or coloured focus frames, and one font, the language detail's.

// The system colour table as a palette: button face for windows and buttons, the 3-D edge colours
// for light, midlight, dark and shadow, grey text for what is disabled.
QPalette StationPalette();
// The font of the language details ("MS Sans Serif", 11 pixels), which this machine shows by
// Liberation Sans, or DejaVu Sans where that is missing or lacks the script (Arabic).
QFont StationFont();
// A new instance of the station's style, for the few proxies that change one of its hints (menus in
// their own direction, the hint pause): the application's style may itself be such a proxy, which
// cannot be made again by its name.
QStyle* NewStationStyle();
// Puts the classic style, the palette and the font on the running application; TApplication's
// constructor calls it, so every program of the station and every test starts with them.
void ApplyStationLook();

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // MMException::ApplicationExceptionHandler without a sender.
    static void ShowException(const std::exception& e);
    // The services of the running application object; a program that runs on Qt's own application
    // object (a shell tool, a bench) has one set of its own.
    static TUiServices& Services();
    // The errors that came out of a handler and were caught here, having unwound through Qt's event
    // delivery: every handler of the station runs its work in GuardedAction, so none is expected.
    static int EscapedErrors();

private:
    TUiServices FServices;
};

// Runs Action; an error it raises is shown by the application's handler and goes no further.
void GuardedAction(const std::function<void()>& Action);

// Calls Slot with Args when it takes them, else with none.
template <class F, class... A>
void CallGuardedSlot(F& Slot, A&&... Args) {
    if constexpr (std::is_invocable_v<F&, A...>)
        Slot(std::forward<A>(Args)...);
    else
        Slot();
}

// Slot as a handler that runs under GuardedAction: connected to a signal or a timer, whatever it
// raises is shown there and never unwinds through Qt's event delivery. Slot takes every argument of
// the signal or none.
template <class F>
auto Guarded(F Slot) {
    // The choice between the arguments and none is made in a function of its own: clang 14 would
    // compile the branch not taken inside the inner lambda.
    return [Slot = std::move(Slot)](auto&&... Args) mutable {
        GuardedAction([&] { CallGuardedSlot(Slot, std::forward<decltype(Args)>(Args)...); });
    };
}
