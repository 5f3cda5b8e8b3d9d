/*
 * Builds the project's module windows: each kind's form gets a tool bar of buttons with glyphs
 * drawn in code and a container panel made with that kind's arguments, and shows one of the
 * program's lists. MProjectChildForm follows the QMdiSubWindow frame the form is put in, keeps the
 * frame's title in step and reports activation to the project once FReady is set. MModuleForm
 * builds the tool bar in its constructor; Build then attaches the container, buttons, popup menu
 * and list, and only after that do resizes and activations act. Resizes let the container choose
 * how many rows fit, under FResizing so the window's own resizing does not re-enter. Losing the
 * activation or closing stores the editing row first.
 */
#include "app/project/UModuleForms.h"

#include "app/project/USetupForm.h"
#include "ui/UApplication.h"

#include "editors/ModuleMenu.h"
#include "editors/RFDPanel_m.h"
#include "editors/RFEPanel_m.h"
#include "editors/RFSPanel_m.h"
#include "editors/RNPanel_m.h"
#include "editors/RPPanel_m.h"
#include "editors/RRPanel_m.h"
#include "editors/RSPanel_m.h"
#include "editors/RWPanel_m.h"
#include "editors/RZPanel_m.h"
#include "model/MClpBrd.h"
#include "ui/LanguagePack.h"
#include "ui/PopupMenu_m.h"
#include "ui/Speedbutton_m.h"
#include "ui/ToolBar_m.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>

namespace {

// The kinds' titles by window index.
struct TKindTitle {
    const char* Arabic;
    const char* English;
};
// Indexed by window index, as KindTitles is; the entry "Z" gives the object name "TZ_Form", so
// both tables must stay in the order of the window indexes.
constexpr const char* KindNames[] = {"N", "S", "Z", "W", "FS", "FE", "FD", "P", "R"};
constexpr TKindTitle KindTitles[] = {
    {"إعداد الإبر", "Needle Setup"},
    {"معالجة المخطط", "Scheme process"},
    {"مخطط الحياكة", "Knitting Scheme"},
    {"مفتاح المنتقي", "Selector Switch"},
    {"طول الغرزة الثابت", "Static Stitch Length"},
    {"إعداد طول الغرزة", "Stitch Length setup"},
    {"طول الغرزة المتغير", "Dynamic Stitch Length"},
    {"موضع حاملات الخيوط", "Yarn Carrier position"},
    {"التكرار", "Repeat"},
};

// The toolbar's buttons in their order; a null name is a narrow invisible spacer.
enum TGlyph { gExport, gNew, gDelete, gCut, gCopy, gInsert, gPaste, gSort, gGoto, gSpecFunc };
// Name is the button's object name, and a null Name marks a spacer whose Glyph is never drawn;
// Arabic and English are the hint texts.
struct TToolSpec {
    const char* Name;
    TGlyph Glyph;
    const char* Arabic;
    const char* English;
};
// BuildToolBar pairs these entries with its targets array index by index, so an added entry needs
// a slot there too. Entry 0 appears only in the S window and entry 1 is left out of the N window.
constexpr TToolSpec ToolSpecs[] = {
    {"SaveBTN", gExport, "تصدير", "Export"},
    {nullptr, gNew, nullptr, nullptr},
    {"NewBTN", gNew, "عنصر جديد", "New Item"},
    {"DeleteBTN", gDelete, "حذف", "Delete"},
    {"CutBTN", gCut, "قص", "Cut"},
    {"CopyBTN", gCopy, "نسخ", "Copy"},
    {"InsertBTN", gInsert, "إدراج", "Insert"},
    {"PasteBTN", gPaste, "لصق", "Paste"},
    {nullptr, gNew, nullptr, nullptr},
    {"SortBTN", gSort, "ترتيب", "Sort"},
    {"GotoBtn", gGoto, "انتقال إلى", "Go to"},
    {nullptr, gNew, nullptr, nullptr},
    {"SpecFuncBtn", gSpecFunc, "وظائف خاصة", "Special functions"},
};
// Pixels a spacer adds to the running left offset of the buttons.
constexpr int SpacerWidth = 6;

// A sheet of paper with a folded corner.
void DrawSheet(QPainter& P, QRectF R) {
    // The top-right corner is cut by a 4-pixel diagonal to show the fold; the caller's painter
    // keeps this brush and pen afterwards.
    QPainterPath path;
    path.moveTo(R.left(), R.top());
    path.lineTo(R.right() - 4, R.top());
    path.lineTo(R.right(), R.top() + 4);
    path.lineTo(R.right(), R.bottom());
    path.lineTo(R.left(), R.bottom());
    path.closeSubpath();
    P.setBrush(QColor(255, 255, 250));
    P.setPen(QPen(QColor(70, 70, 90), 1));
    P.drawPath(path);
}

// The glyphs of the toolbar, drawn here on 20 x 20 pixels.
QPixmap ToolGlyph(TGlyph Glyph) {
    // The size matches the tool bar's icon size; the transparent fill leaves only the drawn
    // strokes visible.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // With antialiasing, outlines at half-pixel coordinates such as 2.5 fall on pixel centres and
    // stay one pixel wide.
    p.setRenderHint(QPainter::Antialiasing);
    switch (Glyph) {
    case gExport:
        // A disk with an arrow leaving it.
        p.setBrush(QColor(60, 90, 160));
        p.setPen(QPen(QColor(30, 40, 80), 1));
        p.drawRect(QRectF(2.5, 6.5, 12, 12));
        p.fillRect(QRectF(5, 7, 7, 4), QColor(230, 230, 240));
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(QPointF(10, 4), QPointF(18, 4));
        p.drawLine(QPointF(15, 1), QPointF(18, 4));
        p.drawLine(QPointF(15, 7), QPointF(18, 4));
        break;
    case gNew:
        DrawSheet(p, QRectF(4.5, 2.5, 11, 15));
        p.setPen(QPen(QColor(220, 160, 0), 2));
        p.drawLine(QPointF(14, 2), QPointF(14, 10));
        p.drawLine(QPointF(10, 6), QPointF(18, 6));
        break;
    case gDelete:
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case gCut:
        // Scissors: two blades and their rings.
        p.setPen(QPen(QColor(60, 60, 70), 1.5));
        p.drawLine(QPointF(6, 2), QPointF(13, 13));
        p.drawLine(QPointF(14, 2), QPointF(7, 13));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 60, 160), 1.5));
        p.drawEllipse(QRectF(3, 12, 5, 5));
        p.drawEllipse(QRectF(12, 12, 5, 5));
        break;
    case gCopy:
        DrawSheet(p, QRectF(2.5, 2.5, 9, 12));
        DrawSheet(p, QRectF(8.5, 6.5, 9, 12));
        break;
    case gInsert:
        // Lines of a list with an arrow pushing between them.
        p.setPen(QPen(QColor(70, 70, 90), 1.5));
        p.drawLine(QPointF(8, 4), QPointF(18, 4));
        p.drawLine(QPointF(8, 16), QPointF(18, 16));
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(QPointF(2, 10), QPointF(16, 10));
        p.drawLine(QPointF(12, 6), QPointF(16, 10));
        p.drawLine(QPointF(12, 14), QPointF(16, 10));
        break;
    case gPaste:
        // A clipboard with its clip.
        p.setBrush(QColor(190, 140, 80));
        p.setPen(QPen(QColor(100, 70, 30), 1));
        p.drawRect(QRectF(3.5, 3.5, 13, 15));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(7.5, 1.5, 5, 4));
        // The pale square is the sheet held on the board.
        p.fillRect(QRectF(6, 8, 8, 8), QColor(255, 255, 250));
        break;
    case gSort: {
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 120));
        // A 1 above a 9 with a downward arrow reads as ascending order.
        p.drawText(QRectF(1, 1, 10, 9), Qt::AlignCenter, QStringLiteral("1"));
        p.drawText(QRectF(1, 10, 10, 9), Qt::AlignCenter, QStringLiteral("9"));
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(QPointF(15, 3), QPointF(15, 17));
        p.drawLine(QPointF(12, 14), QPointF(15, 17));
        p.drawLine(QPointF(18, 14), QPointF(15, 17));
        break;
    }
    case gGoto:
        // An arrow that points at a marked row.
        p.fillRect(QRectF(11, 8, 8, 4), QColor(250, 210, 60));
        p.setPen(QPen(QColor(70, 70, 90), 1));
        p.drawRect(QRectF(10.5, 7.5, 8, 5));
        p.setPen(QPen(QColor(30, 90, 200), 2));
        p.drawLine(QPointF(2, 10), QPointF(9, 10));
        p.drawLine(QPointF(6, 7), QPointF(9, 10));
        p.drawLine(QPointF(6, 13), QPointF(9, 10));
        break;
    case gSpecFunc: {
        QFont f = p.font();
        f.setPixelSize(14);
        f.setItalic(true);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(120, 40, 120));
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("f"));
        break;
    }
    }
    return pm;
}

// The containers of the kinds with the kinds' arguments.
template <class TContainer>
TContainer* MakeContainer(QObject* Owner, TPrjContainer& Project);

// The primary template is only declared, so a container type without a specialization here fails
// to link; each specialization passes just what that panel's constructor takes, read from the
// project when the window is made.
template <>
MRNContainerPanel* MakeContainer(QObject* Owner, TPrjContainer&) {
    return new MRNContainerPanel(Owner);
}
template <>
MRWContainerPanel* MakeContainer(QObject* Owner, TPrjContainer&) {
    return new MRWContainerPanel(Owner);
}
template <>
MRZContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    const MMachineInfo& m = Project.Program().Machine;
    return new MRZContainerPanel(Owner, m.Category, m.Model, &Project.Palette());
}
template <>
MRFSContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    const MMachineInfo& m = Project.Program().Machine;
    return new MRFSContainerPanel(Owner, m.Category, m.Model);
}
template <>
MRFDContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    const MMachineInfo& m = Project.Program().Machine;
    return new MRFDContainerPanel(Owner, m.Category, m.Model);
}
template <>
MRFEContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    return new MRFEContainerPanel(Owner, &Project.Palette());
}
template <>
MRPContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    return new MRPContainerPanel(Owner, &Project.Palette());
}
template <>
MRRContainerPanel* MakeContainer(QObject* Owner, TPrjContainer& Project) {
    return new MRRContainerPanel(Owner, Project.Program().Machine.Category);
}
template <>
MRSContainerPanel* MakeContainer(QObject* Owner, TPrjContainer&) {
    return new MRSContainerPanel(Owner);
}

} // namespace

// ============================================================================ Project children

MProjectChildForm::MProjectChildForm(TPrjContainer& Project, int Index, const char* ArabicTitle,
                                     const char* EnglishTitle)
    : MForm(nullptr), FProject(Project), FIndex(Index), FArabicTitle(QString::fromUtf8(ArabicTitle)),
      FEnglishTitle(QString::fromUtf8(EnglishTitle)) {
    // The language pack is applied only when its data module exists; the resource language is
    // English either way, then the font and the caption follow.
    new MLanguageAdapter(this);
    if (DMLanguagePack)
        SetLanguagePack(DMLanguagePack->OLanguagePack);
    SetResourceLanguage(LanguageEnglish);
    LanguageDetail().Font().ApplyTo(this);
    ShowCaption();
}

MProjectChildForm::~MProjectChildForm() {
    // Cleared first so that an activation arriving during teardown is not reported to the project.
    FReady = false;
    DestroyComponents();
}

void MProjectChildForm::ShowCaption() {
    // The same tail, built from the program's name and machine, follows both titles; both are
    // stored so a language change can switch them, and the one shown depends on ArabicShown.
    const QString tail = ProjectCaptionTail(FProject.ProgramName(), FProject.Program().Machine);
    const QString arabic = FArabicTitle + tail, english = FEnglishTitle + tail;
    M_Caption().SetCaptions({arabic, english});
    SetCaption(ArabicShown() ? arabic : english);
    // Before a frame exists the title lives only on the form; WatchFrame copies it when the frame
    // appears.
    if (FFrame)
        FFrame->setWindowTitle(windowTitle());
}

bool MProjectChildForm::event(QEvent* Event) {
    // The form gets its QMdiSubWindow parent after construction, so both a parent change and a
    // show look for it. Activation is reported directly only while there is no frame, since with a
    // frame it comes through windowStateChanged.
    GuardedAction([&] {
        switch (Event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            WatchFrame();
            break;
        case QEvent::WindowActivate:
            if (!FFrame)
                FormActivate();
            break;
        default:
            break;
        }
    });
    // The event always reaches MForm, whatever the guarded work did.
    return MForm::event(Event);
}

void MProjectChildForm::WatchFrame() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Repeated shows with the same frame return here, so the connections below are made once per
    // frame.
    if (!sub || sub == FFrame)
        return;
    FFrame = sub;
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint);
    sub->setWindowTitle(windowTitle());
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            Guarded([this](Qt::WindowStates Old, Qt::WindowStates New) { FrameStateChanged(Old, New); }));
    // Keeps the frame's title following later ShowCaption calls.
    connect(this, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    FramePlaced(sub);
}

void MProjectChildForm::PlaceFrame(QMdiSubWindow* Frame, QPoint At) {
    // The frame's area places a new sub-window by its own rule when it first shows it: the window's
    // place is given after that.
    QPointer<QMdiSubWindow> frame = Frame;
    // The queued move runs after the area's own placement; the QPointer turns it into nothing if
    // the frame is gone by then.
    QMetaObject::invokeMethod(
        this,
        [frame, At] {
            if (frame)
                frame->move(At);
        },
        Qt::QueuedConnection);
    Frame->move(At);
}

void MProjectChildForm::FrameStateChanged(Qt::WindowStates Old, Qt::WindowStates New) {
    // Only the change from inactive to active is reported, not every state change.
    if (!(Old & Qt::WindowActive) && (New & Qt::WindowActive))
        FormActivate();
}

void MProjectChildForm::FormActivate() {
    // FReady is set at the end of Build, so activations before the list is attached are not passed
    // on.
    if (FReady)
        FProject.ChildActivated(this);
}

// ============================================================================ Module windows

MModuleForm::MModuleForm(TPrjContainer& Project, int Index, const char* ArabicTitle, const char* EnglishTitle)
    : MProjectChildForm(Project, Index, ArabicTitle, EnglishTitle) {
    setObjectName(QStringLiteral("T%1_Form").arg(QLatin1String(KindNames[Index])));
    // Held while the first geometry is set so that the resize it causes does nothing in
    // FormResize.
    FResizing = true;
    setGeometry(100, 100, 275, 120);
    FResizing = false;
    BuildToolBar();
    // The Z window gets its own variant of the popup menu.
    MPopupMenu1 = MakeModulePopupMenu(this, Index == wiZ);
}

MModuleForm::~MModuleForm() = default;

void MModuleForm::BuildToolBar() {
    MToolBar1 = new MToolBar(this, this);
    MToolBar1->setObjectName(QStringLiteral("MToolBar1"));
    MToolBar1->setMovable(false);
    MToolBar1->setIconSize(QSize(20, 20));
    MToolBar1->setContentsMargins(0, 0, 0, 0);
    // The bar and its buttons are placed by the window for the language shown (PlaceToolBar), not
    // mirrored one by one against widths that change as the window sizes itself by its rows.
    MToolBar1->M_Align().SetEnable(asDisable);
    // Parallel to ToolSpecs; the null slots sit at the spacers, which continue before the
    // assignment and so are never written through.
    MSpeedButton** targets[] = {&SaveBTN,  nullptr, &NewBTN,  &DeleteBTN, &CutBTN, &CopyBTN,    &InsertBTN,
                                &PasteBTN, nullptr, &SortBTN, &GotoBtn,   nullptr, &SpecFuncBtn};
    // The buttons stand at their own places on the bar, never folded away when the window is narrow.
    int left = 2;
    // In the S window Save sits at 2, the spacer adds 6, and New starts at 2 + ButtonWidth + 6; in
    // the N window both first entries are skipped and New starts at 2.
    for (std::size_t i = 0; i < std::size(ToolSpecs); ++i) {
        const TToolSpec& spec = ToolSpecs[i];
        // The S window alone exports; the N window has no leading spacer.
        if (i == 0 && WindowIndex() != wiS)
            continue;
        if (i == 1 && WindowIndex() == wiN)
            continue;
        if (!spec.Name) {
            left += SpacerWidth;
            continue;
        }
        auto* b = new MSpeedButton(this, MToolBar1);
        b->setObjectName(QLatin1String(spec.Name));
        b->SetFlat(true);
        b->SetGlyph(ToolGlyph(spec.Glyph));
        b->M_Align().SetEnable(asDisable);
        // Centred vertically in the bar.
        b->SetBounds(left, (ToolBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
        // The leading offset is kept so PlaceToolBar can measure it from either edge.
        FToolPlaces.emplace_back(b, left);
        left += ButtonWidth;
        b->M_Hint().SetHints({QString::fromUtf8(spec.Arabic), QString::fromUtf8(spec.English)});
        b->M_Hint().ApplyHint(ArabicShown());
        b->SetShowHint(true);
        *targets[i] = b;
    }
    PlaceToolBar();
    // Only the S window has SaveBTN, and it is enabled only when an export service is installed.
    if (SaveBTN) {
        SaveBTN->setEnabled(bool(Project().Services().ExportRunner));
        connect(SaveBTN, &QToolButton::clicked, this, Guarded([this] { SaveBTNClick(); }));
    }
}

void MModuleForm::PlaceToolBar() {
    // The bar spans the window: the tool bar would otherwise shrink itself to its own few actions
    // when it is shown, and hide the buttons placed on it.
    MToolBar1->setFixedWidth(width());
    MToolBar1->SetBounds(0, 0, width(), ToolBarHeight);
    // When the language aligns from the right, a button with leading 2 and width 24 on a bar 275
    // wide is moved to 275 - 2 - 24 = 249.
    const bool fromRight = LanguageDetail().AlignEnable();
    for (const auto& [button, leading] : FToolPlaces)
        button->move(fromRight ? MToolBar1->width() - leading - button->width() : leading, button->y());
}

void MModuleForm::DOAfterLanguageChange(int aNewLanguage) {
    MProjectChildForm::DOAfterLanguageChange(aNewLanguage);
    // A new language may change the direction, so the buttons are placed again.
    PlaceToolBar();
}

void MModuleForm::Build(MRContainerPanel* Container, MUnvList& List) {
    // The order matters: the rows' layout starts below the bar, AttachToolButtons needs
    // ToolButtons already set, and FReady comes last so FormResize and activation stay idle until
    // the list is attached.
    FContainer = Container;
    FContainer->setObjectName(QStringLiteral("Container"));
    FContainer->Project = &Project();
    FContainer->setParent(this);
    FContainer->InitLayout(MToolBar1->y() + ToolBarHeight);
    FContainer->SetClipboard(::MUnvClipBoard);
    // This is the order the container receives, not the order on the bar.
    FContainer->ToolButtons = {NewBTN,   DeleteBTN, CopyBTN, CutBTN,     InsertBTN,
                               PasteBTN, GotoBtn,   SortBTN, SpecFuncBtn};
    FContainer->SetPopupMenu(MPopupMenu1);
    FContainer->SetHost(this);
    FContainer->AttachToolButtons();
    FContainer->show();
    FinishLoading();
    SetItems(List);
    FReady = true;
}

void MModuleForm::SetItems(MUnvList& List) {
    // Kept so ReloadRows and LayEditOver can reach the same list; before Build there is no
    // container to pass it to.
    FItems = &List;
    if (FContainer)
        FContainer->SetItems(&List);
}

template <class TContainer, int Index>
TModuleForm<TContainer, Index>::TModuleForm(TPrjContainer& Project)
    : MModuleForm(Project, Index, KindTitles[Index].Arabic, KindTitles[Index].English) {
    // The list shown is the one ListKindOfWindowIndex gives for this window's index.
    Build(MakeContainer<TContainer>(this, Project), Project.Program().List(ListKindOfWindowIndex(Index)));
}

// ============================================================================ Storing and resizing

bool MModuleForm::ApplyEdits() {
    // With no container there is nothing to store, which counts as success.
    return !FContainer || FContainer->ApplyEditingRow();
}

bool MModuleForm::EditPending() const {
    const MRBasePanel* row = FContainer ? FContainer->EditingRow() : nullptr;
    // True only when a row is being edited and holds values not yet stored.
    return row && row->Unstored();
}

void MModuleForm::LayEditOver(MProgramLists& Lists) const {
    const MRBasePanel* row = FContainer ? FContainer->EditingRow() : nullptr;
    // The editing row's values are laid over the list of the same kind in the given lists, not
    // over the list this window shows.
    if (row && FItems)
        row->LayOver(Lists.List(FItems->Kind));
}

void MModuleForm::GotoItem(int Number) {
    if (FContainer)
        FContainer->GotoItem(Number);
}

void MModuleForm::ReloadRows() {
    // Attaching the same list again makes the container rebuild its rows.
    if (FItems)
        SetItems(*FItems);
}

void MModuleForm::SetContainerClientSize(QSize Size) {
    // The previous value is restored rather than cleared, so a call made while FormResize already
    // holds the flag leaves it held.
    const bool resizing = FResizing;
    FResizing = true;
    resize(Size);
    PlaceToolBar();
    // The frame holds the window exactly: the snap happens in the sub-window.
    if (QMdiSubWindow* frame = FrameWindow()) {
        // A frame of 300 x 200 around contents of 290 x 170 has a decoration of 10 x 30, so a
        // client size of 275 x 120 makes the frame 285 x 150.
        const QSize decoration = frame->size() - frame->contentsRect().size();
        frame->resize(Size + decoration);
    }
    FResizing = resizing;
}

void MModuleForm::resizeEvent(QResizeEvent* Event) {
    MForm::resizeEvent(Event);
    if (MToolBar1)
        PlaceToolBar();
    // The bar is placed on every resize, before the rows are fitted.
    FormResize();
}

void MModuleForm::FormResize() {
    // Skipped on re-entry from its own resizing, while minimized, and before Build has finished.
    if (FResizing || FMinimized || !FReady || !FContainer)
        return;
    FResizing = true;
    try {
        // The editing row goes first; a refused row is shown by the row and stays.
        FContainer->StoreEditingRow();
        int n = 0;
        if (FFirstResize) {
            FFirstResize = false;
            // The first resize after Build passes 0 instead of the window's height.
            n = FContainer->RowsThatFit(0);
        } else {
            n = FContainer->RowsThatFit(height() - ToolBarHeight);
        }
        // A change in the row count goes through SetVisibleRows; otherwise the same rows are only
        // laid out again.
        if (n != FContainer->VisibleRows())
            FContainer->SetVisibleRows(n);
        else
            FContainer->LayoutRows();
    } catch (...) {
        // Reset before rethrowing so a failure does not leave every later resize blocked.
        FResizing = false;
        throw;
    }
    FResizing = false;
}

// ============================================================================ Events

void MModuleForm::FramePlaced(QMdiSubWindow* Frame) {
    // The same place as the form's first geometry.
    PlaceFrame(Frame, QPoint(100, 100));
    // The last other window that took the activation.
    if (QMdiArea* area = Frame->mdiArea())
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* S) {
            if (S && S != FrameWindow())
                FTakeOverTarget = S;
        });
}

void MModuleForm::FrameStateChanged(Qt::WindowStates Old, Qt::WindowStates New) {
    // FormResize reads this to skip resizes while minimized.
    FMinimized = New & Qt::WindowMinimized;
    if ((Old & Qt::WindowMinimized) && !(New & Qt::WindowMinimized) && FContainer) {
        // Restored: the window takes the size of its rows again.
        const bool resizing = FResizing;
        // The flag keeps the layout's own resizes from running FormResize again.
        FResizing = true;
        FContainer->LayoutRows();
        FResizing = resizing;
    }
    // While a refused row is held, losing the activation again must not store it and show its
    // message a second time.
    if ((Old & Qt::WindowActive) && !(New & Qt::WindowActive) && FContainer && !FHoldingRefused)
        StoreOnTakeOver();
    MProjectChildForm::FrameStateChanged(Old, New);
}

void MModuleForm::StoreOnTakeOver() {
    // Another window takes over: the edited row is stored whatever it is.
    if (FContainer->StoreEditingRow())
        return;
    // A refused entry has shown its message once. It stays in the row, which stores nothing while
    // the other window takes the activation and the focus; the row then gets back its editing mark,
    // and the activation stays where it went.
    QPointer<MRBasePanel> row = FContainer->EditingRow();
    if (!row)
        return;
    row->Locked = true;
    FHoldingRefused = true;
    // The timer runs after the current activation change is done; if this frame took the
    // activation back meanwhile, it goes to the remembered window. The QPointer skips the row's
    // unlocking when the row has been destroyed.
    QTimer::singleShot(0, this, Guarded([this, row] {
                           QMdiSubWindow* frame = FrameWindow();
                           QMdiArea* area = frame ? frame->mdiArea() : nullptr;
                           if (area && area->activeSubWindow() == frame && FTakeOverTarget &&
                               FTakeOverTarget != frame)
                               area->setActiveSubWindow(FTakeOverTarget);
                           FHoldingRefused = false;
                           if (row) {
                               row->Locked = false;
                               row->SetEditing(true);
                           }
                       }));
}

void MModuleForm::closeEvent(QCloseEvent* Event) {
    // The refused row keeps its edits and the window stays open; so does a failure on the way.
    Event->ignore();
    GuardedAction([&] {
        if (FContainer && !FContainer->StoreEditingRow())
            return;
        // Unregistering and delete-on-close happen only after the row stored, so the project stops
        // listing the window just as it closes.
        Project().UnregisterChild(WindowIndex());
        setAttribute(Qt::WA_DeleteOnClose);
        Event->accept();
    });
}

void MModuleForm::SaveBTNClick() {
    // Nothing happens when no export service is installed.
    if (const auto& exportRunner = Project().Services().ExportRunner)
        exportRunner(Project());
}

// ============================================================================ The kinds

template class TModuleForm<MRNContainerPanel, wiN>;
// These explicit instantiations put each kind's constructor into this file.
template class TModuleForm<MRZContainerPanel, wiZ>;
template class TModuleForm<MRWContainerPanel, wiW>;
template class TModuleForm<MRFSContainerPanel, wiFS>;
template class TModuleForm<MRFEContainerPanel, wiFE>;
template class TModuleForm<MRFDContainerPanel, wiFD>;
template class TModuleForm<MRPContainerPanel, wiP>;
template class TModuleForm<MRRContainerPanel, wiR>;
template class TModuleForm<MRSContainerPanel, wiS>;

MModuleForm* NewModuleForm(TPrjContainer& Project, int Index) {
    // An index outside the listed kinds gives nullptr.
    switch (Index) {
    case wiN:
        return new TN_Form(Project);
    case wiZ:
        return new TZ_Form(Project);
    case wiW:
        return new TW_Form(Project);
    case wiFS:
        return new TFS_Form(Project);
    case wiFE:
        return new TFE_Form(Project);
    case wiFD:
        return new TFD_Form(Project);
    case wiP:
        return new TP_Form(Project);
    case wiR:
        return new TR_Form(Project);
    case wiS:
        return new TS_Form(Project);
    default:
        return nullptr;
    }
}

void InstallModuleWindows(TPrjServices& Services) {
    // Each creator captures its own index by value; the C window gets its creator separately with
    // TC_Form.
    for (int index = wiN; index <= wiR; ++index) {
        Services.ChildCreators[index] = [index](TPrjContainer& C) -> QWidget* {
            return NewModuleForm(C, index);
        };
    }
    Services.ChildCreators[wiC] = [](TPrjContainer& C) -> QWidget* { return new TC_Form(C); };
}
