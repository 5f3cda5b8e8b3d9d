#include "ui/Adapter.h"

#include "platform/Errors.h"
#include "ui/DockCmn.h"
#include "ui/DockCore.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShowEvent>

#include <algorithm>
#include <optional>
#include <utility>

// ---- Delivery

void DeliverLanguageMessage(QObject* Component, int Msg, std::intptr_t WParam, std::intptr_t LParam) {
    auto* c = dynamic_cast<MLanguageControl*>(Component);
    if (!c)
        return;
    // A message is handled by the control alone: an error there is shown as any error of an event
    // handler, and the switch goes on to the other controls and ends with every switch of the
    // language applied, instead of leaving the windows half in one language and half in the other.
    try {
        c->LanguageMessage(Msg, WParam, LParam);
    } catch (const std::exception& e) {
        MMException::ApplicationExceptionHandler(Component, e);
    } catch (...) {
        MMException::UnknownExceptionHandler(Component);
    }
}

void DeliverLanguageMessageToComponents(const MComponentOwner& Owner, int Msg, std::intptr_t WParam,
                                        std::intptr_t LParam) {
    // A handler may free other components: each is reached through a guarded pointer.
    for (const auto& c : Owner.GuardedComponents())
        if (c)
            DeliverLanguageMessage(c.data(), Msg, WParam, LParam);
}

// ---- MForm

MForm::MForm(QWidget* Parent, Qt::WindowFlags Flags) : QWidget(Parent, Flags) {
    FLanguageDetail = std::make_unique<M_LanguageDetail>();
    M_LanguageDetail& d = *FLanguageDetail;
    d.OnLanguageIDChange = [this](int n) { Change_LanguageID(n); };
    d.OnAlignEnableChanged = [this] { Change_Align(); };
    d.OnFontChange = [this] { Change_Font(); };
    d.OnSelfAlignEnableChanged = [this](bool v) { Change_SelfAlign(v); };
    d.OnArabicEnableChanged = [this](bool v) { Change_ARABIC(v); };
    d.BeforeLanguageDetailChange = [this](int n) { DOBeforeLanguageChange(n); };
    d.AfterLanguageDetailChange = [this](int n) { DOAfterLanguageChange(n); };
    FCaption = std::make_unique<MCaption>(this, 0);
    FHint = std::make_unique<MHint>(this, 0);
}

MForm::~MForm() {
    // The components go first, while the form is still whole.
    DestroyComponents();
    ClearLanguageEntries();
    if (FLanguagePack)
        FLanguagePack->UnregisterClient(this);
    FCaption.reset();
    FHint.reset();
}

void MForm::FinishLoading() {
    if (FLoaded || FFinishing)
        return;
    FFinishing = true;
    FReading = false;
    Loaded();
    for (const auto& c : GuardedComponents())
        if (auto* l = dynamic_cast<MLoadedComponent*>(c.data()))
            l->Loaded();
    FFinishing = false;
}

void MForm::Loaded() {
    FLoaded = true;
    FMirrorWidth = std::max(ClientWidth(), HorzScrollRange());
    mSetCaption(FCaption->GetCurrentCaption());
}

void MForm::SetResourceLanguage(int Index) {
    if (!FLanguagePack)
        return;
    if (MLanguageDetail* d = FLanguagePack->Detail(Index))
        SetLanguageDetail(*d);
}

void MForm::SetLanguagePack(MLanguagePack* Pack) {
    if (Pack == FLanguagePack)
        return;
    if (FLanguagePack)
        FLanguagePack->UnregisterClient(this);
    FLanguagePack = Pack;
    if (Pack) {
        Pack->RegisterClient(this);
        if (FLoaded)
            if (MLanguageDetail* d = Pack->Detail(Pack->FollowedLanguageNumber()))
                SetLanguageDetail(*d);
    }
}

void MForm::LanguagePackFreed(MLanguagePack* Pack) {
    if (FLanguagePack == Pack)
        FLanguagePack = nullptr;
}

void MForm::SetLanguageDetail(const MLanguageDetail& Detail) {
    AssignLanguageDetail(*FLanguageDetail, Detail);
}

void MForm::SetSystemMenuEnable(bool Value) {
    if (Value == FSystemMenuEnable)
        return;
    FSystemMenuEnable = Value;
    if (FLoaded)
        PrepareSystemMenu();
}

void MForm::mSetCaption(const QString& Text) {
    FCaptionText = Text;
    if (windowTitle() != Text)
        setWindowTitle(Text);
    if (!FReading)
        FCaption->StoreCurrentCaption(Text);
}

void MForm::mSetHint(const QString& Text) {
    FHintText = Text;
    if (!FReading)
        FHint->StoreCurrentHint(Text);
}

bool MForm::GetLanguageNames(QStringList& List) const {
    if (!FLanguagePack)
        return false;
    return FLanguagePack->GetLanguageNames(List);
}

MLanguageAdapter* MForm::Get_Current_Adapter() const {
    for (QObject* c : Components())
        if (auto* a = qobject_cast<MLanguageAdapter*>(c))
            return a;
    return nullptr;
}

void MForm::SendMessage_Component(int Msg, std::intptr_t WParam, std::intptr_t LParam) {
    DeliverLanguageMessageToComponents(*this, Msg, WParam, LParam);
}

void MForm::Self_Update_LanguageID(int Index) {
    FCaption->Update_LanguageID(Index);
    // The hint too: a form built in another language than the first would otherwise record its
    // hints for the wrong language.
    FHint->Update_LanguageID(Index);
}

void MForm::SetRightToLeftStyle(bool Value) {
    FRightToLeft = Value;
    setLayoutDirection(Value ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- The detail's events

QWidget* MForm::DialogAnchor(const QWidget* Fallback) const {
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
        return active;
    if (Fallback && Fallback->isVisible())
        return Fallback->window();
    return parentWidget() ? parentWidget()->window() : nullptr;
}

namespace {

// What the placing of a dialog allows for the window manager's frame until the manager has framed a
// dialog of the station: a title bar and borders as thick as the common managers draw them.
constexpr QMargins DialogFrameAllowance{8, 32, 8, 8};

// The frame the window manager has given a window; none before it framed the window, and none on a
// platform without frames.
std::optional<QMargins> KnownFrame(const QWidget& Window) {
    const QRect frame = Window.frameGeometry(), client = Window.geometry();
    if (frame == client)
        return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Places a form again by the frame the window manager gives it. The manager frames a window only
// once it is shown, and the form was placed by the frame it was expected to get: at the first sight
// of the real frame, a form the manager left where it was put is placed by that frame, and one the
// manager put elsewhere is only kept whole on the work area. Ends there (a move by the user comes
// later) or when the form is hidden.
class TFrameKeeper : public QObject {
public:
    using TSpot = std::function<QPoint(QSize Frame)>;
    TFrameKeeper(QWidget& Form, QPoint Placed, const QRect& Area, TSpot Spot)
        : QObject(&Form), FForm(Form), FPlaced(Placed), FArea(Area), FSpot(std::move(Spot)) {
        Form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != &FForm || FDone)
            return false;
        switch (Event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            Check();
            break;
        case QEvent::Hide:
            Finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Check() {
        if (!FForm.isVisible())
            return;
        const std::optional<QMargins> margins = KnownFrame(FForm);
        if (!margins)
            return;
        TApplication::Services().DialogFrame = *margins;
        Finish();
        // Left where it was put: its frame there, or its window where a platform that positions
        // windows without their frames put it.
        const QRect frame = FForm.frameGeometry();
        const bool left = frame.topLeft() == FPlaced || FForm.geometry().topLeft() == FPlaced;
        const QPoint to = left ? FSpot(frame.size()) : KeepRectOnScreen(frame, FArea, false).topLeft();
        if (to != frame.topLeft())
            FForm.move(to);
    }
    void Finish() {
        FDone = true;
        FForm.removeEventFilter(this);
        deleteLater();
    }

    QWidget& FForm;
    QPoint FPlaced;
    QRect FArea;
    TSpot FSpot;
    bool FDone = false;
};

} // namespace

QMargins MForm::FrameMargins() const {
    if (const std::optional<QMargins> frame = KnownFrame(*this))
        return *frame;
    const TUiServices& services = TApplication::Services();
    if (services.DialogFrame)
        return *services.DialogFrame;
    QMargins m = DialogFrameAllowance;
    if (const QWidget* main = services.MainWindow; main && main != this)
        if (const std::optional<QMargins> frame = KnownFrame(*main))
            m = QMargins(std::max(m.left(), frame->left()), std::max(m.top(), frame->top()),
                         std::max(m.right(), frame->right()), std::max(m.bottom(), frame->bottom()));
    return m;
}

void MForm::PlaceFrame(const std::function<QPoint(QSize Frame)>& Where, const QRect& Area) {
    const auto spot = [Where, Area](QSize Frame) {
        return KeepRectOnScreen(QRect(Where(Frame), Frame), Area, false).topLeft();
    };
    const QPoint at = spot(size().grownBy(FrameMargins()));
    move(at);
    delete FFrameKeeper;
    FFrameKeeper = new TFrameKeeper(*this, at, Area, spot);
}

void MForm::PlaceOver(const QWidget* Anchor) {
    const QRect over = Anchor ? Anchor->frameGeometry() : PrimaryWorkArea();
    PlaceFrame(
        [over](QSize Frame) {
            return over.topLeft() +
                   QPoint((over.width() - Frame.width()) / 2, (over.height() - Frame.height()) / 2);
        },
        Anchor ? WorkAreaOfRect(over) : over);
}

void MForm::PlaceAt(QPoint At) {
    PlaceFrame([At](QSize) { return At; }, WorkAreaOfPoint(At));
}

void MForm::DOBeforeLanguageChange(int aNewLanguage) {
    if (!FLoaded || FReading)
        return;
    if (OnBeforeLanguageChange)
        OnBeforeLanguageChange(this, aNewLanguage);
}

void MForm::DOAfterLanguageChange(int aNewLanguage) {
    if (!FLoaded || FReading)
        return;
    if (OnAfterLanguageChange)
        OnAfterLanguageChange(this, aNewLanguage);
}

void MForm::Change_LanguageID(int aNewLanguage) {
    if (!FLoaded)
        return;
    FCaption->Change_LanguageID(aNewLanguage);
    FHint->Change_LanguageID(aNewLanguage);
    SendMessage_Component(LM_CHANGE_LANGUAGEID, aNewLanguage);
}

void MForm::Change_Font() {
    if (!FLoaded || FReading)
        return;
    SendMessage_Component(LM_CHANGE_FONT, PackFont(&FLanguageDetail->Font()));
}

void MForm::Change_Align() {
    if (!FLoaded || FReading)
        return;
    SendMessage_Component(LM_CHANGE_ALIGN, 0);
}

void MForm::Change_SelfAlign(bool aValue) {
    if (!FLoaded || FReading)
        return;
    SendMessage_Component(LM_CHANGE_SELFALIGN, aValue ? 1 : 0);
}

void MForm::Change_ARABIC(bool aValue) {
    if (!FLoaded || FReading)
        return;
    if (MLanguageAdapter* a = Get_Current_Adapter())
        a->SetArabic(aValue);
    SendMessage_Component(LM_CHANGE_ARABIC, aValue ? 1 : 0);
}

// ---- Showing

void MForm::setVisible(bool Visible) {
    // The controls take the pack's language before the window appears. The show event that comes
    // within this call is the same showing; a form whose parent is still hidden shows later, with
    // a show event of its own.
    if (Visible && !isVisible() && !FShowPrepared) {
        DoShow();
        FShowPrepared = true;
    }
    QWidget::setVisible(Visible);
    FShowPrepared = false;
}

void MForm::showEvent(QShowEvent* Event) {
    // A window restored by the window manager is not being shown by the program; a form shown with
    // its parent (an MDI child, an embedded form) gets here without passing setVisible.
    if (!Event->spontaneous() && !FShowPrepared)
        DoShow();
    QWidget::showEvent(Event);
}

void MForm::DoShow() {
    if (!FLoaded)
        FinishLoading();
    // Shown while the pack hands out a switch, the window takes the language being switched to.
    if (FLanguagePack && FLanguageDetail->LanguagePackFollow &&
        FLanguageDetail->LanguageID() != FLanguagePack->FollowedLanguageNumber())
        if (MLanguageDetail* d = FLanguagePack->Detail(FLanguagePack->FollowedLanguageNumber()))
            SetLanguageDetail(*d);
    PrepareSystemMenu();
}

// ---- System menu

void MForm::ClearLanguageEntries() {
    for (const auto& a : FLanguageActions)
        delete a.data();
    FLanguageActions.clear();
    delete FSeparator.data();
    delete FLanguageMenu.data();
    FContextEntries = false;
}

void MForm::PrepareSystemMenu() {
    ClearLanguageEntries();
    QStringList names;
    if (!FLanguagePack || !FSystemMenuEnable || !GetLanguageNames(names))
        return;
    // The identifiers stop at 120: one per language slot.
    const int count =
        std::min<int>(static_cast<int>(names.size()), SystemMenuLanguageLast - SystemMenuLanguageFirst + 1);
    auto makeAction = [this](const QString& text, int id, QObject* parent) {
        auto* a = new QAction(text, parent);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { WMSysCommand(id); });
        FLanguageActions.append(a);
        return a;
    };
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->systemMenu()) {
        QMenu* menu = sub->systemMenu();
        FSeparator = menu->addSeparator();
        for (int i = 0; i < count; ++i)
            menu->addAction(makeAction(names[i], SystemMenuLanguageFirst + i, menu));
        return;
    }
    if (auto* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        FLanguageMenu = bar->addMenu(QStringLiteral("Language"));
        for (int i = 0; i < count; ++i)
            FLanguageMenu->addAction(makeAction(names[i], SystemMenuLanguageFirst + i, FLanguageMenu));
        return;
    }
    for (int i = 0; i < count; ++i)
        makeAction(names[i], SystemMenuLanguageFirst + i, this);
    FContextEntries = true;
}

QList<QAction*> MForm::LanguageMenuActions() const {
    QList<QAction*> result;
    for (const auto& a : FLanguageActions)
        if (a)
            result.append(a.data());
    return result;
}

void MForm::contextMenuEvent(QContextMenuEvent* Event) {
    const QList<QAction*> actions = LanguageMenuActions();
    if (!FContextEntries || actions.isEmpty()) {
        QWidget::contextMenuEvent(Event);
        return;
    }
    QMenu menu(this);
    menu.addActions(actions);
    menu.exec(Event->globalPos());
}

void MForm::WMSysCommand(int Command) {
    if (Command < SystemMenuLanguageFirst || Command > SystemMenuLanguageLast)
        return;
    const int n = Command - SystemMenuLanguageFirst;
    if (n == FLanguageDetail->LanguageID() || !FLanguagePack)
        return;
    if (MasterAdapter) {
        FLanguagePack->SetLanguageNumber(n);
    } else if (MLanguageDetail* d = FLanguagePack->Detail(n)) {
        SetLanguageDetail(*d);
    }
}

// ---- MLanguageAdapter

MLanguageAdapter::MLanguageAdapter(QObject* Owner) : TArabForm(Owner) {
    FOwnerForm = dynamic_cast<MForm*>(Owner);
    if (!FOwnerForm)
        Abort();
}

void MLanguageAdapter::Loaded() {
    MForm* form = FOwnerForm;
    if (!FLoadedOnce) {
        FLoadedOnce = true;
        const int id = form->LanguageDetail().LanguageID();
        form->Self_Update_LanguageID(id);
        form->SendMessage_Component(LM_UPDATE_LANGUAGEID, id);
    }
    form->mSetCaption(form->M_Caption().GetCurrentCaption());
    SetArabic(form->LanguageDetail().AlignEnable());
}

// ---- Owners

MForm* GetOwnerMForm(const QObject* Component) {
    const QObject* c = Component ? ComponentOwner(Component) : nullptr;
    for (int depth = 0; c && depth < 64; ++depth) {
        if (auto* f = dynamic_cast<MForm*>(const_cast<QObject*>(c)))
            return f;
        c = ComponentOwner(c);
    }
    return nullptr;
}

QWidget* GetOwnerForm(const QObject* Component) {
    return GetOwnerMForm(Component);
}

MLanguageAdapter* GetOwnerAdapter(const QObject* Component) {
    MForm* f = GetOwnerMForm(Component);
    return f ? f->Get_Current_Adapter() : nullptr;
}
