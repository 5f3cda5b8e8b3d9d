#pragma once
// The outside world of the user-interface layer's windows: how a modal form waits for its answer,
// where a plain text is shown, which window the dialogs stand over, the file dialog of the file-name
// edits, what a file operation asks and shows, the screens' work areas, the frame the window manager
// gives a dialog and the drag loop. The application object holds one set (TApplication::Services());
// tests replace each part.

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MFileDialog;
class MFileOperationUI;
class MModalForm;
class QDrag;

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
    // Makes the dialog a file-name edit or a file command shows; unset, the program's (a
    // QFileDialog).
    std::function<std::unique_ptr<MFileDialog>()> FileDialogs;
    // What a file operation asks the person and shows; null, the program's (the numbered message
    // box and a modal progress window).
    MFileOperationUI* FileOperations = nullptr;
    // The available geometry of each screen, the primary first; unset, the screens' own.
    std::function<QList<QRect>()> WorkAreas;
    // The frame the window manager gave the last dialog it framed: a dialog the manager has not
    // framed yet is placed as if it had this frame. Unset until the first dialog is framed.
    std::optional<QMargins> DialogFrame;
    // Runs a prepared drag of rows or of a cell and answers the action taken; unset, the
    // platform's drag loop (copy or move, copy by default).
    std::function<Qt::DropAction(QDrag& Drag)> DragRunner;
};
