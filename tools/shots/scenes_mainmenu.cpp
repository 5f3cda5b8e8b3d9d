// The main menu's scenes: the station's frame with a project open and its File menu pulled down from
// the menu bar, and the messages of Load default fixed program.

#include "tools/shots/CatalogueBox.h"
#include "tools/shots/MainFrame.h"
#include "tools/shots/Popups.h"
#include "tools/shots/Shots.h"

#include "app/files/UProjectFiles.h"
#include "app/frame/UMainMenu.h"
#include "app/frame/UStation.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "ui/MainMenu_m.h"
#include "ui/MenuItem_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/Umessage.h"

#include <QMouseEvent>

KDS_SHOT_SCENE("main-menu", "The main window over a project with its File menu open: the project, picture, "
                            "scanner, transfer and exchange commands with their shortcuts and separators, "
                            "Save Image disabled while the project is current; in Arabic the menus run from "
                            "the right and their texts stand at the right") {
    ctx.Size = QSize(1000, 700);
    auto frame = shots::StartedFrame(ctx);
    // The project files are saved in the scratch folder, and the header file that the save returns
    // is the one the frame opens.
    const auto files = NewProjectFiles(740, 7, 120, 80);
    const QString name =
        SaveProjectFiles(QDir(ctx.TempFolder).filePath(QStringLiteral("jacquard_740e7.LST")), *files)
            .HeaderFile;
    // The project's container and drawing are the station's own, made through its factory.
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    try {
        MBusProject* project = frame->OpenProjectFile(name);
        frame->PrjContainerNotify(1, 8, project->WindowNumber);
    } catch (...) {
        SetBusFactory(old);
        throw;
    }
    SetBusFactory(old);
    TFormMain* f = frame.get();
    // The frame is made active first, then a left press at the centre of the File action is sent
    // to the menu bar. processEvents lets the File menu open and paint before the grab.
    ctx.AfterShow = [f](QWidget*) {
        shots::MakeActive(f);
        MMainMenu* bar = f->OMainMenu();
        const QPointF at = bar->actionGeometry(f->MainMenu().mnuFile).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QApplication::processEvents();
    };
    // The File popup is drawn over the frame, then closed, so that it does not stay open once the
    // picture is taken.
    ctx.Grab = [f](QWidget* w) {
        MPopupMenu* popup = f->MainMenu().FilePopup;
        const QImage image = shots::GrabWithPopup(w, popup);
        popup->hide();
        return image;
    };
    return frame;
}

KDS_SHOT_SCENE("load-default-question", "The question of Load default fixed program: how many programs the "
                                        "defaults replace and the dated folder beside Export/Fixed/ that "
                                        "will keep them, with Yes and No") {
    // CatalogueBox takes the message's code and number, its arguments joined by semicolons (here a
    // count of 3 and the dated folder), and the buttons as flags; mbYes | mbNo gives the box both
    // buttons.
    return shots::CatalogueBox(fixedmsg::Code, fixedmsg::Replace,
                               QStringLiteral("3;Export/Fixed.2026-12-12-074501/"), mbYes | mbNo);
}

KDS_SHOT_SCENE("load-default-put-back",
               "Load default fixed program stopped half way: the fixed folder was not "
               "replaced, and the files that could not be put back are named in "
               "the dated folder that keeps them") {
    // The three arguments are the fixed folder, the system's error text and the folder that keeps
    // the files not put back. The box has only OK.
    return shots::CatalogueBox(fixedmsg::Code, fixedmsg::PutBackFailed,
                               QStringLiteral("/home/designer/station/Export/Fixed;Input/output error;"
                                              "Export/Fixed.2026-12-12-074501/"),
                               mbOK);
}

KDS_SHOT_SCENE("load-default-fixed-not-back",
               "Load default fixed program whose fixed folder could be neither replaced nor put back: the "
               "dated folder that keeps the programs that stood there, and the one that keeps the files "
               "not put back with them") {
    // There are four arguments here: the folder, the error text, and the two dated folders named
    // in the scene.
    return shots::CatalogueBox(
        fixedmsg::Code, fixedmsg::FixedNotBackLeftovers,
        QStringLiteral("/home/designer/station/Export/Fixed;Input/output error;"
                       "Export/Fixed.2026-12-12-074501/;Export/Fixed.2026-12-12-074501-2/"),
        mbOK);
}

KDS_SHOT_SCENE("load-default-earlier-set-aside",
               "Load default fixed program names the folders an earlier load that stopped half way left, "
               "set aside under their new names") {
    // The argument holds no semicolon, so both set-aside folders, separated by a comma, reach the
    // message as one argument.
    return shots::CatalogueBox(
        fixedmsg::Code, fixedmsg::EarlierLoadSetAside,
        QStringLiteral("Export/.Fixed.staging.interrupted-1/, Export/.Fixed.staging.old.interrupted-1/"),
        mbOK);
}

KDS_SHOT_SCENE("message-tool-start", "The message naming a Tools program that cannot be started: the disk "
                                     "manager at its default path, which is not there") {
    // The tool message takes the program's path and the system's error text as its two arguments,
    // with only OK.
    return shots::CatalogueBox(
        toolmsg::Code, toolmsg::DiskManagerFailed,
        QStringLiteral("/opt/station/ZodeZidaded/ZodeZidaded.EXE;No such file or directory"), mbOK);
}
