// The container's side of the list commands: the module popup menu with its keys, the tool buttons,
// the rows' clipboard keys, the commands' guards and the two dialogs. What a command does to the
// list and the clipboard is TContainerListCommands'; the container is its view.

#include "editors/ModuleMenu.h"
#include "editors/RContainerPanel_m.h"
#include "editors/SpecFuncForm.h"
#include "model/Ucommon.h"
#include "ui/PopupMenu_m.h"
#include "ui/Speedbutton_m.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>

#include <memory>

namespace {

// Eats the key press that follows a shortcut override the container took: the key was the
// container's command, not the cell's. Armed by the override, disarmed by the next key event.
class TKeySwallow : public QObject {
public:
    // Created once with qApp as parent and installed as an application-wide filter; the QPointer
    // lets it be created again if it was destroyed.
    static TKeySwallow& Instance() {
        static QPointer<TKeySwallow> instance;
        if (!instance) {
            instance = new TKeySwallow(qApp);
            qApp->installEventFilter(instance);
        }
        return *instance;
    }
    void Arm(const QKeyEvent& Event) {
        FArmed = true;
        FKey = Event.key();
        // The keypad modifier is dropped so that a keypad key and its main-keyboard twin match.
        FModifiers = Event.modifiers() & ~Qt::KeypadModifier;
    }

protected:
    // While armed, a new ShortcutOverride disarms without eating anything. The first KeyPress also
    // disarms, and it is eaten only when it repeats the armed key and modifiers.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (!FArmed)
            return false;
        if (Event->type() == QEvent::ShortcutOverride) {
            FArmed = false;
            return false;
        }
        if (Event->type() != QEvent::KeyPress)
            return false;
        FArmed = false;
        const auto* k = static_cast<QKeyEvent*>(Event);
        return k->key() == FKey && (k->modifiers() & ~Qt::KeypadModifier) == FModifiers;
    }

private:
    using QObject::QObject;
    bool FArmed = false;
    int FKey = 0;
    Qt::KeyboardModifiers FModifiers;
};

int CommandOfToolButton(int Button) {
    // The order follows the tool button indices; an index outside 0 to tbCount-1 gives ccNone.
    static const int commands[tbCount] = {
        ccNewItem, ccDelete, ccCopy, ccCut, ccInsert, ccPaste, ccGoto, ccSort, ccSpecialFunctions};
    return Button >= 0 && Button < tbCount ? commands[Button] : ccNone;
}

// The container as the view of its list commands.
class TContainerView final : public MContainerListView {
public:
    explicit TContainerView(MRContainerPanel& Container) : FContainer(Container) {}
    void RefreshRows() override { FContainer.RefreshRows(); }
    void ShowFromTop() override { FContainer.ShowFrom(FContainer.TopIndex()); }
    void GotoItem(int Number) override { FContainer.GotoItem(Number); }
    void Notice(int Code, int SubCode, const QString& Args) override {
        if (MessageBox)
            MessageBox->ShowCodeMessage(Code, SubCode, Args, mbOK);
    }
    void ShowError(const std::exception& E) override { TApplication::ShowException(E); }

private:
    MRContainerPanel& FContainer;
};

// The list commands of a container over its list (which must be there) and clipboard.
class TCommandsOf {
public:
    // FView is declared before FCommands, so the view exists before the commands are built with a
    // reference to it.
    explicit TCommandsOf(MRContainerPanel& Container)
        : FView(Container),
          FCommands(*Container.Items(), Container.Clipboard(), Container.WindowIndex(), FView) {}
    TContainerListCommands* operator->() { return &FCommands; }

private:
    TContainerView FView;
    TContainerListCommands FCommands;
};

} // namespace

// ---- The menu and the tool buttons.

int MRContainerPanel::MenuCommandAt(int Position) const {
    return ModuleMenuCommandAt(false, Position);
}

void MRContainerPanel::SetPopupMenu(MPopupMenu* Menu) {
    // Setting the same menu again returns early, so its actions are not connected twice.
    if (Menu == FPopupMenu)
        return;
    FPopupMenu = Menu;
    if (!Menu)
        return;
    connect(Menu, &QMenu::aboutToShow, this, Guarded([this] {
                // A position set beforehand is used once; after that, popups go by the cursor.
                PopupRecordRow(FPopupAtKnown ? FPopupAt : QCursor::pos());
                FPopupAtKnown = false;
            }));
    const QList<QAction*> actions = Menu->actions();
    for (int p = 0; p < actions.size(); ++p) {
        const int command = MenuCommandAt(p);
        if (command == ccNone || actions[p]->isSeparator())
            continue;
        // A menu action is matched to the command by its position through MenuCommandAt, so
        // separators and positions without a command are skipped.
        actions[p]->setShortcutContext(Qt::WidgetShortcut);
        connect(actions[p], &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
}

void MRContainerPanel::AttachToolButtons() {
    for (int i = 0; i < tbCount; ++i)
        if (MSpeedButton* b = ToolButtons[std::size_t(i)]) {
            const int command = CommandOfToolButton(i);
            connect(b, &QAbstractButton::clicked, this, [this, command] { RunCommand(command); });
        }
}

// Both values stay -1 when the point is over no visible row; otherwise they come from the first
// visible row whose geometry contains it.
void MRContainerPanel::PopupRecordRow(const QPoint& GlobalPos) {
    PopupRow = -1;
    PopupNumber = -1;
    const QPoint at = mapFromGlobal(GlobalPos);
    for (MRBasePanel* row : Rows())
        if (!row->isHidden() && row->geometry().contains(at)) {
            PopupRow = row->PanelIndex;
            PopupNumber = row->EntryNumber;
            return;
        }
}

int MRContainerPanel::ShortcutCommand(const QKeyEvent& Event) const {
    if (!FPopupMenu || Event.key() == 0 || Event.key() == Qt::Key_unknown)
        return ccNone;
    // The keypad modifier is dropped here as in TKeySwallow::Arm, so keypad keys match the menu's
    // shortcuts.
    const QKeySequence key(QKeyCombination(Event.modifiers() & ~Qt::KeypadModifier, Qt::Key(Event.key())));
    const QList<QAction*> actions = FPopupMenu->actions();
    for (int p = 0; p < actions.size(); ++p) {
        const QAction* a = actions[p];
        // Only enabled, visible actions that have a shortcut can claim a key.
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible() || a->shortcut().isEmpty())
            continue;
        const int command = MenuCommandAt(p);
        if (command != ccNone && a->shortcut() == key)
            return command;
    }
    return ccNone;
}

bool MRContainerPanel::ClaimsShortcut(const QKeyEvent& Event) const {
    return ShortcutCommand(Event) != ccNone;
}

// Accepting the override delivers the key as a KeyPress instead of a shortcut. The armed swallow
// then eats that KeyPress, so the focused cell does not also type the key the command used.
bool MRContainerPanel::HandleShortcutOverride(QKeyEvent& Event) {
    const int command = ShortcutCommand(Event);
    if (command == ccNone)
        return false;
    Event.accept();
    TKeySwallow::Instance().Arm(Event);
    RunCommand(command);
    return true;
}

void MRContainerPanel::RunCommand(int Command) {
    GuardedAction([&] { MenuCommand(Command); });
}

// ---- The commands.

bool MRContainerPanel::CommandGuard() {
    // Refused in new-item mode or without a list; otherwise the result is whether the editing row
    // could be stored.
    if (NewItemMode || !Items())
        return false;
    return StoreEditingRow();
}

void MRContainerPanel::MenuCommand(int Command) {
    switch (Command) {
    // Goto and special functions apply their own guards; any command not listed here is ignored.
    case ccGoto:
        GotoItemDialog();
        return;
    case ccSpecialFunctions:
        SpecialFunctions();
        return;
    case ccSelectAll:
    case ccDeselectAll:
    case ccInvertSelection:
        // The selection commands only store the editing row first.
        if (!Items() || !StoreEditingRow())
            return;
        break;
    case ccNewItem:
    case ccDelete:
    case ccCopy:
    case ccCut:
    case ccInsert:
    case ccPaste:
    case ccInsertMirror:
    case ccPasteMirror:
    case ccDeleteContents:
    case ccSort:
        if (!CommandGuard())
            return;
        break;
    default:
        return;
    }
    // The popup target is taken once: the next command goes by its own popup.
    const int target = PopupNumber;
    PopupNumber = -1;
    // The editing row's entry number, or -1 when no row is editing.
    const MRBasePanel* editing = EditingRow();
    TCommandsOf(*this)->Run(Command, target, editing ? editing->EntryNumber : -1);
}

void MRContainerPanel::RowCommand(int Command, int Slot) {
    // What the rows show is stored first, since the list changes under them.
    if (!Items() || !StoreEditingRow())
        return;
    // The slot's entry number is asked for through a callable, so RunOnRow can read it when it
    // needs it.
    TCommandsOf(*this)->RunOnRow(Command, [this, Slot] { return RowNumber(Slot); });
}

void MRContainerPanel::DeleteItem(int Number) {
    if (Items())
        TCommandsOf(*this)->DeleteNumber(Number);
}

void MRContainerPanel::SpecialFunctions() {
    if (!CommandGuard())
        return;
    // The dialog's command does not use a popup target.
    PopupNumber = -1;
    {
        auto form = std::make_unique<TSpecialFuncForm>(window());
        form->LargestNumber = Items()->MaxNumber();
        form->MaxItemNumber = Items()->HighestNumber();
        form->SetParams(SpecialParams);
        // Line options are offered only when rows are shown in pairs.
        if (Columns > 1)
            form->SetLineOptions(true);
        if (form->ShowModal() == mrOk) {
            form->GetParams(SpecialParams);
            TCommandsOf(*this)->Special(SpecialParams);
        }
    }
    RefreshRows();
}

void MRContainerPanel::GotoItemDialog() {
    // Goto only needs a list; it does not store the editing row.
    if (!Items())
        return;
    auto form = std::make_unique<TGoToForm>(window());
    if (form->ShowModal() != mrOk)
        return;
    // The number is read before the form is released.
    const int number = form->ItemNumber;
    form.reset();
    TCommandsOf(*this)->GoTo(number);
}

// ---- Drops.

void MRContainerPanel::DropEntries(MRContainerPanel& Source, int Number, int At) {
    // Both containers need a list. Whether the selection was dragged comes from Source, where
    // BeginRowDrag recorded it.
    if (!Items() || !Source.Items() || !StoreEditingRow())
        return;
    TCommandsOf(*this)->DropFrom(*Source.Items(), Source.DragSelected, Number, At);
}

void MRContainerPanel::DragWithin(int Number, int At) {
    // A move within the list also needs the clipboard and the full command guard.
    if (!Items() || !Clipboard() || !CommandGuard())
        return;
    TCommandsOf(*this)->DragWithin(Number, At, DragSelected, DragMirror);
}
