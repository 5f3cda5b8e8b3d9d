// Scenes of the user-interface foundation: the numbered message box.

#include "tools/SampleCutSet.h"
#include "tools/shots/CatalogueBox.h"
#include "tools/shots/Shots.h"
#include "tools/shots/WindowFrame.h"

#include "app/files/UProjectFiles.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "ui/Umessage.h"

// Registers scenes that photograph numbered message boxes, each box loading its catalogue from
// Dta\sysmsg.dta and taking its arguments as one string, ";" between arguments and "\r\n" between
// lines within one. Plain cases go through shots::CatalogueBox, or shots::CatalogueBoxOf when the
// arguments must be built by a function. The rest build a TMessageBox by hand, ask it for a reason
// line with MessageLine, and then call PrepareMessage. Where a helper (UnrepairedSetError,
// SetLines) is called, the global MessageBox points at the scene's own box only for that call and
// is then put back, so the global is unchanged when the scene returns.
KDS_SHOT_SCENE("message-box", "The numbered message box asking before a module is overwritten") {
    return shots::CatalogueBox(11, 1101, QString(), 2 | 4 | 64 | 16);
}

KDS_SHOT_SCENE("message-box-path", "The numbered message box naming a project file that cannot be read, with "
                                   "its path and the reason as arguments") {
    // Two arguments split at ";": the path, whose folder name holds a space, and the reason text.
    return shots::CatalogueBox(
        11, 3602, QStringLiteral("/home/designer/knit 2/abc_740e7.JXW;No such file or directory"), 1);
}

KDS_SHOT_SCENE("message-box-damaged",
               "The numbered message box after Open Project on a damaged machine file: "
               "a path over more than one line and the reason in the language shown") {
    // Built by hand rather than through CatalogueBox, so this box's own MessageLine can give the
    // reason before the message is prepared.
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

KDS_SHOT_SCENE("message-box-save-link",
               "The numbered message box after Save Project As onto a name whose machine file is a link to "
               "a designer's notes: the link, and the file it leads to in the reason in the language shown") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    // Text 7901 is filled with the file the link leads to, and that line becomes the second
    // argument of 3603 after the link's own path.
    const QString reason = box->MessageLine(11, 7901, QStringLiteral("/home/designer/notes/winter.txt"));
    box->PrepareMessage(11, 3603, QStringLiteral("/home/designer/projects/abc_740e7.LST;") + reason, 1);
    return box;
}

KDS_SHOT_SCENE("message-box-image-link",
               "The numbered message box after Save Image onto a name that is a link to a picture of another "
               "format: the picture, and the file the link leads to in the reason") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    // The same 7901 reason line as the save-link scene, here with the picture the link leads to,
    // as the second argument of 7902.
    const QString reason = box->MessageLine(11, 7901, QStringLiteral("/home/designer/photos/yoke.png"));
    box->PrepareMessage(11, 7902, QStringLiteral("/home/designer/pictures/yoke.bmp;") + reason, 1);
    return box;
}

namespace {
// The message of a set that cannot be made whole as the project files make it, in the box's language.
std::unique_ptr<TMessageBox> UnrepairedBox(const MUnrepairedSet& Set, MSetRoad Road = MSetRoad::Open) {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    // The previous service is kept so it can be restored once UnrepairedSetError returns; any text
    // that call draws from the global service comes from this box's catalogue meanwhile.
    MMessageService* shown = MessageBox;
    MessageBox = box.get();
    const EProjectFile e = UnrepairedSetError(Set, Road);
    MessageBox = shown;
    // Code, sub-code and arguments all come from the EProjectFile the call gave, so the box shows
    // exactly what the project files would report.
    box->PrepareMessage(e.Code, e.SubCode, e.Args, 1);
    return box;
}

// Every set sample shares one project folder, whose name holds a space; SampleCutSet fills in the
// rest according to Why.
MUnrepairedSet CutSet(MUnrepairedSet::TWhy Why) {
    return SampleCutSet(Why, QStringLiteral("/home/designer/projects/winter 2026/"));
}
} // namespace

KDS_SHOT_SCENE("message-box-set-cut",
               "The numbered message box after Open Project on a project whose save a crash cut and whose "
               "folder refuses the repair: the project, the file refused with the system's words, the hidden "
               "files that hold each save and what the designer can do") {
    return UnrepairedBox(CutSet(MUnrepairedSet::Refused));
}

KDS_SHOT_SCENE(
    "message-box-set-mixed",
    "The numbered message box after Open Project on a project whose save a crash cut and whose hidden "
    "files were changed by hand: neither save is whole, which hidden files hold which save") {
    return UnrepairedBox(CutSet(MUnrepairedSet::Mixed));
}

KDS_SHOT_SCENE("message-box-set-busy",
               "The numbered message box after Open Project on a project another program is saving now: no "
               "crash is named, wait and try again") {
    MUnrepairedSet set = CutSet(MUnrepairedSet::Busy);
    // A Busy set has no hidden files of either save, so both lists are emptied and the message
    // names none.
    set.NewBytes.clear();
    set.OldBytes.clear();
    return UnrepairedBox(set);
}

KDS_SHOT_SCENE("message-box-set-damaged",
               "The numbered message box after Open Project on a project whose save record is damaged: the "
               "project is named (known by the record's first file), the record itself in the reason") {
    MUnrepairedSet set = CutSet(MUnrepairedSet::Damaged);
    // A Damaged set also loses its Files, leaving only what SampleCutSet put elsewhere in the set.
    set.Files.clear();
    set.NewBytes.clear();
    set.OldBytes.clear();
    return UnrepairedBox(set);
}

KDS_SHOT_SCENE("message-box-set-cut-save",
               "The numbered message box after Save on a project an earlier save of which a crash cut past "
               "repair: titled as a save, the work in the window not saved, Save As elsewhere keeps it") {
    // The same Mixed sample as message-box-set-mixed, but on the MSetRoad::Save road, so the one
    // set is reported as a save.
    return UnrepairedBox(CutSet(MUnrepairedSet::Mixed), MSetRoad::Save);
}

KDS_SHOT_SCENE("message-box-set-read-only",
               "The numbered message box after Open Project on a project whose save a crash cut, in a folder "
               "that cannot be written, its files not whole: a copy of the folder on a writable disk is "
               "repaired") {
    return UnrepairedBox(CutSet(MUnrepairedSet::ReadOnly));
}

KDS_SHOT_SCENE("message-box-set-cut-export",
               "The numbered message box after an Export onto a library entry whose last write a crash cut "
               "past repair: titled as the export window, nothing written, the project unchanged") {
    const QString folder = QStringLiteral("/home/designer/library/");
    // Built field by field instead of through CutSet: the library folder, one record named after
    // the .mod entry, three Files, and their NewBytes temporaries, with OldBytes left empty.
    MUnrepairedSet set;
    set.Why = MUnrepairedSet::Mixed;
    set.Record = folder + QStringLiteral(".D2clrJaqStripe.mod.3fa9c01d.set");
    for (const char* ext : {".mod", ".bmp", ".pt2"}) {
        // For ".mod", Files gains folder + "D2clrJaqStripe.mod" and NewBytes gains folder +
        // ".D2clrJaqStripe.mod.3fa9c01d.tmp"; ".bmp" and ".pt2" follow the same pattern.
        set.Files << folder + QStringLiteral("D2clrJaqStripe") + QLatin1String(ext);
        set.NewBytes << folder + QStringLiteral(".D2clrJaqStripe") + QLatin1String(ext) +
                            QStringLiteral(".3fa9c01d.tmp");
    }
    return UnrepairedBox(set, MSetRoad::Export);
}

KDS_SHOT_SCENE("message-box-sets-foreign",
               "The numbered message box after an open that found a hidden record no save of the project "
               "left (unpacked from an archive): the files open as they stand, the record is left") {
    // The arguments are given as a function rather than a string, so NamedLine runs only when
    // CatalogueBoxOf calls it; its middle part is left empty here.
    return shots::CatalogueBoxOf(
        11, 7301,
        [] {
            return NamedLine(QStringLiteral("/home/designer/projects/winter 2026/abc_740e7"), QString(),
                             QStringLiteral(".abc_740e7.LST.5e1f0a2b.set"));
        },
        1);
}

KDS_SHOT_SCENE("message-box-sets-foreign-read-only",
               "The numbered message box after an open from a read-only disk that found a hidden record no "
               "save of the project left: the files open as they stand, and no move of the record is asked") {
    // Same as the scene above with text 7904 and a path on a removable disk.
    return shots::CatalogueBoxOf(
        11, 7904,
        [] {
            return NamedLine(QStringLiteral("/media/stick/winter 2026/abc_740e7"), QString(),
                             QStringLiteral(".abc_740e7.LST.5e1f0a2b.set"));
        },
        1);
}

KDS_SHOT_SCENE("message-box-sets-read-only",
               "The numbered message box after an open from a read-only disk of a project whose cut save "
               "left every file whole: read as they stand, the hidden files left for a writable open") {
    return shots::CatalogueBox(11, 7302, QStringLiteral("/media/stick/winter 2026/abc_740e7"), 1);
}

KDS_SHOT_SCENE("message-box-sets-many",
               "The numbered message box after an open of a folder holding thousands of saves a crash cut: "
               "the first of them, one a line, and how many more") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    QStringList sets;
    // 5000 paths, their index padded to four digits: i = 7 gives "p0007_740e7", and i = 4999 gives
    // "p4999_740e7".
    for (int i = 0; i < 5000; ++i)
        sets << QStringLiteral("/home/designer/projects/archive/p%1_740e7").arg(i, 4, 10, QLatin1Char('0'));
    // The same swap of the global service as in UnrepairedBox, around SetLines this time.
    MMessageService* shown = MessageBox;
    MessageBox = box.get();
    const QString lines = SetLines(sets);
    MessageBox = shown;
    // Text 6838, as in message-box-sets-taken-back, but its argument is the whole block SetLines
    // made.
    box->PrepareMessage(11, 6838, lines, 1);
    return box;
}

KDS_SHOT_SCENE("message-box-sets-repaired",
               "The numbered message box after an open that finished the cut saves of two projects of "
               "its folder, one a line") {
    // Two projects in one argument, split by "\r\n" so that each stands on its own line.
    return shots::CatalogueBox(11, 6837,
                               QStringLiteral("/home/designer/projects/winter 2026/abc_740e7\r\n"
                                              "/home/designer/projects/winter 2026/new name_740e7"),
                               1);
}

KDS_SHOT_SCENE("message-box-sets-taken-back",
               "The numbered message box after an open that took back a cut save: the project holds the "
               "files before it") {
    return shots::CatalogueBox(11, 6838, QStringLiteral("/home/designer/projects/winter 2026/abc_740e7"), 1);
}

KDS_SHOT_SCENE("message-box-sets-taken-back-none",
               "The numbered message box after an open that took back a cut Save As under a new name: the "
               "files that save would have made are not there") {
    return shots::CatalogueBox(11, 7903,
                               QStringLiteral("/home/designer/projects/winter 2026/new name 2_740e7"), 1);
}

KDS_SHOT_SCENE("message-box-sets-leftover",
               "The numbered message box after an open that kept a hidden file of an earlier save, with "
               "the project and the hidden file's name") {
    return shots::CatalogueBoxOf(
        11, 6839,
        [] {
            return NamedLine(QStringLiteral("/home/designer/projects/winter 2026/abc_740e7"), QString(),
                             QStringLiteral(".abc_740e7.BMP.91c2ee07.tmp"));
        },
        1);
}

KDS_SHOT_SCENE("message-box-save-path", "The numbered message box asking whether a changed project is saved, "
                                        "naming it by its path") {
    // The same flag set as message-box-frame; the argument is the project path without its machine
    // ending.
    return shots::CatalogueBox(11, 3601, QStringLiteral("/home/designer/knit 2/abc_740e7"), 2 | 4 | 16);
}

KDS_SHOT_SCENE("message-box-frame",
               "The numbered message box in its frame: the station's icon and the title, "
               "and the buttons with the margin below them") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(11, 1101, QString(), 2 | 4 | 16);
    // Shoot calls ctx.Grab instead of the widget's own grab, so this scene's picture comes from
    // shots::FramedWindow.
    ctx.Grab = [](QWidget* W) { return shots::FramedWindow(W); };
    return box;
}

KDS_SHOT_SCENE("message-box-project-held",
               "The question before opening a project that another running "
               "station holds, naming its computer and process, Cancel by default") {
    // Three arguments: the project path, then the computer and the process that hold it.
    return shots::CatalogueBox(11, 5321, QStringLiteral("/home/designer/knit/abc_740e7;knit-room-2;48213"),
                               mbYes | mbCancel | mbDefaultCancel);
}

KDS_SHOT_SCENE("message-box-save-as-open", "Save Project As refused onto the name of a project open in this "
                                           "station") {
    return shots::CatalogueBox(11, 5320, QStringLiteral("/home/designer/knit/abc_740e7"), mbOK);
}

KDS_SHOT_SCENE("message-box-desktop-taken-over",
               "The numbered message box after a pass took the desktop folder over from a station that had "
               "gone: the folder, its computer and process, and the projects it brought back, one a line") {
    // The folder, computer and process come first; the fourth argument holds the projects brought
    // back, split by "\r\n".
    return shots::CatalogueBox(
        11, 6841,
        QStringLiteral("/opt/station/DeskTop;knit-room-2;48213;/home/designer/projects/abc_740e7"
                       ".LST\r\n/home/designer/projects/winter 2026/scarf_740e7.LST"),
        1);
}

KDS_SHOT_SCENE("message-box-library-left-out",
               "The numbered message box of the Module Data picker naming the library entries a crash cut "
               "past repair, each with its reason and its hidden record, and their folder") {
    return shots::CatalogueBoxOf(
        11, 6842,
        [] {
            // NamedLine takes the entry, its hidden record and a reason read through the global
            // MessageBox; the folder is then appended as one more argument after ";".
            return NamedLine(QStringLiteral("cable left"), QStringLiteral(".cable left.mod.3fa9c01d.set"),
                             MessageBox->MessageLine(11, 6402, QString())) +
                   QStringLiteral(";/opt/station/Export/");
        },
        1);
}

KDS_SHOT_SCENE("message-box-library-left-out-read-only",
               "The numbered message box of the Module Data picker on a library folder that cannot be "
               "written, naming the entries a crash cut past repair: a copy on a writable disk lists them") {
    return shots::CatalogueBoxOf(
        11, 7905,
        [] {
            // Same as the scene above with text 7905 and a folder on a removable disk.
            return NamedLine(QStringLiteral("cable left"), QStringLiteral(".cable left.mod.3fa9c01d.set"),
                             MessageBox->MessageLine(11, 6402, QString())) +
                   QStringLiteral(";/media/stick/Export/");
        },
        1);
}
