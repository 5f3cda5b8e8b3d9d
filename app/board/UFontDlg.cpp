/*
 * Builds the text tool's font dialog and keeps its preview in step with it. Each change to the
 * font name, the styles, the size or the text runs UpdatePreview. UpdatePreview rebuilds Font from
 * the current controls and shows the text's first line in it. FNameIndex drops name signals that
 * repeat the current row, and showEvent resets it on every showing. Around a language switch, the
 * selected style rows are saved before the items change and selected again afterwards.
 */
#include "app/board/UFontDlg.h"

#include "editors/FormParts.h"
#include "ui/LanguagePack.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/edit_m.h"
#include "ui/label_m.h"
#include "ui/listbox_m.h"
#include "ui/memo_m.h"
#include "ui/panel_m.h"
#include "ui/subItems.h"

#include <QFontDatabase>

namespace {

// The rows of the style list, in this order in both languages.
enum TStyleRow { StyleBold, StyleItalic, StyleUnderline, StyleStrikeOut };
// Parallel arrays indexed by TStyleRow: both must keep the enum's order and its four entries,
// since the constructor loop and UpdatePreview read them by row number.
const char* const StyleEnglish[] = {"Bold", "Italic", "UnderLine", "Strikeout"};
const char* const StyleArabic[] = {"عريض", "مائل", "تسطير", "يتوسطه خط"};

} // namespace

TFormFontDlg::TFormFontDlg(QWidget* Parent) : TPictureDialog(Parent) {
    PrepareForm(*this, 420, 334, QStringLiteral("اختيار النص"), QStringLiteral("Text selection"));
    // A text dialog: it opens where the designer chooses the font, not in its size field.
    SetStartAtFirstField(false);
    setObjectName(QStringLiteral("FormFontDlg"));

    MakeLabel(this, this, QRect(10, 8, 180, 16), "اسم الخط", "Font Name");
    MListBoxName = new MListBox(this, this);
    MListBoxName->setObjectName(QStringLiteral("MListBoxName"));
    MListBoxName->SetBounds(10, 26, 180, 110);
    MListBoxName->SetArabic(false);
    // The names are the system's, the same in both languages: the list keeps them on a switch.
    MListBoxName->M_Items()->Enable = false;
    // With no families, no row is selected and UpdatePreview leaves QFont's default family.
    MListBoxName->SetItemList(QFontDatabase::families());
    if (MListBoxName->count() > 0)
        MListBoxName->setCurrentRow(0);

    MakeLabel(this, this, QRect(200, 8, 100, 16), "نمط الخط", "Font Style");
    MListBoxStyle = new MListBox(this, this);
    MListBoxStyle->setObjectName(QStringLiteral("MListBoxStyle"));
    MListBoxStyle->SetBounds(200, 26, 100, 70);
    MListBoxStyle->SetArabic(false);
    MListBoxStyle->setSelectionMode(QAbstractItemView::MultiSelection);
    QStringList arabic, english;
    for (int i = 0; i < 4; ++i) {
        arabic << QString::fromUtf8(StyleArabic[i]);
        english << QString::fromUtf8(StyleEnglish[i]);
    }
    // The item list holds the Arabic texts, then ItemsSeparator, then the English texts. The
    // visible rows start as the English texts, matching SetArabic(false).
    MListBoxStyle->M_Items()->SetItems(arabic + QStringList{ItemsSeparator} + english);
    MListBoxStyle->SetItemList(english);

    MakeLabel(this, this, QRect(310, 8, 100, 16), "حجم الخط", "Font Size");
    MEditSize = new MEdit(this, this);
    MEditSize->setObjectName(QStringLiteral("MEditSize"));
    MEditSize->SetBounds(310, 26, 60, 21);
    MEditSize->SetArabic(false);
    // The text is set before HoldWholeNumber runs. Because "10" lies within MinSize..MaxSize, it
    // becomes the held and last valid number. An out-of-range text would start the edit at MinSize
    // instead.
    MEditSize->setText(QStringLiteral("10"));

    MPanelPreview = new MPanel(this, this);
    MPanelPreview->setObjectName(QStringLiteral("MPanelPreview"));
    MPanelPreview->SetBounds(10, 144, 400, 62);
    MPanelPreview->SetBevelOuter(bvLowered);
    MPanelPreview->M_Caption()->Enable = false;
    MPanelPreview->SetOwnerCaption(QString());
    MLabelPreview = new MLabel(MPanelPreview, MPanelPreview);
    MLabelPreview->setObjectName(QStringLiteral("MLabelPreview"));
    MLabelPreview->SetBounds(4, 4, 392, 54);
    MLabelPreview->SetArabic(false);
    MLabelPreview->SetAlignment(taCenter);
    // The preview keeps the chosen font and the text's first line whatever the language.
    MLabelPreview->M_Font = false;
    MLabelPreview->M_Caption()->Enable = false;

    MakeLabel(this, this, QRect(10, 212, 400, 16), "اكتب النص هنا.", "Write text here.");
    MMemoText = new MMemo(this, this);
    MMemoText->setObjectName(QStringLiteral("MMemoText"));
    MMemoText->SetBounds(10, 230, 400, 62);
    MMemoText->SetArabic(false);
    MMemoText->SetAlignment(taLeftJustify);

    MChkBxFit = MakeCheck(this, this, QRect(10, 302, 200, 20), "ملاءمة داخل التحديد", "Fit into selection");
    MChkBxFit->setObjectName(QStringLiteral("MChkBxFit"));
    MBtnOK = OkButton(QRect(250, 300, 75, 25));
    MBtnCancel = CancelButton(QRect(335, 300, 75, 25));
    FinishLayout();

    connect(MListBoxName, &QListWidget::currentRowChanged, this, Guarded([this] { NameChanged(); }));
    connect(MListBoxStyle, &QListWidget::itemSelectionChanged, this, Guarded([this] { UpdatePreview(); }));
    // The size is held as a whole number of points: each one typed updates the preview.
    HoldWholeNumber(MEditSize, MinSize, MaxSize, Guarded([this](int) { UpdatePreview(); }));
    connect(MMemoText, &QPlainTextEdit::textChanged, this, Guarded([this] { UpdatePreview(); }));
    // Called once by hand because setCurrentRow(0) ran before the connections existed. Without it,
    // the preview would stay empty until the first change.
    UpdatePreview();
}

QStringList TFormFontDlg::GetLines() const {
    QString text = MMemoText->toPlainText();
    if (text.isEmpty())
        return {};
    // Only one final line break is dropped. "a\nb\n" gives ["a", "b"], while a text of just "\n"
    // becomes "" and splits into one empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

bool TFormFontDlg::GetFit() const {
    return MChkBxFit->isChecked();
}

void TFormFontDlg::UpdatePreview() {
    QFont f;
    if (QListWidgetItem* name = MListBoxName->currentItem())
        f.setFamily(name->text());
    // A row missing from the list counts as not selected, so a shorter list never dereferences
    // null.
    const auto selected = [this](int Row) {
        const QListWidgetItem* item = MListBoxStyle->item(Row);
        return item && item->isSelected();
    };
    f.setBold(selected(StyleBold));
    f.setItalic(selected(StyleItalic));
    f.setUnderline(selected(StyleUnderline));
    f.setStrikeOut(selected(StyleStrikeOut));
    // The last whole number of points the size edit held (10 at creation).
    f.setPointSize(LastValidSize().toInt());
    f.setStyleStrategy(QFont::NoAntialias);
    // Font is kept for the caller after the dialog closes. The label gets the same font so the
    // preview matches what will be placed.
    Font = f;
    MLabelPreview->setFont(Font);
    const QStringList lines = GetLines();
    MLabelPreview->setText(lines.isEmpty() ? QString() : lines.first());
}

QString TFormFontDlg::LastValidSize() const {
    return LastValidText(MEditSize);
}

void TFormFontDlg::NameChanged() {
    // Only a selection that really moved.
    const int row = MListBoxName->currentRow();
    // FNameIndex starts at 0, the row selected at creation, so re-selecting the shown font does no
    // work.
    if (row == FNameIndex)
        return;
    FNameIndex = row;
    UpdatePreview();
}

void TFormFontDlg::showEvent(QShowEvent* Event) {
    TPictureDialog::showEvent(Event);
    // Each showing takes the row as it is now and redraws, so the reopened dialog previews the
    // current choices.
    FNameIndex = MListBoxName->currentRow();
    UpdatePreview();
}

void TFormFontDlg::DOBeforeLanguageChange(int aNewLanguage) {
    TPictureDialog::DOBeforeLanguageChange(aNewLanguage);
    if (!IsLoaded())
        return;
    // The style list takes the other language's items: the selected rows stay selected.
    FStyleRows.clear();
    // Rows are kept by index rather than text: the texts change with the language, but their order
    // is the same in both.
    for (int i = 0; i < MListBoxStyle->count(); ++i)
        if (MListBoxStyle->item(i)->isSelected())
            FStyleRows.push_back(i);
}

void TFormFontDlg::DOAfterLanguageChange(int aNewLanguage) {
    TPictureDialog::DOAfterLanguageChange(aNewLanguage);
    if (!IsLoaded())
        return;
    // The text starts at the reading side of the language.
    MMemoText->SetAlignment(aNewLanguage == LanguageArabic ? taRightJustify : taLeftJustify);
    // item() guards indices past the list's end. Each setSelected emits itemSelectionChanged,
    // which refreshes the preview.
    for (int i : FStyleRows)
        if (QListWidgetItem* item = MListBoxStyle->item(i))
            item->setSelected(true);
}
