// Scenes of the desktop recovery at start: the projects whose copies could not be reopened, and a
// list of the copies that could not be read; a copy whose stamp cannot tell, and what a station started
// beside the holder of the folder finds there.

#include "tools/shots/CatalogueBox.h"
#include "tools/shots/Shots.h"

#include "app/files/UProjectFiles.h"
#include "platform/AppFolder.h"
#include "ui/Umessage.h"

KDS_SHOT_SCENE("desktop-not-reopened", "Desktop recovery naming two projects whose copies could not be "
                                       "reopened, each with where it is kept and why") {
    // CatalogueBoxOf is used because NamedLine runs inside the lambda, while this scene's box
    // stands in as the shared MessageBox.
    return shots::CatalogueBoxOf(
        11, 5301,
        [] {
            // Each NamedLine gets the project path, the kept copy path and the reason. The second
            // project passes an empty kept path. Lines are joined by "\r\n", and the Kept folder
            // follows after ';' as the next argument.
            return NamedLine(QStringLiteral("/home/designer/knit/one_740e7.JXW"),
                             QStringLiteral("Kept/one_740e7.LST"),
                             QStringLiteral(
                                 "Cannot read /opt/jxw777/DeskTop/DT2.LST: the machine file is damaged")) +
                   QStringLiteral("\r\n") +
                   NamedLine(
                       QStringLiteral("/home/designer/knit/two_740e7.JXW"), QString(),
                       QStringLiteral("Cannot open /opt/jxw777/DeskTop/DT4.LST: No such file or directory")) +
                   QStringLiteral(";/opt/jxw777/DeskTop/Kept");
        },
        1);
}

KDS_SHOT_SCENE("desktop-list-unread", "Desktop recovery naming a list of the copies that could not be read: "
                                      "the exit leaves the folder as it is") {
    // The arguments are plain text, so the box is made directly. They are three ';'-separated
    // parts: the list file, the reason and the folder.
    return shots::CatalogueBox(
        11, 5302,
        QStringLiteral("/opt/jxw777/DeskTop/DeskTop.dsk;Cannot read /opt/jxw777/DeskTop/DeskTop.dsk: "
                       "it holds more than 1048576 bytes;/opt/jxw777/DeskTop"),
        1);
}

KDS_SHOT_SCENE("desktop-folder-refused", "Save Project As into the desktop folder refused: the folder is the "
                                         "station's own") {
    return shots::CatalogueBox(11, 6001, QStringLiteral("/opt/jxw777/DeskTop"), 1);
}

KDS_SHOT_SCENE("desktop-not-removed", "The exit naming the files of the desktop folder it could not remove") {
    // Both files travel in one argument, separated by ", " rather than ';'.
    return shots::CatalogueBox(
        11, 6003, QStringLiteral("/opt/jxw777/DeskTop/DeskTop.dsk, /opt/jxw777/DeskTop/DT3.LST"), 1);
}

KDS_SHOT_SCENE("desktop-open-already",
               "Desktop recovery keeping the copy of a project that is open already") {
    return shots::CatalogueBoxOf(
        11, 5301,
        [] {
            return NamedLine(QStringLiteral("/home/designer/knit/one_740e7.JXW"),
                             QStringLiteral("Kept/one_740e7.LST"),
                             CatalogueLine(11, 6004, QString(),
                                           "the project is open already: the copy is kept and not opened")) +
                   QStringLiteral(";/opt/jxw777/DeskTop/Kept");
        },
        1);
}

KDS_SHOT_SCENE(
    "desktop-stamp-unread",
    "Desktop recovery keeping a copy whose stamp cannot tell whether its project was saved after it") {
    return shots::CatalogueBoxOf(
        11, 5301,
        [] {
            return NamedLine(QStringLiteral("/home/designer/knit/one_740e7.JXW"),
                             QStringLiteral("Kept/one_740e7.LST"),
                             CatalogueLine(
                                 11, 6420, QStringLiteral("DT2.OWN"),
                                 "the stamp of this copy (%1) cannot be read, so whether its own files "
                                 "were saved after it is not known: they are open, and the copy is kept")) +
                   QStringLiteral("\r\n") +
                   NamedLine(
                       QStringLiteral("/home/designer/knit/two_740e7.JXW"),
                       QStringLiteral("Kept/two_740e7.LST"),
                       CatalogueLine(11, 6421, QString(),
                                     "an own file of the project could not be read for the stamp of this "
                                     "copy, so whether its own files were saved after it is not known: "
                                     "they are open, and the copy is kept")) +
                   QStringLiteral(";/opt/jxw777/DeskTop/Kept");
        },
        1);
}

KDS_SHOT_SCENE("desktop-held-beside", "A station started beside the one that holds the desktop folder naming "
                                      "the projects that station's list keeps there") {
    return shots::CatalogueBoxOf(
        11, 6422,
        [] {
            // The leading ';'-separated parts are the folder, a host name and a number. They are
            // followed by the list, in which the first project goes through NamedLine with its
            // copy name and the second is a bare path line.
            return QStringLiteral("/opt/jxw777/DeskTop;designer-pc;4711;") +
                   NamedLine(QStringLiteral("/home/designer/knit/one_740e7.JXW"), QStringLiteral("DT1")) +
                   QStringLiteral("\r\n/home/designer/knit/two_740e7.JXW");
        },
        1);
}
