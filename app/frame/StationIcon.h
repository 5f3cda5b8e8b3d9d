#pragma once
// The station's own icon: a patch of knitted fabric, four rows of V stitches in two yarn colours
// with a band of the second colour across the middle, on a rounded ground. It is drawn here at each
// size a title bar, a task bar or a window list asks for, and set as the application's window icon,
// so that every window of the station (the main window, its MDI children, the dialogs and the
// message box) carries it.

#include <QIcon>

// The icon, drawn at 16, 24, 32, 48 and 64 pixels.
QIcon StationIcon();
// Makes StationIcon the application's window icon (once a QGuiApplication exists).
void InstallStationIcon();
