// Scenes of the projects: the New Project dialog, the machine-file dialog over a folder of machine
// files, and the project container's bar of buttons.

#include "tools/shots/Shots.h"

#include "app/project/UNewProj.h"
#include "app/project/UOpenProj.h"
#include "app/project/UPrjContainer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>

KDS_SHOT_SCENE("new-project", "The New Project dialog: machine 740, gauge 7, a 250 x 250 picture") {
    auto form = std::make_unique<TOFormNewProj>();
    form->SetMachineIndex(-1);
    form->SetGaugeIndex(-1);
    return form;
}

KDS_SHOT_SCENE("open-project", "The machine-file dialog over a folder of machine files, machine 740 chosen, "
                               "one file selected") {
    // QDir::mkdir is a const member, so the const folder can still make the two subfolders.
    const QDir folder(ctx.TempFolder);
    folder.mkdir(QStringLiteral("Samples"));
    folder.mkdir(QStringLiteral("Backup"));
    // The names vary in machine number, in the case of the extension and in their form, and one is
    // a .BMP, so the listing and the 740 choice below act on a mix of files.
    for (const char* name : {"jacquard_740e7.LST", "rib_740e12.LST", "stripes_729e7.LST", "cable_740e7.lst",
                             "notes.LST", "intarsia_720e5.LST", "jacquard_740e7.BMP"}) {
        QFile f(folder.filePath(QLatin1String(name)));
        // Each file is created empty and closed when f leaves scope.
        f.open(QIODevice::WriteOnly);
    }
    auto form = std::make_unique<TFormOpenProj>();
    form->SetDirectory(folder.path());
    // setCurrentText selects "740" only if the combo already holds that item.
    form->cmpMachineNr->setCurrentText(QStringLiteral("740"));
    // The second row in the dialog's order is selected.
    form->FileListBox1->setCurrentRow(1);
    return form;
}

KDS_SHOT_SCENE("project-container",
               "The project container's bar: the module, drawing, test and import buttons") {
    auto c = std::make_unique<TPrjContainer>(nullptr);
    // Only the name is given; no file is read here.
    c->SetProjectName(QStringLiteral("/home/knit/jacquard_740e7.JXW"));
    return c;
}
