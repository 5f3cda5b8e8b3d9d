// The multi-state caption buttons: the caption list's rules, the click sequence on every kind of
// button with its event order, key forwarding, and a language switch.
#include "LangTestSupport.h"
#include "tests/ui/ButtonTestSupport.h"

#include "ui/ScrollBitBtn_m.h"
#include "ui/ScrollFlatBtn_m.h"
#include "ui/ScrollHemiSphereBtn_m.h"
#include "ui/ScrollHemiSphereCBtn_m.h"
#include "ui/ScrollSpdbtn_m.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using buttontest::RecordingRow;
using buttontest::ShowActive;
using langtest::PackFixture;

namespace {

// A bilingual form built in English that follows the pack; Build runs while it is loading.
class Form : public MForm {
public:
    // The order matters. Adapter, pack and English resource language come first, and FinishLoading
    // comes only after Build. ALanguageSwitchKeepsIndexAndCaption relies on this for its silent
    // index write.
    Form(MLanguagePack& Pack, const std::function<void(Form*)>& Build = {}) {
        resize(300, 120);
        new MLanguageAdapter(this);
        SetLanguagePack(&Pack);
        SetResourceLanguage(LanguageEnglish);
        if (Build)
            Build(this);
        FinishLoading();
    }
};

struct Fixture {
    // Puts the pack in English before any form is built on it.
    Fixture() { pf.Pack().SetLanguageNumber(LanguageEnglish); }
    PackFixture pf;
};

// Captions L and R, minimum 0, maximum 1, with both events logged.
template <class B>
void Prepare(B* b, std::string& Log, const std::function<QString()>& Caption) {
    b->M_CaptionList().SetCaptionList({QStringLiteral("L"), QStringLiteral("R")});
    b->M_CaptionList().SetMaxIndex(1);
    // Logs I, then the caption read when the event fires, so the string shows whether the caption
    // had already changed. Any other sender logs ?, which breaks every expected string.
    b->OnIndexChange = [&Log, b, Caption](QObject* s) {
        if (s != b) {
            Log += '?';
            return;
        }
        Log += 'I';
        Log += Caption().toStdString();
    };
}

} // namespace

// With the maximum at 7: 9 clamps to 7 (one event), 7 again is no change (no event), -1 clamps to
// the minimum 0, and 3 is taken as is. Only events whose sender is the owner are counted.
TEST(CaptionList, ClampsAndFiresOnlyOnAChange) {
    QWidget owner;
    MCaptionList l(&owner);
    int events = 0;
    l.OnIndexChange = [&](QObject* s) { events += s == &owner; };
    l.SetMaxIndex(7);
    const struct { int Write, Index, Events; } writes[] = {{9, 7, 1}, {7, 7, 1}, {-1, 0, 2}, {3, 3, 3}};
    for (const auto& w : writes) {
        l.SetIndex(w.Write);
        EXPECT_EQ(l.Index(), w.Index) << w.Write;
        EXPECT_EQ(events, w.Events) << w.Write;
    }
    // Two more events, the write of 5 and the clamp to 2, take the count from 3 to 5.
    l.SetIndex(5);
    l.SetMaxIndex(2);
    EXPECT_EQ(l.Index(), 2) << "the index follows a lower maximum";
    EXPECT_EQ(events, 5);
    // A minimum of 1 turns the maximum -4 into 1, and the index follows it down to 1.
    l.SetMinIndex(1);
    l.SetMaxIndex(-4);
    EXPECT_EQ(l.MaxIndex(), 1) << "a maximum below the minimum is the minimum";
    EXPECT_EQ(l.Index(), 1);
    l.SetMinIndex(6);
    EXPECT_EQ(l.MinIndex(), 1) << "a minimum above the maximum is the maximum";

    // Captions: an index past the list shows nothing; storing pads with empty captions.
    EXPECT_EQ(l.GetCurrentCaption(), QString());
    // At index 3 of an empty list, storing pads indices 0 to 2 with empty captions before placing
    // x.
    l.SetMaxIndex(3);
    l.SetIndex(3);
    l.StoreCurrentCaption(QStringLiteral("x"));
    EXPECT_EQ(l.CaptionList().List(), (QStringList{{}, {}, {}, QStringLiteral("x")}));
    // With Enable false, both storing and stepping leave the caption and the index as they were.
    l.Enable = false;
    l.StoreCurrentCaption(QStringLiteral("y"));
    EXPECT_EQ(l.GetCurrentCaption(), QStringLiteral("x")) << "disabled: nothing recorded";
    l.ScrollNext();
    EXPECT_EQ(l.Index(), 3) << "disabled: no stepping";
}

// For each way of clicking, three clicks from index 0 must log IRCR, ILCL, IRCR. The index event
// comes before the click event, and both already see the new caption.
TEST(CaptionButtons, EveryKindStepsBeforeItsClickEvent) {
    Fixture f;
    std::string log;
    Form form(f.pf.Pack());
    auto* flat = new MScrollFlatBtn(&form);
    auto* bit = new MScrollBitBtn(&form);
    auto* speed = new MScrollSpeedButton(&form);
    auto* hemi = new MScrollHemiSphereBtn(&form);
    auto* hemic = new MScrollHemiSphereCBtn(&form);
    bit->move(40, 0);
    speed->move(120, 0);
    hemi->move(160, 0);
    hemic->move(200, 0);
    Prepare(flat, log, [flat] { return flat->Caption(); });
    Prepare(bit, log, [bit] { return bit->Caption(); });
    Prepare(speed, log, [speed] { return speed->Caption(); });
    Prepare(hemi, log, [hemi] { return hemi->Caption(); });
    Prepare(hemic, log, [hemic] { return hemic->Caption(); });
    const auto clicked = [&log](const QString& Caption) {
        log += 'C';
        log += Caption.toStdString();
    };
    flat->OnClick = [&](QObject*) { clicked(flat->Caption()); };
    // The bitmap and speed buttons report clicks through Qt's clicked signal; the flat and
    // hemisphere buttons report them through OnClick.
    QObject::connect(bit, &QAbstractButton::clicked, [&] { clicked(bit->Caption()); });
    QObject::connect(speed, &QAbstractButton::clicked, [&] { clicked(speed->Caption()); });
    hemi->OnClick = [&](QObject*) { clicked(hemi->Caption()); };
    // This handler logs a bare C, but the keyboard steps below expect IRIL, so neither key fires
    // it.
    hemic->OnClick = [&](QObject*) { log += "C"; };
    ShowActive(form);
    EXPECT_EQ(flat->Caption(), QStringLiteral("L"));

    const struct {
        const char* Name;
        std::function<void()> Click;
    } kinds[] = {
        {"flat by mouse", [&] { QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"flat by Space", [&] { QTest::keyClick(flat, Qt::Key_Space); }},
        {"bitmap by mouse", [&] { QTest::mouseClick(bit, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"bitmap by code", [&] { bit->click(); }},
        {"speed by mouse", [&] { QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"hemisphere on its face", [&] { QTest::mouseClick(hemi, Qt::LeftButton, {}, QPoint(12, 12)); }},
    };
    for (const auto& k : kinds) {
        // All four lists return to 0 each round, so every kind starts from L whatever the previous
        // kind left.
        for (MCaptionList* l :
             {&flat->M_CaptionList(), &bit->M_CaptionList(), &speed->M_CaptionList(), &hemi->M_CaptionList()})
            l->SetIndex(0);
        log.clear();
        k.Click();
        k.Click();
        k.Click();
        EXPECT_EQ(log, "IRCRILCLIRCR") << k.Name;
    }
    // Off the face the hemisphere button still steps (the class click) but fires no OnClick.
    log.clear();
    QTest::mouseClick(hemi, Qt::LeftButton, {}, QPoint(1, 1));
    // Only IL: the table's three clicks left hemi at R, and this click steps it back to L.
    EXPECT_EQ(log, "IL");
    // The focusable one steps on Enter and Space.
    hemic->setFocus();
    log.clear();
    // hemic starts at L, so Return steps it to R and Space steps it back to L.
    QTest::keyClick(hemic, Qt::Key_Return);
    QTest::keyClick(hemic, Qt::Key_Space);
    EXPECT_EQ(log, "IRIL");

    // One state: the click alone. Disabled list: the click alone and nothing recorded.
    flat->M_CaptionList().SetMaxIndex(0);
    log.clear();
    QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log, "CL");
    flat->M_CaptionList().SetMaxIndex(1);
    flat->M_CaptionList().Enable = false;
    log.clear();
    QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(5, 5));
    // While the list is disabled, SetCaption stores nothing. Once it is enabled, the caption at
    // the current index 0 is overwritten, giving Q, R.
    flat->SetCaption(QStringLiteral("Q"));
    EXPECT_EQ(log, "CL");
    EXPECT_EQ(flat->M_CaptionList().CaptionList().List(),
              (QStringList{QStringLiteral("L"), QStringLiteral("R")}));
    flat->M_CaptionList().Enable = true;
    flat->SetCaption(QStringLiteral("Q"));
    EXPECT_EQ(flat->M_CaptionList().CaptionList().List(),
              (QStringList{QStringLiteral("Q"), QStringLiteral("R")}));
}

// Both buttons are given the row, which records what they forward. With Enhanced set, the three
// key clicks reach the row as four entries. Each entry's second value follows the Tag: 3 gives
// 0x00030000 and 4 gives 0x00040000. Without Enhanced, nothing reaches the row.
TEST(CaptionButtons, KeyForwardingOfTheBitmapAndFocusableHemisphereButtons) {
    Fixture f;
    Form form(f.pf.Pack());
    auto* row = new RecordingRow(&form);
    row->setGeometry(0, 0, 300, 60);
    auto* bit = new MScrollBitBtn(&form, row);
    auto* hemic = new MScrollHemiSphereCBtn(&form, row);
    hemic->move(100, 0);
    bit->Tag = 3;
    hemic->Tag = 4;
    ShowActive(form);
    // Enhanced is switched on both buttons together, first on and then off, and each button is
    // checked in both states.
    for (bool enhanced : {true, false}) {
        bit->Enhanced = enhanced;
        hemic->Enhanced = enhanced;
        for (QWidget* w : {(QWidget*)bit, (QWidget*)hemic}) {
            row->Keys.clear();
            w->setFocus();
            QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Right);
            QTest::keyClick(w, Qt::Key_Down);
            EXPECT_TRUE(w->hasFocus()) << "the arrows never move the focus";
            const std::uint32_t tag = w == bit ? 0x00030000u : 0x00040000u;
            if (enhanced) {
                ASSERT_EQ(row->Keys.size(), 4u);
                EXPECT_EQ(row->Keys[0], std::make_pair(0x00430002u, tag));
                EXPECT_EQ(row->Keys[1], std::make_pair(0x00030000u, tag));
                EXPECT_EQ(row->Keys[2].first, 0x00270001u);
                EXPECT_EQ(row->Keys[3].first, 0x00280001u);
            } else {
                EXPECT_TRUE(row->Keys.empty());
            }
        }
    }
}

// SetIndex(9) inside Build is kept as is; the maximum of 2 set later clamps it to 2, caption 3.
// Arabic mirrors the hemisphere's x within the form but keeps the flat face, index and caption.
// Back in English, x is 100 again and the hint set under English returns.
TEST(CaptionButtons, ALanguageSwitchKeepsIndexAndCaption) {
    Fixture f;
    MScrollFlatBtn* flat = nullptr;
    MScrollHemiSphereBtn* hemi = nullptr;
    std::string log;
    Form form(f.pf.Pack(), [&](Form* fm) {
        flat = new MScrollFlatBtn(fm);
        hemi = new MScrollHemiSphereBtn(fm);
        hemi->move(100, 10);
        // While the form is built the index is stored as it comes, with no event.
        flat->M_CaptionList().SetCaptionList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        flat->OnIndexChange = [&](QObject*) { log += "I"; };
        flat->M_CaptionList().SetIndex(9);
    });
    flat->SetHint(QStringLiteral("Rack"));
    flat->SetShowHint(true);
    EXPECT_EQ(flat->M_CaptionList().Index(), 9);
    EXPECT_EQ(log, "");
    flat->M_CaptionList().SetMaxIndex(2);
    EXPECT_EQ(flat->M_CaptionList().Index(), 2);
    EXPECT_EQ(flat->Caption(), QStringLiteral("3"));
    flat->move(20, 10);
    flat->SetLeft(20);

    f.pf.Pack().SetLanguageNumber(LanguageArabic);
    flat->SetHint(QStringLiteral("مشط"));
    EXPECT_EQ(flat->M_CaptionList().Index(), 2);
    EXPECT_EQ(flat->Caption(), QStringLiteral("3"));
    EXPECT_EQ(flat->layoutDirection(), Qt::LeftToRight) << "the face is not mirrored";
    EXPECT_EQ(hemi->x(), form.width() - 100 - hemi->width()) << "the position mirrors";
    f.pf.Pack().SetLanguageNumber(LanguageEnglish);
    EXPECT_EQ(flat->Hint(), QStringLiteral("Rack"));
    EXPECT_EQ(flat->Caption(), QStringLiteral("3"));
    EXPECT_EQ(hemi->x(), 100);
}
