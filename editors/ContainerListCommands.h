#pragma once
// The list commands of a module window without its widgets: New Item, Delete, Delete Contents,
// Copy, Cut, Insert and Paste (plain and mirrored), the selection commands, Sort, Go to's lookup,
// the special functions and the list work of drops, over a module list and the module clipboard.
//
// The container runs a command's guard (the editing row stored first, the popup target taken) and
// its dialogs; then it hands the command to these, which change the list and the clipboard and tell
// the view over the list what to show, in the order the user sees it: the rows shown again, the
// entry that takes the focus, a numbered notice or an error the command met and went on after.

#include <QString>

#include <exception>
#include <functional>

class MUnvList;
class TMUnvClipBoard;
struct TSpecialFuncParams;

// ---- The commands of the module popup menu, the tool buttons and the rows' keys.
enum TContainerCommand {
    ccNone = -1,
    ccNewItem = 0,
    ccDelete,
    ccCopy,
    ccCut,
    ccInsert,
    ccPaste,
    ccInsertMirror,
    ccPasteMirror,
    ccSelectAll,
    ccDeselectAll,
    ccInvertSelection,
    ccSpecialFunctions,
    ccDeleteContents,
    ccGoto,
    ccSort,
};

// What the list commands ask of the view over the list.
class MContainerListView {
public:
    virtual ~MContainerListView() = default;
    // The list changed: its rows shown again, sorted, from the view's top row on.
    virtual void RefreshRows() = 0;
    // The selection or the order changed: the rows shown again from the view's top entry.
    virtual void ShowFromTop() = 0;
    // The entry Number brought into view, its number cell focused.
    virtual void GotoItem(int Number) = 0;
    // A numbered notice with the OK button.
    virtual void Notice(int Code, int SubCode, const QString& Args) = 0;
    // An error a command met; the command goes on after it.
    virtual void ShowError(const std::exception& E) = 0;
};

class TContainerListCommands {
public:
    // Kind: the clipboard code of the list's window (its window index).
    TContainerListCommands(MUnvList& List, TMUnvClipBoard* Clipboard, int Kind, MContainerListView& View);

    // A command of the menu on Target, the entry under the popup (-1: none). New Item goes after
    // Target, else after Editing, the entry of the row being edited (-1: none), else after the last
    // entry; when the kind's largest number is in use and the entries would have to pass it, the
    // notice 11/4401 names that number and nothing changes. Delete and Delete Contents act on the
    // selection, or with none selected on Target alone. The clipboard commands act on the selection
    // or Target; a paste deselects first. Go to, the special functions and unknown commands are
    // not run here. Errors the command does not show pass on.
    void Run(int Command, int Target, int Editing = -1);
    // A row's clipboard key (ccCopy, ccCut, ccInsert, ccPaste) on the row's entry, which Number
    // gives inside the command (its failure is shown as the command's own). After a paste the first
    // pasted entry takes the focus. A paste of another kind's modules shows 1020 for Insert alone.
    void RunOnRow(int Command, const std::function<int()>& Number);
    // Deletes the entry Number and shows the rows again; an entry that is not there shows its
    // numbered notice (5011/4); other errors pass on.
    void DeleteNumber(int Number);
    // Goes to the entry Number; a number not in the list shows the notice 11/1041.
    void GoTo(int Number);
    // Runs the special function Params asks for; its error is shown.
    void Special(const TSpecialFuncParams& Params);
    // The list work of drops. The entries dragged from Source (its selection when Selected, else
    // its entry Number) copied in from At on.
    void DropFrom(const MUnvList& Source, bool Selected, int Number, int At);
    // The entries dragged within the list (its selection when Selected, else the entry Number)
    // pasted over it from At on through the clipboard's second buffer, mirrored when Mirror; all or
    // nothing. Errors pass on.
    void DragWithin(int Number, int At, bool Selected, bool Mirror);

private:
    void NewItem(int Target, int Editing);
    void DeleteSelected(int Target);
    void DeleteContents(int Target);
    // A clipboard command on the entry Number gives; FromMenu: the menu's (a paste deselects first,
    // another kind's modules are refused silently).
    void ClipboardCommand(int Command, const std::function<int()>& Number, bool FromMenu);
    // Runs Paste, one of the clipboard's pastes from Buffer, all or nothing: on a scratch copy of the
    // list (deselected first with ClearSelection) that replaces the list's contents only when the
    // whole paste succeeded. A refused paste raises and leaves the list, its selection and the
    // numbers of Buffer's modules as they were.
    void PasteWhole(MUnvList& Buffer, bool ClearSelection, const std::function<void(MUnvList& Dest)>& Paste);

    MUnvList& FList;
    TMUnvClipBoard* FClipboard;
    int FKind;
    MContainerListView& FView;
};
