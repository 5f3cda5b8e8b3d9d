/*
 * Builds the main window's five docked toolbars and turns each of their controls into a message on
 * the command bus, sent through the host. The tool buttons come from three tables of ButtonSpec,
 * each row giving the member that keeps the button, its glyph file, its two hint texts and its
 * click handler. The colour column's swatches and pictures reach their handlers through the event
 * filter of Private. The brush, pen and width entries reach them through the shared TDropdownList.
 * Glyphs and pictures are read as BMP files through TImageIO, and FState holds the tool state that
 * ApplyToolsToWindow copies out.
 */
#include "app/frame/UMainTools.h"

#include "app/frame/BusCodes.h"
#include "editors/ColorsPanel_m.h"
#include "imaging/Bitmap.h"
#include "imaging/ImageIO.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "platform/ColorQt.h"
#include "ui/Adapter.h"
#include "ui/DockToolBar_m.h"
#include "ui/Docks.h"
#include "ui/Image_m.h"
#include "ui/MenuItem_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/UApplication.h"
#include "ui/label_m.h"
#include "ui/shape_m.h"

#include <QBitmap>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <exception>

// The catalogue's text for a picture that cannot be read (its name is the argument).
constexpr int PictureUnreadableCode = 11;
constexpr int PictureUnreadableSubCode = 3350;

// The order is the glyph index: 0..6 are the brush entries, 7..9 the pen entries and 10..14 the
// widths, matching BrushGlyphFirst, PenGlyphFirst and WidthGlyphFirst and the rows of MenuEntries.
const std::array<const char*, GlyphCount> GlyphFileNames = {
    "B_bsSolid.bmp",      "B_bsDiagCross.bmp", "B_bsCross.bmp", "B_bsFDiagonal.bmp", "B_bsBDiagonal.bmp",
    "B_bsHorizontal.bmp", "B_bsVertical.bmp",  "B_psSolid.bmp", "B_psDash.bmp",      "B_psDot.bmp",
    "B_width1.bmp",       "B_width2.bmp",      "B_width3.bmp",  "B_width4.bmp",      "B_width5.bmp",
};
// Maps a brush menu entry to the brush style it sends, in the numbering of
// DrawingToolState::BrushStyle: entry 1 (diagonal cross) sends 7, and entry 5 (horizontal) sends
// 2.
const std::array<int, BrushGlyphCount> BrushStyleOfEntry = {0, 7, 6, 4, 5, 2, 3};

// The dialog is modal and lives on the stack; Color is written only when the user accepts, so a
// cancel leaves the caller's colour as it was.
bool ExecuteOColorDialog(QWidget* Parent, TColor& Color) {
    QColorDialog dialog(toQColor(Color), Parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Color = fromQColor(dialog.selectedColor());
    return true;
}

// The same path is used for the load and for the message, so the user sees the full file name that
// failed.
QImage LoadStationPicture(const QString& RelativeName) {
    const QString path = AppFile(RelativeName);
    try {
        TBitmap bitmap;
        TImageIO io;
        io.SetAttachedBitmap(&bitmap);
        io.LoadBMP(path);
        // A load that throws nothing but yields a null image also falls through to the message
        // below.
        QImage image = bitmap.ToQImage();
        if (!image.isNull())
            return image.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
        // Missing, unreadable or not a picture: all are shown alike below, by the file's name.
    }
    // Without a message box the failure is silent, and only the empty image tells the caller.
    if (MessageBox)
        MessageBox->ShowCodeMessage(PictureUnreadableCode, PictureUnreadableSubCode, path, mbOK);
    return QImage();
}

QImage LoadToolbarGlyph(const QString& FileName) {
    // The folder part is joined before AppFile resolves it, so a failed glyph is reported under
    // its full path like any other picture.
    return LoadStationPicture(QStringLiteral("Bitmaps\\Toolbars\\") + FileName);
}

namespace {

// English comes first here, but Pair turns it round.
struct Texts {
    const char* English;
    const char* Arabic;
};

// Index 0 is the Arabic text and 1 the English one; callers pick with Language == LanguageArabic ?
// 0 : 1.
QStringList Pair(const Texts& T) {
    return {QString::fromUtf8(T.Arabic), QString::fromUtf8(T.English)};
}

template <class Control>
void GiveHint(Control* C, int Language, const Texts& T) {
    const QStringList texts = Pair(T);
    C->M_Hint().SetHints(texts);
    // Both texts are stored for later language switches, and the current one is shown at once.
    C->SetHint(texts[Language == LanguageArabic ? 0 : 1]);
    C->SetShowHint(true);
}

// A label's text, the same in every language.
void ShowText(MLabel* Label, const QString& Text) {
    // Giving the same text for both languages keeps a number or "R:" unchanged when the language
    // changes.
    Label->M_Caption()->SetCaptions({Text, Text});
    Label->setText(Text);
}

// A picture whose bottom-left pixel's colour is transparent, as the buttons' glyphs.
QPixmap Transparented(const QImage& Image) {
    QPixmap pixmap = QPixmap::fromImage(Image);
    // On a null image the pixmap stays null and no mask is made; without that check pixel(0, -1)
    // would be read.
    if (!Image.isNull())
        pixmap.setMask(QBitmap::fromImage(Image.createMaskFromColor(Image.pixel(0, Image.height() - 1))));
    return pixmap;
}

// The buttons of the three upper toolbars, in order; a separator follows those marked.
struct ButtonSpec {
    // A pointer to the TMainToolbars member that receives the created button; Click likewise
    // points to the member handler.
    MDockToolBarButton* TMainToolbars::*Field;
    const char* Glyph;
    Texts Hint;
    void (TMainToolbars::*Click)();
    bool SeparatorAfter;
};

// The drawing tool buttons share group index 1, and the View and Tools buttons are given 0.
constexpr int DrawingGroup = 1;

// Rows appear on the toolbar in this order; a separator follows Drop, Filled Round Rect, Fill with
// pattern and Text.
const ButtonSpec DrawingButtons[] = {
    {&TMainToolbars::BtnSelect,
     "T_Select.bmp",
     {"Selection", "تحديد"},
     &TMainToolbars::BtnSelectClick,
     false},
    {&TMainToolbars::BtnDrop,
     "T_Drop.bmp",
     {"Pick Color from draw", "التقاط لون من الرسم"},
     &TMainToolbars::BtnDropClick,
     true},
    {&TMainToolbars::BtnPen, "T_Pen.bmp", {"Free Hand", "رسم حر"}, &TMainToolbars::BtnPenClick, false},
    {&TMainToolbars::BtnLine, "T_Line.bmp", {"Line", "خط"}, &TMainToolbars::BtnLineClick, false},
    {&TMainToolbars::BtnRect, "T_Rect.bmp", {"Rectangle", "مستطيل"}, &TMainToolbars::BtnRectClick, false},
    {&TMainToolbars::BtnFillRect,
     "T_FillRect.bmp",
     {"Filled Rectangle", "مستطيل مملوء"},
     &TMainToolbars::BtnFillRectClick,
     false},
    {&TMainToolbars::BtnSompa, "T_Diamond.bmp", {"Diamond", "معين"}, &TMainToolbars::BtnSompaClick, false},
    {&TMainToolbars::BtnFillSompa,
     "T_FillDiamond.bmp",
     {"Filled Diamond", "معين مملوء"},
     &TMainToolbars::BtnFillSompaClick,
     false},
    {&TMainToolbars::BtnEllipse,
     "T_Ellipse.bmp",
     {"Ellipse", "قطع ناقص"},
     &TMainToolbars::BtnEllipseClick,
     false},
    {&TMainToolbars::BtnFillEllipse,
     "T_FillEllipse.bmp",
     {"Filled Ellipse", "قطع ناقص مملوء"},
     &TMainToolbars::BtnFillEllipseClick,
     false},
    {&TMainToolbars::BtnRoundRect,
     "T_RoundRect.bmp",
     {"Round Rect", "مستطيل مستدير الزوايا"},
     &TMainToolbars::BtnRoundRectClick,
     false},
    {&TMainToolbars::BtnFillRoundRect,
     "T_FillRoundRect.bmp",
     {"Filled Round Rect", "مستطيل مستدير الزوايا مملوء"},
     &TMainToolbars::BtnFillRoundRectClick,
     true},
    {&TMainToolbars::BtnFill,
     "T_Fill.bmp",
     {"Fill with Color", "تعبئة باللون"},
     &TMainToolbars::BtnFillClick,
     false},
    {&TMainToolbars::BtnFilPattern,
     "T_FillPattern.bmp",
     {"Fill with pattern", "تعبئة بالنقشة"},
     &TMainToolbars::BtnFilPatternClick,
     true},
    {&TMainToolbars::BtnEraserClr,
     "T_EraserClr.bmp",
     {"Free Eraser on pen Color Only", "ممحاة حرة للون القلم فقط"},
     &TMainToolbars::BtnEraserClrClick,
     false},
    {&TMainToolbars::BtnEraser,
     "T_Eraser.bmp",
     {"Free Eraser", "ممحاة حرة"},
     &TMainToolbars::BtnEraserClick,
     false},
    {&TMainToolbars::BtnText, "T_Text.bmp", {"Text", "نص"}, &TMainToolbars::BtnTextClick, true},
    {&TMainToolbars::BtnAmp,
     "T_Magnify.bmp",
     {"Magnify with left click, Demagnify with right click", "تكبير بالنقر الأيسر، تصغير بالنقر الأيمن"},
     &TMainToolbars::BtnAmpClick,
     false},
};

// Undo stands first and alone, set off from the selection commands by its separator.
const ButtonSpec ToolsButtons[] = {
    {&TMainToolbars::btnUndo, "T_Undo.bmp", {"Undo", "تراجع"}, &TMainToolbars::btnUndoClick, true},
    {&TMainToolbars::BtnClrExh,
     "T_EraseColor.bmp",
     {"Erase Color From Selection", "مسح اللون من التحديد"},
     &TMainToolbars::BtnClrExhClick,
     false},
    {&TMainToolbars::BtnEraseRect,
     "T_EraseRect.bmp",
     {"Erase Selection", "مسح التحديد"},
     &TMainToolbars::BtnEraseRectClick,
     false},
    {&TMainToolbars::BtnCut, "T_Cut.bmp", {"Cut", "قص"}, &TMainToolbars::BtnCutClick, false},
    {&TMainToolbars::BtnCopy, "T_Copy.bmp", {"Copy", "نسخ"}, &TMainToolbars::BtnCopyClick, false},
    {&TMainToolbars::BtnPaste, "T_Paste.bmp", {"Paste", "لصق"}, &TMainToolbars::BtnPasteClick, false},
    {&TMainToolbars::BtnPasteMuiti,
     "T_PasteMulti.bmp",
     {"Multy paste", "لصق متكرر"},
     &TMainToolbars::BtnPasteMuitiClick,
     true},
    {&TMainToolbars::BtnFlipH,
     "T_FlipH.bmp",
     {"Flip Horizontal", "قلب أفقي"},
     &TMainToolbars::BtnFlipHClick,
     false},
    {&TMainToolbars::BtnFlipV,
     "T_FlipV.bmp",
     {"Flip Vertical", "قلب رأسي"},
     &TMainToolbars::BtnFlipVClick,
     true},
    {&TMainToolbars::BtnRot90,
     "T_Rot90.bmp",
     {"Rotate 90 degres", "تدوير 90 درجة"},
     &TMainToolbars::BtnRot90Click,
     false},
    {&TMainToolbars::BtnRot180,
     "T_Rot180.bmp",
     {"Rotate 180 degres", "تدوير 180 درجة"},
     &TMainToolbars::BtnRot180Click,
     false},
    {&TMainToolbars::BtnRot270,
     "T_Rot270.bmp",
     {"Rotate 270 degres", "تدوير 270 درجة"},
     &TMainToolbars::BtnRot270Click,
     false},
    {&TMainToolbars::BtnRotFree,
     "T_RotFree.bmp",
     {"Free Rotate", "تدوير حر"},
     &TMainToolbars::BtnRotFreeClick,
     true},
    {&TMainToolbars::BtnResize,
     "T_Resize.bmp",
     {"Resize ", "تغيير الحجم"},
     &TMainToolbars::BtnResizeClick,
     false},
};

// None of these three buttons is followed by a separator.
const ButtonSpec ViewButtons[] = {
    {&TMainToolbars::BtnGrid,
     "T_Grid.bmp",
     {"Show- Hide Grid", "إظهار وإخفاء الشبكة"},
     &TMainToolbars::BtnGridClick,
     false},
    {&TMainToolbars::BtnGridClr,
     "T_GridColor.bmp",
     {"Grid Color", "لون الشبكة"},
     &TMainToolbars::BtnGridClrClick,
     false},
    {&TMainToolbars::btnHome,
     "T_Home.bmp",
     {"To home position", "إلى موضع البداية"},
     &TMainToolbars::btnHomeClick,
     false},
};

// The entries of the three drop-down menus, by glyph index.
const Texts MenuEntries[GlyphCount] = {
    {"Solid", "مصمت"},
    {"Diagonal cross", "شبكة مائلة"},
    {"Cross", "شبكة"},
    {"Forward diagonal", "مائل للأمام"},
    {"Backward diagonal", "مائل للخلف"},
    {"Horizontal", "أفقي"},
    {"Vertical", "رأسي"},
    {"Solid", "متصل"},
    {"Dash", "متقطع"},
    {"Dot", "منقط"},
    {"Width 1", "عرض 1"},
    {"Width 2", "عرض 2"},
    {"Width 3", "عرض 3"},
    {"Width 4", "عرض 4"},
    {"Width 5", "عرض 5"},
};

} // namespace

// The pointer on the colour controls: a press on a swatch, a click on the two pictures, a double
// click on the pattern sample.
struct TMainToolbars::Private : QObject {
    explicit Private(TMainToolbars& Owner) : FOwner(Owner) {}
    // Returning true consumes the event, so the watched control never sees it; false lets it pass
    // on as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        TMainToolbars& o = FOwner;
        const QEvent::Type t = Event->type();
        // Anything other than a left-button press, release or double click passes through
        // untouched.
        const bool left = (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                           t == QEvent::MouseButtonDblClick) &&
                          static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
        if (!left)
            return false;
        const bool picture = Watched == o.ImageForeBack || Watched == o.ImageBackToFore;
        if (t == QEvent::MouseButtonPress && Watched == o.ShapeForeClr)
            o.ShapeForeClrMouseDown();
        else if (t == QEvent::MouseButtonPress && Watched == o.ShapeBackClr)
            o.ShapeBackClrMouseDown();
        else if (t == QEvent::MouseButtonPress && picture)
            ; // taken, so that the release that makes the click comes here too
        else if (t == QEvent::MouseButtonRelease && picture) {
            // The click fires only when the release lands inside the picture, so pressing and
            // dragging off it cancels the click.
            if (static_cast<QWidget*>(Watched)->rect().contains(
                    static_cast<QMouseEvent*>(Event)->position().toPoint()))
                Watched == o.ImageForeBack ? o.ImageForeBackClick() : o.ImageBackToForeClick();
        } else if (t == QEvent::MouseButtonDblClick && Watched == o.MImagePattern)
            o.MImagePatternDblClick();
        else
            return false;
        // Each branch above that acts on the event ends here and consumes it.
        return true;
    }
    // Private is owned by FOwner through P, so this reference lives exactly as long as it is
    // needed.
    TMainToolbars& FOwner;
    // The colour Grid Color offers first: the drawings' own light grey until another is chosen.
    TColor GridColor = 0xD3D3D3;
};

// Steps run in order: the state gets its defaults before LoadColorsFromDef reads it, and P exists
// before it is installed as an event filter. FPatternBitmap starts empty.
TMainToolbars::TMainToolbars(MForm* Frame, MMainToolsHost& Host, TDockArea* DockUp, TDockArea* DockRight)
    : FFrame(Frame), FHost(Host), FPatternBitmap(std::make_unique<TBitmap>()),
      P(std::make_unique<Private>(*this)) {
    SetDefaultTools();
    // Any language other than Arabic is treated as English.
    const int language =
        Frame->LanguageDetail().LanguageID() == LanguageArabic ? LanguageArabic : LanguageEnglish;

    auto toolbar = [&](const Texts& Caption) {
        auto* bar = new MDockToolBar(Frame);
        bar->M_Caption().SetCaptions(Pair(Caption));
        // The same 0/1 choice as GiveHint, so the caption and the hints of a toolbar agree.
        bar->SetCaption(Pair(Caption)[language == LanguageArabic ? 0 : 1]);
        bar->SetArabic(language == LanguageArabic);
        return bar;
    };
    auto button = [&](MDockToolBar* Bar, const char* Glyph, const Texts& Hint) {
        auto* b = new MDockToolBarButton(Frame, Bar);
        // The brush, pen and width buttons pass no glyph here; InitiateBrushToolbar gives them
        // theirs.
        if (Glyph)
            b->SetGlyph(LoadToolbarGlyph(QString::fromLatin1(Glyph)));
        GiveHint(b, language, Hint);
        return b;
    };
    auto buttons = [&](MDockToolBar* Bar, const auto& Specs, int Group) {
        for (const ButtonSpec& s : Specs) {
            MDockToolBarButton* b = button(Bar, s.Glyph, s.Hint);
            b->SetGroupIndex(Group);
            // Stores the new button in the member named by the table, so fields such as BtnSelect
            // are set only once this loop has run.
            this->*s.Field = b;
            // The handler pointer is captured by value, so each button keeps its own handler after
            // the loop moves on.
            b->OnClick = Guarded([this, click = s.Click](QObject*) { (this->*click)(); });
            if (s.SeparatorAfter)
                new TDockToolbarSep(Bar);
        }
    };

    MToolBarDrawing = toolbar({"Drawing Window", "نافذة الرسم"});
    buttons(MToolBarDrawing, DrawingButtons, DrawingGroup);
    // Pressed to match the default state, whose family 1 is lines and free hand.
    BtnPen->SetDown(true);

    MToolBarView = toolbar({"View Window", "نافذة العرض"});
    buttons(MToolBarView, ViewButtons, 0);

    MToolBarTools = toolbar({"Tools Window", "نافذة الأدوات"});
    buttons(MToolBarTools, ToolsButtons, 0);
    // Undo stays off until the drawings' notifications enable it through SetUndoEnabled.
    btnUndo->setEnabled(false);

    // The Colours toolbar: the pattern sample, the pen colour's read-out, the two swatches and the
    // two pictures between them, in one column.
    MToolBarColors = toolbar({"Colors Window", "نافذة الألوان"});
    auto* column = new QWidget(MToolBarColors);
    // A fixed 86 by 315 column; the controls below are placed at absolute positions within it.
    column->resize(86, 315);
    MImagePattern = new MImage(Frame, column);
    MImagePattern->setGeometry(5, 2, 48, 36);
    MImagePattern->SetStretch(true);
    // No sample yet: the pattern is empty, a pattern fill does nothing, and the sample shows white.
    QPixmap blank(32, 32);
    blank.fill(Qt::white);
    MImagePattern->SetPicture(blank);
    GiveHint(MImagePattern, language,
             {"Double Click to get selected part of draw to use with Fill with pattern",
              "انقر مرتين لأخذ الجزء المحدد من الرسم للتعبئة بالنقشة"});
    // Pointers to the three value members, so one loop can both create and store them.
    MLabel** values[] = {&LabelRValue, &LabelGValue, &LabelBValue};
    const char* captions[] = {"R:", "G:", "B:"};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new MLabel(Frame, column);
        caption->M_Arabic = false;
        ShowText(caption, QString::fromLatin1(captions[i]));
        // The rows sit 15 pixels apart: y is 42, 57 and 72.
        caption->setGeometry(6, 42 + i * 15, 16, 14);
        *values[i] = new MLabel(Frame, column);
        (*values[i])->M_Arabic = false;
        // A placeholder; LoadColorsFromDef below replaces it with the pen colour's parts.
        ShowText(*values[i], QStringLiteral("255"));
        (*values[i])->setGeometry(24, 42 + i * 15, 30, 14);
    }
    ShapeForeClr = new MShape(Frame, column);
    ShapeForeClr->setGeometry(4, 90, 30, 30);
    GiveHint(ShapeForeClr, language, {"Pen Color", "لون القلم"});
    ShapeBackClr = new MShape(Frame, column);
    ShapeBackClr->setGeometry(24, 112, 30, 30);
    GiveHint(ShapeBackClr, language, {"Brush Color", "لون الفرشاة"});
    // The pen swatch (4..34, 90..120) overlaps the brush swatch (24..54, 112..142) in x 24..34, y
    // 112..120; raising it puts the pen colour on top there.
    ShapeForeClr->raise();
    ImageForeBack = new MImage(Frame, column);
    ImageForeBack->setGeometry(38, 92, 16, 16);
    ImageForeBack->SetPicture(Transparented(LoadToolbarGlyph(QStringLiteral("T_ForeBack.bmp"))));
    GiveHint(ImageForeBack, language, {"Exchange Pen color and Brush color", "تبديل لون القلم ولون الفرشاة"});
    ImageBackToFore = new MImage(Frame, column);
    ImageBackToFore->setGeometry(4, 124, 16, 16);
    ImageBackToFore->SetPicture(Transparented(LoadToolbarGlyph(QStringLiteral("T_BackToFore.bmp"))));
    GiveHint(ImageBackToFore, language, {"Set Pen color from Brush color", "لون القلم من لون الفرشاة"});
    // The palette grid is not filtered: it reports through its own two callbacks.
    for (QWidget* w : {static_cast<QWidget*>(ShapeForeClr), static_cast<QWidget*>(ShapeBackClr),
                       static_cast<QWidget*>(ImageForeBack), static_cast<QWidget*>(ImageBackToFore),
                       static_cast<QWidget*>(MImagePattern)})
        w->installEventFilter(P.get());
    // The palette grid below the swatches: the left button picks the pen colour, the right one the
    // brush colour.
    MColorsPanel1 = new MColorsPanel(Frame, column);
    MColorsPanel1->move(1, 146);
    MColorsPanel1->OnLeftColorChange = Guarded([this](TColor c) { MColorsPanel1LeftColorChange(c); });
    MColorsPanel1->OnRightColorChange = Guarded([this](TColor c) { MColorsPanel1RightColorChange(c); });
    // Needs the swatches and the R, G, B labels to exist, so it must follow their creation.
    LoadColorsFromDef();

    MToolBarBrushes = toolbar({"Brushes Window", "نافذة الفرش"});
    // These three get their glyphs and drop-down menus from InitiateBrushToolbar.
    Brush = button(MToolBarBrushes, nullptr, {"Brush Style", "نمط الفرشاة"});
    Pen = button(MToolBarBrushes, nullptr, {"Pen Style", "نمط القلم"});
    Thick = button(MToolBarBrushes, nullptr, {"Pen thickness", "سمك القلم"});
    // Must come after Brush, Pen and Thick exist, since it attaches a menu to each and sets their
    // glyphs.
    InitiateBrushToolbar(0, 0, 0);

    // The drop-down list is shared, so a command is taken here only when its menu or button is one
    // of these three; P.get() as context ends the connection when Private is destroyed.
    QObject::connect(&TDropdownList::Instance(), &TDropdownList::Command, P.get(),
                     Guarded([this](int Id, QMenu* Menu, QWidget* Button) {
                         // The index is the glyph index. For example, the pen entry Dash has glyph
                         // 8, and PenBtnChanged gets 8 - 7 = 1.
                         const int index = Id - bus::MenuCmdFirst;
                         if (Id < bus::MenuCmdFirst || Id > bus::MenuCmdLast)
                             return;
                         if ((Menu == BrushMenu || Button == Brush) && Id < bus::MenuCmdPenFirst)
                             BrushBtnChanged(index);
                         else if ((Menu == PenMenu || Button == Pen) && Id >= bus::MenuCmdPenFirst &&
                                  Id < bus::MenuCmdWidthFirst)
                             PenBtnChanged(index - PenGlyphFirst);
                         else if ((Menu == WidthMenu || Button == Thick) && Id >= bus::MenuCmdWidthFirst)
                             ThickBtnChanged(index - WidthGlyphFirst);
                     }));

    struct Place {
        MDockToolBar* Bar;
        TDockArea* Dock;
        int Row, Pos;
    };
    // Drawing and View share row 0 of the upper dock, View at position 470; Tools takes row 1. In
    // the right dock Brushes sits at 335, past the 315-pixel Colours column.
    for (const Place& p : {Place{MToolBarDrawing, DockUp, 0, 0}, Place{MToolBarView, DockUp, 0, 470},
                           Place{MToolBarTools, DockUp, 1, 0}, Place{MToolBarColors, DockRight, 0, 0},
                           Place{MToolBarBrushes, DockRight, 0, 335}}) {
        p.Bar->SetDockRow(p.Row);
        p.Bar->SetDockPos(p.Pos);
        p.Bar->SetDockedTo(p.Dock);
    }
}

// Defined here, where Private and TBitmap are complete, so the unique_ptr members can delete them.
TMainToolbars::~TMainToolbars() = default;

void TMainToolbars::SetDefaultTools() {
    FState = DrawingToolState();
}

void TMainToolbars::ApplyToolsToWindow(DrawingToolState& Window) const {
    // The whole struct is copied, colours, styles, width, family and tool together.
    Window = FState;
}

// ---- Colours.

void TMainToolbars::LoadColorsFromDef() {
    SetForeClr(FState.PenColor);
    SetBackClr(FState.BrushColor);
}

// Colours are 0x00BBGGRR, so red is the low byte: the default brush 0x00BB00 gives R 0, G 187, B
// 0.
void TMainToolbars::colorToRGB(TColor Color, int& R, int& G, int& B) {
    R = Color & 0xFF;
    G = (Color & 0xFF00) >> 8;
    B = (Color & 0xFF0000) >> 16;
}

void TMainToolbars::SetForeClr(TColor Color) {
    // The swatch and the read-out show ReservedColor in place of ReservedSubstitute; the same swap
    // is made in SetBackClr.
    if (Color == ReservedSubstitute)
        Color = ReservedColor;
    ShapeForeClr->SetBrush(QBrush(toQColor(Color)));
    int r = 0, g = 0, b = 0;
    colorToRGB(Color, r, g, b);
    ShowText(LabelRValue, QString::number(r));
    ShowText(LabelGValue, QString::number(g));
    ShowText(LabelBValue, QString::number(b));
}

void TMainToolbars::SetBackClr(TColor Color) {
    if (Color == ReservedSubstitute)
        Color = ReservedColor;
    ShapeBackClr->SetBrush(QBrush(toQColor(Color)));
}

namespace {
// The swatch's brush is where the current pen or brush colour is read back from, not FState.
TColor SwatchColor(const MShape* Shape) {
    return fromQColor(Shape->Brush().color());
}
} // namespace

// A swatch opens the colour dialog on its colour; the choice goes the way of the palette grid's.
void TMainToolbars::ShapeForeClrMouseDown() {
    // Opened on the swatch's colour; an accepted choice takes the same path as a left click on the
    // palette grid, so it is made admissible, sent and shown.
    TColor c = SwatchColor(ShapeForeClr);
    if (FHost.ExecuteColorDialog(c))
        MColorsPanel1LeftColorChange(c);
}

void TMainToolbars::ShapeBackClrMouseDown() {
    TColor c = SwatchColor(ShapeBackClr);
    if (FHost.ExecuteColorDialog(c))
        MColorsPanel1RightColorChange(c);
}

void TMainToolbars::MColorsPanel1LeftColorChange(TColor Color) {
    // Made admissible before it is sent; SetForeClr may still show it swapped for the reserved
    // colour.
    Color = MPalette::Admissible(Color);
    FHost.SendBusMessage(bus::GroupColor, bus::CmdPenColor, int(Color));
    SetForeClr(Color);
}

void TMainToolbars::MColorsPanel1RightColorChange(TColor Color) {
    Color = MPalette::Admissible(Color);
    FHost.SendBusMessage(bus::GroupColor, bus::CmdBrushColor, int(Color));
    SetBackClr(Color);
}

// The swatches show the reserved colour for its substitute; what is sent is always the colour a
// drawing may paint with.
void TMainToolbars::ImageBackToForeClick() {
    // The colour read back from a swatch may be the reserved one it displays, so it is passed
    // through Admissible again before being sent.
    const TColor c = MPalette::Admissible(SwatchColor(ShapeBackClr));
    SetForeClr(c);
    FHost.SendBusMessage(bus::GroupColor, bus::CmdPenColor, int(c));
}

void TMainToolbars::ImageForeBackClick() {
    // Both swatches are read before either is set; setting the pen first would make the brush read
    // the new pen colour.
    const TColor pen = MPalette::Admissible(SwatchColor(ShapeBackClr));
    const TColor brush = MPalette::Admissible(SwatchColor(ShapeForeClr));
    SetForeClr(pen);
    SetBackClr(brush);
    FHost.SendBusMessage(bus::GroupColor, bus::CmdPenColor, int(pen));
    FHost.SendBusMessage(bus::GroupColor, bus::CmdBrushColor, int(brush));
}

void TMainToolbars::MImagePatternDblClick() {
    // Any answer other than 0 leaves the sample as it was; on 0 the drawing has already filled
    // FPatternBitmap.
    if (FHost.SendBusMessage(bus::GroupStyle, bus::CmdPatternSample) != 0)
        return;
    QImage picture(MImagePattern->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        // The target is one pixel narrower and shorter than the picture, so the last column and
        // row stay white.
        p.drawImage(QRect(0, 0, picture.width() - 1, picture.height() - 1), FPatternBitmap->ToQImage());
    }
    // The painter is closed by the block above before the picture is handed on.
    MImagePattern->SetPicture(QPixmap::fromImage(picture));
}

void TMainToolbars::SetXY(int X, int Y) {
    // Either status-bar label may be null, and that one is skipped.
    for (auto [label, text] : {std::pair{FHost.LabelXValue(), QStringLiteral("X:%1").arg(X)},
                               std::pair{FHost.LabelYValue(), QStringLiteral("Y:%1").arg(Y)}})
        if (label) {
            label->setText(text);
            // repaint draws at once instead of queuing an update, so the read-out keeps up while
            // the mouse moves.
            label->repaint();
        }
}

void TMainToolbars::SetUndoEnabled(bool Enabled) {
    btnUndo->setEnabled(Enabled);
}

// ---- The brush, pen and width drop-downs.

void TMainToolbars::InitiateBrushToolbar(int BrushIndex, int PenIndex, int WidthIndex) {
    // The same 0 Arabic / 1 English index that Pair's order requires.
    const int language = FFrame->LanguageDetail().LanguageID() == LanguageArabic ? 0 : 1;
    // Each menu reads in the frame's language from the start.
    auto menu = [this] { return new MPopupMenu(FFrame, FFrame); };
    BrushMenu = menu();
    PenMenu = menu();
    WidthMenu = menu();
    // The glyphs are kept in FGlyphs for the buttons' glyphs and for GlyphImage.
    for (int i = 0; i < GlyphCount; ++i)
        FGlyphs[i] = LoadToolbarGlyph(QString::fromLatin1(GlyphFileNames[i]));
    for (int i = 0; i < GlyphCount; ++i) {
        // Glyph 0..6 goes to the brush menu, 7..9 to the pen menu and 10..14 to the width menu.
        MPopupMenu* m = i < PenGlyphFirst ? BrushMenu : i < WidthGlyphFirst ? PenMenu : WidthMenu;
        auto* item = new MMenuItem(FFrame);
        item->M_Caption().SetCaptions(Pair(MenuEntries[i]));
        item->setText(Pair(MenuEntries[i])[language]);
        item->setIcon(QIcon(QPixmap::fromImage(FGlyphs[i])));
        // The command the drop-down list reports; the constructor's handler subtracts
        // bus::MenuCmdFirst again.
        item->setData(bus::MenuCmdFirst + i);
        m->addAction(item);
    }
    for (auto [b, m] : {std::pair{Brush, BrushMenu}, std::pair{Pen, PenMenu}, std::pair{Thick, WidthMenu}}) {
        b->SetDropdownMenu(m);
    }
    // The indexes are not checked here: (0, 0, 0) gives glyphs 0, 7 and 10.
    Brush->SetGlyph(FGlyphs[BrushGlyphFirst + BrushIndex]);
    Pen->SetGlyph(FGlyphs[PenGlyphFirst + PenIndex]);
    Thick->SetGlyph(FGlyphs[WidthGlyphFirst + WidthIndex]);
}

void TMainToolbars::BrushBtnChanged(int Index) {
    // Out-of-range indexes are ignored, so nothing is shown or sent for them.
    if (Index < 0 || Index >= BrushGlyphCount)
        return;
    Brush->SetGlyph(FGlyphs[BrushGlyphFirst + Index]);
    // Sends the style from BrushStyleOfEntry, not the entry index.
    FHost.SendBusMessage(bus::GroupStyle, bus::CmdBrushStyle, BrushStyleOfEntry[Index]);
}

void TMainToolbars::PenBtnChanged(int Index) {
    if (Index < 0 || Index >= PenGlyphCount)
        return;
    Pen->SetGlyph(FGlyphs[PenGlyphFirst + Index]);
    // Pen entries send their index within the menu: 0 solid, 1 dash, 2 dot.
    FHost.SendBusMessage(bus::GroupStyle, bus::CmdPenStyle, Index);
}

void TMainToolbars::ThickBtnChanged(int Index) {
    if (Index < 0 || Index >= WidthGlyphCount)
        return;
    Thick->SetGlyph(FGlyphs[WidthGlyphFirst + Index]);
    // Widths are 1-based: the entry Width 3 has index 2 and sends 3.
    FHost.SendBusMessage(bus::GroupStyle, bus::CmdPenWidth, Index + 1);
}

// ---- The buttons.

void TMainToolbars::BtnSelectClick() {
    // Tool buttons send their family and the tool within it, the two fields of DrawingToolState.
    FHost.SendBusMessage(bus::GroupTool, bus::FamilySingle, bus::ToolSelect);
}
void TMainToolbars::BtnDropClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilySingle, bus::ToolDrop);
}
void TMainToolbars::BtnPenClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyLine, bus::ToolPen);
}
void TMainToolbars::BtnLineClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyLine, bus::ToolLine);
}
void TMainToolbars::BtnRectClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyRect, bus::ToolRect);
}
void TMainToolbars::BtnFillRectClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyRect, bus::ToolFillRect);
}
void TMainToolbars::BtnSompaClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyDiamond, bus::ToolDiamond);
}
void TMainToolbars::BtnFillSompaClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyDiamond, bus::ToolFillDiamond);
}
void TMainToolbars::BtnEllipseClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyEllipse, bus::ToolEllipse);
}
void TMainToolbars::BtnFillEllipseClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyEllipse, bus::ToolFillEllipse);
}
void TMainToolbars::BtnRoundRectClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyRoundRect, bus::ToolRoundRect);
}
void TMainToolbars::BtnFillRoundRectClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyRoundRect, bus::ToolFillRoundRect);
}
void TMainToolbars::BtnFillClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilySingle, bus::ToolFill);
}
void TMainToolbars::BtnFilPatternClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilySingle, bus::ToolFillPattern);
}
void TMainToolbars::BtnEraserClrClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyLine, bus::ToolEraserClr);
}
void TMainToolbars::BtnEraserClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilyLine, bus::ToolEraser);
}
void TMainToolbars::BtnTextClick() {
    FHost.SendBusMessage(bus::GroupTool, bus::FamilySingle, bus::ToolText);
}
void TMainToolbars::BtnAmpClick() {
    // The magnifier goes to the view group as a command, not as a tool family.
    FHost.SendBusMessage(bus::GroupView, bus::CmdMagnifier);
}
void TMainToolbars::btnUndoClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdUndo);
}
void TMainToolbars::BtnClrExhClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdEraseClr);
}
void TMainToolbars::BtnEraseRectClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdEraseRect);
}
void TMainToolbars::BtnCutClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdCut);
}
void TMainToolbars::BtnCopyClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdCopy);
}

void TMainToolbars::BtnPasteClick() {
    // A single paste is 1 by 1; afterwards the selection tool is both shown pressed and announced
    // on the bus.
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdPaste, 1, 1);
    BtnSelect->SetDown(true);
    BtnSelectClick();
}

void TMainToolbars::BtnPasteMuitiClick() {
    int x = 1, y = 1;
    // The counts start at 1 by 1 for the dialog; a cancel, or a host without the dialog, sends
    // nothing.
    if (!FHost.ExecuteRepeatPaste(x, y))
        return;
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdPaste, x, y);
    BtnSelect->SetDown(true);
    BtnSelectClick();
}

void TMainToolbars::BtnFlipHClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdFlipH);
}
void TMainToolbars::BtnFlipVClick() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdFlipV);
}
void TMainToolbars::BtnRot90Click() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdRot90);
}
void TMainToolbars::BtnRot180Click() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdRot180);
}
void TMainToolbars::BtnRot270Click() {
    FHost.SendBusMessage(bus::GroupSelection, bus::CmdRot270);
}
void TMainToolbars::BtnRotFreeClick() {
    // The host's default does nothing, so this button has no effect until the frame provides the
    // dialog.
    FHost.ExecuteFreeRotation();
}
void TMainToolbars::BtnResizeClick() {
    FHost.ExecuteSelectionResize();
}
void TMainToolbars::BtnGridClick() {
    FHost.SendBusMessage(bus::GroupView, bus::CmdGrid);
}

void TMainToolbars::BtnGridClrClick() {
    TColor c = P->GridColor;
    // The grid colour is updated only on acceptance, so the dialog next opens on the last colour
    // chosen.
    if (!FHost.ExecuteColorDialog(c))
        return;
    P->GridColor = c;
    FHost.SendBusMessage(bus::GroupView, bus::CmdGridColor, int(c));
}

void TMainToolbars::btnHomeClick() {
    FHost.SendBusMessage(bus::GroupView, bus::CmdHome);
}
