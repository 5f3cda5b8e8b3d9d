/*
 * Browses folders for machine files: FDirectory and FMask are the state that ReadFolders turns
 * into the folder tree and ReadFiles into the file list. ReadFiles lists the folder's files that
 * match the mask, then FilterMachineFiles drops those whose name ending gives a machine or gauge
 * the two lists exclude. Both lists are read again on showing, on each activation, after a folder
 * or drive is chosen, and the files also after each filter change. OK or a double-click puts the
 * selected file's full path in FileName and accepts. RepairProjectFolder runs only once the
 * constructor has set FRepairs.
 */
#include "app/project/UOpenProj.h"

#include "app/files/UProjectFiles.h"
#include "app/project/UNewProj.h"
#include "model/Ucommon.h"
#include "model/UprojInfo.h"
#include "platform/Errors.h"
#include "ui/FileUtil.h"
#include "ui/UApplication.h"
#include "ui/UmessageCatalog.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// First item of both filter lists; the filters compare the current text against it.
const QString All = QStringLiteral("All");
// Tree items keep their full path under this role, as their text holds only indent and name.
constexpr int FolderRole = Qt::UserRole;

QLabel* PlainLabel(QWidget* Parent, QRect Bounds, const QString& Text) {
    auto* l = new QLabel(Text, Parent);
    l->setGeometry(Bounds);
    return l;
}

// Draws each item of a list of names as the station shows a name (IsolatedName), after the blanks that
// indent it. The items keep the names themselves, which OK and the filters read.
class TNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // "    Docs" counts 4 leading blanks, passes "Docs" to IsolatedName and puts the 4 blanks back
    // in front.
    QString displayText(const QVariant& Value, const QLocale& Locale) const override {
        const QString text = QStyledItemDelegate::displayText(Value, Locale);
        qsizetype indent = 0;
        while (indent < text.size() && text[indent] == QLatin1Char(' '))
            ++indent;
        return text.left(indent) + IsolatedName(text.mid(indent));
    }
};

QComboBox* PlainList(QWidget* Parent, const char* Name, QRect Bounds, const QStringList& Items) {
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    c->setGeometry(Bounds);
    c->addItems(Items);
    return c;
}

} // namespace

TFormOpenProj::TFormOpenProj(QWidget* Parent) : TPictureDialog(Parent) {
    resize(470, 330);
    setObjectName(QStringLiteral("FormOpenProj"));
    M_Caption().SetCaptions({QStringLiteral("Open Project"), QStringLiteral("Open Project")});
    SetCaption(QStringLiteral("Open Project"));

    PlainLabel(this, QRect(12, 8, 200, 16), QStringLiteral("Folders"));
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(12, 26, 210, 200);
    DirectoryListBox1->setItemDelegate(new TNameDelegate(DirectoryListBox1));
    PlainLabel(this, QRect(12, 234, 200, 16), QStringLiteral("Drives"));
    DriveComboBox1 = PlainList(this, "DriveComboBox1", QRect(12, 252, 210, 22), {});
    for (const QFileInfo& root : QDir::drives())
        DriveComboBox1->addItem(root.absoluteFilePath());

    PlainLabel(this, QRect(238, 8, 220, 16), QStringLiteral("Machine files"));
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(238, 26, 220, 200);
    FileListBox1->setItemDelegate(new TNameDelegate(FileListBox1));
    // Stacked hidden over the file list; it only carries the mask's description and the mask as
    // item data.
    FilterComboBox1 = PlainList(this, "FilterComboBox1", QRect(238, 26, 220, 22), {});
    FilterComboBox1->hide();

    QStringList machines{All}, gauges{All};
    AppendMachineAndGaugeNumbers(machines, gauges);
    PlainLabel(this, QRect(238, 236, 90, 16), QStringLiteral("Machine Nr"));
    cmpMachineNr = PlainList(this, "cmpMachineNr", QRect(330, 234, 128, 22), machines);
    PlainLabel(this, QRect(238, 264, 90, 16), QStringLiteral("Gauge Nr"));
    cmpGaugeNr = PlainList(this, "cmpGaugeNr", QRect(330, 262, 128, 22), gauges);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(292, 296, 80, 25);
    BtnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(378, 296, 80, 25);
    btnCancel->setAutoDefault(false);

    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    SetDefaultButton(BtnOK);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, Guarded([this] { OkClick(); }));
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            Guarded([this](QListWidgetItem* Item) { FolderActivated(Item); }));
    // Return in the folder tree opens the folder; it does not press OK.
    DirectoryListBox1->installEventFilter(this);
    // A drive that is not a readable folder is ignored: SetDirectory throws before FDirectory
    // changes, so the dialog stays on its folder.
    connect(DriveComboBox1, &QComboBox::activated, this, [this](int Index) {
        try {
            SetDirectory(DriveComboBox1->itemText(Index));
        } catch (const std::exception&) {
        }
    });
    for (QComboBox* c : {cmpMachineNr, cmpGaugeNr})
        connect(c, &QComboBox::currentIndexChanged, this, Guarded([this] { ReadFiles(); }));

    // Leaves FMask as "*.LST".
    SetFileMask(QStringLiteral("Machine files|*.LST"));
    FDirectory = QDir::currentPath();
    ReadFolders();
    ReadFiles();
    FinishLayout();
    // The folder the station started in is no folder the designer chose: it is repaired once shown.
    FRepairs = true;
}

bool TFormOpenProj::Execute() {
    // A cancelled dialog thus leaves FileName empty.
    FileName.clear();
    // The folder listed when the dialog was made was not repaired: it is listed again, repaired.
    ReadFiles();
    return TPictureDialog::Execute();
}

void TFormOpenProj::SetFileMask(const QString& Filter) {
    // "Machine files|*.LST" gives the mask "*.LST" and the description "Machine files"; a filter
    // without a bar serves as both.
    const qsizetype bar = Filter.indexOf(QLatin1Char('|'));
    FMask = bar < 0 ? Filter : Filter.mid(bar + 1);
    FilterComboBox1->clear();
    FilterComboBox1->addItem(bar < 0 ? Filter : Filter.left(bar), FMask);
}

void TFormOpenProj::SetDirectory(const QString& Folder) {
    const QFileInfo info(Folder);
    // Checked before anything changes, so a failing call leaves the folder and both lists as they
    // were.
    if (!info.isDir())
        throw EFOpenError(QStringLiteral("Cannot open folder %1").arg(Folder));
    FDirectory = QDir::cleanPath(info.absoluteFilePath());
    ReadFolders();
    ReadFiles();
}

void TFormOpenProj::ReadFolders() {
    DirectoryListBox1->clear();
    // The chain from the root down to the current folder, then its subfolders one step further in.
    QStringList chain;
    // For "/home/a/b" the chain becomes "/", "/home", "/home/a", "/home/a/b"; cdUp fails at the
    // root and ends the loop.
    for (QDir d(FDirectory);;) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    int depth = 0;
    // Each item is indented two blanks per depth level.
    auto add = [this](const QString& Path, const QString& Text, int Depth) {
        auto* item = new QListWidgetItem(QString(Depth * 2, QLatin1Char(' ')) + Text, DirectoryListBox1);
        item->setData(FolderRole, Path);
        return item;
    };
    for (const QString& path : chain) {
        // A root has an empty file name, so its path is shown instead.
        const QString name = QFileInfo(path).fileName();
        QListWidgetItem* item = add(path, name.isEmpty() ? path : name, depth++);
        if (path == FDirectory)
            DirectoryListBox1->setCurrentItem(item);
    }
    // The subfolders take the depth after the last chain entry, one step further in than the
    // current folder.
    const QDir current(FDirectory);
    for (const QFileInfo& sub :
         current.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(sub.absoluteFilePath(), sub.fileName(), depth);
}

void TFormOpenProj::FolderActivated(QListWidgetItem* Item) {
    if (!Item)
        return;
    try {
        SetDirectory(Item->data(FolderRole).toString());
    } catch (const std::exception&) {
        // A folder that went away meanwhile: the tree is read again as it is now.
        ReadFolders();
        ReadFiles();
    }
}

void TFormOpenProj::ReadFiles() {
    // The selected name is kept so the same file stays selected after the list is rebuilt.
    const QListWidgetItem* selected = FileListBox1->currentItem();
    const QString keep = selected ? selected->text() : QString();
    // The saves of the folder a crash cut are made whole before it is listed, so a finished Save As
    // is listed and a taken-back one is not (what the repair did is told once the dialog has closed).
    // One that cannot be made whole is named when it is opened.
    if (FRepairs)
        (void)RepairProjectFolder(FDirectory);
    FileListBox1->clear();
    const QDir folder(FDirectory);
    // Only files, sorted without regard to case, and only those MatchesMask accepts for FMask.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (MatchesMask(name, FMask))
            FileListBox1->addItem(name);
    FilterMachineFiles();
    // A kept name that the mask or filters no longer list leaves no selection.
    if (!keep.isEmpty()) {
        const auto found = FileListBox1->findItems(keep, Qt::MatchExactly);
        if (!found.isEmpty())
            FileListBox1->setCurrentItem(found.first());
    }
}

bool TFormOpenProj::MachineMatches(int Model) const {
    // With a machine chosen only its exact number matches; with "All" any model of KnownModels
    // does, so other model numbers stay hidden.
    if (cmpMachineNr->currentText() != All)
        return Model == cmpMachineNr->currentText().toInt();
    for (const MModelInfo& m : KnownModels())
        if (m.Model == Model)
            return true;
    return false;
}

bool TFormOpenProj::GaugeMatches(int Gauge) const {
    if (cmpGaugeNr->currentText() != All)
        return Gauge == cmpGaugeNr->currentText().toInt();
    // With "All" only gauges 2 to 15 pass; a file ending in gauge 16 is dropped.
    return Gauge >= FirstGauge && Gauge <= LastGauge;
}

void TFormOpenProj::FilterMachineFiles() {
    // Walks backwards so taking an item out does not shift the ones still to be checked; the taken
    // item is deleted.
    for (int i = FileListBox1->count() - 1; i >= 0; --i) {
        int model = 0, gauge = 0;
        ParseNumberSuffix(FileListBox1->item(i)->text(), model, gauge);
        if (!MachineMatches(model) || !GaugeMatches(gauge))
            delete FileListBox1->takeItem(i);
    }
}

void TFormOpenProj::OkClick() {
    const QListWidgetItem* item = FileListBox1->currentItem();
    // The item must be selected, not just current, so a current row without a selection does
    // nothing.
    if (!item || !item->isSelected())
        return;
    FileName = QDir(FDirectory).filePath(item->text());
    Accept();
}

bool TFormOpenProj::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == DirectoryListBox1 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Return and Enter are consumed here, so in the tree they open the folder and never reach
        // the default OK button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FolderActivated(DirectoryListBox1->currentItem());
            return true;
        }
    }
    return TPictureDialog::eventFilter(Watched, Event);
}

void TFormOpenProj::showEvent(QShowEvent* Event) {
    TPictureDialog::showEvent(Event);
    ReadFolders();
    ReadFiles();
}

void TFormOpenProj::changeEvent(QEvent* Event) {
    TPictureDialog::changeEvent(Event);
    // Each time the dialog becomes active again, both lists are re-read so changes made on disk
    // meanwhile show.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ReadFolders();
        ReadFiles();
    }
}
