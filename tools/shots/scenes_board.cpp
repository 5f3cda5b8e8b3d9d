// Scenes of the drawing board: the board window with a selection and a floating paste, and the six
// picture dialogs.

#include "tools/shots/CatalogueBox.h"
#include "tools/shots/Shots.h"
#include "tools/shots/WindowFrame.h"

#include "app/board/LBoardWindow.h"
#include "app/board/UPictureDialogs.h"
#include "editors/NumEdit_m.h"
#include "platform/AppFolder.h"
#include "ui/RadioButton_m.h"
#include "ui/Umessage.h"
#include "ui/checkbox_m.h"

#include <QSlider>

#include <cstdlib>

namespace {

// A knitted pattern drawn here: bands of diamonds and zigzags in six yarn colours.
TColor PatternCell(int X, int Y) {
    // Yarns are picked by index only: 4 fills the diamond centres, 0 or 5 the diamond rings, 1 the
    // diamond background, 3 and 5 the two zigzag lines and 2 the zigzag background.
    static const TColor yarns[] = {0x2A2AB0, 0xE8E8E8, 0x3C7A1E, 0x1E5AC8, 0x30B4E6, 0x402818};
    // Rows fall into bands 20 high, and each cell is placed in its own 20 x 20 tile. Even bands
    // hold diamonds and odd bands zigzags, so the 120 rows give bands 0 to 5.
    const int band = Y / 20;
    const int x = X % 20, y = Y % 20;
    if (band % 2 == 0) {
        // This is the step distance from the tile centre (10, 10). For example, x = 13, y = 11
        // gives d = 4, which is even and at most 7, so the cell is a ring cell.
        const int d = std::abs(x - 10) + std::abs(y - 10);
        if (d <= 3)
            return yarns[4];
        // Rings sit at d = 4 and 6 only. Their colour alternates by pairs of bands: band 0 and
        // band 4 give (band / 2) % 2 == 0 and use yarn 0, while band 2 uses yarn 5.
        if (d <= 7 && (d % 2) == 0)
            return yarns[(band / 2) % 2 == 0 ? 0 : 5];
        return yarns[1];
    }
    // zig climbs from 0 to 4 across x 0..9 and mirrors back across 10..19. For example, x = 9 and
    // x = 10 both give 4, and x = 0 and x = 19 give 0.
    const int zig = (x < 10 ? x : 19 - x) / 2;
    // The second line mirrors this one. At zig = 4 the lines cover rows 9,10 and 10,11; row 10
    // takes yarn 3 because this test runs first.
    if (y == zig + 5 || y == zig + 6)
        return yarns[3];
    if (y == 14 - zig || y == 15 - zig)
        return yarns[5];
    return yarns[2];
}

// A small heart motif of the paste, with the brush colour (white) where it is transparent.
TColor MotifCell(int X, int Y) {
    // Rows are indexed by Y from 0 to 5 and columns by X from 0 to 6, matching the 7 x 6 paste
    // filled in the board scene.
    static const char* rows[] = {".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."};
    // The background value equals the paste's TransparentColor set below.
    return rows[Y][X] == 'X' ? 0x2020D0 : 0xFFFFFF;
}

} // namespace

KDS_SHOT_SCENE("board", "The drawing board: a 200 x 120 pattern at zoom 8 with the grid, a selection and a "
                        "floating paste") {
    ctx.Size = QSize(640, 420);
    auto w = std::make_unique<TBoardWindow>();
    w->resize(ctx.Size);
    // The raster is 24-bit, so cell x starts 3 * x bytes into its scan line.
    TBitmap picture(200, 120, pf24bit);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            PutCellColor(picture.ScanLine(y) + 3 * x, PatternCell(x, y));
    w->SetRaster(std::move(picture));
    w->SetGridFlag(true);
    // At zoom 8 the 200 x 120 picture is far larger than the 640 x 420 window, so only a part of
    // it is in view.
    w->SetPAmpFac(8);
    // The selection over a diamond near the bottom lines, and a heart floating beside it.
    w->SetSelectionCells({4, 84, 16, 96});
    MmapRect& m = w->PasteBuffer;
    m.Width = 7;
    m.Height = 6;
    // This comes after Width and Height are set, and before SetPixel fills the 7 x 6 cells.
    m.InitPixels();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            m.SetPixel(x, y, MotifCell(x, y));
    // The heart spans cells 24 to 30 and rows 104 to 109. That places it right of the selection,
    // which ends at 16, and inside zigzag band 5.
    m.PosX = 24;
    m.PosY = 104;
    m.Transparent = true;
    m.TransparentColor = 0xFFFFFF;
    m.Floating = true;
    return w;
}

KDS_SHOT_SCENE("picture-new", "The New Image dialog with its width and length") {
    return std::make_unique<TOFormNew>();
}

KDS_SHOT_SCENE("picture-colors",
               "The colour-count dialog with 16 colours, in its frame with its whole title") {
    auto f = std::make_unique<TFormColorNos>();
    f->SetColors(16);
    // Grab is replaced so that the shot is the framed window, and the dialog's title shows.
    ctx.Grab = [](QWidget* W) { return shots::FramedWindow(W); };
    return f;
}

KDS_SHOT_SCENE("picture-black-white", "The colour-count dialog asking the black-and-white method, under the "
                                      "title of its own command") {
    auto f = std::make_unique<TFormColorNos>();
    f->BlackWhiteMode = true;
    ctx.Grab = [](QWidget* W) { return shots::FramedWindow(W); };
    return f;
}

KDS_SHOT_SCENE("picture-filetype", "The image-type dialog with 16 colours checked") {
    auto f = std::make_unique<TFormFileType>();
    f->MRadioButton16clr->setChecked(true);
    return f;
}

KDS_SHOT_SCENE("picture-repeat", "The Repeat Paste dialog: 4 across, 3 upwards") {
    auto f = std::make_unique<TOFormPastRepeat>();
    f->MEditH->setText(QStringLiteral("4"));
    f->MEditV->setText(QStringLiteral("3"));
    return f;
}

KDS_SHOT_SCENE("picture-rotate", "The free-rotation dialog at 30 degrees") {
    auto f = std::make_unique<TFormRotFree>(nullptr);
    f->SetAngle(30);
    return f;
}

KDS_SHOT_SCENE("picture-resize",
               "The picture resize dialog of a 200 x 120 picture, aspect kept, stretching") {
    auto f = std::make_unique<TFormImageResize>(true, nullptr);
    f->SetWidth(200);
    f->SetLength(120);
    f->MCheckBoxAspect->setChecked(true);
    f->MCheckBoxStretch->setChecked(true);
    return f;
}

KDS_SHOT_SCENE("picture-resize-typing",
               "The picture resize dialog of a 120 x 80 picture while the length is typed again: emptied "
               "and \"10\" typed on the way to 100, the field shows what is typed") {
    auto f = std::make_unique<TFormImageResize>(true, nullptr);
    f->SetWidth(120);
    f->SetLength(80);
    // The field is first emptied and then set to "10", the step on the way to 100, so the shot
    // shows the text as typed.
    f->MEditLength->setText(QString());
    f->MEditLength->setText(QStringLiteral("10"));
    return f;
}

KDS_SHOT_SCENE("message-number-range",
               "The message OK gives for a number field left empty or out of its range: the rotation "
               "angle's range") {
    // The two range ends go to the message as one ';'-separated argument string.
    return shots::CatalogueBox(numbermsg::Code, numbermsg::OutOfRange, QStringLiteral("-359;359"), mbOK);
}
