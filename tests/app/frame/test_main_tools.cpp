// The drawing toolbars: the bus messages of their controls, the colour swatches and read-out, the
// brush, pen and width drop-downs with their glyphs, pictures that cannot be read, and the Arabic
// width menu.

#include "tests/app/MainToolsSupport.h"
#include "tests/support/ScriptedMessages.h"

#include "app/frame/BusCodes.h"
#include "editors/ColorsPanel_m.h"
#include "platform/AppFolder.h"
#include "platform/ColorQt.h"
#include "ui/DockToolBar_m.h"
#include "ui/Image_m.h"
#include "ui/PopupMenu_m.h"
#include "ui/label_m.h"
#include "ui/shape_m.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace maintools;

namespace {

// The application folder for the time of a test.
struct AppFolderScope {
    // The saved folder is read into Old before SetAppFolder runs, so the destructor puts back the
    // folder that was current when the scope began.
    explicit AppFolderScope(const QString& Folder) : Old(AppFolder()) { SetAppFolder(Folder); }
    ~AppFolderScope() { SetAppFolder(Old); }
    QString Old;
};

// A glyph as the pictures are read: 32-bit RGB.
QImage Rgb(const QImage& Image) {
    // Both sides of a glyph comparison go through this, so the two QImages always share one pixel
    // format when compared.
    return Image.convertToFormat(QImage::Format_RGB32);
}

QString StationResources() {
    return kdstest::SourcePath(QStringLiteral("resources/"));
}

class MainToolbars : public ::testing::Test {
protected:
    explicit MainToolbars(int Language = LanguageEnglish) : Lang(Language) {}
    // The frame is built here rather than as a member initialiser, so Folder, Messages, Lang and
    // Host all exist before the toolbars load their pictures and show any message.
    void SetUp() override {
        Frame = std::make_unique<ToolsFrame>(Lang.Pack(), Lang.Pack().LanguageNumber(), Host);
    }
    TMainToolbars& Tools() { return *Frame->Tools; }

    // Declared first, so it is constructed before every other member and destroyed after them: the
    // app folder points at the resources for the whole life of the frame.
    AppFolderScope Folder{StationResources()};
    // Must exist before Frame so that messages shown while the toolbars load are recorded.
    kdstest::MScriptedMessages Messages;
    Languages Lang;
    RecordingHost Host;
    // Declared last, so it is destroyed first, before the Host and Lang it was built from.
    std::unique_ptr<ToolsFrame> Frame;
};

TEST_F(MainToolbars, StartWithTheDefaultStateAndEveryPicture) {
    // No coded message was shown, so every picture loaded during construction.
    EXPECT_TRUE(Messages.Coded.empty());
    const DrawingToolState& s = Tools().ToolState();
    // Comparing the five fields as one array reports all of them in a single failure.
    EXPECT_EQ((std::array{s.ToolFamily, s.Tool, s.PenWidth, s.PenStyle, s.BrushStyle}),
              (std::array{1, 8, 1, 0, 0}));
    EXPECT_EQ(s.PenColor, 0x000000u);
    EXPECT_EQ(s.BrushColor, 0x00BB00u);
    // Every field differs from the defaults, so each checked field shows that ApplyToolsToWindow
    // overwrote it.
    DrawingToolState window{4, 5, 3, 2, 6, 0x123456, 0x654321};
    Tools().ApplyToolsToWindow(window);
    EXPECT_EQ(window.Tool, 8);
    EXPECT_EQ(window.BrushColor, 0x00BB00u);
    EXPECT_EQ(window.PenWidth, 1);

    EXPECT_TRUE(Tools().BtnPen->Down());
    EXPECT_FALSE(Tools().btnUndo->isEnabled());
    EXPECT_EQ(Tools().ShapeBackClr->Brush().color(), QColor(0, 0xBB, 0));
    EXPECT_EQ(Tools().LabelRValue->text(), QStringLiteral("0"));
    // The failing file's name is streamed with the failure.
    for (int i = 0; i < GlyphCount; ++i)
        EXPECT_FALSE(Tools().GlyphImage(i).isNull()) << GlyphFileNames[i];
    // The width button starts on the first width glyph, matching PenWidth 1.
    EXPECT_EQ(Rgb(Tools().Thick->Glyph()), Tools().GlyphImage(WidthGlyphFirst));
    EXPECT_EQ(Tools().MToolBarDrawing->DockedTo(), Frame->Up);
    EXPECT_EQ(Tools().MToolBarBrushes->DockedTo(), Frame->Right);
}

TEST_F(MainToolbars, ThePenColourReservedForEmptyCellsIsSentAsItsSubstitute) {
    // The value is laid out as BGR, so 0xFF0000 is blue.
    Host.DialogColor = 0xFF0000; // pure blue
    QTest::mouseClick(Tools().ShapeForeClr, Qt::LeftButton);
    ASSERT_EQ(Host.Sent, (std::vector<Message>{{bus::GroupColor, bus::CmdPenColor, 0xFE0000, 0}}));
    EXPECT_EQ(Tools().ShapeForeClr->Brush().color(), QColor(0, 0, 255));
    EXPECT_EQ(
        (QStringList{Tools().LabelRValue->text(), Tools().LabelGValue->text(), Tools().LabelBValue->text()}),
        (QStringList{"0", "0", "255"}));

    // A cancelled dialog changes nothing; the brush swatch sends on its own command.
    Host.Sent.clear();
    // An empty optional stands for a cancelled dialog.
    Host.DialogColor.reset();
    QTest::mouseClick(Tools().ShapeBackClr, Qt::LeftButton);
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_EQ(Tools().ShapeBackClr->Brush().color(), QColor(0, 0xBB, 0));
    // A colour that is not reserved goes out unchanged.
    Host.DialogColor = RGB(10, 20, 30);
    QTest::mouseClick(Tools().ShapeBackClr, Qt::LeftButton);
    EXPECT_EQ(Host.Sent,
              (std::vector<Message>{{bus::GroupColor, bus::CmdBrushColor, int(RGB(10, 20, 30)), 0}}));

    // Exchanging the swatches: the blue on the brush swatch goes out as its substitute as well.
    Host.Sent.clear();
    // The exchange sends the pen first, then the brush, each with the other swatch's old colour.
    QTest::mouseClick(Tools().ImageForeBack, Qt::LeftButton);
    EXPECT_EQ(Host.Sent, (std::vector<Message>{{bus::GroupColor, bus::CmdPenColor, int(RGB(10, 20, 30)), 0},
                                               {bus::GroupColor, bus::CmdBrushColor, 0xFE0000, 0}}));
    EXPECT_EQ(Tools().ShapeBackClr->Brush().color(), QColor(0, 0, 255));
    // The read-out follows the pen swatch, which now holds RGB(10, 20, 30).
    EXPECT_EQ(Tools().LabelRValue->text(), QStringLiteral("10"));
}

TEST_F(MainToolbars, ThePaletteGridPicksThePenWithTheLeftButtonAndTheBrushWithTheRight) {
    MColorsPanel* grid = Tools().MColorsPanel1;
    ASSERT_TRUE(grid);
    // The size is pinned so that the two click points below land on fixed cells: (79, 10) on
    // palette index 3 and (4, 163) on index 28.
    EXPECT_EQ(grid->size(), QSize(83, 167));
    // A palette built here supplies the expected colours, so the panel must use the same default
    // colours.
    const MPalette palette;
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(79, 10));
    QTest::mouseClick(grid, Qt::RightButton, {}, QPoint(4, 163));
    EXPECT_EQ(Host.Sent,
              (std::vector<Message>{{bus::GroupColor, bus::CmdPenColor, int(palette.Color(3)), 0},
                                    {bus::GroupColor, bus::CmdBrushColor, int(palette.Color(28)), 0}}));
    EXPECT_EQ(Tools().ShapeForeClr->Brush().color(), toQColor(palette.Color(3)));
}

TEST_F(MainToolbars, EachDropDownEntrySendsItsStyleAndShowsItsGlyph) {
    struct Case {
        MPopupMenu* Menu;
        MDockToolBarButton* Button;
        int Entry;
        Message Sent;
        const char* Glyph;
    };
    TMainToolbars& t = Tools();
    const std::vector<Case> cases{
        {t.BrushMenu, t.Brush, 2, {201, 204, 6, 0}, "B_bsCross.bmp"},
        {t.BrushMenu, t.Brush, 1, {201, 204, 7, 0}, "B_bsDiagCross.bmp"},
        {t.BrushMenu, t.Brush, 5, {201, 204, 2, 0}, "B_bsHorizontal.bmp"},
        {t.PenMenu, t.Pen, 1, {201, 203, 1, 0}, "B_psDash.bmp"},
        {t.WidthMenu, t.Thick, 4, {201, 202, 5, 0}, "B_width5.bmp"},
        {t.WidthMenu, t.Thick, 0, {201, 202, 1, 0}, "B_width1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Glyph);
        Host.Sent.clear();
        // Triggering the action directly takes the menu's path without showing it.
        c.Menu->actions().at(c.Entry)->trigger();
        EXPECT_EQ(Host.Sent, std::vector<Message>{c.Sent});
        EXPECT_EQ(Rgb(c.Button->Glyph()), LoadToolbarGlyph(QString::fromLatin1(c.Glyph)));
    }
    EXPECT_EQ(t.BrushMenu->actions().at(2)->data().toInt(), 1476);
    EXPECT_EQ(t.WidthMenu->actions().at(4)->data().toInt(), 1488);

    // Another window's menu with the same command numbers is not ours.
    Host.Sent.clear();
    // The foreign menu is registered with the shared TDropdownList, so only the owner check keeps
    // its command away from this toolbar.
    MPopupMenu foreign(nullptr);
    foreign.addAction(QStringLiteral("x"))->setData(1476);
    TDropdownList::Instance().AddMenu(&foreign);
    foreign.actions().at(0)->trigger();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_EQ(Rgb(t.Brush->Glyph()), LoadToolbarGlyph(QStringLiteral("B_bsHorizontal.bmp")));
}

TEST_F(MainToolbars, ButtonsSendTheirMessagesAndPasteSwitchesToTheSelection) {
    TMainToolbars& t = Tools();
    // Paste is the only button that sends two messages.
    const std::vector<std::pair<MDockToolBarButton*, std::vector<Message>>> cases{
        {t.BtnPaste, {{1, 69, 1, 1}, {401, 0, 32, 0}}},
        {t.BtnFillSompa, {{401, 11, 12, 0}}},
        {t.BtnEraserClr, {{401, 1, 10, 0}}},
        {t.BtnAmp, {{101, 102, 0, 0}}},
        {t.BtnRot270, {{1, 55, 0, 0}}},
        {t.btnHome, {{101, 106, 0, 0}}},
    };
    for (const auto& [button, sent] : cases) {
        Host.Sent.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // The button's hint names the failing case.
        EXPECT_EQ(Host.Sent, sent) << button->Hint().toStdString();
    }
    Host.Sent.clear();
    // Paste is clicked again on its own to check the tool switch, apart from its messages.
    QTest::mouseClick(t.BtnPaste, Qt::LeftButton);
    EXPECT_TRUE(t.BtnSelect->Down());
    EXPECT_FALSE(t.BtnPen->Down());

    // The grid colour keeps its colour as it is chosen; a cancelled dialog sends nothing. The dialog
    // first offers the drawings' own light grey, then the colour chosen last.
    Host.Sent.clear();
    // The first click chooses 0xFF0000 and sends it; the second is cancelled. Host.Sent therefore
    // holds only the first click's message, while Offered shows the grey first and then the colour
    // chosen last.
    Host.DialogColor = 0xFF0000;
    QTest::mouseClick(t.BtnGridClr, Qt::LeftButton);
    EXPECT_EQ(Host.Offered, 0xD3D3D3u);
    Host.DialogColor.reset();
    QTest::mouseClick(t.BtnGridClr, Qt::LeftButton);
    EXPECT_EQ(Host.Offered, 0xFF0000u);
    EXPECT_EQ(Host.Sent, (std::vector<Message>{{101, 105, 0xFF0000, 0}}));

    // The seams of the selection dialogs: nothing is shown and nothing sent until they exist.
    Host.Sent.clear();
    // The misspelt member name is the real one.
    QTest::mouseClick(t.BtnPasteMuiti, Qt::LeftButton);
    EXPECT_TRUE(Host.Sent.empty());
}

TEST_F(MainToolbars, StatusReadOutAndPatternSample) {
    // SetXY writes into the host's labels with "X:" and "Y:" prefixes.
    Tools().SetXY(12, 7);
    EXPECT_EQ(Host.X.text(), QStringLiteral("X:12"));
    EXPECT_EQ(Host.Y.text(), QStringLiteral("Y:7"));

    // Without a drawing that copied its selection the sample stays as it was.
    Host.Answer = bus::NoAnswer;
    const QPixmap before = Tools().MImagePattern->Picture();
    QTest::mouseDClick(Tools().MImagePattern, Qt::LeftButton);
    EXPECT_EQ(Host.Sent, (std::vector<Message>{{201, 205, 0, 0}}));
    EXPECT_EQ(Tools().MImagePattern->Picture().toImage(), before.toImage());
    // An answer of 0 lets the double-click fill the sample.
    Host.Answer = 0;
    QTest::mouseDClick(Tools().MImagePattern, Qt::LeftButton);
    EXPECT_FALSE(Tools().MImagePattern->Picture().isNull());
}

// ---- Pictures that cannot be read.

TEST(MainToolbarPictures, AMissingOrUnreadableGlyphIsShownOnceAndTheToolbarsStillStand) {
    // A private toolbar folder is built with every picture but B_width3, which is missing. B_psDot
    // is replaced by bytes that begin like a bitmap but are not one.
    QTemporaryDir dir;
    const QString toolbars = dir.filePath(QStringLiteral("Bitmaps/Toolbars"));
    ASSERT_TRUE(QDir().mkpath(toolbars));
    const QDir source(kdstest::SourcePath(QStringLiteral("resources/Bitmaps/Toolbars")));
    for (const QString& name : source.entryList(QDir::Files)) {
        if (name != QStringLiteral("B_width3.bmp")) {
            ASSERT_TRUE(QFile::copy(source.filePath(name), QDir(toolbars).filePath(name)));
        }
    }
    QFile::remove(QDir(toolbars).filePath(QStringLiteral("B_psDot.bmp")));
    kdstest::WriteFile(QDir(toolbars).filePath(QStringLiteral("B_psDot.bmp")), "BM not a picture");

    // The trailing '/' matches the form AppFolder values take elsewhere.
    AppFolderScope folder(dir.path() + QLatin1Char('/'));
    // Created before the frame so that the load failures are recorded.
    kdstest::MScriptedMessages messages;
    Languages lang(LanguageEnglish);
    RecordingHost host;
    ToolsFrame frame(lang.Pack(), LanguageEnglish, host);
    ASSERT_EQ(messages.Coded.size(), 2u);
    for (const auto& shown : messages.Coded) {
        EXPECT_EQ(shown.Code, 11);
        EXPECT_EQ(shown.SubCode, 3350);
    }
    EXPECT_TRUE(messages.Coded[0].Args.endsWith(QStringLiteral("B_psDot.bmp")));
    EXPECT_TRUE(messages.Coded[1].Args.endsWith(QStringLiteral("B_width3.bmp")));
    // WidthGlyphFirst + 2 is the third width glyph, B_width3; PenGlyphFirst + 2 is B_psDot.
    EXPECT_TRUE(frame.Tools->GlyphImage(WidthGlyphFirst + 2).isNull());
    EXPECT_TRUE(frame.Tools->GlyphImage(PenGlyphFirst + 2).isNull());
    EXPECT_TRUE(frame.Tools->WidthMenu->actions().at(2)->icon().isNull());

    // The entry without a picture still works and puts its empty picture on the button.
    frame.Tools->WidthMenu->actions().at(2)->trigger();
    // The third width entry still sends width 3.
    EXPECT_EQ(host.Sent, (std::vector<Message>{{201, 202, 3, 0}}));
    EXPECT_TRUE(frame.Tools->Thick->Glyph().isNull());
}

// ---- The Arabic width menu.

// The columns of a menu item's glyph (its white strip marks them) and of its text's dark pixels.
struct ItemInk {
    int GlyphLeft, GlyphRight, TextLeft, TextRight;
};
// Works in two passes. The glyph's columns are the span of pure-white pixels. The text's columns
// are the span of dark pixels (grey below 100) outside that span widened by 3. For example, a
// glyph at x 150..165 leaves x 147..168 out of the text scan.
ItemInk Ink(const QImage& Image, const QRect& Item) {
    ItemInk ink{Image.width(), -1, Image.width(), -1};
    for (int x = Item.left(); x <= Item.right(); ++x)
        for (int y = Item.top(); y <= Item.bottom(); ++y)
            if (Image.pixel(x, y) == qRgb(255, 255, 255)) {
                ink.GlyphLeft = std::min(ink.GlyphLeft, x);
                ink.GlyphRight = std::max(ink.GlyphRight, x);
            }
    for (int y = Item.top(); y <= Item.bottom(); ++y)
        for (int x = Item.left(); x <= Item.right(); ++x)
            if ((x < ink.GlyphLeft - 3 || x > ink.GlyphRight + 3) && qGray(Image.pixel(x, y)) < 100) {
                ink.TextLeft = std::min(ink.TextLeft, x);
                ink.TextRight = std::max(ink.TextRight, x);
            }
    return ink;
}

// In Arabic the width menu runs from the right: each glyph at the item's right, its text ending
// next to it; in English the other way round.
TEST(MainToolbarMenus, TheArabicWidthMenusTextsEndAtItsRight) {
    AppFolderScope folder(StationResources());
    for (const int language : {LanguageArabic, LanguageEnglish}) {
        SCOPED_TRACE(language == LanguageArabic ? "Arabic" : "English");
        Languages lang(language);
        RecordingHost host;
        ToolsFrame frame(lang.Pack(), language, host);
        MPopupMenu* menu = frame.Tools->WidthMenu;
        // Emitting aboutToShow lets the menu set its texts and direction, and adjustSize fixes its
        // geometry before the grab.
        emit menu->aboutToShow();
        menu->adjustSize();
        const QImage image = menu->grab().toImage();
        EXPECT_EQ(menu->actions().at(0)->text(),
                  language == LanguageArabic ? QStringLiteral("عرض 1") : QStringLiteral("Width 1"));
        // Every item's text edge is compared with the first item's within 1 pixel, so the texts
        // must line up on one edge.
        const ItemInk first = Ink(image, menu->actionGeometry(menu->actions().at(0)));
        for (QAction* a : menu->actions()) {
            const ItemInk ink = Ink(image, menu->actionGeometry(a));
            ASSERT_GE(ink.TextRight, ink.TextLeft);
            ASSERT_GE(ink.GlyphRight, ink.GlyphLeft);
            if (language == LanguageArabic) {
                // In Arabic the text ends left of the glyph, and the glyph sits in the right half
                // of the menu.
                EXPECT_LT(ink.TextRight, ink.GlyphLeft);
                EXPECT_NEAR(ink.TextRight, first.TextRight, 1);
                EXPECT_GT(ink.GlyphLeft, menu->width() / 2);
            } else {
                EXPECT_GT(ink.TextLeft, ink.GlyphRight);
                EXPECT_NEAR(ink.TextLeft, first.TextLeft, 1);
                EXPECT_LT(ink.GlyphRight, menu->width() / 2);
            }
        }
    }
}

// A language switch of the running station turns the menus' texts, their direction and the
// toolbars' hints, and leaves the colour read-out its numbers.
TEST(MainToolbarMenus, FollowTheLanguageSwitch) {
    AppFolderScope folder(StationResources());
    Languages lang(LanguageEnglish);
    RecordingHost host;
    ToolsFrame frame(lang.Pack(), LanguageEnglish, host);
    TMainToolbars& t = *frame.Tools;
    // Only the pack's language number changes; the frame is not rebuilt.
    lang.Pack().SetLanguageNumber(LanguageArabic);
    // The menu takes the new language when it is about to show.
    emit t.BrushMenu->aboutToShow();
    EXPECT_EQ(t.BrushMenu->actions().at(2)->text(), QStringLiteral("شبكة"));
    EXPECT_EQ(t.BrushMenu->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(t.Thick->Hint(), QStringLiteral("سمك القلم"));
    // The colour read-out holds numbers, so a language switch leaves it as it was.
    EXPECT_EQ(t.LabelBValue->text(), QStringLiteral("0"));
    // Switching back checks that the change runs both ways.
    lang.Pack().SetLanguageNumber(LanguageEnglish);
    emit t.BrushMenu->aboutToShow();
    EXPECT_EQ(t.BrushMenu->actions().at(2)->text(), QStringLiteral("Cross"));
    EXPECT_EQ(t.BrushMenu->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(t.BtnPaste->Hint(), QStringLiteral("Paste"));
}

} // namespace
