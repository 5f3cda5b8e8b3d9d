#pragma once
// Opening files in the main window, from every road: the name on the command line, the files of a
// drop, File > Open Project, the projects Telephone Transfer received and the desktop restore. A
// picture opens in a drawing of its own unless a machine file of its base name stands beside it; a
// machine file, a project data file or such a picture opens as a project. A project that is open
// already is brought forward and given back instead of opened again, so two containers never edit
// the same files. Each road makes whole the cut saves it meets and, once done (opened or failed),
// tells the designer what the repairs did (TellRepairedSets).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MBusDrawing;
class MBusProject;
class QUrl;
class QWidget;
class TFormOpenProj;
struct TMainSettings;

// What the opener asks of the main window.
class MFileOpenerHost {
public:
    virtual ~MFileOpenerHost() = default;
    // The registered projects, in order.
    virtual std::vector<MBusProject*> Projects() const = 0;
    // A new project container or drawing, registered; raises when none can be made.
    virtual MBusProject* NewPrjContainer() = 0;
    // A new stand-alone drawing, registered, that Fill fills; when Fill raises, the window is
    // discarded and the error passed on.
    virtual MBusDrawing* NewFilledDrawing(const std::function<void(MBusDrawing&)>& Fill) = 0;
    // Removes a window that failed to open from the registry and frees it.
    virtual void Discard(QWidget* Window) = 0;
    // Makes the project's bar the active child and its project the current one.
    virtual void BringProjectForward(MBusProject& Project) = 0;
    // A project was opened.
    virtual void DeskTopChanged() = 0;
    virtual TMainSettings& Settings() = 0;
    // Keeps the settings changed (a folder chosen) in the settings file.
    virtual void StoreSettings() = 0;
    // The machine-file dialog; null before it is made.
    virtual TFormOpenProj* MachineFileDialog() const = 0;
};

class TFileOpener {
public:
    // Owner: the window the transfer window is shown over.
    TFileOpener(MFileOpenerHost& Host, QWidget* Owner);

    // A picture, a machine file or a project data file, by the type of its name; any other name is
    // passed over.
    void OpenAnyFile(const QString& FileName);
    // The first argument of the command line, taken from the current folder; an error is shown.
    void OpenCommandLine(const QStringList& Arguments);
    MBusProject* OpenProjectFile(const QString& FileName);
    // The open project whose project data file FileName names (by any of the project's three names;
    // compared as canonical paths); null when none is.
    MBusProject* FindOpenProject(const QString& FileName) const;
    MBusDrawing* OpenImageFile(const QString& FileName, int FileType);
    // The files of one drop, in order: each opens on its own; an error is shown and the next goes on.
    void OpenDroppedFiles(const QStringList& FileNames);
    // The local files among the dropped URLs, in order, opened as OpenDroppedFiles opens them.
    void OpenDroppedUrls(const QList<QUrl>& Urls);
    // File > Open Project: the machine-file dialog, starting in the last project open folder, then
    // the chosen file opens as a project. Null when the dialog was cancelled.
    MBusProject* OpenProjectByDialog();
    // File > Telephone Transfer: the transfer window, shown modally and starting in the last project
    // open folder; once it has closed, every machine program file it received opens as a project, in
    // order (an error is shown and the next goes on).
    void TelephoneTransfer();

private:
    // The roads without the message of what the repairs did: the public ones tell it once at their end.
    void OpenAnyFileQuietly(const QString& FileName);
    MBusProject* OpenProjectFileQuietly(const QString& FileName);
    MBusDrawing* OpenImageFileQuietly(const QString& FileName, int FileType);

    MFileOpenerHost& FHost;
    QWidget* FOwner;
};
