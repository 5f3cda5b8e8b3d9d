// Scenes of the toolbars: the main window's five drawing toolbars in their docks with a down group
// button, a hot button, a disabled button and the three combo buttons, one toolbar floating in two
// rows, the status bar with its read-out; the toolbar buttons in each of their looks with a dropped
// menu; the status bar alone, and the main window's notes naming a file on it.

#include "tools/shots/DockForm.h"
#include "tools/shots/Shots.h"

#include "platform/ColorQt.h"
#include "platform/SysColors.h"
#include "ui/DockToolBar_m.h"
#include "ui/Docks.h"
#include "ui/FriendlyStatusBar.h"
#include "ui/GfxUtils.h"
#include "ui/PopupMenu_m.h"
#include "ui/Umessage.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace {

// Language 0 picks the Arabic text and any other value picks English; both literals are UTF-8.
QString Text(int Language, const char* English, const char* Arabic) {
    return Language == 0 ? QString::fromUtf8(Arabic) : QString::fromUtf8(English);
}

// ---- Glyphs, drawn here: 16 x 16 on fuchsia, which the bottom-left pixel makes transparent.

enum GlyphKind {
    gSelect,
    gDrop,
    gPen,
    gLine,
    // The order from gRect through gFillEllipse matters: the toolbar-buttons scene takes gRect +
    // 0..5 for its row of six looks.
    gRect,
    gFillRect,
    gDiamond,
    gFillDiamond,
    gEllipse,
    gFillEllipse,
    gRound,
    gFillRound,
    gFill,
    gPattern,
    gEraserColour,
    gEraser,
    gText,
    gMagnify,
    gUndo,
    gEraseColour,
    gEraseRect,
    gCut,
    gCopy,
    gPaste,
    gMultiPaste,
    gFlipH,
    gFlipV,
    gRot90,
    gRot180,
    gRot270,
    gRotFree,
    gResize,
    gGrid,
    gGridColour,
    gHome,
    gBrushStyle,
    gPenStyle,
    gThickness,
};

// Each glyph starts as a 16 x 16 RGB32 image filled with fuchsia. A painter draws the kind's
// shapes on it with a black pen by default, and the painter is ended before the image is returned.
QImage Glyph(GlyphKind Kind) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    const QColor ink(0, 0, 0), navy(0, 0, 128), red(192, 0, 0), green(0, 128, 0), grey(128, 128, 128);
    const QColor yellow(255, 255, 0), white(255, 255, 255), teal(0, 128, 128);
    p.setPen(ink);
    switch (Kind) {
    case gSelect:
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(2, 3, 11, 9);
        break;
    case gDrop:
        p.setPen(QPen(ink, 2));
        p.drawLine(3, 12, 10, 5);
        p.fillRect(10, 2, 4, 4, grey);
        break;
    case gPen: {
        QPainterPath path(QPointF(2, 12));
        path.cubicTo(5, 2, 8, 14, 13, 3);
        p.setPen(QPen(navy, 1.5));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawPath(path);
        break;
    }
    case gLine:
        p.drawLine(2, 13, 13, 2);
        break;
    case gRect:
        p.drawRect(2, 3, 11, 9);
        break;
    case gFillRect:
        p.drawRect(2, 3, 11, 9);
        p.fillRect(3, 4, 10, 8, green);
        break;
    case gDiamond:
    case gFillDiamond: {
        // Both diamonds use the same four points; the filled kind only adds a green brush, and the
        // black pen keeps the outline.
        const QPoint pts[] = {{8, 1}, {14, 7}, {8, 13}, {2, 7}};
        if (Kind == gFillDiamond)
            p.setBrush(green);
        p.drawPolygon(pts, 4);
        break;
    }
    case gEllipse:
    case gFillEllipse:
        if (Kind == gFillEllipse)
            p.setBrush(green);
        p.drawEllipse(2, 3, 11, 9);
        break;
    case gRound:
    case gFillRound:
        if (Kind == gFillRound)
            p.setBrush(green);
        p.drawRoundedRect(2, 3, 11, 9, 3, 3);
        break;
    case gFill:
        p.setBrush(grey);
        p.drawRect(3, 5, 7, 7);
        p.fillRect(11, 7, 2, 6, navy);
        break;
    case gPattern:
        // Teal dots go on every other row, from y = 2 to 12. Each row's start shifts by (y/2)%2,
        // so y = 2 starts at x = 3 and y = 4 at x = 2, giving a checkerboard.
        for (int y = 2; y < 13; y += 2)
            for (int x = 2 + (y / 2) % 2; x < 14; x += 2)
                p.fillRect(x, y, 1, 1, teal);
        p.drawRect(1, 1, 13, 12);
        break;
    case gEraserColour:
    case gEraser:
        // The plain eraser is white with a grey band, and the colour eraser is pink with a red
        // band.
        p.setBrush(Kind == gEraser ? white : QColor(255, 160, 160));
        p.drawRect(3, 5, 10, 6);
        p.fillRect(3, 5, 3, 6, Kind == gEraser ? grey : red);
        break;
    case gText: {
        QFont f = p.font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case gMagnify:
        p.setPen(QPen(ink, 2));
        p.drawEllipse(2, 2, 8, 8);
        p.drawLine(10, 10, 13, 13);
        break;
    case gUndo:
        p.setPen(QPen(navy, 2));
        // Arc angles are in sixteenths of a degree. The arc starts at the top (90°) and runs 200°
        // clockwise, since the span is negative.
        p.drawArc(3, 4, 10, 8, 90 * 16, -200 * 16);
        p.fillRect(2, 3, 4, 4, navy);
        break;
    case gEraseColour:
        p.fillRect(3, 3, 10, 10, red);
        p.setPen(QPen(white, 2));
        p.drawLine(4, 4, 12, 12);
        break;
    case gEraseRect:
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(2, 2, 11, 11);
        p.setPen(QPen(red, 2));
        p.drawLine(5, 5, 10, 10);
        p.drawLine(10, 5, 5, 10);
        break;
    case gCut:
        p.drawEllipse(2, 9, 4, 4);
        p.drawEllipse(9, 9, 4, 4);
        p.drawLine(5, 9, 11, 2);
        p.drawLine(10, 9, 4, 2);
        break;
    case gCopy:
        p.setBrush(white);
        p.drawRect(2, 2, 7, 8);
        p.drawRect(6, 5, 7, 8);
        break;
    case gPaste:
    case gMultiPaste:
        p.setBrush(QColor(160, 110, 40));
        p.drawRect(2, 3, 9, 11);
        p.setBrush(white);
        p.drawRect(6, 6, 7, 8);
        if (Kind == gMultiPaste)
            p.drawRect(9, 9, 5, 5);
        break;
    case gFlipH:
        p.setBrush(navy);
        p.drawPolygon(QPolygon({{1, 8}, {6, 4}, {6, 12}}));
        p.drawPolygon(QPolygon({{14, 8}, {9, 4}, {9, 12}}));
        break;
    case gFlipV:
        p.setBrush(navy);
        p.drawPolygon(QPolygon({{8, 1}, {4, 6}, {12, 6}}));
        p.drawPolygon(QPolygon({{8, 14}, {4, 9}, {12, 9}}));
        break;
    case gRot90:
    case gRot180:
    case gRot270:
    case gRotFree: {
        p.setPen(QPen(green, 2));
        // All four arcs start at the top and run clockwise: 90, 180, 270, or 320 for the free
        // rotation, which also gets a red centre dot.
        const int span = Kind == gRot90 ? 90 : Kind == gRot180 ? 180 : Kind == gRot270 ? 270 : 320;
        p.drawArc(3, 3, 10, 10, 90 * 16, -span * 16);
        if (Kind == gRotFree)
            p.fillRect(7, 7, 2, 2, red);
        break;
    }
    case gResize:
        p.drawRect(2, 6, 7, 7);
        p.setPen(QPen(navy, 1));
        p.drawLine(7, 8, 13, 2);
        p.drawLine(9, 2, 13, 2);
        p.drawLine(13, 2, 13, 6);
        break;
    case gGrid:
        // i takes 2, 6, 10 and 14, giving four lines each way and a grid of three by three cells.
        for (int i = 2; i <= 14; i += 4) {
            p.drawLine(i, 2, i, 14);
            p.drawLine(2, i, 14, i);
        }
        break;
    case gGridColour:
        p.fillRect(2, 2, 12, 12, yellow);
        p.setPen(red);
        for (int i = 2; i <= 14; i += 4) {
            p.drawLine(i, 2, i, 14);
            p.drawLine(2, i, 14, i);
        }
        break;
    case gHome:
        p.setBrush(QColor(200, 80, 40));
        p.drawPolygon(QPolygon({{8, 2}, {14, 8}, {2, 8}}));
        p.setBrush(white);
        p.drawRect(4, 8, 8, 6);
        break;
    case gBrushStyle:
        p.drawRect(1, 1, 13, 13);
        // Hatch lines step by 3 from i = -12; the parts outside the image are clipped.
        for (int i = -12; i < 14; i += 3)
            p.drawLine(2 + i, 13, 13 + i, 2);
        // The bottom row is filled back with fuchsia, so that row stays the transparent colour.
        p.fillRect(0, 15, 16, 1, QColor(255, 0, 255));
        break;
    case gPenStyle:
        p.setPen(QPen(ink, 2, Qt::DashLine));
        p.drawLine(1, 8, 15, 8);
        break;
    case gThickness:
        for (int i = 0; i < 4; ++i)
            p.fillRect(1, 2 + i * 3 + i * (i - 1) / 2, 14, i + 1, ink);
        break;
    }
    // The painter must be ended before the image is written pixel by pixel below and returned.
    p.end();
    // The bottom-left pixel stays the transparent colour.
    img.setPixel(0, 15, qRgb(255, 0, 255));
    return img;
}

MDockToolBarButton* Button(MDockToolBar* Bar, GlyphKind Kind, int Group = 0) {
    // Each button is parented to its bar, which keeps it; the returned pointer is for further
    // setup only.
    auto* b = new MDockToolBarButton(nullptr, Bar);
    b->SetGlyph(Glyph(Kind));
    // The group defaults to 0; the drawing bar passes 1 for its tools so that one of them can be
    // shown down.
    b->SetGroupIndex(Group);
    return b;
}

void Sep(MDockToolBar* Bar) {
    // The separator is owned by the bar and not kept here.
    new TDockToolbarSep(Bar);
}

// The width menu as the main window gives it: a bilingual popup menu that runs from the right in
// Arabic.
QMenu* WidthMenu(QWidget* Parent, int Language) {
    auto* menu = new MPopupMenu(Parent);
    menu->SetArabic(Language == 0);
    for (int i = 1; i <= 5; ++i) {
        QAction* a = menu->addAction(Text(Language, "Width %1", "عرض %1").arg(i));
        // Each action's data is 1483 + i, which runs from 1484 for "Width 1" to 1488 for "Width
        // 5".
        a->setData(1483 + i);
    }
    return menu;
}

// A column of colour cells, as the colours toolbar's palette grid shows them.
class Palette : public QWidget {
public:
    // The size fits two columns and six rows of 16-pixel cells at an 18-pixel step: 2 + 18 + 16 +
    // 2 = 38 wide, and 2 + 5 × 18 + 16 = 108, within 112, high.
    explicit Palette(QWidget* Parent) : QWidget(Parent) { resize(38, 112); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        static const TColor colours[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(200, 30, 30),
                                         RGB(30, 150, 40), RGB(30, 60, 200),   RGB(240, 200, 0),
                                         RGB(120, 0, 140), RGB(0, 160, 170),   RGB(250, 130, 20),
                                         RGB(90, 90, 90),  RGB(0, 187, 0),     RGB(160, 82, 45)};
        for (int i = 0; i < 12; ++i) {
            // i%2 picks the column and i/2 the row. For example, i = 5 gives the cell at (20, 38).
            const QRect cell(2 + (i % 2) * 18, 2 + (i / 2) * 18, 16, 16);
            p.fillRect(cell, SysQColor(colours[i]));
            p.setPen(SysQColor(clBtnShadow));
            // The rectangle is shrunk by one pixel so the outline stays inside the 16 x 16 cell.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
};

MDockToolBar* Toolbar(QWidget* Form, int Language, const char* English, const char* Arabic) {
    auto* bar = new MDockToolBar(Form);
    // The captions are given Arabic first, then English, and the current caption is then set for
    // the scene's language.
    bar->M_Caption().SetCaptions({QString::fromUtf8(Arabic), QString::fromUtf8(English)});
    bar->SetCaption(Text(Language, English, Arabic));
    bar->SetArabic(Language == 0);
    // The bar is not hidden when its window is inactive, so it stays in a still picture.
    bar->SetHideWhenInactive(false);
    return bar;
}

// The main window's frame: four docks, a work space and the status bar with its read-out.
struct Station : shots::DockForm {
    TFriendlyStatusBar* Status = nullptr;
    MDockToolBar* Drawing = nullptr;
    MDockToolBar* View = nullptr;
    MDockToolBar* Tools = nullptr;
    MDockToolBar* Colours = nullptr;
    MDockToolBar* Brushes = nullptr;
    MDockToolBarButton* Hot = nullptr;

    // The status bar is made by the lambda handed to DockForm. The constructor then finds it with
    // findChild, so it depends on the lambda parenting the bar to the form.
    Station(QRect Geometry, int Language)
        : DockForm(Geometry, QStringLiteral("JXW777"), [](QWidget* Form) {
              auto* bar = new TFriendlyStatusBar(Form);
              bar->resize(100, 20);
              return bar;
          }) {
        Status = Widget->findChild<TFriendlyStatusBar*>();
        // Two 50-pixel panels carry the X and Y labels, placed at 4..48 and 56..100.
        Status->AddPanel({QString(), 50, pbLowered, taLeftJustify});
        Status->AddPanel({QString(), 50, pbLowered, taLeftJustify});
        auto* x = new QLabel(QStringLiteral("X:124"));
        auto* y = new QLabel(QStringLiteral("Y:37"));
        x->setToolTip(Text(Language, "Needle Nr in Draw", "رقم الإبرة في الرسم"));
        y->setToolTip(Text(Language, "Line Nr in Draw", "رقم السطر في الرسم"));
        Status->PlaceControl(x, QRect(4, 4, 44, 14));
        Status->PlaceControl(y, QRect(56, 4, 44, 14));
    }

    // The scene shows the form before calling Build, so the mapToGlobal below maps from the
    // window's shown place.
    void Build(int Language, bool FloatTools) {
        QWidget* f = Widget.get();
        Drawing = Toolbar(f, Language, "Drawing Window", "نافذة الرسم");
        const GlyphKind drawing[] = {gSelect,  gDrop,        gPen,          gLine,        gRect,  gFillRect,
                                     gDiamond, gFillDiamond, gEllipse,      gFillEllipse, gRound, gFillRound,
                                     gFill,    gPattern,     gEraserColour, gEraser,      gText};
        for (GlyphKind k : drawing) {
            // Every drawing tool is in group 1 and only the pen is set down. Separators follow the
            // select, fill and text buttons.
            MDockToolBarButton* b = Button(Drawing, k, 1);
            if (k == gPen)
                b->SetDown(true);
            if (k == gSelect || k == gFill || k == gText)
                Sep(Drawing);
        }
        // Magnify is left out of the group, after the last separator.
        Button(Drawing, gMagnify);

        View = Toolbar(f, Language, "View Window", "نافذة العرض");
        Button(View, gGrid);
        Button(View, gGridColour);
        // Kept for HoverHot, which sends it the pointer.
        Hot = Button(View, gHome);

        Tools = Toolbar(f, Language, "Tools Window", "نافذة الأدوات");
        const GlyphKind tools[] = {gUndo,  gEraseColour, gEraseRect, gCut,    gCopy,   gPaste,   gMultiPaste,
                                   gFlipH, gFlipV,       gRot90,     gRot180, gRot270, gRotFree, gResize};
        for (GlyphKind k : tools) {
            MDockToolBarButton* b = Button(Tools, k);
            // Undo is the disabled button. Separators follow undo, multiple paste, vertical flip
            // and the 270° rotation.
            if (k == gUndo)
                b->setEnabled(false);
            if (k == gUndo || k == gMultiPaste || k == gFlipV || k == gRot270)
                Sep(Tools);
        }

        Brushes = Toolbar(f, Language, "Brushes Window", "نافذة الفرش");
        const struct {
            GlyphKind Kind;
            const char* English;
            const char* Arabic;
        } combos[] = {{gBrushStyle, "Brush Style", "نمط الفرشاة"},
                      {gPenStyle, "Pen Style", "نمط القلم"},
                      {gThickness, "Pen thickness", "سمك القلم"}};
        for (const auto& c : combos) {
            MDockToolBarButton* b = Button(Brushes, c.Kind);
            b->M_Hint().SetHints({QString::fromUtf8(c.Arabic), QString::fromUtf8(c.English)});
            // Each combo gets its own width menu, parented to the form.
            b->SetDropdownArrowWidth(18);
            b->SetDropdownCombo(true);
            b->SetDropdownMenu(WidthMenu(f, Language));
        }

        Colours = Toolbar(f, Language, "Colors Window", "نافذة الألوان");
        new Palette(Colours);

        // Drawing and View are both given 0 as the third argument and take 0 and 460 as the
        // fourth. Tools is given 1. Colours and Brushes share the right side, at 0 and 130.
        Dock(Drawing, Top, 0, 0);
        Dock(View, Top, 0, 460);
        Dock(Tools, Top, 1, 0);
        Dock(Colours, Right, 0, 0);
        Dock(Brushes, Right, 0, 130);
        // The wrap width and float position are set before SetDockedTo(nullptr) takes Tools out of
        // its dock.
        if (FloatTools) {
            Tools->SetFloatingWrapWidth(200);
            Tools->SetFloatingPosition(Widget->mapToGlobal(QPoint(230, 170)));
            Tools->SetDockedTo(nullptr);
        }
    }

    // The pointer over the hot button.
    void HoverHot() {
        if (!Hot)
            return;
        // Showing the border when inactive lets the hot look draw in an inactive window. The
        // synthetic move at (5,5) makes Hot the button under the pointer.
        Hot->SetShowBorderWhenInactive(true);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Hot->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Hot, &move);
    }
};

using shots::ScreenPicture;

} // namespace

KDS_SHOT_SCENE("toolbars", "The main window's toolbars in their docks and one floating in two rows, with the "
                           "status bar; a down group button, a hot button, a disabled button, three combos") {
    const QRect area(0, 0, 720, 470);
    // The picture's 720 x 470 area holds the station's 680 x 400 form at (10,30).
    auto picture = std::make_unique<ScreenPicture>(area);
    auto station = std::make_unique<Station>(QRect(10, 30, 680, 400), ctx.Language);
    Station* st = station.get();
    // The picture owns the station from here on; st is kept to reach it in AfterShow.
    picture->Forms.push_back(std::move(station));
    st->Widget->show();
    st->Build(ctx.Language, true);
    ctx.AfterShow = [st](QWidget* w) {
        auto* pic = static_cast<ScreenPicture*>(w);
        // Tools is laid out again after showing, so its floating two rows are computed from the
        // real sizes before the picture collects the windows.
        st->Tools->Relayout();
        st->HoverHot();
        pic->AddForm(st->Widget.get());
        // The floating window is added only if Tools has one.
        if (st->Tools->FloatParent())
            pic->AddWindow(st->Tools->FloatParent());
        pic->update();
    };
    return picture;
}

// The looks of the toolbar buttons on one panel, and a combo's dropped menu.
KDS_SHOT_SCENE("toolbar-buttons", "Toolbar buttons: up, hot, pressed, down in a group, disabled, raised, "
                                  "with a caption, drop-down and combo buttons, and a dropped menu") {
    auto panel = std::make_unique<QWidget>();
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, SysQColor(clBtnFace));
    panel->setPalette(pal);
    // Language 0 lays the panel out right to left.
    panel->setLayoutDirection(ctx.Language == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    ctx.Size = QSize(420, 232);
    QWidget* host = panel.get();
    auto make = [host](GlyphKind Kind, int X, int Y) {
        auto* b = new MDockToolBarButton(nullptr, host);
        b->SetGlyph(Glyph(Kind));
        b->move(X, Y);
        return b;
    };
    const int lang = ctx.Language;
    struct Look {
        const char* English;
        const char* Arabic;
    };
    const Look looks[] = {{"up", "عادي"},   {"hot", "تحت المؤشر"}, {"pressed", "مضغوط"},
                          {"down", "مثبت"}, {"disabled", "معطل"},  {"raised", "بارز"}};
    std::vector<MDockToolBarButton*> row;
    for (int i = 0; i < 6; ++i) {
        // The row takes gRect, gFillRect, gDiamond, gFillDiamond, gEllipse and gFillEllipse. Each
        // button sits 20 pixels into its 66-pixel column, over the label below it.
        row.push_back(make(GlyphKind(gRect + i), 20 + i * 66, 24));
        auto* l = new QLabel(Text(lang, looks[i].English, looks[i].Arabic), host);
        l->setGeometry(i * 66, 50, 66, 14);
        l->setAlignment(Qt::AlignCenter);
    }
    // Only the down, disabled and raised looks are set here; hot and pressed come from the events
    // in AfterShow.
    row[3]->SetGroupIndex(1);
    row[3]->SetDown(true);
    row[4]->setEnabled(false);
    row[5]->SetFlat(false);
    auto* caption = make(gCopy, 20, 80);
    // The '&' in the English caption marks the C as its mnemonic.
    caption->SetCaption(Text(lang, "&Copy", "نسخ"));
    caption->resize(70, 22);
    caption->SetFlat(false);
    auto* above = make(gPaste, 110, 72);
    above->SetCaption(Text(lang, "Paste", "لصق"));
    above->SetLayout(blGlyphTop);
    above->resize(50, 38);
    auto* drop = make(gGrid, 180, 80);
    drop->resize(36, 22);
    drop->SetDropdownAlways(true);
    auto* combo = make(gThickness, 240, 80);
    combo->SetDropdownArrowWidth(18);
    combo->SetDropdownCombo(true);
    // The combo's menu is kept because the grab below needs it.
    QMenu* menu = WidthMenu(host, lang);
    combo->SetDropdownMenu(menu);
    auto* disabledCombo = make(gPenStyle, 300, 80);
    disabledCombo->SetDropdownArrowWidth(18);
    disabledCombo->SetDropdownCombo(true);
    disabledCombo->SetDropdownMenu(WidthMenu(host, lang));
    disabledCombo->setEnabled(false);
    MDockToolBarButton* hot = row[1];
    MDockToolBarButton* pressed = row[2];
    ctx.AfterShow = [hot, pressed, combo](QWidget*) {
        // Only a press is sent with no release, so the button stays pressed in the picture.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pressed->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressed, &press);
        // The combo's arrow pressed: its menu drops below it.
        const QPointF arrow(combo->width() - 5, 10);
        QMouseEvent drop(QEvent::MouseButtonPress, arrow, combo->mapToGlobal(arrow), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(combo, &drop);
        // Last, the pointer over the hot one (one button is hot at a time).
        hot->SetShowBorderWhenInactive(true);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), hot->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(hot, &move);
    };
    // The dropped menu is its own window and is not in w->grab(), so when visible its picture is
    // drawn in at its place mapped into the panel.
    ctx.Grab = [menu](QWidget* w) {
        QImage img = w->grab().toImage();
        if (menu->isVisible()) {
            QPainter p(&img);
            p.drawImage(w->mapFromGlobal(menu->geometry().topLeft()), menu->grab().toImage());
        }
        return img;
    };
    return panel;
}

KDS_SHOT_SCENE("status-bar", "The status bar with its two 50-pixel panels, the read-out on them and a "
                             "status tip lying over the read-out") {
    auto form = std::make_unique<QWidget>();
    form->setLayoutDirection(ctx.Language == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    ctx.Size = QSize(420, 50);
    auto* top = new TFriendlyStatusBar(form.get());
    top->setGeometry(0, 2, 420, 20);
    // The top bar has the two 50-pixel read-out panels and a 200-pixel "Ready" panel. The bar
    // below has one panel, and its showMessage text lies over the X label.
    top->AddPanel({QString(), 50, pbLowered, taLeftJustify});
    top->AddPanel({QString(), 50, pbLowered, taLeftJustify});
    top->AddPanel({Text(ctx.Language, "Ready", "جاهز"), 200, pbLowered, taLeftJustify});
    top->PlaceControl(new QLabel(QStringLiteral("X:124")), QRect(4, 4, 44, 14));
    top->PlaceControl(new QLabel(QStringLiteral("Y:37")), QRect(56, 4, 44, 14));
    auto* tip = new TFriendlyStatusBar(form.get());
    tip->setGeometry(0, 26, 420, 20);
    tip->AddPanel({QString(), 50, pbLowered, taLeftJustify});
    tip->PlaceControl(new QLabel(QStringLiteral("X:124")), QRect(4, 4, 44, 14));
    tip->showMessage(
        Text(ctx.Language, "Pen thickness: the width of the lines drawn", "سمك القلم: عرض الخطوط المرسومة"));
    return form;
}

KDS_SHOT_SCENE("status-bar-notes",
               "The main window's status bar naming a settings file it cannot write, and "
               "an autosave that cannot write its copies with the reason naming the file, and one that "
               "cannot write the list of its copies") {
    auto form = std::make_unique<QWidget>();
    form->setLayoutDirection(ctx.Language == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    ctx.Size = QSize(1200, 68);
    // The reason is itself a catalogue line holding the path and the system's reason joined by
    // ';'. It becomes the argument of the second note.
    const QString reason = CatalogueLine(
        11, 3603,
        QStringLiteral("/home/designer/.local/share/JXW777/DeskTop/DT1.LST;No space left on device"),
        "The project file cannot be written: %1");
    const QString notes[] = {
        CatalogueLine(11, 6440, QStringLiteral("/home/designer/.config/Korvane/JXW777.ini"),
                      "The settings cannot be written to their file (%1): until it can take them, your "
                      "changes last only while the station runs."),
        CatalogueLine(
            11, 4921, reason,
            "The autosave cannot write the desktop copies (%1): the copies written before are kept."),
        CatalogueLine(
            11, 4921,
            CatalogueLine(
                11, 7906,
                QStringLiteral("/home/designer/.local/share/JXW777/DeskTop/DeskTop.dsk;Read-only file "
                               "system"),
                "%1"),
            "The autosave cannot write the desktop copies (%1): the copies written before are kept."),
    };
    // Three bars 20 pixels high go at y = 2, 24 and 46; the last ends at 66, within the 68-pixel
    // form.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new TFriendlyStatusBar(form.get());
        bar->setGeometry(0, 2 + 22 * i, 1200, 20);
        bar->AddPanel({QString(), 50, pbLowered, taLeftJustify});
        bar->AddPanel({QString(), 50, pbLowered, taLeftJustify});
        // Each note goes into a third 50-pixel panel, after the two read-out panels.
        bar->AddPanel({notes[i], 50, pbLowered, taLeftJustify});
        bar->PlaceControl(new QLabel(QStringLiteral("124")), QRect(4, 4, 44, 14));
        bar->PlaceControl(new QLabel(QStringLiteral("37")), QRect(56, 4, 44, 14));
    }
    return form;
}
