#include "app/frame/UStation.h"

#include "app/board/UPictureDialogs.h"
#include "app/board/UknitWindow.h"
#include "app/frame/Intro.h"
#include "app/frame/StationIcon.h"
#include "app/frame/UMain.h"
#include "app/importexport/UFormExport.h"
#include "app/importexport/UFormImport.h"
#include "app/project/UModuleForms.h"
#include "app/project/UPrjContainer.h"
#include "app/testwindows/UGtestWindow.h"
#include "app/testwindows/UPtestWindow.h"
#include "app/transfer/UDialing.h"

#include "imaging/TwainDialogs.h"
#include "model/MClpBrd.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "ui/LanguagePack.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"

TStation::~TStation() {
    // The reverse of the order of creation.
    FormDialing.reset();
    if (::MUnvClipBoard == MUnvClipBoard.get())
        ::MUnvClipBoard = nullptr;
    MUnvClipBoard.reset();
    FormMain.reset();
    DMLanguagePack.reset();
}

namespace {

class TStationFactory final : public MBusFactory {
public:
    MBusDrawing* CreateDrawing(TFormMain& Main) override { return MakeKnitWindow(Main); }
    MBusProject* CreateProject(TFormMain& Main) override { return NewProjectContainer(Main); }
};

} // namespace

MBusFactory& StationFactory() {
    static TStationFactory factory;
    return factory;
}

std::unique_ptr<TStation> StartStation(TStationOptions Options) {
    if (!Options.AppFolder.isEmpty())
        SetAppFolder(Options.AppFolder);
    TMainServices& services = Options.Services;
    if (!services.SaveImageDialog)
        services.SaveImageDialog = ExecuteSaveImageDialog;
    if (!services.ImageTypeQuestion)
        services.ImageTypeQuestion = [] { return AskImageType(); };
    if (!services.MakeIntro)
        services.MakeIntro = [](QWidget*) -> std::unique_ptr<QWidget> {
            return std::make_unique<TFormIntro>();
        };
    // Every window of the station, the MDI children and the message box too, carries its icon.
    InstallStationIcon();
    std::unique_ptr<TStation> station(new TStation);
    try {
        station->DMLanguagePack = std::make_unique<TDMLanguagePack>();
        // English until the main window applies the stored language.
        station->DMLanguagePack->OLanguagePack->SetLanguageNumber(LanguageEnglish);
        station->FormMain = std::make_unique<TFormMain>(std::move(services));
        station->FormMain->FormCreate();
        // The windows of the main window's projects.
        TPrjServices& projects = station->FormMain->ProjectServices();
        // The project's graphic test (child window 12).
        InstallGraphicTest(projects);
        // The project's program test (child window 11).
        InstallProgramTest(projects);
        // The module clipboard, shared by every module window of every project.
        station->MUnvClipBoard = std::make_unique<TMUnvClipBoard>();
        ::MUnvClipBoard = station->MUnvClipBoard.get();
        InstallModuleWindows(projects);
        // The project's import window and the S window's export window.
        InstallImportWindow(projects);
        InstallExportWindow(projects);
        // The dialing window of the telephone line; the line's plain messages go to a message box.
        station->FormDialing = std::make_unique<TformDialing>();
        TPhoneLine::SetDialingView(station->FormDialing.get());
        TPhoneLine::SetMessageSink([](const QString& Text) {
            if (const auto& plain = TApplication::Services().PlainMessage)
                plain(Text);
        });
    } catch (const std::exception& e) {
        TApplication::ShowException(e);
        return nullptr;
    }
    return station;
}

int RunStation(int argc, char** argv) {
    TApplication app(argc, argv);
    TApplication::setOrganizationName(QStringLiteral("Korvane"));
    TApplication::setApplicationName(QStringLiteral("JXW777"));
    InstallTwainDialogs();
    SetBusFactory(&StationFactory());

    TStationOptions options;
    // The first argument after Qt's own options names a file to open.
    options.Services.Arguments = TApplication::arguments().mid(1);
    // The start makes whole the cut saves of the folders it knows, beside the designer's first steps.
    options.Services.RepairKnownFolders = true;
    auto station = StartStation(std::move(options));
    if (!station)
        return 1;
    station->FormMain->showMaximized();
    return TApplication::exec();
}
