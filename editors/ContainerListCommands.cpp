#include "editors/ContainerListCommands.h"

#include "model/MClpBrd.h"
#include "model/UcstmExp.h"
#include "model/UunvList.h"

#include <memory>
#include <vector>

namespace {

// Runs a change of the selected entries; false when nothing was selected (the list raised
// NothingSelected). Every other error passes on.
bool ChangeSelected(const std::function<void()>& Change, int NothingSelected) {
    try {
        Change();
        return true;
    } catch (const MException& e) {
        if (e.Code != NothingSelected)
            throw;
        return false;
    }
}

bool IsClipboardCommand(int Command) {
    return Command >= ccCopy && Command <= ccPasteMirror;
}

} // namespace

TContainerListCommands::TContainerListCommands(MUnvList& List, TMUnvClipBoard* Clipboard, int Kind,
                                               MContainerListView& View)
    : FList(List), FClipboard(Clipboard), FKind(Kind), FView(View) {}

void TContainerListCommands::Run(int Command, int Target, int Editing) {
    if (IsClipboardCommand(Command)) {
        ClipboardCommand(
            Command, [Target] { return Target; }, true);
        return;
    }
    switch (Command) {
    case ccNewItem:
        NewItem(Target, Editing);
        break;
    case ccDelete:
        DeleteSelected(Target);
        break;
    case ccDeleteContents:
        DeleteContents(Target);
        break;
    case ccSelectAll:
        FList.SelectAll();
        FView.ShowFromTop();
        break;
    case ccDeselectAll:
        FList.SelectNone();
        FView.ShowFromTop();
        break;
    case ccInvertSelection:
        FList.InvertSelection();
        FView.ShowFromTop();
        break;
    case ccSort:
        FList.SortByNumber();
        FView.ShowFromTop();
        break;
    default:
        break;
    }
}

void TContainerListCommands::RunOnRow(int Command, const std::function<int()>& Number) {
    if (Command == ccCopy || Command == ccCut || Command == ccInsert || Command == ccPaste)
        ClipboardCommand(Command, Number, false);
}

void TContainerListCommands::NewItem(int Target, int Editing) {
    int number;
    if (Target != -1)
        number = Target + 1;
    else if (Editing != -1)
        number = Editing + 1;
    else
        number = FList.MaxNumber() + 1;
    // The new entry goes after the kind's largest number, or the entries from it on shift past it:
    // the largest number is in use and the list has no room. Said with that number, not with the
    // number the shift would make, which the user never typed.
    const int highest = FList.HighestNumber();
    if (number > highest || (FList.Contains(number) && FList.MaxNumber() >= highest)) {
        FView.Notice(11, 4401, QString::number(highest));
        return;
    }
    if (!FList.Contains(number)) {
        std::unique_ptr<MUnvBase> m = FList.NewItem();
        m->Number = number;
        FList.AddOrReplace(*m);
    } else {
        FList.InsertEmpty(number);
    }
    FView.RefreshRows();
    FView.GotoItem(number);
}

void TContainerListCommands::DeleteSelected(int Target) {
    // Nothing selected: the entry under the popup alone.
    if (!ChangeSelected([&] { FList.DeleteMarked(0); }, 1001)) {
        if (Target != -1)
            DeleteNumber(Target);
        return;
    }
    FView.RefreshRows();
}

void TContainerListCommands::DeleteNumber(int Number) {
    try {
        FList.DeleteNumber(Number);
        FView.RefreshRows();
    } catch (const MException& e) {
        // An entry that is not there is the failure a deletion expects; any other error passes on
        // to be shown with its own message.
        if (e.Code != ValidationBaseCode || e.SubCode != 4)
            throw;
        FView.Notice(e.Code, e.SubCode, e.Args);
    }
}

void TContainerListCommands::DeleteContents(int Target) {
    // Nothing selected: the entry under the popup alone, when it is still there (the editing row's
    // store may have renumbered it), as Delete passes over a missing one.
    if (!ChangeSelected([&] { FList.ClearSelectedContents(); }, 1004) && Target != -1 &&
        FList.Contains(Target))
        FList.ClearNumber(Target);
    FView.RefreshRows();
}

void TContainerListCommands::ClipboardCommand(int Command, const std::function<int()>& Number,
                                              bool FromMenu) {
    if (!FClipboard)
        return;
    const bool take = Command == ccCopy || Command == ccCut;
    // The first pasted entry, which takes the focus after a paste; 0 when nothing was pasted.
    int first = 0;
    try {
        const int number = Number();
        if (take) {
            if (FKind >= 0)
                FClipboard->SetKind(FKind);
            Command == ccCopy ? FClipboard->Copy(FList, number) : FClipboard->Cut(FList, number);
        } else {
            if (FClipboard->Kind != FKind)
                RaiseM(1020, 0);
            MUnvList& buffer = FClipboard->Buffer;
            // Pasted from the target on, or at the buffer's own numbers.
            const int at = number >= 0 ? number : buffer.MinNumber();
            PasteWhole(buffer, FromMenu, [&](MUnvList& Dest) {
                switch (Command) {
                case ccInsert:
                    FClipboard->PasteInsert(Dest, number);
                    break;
                case ccInsertMirror:
                    FClipboard->PasteInsertMirrored(Dest, number);
                    break;
                case ccPasteMirror:
                    FClipboard->PasteOverMirrored(Dest, number);
                    break;
                default:
                    FClipboard->PasteOver(Dest, number);
                    break;
                }
            });
            if (buffer.Count() > 0)
                first = at;
        }
    } catch (const MException& e) {
        // Another kind's modules are refused silently, but for the row's own Insert key.
        if (e.Code != 1020 || (!FromMenu && Command == ccInsert))
            FView.ShowError(e);
    } catch (const std::exception& e) {
        FView.ShowError(e);
    }
    if (Command != ccCopy)
        FView.RefreshRows();
    if (first > 0)
        FView.GotoItem(first);
}

void TContainerListCommands::PasteWhole(MUnvList& Buffer, bool ClearSelection,
                                        const std::function<void(MUnvList& Dest)>& Paste) {
    if (Buffer.Count() == 0) {
        if (ClearSelection)
            FList.SelectNone();
        return;
    }
    // The paste runs on a copy of the list, taken only when all of it succeeded; a failed one also
    // gives the buffer's modules back the numbers it changed.
    const std::unique_ptr<MUnvList> work = FList.ScratchCopy();
    std::vector<int> numbers;
    for (int i = 0; i < Buffer.Count(); ++i)
        numbers.push_back(Buffer.ItemAt(i).Number);
    try {
        if (ClearSelection)
            work->SelectNone();
        Paste(*work);
    } catch (...) {
        for (int i = 0; i < Buffer.Count(); ++i)
            Buffer.ItemAt(i).Number = numbers[std::size_t(i)];
        throw;
    }
    FList.TakeContents(*work);
}

void TContainerListCommands::GoTo(int Number) {
    if (FList.Contains(Number))
        FView.GotoItem(Number);
    else
        FView.Notice(11, 1041, QString::number(Number));
}

void TContainerListCommands::Special(const TSpecialFuncParams& Params) {
    try {
        switch (Params.Operation) {
        case sfCopy:
            FList.CopyRange(Params, FClipboard);
            break;
        case sfMove:
            FList.MoveRange(Params, FClipboard);
            break;
        case sfDelete:
            FList.DeleteRange(Params);
            break;
        case sfNewItems:
            FList.NewItemsRange(Params);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        FView.ShowError(e);
    }
}

void TContainerListCommands::DropFrom(const MUnvList& Source, bool Selected, int Number, int At) {
    if (Selected)
        FList.DropCopySelected(Source, At);
    else
        FList.DropCopy(Source, Number, At);
    FView.RefreshRows();
}

void TContainerListCommands::DragWithin(int Number, int At, bool Selected, bool Mirror) {
    if (!FClipboard)
        return;
    FClipboard->CopyToBuffer2(FList, Number, Selected);
    PasteWhole(FClipboard->Buffer2, Selected, [&](MUnvList& Dest) {
        if (Mirror)
            FClipboard->PasteOverMirroredFromBuffer2(Dest, At);
        else
            FClipboard->PasteOverFromBuffer2(Dest, At);
    });
    FView.RefreshRows();
}
