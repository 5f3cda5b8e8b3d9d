#pragma once
// The station's main window: the maximised frame "JXW777" with its four docks around the MDI area,
// the main menu with the Language menu, the five drawing toolbars and the status bar with the needle
// and line read-out. It keeps the stored settings, the registry of drawing windows and project
// containers with the command bus that drives them, opens the files named on the command line or
// dropped on it (through its file opener), copies changed projects to the desktop folder every few
// minutes and brings them back after a crash.

#include "app/board/UPictureDialogs.h"
#include "app/desktop/UDeskTopSaver.h"
#include "app/frame/BusCodes.h"
#include "app/frame/UBusSeams.h"
#include "app/frame/UFileOpener.h"
#include "app/frame/UMainServices.h"
#include "app/frame/UMainSettings.h"
#include "app/frame/UMainTools.h"
#include "app/frame/USaveImageDialog.h"
#include "app/project/UPrjServices.h"
#include "ui/Adapter.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MLabel;
class MMainMenu;
class MMessageService;
class QMdiArea;
class QMdiSubWindow;
class TDockArea;
class TFriendlyStatusBar;
class TMessageBox;
class TFormOpenProj;
class TImageIO;
class TMainMenu;

class TFormMain : public MForm,
                  public MMainToolsHost,
                  public MPictureDialogHost,
                  public MDeskTopHost,
                  public MKnitWindowHost,
                  public MPrjContainerHost,
                  public MFileOpenerHost {
    Q_OBJECT
public:
    explicit TFormMain(TMainServices Services, QWidget* Parent = nullptr);
    ~TFormMain() override;

    // ---- Life cycle.
    // The start-up steps, in order. An error of a step ends the sequence and is raised.
    void FormCreate();
    // Runs when the program shows the window (also the first time).
    void FormShow();
    // The closing of the frame: Close All, then the desktop folder is emptied. False (nothing
    // emptied) when a window refused to close.
    bool FormClose();
    // Writes the settings (the language as the pack has it now).
    void FormDestroy();

    // The services the main window gives each project container it makes.
    TPrjServices& ProjectServices() override { return FServices.Projects; }

    // ---- Settings.
    TMainSettings& Settings() override { return FSettings; }
    const TMainSettings& Settings() const { return FSettings; }
    void ReadSettings();
    // Writes the settings that changed, the language as the pack has it now (at exit).
    void WriteSettings();
    // Writes the settings when they differ from what the file was last given or read from: each
    // change is kept as it is made (Options accepted, the language switched, a folder or a machine
    // chosen), so a crash loses none. Only the values changed here are written: another station's
    // changes to the others stay in the file.
    void StoreSettings() override;
    // What the status bar says of a settings file that cannot be written; empty when it could.
    QString SettingsNote() const;
    int TickLimit() const { return FDeskTop->TickLimit(); }
    // Takes changed settings into effect: the tick limit from the minutes, the two list switches.
    void SettingsChanged();
    // Tools > Options over the settings; true on OK.
    bool toolsOptionsClick();
    QString DeskTopFolder() const override { return FDeskTop->Folder(); }
    QString CacheFolder() const override { return FCacheFolder; }

    // ---- Files: opened by the file opener (UFileOpener.h), which says what each does.
    MBusProject* OpenProjectFile(const QString& FileName);
    MBusProject* FindOpenProject(const QString& FileName) const override;
    MBusDrawing* OpenImageFile(const QString& FileName, int FileType);
    void OpenDroppedFiles(const QStringList& FileNames);
    // File > New Project: a new container makes a new project; an error closes it and is raised.
    MBusProject* FileNewProjectClick();
    // File > Open Project.
    MBusProject* FileOpenProjectClick();
    // File > Telephone Transfer.
    void FileTelephoneTransferClick();

    // ---- The registry and the command bus.
    // A drawing window of the main window: it may grow with the zoom up to the free work area.
    MBusDrawing* NewKnitWindow(bool StandAlone = true) override;
    MBusDrawing* NewFilledDrawing(const std::function<void(MBusDrawing&)>& Fill) override;
    MBusProject* NewPrjContainer() override;
    int SendCommand(int Group, int Command, int Param = 0, int Param2 = 0);
    // Runs a message on the target drawing through the table of the bus's handlers.
    int ExecCommand(int Group, int Command, int Param = 0, int Param2 = 0);
    int SendPrjCommand(int Group, int Command, int Param = 0, int Param2 = 0);
    int ExecPrjCommand(int Group, int Command, int Param = 0, int Param2 = 0);
    // Notifications of the drawings; code 9 raises the silent abort when the closing is cancelled
    // (the drawing's close handler ignores its close event then).
    int KnitWindowNotify(int Group, int Code, int Param = 0, int Param2 = 0) override;
    int PrjContainerNotify(int Group, int Code, int Param = 0, int Param2 = 0) override;
    void SetCurrentWindow(int Id);
    MBusDrawing* FindKnitWindow(int Id) const;
    MBusProject* FindPrjContainer(int Id) const;
    MBusProject* FindPrjOfKnitWindow(const MBusDrawing* Window) const override;
    // The project that Save Project and Save Project As work on while window Id is the current one:
    // the project container numbered Id, or the project whose own drawing (its stand-alone flag
    // clear) is numbered Id; null for any other window.
    MBusProject* ProjectOfWindow(int Id) const;
    // A stand-alone drawing closes: asks to save its changes (Yes, No, Cancel); Cancel, a box closed
    // without a button, a cancelled Save As or a failed save raise the silent abort and the drawing
    // stays registered.
    void KnitWindowClosing(int Id);
    void PrjContainerClosing(int Id);
    void RestoreDetachedContainer() override;
    // Every project container, then every drawing, newest first, is asked to close; false at the
    // first that refuses.
    bool CloseAll();
    int CurrentWindowNumber() const { return FCurrentWindow; }
    MBusDrawing* TargetDrawing() const;
    MBusProject* CurrentProject() const;
    MBusProject* DetachedContainer() const;
    // The registered windows, in order (closed ones left out).
    std::vector<MBusDrawing*> Drawings() const;
    std::vector<MBusProject*> Projects() const override;
    QRect StoredRect() const override { return FStoredRect; }
    void SetStoredRect(const QRect& Rect) override { FStoredRect = Rect; }

    // ---- Pictures.
    // Saves a drawing's picture (511); AsNew asks for a new name (512). False when cancelled.
    bool SavePicture(MBusDrawing& Drawing, bool AsNew);
    // The file type a BMP is written with: 1 true colour, 20 sixteen colours; 0 when cancelled.
    int AskFileType();

    // ---- The frame.
    int ReservedClientWidth() const override;
    int ReservedClientHeight() const override;
    // The client area of the frame (between the menu and the status bar).
    QSize MainClientSize() const override;
    QMdiArea* Client() const override { return FClient; }
    MMainMenu* OMainMenu() const { return FMainMenu; }
    // The File, Image, Window, Tools and Help menus of OMainMenu with their items and handlers.
    TMainMenu& MainMenu() const { return *FMenu; }
    TFriendlyStatusBar* FriendlyStatusBar1() const { return FStatusBar; }
    MLabel* LabelXCaption() const { return FLabelXCaption; }
    TDockArea* DockUp = nullptr;
    TDockArea* DockLeft = nullptr;
    TDockArea* DockRight = nullptr;
    TDockArea* DockBottom = nullptr;
    TMainToolbars* Tools() const override { return FTools.get(); }
    void ApplyToolsToWindow(MBusDrawing& Window);

    // ---- Desktop autosave and the toolbars' hiding.
    void Timer1Timer();
    TDeskTopSaver& DeskTop() { return *FDeskTop; }
    // A pass of the autosave, written through before it returns (tests, tools).
    void SaveDeskTop() {
        FDeskTop->Save();
        FDeskTop->Wait();
    }
    // Reopens the desktop list's projects (TDeskTopSaver::Restore), then tells what the repairs of
    // their cut saves did.
    void RestoreDeskTop();
    // The start's repair of the folders the station knows (the last project folder, the folders of
    // the desktop list's projects), in a thread of its own so that the start goes on meanwhile; what it
    // did is told once it has ended. Runs when the services ask for it (RepairKnownFolders).
    void RepairKnownFolders();
    // Waits until that repair has ended (tests; the exit).
    void WaitForKnownFolders();
    void ClearDeskTop() { FDeskTop->Clear(); }
    // A project was saved, opened or closed: the desktop list is written again when what it says
    // changed.
    void DeskTopChanged() override;
    std::function<void()> DeskTopCopiesWritten() const override { return FDeskTop->PassEnded(); }
    QString DeskTopListFile() const { return FDeskTop->ListFile(); }
    int TickCounter() const { return FDeskTop->TickCounter(); }
    bool ToolbarsHidden() const { return FToolbarsHidden; }
    QTimer& Timer1() { return FTimer; }

    // ---- MMainToolsHost
    int SendBusMessage(int Group, int Command, int Param, int Param2) override;
    bool ExecuteColorDialog(TColor& Color) override;
    QLabel* LabelXValue() override;
    QLabel* LabelYValue() override;
    bool ExecuteRepeatPaste(int& X, int& Y) override;
    void ExecuteFreeRotation() override;
    void ExecuteSelectionResize() override;

    // ---- MDeskTopHost
    std::vector<MBusProject*> DeskTopProjects() const override { return Projects(); }
    MBusProject* OpenDeskTopProject(const QString& FileName) override { return OpenProjectFile(FileName); }
    void ShowDeskTopNote(const QString& Text) override;
    bool MayReopenAs(const QString& OwnName, QString& Holder) override;

    // ---- MKnitWindowHost
    TFormImageResize* PictureResizeDialog() const override { return FormImageResize.get(); }
    std::function<void()> PictureWorkSeam() const override { return FServices.PictureWork; }

    // ---- MFileOpenerHost
    TFormOpenProj* MachineFileDialog() const override { return FormOpenProj.get(); }

    // ---- The machine-file dialog and the picture dialogs, made hidden at start (steps 12 and 16).
    std::unique_ptr<TFormOpenProj> FormOpenProj;
    std::unique_ptr<TFormColorNos> FormColorNos;
    std::unique_ptr<TOFormNew> OFormNew;
    std::unique_ptr<TFormImageResize> FormImageResize;
    std::unique_ptr<TOFormPastRepeat> OFormPastRepeat;
    std::unique_ptr<TFormRotFree> FormRotFree;
    std::unique_ptr<TFormImageResize> FormSelectionResize;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    // The autosave's note in the status bar follows the language.
    void DOAfterLanguageChange(int aNewLanguage) override;

private:
    // The menu's handlers create and discard windows as the frame's own file commands do.
    friend class TMainMenu;
    // The handlers of the bus's commands close drawings and choose the current project.
    friend struct TBusCall;
    struct TChild {
        QPointer<QWidget> Window;
        MBusDrawing* Drawing = nullptr;
        MBusProject* Project = nullptr;
    };
    void BuildFrame();
    void MakeFolders();
    void Register(QWidget* Window, MBusDrawing* Drawing, MBusProject* Project);
    void Unregister(const QWidget* Window);
    // Removes a window that failed to open from the registry and frees it.
    void Discard(QWidget* Window) override;
    // Makes the project's bar the active child and its project the current one.
    void BringProjectForward(MBusProject& Project) override;
    QMdiSubWindow* SubWindowOf(const QWidget* Window) const;
    // Closes a child through its MDI window; false when it refused.
    bool CloseChild(QWidget* Window);
    bool SaveImageAs(MBusDrawing& Drawing);
    // After a drawing was written: a changed project whose drawing it is is copied by a pass now.
    void PictureWritten(MBusDrawing& Drawing);
    void HideOrShowToolbars();
    bool DrawingIsActive() const;

    // The program-wide settings of the model into FSettings.
    void TakeModelSettings();
    // FSettings into the file; the file stays as it was when it cannot hold them, and the status bar
    // names it until a writing goes through.
    void PutSettings();
    // The desktop note and the settings note in the status bar's note panel.
    void ShowNotes();

    TMainServices FServices;
    TMainSettings FSettings;
    // What the settings file was last given or read from.
    TMainSettings FStoredSettings;
    // The settings file that could not be written at the last try; empty when it could.
    QString FUnwritableSettings;
    // What the desktop copies last said for the status bar.
    QString FDeskTopNote;
    std::unique_ptr<TMessageBox> FMessageBox;
    MMessageService* FOldMessages = nullptr;
    bool FMessagesInstalled = false;
    std::unique_ptr<TMainToolbars> FTools;

    MMainMenu* FMainMenu = nullptr;
    std::unique_ptr<TMainMenu> FMenu;
    TFriendlyStatusBar* FStatusBar = nullptr;
    MLabel* FLabelXValue = nullptr;
    MLabel* FLabelYValue = nullptr;
    MLabel* FLabelXCaption = nullptr;
    QMdiArea* FClient = nullptr;

    std::unique_ptr<TDeskTopSaver> FDeskTop;
    TFileOpener FOpener;
    std::unique_ptr<QThread> FKnownFolders;
    QString FCacheFolder;
    QTimer FTimer;
    bool FTimerBusy = false;
    bool FShownOnce = false;
    bool FCreated = false;
    bool FToolbarsHidden = false;
    std::array<bool, 5> FSavedToolbarVisible{};

    std::vector<TChild> FChildren;
    int FNextWindow = 1;
    int FCurrentWindow = 0;
    QPointer<QWidget> FTargetWindow;
    MBusDrawing* FTarget = nullptr;
    QPointer<QWidget> FCurrentProjectWindow;
    MBusProject* FCurrentProject = nullptr;
    QPointer<QWidget> FDetachedWindow;
    MBusProject* FDetached = nullptr;
    QRect FStoredRect;
};

// The main window; null while there is none.
extern TFormMain* FormMain;
