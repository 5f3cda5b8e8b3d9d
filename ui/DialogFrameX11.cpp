// On X11 the window manager chooses a window's buttons by its type. A dialog there keeps the minimise
// button whatever the toolkit's hints say, and maximise stays drawn (greyed) on a fixed size; a window
// typed as a torn-off tool window gets its title and close button only. That type comes first, the
// dialog type after it, for a window manager that reads only the second.
#include "ui/DialogFrame.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef KDS_HAVE_X11
// The X headers come last: their macros clash with names used by Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

void AskDialogFrame(QWidget* Window) {
    if (!Window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const auto window = static_cast<::Window>(Window->winId());
    Atom types[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLBAR", False),
                    XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False)};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(types), 2);
    XFlush(display);
}
#else
void AskDialogFrame(QWidget*) {}
#endif
