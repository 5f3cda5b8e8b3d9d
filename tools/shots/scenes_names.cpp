// Scenes of a project whose name and folder hold Arabic letters: the station's frame with the project's
// bar, drawing and S window open, the machine-file dialog over such files and folders, and the numbered
// messages that name them. Each name reads as it is written, in both languages.

#include "tools/shots/CatalogueBox.h"
#include "tools/shots/MainFrame.h"
#include "tools/shots/Popups.h"
#include "tools/shots/Shots.h"
#include "tools/shots/WindowFrame.h"

#include "app/files/UProjectFiles.h"
#include "app/frame/UStation.h"
#include "app/project/UModuleForms.h"
#include "app/project/UOpenProj.h"
#include "app/project/UPrjContainer.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "ui/Umessage.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// "تصاميم" (designs), "جديد" (new) and "تصميم" (design).
const QString Designs = QStringLiteral("تصاميم"), New = QStringLiteral("جديد"),
              Design = QStringLiteral("تصميم");

} // namespace

// Builds the running station over a project saved under nested Arabic folders and opens it through
// the station's bus factory, so the frame's captions take their text from that path.
KDS_SHOT_SCENE("project-arabic-name",
               "The station over the project \"my design تصميم_740e7\" in the folder \"تصاميم/جديد\": the "
               "project's bar, its drawing and its S window, each caption naming the project as written, "
               "the folders in their order") {
    ctx.Size = QSize(1000, 700);
    auto frame = shots::StartedFrame(ctx);
    QDir folder(ctx.TempFolder);
    // mkpath makes both folder levels in one call, and cd then moves into the inner one, so the
    // filePath below puts the project files inside "تصاميم/جديد".
    folder.mkpath(Designs + QLatin1Char('/') + New);
    folder.cd(Designs + QLatin1Char('/') + New);
    // The first two arguments match the 740 and 7 that the file name below carries as "_740e7".
    const auto files = NewProjectFiles(740, 7, 120, 80);
    // Only the HeaderFile path of the saved set is kept; that is the file the frame opens below.
    const QString name =
        SaveProjectFiles(
            folder.filePath(QStringLiteral("my design ") + Design + QStringLiteral("_740e7.LST")), *files)
            .HeaderFile;
    InstallModuleWindows(frame->ProjectServices());
    // The global bus factory is swapped for the station's only for the open, and the old one is
    // put back on both paths: the catch restores it before rethrowing, so a failed open does not
    // leave later scenes on the station's factory.
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    try {
        MBusProject* project = frame->OpenProjectFile(name);
        frame->PrjContainerNotify(1, 8, project->WindowNumber);
        // Only a TPrjContainer has its S button pressed; any other project kind opens without the
        // S window.
        if (auto* c = dynamic_cast<TPrjContainer*>(project))
            c->PressButton(prjwin::S);
    } catch (...) {
        SetBusFactory(old);
        throw;
    }
    SetBusFactory(old);
    // The raw pointer is captured because the unique_ptr itself is handed back as the scene's
    // widget.
    TFormMain* f = frame.get();
    ctx.AfterShow = [f](QWidget*) {
        // The bar at the top left, the S window beside it and the drawing below it, each caption in view.
        const QList<QMdiSubWindow*> subs = f->Client()->subWindowList();
        // Windows are placed in list order. The first goes to (0,0). Because x is 0, the next
        // point becomes (first width + 4, 0), beside it. The third goes to (0, first height + 4),
        // below the first.
        QPoint at(0, 0);
        for (QMdiSubWindow* sub : subs) {
            sub->show();
            sub->move(at);
            at = at.x() == 0 ? QPoint(sub->width() + 4, 0) : QPoint(0, subs.first()->height() + 4);
        }
        // Activated after placement, so the active caption is the one shown.
        shots::MakeActive(f);
    };
    // The picture is taken with shots::FramedWindow instead of the default grab.
    ctx.Grab = [](QWidget* w) { return shots::FramedWindow(w); };
    return frame;
}

KDS_SHOT_SCENE("open-project-arabic-names",
               "The machine-file dialog in the folder \"تصاميم\" with its subfolder \"جديد\": the files "
               "\"my design تصميم_740e7\", \"my design تصميم_2_740e7\" and \"تصميم_740e7\" listed as "
               "written") {
    QDir folder(ctx.TempFolder);
    folder.mkpath(Designs + QLatin1Char('/') + New);
    // Only the outer folder is entered, so the listing shows the subfolder "جديد" next to the
    // files written here.
    folder.cd(Designs);
    // Four files are created; the last, with no Arabic letters, is listed among them.
    for (const QString& name :
         {QStringLiteral("my design ") + Design + QStringLiteral("_740e7.LST"),
          QStringLiteral("my design ") + Design + QStringLiteral("_2_740e7.LST"),
          Design + QStringLiteral("_740e7.LST"), QStringLiteral("jacquard_740e7.LST")}) {
        // Opening a file for writing creates it empty, and QFile closes it when it goes out of
        // scope, so each file exists before the dialog reads the folder.
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
    }
    auto form = std::make_unique<TFormOpenProj>();
    form->SetDirectory(folder.path());
    // The second row in the dialog's own order is selected.
    form->FileListBox1->setCurrentRow(1);
    return form;
}

KDS_SHOT_SCENE("message-arabic-name",
               "Open Project's message on the project \"my design تصميم_740e7\" in the folder "
               "\"تصاميم/جديد\": the path and the name read as written") {
    // The argument holds the path and the system's reason joined by ';'.
    return shots::CatalogueBox(prjmsg::Code, prjmsg::OpenFailed,
                               QStringLiteral("/home/ali/") + Designs + QLatin1Char('/') + New +
                                   QStringLiteral("/my design ") + Design +
                                   QStringLiteral("_2_740e7.LST;No such file or directory"),
                               mbOK);
}

KDS_SHOT_SCENE("question-arabic-name",
               "The save question on the project \"my design تصميم_2_740e7\": the name reads as written") {
    // Yes and No are combined as flags, giving the question its two buttons.
    return shots::CatalogueBox(11, 3601, QStringLiteral("my design ") + Design + QStringLiteral("_2_740e7"),
                               mbYes | mbNo);
}
