#pragma once
// The frame a dialog gets from the window manager: a title bar with only the close button.

class QWidget;

// Asks the window manager for a dialog's frame: a title with the close button and no minimise or
// maximise button. Call it before the window is shown, with the window's size fixed for its showing
// (which takes away the sizing handle). Does nothing where the display is not X11.
void AskDialogFrame(QWidget* Window);
