// The "Module Data" picker over a fixture library.

#include "app/board/UPictureDialogs.h"
#include "app/importexport/UFormImportData.h"
#include "editors/NumEdit_m.h"
#include "tests/app/LibrarySupport.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/ScriptedMessages.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/groupbox_m.h"
#include "ui/panel_m.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kdstest;

namespace {

// Reads the rows of LbxStripes top to bottom as text, so a test can compare what the picker lists,
// in its order, with a plain string list.
QStringList Items(const TFormImportData& Form) {
    QStringList items;
    for (int i = 0; i < Form.LbxStripes->count(); ++i)
        items << Form.LbxStripes->item(i)->text();
    return items;
}

// Each test gets a fresh temporary folder holding three entries and a form already pointed at it:
// "plain" with the stock header, "low.v2" whose header marks two low lines, and "k720" whose model
// is 720. Before any machine filter is applied, the form lists all three by name, as the first
// test shows.
class PickerTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Built from Dir, so Dir must stay declared above Lib: members are initialised in declaration
    // order, and Dir.path() would otherwise be read before Dir exists.
    QString Lib = Dir.path() + QStringLiteral("/Export");
    std::unique_ptr<TFormImportData> Form;
    QStringList Errors;

    void SetUp() override {
        ModuleHeader low = EntryHeader();
        low.LowLines[2] = low.LowLines[4] = 1;
        ModuleHeader other = EntryHeader();
        other.Model = 720;
        WriteEntry(Lib, QStringLiteral("plain"), EntryHeader(), QLatin1String(EntryProgram));
        WriteEntry(Lib, QStringLiteral("low.v2"), low, QLatin1String(EntryProgram), 0x100000, 5);
        WriteEntry(Lib, QStringLiteral("k720"), other, QLatin1String(EntryProgram));
        Form = std::make_unique<TFormImportData>();
        // Errors are collected here instead of being shown, so a test can count them; tests that
        // expect none check that Errors is empty.
        Form->ShowError = [this](const std::exception& E) { Errors << QString::fromUtf8(E.what()); };
        Form->SetFolder(Lib);
    }
    // A name not in the list gives index -1 to setCurrentRow.
    void Select(const QString& Name) { Form->LbxStripes->setCurrentRow(int(Items(*Form).indexOf(Name))); }
};

} // namespace

TEST_F(PickerTest, ListsFittingEntriesAndEnablesTheLowLinesGroupForTheirUsers) {
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "low.v2", "plain"}));
    // The machine values take effect only through CheckModuleFiles below; setting them alone does
    // not filter the list again.
    Form->MachineSystems = 4;
    Form->MachineModel = 740;
    Form->CheckModuleFiles();
    // With 4 systems and model 740, k720 falls out: a model 720 entry does not fit a 740 machine.
    EXPECT_EQ(Items(*Form), (QStringList{"low.v2", "plain"}));
    Select(QStringLiteral("low.v2"));
    EXPECT_EQ(Form->FirstLowLine, 3);
    EXPECT_EQ(Form->LastLowLine, 5);
    // The low-lines group is enabled only while the selected entry uses low lines; selecting
    // "plain" below turns it off, and GetYBelow then reads -1 whatever the edit holds.
    EXPECT_TRUE(Form->MGroupBox1->isEnabled());
    Form->MNumYBelow->SetValue(7);
    EXPECT_EQ(Form->GetYBelow(), 7);
    EXPECT_EQ(Form->ModuleFileName(), Lib + QStringLiteral("/low.v2"));
    Select(QStringLiteral("plain"));
    EXPECT_FALSE(Form->MGroupBox1->isEnabled());
    EXPECT_EQ(Form->GetYBelow(), -1);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(PickerTest, ValuesAreRaisedToTheirLeastAndTheOffsetNeedsItsBox) {
    // X is raised from 0 to 1 and Y from 5 to 11, so 1 and 11 are the least values the getters
    // return.
    Form->MnumX->SetValue(0);
    Form->MnumY->SetValue(5);
    EXPECT_EQ(Form->GetImageX(), 1);
    EXPECT_EQ(Form->GetImageY(), 11);
    struct Case {
        bool Checked;
        int Value;
        int Offset;
    };
    // Unchecked, the offset reads 0 whatever the edit holds. Checked, a row inside 1..8 such as 3
    // is returned, while 9 or 0 read as 0. The edit's enabled state follows the box each time.
    for (const Case& c : {Case{false, 3, 0}, Case{true, 3, 3}, Case{true, 9, 0}, Case{true, 0, 0}}) {
        Form->chkAllOffset->setChecked(c.Checked);
        Form->MNumAllOffset->SetValue(c.Value);
        EXPECT_EQ(Form->GetOffset(), c.Offset) << c.Checked << " " << c.Value;
        EXPECT_EQ(Form->MNumAllOffset->isEnabled(), c.Checked);
    }
    // A row outside 1..8 stands as typed until the edit is left, which puts the last row back;
    // it never becomes a row that was not typed.
    Form->MNumAllOffset->SetValue(3);
    // Starting from 3, typing 9 settles back to 3. Typing 0 then also settles to 3, since 9 never
    // became the kept row. Typing 5 is kept.
    for (auto [typed, kept] : {std::pair{9, 3}, {0, 3}, {5, 5}}) {
        Form->MNumAllOffset->SetValue(typed);
        EXPECT_EQ(Form->MNumAllOffset->Value(), typed);
        // SettleNumber acts as leaving the edit, which is when an out-of-range row is put back.
        SettleNumber(Form->MNumAllOffset);
        EXPECT_EQ(Form->MNumAllOffset->Value(), kept) << typed;
    }
}

TEST_F(PickerTest, DeleteRemovesOneEntryAndAnUnreadableOneIsReportedWithTheListKept) {
    Select(QStringLiteral("low.v2"));
    // Deleting the selected "low.v2" moves the selection to the row now in its place, "plain". It
    // removes only low.v2's files, its .pt2 included.
    Form->btnDelete->click();
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "plain"}));
    EXPECT_EQ(Form->SelectedName(), QStringLiteral("plain"));
    EXPECT_TRUE(QFile::exists(Lib + QStringLiteral("/plain.bmp")));
    EXPECT_FALSE(QFile::exists(Lib + QStringLiteral("/low.v2.pt2")));

    // The listing does not read pictures: the broken .bmp is found only when k720 is selected,
    // which reports one error and leaves the list as it was.
    WriteFile(Lib + QStringLiteral("/k720.bmp"), "not a picture");
    Select(QStringLiteral("k720"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "plain"}));
    EXPECT_FALSE(Form->MGroupBox1->isEnabled());
}

TEST_F(PickerTest, AnEntryNotDeletedStaysListedAndFilesLeftOfADeletedOneAreNamed) {
    QStringList shown;
    // Each reported error becomes "SubCode:Args", so the message and the entry it names can be
    // compared; an exception that is not an MException gives an empty string.
    Form->ShowError = [&](const std::exception& E) {
        const auto* m = dynamic_cast<const MException*>(&E);
        shown << (m != nullptr ? QString::number(m->SubCode) + QLatin1Char(':') + m->Args : QString());
    };
    FailingSteps steps;
    Form->FileSteps = &steps;
    // A refused rename of plain.bmp fails the delete before anything is gone: plain stays listed
    // and selected, and one message names it.
    steps.FailRename = QStringLiteral("/plain.bmp");
    Select(QStringLiteral("plain"));
    Form->btnDelete->click();
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "low.v2", "plain"}));
    EXPECT_EQ(Form->SelectedName(), QStringLiteral("plain"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("4960:plain;"))) << shown[0].toStdString();

    steps.FailRename.clear();
    // With renames allowed, the removal of the renamed program fails instead. The entry is gone
    // from the list, but its program stays under its "deleting~" name, which the second message
    // gives together with the folder.
    steps.FailRemove = QStringLiteral("plain.LST");
    Form->btnDelete->click();
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "low.v2"}));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("4962:plain;%1/plain.LST.deleting~").arg(Lib));
    EXPECT_TRUE(QFile::exists(Lib + QStringLiteral("/plain.LST.deleting~")));
}

TEST_F(PickerTest, ExecuteIsTrueForOkWithASelectionOnly) {
    // ModalRunner replaces the modal loop, so the button is clicked as soon as the form is shown;
    // without a selection, even OK makes Execute return false.
    TApplication::Services().ModalRunner = [](MModalForm& F) {
        static_cast<TFormImportData&>(F).btnOK->click();
    };
    EXPECT_FALSE(Form->Execute());
    Select(QStringLiteral("plain"));
    EXPECT_TRUE(Form->Execute());
    TApplication::Services().ModalRunner = [](MModalForm& F) {
        static_cast<TFormImportData&>(F).btnCancel->click();
    };
    EXPECT_FALSE(Form->Execute());
    // Cleared so the replaced runner cannot reach a later test.
    TApplication::Services().ModalRunner = nullptr;
}

// An entry a crash cut that cannot be made whole (its files then changed by hand) is not listed, and
// the picker names it, with its reason and the folder, before it shows the list; a whole entry is
// listed as before.
TEST_F(PickerTest, AnEntryLeftOutOfTheListIsNamed) {
    const kdstest::TFileSetHookOff off;
    const QString lib = Lib + QStringLiteral("/");
    // The hook throws at the first "put" step, so the writing of plain's .mod and .LST stops part
    // way. This leaves hidden .tmp files and a set record beside plain's earlier files.
    SetFileSetHook([](const MFileSetStep& Step) {
        if (Step.What == QLatin1String("put"))
            throw EFileSetCrash{Step};
    });
    EXPECT_THROW(WriteFileSet({{lib + QStringLiteral("plain.mod"), WriteModuleHeader(EntryHeader())},
                               {lib + QStringLiteral("plain.LST"), "a later program"}}),
                 EFileSetCrash);
    // The hook is cleared before Refresh, so the library is read without simulated crashes.
    SetFileSetHook({});
    for (const QString& f : QDir(lib).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden))
        WriteFile(lib + f, "changed by hand");
    // Coded messages are recorded in box instead of being shown, and the test reads them from
    // box.Coded.
    kdstest::MScriptedMessages box;
    Form->Refresh();
    EXPECT_EQ(Items(*Form), (QStringList{"k720", "low.v2"}));
    ASSERT_EQ(Form->LeftOut().size(), 1);
    EXPECT_TRUE(Form->LeftOut()[0].startsWith(QStringLiteral("plain ("))) << Form->LeftOut()[0].toStdString();
    // The count is checked inside the runner, so it proves the message came before the list was
    // shown and not after Execute returned.
    TApplication::Services().ModalRunner = [&box](MModalForm& F) {
        // Named before the list is shown.
        EXPECT_EQ(box.Coded.size(), 1u);
        static_cast<TFormImportData&>(F).btnCancel->click();
    };
    EXPECT_FALSE(Form->Execute());
    TApplication::Services().ModalRunner = nullptr;
    ASSERT_EQ(box.Coded.size(), 1u);
    EXPECT_EQ(box.Coded[0].SubCode, TFormImportData::LeftOutMessage);
    // With its hidden record by its name (what moving it away does is said beside the list), and why.
    const QStringList records = SetRecordsIn(lib);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(box.Coded[0].Args.startsWith(
        QStringLiteral("plain (%1): a crash").arg(QFileInfo(records[0]).fileName())))
        << box.Coded[0].Args.toStdString();
    EXPECT_TRUE(box.Coded[0].Args.endsWith(QStringLiteral(";") + QDir::toNativeSeparators(lib)))
        << box.Coded[0].Args.toStdString();
}

TEST(PickerLanguage, ItsPanelsHoldNoTextInEitherLanguage) {
    // The preview and list panels are frames only: no text may stand over the entry's picture.
    TDMLanguagePack pack;
    // English is set before the form is built, then both languages are switched to while the form
    // is alive. This catches captions set on a language change as well as those set at
    // construction.
    pack.OLanguagePack->SetLanguageNumber(LanguageEnglish);
    TFormImportData form;
    for (int language : {LanguageArabic, LanguageEnglish}) {
        pack.OLanguagePack->SetLanguageNumber(language);
        for (const char* name : {"pnlImage", "pnlStripes"}) {
            const auto* panel = form.findChild<MPanel*>(QLatin1String(name));
            ASSERT_NE(panel, nullptr) << name;
            EXPECT_TRUE(panel->Caption().isEmpty())
                << name << " " << language << ": " << panel->Caption().toStdString();
        }
    }
}
