/*
 * Google tests of how a bilingual form and its components follow a shared language pack. TestForm
 * builds four LogLabels in different ownership and parent positions, each with captions for
 * language 0 and language 1, and finishes loading in a chosen resource language. Each test then
 * changes the pack's language number, calls WMSysCommand, or triggers menu entries. It checks the
 * messages every label logged, the mirrored x positions, the window title, the right-to-left style
 * and the before/after events. Later tests cover adapter lookups, destruction order, TArabForm
 * components and running with MiddleEastEnabled off.
 */
#include "LangTestSupport.h"

#include "platform/Errors.h"
#include "ui/BiDi.h"
#include "ui/UApplication.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace langtest;

namespace {

// Window caption for language 0; it is index 0 of every caption list below, and language 1 is
// index 1.
const QString ArabicWindow = QStringLiteral("نافذة");

// A form built in two phases in the language Resource: a label on the form, a label owned by the form
// inside a plain panel, a label owned by a forwarding panel, and a label with manual positions.
class TestForm : public MForm {
public:
    // The order matters: pack and resource language are set before any label exists, and
    // FinishLoading runs only after all four labels are placed, so loading sends each one a single
    // LM_UPDATE_LANGUAGEID.
    TestForm(MLanguagePack& Pack, int Resource, QWidget* Parent = nullptr) : MForm(Parent) {
        resize(500, 300);
        Adapter = new MLanguageAdapter(this);
        SetLanguagePack(&Pack);
        SetResourceLanguage(Resource);
        M_Caption().SetCaptions({ArabicWindow, QStringLiteral("Window")});
        // Records the language number each switch announces, so the tests can check that before
        // comes ahead of after and that both come exactly once.
        OnBeforeLanguageChange = [this](MForm* f, int n) {
            EXPECT_EQ(f, this);
            Events << QStringLiteral("before %1").arg(n);
        };
        OnAfterLanguageChange = [this](MForm*, int n) { Events << QStringLiteral("after %1").arg(n); };

        OnForm = Make(this, this, {10, 10, 40, 20}, {"أ", "A"}, Resource);
        Plain = new QWidget(this);
        Plain->setGeometry(100, 50, 200, 100);
        InPlain = Make(this, Plain, {5, 5, 50, 20}, {"ب", "B"}, Resource);
        // The forwarding panel is a component of the form, but it owns InForward itself, so
        // messages reach that label only through the panel.
        Forward = new ForwardPanel(this, this);
        Forward->setGeometry(0, 200, 300, 60);
        InForward = Make(Forward, Forward, {20, 10, 60, 20}, {"ج", "C"}, Resource);
        // The pair in ValuesString below holds x for language 0 and then language 1, so the label
        // starts at the x of its resource language: 20 for 1, 300 for 0.
        Manual = Make(this, this, {Resource == 1 ? 20 : 300, 100, 40, 20}, {"د", "D"}, Resource);
        Manual->Align->SetEnable(asManual);
        Manual->Align->ValuesString = QStringLiteral("300;20");
        FinishLoading();
    }
    // Owner and Parent differ for InPlain, which the form owns but the plain panel parents. The
    // shown text is the caption at index Resource.
    static LogLabel* Make(QObject* Owner, QWidget* Parent, QRect r, QStringList texts, int Resource) {
        auto* l = new LogLabel(Owner, Parent);
        l->setGeometry(r);
        l->Caption->SetCaptions(texts);
        l->setText(texts[Resource]);
        return l;
    }
    // The fixed order here matches the before/after lists that the switch test compares by index.
    QList<LogLabel*> Labels() const { return {OnForm, InPlain, InForward, Manual}; }
    // Empties every log and the event list, so later checks see only what follows.
    void ClearLogs() {
        for (auto* l : Labels()) {
            l->Log.clear();
            l->VisibleAtMessage.clear();
        }
        Forward->Log.clear();
        Events.clear();
    }

    MLanguageAdapter* Adapter;
    LogLabel* OnForm;
    QWidget* Plain;
    LogLabel* InPlain;
    ForwardPanel* Forward;
    LogLabel* InForward;
    LogLabel* Manual;
    QStringList Events;
};

// Lets a braced list of messages be compared against a label's Log vector.
std::vector<Message> Msgs(std::initializer_list<Message> l) {
    return l;
}

// A form loaded in the pack's own language gets only the language index and no change messages.
// Its title is English, it is left to right, and its mirror width is the 500 set in the
// constructor.
TEST(BilingualForm, LoadingSendsTheLanguageIndexOnce) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 1);
    EXPECT_TRUE(f.IsLoaded());
    for (auto* l : {f.OnForm, f.InPlain, f.Manual})
        EXPECT_EQ(l->Log, Msgs({{LM_UPDATE_LANGUAGEID, 1}}));
    // Only through the forwarding panel, once.
    EXPECT_EQ(f.InForward->Log, Msgs({{LM_UPDATE_LANGUAGEID, 1}}));
    // The panel logs the update itself as well as passing it on, and InForward still sees it only
    // once.
    EXPECT_EQ(f.Forward->Log, Msgs({{LM_UPDATE_LANGUAGEID, 1}}));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Window"));
    EXPECT_FALSE(f.RightToLeftStyle());
    EXPECT_EQ(f.MirrorWidth(), 500);
    // Finishing again, or showing, sends nothing more in the pack's language.
    f.FinishLoading();
    f.show();
    for (auto* l : f.Labels())
        EXPECT_EQ(l->Log.size(), 1u);
}

TEST(BilingualForm, SwitchToArabicAndBackRestoresTextsAndPlaces) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 1);
    f.show();
    QList<QRect> before;
    QStringList texts;
    for (auto* l : f.Labels()) {
        before << l->geometry();
        texts << l->text();
    }
    f.ClearLogs();

    pf.Pack().SetLanguageNumber(0);
    // A switch to Arabic sends, in this order, the new index, an align change, then self-align and
    // Arabic flags set to 1. InForward gets only the first two because the panel handles the rest.
    const auto arabic = Msgs(
        {{LM_CHANGE_LANGUAGEID, 0}, {LM_CHANGE_ALIGN, 0}, {LM_CHANGE_SELFALIGN, 1}, {LM_CHANGE_ARABIC, 1}});
    for (auto* l : {f.OnForm, f.InPlain, f.Manual})
        EXPECT_EQ(l->Log, arabic);
    EXPECT_EQ(f.Forward->Log, arabic);
    EXPECT_EQ(f.InForward->Log, Msgs({{LM_CHANGE_LANGUAGEID, 0}, {LM_CHANGE_ALIGN, 0}}));
    EXPECT_EQ(f.Events, (QStringList{"before 0", "after 0"}));
    EXPECT_EQ(f.OnForm->text(), QStringLiteral("أ"));
    EXPECT_EQ(f.InForward->text(), QStringLiteral("ج"));
    EXPECT_EQ(f.OnForm->x(), 450);    // 500 - 10 - 40
    EXPECT_EQ(f.InPlain->x(), 145);   // mirrored inside its panel: 200 - 5 - 50
    EXPECT_EQ(f.InForward->x(), 220); // 300 - 20 - 60
    EXPECT_EQ(f.Manual->x(), 300);
    EXPECT_EQ(f.windowTitle(), ArabicWindow);
    EXPECT_TRUE(f.RightToLeftStyle());
    EXPECT_TRUE(f.Adapter->Arabic());
    EXPECT_EQ(f.LanguageDetail().LanguageID(), 0);

    // The user widens the window while Arabic is shown; mirroring uses the width at loading.
    f.resize(640, 300);
    f.ClearLogs();
    pf.Pack().SetLanguageNumber(1);
    const auto english = Msgs(
        {{LM_CHANGE_LANGUAGEID, 1}, {LM_CHANGE_ALIGN, 0}, {LM_CHANGE_SELFALIGN, 0}, {LM_CHANGE_ARABIC, 0}});
    for (auto* l : {f.OnForm, f.InPlain, f.Manual})
        EXPECT_EQ(l->Log, english);
    // Each label is compared with the geometry and text saved before the first switch; the
    // streamed index names the failing label.
    for (int i = 0; i < f.Labels().size(); ++i) {
        EXPECT_EQ(f.Labels()[i]->geometry(), before[i]) << i;
        EXPECT_EQ(f.Labels()[i]->text(), texts[i]) << i;
    }
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Window"));
    EXPECT_FALSE(f.RightToLeftStyle());
}

// A label with non-numeric manual positions makes the switch report one message. The switch still
// reaches the label added after it and finishes the pack, form and events.
TEST(BilingualForm, AnErrorInOneControlIsShownAndTheSwitchGoesOn) {
    QStringList shown;
    // The message hook is swapped for a collector so reported errors can be counted; it is put
    // back at the end of the test.
    const auto oldPlain = TApplication::Services().PlainMessage;
    TApplication::Services().PlainMessage = [&](const QString& s) { shown << s; };
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 1);
    f.show();
    // A control whose positions are not numbers, and one after it.
    auto* odd = new LogLabel(&f, &f);
    odd->Align->SetEnable(asManual);
    odd->Align->ValuesString = QStringLiteral("x;y");
    auto* after = new LogLabel(&f, &f);
    after->setGeometry(10, 250, 40, 20);
    f.ClearLogs();

    pf.Pack().SetLanguageNumber(0);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(pf.Pack().LanguageNumber(), 0);
    EXPECT_EQ(f.LanguageDetail().LanguageID(), 0);
    EXPECT_TRUE(f.LanguageDetail().AlignEnable());
    EXPECT_TRUE(f.RightToLeftStyle());
    EXPECT_EQ(f.Events, (QStringList{"before 0", "after 0"}));
    const auto arabic = Msgs(
        {{LM_CHANGE_LANGUAGEID, 0}, {LM_CHANGE_ALIGN, 0}, {LM_CHANGE_SELFALIGN, 1}, {LM_CHANGE_ARABIC, 1}});
    EXPECT_EQ(f.OnForm->Log, arabic);
    EXPECT_EQ(after->Log, arabic);
    // Mirrored with the load width: 500 - 10 - 40 = 450.
    EXPECT_EQ(after->x(), 450);
    EXPECT_EQ(f.OnForm->x(), 450);

    pf.Pack().SetLanguageNumber(1);
    // The bad label reports again on the way back, and the others still return to x = 10.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(after->x(), 10);
    EXPECT_EQ(f.OnForm->x(), 10);
    EXPECT_FALSE(f.RightToLeftStyle());
    TApplication::Services().PlainMessage = oldPlain;
}

// Language 0 is given a 15-pixel font, so a switch to it sends LM_CHANGE_FONT right after the
// index and before the align change.
TEST(BilingualForm, ADifferentLanguageFontIsHandedOnAfterTheLanguage) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    MLanguageFont big = pf.Pack().Detail(0)->Font();
    QFont f0 = big.Font();
    f0.setPixelSize(15);
    big.SetFont(f0);
    pf.Pack().Detail(0)->SetFont(big);
    TestForm f(pf.Pack(), 1);
    f.show();
    f.ClearLogs();
    pf.Pack().SetLanguageNumber(0);
    ASSERT_EQ(f.OnForm->Log.size(), 5u);
    EXPECT_EQ(f.OnForm->Log[0].first, LM_CHANGE_LANGUAGEID);
    EXPECT_EQ(f.OnForm->Log[1].first, LM_CHANGE_FONT);
    EXPECT_EQ(f.OnForm->Log[2].first, LM_CHANGE_ALIGN);
    // The font message carries a pointer to the form's current detail font, not a copy; both the
    // address and the pixel size are checked.
    const MLanguageFont* sent = UnpackFont(f.OnForm->Log[1].second);
    EXPECT_EQ(sent, &f.LanguageDetail().Font());
    EXPECT_EQ(sent->Font().pixelSize(), 15);
}

// A form built from an Arabic resource updates to index 0 and turns right-to-left at load. Showing
// it switches it to the pack's language 1 before it becomes visible.
TEST(BilingualForm, FormBuiltInArabicShowsThePackLanguageBeforeItIsVisible) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 0);
    EXPECT_EQ(f.OnForm->Log, Msgs({{LM_UPDATE_LANGUAGEID, 0}}));
    EXPECT_TRUE(f.RightToLeftStyle()); // the direction follows the resource's layout at loading
    f.ClearLogs();
    f.show();
    ASSERT_FALSE(f.OnForm->Log.empty());
    EXPECT_EQ(f.OnForm->Log.front(), (Message{LM_CHANGE_LANGUAGEID, 1}));
    // The label was not yet visible when the change arrived, so the catch-up happens before
    // showing.
    EXPECT_FALSE(f.OnForm->VisibleAtMessage.front());
    EXPECT_EQ(f.OnForm->text(), QStringLiteral("A"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Window"));
    EXPECT_FALSE(f.RightToLeftStyle());
}

// Windows shown or created from inside another window's after-handler must still end up in the new
// language. This holds whether or not the switch has already passed them.
TEST(BilingualForm, WindowShownDuringASwitchTakesTheNewLanguage) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm hidden(pf.Pack(), 1); // reached by the switch before the window that shows it
    TestForm main(pf.Pack(), 1);
    main.show();
    std::unique_ptr<TestForm> created;
    // This replaces the constructor's handler, so main records no events here; the handler does
    // its work during the switch.
    main.OnAfterLanguageChange = [&](MForm*, int) {
        hidden.show();
        created = std::make_unique<TestForm>(pf.Pack(), 1);
        created->show();
    };
    pf.Pack().SetLanguageNumber(0);
    for (TestForm* f : {&hidden, &main, created.get()}) {
        EXPECT_EQ(f->LanguageDetail().LanguageID(), 0);
        EXPECT_EQ(f->OnForm->text(), QStringLiteral("أ"));
        EXPECT_EQ(f->windowTitle(), ArabicWindow);
    }
}

// An embedded form that only looked shown while its holder was hidden must catch up when it
// becomes visible. That holds whether it is shown directly or comes into view with its holder.
TEST(BilingualForm, EmbeddedFormCatchesUpEachTimeItReallyShows) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    QWidget holder;
    auto* f = new TestForm(pf.Pack(), 1, &holder);
    f->show(); // its holder is not shown yet
    f->hide();
    // Command 100 is the entry for language 0; on a form that is not master it switches only this
    // window.
    f->WMSysCommand(100); // this window alone to Arabic
    ASSERT_EQ(f->LanguageDetail().LanguageID(), 0);
    holder.show();
    f->show();
    // Now truly visible, the form takes the pack's language 1 again.
    EXPECT_EQ(f->LanguageDetail().LanguageID(), 1);
    // Shown again with its holder.
    holder.hide();
    // Switched while the holder is hidden, then shown only through the holder, without calling
    // f->show().
    f->WMSysCommand(100);
    holder.show();
    EXPECT_EQ(f->LanguageDetail().LanguageID(), 1);
    EXPECT_EQ(f->OnForm->text(), QStringLiteral("A"));
}

// Captions and hints set in code replace the language 1 texts only. Language 0 keeps its resource
// title and has no hint, and switching back brings the code-set values back.
TEST(BilingualForm, CaptionSetInCodeComesBackAfterASwitch) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 1);
    f.show();
    f.SetCaption(QStringLiteral("Project 7"));
    f.SetHint(QStringLiteral("The project"));
    f.OnForm->SetCaption(QStringLiteral("Close"));
    pf.Pack().SetLanguageNumber(0);
    EXPECT_EQ(f.windowTitle(), ArabicWindow);
    EXPECT_TRUE(f.Hint().isEmpty()); // none given in Arabic
    pf.Pack().SetLanguageNumber(1);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Project 7"));
    EXPECT_EQ(f.Hint(), QStringLiteral("The project"));
    EXPECT_EQ(f.OnForm->text(), QStringLiteral("Close"));
}

TEST(BilingualForm, ControlCreatedInCodeShowsTheLanguageNameElsewhere) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm f(pf.Pack(), 1);
    f.show();
    auto* l = new LogLabel(&f, &f);
    // A label made after loading takes the form's current language index.
    EXPECT_EQ(l->Index, 1);
    l->SetCaption(QStringLiteral("Close"));
    pf.Pack().SetLanguageNumber(0);
    // With no caption given for language 0, the label shows that language's name.
    EXPECT_EQ(l->text(), QStringLiteral("العربية"));
    pf.Pack().SetLanguageNumber(1);
    EXPECT_EQ(l->text(), QStringLiteral("Close"));
}

// The system menu holds one entry per language, with data 100 + language number. The same command
// switches only one window, or the whole pack when the form is master.
TEST(BilingualForm, SystemMenuSwitchesTheWindowOrThePack) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(1);
    TestForm main(pf.Pack(), 1), other(pf.Pack(), 1);
    main.MasterAdapter = true;
    main.show();
    other.show();

    const QList<QAction*> entries = other.LanguageMenuActions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("العربية"));
    EXPECT_EQ(entries[0]->data().toInt(), 100);
    EXPECT_EQ(entries[1]->data().toInt(), 101);

    other.ClearLogs();
    // Asking for the language already shown sends no messages.
    other.WMSysCommand(101); // the current language: nothing
    EXPECT_TRUE(other.OnForm->Log.empty());

    entries[0]->trigger(); // only this window
    EXPECT_EQ(other.LanguageDetail().LanguageID(), 0);
    EXPECT_EQ(main.LanguageDetail().LanguageID(), 1);
    EXPECT_EQ(pf.Pack().LanguageNumber(), 1);

    // Because main is master, the pack itself changes, and every form follows it.
    main.WMSysCommand(100); // the master switches the pack; the lone window is already Arabic
    EXPECT_EQ(pf.Pack().LanguageNumber(), 0);
    EXPECT_EQ(main.LanguageDetail().LanguageID(), 0);
    main.WMSysCommand(101);
    EXPECT_EQ(other.LanguageDetail().LanguageID(), 1);
    // Command 5 is not a language entry, so the pack stays on 1.
    main.WMSysCommand(5); // not a language entry
    EXPECT_EQ(pf.Pack().LanguageNumber(), 1);

    // Turning the system menu off removes the language entries, and turning it back on restores
    // both.
    other.SetSystemMenuEnable(false);
    EXPECT_TRUE(other.LanguageMenuActions().isEmpty());
    other.SetSystemMenuEnable(true);
    EXPECT_EQ(other.LanguageMenuActions().size(), 2);
}

// An MDI child puts its entries in its subwindow's system menu. A top-level form with a menu bar
// gets a Language menu there instead.
TEST(BilingualForm, LanguageEntriesGoWhereTheWindowHasItsMenus) {
    PackFixture pf;
    QMdiArea area;
    auto* child = new TestForm(pf.Pack(), 1);
    QMdiSubWindow* sub = area.addSubWindow(child);
    area.show();
    sub->show();
    const auto entries = child->LanguageMenuActions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(sub->systemMenu()->actions().contains(entries[1]));
    // Rebuilding does not pile up entries.
    child->PrepareSystemMenu();
    int languageItems = 0;
    for (QAction* a : sub->systemMenu()->actions())
        if (a->data().toInt() >= 100)
            ++languageItems;
    EXPECT_EQ(languageItems, 2);

    TestForm top(pf.Pack(), 1);
    auto* bar = new QMenuBar(&top);
    top.show();
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("Language"));
    EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 2);
}

// The adapter passes the form's detail, caption and pack straight through, and its master setting
// changes the form's field. Lookups from any label reach this form and adapter.
TEST(BilingualForm, AdapterForwardsToItsFormAndNeedsOne) {
    PackFixture pf;
    TestForm f(pf.Pack(), 1);
    EXPECT_EQ(f.Get_Current_Adapter(), f.Adapter);
    EXPECT_EQ(&f.Adapter->LanguageDetail(), &f.LanguageDetail());
    EXPECT_EQ(&f.Adapter->M_Caption(), &f.M_Caption());
    EXPECT_EQ(f.Adapter->LanguagePack(), &pf.Pack());
    f.Adapter->SetMasterAdapter(true);
    EXPECT_TRUE(f.MasterAdapter);
    EXPECT_EQ(GetOwnerAdapter(f.OnForm), f.Adapter);
    EXPECT_EQ(GetOwnerMForm(f.InForward), &f);
    EXPECT_EQ(GetOwnerForm(f.InPlain), &f);

    QObject plain;
    // An adapter with no form above it throws EAbort and leaves no child behind on the owner.
    EXPECT_THROW(new MLanguageAdapter(&plain), EAbort);
    EXPECT_TRUE(plain.children().isEmpty());
}

// Each form registers as one client of the pack and removes itself when destroyed. Components it
// owns, even through the panel, are deleted along with it.
TEST(BilingualForm, DestroyingTheFormFreesItsComponentsAndLeavesThePack) {
    PackFixture pf;
    auto* f = new TestForm(pf.Pack(), 1);
    QPointer<LogLabel> inForward = f->InForward;
    QPointer<MLanguageAdapter> adapter = f->Adapter;
    EXPECT_EQ(pf.Pack().Clients().size(), 1);
    delete f;
    EXPECT_TRUE(pf.Pack().Clients().isEmpty());
    EXPECT_TRUE(inForward.isNull());
    EXPECT_TRUE(adapter.isNull());
    // The pack going first clears the form's link.
    auto module = std::make_unique<TDMLanguagePack>();
    TestForm g(*module->OLanguagePack, 1);
    module.reset();
    EXPECT_EQ(g.LanguagePack(), nullptr);
}

TEST(RightToLeftForm, LastComponentGoneLeavesTheFormLeftToRight) {
    PackFixture pf;
    pf.Pack().SetLanguageNumber(0);
    TestForm f(pf.Pack(), 0);
    ASSERT_TRUE(f.RightToLeftStyle());
    // A second right-to-left component on an Arabic form starts out Arabic.
    auto* second = new TArabForm(&f);
    EXPECT_TRUE(second->Arabic());
    f.Adapter->SetArabic(false); // every component of the form takes the switch
    EXPECT_FALSE(second->Arabic());
    EXPECT_FALSE(f.RightToLeftStyle());
    second->SetArabic(true);
    EXPECT_TRUE(f.Adapter->Arabic());
    EXPECT_TRUE(f.RightToLeftStyle());
    // The form stays right-to-left while any component remains; only when the adapter, the last
    // one, is deleted does it return to left-to-right.
    delete second;
    EXPECT_TRUE(f.RightToLeftStyle());
    delete f.Adapter;
    EXPECT_FALSE(f.RightToLeftStyle());
}

TEST(RightToLeftForm, InertWithoutRightToLeftSupport) {
    PackFixture pf;
    // MiddleEastEnabled is global; the guard restores it at scope exit so other tests run with it
    // on.
    const auto restore = qScopeGuard([] { MiddleEastEnabled = true; });
    MiddleEastEnabled = false;
    TestForm f(pf.Pack(), 1);
    // With support off, even a component with no owner refuses SetArabic(true), and a switch to
    // language 0 leaves the form left-to-right.
    TArabForm c(nullptr);
    EXPECT_FALSE(c.Arabic());
    c.SetArabic(true);
    EXPECT_FALSE(c.Arabic());
    pf.Pack().SetLanguageNumber(0);
    EXPECT_FALSE(f.Adapter->Arabic());
    EXPECT_FALSE(f.RightToLeftStyle());
}

} // namespace
