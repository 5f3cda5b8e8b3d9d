/*
 * Picks one of three rib kinds by radio button, with an offset row, and turns that choice and the
 * project's machine into a library entry name under the fixed folder. Without a project the name
 * is empty and Execute returns false.
 */
#include "app/importexport/UFormRIBProg.h"

#include "app/library/UExportEntry.h"
#include "app/library/ULibFiles.h"
#include "app/project/UPrjContainer.h"
#include "editors/FormParts.h"
#include "ui/RadioButton_m.h"
#include "ui/groupbox_m.h"

TFormRIBProg::TFormRIBProg(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 250, 200, QStringLiteral("بيانات الوحدة"), QStringLiteral("Module Data"));
    setObjectName(QStringLiteral("FormRIBProg"));
    MGroupBox1 = new MGroupBox(this, this);
    MGroupBox1->setObjectName(QStringLiteral("MGroupBox1"));
    MGroupBox1->SetBounds(12, 8, 226, 100);
    MGroupBox1->M_Caption()->SetCaptions({QStringLiteral("نوع الحافة"), QStringLiteral("Rib Type")});
    MGroupBox1->SetCaption(QStringLiteral("Rib Type"));
    RdoRip11 = MakeRadio(this, MGroupBox1, QRect(12, 22, 200, 20), "حافة 1:1", "Waist 1:1");
    RdoRip21 = MakeRadio(this, MGroupBox1, QRect(12, 46, 200, 20), "حافة 2:1", "Waist 2:1");
    RdoRipTubular = MakeRadio(this, MGroupBox1, QRect(12, 70, 200, 20), "أنبوبي", "Tubular");
    RdoRip11->setObjectName(QStringLiteral("RdoRip11"));
    RdoRip21->setObjectName(QStringLiteral("RdoRip21"));
    RdoRipTubular->setObjectName(QStringLiteral("RdoRipTubular"));
    RdoRip11->setChecked(true);
    Offset = MakeOffsetRow(this, this, QPoint(12, 120));
    btnOK = OkButton(QRect(40, 160, 80, 25));
    btnCancel = CancelButton(QRect(130, 160, 80, 25));
    FinishLayout();
}

// A null argument is ignored, so any project set earlier stays.
void TFormRIBProg::SetProject(TPrjContainer* Project) {
    if (Project)
        FProject = Project;
}

// A cancel or a missing project both give false.
bool TFormRIBProg::Execute() {
    TPictureDialog::Execute();
    return Accepted && !RibProgramFileName().isEmpty();
}

QString TFormRIBProg::RibProgramName() const {
    if (!FProject)
        return QString();
    // The 2:1 button is tested first, then Tubular, and Waist 1:1 covers the rest, even when
    // nothing is checked. Category is passed as the systems count: model 720 gives "DRibWaist1".
    const int kind = RdoRip21->isChecked() ? RibWaist2 : RdoRipTubular->isChecked() ? RibTubular : RibWaist1;
    const MMachineInfo& machine = FProject->Program().Machine;
    return ::RibProgramName(machine.Model, machine.Category, kind);
}

QString TFormRIBProg::RibProgramFileName() const {
    const QString name = RibProgramName();
    // An empty name yields an empty path rather than the bare folder, which is what Execute tests.
    return name.isEmpty() ? QString() : FixedFolder() + name;
}
