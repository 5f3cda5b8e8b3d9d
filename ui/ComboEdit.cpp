/*
 * Builds edit fields with a button at their right end, and the file choosing done through them.
 * The button pictures are drawn once from letter grids and cached. TCustomComboEdit keeps a
 * TEditButton inside its frame, and both mouse clicks and the click key go through EditButtonClick
 * to the overridable ButtonClick. TFileDirEdit adds drops of local files. TFilenameEdit fills a
 * settings record from its text, runs whichever dialog MakeFileDialog supplies, and writes the
 * chosen name back, quoted when needed. Dropped files and dialog selections share FDialog.Files,
 * and setting a single name clears it.
 */
#include "ui/ComboEdit.h"

#include "platform/ColorQt.h"
#include "platform/SysColors.h"
#include "ui/FileUtil.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>

// ---- Artwork

namespace {

// A picture from rows of letters: each letter one colour of the legend.
QImage Art(std::initializer_list<const char*> Rows, std::initializer_list<std::pair<char, TColor>> Legend) {
    const int h = int(Rows.size()), w = int(std::strlen(*Rows.begin()));
    QImage img = NewImage(w, h, clWhite);
    int y = 0;
    for (const char* row : Rows) {
        // The width comes from the first row, and each row stops at its terminator, so a shorter
        // row leaves its tail white and a longer one is cut off. Letters missing from the legend,
        // such as '.', also stay white.
        for (int x = 0; x < w && row[x]; ++x)
            for (const auto& [letter, colour] : Legend)
                if (row[x] == letter)
                    PutPixel(img, x, y, colour);
        ++y;
    }
    return img;
}

} // namespace

// Built on first use and returned as the same object afterwards; SetGlyphKind reads its 14-pixel
// width to size the button.
const QImage& DefaultFileGlyph() {
    // An opening folder in four of the sixteen standard colours on magenta.
    static const QImage glyph = Art(
        {
            "MMMMMMMMMMMMMM",
            "MMKKKKMMMMMMMM",
            "MKYWYWKKKKKMMM",
            "MKWYWYWYWYKMMM",
            "MKYWYWYWYWKMMM",
            "MKWYWKKKKKKKKK",
            "MKYWKOOOOOOOOK",
            "MKWKOOOOOOOOKM",
            "MKYKOOOOOOOKMM",
            "MKKOOOOOOOKMMM",
            "MKKKKKKKKKMMMM",
            "MMMMMMMMMMMMMM",
        },
        {{'M', clFuchsia}, {'K', clBlack}, {'Y', 0x00FFFF}, {'W', clWhite}, {'O', 0x008080}});
    return glyph;
}

// Choosing this picture keeps the button's present width, unlike the other two built-in kinds.
const QImage& EllipsisGlyph() {
    static const QImage glyph = Art(
        {
            "...........",
            ".XX..XX..XX",
            ".XX..XX..XX",
            "...........",
        },
        {{'X', clBlack}});
    return glyph;
}

// Chosen by gkDropDown, which also sets the button to the scroll bar's width.
const QImage& DropDownGlyph() {
    static const QImage glyph = Art(
        {
            "XXXXXXX",
            ".XXXXX.",
            "..XXX..",
            "...X...",
        },
        {{'X', clBlack}});
    return glyph;
}

// ---- TEditButton

TEditButton::TEditButton(TCustomComboEdit* Edit, QWidget* Parent) : TGlyphSpeedButton(Parent), FEdit(Edit) {
    setCursor(Qt::ArrowCursor);
}

// Mouse clicks go through the edit's EditButtonClick, so they meet the same read-only check as the
// click key.
void TEditButton::Click() {
    FEdit->EditButtonClick();
}

void TEditButton::PaintButton(QImage& Canvas) {
    TGlyphSpeedButton::PaintButton(Canvas);
    // Pressed states keep the plain face; the two edge lines are drawn only on a raised button.
    if (State() == bsDown || State() == bsExclusive)
        return;
    // A face line along the left edge, the highlight one pixel further in.
    PolyLine(Canvas, {QPoint(0, 0), QPoint(0, height())}, clBtnFace);
    PolyLine(Canvas, {QPoint(1, 0), QPoint(1, height())}, clBtnHighlight);
}

void TEditButton::mousePressEvent(QMouseEvent* Event) {
    // Pressing the button first focuses the edit, but only for the left button and only when the
    // edit takes tab focus, is enabled and is not focused yet.
    if (Event->button() == Qt::LeftButton && (FEdit->focusPolicy() & Qt::TabFocus) && FEdit->isEnabled() &&
        !FEdit->hasFocus())
        FEdit->setFocus(Qt::MouseFocusReason);
    TGlyphSpeedButton::mousePressEvent(Event);
}

// ---- TCustomComboEdit

TCustomComboEdit::TCustomComboEdit(QWidget* Parent) : QLineEdit(Parent) {
    // Paths read left to right in both languages.
    setLayoutDirection(Qt::LeftToRight);
    // The button sits on its own holder widget; UpdateControls at the end replaces these starting
    // sizes.
    FBtnControl = new QWidget(this);
    FBtnControl->setCursor(Qt::ArrowCursor);
    FBtnControl->resize(21, 17);
    FButton = new TEditButton(this, FBtnControl);
    FButton->resize(21, 17);
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Text, SysQColor(clGrayText));
    setPalette(p);
    const QFontMetrics fm(font());
    const QFontMetrics sys(QApplication::font());
    // With font heights 16 and 14, the minimum is 14 + 4*smBorder + 1; the smaller font wins.
    setMinimumHeight(std::min(fm.height(), sys.height()) + 4 * smBorder + 1);
    resize(121, 21);
    UpdateControls();
}

void TCustomComboEdit::SetButtonWidth(int Value) {
    // A negative width is ignored, and an unchanged one causes no relayout.
    if (Value == FButtonWidth || Value < 0)
        return;
    FButtonWidth = Value;
    UpdateControls();
}

void TCustomComboEdit::SetGlyph(const QImage& Value) {
    FButton->SetGlyph(Value);
    FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int Value) {
    // The built-in single pictures and the default folder force their own frame counts; only
    // custom glyphs take Value.
    if (FGlyphKind == gkDropDown || FGlyphKind == gkEllipsis)
        Value = 1;
    else if (FGlyphKind == gkDefault)
        Value = DefNumGlyphs;
    FButton->SetNumGlyphs(Value);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
    if (Value == FGlyphKind)
        return;
    FGlyphKind = Value;
    switch (Value) {
    case gkDefault:
        // This goes to the button directly, because SetGlyph would mark the kind custom.
        FButton->SetGlyph(DefaultFileGlyph());
        FButton->SetNumGlyphs(DefNumGlyphs);
        // The button never shrinks here: it becomes the wider of the present width and the
        // 14-pixel folder divided by DefNumGlyphs, plus 6.
        SetButtonWidth(std::max(DefaultFileGlyph().width() / DefNumGlyphs + 6, FButtonWidth));
        break;
    case gkDropDown:
        FButton->SetGlyph(DropDownGlyph());
        FButton->SetNumGlyphs(1);
        SetButtonWidth(smVScroll);
        break;
    case gkEllipsis:
        FButton->SetGlyph(EllipsisGlyph());
        FButton->SetNumGlyphs(1);
        break;
    // A custom kind keeps whatever picture the button already has.
    case gkCustom:
        break;
    }
}

void TCustomComboEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    UpdateEditable();
}

void TCustomComboEdit::SetDirectInput(bool Value) {
    FDirectInput = Value;
    UpdateEditable();
}

void TCustomComboEdit::UpdateEditable() {
    // Typing is blocked by either flag, but only FReadOnly also blocks the button (see
    // EditButtonClick).
    setReadOnly(FReadOnly || !FDirectInput);
}

void TCustomComboEdit::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    setAlignment(AbsoluteAlignment(Value) | Qt::AlignVCenter);
}

void TCustomComboEdit::UpdateControls() {
    // The text area stops short of the button; the button sits inside the frame at the right end.
    const int bw = FButtonWidth;
    // Example: an edit 121 by 21 with width 21 places the holder at x 98, y 2, sized 21 by 17, and
    // leaves a right text margin of 23. A width below 2 hides the button and removes the margin.
    FBtnControl->setVisible(bw >= 2);
    FBtnControl->setGeometry(width() - bw - 2, 2, bw, std::max(height() - 4, 0));
    FButton->setGeometry(0, 0, bw, FBtnControl->height());
    setTextMargins(0, 0, bw >= 2 ? bw + 2 : 0, 0);
}

void TCustomComboEdit::resizeEvent(QResizeEvent* Event) {
    // The button's place is computed from the edit's size, so it must follow every resize.
    QLineEdit::resizeEvent(Event);
    UpdateControls();
}

void TCustomComboEdit::changeEvent(QEvent* Event) {
    QLineEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        UpdateControls();
}

void TCustomComboEdit::EditButtonClick() {
    // A read-only edit ignores its button unless AlwaysEnable is set.
    if (FReadOnly && !AlwaysEnable)
        return;
    ButtonClick();
}

void TCustomComboEdit::ButtonClick() {
    // TFilenameEdit overrides this and calls it first, so OnButtonClick runs before its dialog.
    if (OnButtonClick)
        OnButtonClick(this);
}

void TCustomComboEdit::keyPressEvent(QKeyEvent* Event) {
    QLineEdit::keyPressEvent(Event);
    // The line edit handles the key first. The click then fires only while the button is shown,
    // which needs a width of at least 2.
    if (QKeySequence(Event->keyCombination()) == ClickKey && FButtonWidth > 0 && FBtnControl->isVisible()) {
        EditButtonClick();
        Event->accept();
    }
}

void TCustomComboEdit::focusInEvent(QFocusEvent* Event) {
    QLineEdit::focusInEvent(Event);
    // Skipped while a mouse button is down, so a click that places the caret is not turned into a
    // full selection.
    if (AutoSelect && FDirectInput && QApplication::mouseButtons() == Qt::NoButton)
        selectAll();
}

// ---- The file dialog

QStringList ConvertFileFilter(const QString& Filter) {
    // Reads "description|patterns" pairs. For example, "Text|*.txt;*.*" becomes "Text
    // (*.[tT][xX][tT] *)": each letter matches both cases, and "*.*" becomes "*".
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // A trailing description with no patterns after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            QString glob;
            for (QChar c : p)
                glob += c.isLetter() && c.toUpper() != c.toLower()
                            ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper())
                            : QString(c);
            patterns << glob;
        }
        // A pair whose patterns are all empty gives no filter; with none left, a single match-all
        // filter is offered.
        if (!patterns.isEmpty())
            result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                          QLatin1Char(')');
    }
    if (result.isEmpty())
        result << QStringLiteral("* (*)");
    return result;
}

namespace {

class TQtFileDialog : public MFileDialog {
public:
    bool Execute(TDialogKind Kind, TFileDialogSettings& S, QWidget* Parent) override {
        QFileDialog d(Parent, S.Title, S.InitialDir);
        d.setOption(QFileDialog::DontUseNativeDialog);
        // Hides the bracketed globs from the user; the filters list only holds them for matching.
        d.setOption(QFileDialog::HideNameFilterDetails);
        const bool save = Kind == dkSave || Kind == dkSavePicture;
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save                               ? QFileDialog::AnyFile
                      : (S.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
        if (save && !(S.Options & ofOverwritePrompt))
            d.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = ConvertFileFilter(S.Filter);
        d.setNameFilters(filters);
        // FilterIndex counts from 1; an index out of range leaves the dialog's own first choice.
        if (S.FilterIndex >= 1 && S.FilterIndex <= filters.size())
            d.selectNameFilter(filters[S.FilterIndex - 1]);
        if (!S.DefaultExt.isEmpty())
            d.setDefaultSuffix(S.DefaultExt);
        if (!S.HistoryList.isEmpty())
            d.setHistory(S.HistoryList);
        if (!S.FileName.isEmpty())
            d.selectFile(S.FileName);
        // A cancel leaves S untouched.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return false;
        S.Files = d.selectedFiles();
        S.FileName = S.Files.first();
        // A filter not found in the list gives 0.
        S.FilterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
        return true;
    }
};

// The program an edit's text names. A text that names a file, or that was typed without quotes, is
// the path itself, blanks and all: the programs are started by their paths alone. A text that starts
// with a double quote reads as a command line, and its quoted first word is the program.
QString ProgramPart(const QString& Text) {
    // A text naming an existing file is returned untrimmed; any other unquoted text comes back
    // trimmed.
    if (Text.isEmpty() || QFileInfo(Text).isFile())
        return Text;
    const QString t = Text.trimmed();
    if (!t.startsWith(QLatin1Char('"')))
        return t;
    QString program, params;
    SplitCommandLine(t, program, params);
    return program;
}

QString Quoted(const QString& Name) {
    // Only names with a blank and no opening quote are wrapped, so "my file.txt" gets quotes.
    // ProgramPart then reads it back through the quoted-command path.
    return Name.contains(QLatin1Char(' ')) && !Name.startsWith(QLatin1Char('"'))
               ? QLatin1Char('"') + Name + QLatin1Char('"')
               : Name;
}

} // namespace

std::unique_ptr<MFileDialog> MakeFileDialog() {
    // A factory registered with the application takes precedence over the built-in Qt dialog.
    if (const auto& fileDialogs = TApplication::Services().FileDialogs)
        return fileDialogs();
    return std::make_unique<TQtFileDialog>();
}

// ---- TFileDirEdit

TFileDirEdit::TFileDirEdit(QWidget* Parent) : TCustomComboEdit(Parent) {
    // The edit starts with the folder picture and the button width that picture needs.
    SetGlyphKind(gkDefault);
}

void TFileDirEdit::SetAcceptFiles(bool Value) {
    FAcceptFiles = Value;
}

void TFileDirEdit::SetMultipleFiles(bool Value) {
    FMultipleFiles = Value;
    // Turning multiple files off drops any files collected so far.
    if (!Value)
        CollectDroppedFiles({});
}

namespace {
// The local files of a drop; empty when anything else is in it.
QStringList LocalFiles(const QMimeData* Mime) {
    QStringList files;
    if (!Mime || !Mime->hasUrls())
        return files;
    for (const QUrl& u : Mime->urls()) {
        // A single non-local link empties the whole result, so mixed drops are refused.
        if (!u.isLocalFile())
            return {};
        files << u.toLocalFile();
    }
    return files;
}

// Answers a drag that carries links: taken when files are welcome and every link is a local file,
// refused otherwise. False for any other drag, which the line edit answers as text.
bool AnswerLinkDrag(QDragMoveEvent* Event, bool AcceptFiles) {
    if (!Event->mimeData()->hasUrls())
        return false;
    // A refused link drag is still answered here, so the line edit never takes the links as text.
    if (AcceptFiles && !LocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
    return true;
}
} // namespace

void TFileDirEdit::dragEnterEvent(QDragEnterEvent* Event) {
    if (!AnswerLinkDrag(Event, FAcceptFiles))
        QLineEdit::dragEnterEvent(Event);
}

void TFileDirEdit::dragMoveEvent(QDragMoveEvent* Event) {
    if (!AnswerLinkDrag(Event, FAcceptFiles))
        QLineEdit::dragMoveEvent(Event);
}

void TFileDirEdit::dropEvent(QDropEvent* Event) {
    if (!Event->mimeData()->hasUrls()) {
        QLineEdit::dropEvent(Event);
        return;
    }
    const QStringList files = LocalFiles(Event->mimeData());
    if (!FAcceptFiles || files.isEmpty()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    // With multiple files, the list replaces FDialog.Files and the text stays as it is; otherwise
    // only the first file goes into the text.
    if (FMultipleFiles)
        CollectDroppedFiles(files);
    else
        TakeDroppedFile(files.first());
    if (OnDropFiles)
        OnDropFiles(this);
}

// ---- TFilenameEdit

TFilenameEdit::TFilenameEdit(QWidget* Parent) : TFileDirEdit(Parent) {}

QString TFilenameEdit::GetFileName() const {
    return ProgramPart(text());
}

void TFilenameEdit::SetFileName(const QString& Value) {
    if (!Value.isEmpty()) {
        // Only the program part is checked, and an empty value passes; the error quotes the whole
        // value.
        if (!IsValidFileName(ProgramPart(Value)))
            throw EComboEditError(QStringLiteral("Invalid file name - %1").arg(Value));
    }
    setText(Quoted(Value));
    // Clears earlier multiple picks so they do not outlive a name set by code.
    FDialog.Files.clear();
}

void TFilenameEdit::SetDialogOptions(unsigned Value) {
    FDialog.Options = Value;
    SetMultipleFiles(Value & ofAllowMultiSelect);
}

void TFilenameEdit::TakeDroppedFile(const QString& Name) {
    setText(Quoted(Name));
    FDialog.Files.clear();
}

void TFilenameEdit::CollectDroppedFiles(const QStringList& Names) {
    FDialog.Files = Names;
}

void TFilenameEdit::ButtonClick() {
    TFileDirEdit::ButtonClick();
    QString name = GetFileName();
    bool action = true;
    // The handler may change the name or cancel the dialog by clearing action.
    if (OnBeforeDialog)
        OnBeforeDialog(this, name, action);
    if (!action)
        return;
    try {
        if (IsValidFileName(name)) {
            const QString folder = FolderPartOf(name);
            // The folder becomes the starting directory only when it exists. A failure while
            // preparing is swallowed below.
            if (!folder.isEmpty() && IsDirectory(folder))
                FDialog.InitialDir = folder;
            const QString part = name.mid(folder.size());
            // A name that is only a folder, or whose last part is not a valid name, opens the
            // dialog with no file name.
            if (part.isEmpty() || !IsValidFileName(part))
                name.clear();
            FDialog.FileName = name;
        }
    } catch (const std::exception&) {
        // The name only prepares the dialog; the click goes on without it.
    }
    std::unique_ptr<MFileDialog> dialog = MakeFileDialog();
    // The dialog writes the chosen files, file name and filter index back into FDialog.
    const bool accepted = dialog->Execute(FDialogKind, FDialog, this);
    if (accepted)
        name = FDialog.FileName;
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    // OnAfterDialog sees whether the dialog was accepted and may veto the result or change the
    // name.
    action = accepted;
    if (OnAfterDialog)
        OnAfterDialog(this, name, action);
    if (action) {
        setText(Quoted(name));
        // The next dialog opens where this one's file was chosen, even when the handler changed
        // the name.
        FDialog.InitialDir = FolderPartOf(FDialog.FileName);
    }
}
