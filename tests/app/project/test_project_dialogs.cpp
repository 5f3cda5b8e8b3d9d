// The New Project dialog and the machine-file dialog: the defaults and the edits that take back their
// last valid text, the machines and gauges the file list is narrowed to, OK without a selection, and
// Open Project from the main window, and where the two dialogs stand.

#include "tests/app/ProjectSupport.h"
#include "tests/support/FileSetCut.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/VisualOrder.h"

#include "app/files/UProjectFiles.h"
#include "app/project/UNewProj.h"
#include "app/project/UOpenProj.h"
#include "editors/NumEdit_m.h"
#include "ui/UApplication.h"
#include "ui/combobox_m.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include "ui/button_m.h"

#include <gtest/gtest.h>

namespace {

// Runs Execute with Script in place of the user.
struct ModalScript {
    explicit ModalScript(std::function<void(MModalForm&)> Script) {
        TApplication::Services().ModalRunner = std::move(Script);
    }
    ~ModalScript() { TApplication::Services().ModalRunner = nullptr; }
};

QStringList Listed(const TFormOpenProj& Form) {
    QStringList names;
    for (int i = 0; i < Form.FileListBox1->count(); ++i)
        names << Form.FileListBox1->item(i)->text();
    return names;
}

// A folder holding the names of the machine-file dialog's cases.
struct MachineFolder {
    MachineFolder() {
        for (const char* name : {"knit_740e7.LST", "knit_729e7.LST", "KNIT_740E12.lst", "knit.LST",
                                 "p_740e7.LST", "p_740e8.LST", "p_999e7.LST", "p_740e7.BMP"})
            kdstest::WriteFile(Dir.filePath(QLatin1String(name)), "x");
        QDir(Dir.path()).mkdir(QStringLiteral("sub.folder"));
    }
    QTemporaryDir Dir;
};

} // namespace

TEST(NewProjectDialog, OutOfRangePositionsGiveTheDefaultsAndEveryKnownMachineIsOffered) {
    TOFormNewProj form;
    ASSERT_EQ(form.cmpMachineNr->count(), 13);
    EXPECT_EQ(form.cmpMachineNr->itemText(8), QStringLiteral("729"));
    EXPECT_EQ(form.cmpGaugeNr->itemText(0), QStringLiteral("2"));
    EXPECT_EQ(form.cmpGaugeNr->itemText(13), QStringLiteral("15"));
    struct Case {
        int Machine, Gauge, WantMachine, WantGauge;
    } cases[] = {{-1, -1, 740, 7}, {13, 14, 740, 7}, {0, 0, 706, 2}, {8, 13, 729, 15}, {12, 3, 748, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Machine);
        form.SetMachineIndex(c.Machine);
        form.SetGaugeIndex(c.Gauge);
        EXPECT_EQ(form.GetMachine(), c.WantMachine);
        EXPECT_EQ(form.GetGauge(), c.WantGauge);
    }
}

TEST(NewProjectDialog, AnEditTakesBackItsLastValidTextAndAnUnreadableSizeGives100) {
    kdstest::MScriptedMessages messages;
    TOFormNewProj form;
    ModalScript script([](MModalForm& F) {
        auto& f = static_cast<TOFormNewProj&>(F);
        f.MEditWidth->setText(QStringLiteral("320"));
        // Each text stands as typed; OK refuses the last, naming the range, and puts 320 back.
        for (const char* bad : {"0", "abc", "-4", ""}) {
            f.MEditWidth->setText(QLatin1String(bad));
            EXPECT_EQ(f.MEditWidth->text(), QLatin1String(bad));
        }
        f.MBtnOK->click();
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_EQ(f.MEditWidth->text(), QStringLiteral("320"));
        f.MBtnOK->click();
    });
    ASSERT_TRUE(form.Execute());
    ASSERT_EQ(messages.Coded.size(), 1u);
    EXPECT_EQ(messages.Coded[0].SubCode, numbermsg::OutOfRange);
    EXPECT_EQ(messages.Coded[0].Args, QStringLiteral("1;999999"));
    EXPECT_EQ(form.MEditWidth->text(), QStringLiteral("320"));
    EXPECT_EQ(form.GetWidth(), 320);
    EXPECT_EQ(form.GetLength(), 250);
    // Text set around the edit's own check (a value kept in the settings, say) reads as 100.
    form.MEditLength->blockSignals(true);
    form.MEditLength->setText(QStringLiteral("abc"));
    EXPECT_EQ(form.GetLength(), 100);
}

TEST(NewProjectDialog, APictureTooLargeToMakeIsRefusedAndTheDialogStaysOpen) {
    kdstest::MScriptedMessages messages;
    TOFormNewProj form;
    ModalScript script([](MModalForm& F) {
        auto& f = static_cast<TOFormNewProj&>(F);
        f.MEditWidth->setText(QStringLiteral("999999"));
        f.MEditLength->setText(QStringLiteral("999999"));
        f.MBtnOK->click();
    });
    EXPECT_FALSE(form.Execute());
    ASSERT_EQ(messages.Coded.size(), 1u);
    EXPECT_EQ(messages.Coded[0].SubCode, 3404);
}

TEST(MachineFileDialog, ListsTheMachineFilesOfTheChosenMachineAndGauge) {
    MachineFolder folder;
    TFormOpenProj form;
    form.SetDirectory(folder.Dir.path());
    struct Case {
        const char* Machine;
        const char* Gauge;
        QStringList Want;
    } cases[] = {
        {"All", "All", {"knit_729e7.LST", "KNIT_740E12.lst", "knit_740e7.LST", "p_740e7.LST", "p_740e8.LST"}},
        {"740", "7", {"knit_740e7.LST", "p_740e7.LST"}},
        {"729", "All", {"knit_729e7.LST"}},
        {"All", "12", {"KNIT_740E12.lst"}},
        {"706", "All", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Machine) + "/" + c.Gauge);
        form.cmpMachineNr->setCurrentText(QLatin1String(c.Machine));
        form.cmpGaugeNr->setCurrentText(QLatin1String(c.Gauge));
        EXPECT_EQ(Listed(form), c.Want);
    }
    // The folder tree ends in the folder's subfolders, a dot in a folder name included.
    const auto sub = form.DirectoryListBox1->findItems(QStringLiteral("sub.folder"), Qt::MatchEndsWith);
    EXPECT_EQ(sub.size(), 1);
    EXPECT_THROW(form.SetDirectory(folder.Dir.filePath(QStringLiteral("knit.LST"))), EFOpenError);
}

// Files and folders whose names hold Arabic letters are listed as the names are written, each name's
// letters read off where Qt's layout draws them in the list; the items keep the names as stored, so
// that OK opens the file chosen.
TEST(MachineFileDialog, NamesWithArabicLettersAreListedAsWrittenAndOpenAsStored) {
    using kdstest::Mirrored;
    const QString designs = QStringLiteral("تصاميم"), fresh = QStringLiteral("جديد"),
                  design = QStringLiteral("تصميم");
    QTemporaryDir dir;
    const QDir folder(dir.filePath(designs));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(fresh)));
    struct Case {
        QString Name;
        QString Shown;
    };
    const Case cases[] = {
        {QStringLiteral("my design ") + design + QStringLiteral("_2_740e7.LST"),
         QStringLiteral("mydesign") + Mirrored(design) + QStringLiteral("_2_740e7.LST")},
        {QStringLiteral("my design ") + design + QStringLiteral("_740e7.LST"),
         QStringLiteral("mydesign") + Mirrored(design) + QStringLiteral("_740e7.LST")},
        {design + QStringLiteral("_740e7.LST"), Mirrored(design) + QStringLiteral("_740e7.LST")},
    };
    for (const Case& c : cases)
        kdstest::WriteFile(folder.filePath(c.Name), "x");
    TFormOpenProj form;
    form.SetDirectory(folder.path());
    // The text an item of a list is drawn with, and where its letters stand.
    auto shown = [](QListWidget* List, QListWidgetItem* Item) {
        auto* delegate = qobject_cast<QStyledItemDelegate*>(List->itemDelegate());
        const QString text =
            delegate ? delegate->displayText(Item->data(Qt::DisplayRole), QLocale()) : Item->text();
        return kdstest::VisualOrder(text, List->layoutDirection(), List->font());
    };
    ASSERT_EQ(form.FileListBox1->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QListWidgetItem* item = form.FileListBox1->item(i);
        const Case& c = cases[i];
        EXPECT_EQ(item->text(), c.Name);
        EXPECT_EQ(shown(form.FileListBox1, item).toStdString(), c.Shown.toStdString())
            << c.Name.toStdString();
    }
    for (const QString& name : {designs, fresh}) {
        const auto found = form.DirectoryListBox1->findItems(name, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        EXPECT_EQ(shown(form.DirectoryListBox1, found[0]), Mirrored(name));
    }
    form.FileListBox1->setCurrentRow(2);
    ModalScript script([](MModalForm& F) { static_cast<TFormOpenProj&>(F).BtnOK->click(); });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(form.FileName, folder.filePath(cases[2].Name));
}

TEST(MachineFileDialog, OkNeedsASelectionAndADoubleClickActsAsOk) {
    MachineFolder folder;
    TFormOpenProj form;
    form.SetDirectory(folder.Dir.path());
    {
        ModalScript script([](MModalForm& F) { static_cast<TFormOpenProj&>(F).BtnOK->click(); });
        EXPECT_FALSE(form.Execute());
        EXPECT_TRUE(form.FileName.isEmpty());
    }
    {
        ModalScript script([](MModalForm& F) {
            auto& f = static_cast<TFormOpenProj&>(F);
            f.BtnOK->click();
            // Still open after OK without a selection: the choice is made afterwards.
            EXPECT_TRUE(f.IsModal());
            f.FileListBox1->setCurrentRow(2);
            emit f.FileListBox1->itemDoubleClicked(f.FileListBox1->currentItem());
        });
        ASSERT_TRUE(form.Execute());
        EXPECT_EQ(form.FileName, QDir(folder.Dir.path()).filePath(QStringLiteral("knit_740e7.LST")));
    }
    ModalScript script([](MModalForm& F) {
        auto& f = static_cast<TFormOpenProj&>(F);
        f.FileListBox1->setCurrentRow(0);
        f.btnCancel->click();
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_TRUE(form.FileName.isEmpty());
}

TEST(MachineFileDialog, OpenProjectStartsInTheLastFolderAndRemembersTheChosenOne) {
    MachineFolder folder;
    apptest::StationFixture fx("[JXW777]\nopenProjectPath=" + folder.Dir.path().toUtf8() + "\n");
    QString shownIn;
    ModalScript script([&shownIn](MModalForm& F) {
        auto& f = static_cast<TFormOpenProj&>(F);
        shownIn = f.Directory();
        f.FileListBox1->setCurrentRow(0);
        f.BtnOK->click();
    });
    MBusProject* p = fx.Main().FileOpenProjectClick();
    EXPECT_EQ(shownIn, QDir::cleanPath(folder.Dir.path()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<apptest::FakeProject*>(p)->Opened,
              QDir(folder.Dir.path()).filePath(QStringLiteral("knit_729e7.LST")));
    EXPECT_EQ(fx.Main().Settings().OpenProjectPath, QDir(folder.Dir.path()).absolutePath());
}

// Open Project lists a folder only once the saves a crash cut there are made whole: a Save As cut
// after its record (nothing in place yet) is listed finished, with no hidden file left, and the
// designer is told once the dialog has closed.
TEST(MachineFileDialog, OpenProjectListsACutSaveAsFinished) {
    MachineFolder folder;
    const QString base = folder.Dir.filePath(QStringLiteral("new_729e7"));
    std::vector<MFileWrite> set;
    for (const char* ext : {".LST", ".BMP", ".JXW"})
        set.push_back({base + QLatin1String(ext), QByteArray("new ") + ext});
    EXPECT_TRUE(kdstest::CutAtRecord([&] { WriteFileSet(set); }));
    (void)TakeRepairedSets();
    apptest::StationFixture fx("[JXW777]\nopenProjectPath=" + folder.Dir.path().toUtf8() + "\n");
    QStringList listed, hidden;
    std::size_t toldWhileShown = 0;
    ModalScript script([&](MModalForm& F) {
        listed = Listed(static_cast<TFormOpenProj&>(F));
        hidden = kdstest::HiddenFiles(folder.Dir.path());
        toldWhileShown = fx.Messages.Coded.size();
        F.SetModalResult(mrCancel);
    });
    EXPECT_EQ(fx.Main().FileOpenProjectClick(), nullptr);
    EXPECT_TRUE(listed.contains(QStringLiteral("new_729e7.LST"))) << listed.join(' ').toStdString();
    EXPECT_EQ(hidden, QStringList());
    EXPECT_EQ(toldWhileShown, 0u);
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, prjmsg::SetsFinished);
    EXPECT_EQ(fx.Messages.Coded[0].Args, base);
}

// New Project and Open Project stand over the middle of the main window that asked, wherever it is on
// the screen, instead of at the screen's corner.
TEST(ProjectDialogs, NewAndOpenProjectStandOverTheMiddleOfTheMainWindow) {
    prjtest::ProjectFixture fx;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TFormMain& main = fx.Main();
    main.showNormal();
    main.setGeometry(area.x() + 160, area.y() + 120, 720, 520);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const auto shownAt = [&](const std::function<void()>& Ask) {
        QRect at;
        ModalScript script([&at](MModalForm& F) {
            at = F.frameGeometry();
            F.SetModalResult(mrCancel);
        });
        Ask();
        return at;
    };
    const std::pair<const char*, std::function<void()>> asks[] = {
        {"New Project", [&] { EXPECT_EQ(main.FileNewProjectClick(), nullptr); }},
        {"Open Project", [&] { EXPECT_EQ(main.FileOpenProjectClick(), nullptr); }},
    };
    for (const auto& [name, ask] : asks) {
        SCOPED_TRACE(name);
        const QRect at = shownAt(ask);
        ASSERT_TRUE(at.isValid());
        const QPoint off = at.center() - main.frameGeometry().center();
        EXPECT_LE(off.manhattanLength(), 1) << at.x() << "," << at.y();
    }
}
