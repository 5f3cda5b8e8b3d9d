/*
 * The import window builds the knitting program in a working engine and then either applies it to
 * the project or discards it. SetProject records the board's modified and autosave marks, any
 * floating paste and the drawing's changed mark, applies the paste, and attaches the engine to the
 * project's program, palette and raster. Execute prepares the engine's working sets and stripes
 * and shows the window modally. Each button runs a picker, fills an MImportPlacement and loads it
 * through ImportEntry, and the stripe menu edits the engine's stripes. Finish, which runs once,
 * then copies the result into the project or puts the drawing, the paste and the marks back.
 * RunImportWindow calls SetProject, Execute and Finish in that order.
 */
#include "app/importexport/UFormImport.h"

#include "app/board/LBoardWindow.h"
#include "app/files/UProjectFiles.h"
#include "app/importexport/UFormFixedProg.h"
#include "app/importexport/UFormImportData.h"
#include "app/importexport/UFormImportModulePrperty.h"
#include "app/importexport/UFormRIBProg.h"
#include "app/library/ULibFiles.h"
#include "app/project/UPrjContainer.h"
#include "editors/FormParts.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "ui/MenuItem_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/listbox_m.h"
#include "ui/panel_m.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// RemoveLeadingRib compares the first stripe's name with this.
const QString RibName = QStringLiteral("RIB");

// Name followed by "_2", the name cut first on a character boundary so that the whole stays within
// a stripe name's 79 stored bytes.
QString SecondPartName(QString Name) {
    // Each pass removes one character until the encoded name plus "_2" fits in NameSize - 1 bytes.
    // An empty name stops the loop, leaving only "_2".
    const QString suffix = QStringLiteral("_2");
    while (!Name.isEmpty() && EncodeStoredText(Name + suffix).size() > MStrip::NameSize - 1) {
        Name.chop(1);
        // If the last UTF-16 unit is now a high surrogate, its low half was just removed, so it
        // goes as well and no half pair is left.
        if (!Name.isEmpty() && Name.back().isHighSurrogate())
            Name.chop(1);
    }
    return StripNameOfEntry(Name + suffix);
}

// A fixed or rib program of Export/Fixed/ as a placement; false when its entry is not there: the
// designer is told which program is missing and nothing is imported.
bool FixedEntry(const QString& Base, int Kind, MImportPlacement& P) {
    // An entry a crash cut while it was written is made whole before it is looked for; one that
    // cannot be is named, and nothing is imported.
    if (const QString mod =
            Base.isEmpty() ? QString() : LibraryEntryFile(FixedFolder(), Base, QStringLiteral(".mod"));
        !mod.isEmpty()) {
        // When repair throws, the error is shown and false is returned before any field of P is
        // set.
        try {
            RepairProjectSet(mod);
        } catch (const std::exception& e) {
            TApplication::ShowException(e);
            return false;
        }
    }
    // The entry is checked again after the repair. An empty Base, meaning no structure was chosen,
    // also ends here with the missing-program message.
    if (Base.isEmpty() || !QFileInfo::exists(LibraryEntryFile(FixedFolder(), Base, QStringLiteral(".mod")))) {
        if (MessageBox)
            MessageBox->ShowCodeMessage(importmsg::Code, importmsg::MissingProgram, Base, mbOK);
        return false;
    }
    // Only the folder, name and kind are set here. The caller adds the bounds, offset and colours
    // after this returns true.
    P.Folder = FixedFolder();
    P.Name = Base;
    P.Kind = Kind;
    return true;
}
} // namespace

// The four pickers are owned through unique_ptr and take this window as their parent.
TFormImport::TFormImport(QWidget* Parent)
    : TPictureDialog(Parent), FModuleProperty(std::make_unique<TFormModulePrperty>(this)),
      FImportData(std::make_unique<TFormImportData>(this)),
      FFixedProg(std::make_unique<TFormFixedProg>(this)), FRibProg(std::make_unique<TFormRIBProg>(this)) {
    PrepareForm(*this, 360, 300, QStringLiteral("نافذة الاستيراد"), QStringLiteral("Import Window"));
    setObjectName(QStringLiteral("FormImport"));
    LbxStripes = new MListBox(this, this);
    LbxStripes->setObjectName(QStringLiteral("LbxStripes"));
    LbxStripes->SetBounds(12, 12, 220, 276);
    LbxStripes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list reads from the side of the window's language, which the window sets itself.
    LbxStripes->M_Arabic = false;
    LbxStripes->SetArabic(false);

    // Every button sits at left 244, 104 wide and 25 high, and only its top differs.
    const auto button = [this](const char* Name, int Top, const char* Arabic, const char* English) {
        MButton* b = MakeButton(this, QRect(244, Top, 104, 25), Arabic, English);
        b->setObjectName(QLatin1String(Name));
        return b;
    };
    btnAddModule = button("btnAddModule", 12, "استيراد", "Import");
    btnFixedProgram = button("btnFixedProgram", 44, "برنامج ثابت", "Fixed Program");
    btnRIB = button("btnRIB", 76, "حافة", "RIB");
    btnOK = button("btnOK", 230, "موافق", "OK");
    btnCancel = button("btnCancel", 262, "إلغاء", "Cancel");
    // Each handler is wrapped in Guarded, and the same holds for the menu items below.
    connect(btnAddModule, &QPushButton::clicked, this, Guarded([this] { btnAddModuleClick(); }));
    connect(btnFixedProgram, &QPushButton::clicked, this, Guarded([this] { btnFixedProgramClick(); }));
    connect(btnRIB, &QPushButton::clicked, this, Guarded([this] { btnRIBClick(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    SetDefaultButton(btnOK);
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));

    // The wait panel stays hidden except while ImportEntry is loading an entry.
    pnlWait = new MPanel(this, this);
    pnlWait->setObjectName(QStringLiteral("pnlWait"));
    pnlWait->SetBounds(60, 120, 240, 50);
    pnlWait->M_Caption()->SetCaptions({QStringLiteral("يرجى الانتظار"), QStringLiteral("Please Wait")});
    pnlWait->SetCaption(QStringLiteral("Please Wait"));
    pnlWait->setVisible(false);

    MPopupMenu1 = new MPopupMenu(this, this);
    MPopupMenu1->setObjectName(QStringLiteral("MPopupMenu1"));
    const auto item = [this](const char* Name, const char* Arabic, const char* English) {
        auto* i = new MMenuItem(this);
        i->setObjectName(QLatin1String(Name));
        i->M_Caption().SetCaptions({QString::fromUtf8(Arabic), QString::fromUtf8(English)});
        i->setText(QString::fromUtf8(English));
        MPopupMenu1->addAction(i);
        return i;
    };
    mnuRename = item("mnuRename", "إعادة تسمية", "Rename");
    mnuDevide = item("mnuDevide", "تقسيم", "Divide");
    mnuMerge = item("mnuMerge", "دمج", "Merge");
    connect(mnuRename, &QAction::triggered, this, Guarded([this] { mnuRenameClick(); }));
    connect(mnuDevide, &QAction::triggered, this, Guarded([this] { mnuDevideClick(); }));
    connect(mnuMerge, &QAction::triggered, this, Guarded([this] { mnuMergeClick(); }));
    // MPopupMenu1Popup first enables the items for the current stripes and selection. The menu
    // then opens at the click point, mapped from the list's coordinates to global ones.
    connect(LbxStripes, &QWidget::customContextMenuRequested, this, Guarded([this](QPoint At) {
                MPopupMenu1Popup();
                const QPoint global = LbxStripes->mapToGlobal(At);
                MPopupMenu1->Popup(global.x(), global.y());
            }));
    FinishLayout();
}

// Finish returns at once when it has already run, when no project was set or when Execute never
// prepared the engine. It is therefore harmless here after RunImportWindow has called it.
TFormImport::~TFormImport() {
    try {
        Finish();
    } catch (const std::exception& e) {
        // A destructor lets nothing pass: the failure is shown.
        TApplication::ShowException(e);
    }
}

// Language 0 is taken as Arabic.
void TFormImport::DOAfterLanguageChange(int aNewLanguage) {
    TPictureDialog::DOAfterLanguageChange(aNewLanguage);
    // The stripe names are the user's, the same in every language.
    if (LbxStripes) {
        LbxStripes->SetArabic(aNewLanguage == 0);
        // RefreshStripList sets the row to -1, so the current row is saved first and selected
        // again afterwards.
        const int row = LbxStripes->currentRow();
        RefreshStripList();
        LbxStripes->setCurrentRow(row);
    }
}

// ---- The project.

TBitmap* TFormImport::DrawingRaster() {
    // Without a board, the engine works on FLooseDrawing, a copy of the project's picture taken in
    // SetProject.
    return FBoard ? &FBoard->Raster() : &FLooseDrawing;
}

// A null project is ignored, so Execute returns early and Finish does nothing.
void TFormImport::SetProject(TPrjContainer* Project) {
    if (!Project)
        return;
    FProject = Project;
    FFixedProg->SetProject(Project);
    FRibProg->SetProject(Project);
    const MMachineInfo& machine = Project->Program().Machine;
    FImportData->MachineSystems = machine.Category;
    FImportData->MachineModel = machine.Model;
    FImportData->CheckModuleFiles();
    FBoard = Project->Board();
    if (FBoard) {
        // The marks are read before ApplyPaste, which can change the raster.
        FBoardModified = FBoard->Modified;
        FBoardAutosave = FBoard->ChangedSinceAutosave;
        auto* window = dynamic_cast<TBoardWindow*>(FBoard);
        // The raster under a floating paste and the paste buffer are copied before ApplyPaste
        // writes the paste in, so that Cancel can make the paste float again.
        if (window && window->Selected && window->PasteBuffer.Floating) {
            FPasteBoard = window;
            FUnderPaste = window->Raster();
            FPaste = window->PasteBuffer;
        }
        FBoard->ApplyPaste();
    } else {
        FLooseDrawing = Project->Picture();
    }
    if (const MBusDrawing* d = Project->Drawing())
        FDrawingChanged = d->Changed;
    // The engine is attached last, to the raster with the paste already applied.
    FEngine.Attach(&Project->Program(), &Project->Palette(), DrawingRaster());
}

void TFormImport::Execute() {
    // FAccepted starts false, so a window closed any way other than OK counts as cancelled.
    FAccepted = false;
    if (!FProject)
        return;
    FLoaded = false;
    FEngine.PrepareWorkingSets();
    FEngine.SyncStripes();
    // FPrepared tells Finish that there is something to apply or discard.
    FPrepared = true;
    RefreshStripList();
    ShowModal();
}

void TFormImport::RefreshStripList() {
    // The list shows the engine's working stripes, not the project's.
    QStringList lines;
    const MMachineInfo& machine = FEngine.Machine();
    for (int i = 0; i < machine.StripCount(); ++i)
        lines << machine.GetStrip(i).Text();
    LbxStripes->clear();
    LbxStripes->addItems(lines);
    LbxStripes->setCurrentRow(-1);
}

void TFormImport::RefreshDrawing() {
    if (!FBoard)
        return;
    // The raster is copied and handed back through SetRaster, so the board takes in what the
    // engine changed.
    TBitmap picture = FBoard->Raster();
    FBoard->SetRaster(std::move(picture));
    if (MBusDrawing* d = FProject->Drawing())
        d->RefreshView();
}

void TFormImport::MarkProjectChanged() {
    if (!FProject)
        return;
    FProject->SetModified(true);
    FProject->SetNeedsAutosave(true);
}

void TFormImport::StampStripe(const MStrip& Strip) {
    // Lookups in the engine's result that find nothing, or find something other than an MUnvS, are
    // skipped.
    for (int s = Strip.FirstS; s <= Strip.LastS; ++s)
        if (auto* line = dynamic_cast<MUnvS*>(FEngine.Result.S.Lookup(s)))
            line->StripId = Strip.Id;
}

// ---- Importing.

template <class TPicker>
bool TFormImport::ExecuteAt(TPicker& Picker) {
    // The pickers open 10 pixels right of and below the window's top-left corner.
    Picker.SetPlace(pos() + QPoint(10, 10));
    const bool chosen = Picker.Execute();
    // Its list made whole the entries a crash cut.
    TellRepairedSets();
    return chosen;
}

bool TFormImport::ImportEntry(const MImportPlacement& Placement) {
    // The current row, -1 when nothing is selected, is passed to the engine as the selected
    // stripe.
    FEngine.SelectedStripe = LbxStripes->currentRow();
    pnlWait->setVisible(true);
    pnlWait->raise();
    pnlWait->repaint();
    // Pending events are processed without user input, so the panel is painted before the load
    // blocks, yet no click gets through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool done = false;
    try {
        // FLoaded is set only after a load succeeds, and Finish uses it to decide whether the
        // result is applied.
        FEngine.LoadModuleFile(Placement);
        FLoaded = true;
        done = true;
    } catch (const std::exception& e) {
        // The engine has put everything back as it was before this import.
        TApplication::ShowException(e);
    }
    pnlWait->setVisible(false);
    // The drawing and the list are refreshed whether the load succeeded or failed.
    RefreshDrawing();
    RefreshStripList();
    // The entry's files a crash cut were made whole before they were read: the designer is told.
    TellRepairedSets();
    return done;
}

void TFormImport::btnAddModuleClick() {
    // The picker runs only when a project is set. The result of ImportEntry is not used here.
    if (!FProject || !ExecuteAt(*FImportData))
        return;
    MImportPlacement p;
    p.Folder = FImportData->Folder();
    p.Name = FImportData->SelectedName();
    p.Kind = ImportModule;
    p.X = FImportData->GetImageX();
    p.Y = FImportData->GetImageY();
    p.Offset = FImportData->GetOffset();
    p.YBelow = FImportData->GetYBelow();
    ImportEntry(p);
}

void TFormImport::btnFixedProgramClick() {
    MImportPlacement p;
    // The checks short-circuit: the picker runs only with a project, and the entry is looked up
    // only when the picker returned true.
    if (!FProject || !ExecuteAt(*FFixedProg) || !FixedEntry(FFixedProg->FixedProgramName(), ImportFixed, p))
        return;
    p.X1 = FFixedProg->GetX1();
    p.X2 = FFixedProg->GetX2();
    p.Y1 = FFixedProg->GetY1();
    p.Y2 = FFixedProg->GetY2();
    p.Offset = FFixedProg->GetOffset();
    p.Colors = FFixedProg->GetColors();
    ImportEntry(p);
}

void TFormImport::btnRIBClick() {
    MImportPlacement p;
    // The rib's name must exist in Export/Fixed/ before the old rib is removed.
    if (!FProject || !ExecuteAt(*FRibProg) || !FixedEntry(FRibProg->RibProgramName(), ImportRib, p))
        return;
    p.Offset = FRibProg->GetOffset();
    // The old rib goes first; when the new one cannot be imported the working sets are put back.
    MProgramLists before;
    CopyLists(FEngine.Result, before);
    RemoveLeadingRib();
    // With no row selected, ImportEntry hands -1 to the engine as the selected stripe.
    LbxStripes->setCurrentRow(-1);
    if (!ImportEntry(p)) {
        // The saved lists go back into the engine's result and the list is redrawn.
        CopyLists(before, FEngine.Result);
        RefreshStripList();
    }
}

void TFormImport::RemoveLeadingRib() {
    MMachineInfo& machine = FEngine.Machine();
    // At least two stripes are needed, because the shift is read from the stripe that follows the
    // rib.
    if (machine.StripCount() < 2 || machine.GetStrip(0).NameText() != RibName)
        return;
    machine.DeleteStrip(0);
    // The shift is the following stripe's first S minus 1. For example, with the rib on S 1..4 and
    // the next stripe on 5..9, the shift is 4 and that stripe becomes 1..5.
    const int shift = machine.GetStrip(0).FirstS - 1;
    for (int i = 0; i < machine.StripCount(); ++i) {
        machine.GetStrip(i).FirstS -= shift;
        machine.GetStrip(i).LastS -= shift;
    }
    MProgramLists& result = FEngine.Result;
    // The removed S lines are numbered 1..shift. For each one of type 1 with a non-empty range,
    // the Z modules from First to First + Count are deleted.
    for (int s = 1; s <= shift; ++s) {
        const auto* line = dynamic_cast<const MUnvS*>(result.S.Lookup(s));
        if (!line || line->Type != 1 || line->RangeIsEmpty())
            continue;
        // The sum is taken in 64 bits so that First + Count cannot overflow. The ends are swapped
        // when Count is negative.
        std::int64_t a = line->First, b = std::int64_t(line->First) + line->Count;
        if (a > b)
            std::swap(a, b);
        for (MUnvBase* z : result.Z.ModulesInRange(a, b))
            result.Z.DeleteNumber(z->Number);
    }
    // When the leading run is longer than the shift, lines shift + 1 to run move to 1. For
    // example, with run 9 and shift 4, five lines starting at 5 move to 1.
    const int run = result.S.LeadingRunLength();
    if (run > shift && shift > 0)
        result.S.MoveBlock(shift + 1, 1, run - shift);
}

// ---- The stripe list.

void TFormImport::MPopupMenu1Popup() {
    const int count = FEngine.Machine().StripCount();
    const int selected = LbxStripes->currentRow();
    // Rename and Divide are enabled even without a selection, because their handlers return when
    // the row is out of range.
    mnuRename->setEnabled(count >= 1);
    mnuDevide->setEnabled(count >= 1);
    // Merge needs a selected stripe that is not the last one, since it joins that stripe with the
    // next.
    mnuMerge->setEnabled(count >= 2 && selected >= 0 && selected < count - 1);
}

void TFormImport::mnuRenameClick() {
    const int i = LbxStripes->currentRow();
    MMachineInfo& machine = FEngine.Machine();
    if (i < 0 || i >= machine.StripCount())
        return;
    FModuleProperty->SetMode(true);
    FModuleProperty->SetModuleName(machine.GetStrip(i).NameText());
    FModuleProperty->SetPlace(pos() + QPoint(10, 10));
    // The name is stored only when the property dialog returns true.
    if (FModuleProperty->Execute()) {
        machine.GetStrip(i).SetName(StripNameOfEntry(FModuleProperty->GetModuleName()));
        RefreshStripList();
    }
    MarkProjectChanged();
}

void TFormImport::mnuDevideClick() {
    const int i = LbxStripes->currentRow();
    MMachineInfo& machine = FEngine.Machine();
    if (i < 0 || i >= machine.StripCount())
        return;
    // This is a copy, because the strip vector is rebuilt further down.
    const MStrip strip = machine.GetStrip(i);
    // A stripe of one S line is not divided.
    if (strip.FirstS >= strip.LastS)
        return;
    FModuleProperty->SetMode(false);
    FModuleProperty->SetFromS(strip.FirstS);
    FModuleProperty->SetToS(strip.LastS);
    FModuleProperty->SetPlace(pos() + QPoint(10, 10));
    if (!FModuleProperty->Execute())
        return;
    // The value entered is the last S of the first part. It must lie in FirstS..LastS - 1 so that
    // both parts keep at least one line. For example, with a stripe on 3..8 and a value of 5, the
    // parts are 3..5 and 6..8.
    const int n = FModuleProperty->GetToS();
    if (n >= strip.FirstS && n < strip.LastS) {
        MStrip second;
        // The second part gets a new identifier, while the first keeps the old one.
        second.Id = machine.NextStripId();
        second.FirstS = n + 1;
        second.LastS = strip.LastS;
        second.SetName(SecondPartName(strip.NameText()));
        machine.GetStrip(i).LastS = n;
        // The stripes are copied, the new one is inserted after i, and the machine is refilled, so
        // the second part sits directly after the first.
        std::vector<MStrip> strips = machine.Strips();
        strips.insert(strips.begin() + i + 1, second);
        machine.ClearStrips();
        for (const MStrip& s : strips)
            machine.AddStrip(s);
        // Only the second part's S lines need the new identifier.
        StampStripe(second);
        RefreshStripList();
    }
    MarkProjectChanged();
}

void TFormImport::mnuMergeClick() {
    const int i = LbxStripes->currentRow();
    MMachineInfo& machine = FEngine.Machine();
    if (i < 0 || i >= machine.StripCount() - 1)
        return;
    // The stripe takes the next stripe's last S, then the next stripe is deleted and all of the
    // merged S lines carry stripe i's identifier.
    machine.GetStrip(i).LastS = machine.GetStrip(i + 1).LastS;
    machine.DeleteStrip(i + 1);
    StampStripe(machine.GetStrip(i));
    RefreshStripList();
    MarkProjectChanged();
}

void TFormImport::btnOKClick() {
    FAccepted = true;
    SetModalResult(mrOk);
}

void TFormImport::btnCancelClick() {
    FAccepted = false;
    SetModalResult(mrCancel);
}

// ---- Applying or discarding.

void TFormImport::Finish() {
    // Finish runs at most once, and only after Execute prepared the engine with a project set.
    if (FFinished || !FProject || !FPrepared)
        return;
    FFinished = true;
    MProgramLists& project = FProject->Program();
    if (FAccepted) {
        if (FLoaded) {
            // After Apply, every one of the project's lists is sorted by number.
            FEngine.Apply();
            for (MUnvList* list : project.Lists())
                list->SortByNumber();
        } else {
            // Only the stripes changed: the lists stay as they were.
            project.Machine.ClearStrips();
            for (const MStrip& s : FEngine.Machine().Strips())
                project.Machine.AddStrip(s);
        }
        // Every S line covered by a project stripe carries that stripe's identifier, whether or
        // not anything was loaded.
        for (const MStrip& strip : project.Machine.Strips())
            for (int s = strip.FirstS; s <= strip.LastS; ++s)
                if (auto* line = dynamic_cast<MUnvS*>(project.S.Lookup(s)))
                    line->StripId = strip.Id;
        // The drawing is refreshed only when an import changed it.
        if (FLoaded)
            RefreshDrawing();
        return;
    }
    // Cancel: the project's lists were never changed; the drawing, a paste that floated over it and
    // its marks go back.
    FEngine.RestoreDrawing();
    if (FPasteBoard) {
        // The picture under the paste is put back and the paste buffer restored, so the paste
        // floats again.
        FPasteBoard->Raster().Assign(FUnderPaste);
        FPasteBoard->PasteBuffer = FPaste;
    }
    RefreshDrawing();
    if (FBoard) {
        // The marks go back to the values SetProject recorded.
        FBoard->Modified = FBoardModified;
        FBoard->ChangedSinceAutosave = FBoardAutosave;
    }
    if (MBusDrawing* d = FProject->Drawing())
        d->Changed = FDrawingChanged;
}

bool RunImportWindow(TPrjContainer& Project, QPoint At) {
    // The window is made a child of the project container.
    TFormImport form(&Project);
    form.hide();
    // At is given in the coordinates of the area that holds the project's window: the window opens
    // there, below the project's window.
    const QWidget* frame = Project.parentWidget() ? Project.parentWidget() : &Project;
    // At is mapped to global coordinates through the parent of the project's frame. Without such a
    // parent, At is used as given.
    form.SetPlace(frame->parentWidget() ? frame->parentWidget()->mapToGlobal(At) : At);
    form.SetProject(&Project);
    form.Execute();
    form.Finish();
    // True only when OK closed the window and at least one import succeeded.
    return form.Accepted() && form.Loaded();
}

void InstallImportWindow(TPrjServices& Services) {
    // The runner is a lambda that calls RunImportWindow.
    Services.ImportRunner = [](TPrjContainer& Project, QPoint At) { return RunImportWindow(Project, At); };
}
