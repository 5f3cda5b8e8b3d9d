// Scenes of the user-interface foundation: the numbered message box.

#include "tools/shots/Shots.h"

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
