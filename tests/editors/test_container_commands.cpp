// The list commands without a window: what each does to the list and the clipboard, and what it
// asks the view to show, in order.
#include "editors/ContainerListCommands.h"
#include "model/MClpBrd.h"
#include "model/UcstmExp.h"
#include "model/UunvList.h"

#include "tests/support/SampleKind.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
using kdstest::MUnvSample;

// A list written as "1 2* 3=7": the numbers in list order, "=v" for a value other than the number
// mod 10, "*" for a selected entry.
void Fill(MUnvList& List, const std::string& Text) {
    // Splits on single spaces, and empty words are skipped, so "" fills nothing. For "2=8*", the
    // trailing "*" sets Selected and is dropped. Then eq is 1, Number is 2 and Value is 8. For
    // "3", Value is 3 % 10 = 3; for "12" it would be 2.
    std::size_t at = 0;
    while (at < Text.size()) {
        std::size_t end = Text.find(' ', at);
        if (end == std::string::npos)
            end = Text.size();
        std::string word = Text.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        MUnvSample m;
        // The "*" is tested before "=" is looked for because it follows the value, as in "2=8*".
        m.Marks.Selected = word.back() == '*' ? 1 : 0;
        if (m.Marks.Selected)
            word.pop_back();
        const std::size_t eq = word.find('=');
        // With no "=", eq is npos, so substr takes the whole word. A word that is not a number
        // makes std::stoi throw.
        m.Number = std::stoi(word.substr(0, eq));
        m.Value = eq == std::string::npos ? m.Number % 10 : std::stoi(word.substr(eq + 1));
        // Entries are appended in text order and never sorted here, so the sort case can start
        // from "3 1 2".
        List.Append(m.Clone());
    }
    // Clears Modified after the appends, so each case starts from an unmodified list whatever
    // Append did.
    List.Modified = false;
}

// Writes the text back in Fill's format, so a filled list lists as its text. "=v" appears only
// when Value differs from Number % 10, so "1=1" lists as "1". The "*" follows the value.
std::string Listing(const MUnvList& List) {
    std::string text;
    for (int i = 0; i < List.Count(); ++i) {
        // The cast holds because every list here gets its items from Fill, which appends only
        // MUnvSample items.
        const auto& m = static_cast<const MUnvSample&>(List.ItemAt(i));
        if (i)
            text += ' ';
        text += std::to_string(m.Number);
        if (m.Value != m.Number % 10) {
            text += '=';
            text += std::to_string(m.Value);
        }
        if (m.Marks.Selected)
            text += "*";
    }
    return text;
}

// Gives "What Code/SubCode", adding the Args only when they are not empty. For example, Code 11,
// SubCode 4401 and Args "63" give "notice 11/4401 63".
std::string Coded(const char* What, const MException& E) {
    std::string text = std::string(What) + " " + std::to_string(E.Code) + "/" + std::to_string(E.SubCode);
    return E.Args.isEmpty() ? text : text + " " + E.Args.toStdString();
}

// The view: a log of what the commands ask of it. RefreshRows sorts the list, as the rows show it,
// and raises Fails when that is set (the rows cannot show the list).
class TLogView : public MContainerListView {
public:
    explicit TLogView(MUnvList& List) : FList(List) {}
    // Logs "rows" and sorts before any raise, so a failing refresh still appears in the log and
    // leaves the list sorted.
    void RefreshRows() override {
        Log.push_back("rows");
        FList.SortByNumber();
        // A code of 0 means no failure; only a non-zero Fails.first raises, with Fails.second as
        // its subcode.
        if (Fails.first)
            RaiseM(Fails.first, Fails.second);
    }
    void ShowFromTop() override { Log.push_back("top"); }
    void GotoItem(int Number) override { Log.push_back("goto " + std::to_string(Number)); }
    void Notice(int Code, int SubCode, const QString& Args) override {
        Log.push_back(Coded("notice", MException(Code, SubCode, Args)));
    }
    // MException errors are logged by code like notices, so the tables can compare them. Any other
    // exception is logged by what().
    void ShowError(const std::exception& E) override {
        const auto* m = dynamic_cast<const MException*>(&E);
        Log.push_back(m ? Coded("error", *m) : std::string("error ") + E.what());
    }
    // Compared entry for entry, in order, with the case's Shown.
    std::vector<std::string> Log;
    // Set from Case::RefreshFails before the act; {0, 0} lets every refresh succeed.
    std::pair<int, int> Fails{0, 0};

private:
    // A reference to the list the commands work on, so the list must outlive the view; the test
    // declares the list first.
    MUnvList& FList;
};

class MSampleList : public MUnvList {
public:
    // Both the tested list and the drop source are of this class, and hold MUnvSample items.
    MSampleList() : MUnvList(lkR, std::make_unique<MUnvSample>()) {}
};

using TAct = std::function<void(TContainerListCommands&, const MUnvList& DropSource)>;

// One row of the table: the list and clipboard before, the act, and the expected list, clipboard,
// view log and clipboard kind after.
struct Case {
    const char* What;
    const char* List;
    const char* Clip; // the clipboard's modules, of kind ClipKind
    TAct Act;
    const char* ListAfter;
    const char* ClipAfter;
    std::vector<std::string> Shown; // what the view was asked, in order; "raised" for an error passed on
    // The commands are always made for wiR, so a case with wiS puts another kind's modules on the
    // clipboard.
    int ClipKind = wiR;
    std::pair<int, int> RefreshFails{0, 0};
    // Copy and Cut cases start at wiS and set this to wiR, showing that the clipboard takes the
    // list's kind.
    int KindAfter = -1; // of the clipboard; -1: ClipKind
};

// The acts of the cases.
TAct Menu(int Command, int Target, int Editing = -1) {
    // A Target or Editing of -1 is passed on unchanged, for the cases with no target or no editing
    // row.
    return [=](TContainerListCommands& c, const MUnvList&) { c.Run(Command, Target, Editing); };
}
TAct OnRow(int Command, int Number) {
    // The row's number comes from a callback, so the lookup itself can fail, as in LookupFails.
    return
        [=](TContainerListCommands& c, const MUnvList&) { c.RunOnRow(Command, [Number] { return Number; }); };
}
TAct Delete(int Number) {
    return [=](TContainerListCommands& c, const MUnvList&) { c.DeleteNumber(Number); };
}
TAct GoTo(int Number) {
    return [=](TContainerListCommands& c, const MUnvList&) { c.GoTo(Number); };
}
// Only Operation, From, To and In are set; every other field of the params keeps its default.
TAct Special(std::uint8_t Operation, int From, int To, int In = 0) {
    return [=](TContainerListCommands& c, const MUnvList&) {
        TSpecialFuncParams p;
        p.Operation = Operation;
        p.From = From;
        p.To = To;
        p.In = In;
        c.Special(p);
    };
}
// The source is the list the loop filled from DropSource, so entry 1 has Value 7 and entries 2 and
// 3 are selected.
TAct Drop(bool Selected, int Number, int At) {
    return
        [=](TContainerListCommands& c, const MUnvList& Source) { c.DropFrom(Source, Selected, Number, At); };
}
TAct Within(bool Selected, int Number, int At) {
    // The argument order differs from Drop: Number and At come before Selected, followed by a
    // false. The drop source is ignored.
    return [=](TContainerListCommands& c, const MUnvList&) { c.DragWithin(Number, At, Selected, false); };
}

// The drop source of every case: another list of the kind.
constexpr const char* DropSource = "1=7 2=8* 3=9*";
// The clipboard's refusal while the row's entry is looked up.
const TAct LookupFails = [](TContainerListCommands& c, const MUnvList&) {
    // The lookup raises 1003/0 before anything is cut. The case expects "error 1003/0" and then
    // "rows", with the list and the clipboard unchanged.
    c.RunOnRow(ccCut, []() -> int { RaiseM(1003, 0); });
};

// clang-format off
const Case Cases[] = {
    // New Item.
    {"new item after the target", "1 2 3 4", "", Menu(ccNewItem, 2), "1 2 3=0 4=3 5=4", "", {"rows", "goto 3"}},
    {"new item after the editing row", "1 2 3", "", Menu(ccNewItem, -1, 1), "1 2=0 3=2 4=3", "", {"rows", "goto 2"}},
    {"new item after the last", "1 2 5", "", Menu(ccNewItem, -1), "1 2 5 6=0", "", {"rows", "goto 6"}},
    {"new item in an empty list", "", "", Menu(ccNewItem, -1), "1=0", "", {"rows", "goto 1"}},
    {"new item past the largest number", "62 63", "", Menu(ccNewItem, 63), "62 63", "", {"notice 11/4401 63"}},
    {"new item shifting past the largest number", "61 62 63", "", Menu(ccNewItem, 61), "61 62 63", "",
     {"notice 11/4401 63"}},
    {"new item shifting with the last number free", "61 62", "", Menu(ccNewItem, 61), "61 62=0 63=2", "",
     {"rows", "goto 62"}},
    // Delete and Delete Contents.
    {"delete the selection, not the target", "1 2* 3 4* 5", "", Menu(ccDelete, 5), "1 3 5", "", {"rows"}},
    {"delete the target with nothing selected", "1 2 3", "", Menu(ccDelete, 3), "1 2", "", {"rows"}},
    {"delete with nothing selected and no target", "1 2 3", "", Menu(ccDelete, -1), "1 2 3", "", {}},
    {"delete whose entry the rows miss", "1 2 3", "", Delete(2), "1 3", "", {"rows", "notice 5011/4"}, wiR,
     {ValidationBaseCode, 4}},
    {"delete whose rows fail otherwise", "1 2 3", "", Delete(2), "1 3", "", {"rows", "raised 1003/7"}, wiR, {1003, 7}},
    {"delete contents of the selection", "1 2* 3", "", Menu(ccDeleteContents, 3), "1 2=0* 3", "", {"rows"}},
    {"delete contents of the target", "1 2 3", "", Menu(ccDeleteContents, 3), "1 2 3=0", "", {"rows"}},
    {"delete contents of a target that is gone", "1 2", "", Menu(ccDeleteContents, 3), "1 2", "", {"rows"}},
    // Copy and Cut name the list's kind in the clipboard.
    {"copy the selection", "1 2* 3*", "", Menu(ccCopy, 1), "1 2* 3*", "2* 3*", {}, wiS, {0, 0}, wiR},
    {"copy the target", "1 2 3", "", Menu(ccCopy, 2), "1 2 3", "2", {}, wiS, {0, 0}, wiR},
    {"cut the selection", "1 2* 3*", "", Menu(ccCut, -1), "1", "2* 3*", {"rows"}, wiS, {0, 0}, wiR},
    {"cut a row's entry", "1 2 3", "", OnRow(ccCut, 3), "1 2", "3", {"rows"}, wiS, {0, 0}, wiR},
    // Insert and Paste.
    {"insert at the target", "1 2 3", "7", Menu(ccInsert, 2), "1 2=7 3=2 4=3", "2=7", {"rows", "goto 2"}},
    {"paste over the target", "1 2 3", "7", Menu(ccPaste, 2), "1 2=7 3", "2=7", {"rows", "goto 2"}},
    {"paste at the clipboard's own numbers", "1 2 3", "3=5", Menu(ccPaste, -1), "1 2 3=5", "3=5", {"rows", "goto 3"}},
    {"paste into an empty list", "", "4 5", Menu(ccPaste, -1), "4 5", "4 5", {"rows", "goto 4"}},
    {"insert into an empty list", "", "4 5", Menu(ccInsert, 1), "1=4 2=5", "1=4 2=5", {"rows", "goto 1"}},
    {"a menu paste deselects the list", "1 2* 3", "5", Menu(ccPaste, 3), "1 2 3=5", "3=5", {"rows", "goto 3"}},
    {"a row's paste keeps the selection", "1 2* 3", "5", OnRow(ccPaste, 3), "1 2* 3=5", "3=5", {"rows", "goto 3"}},
    {"an empty clipboard pasted from the menu deselects only", "1* 2", "", Menu(ccPaste, 2), "1 2", "", {"rows"}},
    {"another kind's modules from the menu: silent", "1 2", "7", Menu(ccInsert, 1), "1 2", "7", {"rows"}, wiS},
    {"another kind's modules on a row's Insert: shown", "1 2", "7", OnRow(ccInsert, 1), "1 2", "7",
     {"error 1020/0", "rows"}, wiS},
    {"another kind's modules on a row's Paste: silent", "1 2", "7", OnRow(ccPaste, 1), "1 2", "7", {"rows"}, wiS},
    {"a refused paste changes nothing", "1 2* 3 4 5", "1 2=12 3", Menu(ccPaste, 3), "1 2* 3 4 5", "1 2=12 3",
     {"error 5015/2 4", "rows"}},
    {"an insert past the largest number changes nothing", "61 62 63", "1 2", Menu(ccInsert, 62), "61 62 63", "1 2",
     {"error 5015/1 65", "rows"}},
    {"a paste past the largest number changes nothing", "61", "1 2 3", Menu(ccPaste, 62), "61", "1 2 3",
     {"error 5015/1 64", "rows"}},
    {"a row whose entry cannot be found", "1 2", "7", LookupFails, "1 2", "7", {"error 1003/0", "rows"}},
    // The selection commands and Sort.
    {"select all", "1 2* 3", "", Menu(ccSelectAll, 2), "1* 2* 3*", "", {"top"}},
    {"deselect all", "1 2* 3", "", Menu(ccDeselectAll, -1), "1 2 3", "", {"top"}},
    {"invert the selection", "1 2* 3", "", Menu(ccInvertSelection, -1), "1* 2 3*", "", {"top"}},
    {"sort", "3 1 2", "", Menu(ccSort, -1), "1 2 3", "", {"top"}},
    // Go to and the special functions: their dialogs are the container's, the rest is here.
    {"go to's dialog is the container's", "1 2", "", Menu(ccGoto, 1), "1 2", "", {}},
    {"the special functions' dialog is the container's", "1 2", "", Menu(ccSpecialFunctions, 1), "1 2", "", {}},
    {"go to an entry", "1 2", "", GoTo(2), "1 2", "", {"goto 2"}},
    {"go to a missing number", "1 2", "", GoTo(9), "1 2", "", {"notice 11/1041 9"}},
    {"special copy", "1 2 3", "", Special(sfCopy, 1, 2, 10), "1 2 3 10=1 11=2", "", {}},
    {"special copy past the largest number", "1 2 3", "", Special(sfCopy, 1, 3, 62), "1 2 3", "",
     {"error 5015/1 64"}},
    {"special delete", "1 2 3", "", Special(sfDelete, 2, 3), "1", "", {}},
    // The list work of drops.
    {"a dropped entry is copied in", "1 2 3", "", Drop(false, 1, 2), "1 2=7 3=2 4=3", "", {"rows"}},
    {"a dropped selection is copied in", "1 2 3", "", Drop(true, 1, 2), "1 2=8* 3=9* 4=2 5=3", "", {"rows"}},
    {"a drop appended to an empty list", "", "", Drop(false, 3, 1), "1=9*", "", {"rows"}},
    {"a drop past the largest number", "62 63", "", Drop(true, 1, 62), "62 63", "", {"raised 5015/1 65"}},
    {"a drag within the list", "1 2 3 4", "7", Within(false, 1, 3), "1 2 3=1 4", "7", {"rows"}},
    {"a selection dragged within the list", "1 2* 3* 4", "7", Within(true, 1, 3), "1 2 3=2* 4=3*", "7", {"rows"}},
    {"a drag within past the largest number", "61* 62* 63", "", Within(true, 61, 63), "61* 62* 63", "",
     {"raised 5015/1 64"}},
};
// clang-format on

} // namespace

// Each case gets a fresh list, source, clipboard and view, so nothing from one case carries into
// the next.
TEST(ContainerListCommands, EachCommandOnTheListAndTheClipboard) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        MSampleList list, source;
        TMUnvClipBoard clipboard;
        Fill(list, c.List);
        // The drop source is refilled for every case, even those that do not drop.
        Fill(source, DropSource);
        Fill(clipboard.Buffer, c.Clip);
        // The kind is set after the buffer is filled, to the case's ClipKind.
        clipboard.SetKind(c.ClipKind);
        TLogView view(list);
        view.Fails = c.RefreshFails;
        // The commands share the view with the test, which reads its log after the act. The list
        // and clipboard are the ones checked below.
        TContainerListCommands commands(list, &clipboard, wiR, view);
        // An MException the commands pass on is logged as "raised" after whatever the view logged,
        // so Shown records where it came in the order.
        try {
            c.Act(commands, source);
        } catch (const MException& e) {
            view.Log.push_back(Coded("raised", e));
        }
        EXPECT_EQ(Listing(list), c.ListAfter);
        EXPECT_EQ(Listing(clipboard.Buffer), c.ClipAfter);
        EXPECT_EQ(view.Log, c.Shown);
        // Kind is compared as an int; a KindAfter of -1 expects the kind to stay at ClipKind.
        EXPECT_EQ(int(clipboard.Kind), c.KindAfter >= 0 ? c.KindAfter : c.ClipKind);
    }
}
