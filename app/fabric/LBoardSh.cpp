/*
 * Implements the board sheet's cell access, pixel-buffer transfers, viewport arithmetic and zoom
 * picture on top of one 24-bit raster. Cell calls index the raster directly and check against
 * FLastCol and FLastRow, while buffers are read through TBufferRows, which steps through a BMP
 * stream by a row stride. FViewRect (window pixels) and FVisible (cells) are kept in step:
 * SetViewRect and the scroll calls settle the visible cells, then trim the pixel edges to whole
 * cells. CellToPixel and PixelToCell convert between the two from those rectangles and FCellSize,
 * and the paint and selection rectangles are derived through them. ZoomCells draws a cell range
 * magnified into FZoom, which its next call replaces.
 */
#include "app/fabric/LBoardSh.h"

#include "model/UcstmExp.h"
#include "model/UmapRect.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Scroll distances are bounded so that negating one never overflows.
constexpr int ScrollLimit = 1 << 30;

// Used wherever 64-bit cell or pixel arithmetic is narrowed back to int, so results past the int
// range saturate instead of wrapping.
int ClampToInt(std::int64_t V) {
    return int(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Moves the span First .. Last by N cells (back for a negative N), stopping at 0 and at Limit.
void ShiftSpan(int& First, int& Last, int N, int Limit, int Floor = 0) {
    // A backward shift is cut to the room above Floor, a forward one to the room below Limit and
    // never made negative. Example: First 5, Last 9, Limit 20, N 15 gives min(15, 11) = 11, so the
    // span becomes 16 .. 20.
    N = N < 0 ? -std::min(-N, First - Floor) : std::max(0, std::min(N, Limit - Last));
    First += N;
    Last += N;
}

// The rows of a buffer's BMP image, top-down; empty when the stream does not hold a 24-bit picture
// of the buffer's size. Works on a const buffer: nothing is written through it by the readers.
struct TBufferRows {
    const std::uint8_t* Top = nullptr;
    qsizetype Stride = 0;
    int Width = 0;
    int Height = 0;
    // Row 0 is at Top and each next row lies Stride bytes earlier; a negative Stride, as ZoomCells
    // gives the raster, steps forward instead.
    const std::uint8_t* Row(int Y) const { return Top - qsizetype(Y) * Stride; }
};

std::uint32_t U32At(const QByteArray& Bytes, qsizetype Pos) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(Bytes.constData() + Pos);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The buffer's pixel block is found from the image size at byte 34 of its stream and its rows from
// its width; a stream of fewer than 8 bits per pixel (byte 28) raises MException 5001/1.
TBufferRows RowsOf(const MmapRect& Buffer) {
    TBufferRows rows;
    const QByteArray& px = Buffer.Pixels;
    if (Buffer.Width <= 0 || Buffer.Height <= 0 || px.size() < MmapRect::HeadersSize)
        return rows;
    const auto* p = reinterpret_cast<const std::uint8_t*>(px.constData());
    // Bytes 28 and 29 are read as one little-endian 16-bit count.
    if (int(p[28]) + (int(p[29]) << 8) < 8)
        RaiseM(5001, 1);
    const qsizetype stride = Buffer.Stride();
    const qsizetype imageSize = qsizetype(U32At(px, 34));
    // The stated image size must fit in the bytes after the headers and cover Height rows of
    // Stride bytes; otherwise the rows stay empty and each caller acts as if there were no
    // picture.
    if (imageSize > px.size() - MmapRect::HeadersSize || imageSize < stride * Buffer.Height)
        return rows;
    rows.Stride = stride;
    rows.Width = Buffer.Width;
    rows.Height = Buffer.Height;
    // The pixel data is taken to end at the stream's end, so the last Stride bytes are row 0 (the
    // top) and the rows run back from there.
    rows.Top = p + px.size() - stride;
    return rows;
}

} // namespace

void NormalizeRect(TBoardRect& Rect) {
    if (Rect.Left > Rect.Right)
        std::swap(Rect.Left, Rect.Right);
    if (Rect.Top > Rect.Bottom)
        std::swap(Rect.Top, Rect.Bottom);
}

// Example: Rect 5,5 .. 20,20 in Bounds 0,0 .. 9,9 becomes 5,5 .. 9,9 and returns 0. A miss leaves
// Rect equal to Bounds, so callers that must not act on a miss test the result.
int ClipRect(TBoardRect& Rect, const TBoardRect& Bounds) {
    NormalizeRect(Rect);
    const bool overlaps = Rect.Left <= Bounds.Right && Rect.Right >= Bounds.Left &&
                          Rect.Top <= Bounds.Bottom && Rect.Bottom >= Bounds.Top;
    if (!overlaps) {
        Rect = Bounds;
        return -1;
    }
    Rect.Left = std::max(Rect.Left, Bounds.Left);
    Rect.Top = std::max(Rect.Top, Bounds.Top);
    Rect.Right = std::min(Rect.Right, Bounds.Right);
    Rect.Bottom = std::min(Rect.Bottom, Bounds.Bottom);
    return 0;
}

int PointInRect(int X, int Y, const TBoardRect& Rect) {
    return X >= Rect.Left && X <= Rect.Right && Y >= Rect.Top && Y <= Rect.Bottom ? 0 : -1;
}

TBoardSheet::TBoardSheet() = default;
TBoardSheet::~TBoardSheet() = default;

void TBoardSheet::SetRaster(TBitmap&& Picture) {
    FRaster = std::move(Picture);
    FRasterValid = !FRaster.Empty();
    // Width() - 1 and Height() - 1 give -1 for an empty picture, so every cell check then fails as
    // it does with no raster.
    FLastCol = FRaster.Width() - 1;
    FLastRow = FRaster.Height() - 1;
    FFirstRow = 0;
    // Runs last so an override sees the new limits and the reset first row.
    RasterReplaced();
}

void TBoardSheet::ClearRaster() {
    FRaster = TBitmap();
    FRasterValid = false;
    FLastCol = FLastRow = -1;
    FFirstRow = 0;
    RasterReplaced();
}

void TBoardSheet::SetFirstRow(int Row) {
    // With no raster FLastRow is -1; the upper bound max(-1, 0) keeps the clamp range valid and
    // the first row stays 0.
    FFirstRow = std::clamp(Row, 0, std::max(FLastRow, 0));
}

MRowView TBoardSheet::RowView() {
    if (!FRasterValid)
        return {};
    return {FRaster.Bits(), FRaster.BytesPerLine(), FRaster.Width(), FRaster.Height()};
}

MRowView TBoardSheet::ReadView() const {
    if (!FRasterValid)
        return {};
    // Read only: the row view's pointer is not const.
    return {const_cast<std::uint8_t*>(FRaster.Bits()), FRaster.BytesPerLine(), FRaster.Width(),
            FRaster.Height()};
}

MRasterPattern& TBoardSheet::Pattern() {
    // Mostly read; a row written is first written through the raster's own row.
    FPattern.SetView(ReadView());
    // Calls the raster's non-const ScanLine for the row before the pattern writes through the
    // read-only view. The lambda holds this; the pattern is a member and the sheet cannot be
    // copied, so it stays tied to its own sheet.
    FPattern.OnWrite = [this](int Row) { (void)FRaster.ScanLine(Row); };
    return FPattern;
}

// ---- Cells.

TColor TBoardSheet::GetCell(int X, int Y) const {
    // Reads through the const ScanLine, so a const sheet can be queried; both limits are -1
    // without a picture.
    if (!FRasterValid || X < 0 || Y < 0 || X > FLastCol || Y > FLastRow)
        return BrushColor;
    return CellColorOf(FRaster.ScanLine(Y) + 3 * std::size_t(X));
}

std::uint8_t* TBoardSheet::SeekCell(int X, int Y) {
    if (!FRasterValid || X < 0 || Y < 0 || X > FLastCol || Y > FLastRow)
        return nullptr;
    return FRaster.ScanLine(Y) + 3 * std::size_t(X);
}

TColor TBoardSheet::ReadCell(int X, int Y) {
    if (!FRasterValid || X < 0 || Y < 0 || X > FLastCol || Y > FLastRow)
        return 0;
    // std::as_const picks the const ScanLine, the same read path as GetCell; only the value
    // outside the picture differs (0, not the brush colour).
    return CellColorOf(std::as_const(FRaster).ScanLine(Y) + 3 * std::size_t(X));
}

void TBoardSheet::WriteCell(int X, int Y, TColor Color) {
    if (std::uint8_t* p = SeekCell(X, Y))
        PutCellColor(p, Color);
}

void TBoardSheet::SetCell(int Mode, int X, int Y, TColor Color) {
    // Every mode writes the cell; only mode 2 also invalidates its one-cell rectangle, and nothing
    // happens for a cell outside.
    std::uint8_t* p = SeekCell(X, Y);
    if (!p)
        return;
    PutCellColor(p, Color);
    if (Mode == 2)
        InvalidateCells({X, Y, X, Y});
}

void TBoardSheet::GetMapRect(int X, int Y, MmapRect& Buffer) const {
    const int left = std::max(X, 0);
    const int top = std::max(Y, 0);
    // Edges are computed in 64 bits because X + Width - 1 can pass the int range. Example: X -2,
    // width 5, last column 9 gives columns 0 .. 2, so the buffer shrinks to 3 wide and its column
    // 0 is cell 0, not cell -2.
    const int right = ClampToInt(std::min<std::int64_t>(std::int64_t(X) + Buffer.Width - 1, FLastCol));
    const int bottom = ClampToInt(std::min<std::int64_t>(std::int64_t(Y) + Buffer.Height - 1, FLastRow));
    const bool inside =
        FRasterValid && Buffer.Width > 0 && Buffer.Height > 0 && left <= right && top <= bottom;
    // The size is set before the pixels are made, so the headers written by InitPixels or
    // InitUnfilled describe the cut rectangle.
    Buffer.Width = inside ? right - left + 1 : 0;
    Buffer.Height = inside ? bottom - top + 1 : 0;
    // The copy writes every cell of the buffer.
    if (!inside) {
        Buffer.InitPixels();
        return;
    }
    Buffer.InitUnfilled();
    const MRowView rows = Buffer.RowView();
    for (int y = 0; y < Buffer.Height; ++y)
        std::memcpy(rows.Row(y), FRaster.ScanLine(top + y) + 3 * std::size_t(left),
                    3 * std::size_t(Buffer.Width));
}

namespace {
// The buffer's columns that land inside a picture Width cells wide when its left column is at X:
// Bx0..Bx1 (none when Bx0 > Bx1).
void ColumnsInside(const TBufferRows& Rows, int Width, int X, int& Bx0, int& Bx1) {
    // Example: X -3, buffer 10 wide, picture 5 wide gives Bx0 3 and Bx1 min(9, 7) = 7, so buffer
    // columns 3 .. 7 land on picture columns 0 .. 4.
    Bx0 = int(std::max<std::int64_t>(0, -std::int64_t(X)));
    Bx1 = int(std::min<std::int64_t>(Rows.Width - 1, std::int64_t(Width) - 1 - X));
}

// Puts the buffer's row By, columns Bx0..Bx1, into a picture row at column X + Bx0.
void PutRowCells(std::uint8_t* Row, const TBufferRows& Rows, int By, int Bx0, int Bx1, int X,
                 const MmapRect& Buffer) {
    const std::uint8_t* src = Rows.Row(By) + 3 * std::size_t(Bx0);
    std::uint8_t* dst = Row + 3 * std::size_t(std::int64_t(X) + Bx0);
    const std::size_t count = std::size_t(Bx1 - Bx0 + 1);
    if (!Buffer.Transparent) {
        std::memcpy(dst, src, 3 * count);
        return;
    }
    // With transparency each cell is compared as a colour and copied alone; any colour other than
    // the transparent one overwrites the target cell.
    for (std::size_t i = 0; i < count; ++i, src += 3, dst += 3)
        if (CellColorOf(src) != Buffer.TransparentColor)
            std::memcpy(dst, src, 3);
}
} // namespace

void PutBufferCells(TBitmap& Target, int X, int Y, const MmapRect& Buffer) {
    const TBufferRows rows = RowsOf(Buffer);
    if (!rows.Top || Target.Empty())
        return;
    // The buffer's columns and rows that land inside the picture.
    int bx0 = 0, bx1 = 0;
    ColumnsInside(rows, Target.Width(), X, bx0, bx1);
    const int by0 = int(std::max<std::int64_t>(0, -std::int64_t(Y)));
    // Rows are cut like columns; an empty row range just leaves the loop below with nothing to do,
    // while an empty column range returns first.
    const int by1 = int(std::min<std::int64_t>(rows.Height - 1, std::int64_t(Target.Height()) - 1 - Y));
    if (bx0 > bx1)
        return;
    for (int by = by0; by <= by1; ++by)
        PutRowCells(Target.ScanLine(Y + by), rows, by, bx0, bx1, X, Buffer);
}

void PutBufferRow(std::uint8_t* Row, int Width, int RowY, int X, int Y, const MmapRect& Buffer) {
    const TBufferRows rows = RowsOf(Buffer);
    // by is the buffer row that lands on picture row RowY, computed in 64 bits so a far-off Y
    // cannot wrap; rows outside the buffer leave Row untouched.
    const std::int64_t by = std::int64_t(RowY) - Y;
    if (!rows.Top || by < 0 || by >= rows.Height)
        return;
    int bx0 = 0, bx1 = 0;
    ColumnsInside(rows, Width, X, bx0, bx1);
    if (bx0 <= bx1)
        PutRowCells(Row, rows, int(by), bx0, bx1, X, Buffer);
}

void TBoardSheet::PutMapRect(int Mode, int X, int Y, const MmapRect& Buffer) {
    if ((Mode == 0 || Mode == 2) && FRasterValid)
        PutBufferCells(FRaster, X, Y, Buffer);
    // The repaint covers the buffer's whole place from its own Width and Height, even when RowsOf
    // would reject its stream; InvalidateCells clips it to the view and skips it without a raster.
    if ((Mode == 1 || Mode == 2) && Buffer.Width > 0 && Buffer.Height > 0)
        InvalidateCells({X, Y, ClampToInt(std::int64_t(X) + Buffer.Width - 1),
                         ClampToInt(std::int64_t(Y) + Buffer.Height - 1)});
}

// ---- The viewport.

void TBoardSheet::SetViewRect(const TBoardRect& R) {
    FReqViewRect = R;
    FViewRect = R;
    const int cs = FCellSize;
    // Columns keep the left edge.
    const int n = (R.Right - R.Left + 1) / cs;
    if ((R.Right - R.Left + 1) % cs != 0)
        FViewRect.Right = R.Left + n * cs - 1;
    FVisible.Right = FVisible.Left + n - 1;
    // The left visible column is kept unless the span would pass the last column; then it slides
    // left, and if that passes column 0 the view narrows to the cells that exist. Example: n 7, 5
    // columns, Left 2: Right 8 becomes 4, Left -2 becomes 0, and the view is 20 pixels wide at
    // cell size 4.
    if (FVisible.Right > FLastCol) {
        FVisible.Left -= FVisible.Right - FLastCol;
        FVisible.Right = FLastCol;
    }
    if (FVisible.Left < 0) {
        FVisible.Left = 0;
        FViewRect.Right = FViewRect.Left + (FVisible.Right - FVisible.Left + 1) * cs - 1;
    }
    // Rows keep the bottom line.
    const int m = (R.Bottom - R.Top + 1) / cs;
    if ((R.Bottom - R.Top + 1) % cs != 0)
        FViewRect.Bottom = R.Top + m * cs - 1;
    // The bottom row is kept unless it is not usable: at or above the first row, not below the
    // top, or past the last row; then the view starts from the picture's bottom line.
    if (FVisible.Bottom <= FFirstRow || FVisible.Bottom <= FVisible.Top || FVisible.Bottom > FLastRow)
        FVisible.Bottom = FLastRow;
    FVisible.Top = FVisible.Bottom - m + 1;
    // With fewer shown rows than fit, the top is pinned to the first row and the bottom becomes
    // the first row plus m - 1, capped at the last row. Example: first row 0, last row 9, m 15,
    // bottom 9: top -5 becomes 0, bottom stays 9, and the view is 10 cells high.
    if (FVisible.Top < FFirstRow) {
        FVisible.Bottom = std::min(FVisible.Bottom - FVisible.Top + FFirstRow, FLastRow);
        FVisible.Top = FFirstRow;
        FViewRect.Bottom = FViewRect.Top + (FVisible.Bottom - FVisible.Top + 1) * cs - 1;
    }
}

void TBoardSheet::MoveViewTo(int X, int Y) {
    // FVisible is left alone, so the same cells now start at the new pixel.
    const int dx = X - FViewRect.Left, dy = Y - FViewRect.Top;
    for (TBoardRect* r : {&FViewRect, &FReqViewRect}) {
        r->Left += dx;
        r->Right += dx;
        r->Top += dy;
        r->Bottom += dy;
    }
}

void TBoardSheet::SetVisibleCells(const TBoardRect& C) {
    TBoardRect c = C;
    // A rectangle missing the shown rows entirely becomes all of them, from FFirstRow down to the
    // last row.
    ClipRect(c, {0, FFirstRow, FLastCol, FLastRow});
    FVisible = c;
    // Only the right and bottom pixel edges follow; the left and top stay where SetViewRect or
    // MoveViewTo put them.
    FViewRect.Right = (c.Right - c.Left + 1) * FCellSize + FViewRect.Left - 1;
    FViewRect.Bottom = (c.Bottom - c.Top + 1) * FCellSize + FViewRect.Top - 1;
}

void TBoardSheet::ScrollUp(int N) {
    // Rows shift back toward FFirstRow rather than row 0, and SetVisibleCells then recomputes the
    // view's edges from the new span.
    ShiftSpan(FVisible.Top, FVisible.Bottom, -std::clamp(N, -ScrollLimit, ScrollLimit), FLastRow, FFirstRow);
    SetVisibleCells(FVisible);
}

void TBoardSheet::ScrollDown(int N) {
    ShiftSpan(FVisible.Top, FVisible.Bottom, std::clamp(N, -ScrollLimit, ScrollLimit), FLastRow, FFirstRow);
    SetVisibleCells(FVisible);
}

void TBoardSheet::ScrollLeft(int N) {
    ShiftSpan(FVisible.Left, FVisible.Right, -std::clamp(N, -ScrollLimit, ScrollLimit), FLastCol);
    SetVisibleCells(FVisible);
}

void TBoardSheet::ScrollRight(int N) {
    ShiftSpan(FVisible.Left, FVisible.Right, std::clamp(N, -ScrollLimit, ScrollLimit), FLastCol);
    SetVisibleCells(FVisible);
}

// Products run in 64 bits and are clamped, so cells far off the view give saturated pixels instead
// of wrapped ones.
TBoardPoint TBoardSheet::CellToPixel(int X, int Y) const {
    return {ClampToInt((std::int64_t(X) - FVisible.Left) * FCellSize + FViewRect.Left),
            ClampToInt((std::int64_t(Y) - FVisible.Top) * FCellSize + FViewRect.Top)};
}

TBoardPoint TBoardSheet::PixelToCell(int PX, int PY) const {
    // The division truncates toward zero, so a pixel less than one cell left of or above the view
    // maps to the first visible column or row. Example: view left 10, cell size 4, pixel 7: -3 / 4
    // is 0, giving Visible.Left.
    return {ClampToInt((std::int64_t(PX) - FViewRect.Left) / FCellSize + FVisible.Left),
            ClampToInt((std::int64_t(PY) - FViewRect.Top) / FCellSize + FVisible.Top)};
}

TBoardRect TBoardSheet::CellsToPixels(const TBoardRect& C) const {
    const TBoardPoint a = CellToPixel(C.Left, C.Top);
    const TBoardPoint b = CellToPixel(C.Right, C.Bottom);
    // The bottom-right corner is the last pixel of the last cell, so the rectangle covers whole
    // cells.
    return {a.X, a.Y, ClampToInt(std::int64_t(b.X) + FCellSize - 1),
            ClampToInt(std::int64_t(b.Y) + FCellSize - 1)};
}

void TBoardSheet::SetPaintRect(const TBoardRect& R) {
    TBoardRect r = R;
    ClipRect(r, FViewRect);
    const int cs = FCellSize;
    const TBoardRect& v = FViewRect;
    // After clipping r lies inside the view, so the offsets are not negative and the divisions
    // round down. Example: view left 0, cell size 4, pixels 5 .. 9 widen to 4 .. 11.
    r.Left = v.Left + (r.Left - v.Left) / cs * cs;
    r.Top = v.Top + (r.Top - v.Top) / cs * cs;
    r.Right = v.Left + ((r.Right - v.Left) / cs + 1) * cs - 1;
    r.Bottom = v.Top + ((r.Bottom - v.Top) / cs + 1) * cs - 1;
    FPaintRect = r;
    const TBoardPoint a = PixelToCell(r.Left, r.Top);
    const TBoardPoint b = PixelToCell(r.Right, r.Bottom);
    FPaintCells = {a.X, a.Y, b.X, b.Y};
}

void TBoardSheet::SetPaintCells(const TBoardRect& C) {
    TBoardRect c = C;
    ClipRect(c, FVisible);
    FPaintCells = c;
    FPaintRect = CellsToPixels(c);
}

void TBoardSheet::SelectionPixelsToCells() {
    // The corners are ordered first so the cells from PixelToCell are ordered too; the round trip
    // snaps SelRect to the whole cells it touches.
    NormalizeRect(SelRect);
    const TBoardPoint a = PixelToCell(SelRect.Left, SelRect.Top);
    const TBoardPoint b = PixelToCell(SelRect.Right, SelRect.Bottom);
    SelCells = {a.X, a.Y, b.X, b.Y};
    SelectionCellsToPixels();
}

void TBoardSheet::SelectionCellsToPixels() {
    NormalizeRect(SelCells);
    // Clipped to the whole picture from row 0, not just the shown rows; a selection off the
    // picture becomes all of it.
    ClipRect(SelCells, {0, 0, FLastCol, FLastRow});
    SelRect = CellsToPixels(SelCells);
}

void TBoardSheet::InvalidateCells(const TBoardRect& C) {
    if (!FRasterValid)
        return;
    TBoardRect c = C;
    NormalizeRect(c);
    TBoardRect p = CellsToPixels(c);
    // The result is tested because ClipRect turns a rectangle off the view into the whole view,
    // which would otherwise repaint everything.
    if (ClipRect(p, FViewRect) == 0)
        Invalidate(p);
}

// ---- The zoom picture.

const TBitmap& TBoardSheet::ZoomCells(int X1, int Y1, int X2, int Y2, const MmapRect* Source) {
    // Without a source or a valid raster the rows stay empty; Width 0 then makes X2 -1 and the
    // call ends with an empty picture.
    TBufferRows rows;
    if (Source) {
        rows = RowsOf(*Source);
    } else if (FRasterValid) {
        if (FRaster.BitsPerPixel() < 8)
            RaiseM(5001, 1);
        rows.Top = std::as_const(FRaster).Bits();
        // The raster's rows are top-down in memory, so a negative stride makes Row(y) step forward
        // from Bits by BytesPerLine.
        rows.Stride = -qsizetype(FRaster.BytesPerLine());
        rows.Width = FRaster.Width();
        rows.Height = FRaster.Height();
    }
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, rows.Width - 1);
    Y2 = std::min(Y2, rows.Height - 1);
    if (!rows.Top || X1 > X2 || Y1 > Y2) {
        FZoom = TBitmap();
        return FZoom;
    }
    const int cs = FCellSize;
    const bool grid = GridShown();
    const int cells = X2 - X1 + 1;
    // Each cell becomes cs x cs pixels; the picture can be left unfilled because every pixel row
    // is written below.
    FZoom = TBitmap::Unfilled(cells * cs, (Y2 - Y1 + 1) * cs, pf24bit);
    const std::size_t rowBytes = 3 * std::size_t(cells) * std::size_t(cs);
    std::uint8_t grey[3];
    PutCellColor(grey, GridColor);
    for (int y = Y1; y <= Y2; ++y) {
        const std::uint8_t* src = rows.Row(y) + 3 * std::size_t(X1);
        const int top = (y - Y1) * cs;
        // The cell row's pixel row of colour, built once and copied into the cell's other rows.
        std::uint8_t* line = FZoom.ScanLine(grid ? top + 1 : top);
        std::uint8_t* d = line;
        for (int x = 0; x < cells; ++x, src += 3)
            for (int k = 0; k < cs; ++k, d += 3)
                std::memcpy(d, grid && k == cs - 1 ? grey : src, 3);
        for (int k = grid ? 2 : 1; k < cs; ++k)
            std::memcpy(FZoom.ScanLine(top + k), line, rowBytes);
        if (grid) {
            std::uint8_t* g = FZoom.ScanLine(top);
            for (std::size_t i = 0; i < rowBytes; i += 3)
                std::memcpy(g + i, grey, 3);
        }
    }
    // The reference is to the member FZoom, so the next zoom call overwrites what it shows.
    return FZoom;
}

const TBitmap& TBoardSheet::ZoomPaintCells() {
    // Zooms the cells last set by SetPaintRect or SetPaintCells.
    return ZoomCells(FPaintCells.Left, FPaintCells.Top, FPaintCells.Right, FPaintCells.Bottom);
}
