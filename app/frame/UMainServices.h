#pragma once
// What the main window is given when the station starts, apart from the main window's own header:
// what starts the station (the program, the tests, the tools) fills it in without knowing the window.

#include "app/frame/USaveImageDialog.h"
#include "app/project/UPrjServices.h"
#include "platform/Color.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MMessageService;
class QWidget;
class TImageIO;

// The outside world of the main window, given when the station starts: tests replace each part.
struct TMainServices {
    // The INI file of the settings.
    QString SettingsFile;
    // The folder the desktop autosave keeps its copies in; empty: "DeskTop" of the application
    // folder. The screenshot tool gives each scene a folder of its own.
    QString DeskTopFolder;
    // The arguments left after Qt's own options, without the program's name.
    QStringList Arguments;
    // Save Image As: true with the chosen name and the index of the chosen filter; false when
    // cancelled.
    std::function<bool(const TSaveImageRequest& Request, QString& FileName, int& FilterIndex)>
        SaveImageDialog;
    // The colour dialog: true with the chosen colour.
    std::function<bool(TColor& Color)> ColorDialog;
    // Whether a BMP is written in true colour (1) or in 16 colours (20); 0 when cancelled.
    std::function<int()> ImageTypeQuestion;
    // The beep of a drop.
    std::function<void()> Beep;
    // The message service the windows show their numbered messages through; when none is given the
    // main window creates the message box over the catalogue.
    MMessageService* Messages = nullptr;
    // The intro window shown while the main window is created (owned by the caller of the function).
    std::function<std::unique_ptr<QWidget>(QWidget* Owner)> MakeIntro;
    // Timer1 runs; tests call its handler themselves.
    bool RunTimer = true;
    // The start makes whole the cut saves of the folders the station knows (RepairKnownFolders), in a
    // thread of its own: the station sets it; tests that ask for it wait for the thread.
    bool RepairKnownFolders = false;
    // Import From Scanner: scans into the component's attached bitmap, true when a picture came; by
    // default the component's own acquisition through the scanner's dialog.
    std::function<bool(TImageIO& IO)> AcquireImage;
    // Called in the worker of a drawing's picture operation before it makes its new picture (a test
    // holds the operation there); unset, nothing.
    std::function<void()> PictureWork;
    // What the main window's project containers are given: the station puts its own windows in
    // once the main window is created.
    TPrjServices Projects;
};
