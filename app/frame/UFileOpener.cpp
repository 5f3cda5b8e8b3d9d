#include "app/frame/UFileOpener.h"

#include "app/files/UProjectFiles.h"
#include "app/frame/UBusSeams.h"
#include "app/frame/UMainSettings.h"
#include "app/project/UOpenProj.h"
#include "app/transfer/UFormTelCalls.h"

#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "platform/Errors.h"
#include "platform/PlainFile.h"
#include "ui/UApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <type_traits>

namespace {

// Raises the reader's "Cannot open" error when Name is not a plain file that can be opened; a pipe
// or device is refused without waiting.
void CheckOpenable(const QString& Name) {
    ReadPlainFileHead(Name, 0);
}

// Runs one road that may repair cut sets, then tells the designer once what the repairs did, whether
// the road opened its file or failed (its error is shown after).
template <typename F>
auto Telling(F Road) -> decltype(Road()) {
    try {
        if constexpr (std::is_void_v<decltype(Road())>) {
            Road();
            TellRepairedSets();
        } else {
            auto result = Road();
            TellRepairedSets();
            return result;
        }
    } catch (...) {
        TellRepairedSets();
        throw;
    }
}

} // namespace

TFileOpener::TFileOpener(MFileOpenerHost& Host, QWidget* Owner) : FHost(Host), FOwner(Owner) {}

void TFileOpener::OpenAnyFile(const QString& FileName) {
    Telling([&] { OpenAnyFileQuietly(FileName); });
}

void TFileOpener::OpenAnyFileQuietly(const QString& FileName) {
    // A set a crash cut is made whole before its files are looked at.
    RepairProjectSet(FileName);
    const int type = FileTypeOfName(FileName);
    if (IsPictureFileType(type)) {
        // A picture with a machine file of its base name beside it is a project.
        const QString folder = QFileInfo(FileName).path();
        const QString list = ResolvePath(folder, BaseNameOf(FileName) + QStringLiteral(".LST"));
        if (IsPlainFile(list))
            OpenProjectFileQuietly(FileName);
        else
            OpenImageFileQuietly(FileName, type);
    } else if (type == ftJxw || type == ftLst) {
        OpenProjectFileQuietly(FileName);
    }
}

void TFileOpener::OpenCommandLine(const QStringList& Arguments) {
    if (Arguments.isEmpty())
        return;
    const QString name = QFileInfo(Arguments.first()).absoluteFilePath();
    try {
        OpenAnyFile(name);
    } catch (const std::exception& e) {
        TApplication::ShowException(e);
    }
}

MBusProject* TFileOpener::FindOpenProject(const QString& FileName) const {
    const QString wanted = CanonicalProjectFile(FileName);
    if (wanted.isEmpty())
        return nullptr;
    for (MBusProject* p : FHost.Projects()) {
        const QString name = p->GetProjectName();
        if (name != NoName && CanonicalProjectFile(name) == wanted)
            return p;
    }
    return nullptr;
}

MBusProject* TFileOpener::OpenProjectFile(const QString& FileName) {
    return Telling([&] { return OpenProjectFileQuietly(FileName); });
}

MBusProject* TFileOpener::OpenProjectFileQuietly(const QString& FileName) {
    RepairProjectSet(FileName);
    CheckOpenable(FileName);
    if (MBusProject* open = FindOpenProject(FileName)) {
        FHost.BringProjectForward(*open);
        return open;
    }
    MBusProject* p = FHost.NewPrjContainer();
    QPointer<QWidget> w = p->BusWidget();
    try {
        p->OpenProject(FileName);
    } catch (...) {
        FHost.Discard(w);
        throw;
    }
    FHost.DeskTopChanged();
    return p;
}

MBusDrawing* TFileOpener::OpenImageFile(const QString& FileName, int FileType) {
    return Telling([&] { return OpenImageFileQuietly(FileName, FileType); });
}

MBusDrawing* TFileOpener::OpenImageFileQuietly(const QString& FileName, int FileType) {
    RepairProjectSet(FileName);
    CheckOpenable(FileName);
    return FHost.NewFilledDrawing([&](MBusDrawing& d) {
        d.LoadPicture(FileName, FileType);
        d.RefreshView();
    });
}

void TFileOpener::OpenDroppedFiles(const QStringList& FileNames) {
    for (const QString& name : FileNames) {
        try {
            OpenAnyFile(name);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            TApplication::ShowException(e);
        }
    }
}

void TFileOpener::OpenDroppedUrls(const QList<QUrl>& Urls) {
    QStringList names;
    for (const QUrl& url : Urls)
        if (url.isLocalFile())
            names << url.toLocalFile();
    OpenDroppedFiles(names);
}

MBusProject* TFileOpener::OpenProjectByDialog() {
    TFormOpenProj* dialog = FHost.MachineFileDialog();
    if (!dialog)
        return nullptr;
    TMainSettings& settings = FHost.Settings();
    if (!settings.OpenProjectPath.isEmpty()) {
        try {
            dialog->SetDirectory(settings.OpenProjectPath);
        } catch (const std::exception&) {
        }
    }
    // The list repairs the folders it shows: what it did is told once the dialog has closed.
    if (!Telling([&] { return dialog->Execute(); }))
        return nullptr;
    settings.OpenProjectPath = QFileInfo(dialog->FileName).absolutePath();
    FHost.StoreSettings();
    return OpenProjectFile(dialog->FileName);
}

void TFileOpener::TelephoneTransfer() {
    QStringList received;
    {
        TFormTransfer form(FOwner);
        form.ReceiveFolder = WritableFolder(QString());
        QDir().mkpath(form.ReceiveFolder);
        form.OpenDialog1.InitialDir = FHost.Settings().OpenProjectPath;
        Telling([&] { form.ShowModal(); });
        received = form.ReceivedFiles;
    }
    for (const QString& file : received) {
        try {
            OpenProjectFile(file);
        } catch (const std::exception& e) {
            TApplication::ShowException(e);
        }
    }
}
