// Scenes of the user-interface foundation: the numbered message box.

#include "tools/shots/Shots.h"
#include "tools/shots/WindowFrame.h"

#include "platform/AppFolder.h"
#include "ui/Umessage.h"

KDS_SHOT_SCENE("message-box", "The numbered message box asking before a module is overwritten") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 1101, QString(), 2 | 4 | 64 | 16);
    return box;
}

KDS_SHOT_SCENE("message-box-path", "The numbered message box naming a project file that cannot be read, with "
                                   "its path and the reason as arguments") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 3602,
                        QStringLiteral("/home/designer/knit 2/abc_740e7.JXW;No such file or directory"), 1);
    return box;
}

KDS_SHOT_SCENE("message-box-damaged",
               "The numbered message box after Open Project on a damaged machine file: "
               "a path over more than one line and the reason in the language shown") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    // The reason as the project files give it: the reader's numbered line in the language shown.
    const QString reason = box->MessageLine(11, 6143, QStringLiteral("P;268500991;9862"));
    box->PrepareMessage(11, 3602,
                        QStringLiteral("/home/designer/projects/winter collection 2026/samples for the fair/"
                                       "abc_740e7.LST;") +
                            reason,
                        1);
    return box;
}

KDS_SHOT_SCENE("message-box-set-cut",
               "The numbered message box after Open Project on a project whose save a crash cut and whose "
               "folder refuses the repair: its files, and the file refused with the system's words") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    const QString folder = QStringLiteral("/home/designer/projects/winter 2026/");
    const QString reason =
        box->MessageLine(11, 6405, folder + QStringLiteral("abc_740e7.BMP;Read-only file system"));
    box->PrepareMessage(11, 6401,
                        folder + QStringLiteral("abc_740e7.LST, ") + folder +
                            QStringLiteral("abc_740e7.BMP, ") + folder + QStringLiteral("abc_740e7.JXW;") +
                            reason,
                        1);
    return box;
}

KDS_SHOT_SCENE("message-box-save-path", "The numbered message box asking whether a changed project is saved, "
                                        "naming it by its path") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 3601, QStringLiteral("/home/designer/knit 2/abc_740e7"), 2 | 4 | 16);
    return box;
}

KDS_SHOT_SCENE("message-box-frame",
               "The numbered message box in its frame: the station's icon and the title, "
               "and the buttons with the margin below them") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 1101, QString(), 2 | 4 | 16);
    ctx.Grab = [](QWidget* W) { return shots::FramedWindow(W); };
    return box;
}

KDS_SHOT_SCENE("message-box-project-held",
               "The question before opening a project that another running "
               "station holds, naming its computer and process, Cancel by default") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 5321, QStringLiteral("/home/designer/knit/abc_740e7;knit-room-2;48213"),
                        mbYes | mbCancel | mbDefaultCancel);
    return box;
}

KDS_SHOT_SCENE("message-box-save-as-open", "Save Project As refused onto the name of a project open in this "
                                           "station") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 5320, QStringLiteral("/home/designer/knit/abc_740e7"), mbOK);
    return box;
}
