/*
 * Turns each step of the engine's fabric into pixels on a board's 24-bit picture, and keeps the
 * colour table it draws with. DrawStep picks one of three drawings by the engine's view and style.
 * The colour and carrier rows are built in FRow at three bytes per entry and handed to the board's
 * pattern, while the stitch drawing stamps glyph runs straight into the picture. Every drawing
 * first asks MakeRoom for lines, which may grow the picture, move it down or shift the view, and
 * then reports the rows it touched through OnRowsWritten. BuildStitchGlyphs must run after Colors
 * or LargeStitch change and before a stitch drawing, because the stitch drawing stamps from
 * FGlyphRuns.
 */
#include "app/fabric/UGtestDraw.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor GlyphWhite = 0xFEFEFE; // white is the glyphs' transparent colour
constexpr int FallGlyphs = 16;          // the glyph set of a stitch knitted without yarn

int StitchCode(std::uint32_t V) {
    return int(V & stCodeMask);
}

// The signed transfer offset of a stitch word.
int TransferOffset(std::uint32_t V) {
    // The distance bits are masked to stDistanceMax after the shift, and the sign is a separate
    // flag, so a word with the negative flag and distance 0 still gives 0.
    const int size = int((V >> stDistanceShift) & stDistanceMax);
    return (V & stDistanceNegative) ? -size : size;
}

// A stitch with no carrier and one with the dropped flag both count as fallen, whatever their
// distance.
bool IsFall(std::uint32_t V) {
    return StitchCode(V) == int(stNoCarrier) || (V & stDropped);
}

// No loop to show on this side: look at the other.
bool ShowsNothing(std::uint32_t V) {
    // An old loop counts like an empty needle in the colour row; the stitch drawing instead gives
    // an old loop the front glyph.
    return StitchCode(V) == int(stEmpty) || (V & stOld);
}

// A stitch drawn in the Transfered Stitch colour: moved across the beds without racking and lying
// on its own needle. One moved away with the racking and back again (its racking bits set, the
// distance 0) shows its yarn as a stitch that never left.
bool TransferedInPlace(std::uint32_t V, int Offset) {
    return (V & stMovedStraight) && Offset == 0;
}

// The bed index of a stitch word is 1 with the rear flag and 0 otherwise, and it is compared with
// the engine's RenderSide.
int SideOf(std::uint32_t V) {
    return (V & stRear) ? 1 : 0;
}

// Writes bits 16..23 first, then 8..15, then 0..7, at the entry's start. Row must already hold
// Index + 1 entries, as FillRow makes it.
void PutEntry(ByteWriter& Row, int Index, TColor Colour) {
    std::uint8_t* p = Row.Buffer().data() + std::size_t(Index) * NeedleEntrySize;
    p[0] = std::uint8_t(Colour >> 16);
    p[1] = std::uint8_t(Colour >> 8);
    p[2] = std::uint8_t(Colour);
}

// Sizes the row to exactly Count entries (none when Count is negative) and paints each one, so no
// entry of an earlier, wider row survives.
void FillRow(ByteWriter& Row, int Count, TColor Colour) {
    Row.Buffer().resize(std::size_t(std::max(Count, 0)) * NeedleEntrySize);
    for (int i = 0; i < Count; ++i)
        PutEntry(Row, i, Colour);
}

// Indexed by glyph number 0..5; the names form part of the resource names.
const char* const GlyphNames[GlyphKinds] = {"Front", "Rear", "R1", "L1", "R2", "L2"};

// Loads the resource picture for a size and glyph and converts each pixel to $00BBGGRR, with red
// in the low byte. A picture that fails to load comes back 0 x 0, since a null QImage has no size.
MmapRect ReadGlyph(int Size, int Glyph) {
    const QImage image(QStringLiteral(":/gtest/Img%1%2.ppm").arg(Size).arg(QLatin1String(GlyphNames[Glyph])));
    MmapRect r;
    r.Width = image.width();
    r.Height = image.height();
    r.InitPixels();
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            const QRgb p = image.pixel(x, y);
            r.SetPixel(x, y, TColor(qRed(p)) | (TColor(qGreen(p)) << 8) | (TColor(qBlue(p)) << 16));
        }
    return r;
}

} // namespace

// ============================================================================ Colours

TGtestColors DefaultGtestColors() {
    constexpr TColor carriers[8] = {0x0000AA, 0x00FF00, 0xFF0000, 0x00FFFF,
                                    0xFFFF00, 0xFF00FF, 0x00AAAA, 0xAAAA00};
    TGtestColors c{};
    for (int k = 0; k < 8; ++k)
        c[std::size_t(2 * k)] = c[std::size_t(2 * k + 1)] = carriers[k];
    c[gtcolor::Transfered] = 0x82A30F;
    c[gtcolor::RightTransfered] = 0xC12CCA;
    c[gtcolor::LeftTransfered] = 0xCA822C;
    c[gtcolor::Opposite] = 0x14B6AD;
    c[gtcolor::Fall] = 0x000088;
    return c;
}

// Only the 16 carrier entries move, and the five special colours keep indexes 16..20 from the
// copy. Example: carrier 3 on rail 2 is table entry 2*2+1 = 5 and file entry 8+2 = 10.
TGtestColors FileOrderOf(const TGtestColors& Table) {
    TGtestColors f = Table;
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 8; ++k)
            f[std::size_t((r - 1) * 8 + k - 1)] = Table[std::size_t(2 * (k - 1) + r - 1)];
    return f;
}

// The exact inverse of FileOrderOf, so TableOrderOf(FileOrderOf(t)) equals t for every table.
TGtestColors TableOrderOf(const TGtestColors& File) {
    TGtestColors t = File;
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 8; ++k)
            t[std::size_t(2 * (k - 1) + r - 1)] = File[std::size_t((r - 1) * 8 + k - 1)];
    return t;
}

// Only exactly YcCacheSize bytes are accepted. Each colour is read little-endian from its four
// bytes, and the fourth byte is dropped.
std::optional<TGtestColors> ParseYcCache(const QByteArray& Bytes) {
    if (Bytes.size() != YcCacheSize)
        return std::nullopt;
    TGtestColors c{};
    const auto* p = reinterpret_cast<const std::uint8_t*>(Bytes.constData());
    for (int i = 0; i < gtcolor::Count; ++i) {
        const std::uint8_t* v = p + 4 * i;
        // A value is a signed 32-bit number; only its colour bytes are kept.
        c[std::size_t(i)] = (TColor(v[0]) | (TColor(v[1]) << 8) | (TColor(v[2]) << 16)) & 0xFFFFFF;
    }
    return c;
}

// Each value is written little-endian with its top byte 0, so ParseYcCache reads back the same
// 24-bit colours.
QByteArray YcCacheBytes(const TGtestColors& FileOrder) {
    QByteArray b(YcCacheSize, '\0');
    for (int i = 0; i < gtcolor::Count; ++i) {
        const TColor v = FileOrder[std::size_t(i)] & 0xFFFFFF;
        for (int j = 0; j < 4; ++j)
            b[4 * i + j] = char((v >> (8 * j)) & 0xFF);
    }
    return b;
}

std::optional<TGtestColors> ReadYcCacheFile(const QString& FileName) {
    // Only a plain file is read: a pipe or a device would block or never end.
    if (!QFileInfo(FileName).isFile())
        return std::nullopt;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a good file holds is enough to tell a longer one.
    return ParseYcCache(f.read(YcCacheSize + 1));
}

// A failed open returns false before the existing file is touched; otherwise the result is that of
// commit().
bool WriteYcCacheFile(const QString& FileName, const TGtestColors& FileOrder) {
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(YcCacheBytes(FileOrder));
    return f.commit();
}

// Splits the colour into red, blue and green as c[0..2], then scales each channel by a percentage
// chosen by the shade and by the channel's rank. A colour is grey when blue and green each lie
// within red/10 of red; with red below 10 that bound is 0, so such a colour is never grey.
// Example: $AAAAAA is grey and gives 153, 119 and 68 in every channel, that is $999999, $777777
// and $444444.
std::array<TColor, 3> StitchShades(TColor Colour) {
    const int c[3] = {int(Colour & 0xFF), int((Colour >> 16) & 0xFF),
                      int((Colour >> 8) & 0xFF)}; // red, blue, green
    const int red = c[0];
    const bool grey = std::abs(red - c[1]) < red / 10 && std::abs(red - c[2]) < red / 10;
    // Ranks in the order red, blue, green: the first largest, the last smallest, the remaining one.
    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (c[i] > c[largest])
            largest = i;
    // Between the two channels left, <= lets the later one win a tie. Example: pure green $00FF00
    // has c = {0, 0, 255}, so green is largest and blue beats red for smallest. Red then ranks 1
    // and blue 2, and shade 1 keeps 65% of green (165) with the other channels at 0.
    int smallest = -1;
    for (int i = 0; i < 3; ++i)
        if (i != largest && (smallest < 0 || c[i] <= c[smallest]))
            smallest = i;
    int rank[3];
    for (int i = 0; i < 3; ++i)
        rank[i] = i == largest ? 0 : i == smallest ? 2 : 1;
    static constexpr int GreyPercent[3] = {90, 70, 40};
    // Rows are shades 0..2 and columns the ranks largest, middle and smallest; each darker shade
    // drops the weaker channels first.
    static constexpr int RankPercent[3][3] = {{100, 87, 50}, {65, 40, 0}, {37, 0, 0}};
    std::array<TColor, 3> shades{};
    for (int j = 0; j < 3; ++j) {
        int v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = c[i] * (grey ? GreyPercent[j] : RankPercent[j][rank[i]]) / 100;
        // Reassembled as $00BBGGRR, where v[2] is green and v[1] is blue.
        shades[std::size_t(j)] = TColor(v[0]) | (TColor(v[2]) << 8) | (TColor(v[1]) << 16);
    }
    return shades;
}

// All twelve pictures load once, on the first call, and stay for the life of the program. A Size
// other than 14 gives the size-10 set, and Glyph is clamped to 0..5, so every argument gives a
// valid reference.
const MmapRect& StitchGlyphPicture(int Size, int Glyph) {
    static const auto pictures = [] {
        std::array<std::array<MmapRect, GlyphKinds>, 2> p;
        for (int g = 0; g < GlyphKinds; ++g) {
            p[0][std::size_t(g)] = ReadGlyph(14, g);
            p[1][std::size_t(g)] = ReadGlyph(10, g);
        }
        return p;
    }();
    return pictures[Size == 14 ? 0 : 1][std::size_t(std::clamp(Glyph, 0, GlyphKinds - 1))];
}

// ============================================================================ The drawing

MGtestDrawing::MGtestDrawing(TBoardSheet& Board, MGtestEngine& Engine) : FBoard(Board), FEngine(Engine) {}

// Both sides are at least 1, so the picture is never empty. The fabric's room becomes the whole
// new picture.
void MGtestDrawing::NewBoard(int Columns, int Lines) {
    // Every byte is written here: the picture is not cleared first.
    TBitmap b = TBitmap::Unfilled(std::max(Columns, 1), std::max(Lines, 1), pf24bit);
    std::memset(b.Bits(), 0xFF, b.ImageSize());
    FBoard.SetRaster(std::move(b));
    FRoomLines = BoardHeight();
    ClearNeedleCache();
}

void MGtestDrawing::ClearNeedleCache() {
    // Sized to the working width: needles beyond it are never read.
    FNeedles.assign(std::size_t(std::max(FEngine.Width(), 0)), MNeedleCell{});
    FLastFabricRow = -1;
}

void MGtestDrawing::BuildStitchGlyphs() {
    const int s = StitchSize();
    for (int c = 1; c <= 17; ++c) {
        // Sets 0..15 take the 16 carrier-rail colours, and set 16 takes the Fall colour.
        TColor colour = c <= 16 ? Colors[std::size_t(c - 1)] : Colors[gtcolor::Fall];
        colour &= 0xFFFFFF;
        // Pure white yarn becomes $FEFEFE so that its stitches do not vanish into the transparent
        // white.
        if (colour == White)
            colour = GlyphWhite;
        const std::array<TColor, 3> shade = StitchShades(colour);
        for (int g = 0; g < GlyphKinds; ++g) {
            MmapRect& glyph = FGlyphs[std::size_t(c - 1)][std::size_t(g)];
            glyph.Assign(StitchGlyphPicture(s, g));
            for (int y = 0; y < glyph.Height; ++y)
                for (int x = 0; x < glyph.Width; ++x) {
                    const TColor p = glyph.GetPixel(x, y);
                    // Only the four marker colours are swapped, for the set's colour and its three
                    // shades; every other pixel stays, white included, and white then becomes the
                    // transparent colour.
                    const TColor n = p == 0xBFFFFF   ? colour
                                     : p == 0x60DFFF ? shade[0]
                                     : p == 0x0097DF ? shade[1]
                                     : p == 0x000060 ? shade[2]
                                                     : p;
                    if (n != p)
                        glyph.SetPixel(x, y, n);
                }
            glyph.Transparent = true;
            glyph.TransparentColor = White;
            FGlyphRuns[std::size_t(c - 1)][std::size_t(g)] = RunsOf(glyph);
        }
    }
    // The white block under a needle's glyph: every pixel written.
    FWhiteRuns = MGlyphRuns{};
    FWhiteRuns.Width = FWhiteRuns.Height = s;
    // One white line of s pixels is shared, because every run points at offset 0, so the block
    // costs only 3s bytes.
    FWhiteRuns.Bytes.assign(std::size_t(s) * 3, 0xFF);
    for (int y = 0; y < s; ++y)
        FWhiteRuns.Runs.push_back({y, 0, s, 0});
}

// Scans each line from left to right, skipping transparent pixels and starting a run at each
// opaque one. The run's pixels are appended as blue, green, red, so its Offset is the size of
// Bytes when it began. A picture without Transparent set becomes one run per line.
MGtestDrawing::MGlyphRuns MGtestDrawing::RunsOf(const MmapRect& Glyph) {
    MGlyphRuns r;
    // Reading a pixel moves the picture's stream: a copy (sharing the pixels) is read.
    MmapRect g = Glyph;
    r.Width = g.Width;
    r.Height = g.Height;
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width;) {
            const auto opaque = [&](int X) {
                return !g.Transparent || g.GetPixel(X, y) != g.TransparentColor;
            };
            if (!opaque(x)) {
                ++x;
                continue;
            }
            MGlyphRuns::MRun run{y, x, 0, r.Bytes.size()};
            for (; x < g.Width && opaque(x); ++x, ++run.Count) {
                const TColor p = g.GetPixel(x, y);
                r.Bytes.push_back(std::uint8_t(p >> 16));
                r.Bytes.push_back(std::uint8_t(p >> 8));
                r.Bytes.push_back(std::uint8_t(p));
            }
            r.Runs.push_back(run);
        }
    return r;
}

void MGtestDrawing::StampRuns(int X, int Y, const MGlyphRuns& Glyph) {
    if (!FBoard.RasterValid())
        return;
    TBitmap& board = FBoard.Raster();
    const int w = board.Width(), h = board.Height();
    // Wholly off the board: nothing to copy (most needles of a wide stitch drawing).
    if (X >= w || Y >= h || X + Glyph.Width <= 0 || Y + Glyph.Height <= 0)
        return;
    std::uint8_t* const top = board.ScanLine(0);
    const std::size_t line = std::size_t(board.BytesPerLine());
    for (const MGlyphRuns::MRun& run : Glyph.Runs) {
        const int y = Y + run.Y;
        if (y < 0 || y >= h)
            continue;
        // The source start moves past the pixels cut on the left. Example: a 10-pixel run starting
        // at column -3 keeps columns 0..6 and skips its first 3 pixels, that is 9 bytes.
        const int x0 = std::max(X + run.X, 0), x1 = std::min(X + run.X + run.Count, w);
        if (x0 >= x1)
            continue;
        std::memcpy(top + std::size_t(y) * line + 3 * std::size_t(x0),
                    Glyph.Bytes.data() + run.Offset + 3 * std::size_t(x0 - X - run.X),
                    3 * std::size_t(x1 - x0));
    }
}

namespace {
// The glyph set of a colour and the glyph of a kind (see LoadStitchGlyph).
int GlyphSet(int Colour) {
    // Colours 1..16 pick sets 0..15; any other code, 0 included, picks set 16, the Fall colour's.
    return Colour >= 1 && Colour <= 16 ? Colour - 1 : FallGlyphs;
}
int GlyphOfKind(int Kind) {
    // Example: kind 1 (one needle right) picks glyph 2, R1, while 100 and 101 both pick glyph 1,
    // the rear one.
    return Kind == -2 ? 5 : Kind == -1 ? 3 : Kind == 0 ? 0 : Kind == 1 ? 2 : Kind == 2 ? 4 : 1;
}
} // namespace

const MmapRect& MGtestDrawing::LoadStitchGlyph(int Kind, int Colour) const {
    return FGlyphs[std::size_t(GlyphSet(Colour))][std::size_t(GlyphOfKind(Kind))];
}

const MGtestDrawing::MGlyphRuns& MGtestDrawing::GlyphRuns(int Kind, int Colour) const {
    return FGlyphRuns[std::size_t(GlyphSet(Colour))][std::size_t(GlyphOfKind(Kind))];
}

// Codes outside 1..16 give white, which in a colour row is the empty background.
TColor MGtestDrawing::YarnColor(int Code) const {
    return Code >= 1 && Code <= 16 ? Colors[std::size_t(Code - 1)] : White;
}

TColor MGtestDrawing::JaquardColor(std::uint32_t V) const {
    if (IsFall(V))
        return Colors[gtcolor::Fall];
    return YarnColor(StitchCode(V));
}

// Checks run in the order of the Normal colour row, leaving out its opposite-bed case: fallen
// first, then moved in place, then the sign of the distance. 0xFFFFFFFF lies outside the 24-bit
// colours and marks a stitch that did not move; the colour row turns it into white.
TColor MGtestDrawing::TransferColor(std::uint32_t V) const {
    if (IsFall(V))
        return Colors[gtcolor::Fall];
    const int offset = TransferOffset(V);
    if (TransferedInPlace(V, offset))
        return Colors[gtcolor::Transfered];
    if (offset > 0)
        return Colors[gtcolor::RightTransfered];
    if (offset < 0)
        return Colors[gtcolor::LeftTransfered];
    return 0xFFFFFFFF; // none
}

// Without a picture nothing is drawn. The stitch view wins over any style; among the colour views,
// YC draws carriers and every other style draws a colour row.
void MGtestDrawing::DrawStep() {
    if (!FBoard.RasterValid())
        return;
    if (FEngine.View == gvStitch)
        DrawStitchRow();
    else if (FEngine.Style == gsYC)
        DrawCarrierRow();
    else
        DrawColorRow();
}

// Returns at once while the room holds more than Line + Margin lines. Below BoardLimit the room
// grows by Grow lines, at least 1. At BoardLimit or more the picture moves down ScrollLines lines,
// DisplayRow and Line drop with it so the fabric keeps its pixels, and the view's bottom goes 3
// stitches below Line. Both cases call OnBoardChanged.
void MGtestDrawing::MakeRoom(int& Line, int Margin, int Grow) {
    const int room = RoomLines();
    if (room > Line + Margin)
        return;
    if (room < BoardLimit) {
        const int next = room + std::max(Grow, 1);
        if (!Headroom) {
            GrowBoard(BoardWidth(), next);
        } else {
            // The picture grows once, straight to the most lines a board grown line by line
            // reaches, so that no later step waits on a copy of the whole board into fresh memory
            // (which cost a run of 1000 rows half its time). The rows in view move as they would on
            // a board of exactly the room's lines.
            const int h = BoardHeight();
            const TBoardRect v = FBoard.VisibleCells();
            if (next > h)
                GrowBoard(BoardWidth(), std::max(next, BoardLimit + std::max(Grow, 1)));
            FRoomLines = next;
            FBoard.SetFirstRow(BoardHeight() - RoomLines());
            // This is how far the room's top line moved in board rows, and the view moves with it
            // so it keeps its place within the room. Example: a first grow of a 100-line board
            // with 100 lines of room and Grow 50 makes the picture 2550 lines and the room 150,
            // and moves the view down 2400 rows.
            const int shift = (BoardHeight() - next) - (h - room);
            if (shift != 0 && v.Bottom >= v.Top)
                FBoard.SetVisibleCells({v.Left, v.Top + shift, v.Right, v.Bottom + shift});
        }
    } else {
        ScrollBoardDown(ScrollLines);
        FEngine.DisplayRow -= ScrollLines;
        Line -= ScrollLines;
        ScrollViewTo(Line - 3 * StitchSize());
    }
    if (OnBoardChanged)
        OnBoardChanged();
}

void MGtestDrawing::WriteRow(int Line, int First, int Count) {
    FBoard.Pattern().WriteNeedleRow(FRow, Line, First, Count);
}

// Clamps the range to the picture's rows, and reports nothing when no part of it lies on the
// board.
void MGtestDrawing::RowsWritten(int Top, int Bottom) {
    const int h = BoardHeight();
    Top = std::max(Top, 0);
    Bottom = std::min(Bottom, h - 1);
    if (Top > Bottom)
        return;
    if (OnRowsWritten)
        OnRowsWritten(Top, Bottom);
}

// In the Normal style the row comes from the copies in StitchBeds[2] and [3], and an empty copy of
// the render side means no row in this step. The other side falls back to its live bed when it has
// no copy. The other styles draw the live beds, and only on a step whose StitchFlag is 1.
void MGtestDrawing::DrawColorRow() {
    const int render = FEngine.RenderSide == 1 ? 1 : 0;
    const int other = 1 - render;
    const MJacquardBed* f = nullptr;
    const MJacquardBed* o = nullptr;
    int line = 0;
    if (FEngine.Style == gsNormal) {
        // A row is ready when a course of the render side was completed in the step: it lies on the
        // line the course was counted on before its completion advanced the fabric row.
        const MJacquardBed& copy = FEngine.StitchBeds[std::size_t(2 + render)];
        if (copy.Width() == 0)
            return;
        f = &copy;
        const MJacquardBed& otherCopy = FEngine.StitchBeds[std::size_t(2 + other)];
        o = otherCopy.Width() > 0 ? &otherCopy : &FEngine.StitchBeds[std::size_t(other)];
        line = FEngine.DisplayRow - 1;
    } else {
        if (FEngine.StitchFlag != 1)
            return;
        f = &FEngine.StitchBeds[std::size_t(render)];
        o = &FEngine.StitchBeds[std::size_t(other)];
        line = FEngine.DisplayRow;
    }
    if (line < 1)
        return;
    const int width = f->Width();
    FillRow(FRow, width, White);
    for (int n = 1; n <= width; ++n) {
        std::uint32_t v = f->GetNeedle(n);
        TColor colour = White;
        if (FEngine.Style == gsNormal) {
            if (ShowsNothing(v))
                v = o->GetNeedle(n);
            // The order of the checks decides the colour: a fallen stitch beats a loop on the
            // opposite bed, which beats any transfer, and only a stitch that stayed put shows its
            // yarn.
            if (!ShowsNothing(v)) {
                const bool opposite = SideOf(v) != render;
                const int offset = TransferOffset(v);
                if (IsFall(v))
                    colour = Colors[gtcolor::Fall];
                else if (opposite)
                    colour = Colors[gtcolor::Opposite];
                else if (TransferedInPlace(v, offset))
                    colour = Colors[gtcolor::Transfered];
                else if (offset > 0)
                    colour = Colors[gtcolor::RightTransfered];
                else if (offset < 0)
                    colour = Colors[gtcolor::LeftTransfered];
                else
                    colour = YarnColor(StitchCode(v));
            }
        } else if (FEngine.Style == gsJaquard) {
            colour = JaquardColor(v);
        } else {
            const TColor t = TransferColor(v);
            colour = t == 0xFFFFFFFF ? White : t;
        }
        PutEntry(FRow, n - 1, colour);
    }
    // Room comes first because MakeRoom may move the picture and lower line, so the row index is
    // taken only after it.
    MakeRoom(line, 0, GrowLines);
    WriteRow(line, FirstNeedleColumn, FEngine.Width());
    const int row = BoardHeight() - line;
    RowsWritten(row, row);
}

// Draws three board lines per step: the needle row at line and at line + 2, and between them a
// full-width row of the paths that the selected carriers of the previous system travelled. Margin
// 2 makes room for line + 2 before anything is written.
void MGtestDrawing::DrawCarrierRow() {
    int line = FEngine.DisplayRow;
    if (line < 1)
        return;
    MakeRoom(line, 2, GrowLines);
    const int boardWidth = BoardWidth();
    const int w = FEngine.Width();
    FillRow(FRow, boardWidth, White);
    const MRegisters& regs = FEngine.Sequencer.Regs;
    const int system = regs.PrevSystem;
    bool drawn = false;
    // PrevSystem counts from 1; outside the carrier list no carrier row is drawn.
    if (system >= 1 && system <= int(regs.Row.Carriers.size())) {
        const MffMap& set = regs.Row.Carriers[std::size_t(system - 1)];
        for (int k = 1; k <= 8; ++k) {
            if (!set.IsSet(k - 1))
                continue;
            for (int r = 1; r <= 2; ++r) {
                const MYcData& yc = (r == 1 ? regs.Rail1 : regs.Rail2)[std::size_t(k - 1)];
                if (!yc.Selected)
                    continue;
                // Decoded positions move 20 columns right, past the columns before
                // FirstNeedleColumn. The span between the previous and current position is clamped
                // to 1..boardWidth, and it is worked out in 64 bits so the +20 cannot overflow an
                // int. Later carriers, and rail 2, paint over earlier paths where they overlap.
                const std::int64_t a = std::int64_t(MYcData::DecodePosition(yc.Previous, w)) + 20;
                const std::int64_t b = std::int64_t(MYcData::DecodePosition(yc.Current, w)) + 20;
                const std::int64_t lo = std::max<std::int64_t>(std::min(a, b), 1);
                const std::int64_t hi = std::min<std::int64_t>(std::max(a, b), boardWidth);
                const TColor colour = Colors[std::size_t(2 * (k - 1) + r - 1)];
                for (std::int64_t x = lo; x <= hi; ++x)
                    PutEntry(FRow, int(x - 1), colour);
                drawn = true;
            }
        }
    }
    // The carrier line keeps what it held when no path was drawn.
    if (drawn)
        WriteRow(line + 1, 1, boardWidth);
    // The needle row uses the live bed of the render side with the Jaquard colours, and is written
    // twice so that the carrier row sits between two copies.
    const MJacquardBed& f = FEngine.StitchBeds[FEngine.RenderSide == 1 ? 1 : 0];
    const int width = f.Width();
    FillRow(FRow, width, White);
    for (int n = 1; n <= width; ++n)
        PutEntry(FRow, n - 1, JaquardColor(f.GetNeedle(n)));
    WriteRow(line, FirstNeedleColumn, w);
    WriteRow(line + 2, FirstNeedleColumn, w);
    const int h = BoardHeight();
    // Rows h - line - 2 to h - line cover lines line + 2 down to line.
    RowsWritten(h - line - 2, h - line);
}

// Draws the current fabric line as stitch pictures s lines high, with their bottom on row h -
// line. FNeedles records for each needle what to show and what was last drawn there, so only
// changed needles are stamped.
void MGtestDrawing::DrawStitchRow() {
    const int s = StitchSize();
    int line = FEngine.DisplayRow;
    if (line < 1)
        return;
    if (line != FLastFabricRow) {
        for (MNeedleCell& c : FNeedles)
            c.KindDrawn = c.ColourDrawn = -1;
        FLastFabricRow = line;
    }
    // The stitch drawing grows by the drawing area less 10 lines, and never by less than
    // GrowLines. Margin 13 leaves room for a 14-line stitch above line.
    const int area = std::max(AreaLines - 10, GrowLines);
    if (RoomLines() <= line + 13) {
        MakeRoom(line, 13, area);
        // When the picture scrolls, it and line move together, so the drawn markers stay true.
        // FLastFabricRow takes the lowered line so that the next step does not reset them.
        FLastFabricRow = line;
    }
    const int render = FEngine.RenderSide == 1 ? 1 : 0;
    const MJacquardBed& f = FEngine.StitchBeds[std::size_t(render)];
    const MJacquardBed& o = FEngine.StitchBeds[std::size_t(1 - render)];
    const int w = std::min<int>(FEngine.Width(), int(FNeedles.size()));
    for (int n = 1; n <= w; ++n) {
        std::uint32_t v = f.GetNeedle(n);
        // A word of 0 counts as empty, just as the empty code does, and then the other bed's
        // needle is tried.
        if (StitchCode(v) == int(stEmpty) || v == 0)
            v = o.GetNeedle(n);
        MNeedleCell& c = FNeedles[std::size_t(n - 1)];
        // Kind codes: 100 means empty (a white block), 101 a loop on the other bed (the rear
        // glyph), 0 an old or unmoved loop (the front glyph), and -2..2 the clamped transfer
        // distance, so a stitch moved more than two needles shows as moved two.
        if (StitchCode(v) == int(stEmpty) || v == 0) {
            c.Kind = 100;
            c.Colour = 0;
            continue;
        }
        c.Colour = StitchCode(v);
        if (SideOf(v) != render)
            c.Kind = 101;
        else if (v & stOld)
            c.Kind = 0;
        else
            c.Kind = std::clamp(TransferOffset(v), -2, 2);
    }
    const int h = BoardHeight();
    // The top row of the stitch squares, which are s lines ending at row h - line.
    const int row = h - line - s + 1;
    // The needles whose pictures (at most two stitches to their left) start right of the board
    // leave nothing on it.
    const int shown = std::min(w, (BoardWidth() + s - 1) / s + 2);
    // Counts every changed needle, whether shown or not.
    int redrawn = 0;
    // The first pass lays the background of each changed, shown needle: a white block where there
    // is nothing, and the rear glyph under every kind except front. The second pass puts the
    // kind's glyph on top, so a glyph reaching over a changed neighbour is not covered by that
    // neighbour's background.
    for (int n = 1; n <= w; ++n) {
        const MNeedleCell& c = FNeedles[std::size_t(n - 1)];
        if (c.Kind == c.KindDrawn && c.Colour == c.ColourDrawn)
            continue;
        ++redrawn;
        const int x = (n - 1) * s;
        if (n > shown)
            continue;
        if (c.Kind == 100)
            StampRuns(x, row, FWhiteRuns);
        else if (c.Kind != 0)
            StampRuns(x, row, GlyphRuns(101, c.Colour));
    }
    for (int n = 1; n <= w; ++n) {
        MNeedleCell& c = FNeedles[std::size_t(n - 1)];
        if (c.Kind == c.KindDrawn && c.Colour == c.ColourDrawn)
            continue;
        const int x = (n - 1) * s;
        if (n <= shown && c.Kind >= -2 && c.Kind <= 2) {
            const MGlyphRuns& g = GlyphRuns(c.Kind, c.Colour);
            // A glyph moved right starts Kind stitches left of its needle. Every glyph sits with
            // its bottom on row h - line, whatever its height.
            StampRuns(c.Kind > 0 ? x - c.Kind * s : x, h - line - g.Height + 1, g);
        }
        // Markers are also set for needles beyond shown, so those count as drawn until they
        // change.
        c.KindDrawn = c.Kind;
        c.ColourDrawn = c.Colour;
    }
    FLastRedrawn = redrawn;
    RowsWritten(row, h - line);
}

// With no picture, another width or fewer lines, a white picture is rebuilt and the old one is
// copied in aligned bottom-left, losing its top or right where the new one is smaller. The same
// height keeps the picture, and more lines at the same width add white lines on top.
void MGtestDrawing::GrowBoard(int Width, int Height) {
    const int oldW = BoardWidth(), oldH = BoardHeight();
    if (!FBoard.RasterValid() || Width != oldW || Height < oldH) {
        // Another width or a lower board: a new picture with the old one at its bottom left.
        TBitmap b = TBitmap::Unfilled(std::max(Width, 1), std::max(Height, 1), pf24bit);
        std::memset(b.Bits(), 0xFF, b.ImageSize());
        if (FBoard.RasterValid()) {
            const int rows = std::min(oldH, b.Height());
            const int bytes = std::min(oldW, b.Width()) * 3;
            for (int y = 0; y < rows; ++y)
                std::memcpy(b.ScanLine(b.Height() - 1 - y), FBoard.Raster().ScanLine(oldH - 1 - y),
                            std::size_t(bytes));
        }
        FBoard.SetRaster(std::move(b));
        return;
    }
    if (Height == oldH)
        return;
    // The new lines are filled white and the old ones copied below them: no clearing first, which
    // cost as much again as the copy on a board of 2500 lines.
    TBitmap b = TBitmap::Unfilled(Width, Height, pf24bit);
    const int added = Height - oldH;
    // The lines of one width follow each other: one fill and one copy.
    const std::size_t line = std::size_t(b.BytesPerLine());
    std::memset(b.ScanLine(0), 0xFF, line * std::size_t(added));
    // The old lines start at line added, so fabric line L keeps its pixels at its new row Height -
    // L.
    std::memcpy(b.ScanLine(added), FBoard.Raster().ScanLine(0), line * std::size_t(oldH));
    FBoard.SetRaster(std::move(b));
}

// memmove is used because source and target overlap; the bottom N lines fall off and the top N
// become white.
void MGtestDrawing::ScrollBoardDown(int N) {
    const int h = BoardHeight();
    if (N < 1 || h < N)
        return;
    TBitmap& r = FBoard.Raster();
    const std::size_t line = std::size_t(r.BytesPerLine());
    std::memmove(r.ScanLine(0) + line * std::size_t(N), r.ScanLine(0), line * std::size_t(h - N));
    std::memset(r.ScanLine(0), 0xFF, line * std::size_t(N));
}

// Line N becomes board row h - N at the view's bottom, and the top follows from the view's row
// count. A view that would reach above the room's top line, or that has no rows, stays where it
// is.
void MGtestDrawing::ScrollViewTo(int N) {
    if (N < 1)
        N = 1;
    const TBoardRect v = FBoard.VisibleCells();
    const int rows = v.Bottom - v.Top + 1;
    const int h = BoardHeight();
    const int bottom = h - N;
    const int top = bottom - rows + 1;
    // The view stays within the room's lines.
    if (top - (h - RoomLines()) < 0 || rows < 1)
        return;
    FBoard.SetVisibleCells({v.Left, top, v.Right, bottom});
}

// Counts capacities rather than sizes for the row buffer, the needle cache and the runs, so
// reserved but unused memory is included.
std::size_t MGtestDrawing::MemoryBytes() const {
    std::size_t n =
        FBoard.Raster().ImageSize() + FRow.Buffer().capacity() + FNeedles.capacity() * sizeof(MNeedleCell);
    for (const auto& set : FGlyphs)
        for (const MmapRect& g : set)
            n += std::size_t(g.Pixels.size());
    for (const auto& set : FGlyphRuns)
        for (const MGlyphRuns& g : set)
            n += g.Bytes.capacity() + g.Runs.capacity() * sizeof(MGlyphRuns::MRun);
    return n;
}
