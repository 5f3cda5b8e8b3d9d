#include "app/board/LGraphicWindow.h"

#include "app/frame/BusCodes.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImgCursors.h"
#include "model/UColors.h"
#include "model/Ucommon.h"
#include "platform/ColorQt.h"
#include "ui/GfxUtils.h"
#include "ui/UApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The tools: family, id, cursor.
constexpr std::array<TGraphicTool, 18> Tools = {{
    {1, 1, gcursor::Line},
    {1, 8, gcursor::Pencil},
    {1, 9, gcursor::Eraser},
    {1, 10, gcursor::EraserClr},
    {2, 2, gcursor::Ellipse},
    {2, 3, gcursor::FillEllipse},
    {4, 4, gcursor::Rect},
    {4, 5, gcursor::FillRect},
    {6, 6, gcursor::RoundRect},
    {6, 7, gcursor::FillRoundRect},
    {11, 11, gcursor::Rhombus},
    {11, 12, gcursor::FillRhombus},
    {0, 31, gcursor::Drop},
    {0, 32, gcursor::Select},
    {0, 33, gcursor::Text},
    {34, 34, gcursor::Magnify},
    {0, 35, gcursor::Fill},
    {0, 36, gcursor::Fill},
}};

// The picture a text block is made at: 96 dots per inch whatever the screen.
constexpr int TextDotsPerMeter = 3780;

TColor PixelOf(const QImage& I, int X, int Y) {
    return fromQRgb(reinterpret_cast<const QRgb*>(I.constScanLine(Y))[X]);
}

void SetPixelOf(QImage& I, int X, int Y, TColor C) {
    if (X >= 0 && Y >= 0 && X < I.width() && Y < I.height())
        reinterpret_cast<QRgb*>(I.scanLine(Y))[X] = toQRgb(C);
}

// A buffer of an RGB32 picture's size and pixels.
void BufferFromImage(const QImage& I, MmapRect& B) {
    B.Width = I.width();
    B.Height = I.height();
    B.InitPixels();
    const MRowView rows = B.RowView();
    for (int y = 0; y < B.Height; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(I.constScanLine(y));
        std::uint8_t* d = rows.Row(y);
        for (int x = 0; x < B.Width; ++x, d += 3)
            PutCellColor(d, fromQRgb(s[x]));
    }
}

// The pixels of a buffer as an RGB32 picture.
QImage ImageOfBuffer(MmapRect& B) {
    QImage out(std::max(B.Width, 1), std::max(B.Height, 1), QImage::Format_RGB32);
    out.fill(Qt::black);
    const MRowView rows = B.RowView();
    if (rows.IsEmpty())
        return out;
    for (int y = 0; y < B.Height; ++y) {
        const std::uint8_t* s = rows.Row(y);
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < B.Width; ++x, s += 3)
            d[x] = toQRgb(CellColorOf(s));
    }
    return out;
}

// Sets the cells A .. Z of row Y of a 24-bit picture (already cut to it) to Colour: the first cell
// is written, then the run copies itself onto its doubling end.
void FillCells(TBitmap& Picture, int Y, int A, int Z, TColor Colour) {
    if (A > Z)
        return;
    std::uint8_t* p = Picture.ScanLine(Y) + 3 * std::size_t(A);
    const std::size_t total = 3 * (std::size_t(Z) - std::size_t(A) + 1);
    PutCellColor(p, Colour);
    for (std::size_t done = 3; done < total; done *= 2)
        std::memcpy(p + done, p, std::min(done, total - done));
}

// ---- Pens and brushes of our own rasterising.

// Whether the I-th pixel of a width-1 line is set: dashes 4 on 2 off, dots 1 on 2 off.
bool PenOn(int PenStyle, int I) {
    switch (PenStyle) {
    case 1:
        return I % 6 < 4;
    case 2:
        return I % 3 == 0;
    default:
        return true;
    }
}

// Whether a brush of a style covers pixel (X, Y): solid everywhere, hollow nowhere, the hatchings
// every eighth row, column or diagonal, each the way its picture in the brush menu shows it: the
// forward diagonal runs from the upper left down to the lower right (\), the backward one from the
// lower left up to the upper right (/).
bool BrushOn(int BrushStyle, int X, int Y) {
    const int u = ((X % 8) + 8) % 8, v = ((Y % 8) + 8) % 8;
    const bool forward = (u - v + 8) % 8 == 0, backward = (u + v) % 8 == 0;
    switch (BrushStyle) {
    case 0:
        return true;
    case 2:
        return v == 0;
    case 3:
        return u == 0;
    case 4:
        return forward;
    case 5:
        return backward;
    case 6:
        return u == 0 || v == 0;
    case 7:
        return forward || backward;
    default:
        return false;
    }
}

// The nine points of a rhombus in the box (X1, Y1) .. (X2, Y2), right and bottom edges excluded:
// for an even size the four tips are two pixels wide.
std::array<QPoint, 9> RhombusPoints(int X1, int Y1, int X2, int Y2) {
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    if (X2 != X1)
        --X2;
    if (Y2 != Y1)
        --Y2;
    const int dx = (X2 - X1) % 2, dy = (Y2 - Y1) % 2;
    // The middle rounds down wherever the box lies, also past the picture's left or top edge.
    const int cx = X1 + (X2 - X1) / 2, cy = Y1 + (Y2 - Y1) / 2;
    return {QPoint(cx, Y1), QPoint(cx + dx, Y1), QPoint(X2, cy), QPoint(X2, cy + dy), QPoint(cx + dx, Y2),
            QPoint(cx, Y2), QPoint(X1, cy + dy), QPoint(X1, cy), QPoint(cx, Y1)};
}

// A line Width cells thick: every cell of the one-cell line carries Width cells across it (a column
// of them when the line runs more across than down, a row otherwise), and each end a Width x Width
// square, so a horizontal line is Width rows high, a vertical one Width columns wide and a diagonal
// one Width cells across in every row and column. An even width lies one more cell up and left.
template <typename Plot>
void WalkThickLine(int X1, int Y1, int X2, int Y2, int Width, Plot plot) {
    const int before = Width / 2, after = (Width - 1) / 2;
    const bool across = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
    WalkLine(X1, Y1, X2, Y2, true, [&](int x, int y) {
        for (int k = -before; k <= after; ++k)
            across ? plot(x, y + k) : plot(x + k, y);
    });
    for (const auto& [x, y] : {std::pair{X1, Y1}, std::pair{X2, Y2}})
        for (int j = -before; j <= after; ++j)
            for (int k = -before; k <= after; ++k)
                plot(x + k, y + j);
}

// ---- Closed shapes as runs of cells.

// The cells a closed shape covers: every closed shape here is one run of cells wide in each of its
// rows, so it is held as the first and last cell of each row, rows Top .. Top + Runs.size() - 1. It
// is never cut to a canvas: its work is bounded by its own box, and what a canvas shows of it is the
// same wherever its box lies.
struct MShapeRuns {
    int Top = 0;
    std::vector<std::pair<int, int>> Runs;
    // The run of row Y, or null for a row the shape does not reach.
    const std::pair<int, int>* Row(std::int64_t Y) const {
        if (Y < Top || Y - Top >= std::int64_t(Runs.size()))
            return nullptr;
        const std::pair<int, int>& run = Runs[std::size_t(Y - Top)];
        return run.first <= run.second ? &run : nullptr;
    }
    bool At(std::int64_t X, std::int64_t Y) const {
        const std::pair<int, int>* run = Row(Y);
        return run && run->first <= X && X <= run->second;
    }
    int Bottom() const { return Top + int(Runs.size()) - 1; }
};

// The first and last cell of each row of the ellipse in a box of W x H cells (both at least 1): its
// outline is walked with integer error terms one quarter at a time and each step is mirrored into the
// other three quarters, so the ellipse touches all four sides of its box at any size, odd or even, and
// is mirror-symmetric both ways.
std::vector<std::pair<int, int>> EllipseRows(int W, int H) {
    std::vector<std::pair<int, int>> rows(static_cast<std::size_t>(H), {W, -1});
    auto plot = [&](std::int64_t x, std::int64_t y) {
        if (y < 0 || y >= H || x < 0 || x >= W)
            return;
        auto& [first, last] = rows[std::size_t(y)];
        first = std::min(first, int(x));
        last = std::max(last, int(x));
    };
    std::int64_t x0 = 0, x1 = W - 1, y0 = 0, y1 = H - 1;
    std::int64_t a = x1 - x0, b = y1 - y0, odd = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (odd + 1) * a * a;
    std::int64_t err = dx + dy + odd * a * a;
    y0 += (b + 1) / 2;
    y1 = y0 - odd;
    const std::int64_t stepY = 8 * a * a, stepX = 8 * b * b;
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += stepY;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += stepX;
            err += dx;
        }
    } while (x0 <= x1);
    // A flat ellipse stops short of its tips: they are finished upwards and downwards.
    while (y0 - y1 < b) {
        plot(x0 - 1, y0);
        plot(x1 + 1, y0++);
        plot(x0 - 1, y1);
        plot(x1 + 1, y1--);
    }
    // Each row runs from its outline's leftmost cell to its mirror image.
    for (auto& [first, last] : rows) {
        first = std::min(first, (W - 1) / 2);
        last = W - 1 - first;
    }
    return rows;
}

// The rounded rectangle of a box of W x H cells (both at least 1) at (X0, Y0) whose corners are the
// quarters of an ellipse of EW x EH cells (the ellipse itself when EW = W and EH = H, a plain
// rectangle for 1 x 1): the ellipse's halves are pulled apart and its middle row and column repeated
// to fill the box.
MShapeRuns RoundedBoxRuns(int X0, int Y0, int W, int H, int EW, int EH) {
    MShapeRuns out;
    out.Top = Y0;
    if (W < 1 || H < 1)
        return out;
    EW = std::clamp(EW, 1, W);
    EH = std::clamp(EH, 1, H);
    const std::vector<std::pair<int, int>> rows = EllipseRows(EW, EH);
    out.Runs.reserve(std::size_t(H));
    for (int y = 0; y < H; ++y) {
        const int ye = y < EH / 2 ? y : y >= H - EH / 2 ? y - (H - EH) : EH / 2;
        const auto [a, z] = rows[std::size_t(ye)];
        out.Runs.emplace_back(X0 + a, X0 + z + (W - EW));
    }
    return out;
}

// The rhombus of the box (X1, Y1) .. (X2, Y2), right and bottom edges excluded: each row between the
// leftmost and the rightmost pixel of its outline.
MShapeRuns RhombusRuns(int X1, int Y1, int X2, int Y2) {
    const std::array<QPoint, 9> pts = RhombusPoints(X1, Y1, X2, Y2);
    MShapeRuns out;
    int bottom = pts[0].y();
    out.Top = bottom;
    for (const QPoint& p : pts) {
        out.Top = std::min(out.Top, p.y());
        bottom = std::max(bottom, p.y());
    }
    out.Runs.assign(std::size_t(bottom - out.Top + 1), {INT_MAX, INT_MIN});
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
        WalkLine(pts[k].x(), pts[k].y(), pts[k + 1].x(), pts[k + 1].y(), true, [&](int x, int y) {
            auto& [a, z] = out.Runs[std::size_t(y - out.Top)];
            a = std::min(a, x);
            z = std::max(z, x);
        });
    return out;
}

// The cells of row Y of a shape that lie more than Width steps from every cell outside it, counting
// steps to the left, right, up and down only: one run (empty, first after last, when there is none).
// A cell of the shape outside this run is its outline Width cells thick, and every cell left inside
// has its four neighbours in the shape, so a fill that starts inside the outline stops at it. A cell
// of row Y + D (|D| <= Width) whose row runs from A to Z is within reach of the outside when it lies
// less than Width - |D| + 1 cells from either end of that run.
std::pair<std::int64_t, std::int64_t> InnerRun(const MShapeRuns& R, std::int64_t Y, int Width) {
    std::int64_t first = INT64_MIN, last = INT64_MAX;
    for (int d = -Width; d <= Width; ++d) {
        const std::pair<int, int>* run = R.Row(Y + d);
        if (!run)
            return {1, 0};
        const int reach = Width - std::abs(d);
        first = std::max(first, std::int64_t(run->first) + reach);
        last = std::min(last, std::int64_t(run->second) - reach);
    }
    return {first, last};
}

bool OnOutline(const MShapeRuns& R, std::int64_t X, std::int64_t Y, int Width) {
    if (!R.At(X, Y))
        return false;
    const auto [first, last] = InnerRun(R, Y, Width);
    return X < first || X > last;
}

// Sets the pixels A .. Z of row Y of the canvas, cut to it, in Colour.
void FillSpan(QImage& Canvas, std::int64_t Y, std::int64_t A, std::int64_t Z, TColor Colour) {
    if (Y < 0 || Y >= Canvas.height())
        return;
    A = std::max<std::int64_t>(A, 0);
    Z = std::min<std::int64_t>(Z, Canvas.width() - 1);
    if (A > Z)
        return;
    auto* row = reinterpret_cast<QRgb*>(Canvas.scanLine(int(Y)));
    std::fill(row + A, row + Z + 1, toQRgb(Colour));
}

// The canvas's rows the shape reaches.
std::pair<int, int> RowsOnCanvas(const QImage& Canvas, const MShapeRuns& R) {
    return {std::max(R.Top, 0), std::min(R.Bottom(), Canvas.height() - 1)};
}

// Paints the shape's cells through the brush of a style on the picture's own grid (the canvas's top
// left pixel is the picture's cell (OriginX, OriginY)); a solid brush fills each run at once.
void PaintInside(QImage& Canvas, const MShapeRuns& R, int BrushStyle, TColor Colour, int OriginX,
                 int OriginY) {
    const auto [top, bottom] = RowsOnCanvas(Canvas, R);
    for (int y = top; y <= bottom; ++y) {
        const std::pair<int, int>* run = R.Row(y);
        if (!run)
            continue;
        if (BrushStyle == 0) {
            FillSpan(Canvas, y, run->first, run->second, Colour);
            continue;
        }
        const int a = std::max(run->first, 0), z = std::min(run->second, Canvas.width() - 1);
        for (int x = a; x <= z; ++x)
            if (BrushOn(BrushStyle, x + OriginX, y + OriginY))
                SetPixelOf(Canvas, x, y, Colour);
    }
}

// Sets the pixels of the shape's outline Width cells thick in Colour. The outline belongs to the box
// (BX1, BY1) .. (BX2, BY2), both corners inclusive, and is mirror-symmetric in it; a dashed or dotted
// pen counts its pixels around the upper left quarter, from the middle of the left side up to the
// middle of the top, and the other three quarters repeat that quarter mirrored, so the dashes keep
// the symmetry too. The whole quarter is counted, also where it lies beyond the canvas, so the
// dashes on the canvas do not depend on where its edges cut the shape.
void PaintOutline(QImage& Canvas, const MShapeRuns& R, int Width, int BX1, int BY1, int BX2, int BY2,
                  int PenStyle, TColor Colour) {
    if (PenStyle != 1 && PenStyle != 2) {
        const auto [top, bottom] = RowsOnCanvas(Canvas, R);
        for (int y = top; y <= bottom; ++y) {
            const std::pair<int, int>* run = R.Row(y);
            if (!run)
                continue;
            const auto [first, last] = InnerRun(R, y, Width);
            if (first > last) {
                FillSpan(Canvas, y, run->first, run->second, Colour);
            } else {
                FillSpan(Canvas, y, run->first, first - 1, Colour);
                FillSpan(Canvas, y, last + 1, run->second, Colour);
            }
        }
        return;
    }
    // The quarter's pixels row by row, left to right, then in order of their angle about the box's
    // middle (in half cells).
    struct Pixel {
        int X, Y;
        double Angle;
    };
    std::vector<Pixel> quarter;
    const std::int64_t midX = std::int64_t(BX1) + BX2, midY = std::int64_t(BY1) + BY2;
    for (std::int64_t y = BY1; 2 * y <= midY; ++y) {
        const std::pair<int, int>* run = R.Row(y);
        if (!run)
            continue;
        const auto [first, last] = InnerRun(R, y, Width);
        const std::int64_t from = std::max<std::int64_t>(run->first, BX1);
        for (std::int64_t x = from; x <= run->second && 2 * x <= midX; ++x) {
            if (x >= first && x <= last) {
                x = last; // past the inside, to the far end of the row
                continue;
            }
            quarter.push_back({int(x), int(y), std::atan2(double(midY - 2 * y), double(midX - 2 * x))});
        }
    }
    std::stable_sort(quarter.begin(), quarter.end(),
                     [](const Pixel& A, const Pixel& B) { return A.Angle < B.Angle; });
    for (std::size_t i = 0; i < quarter.size(); ++i) {
        if (!PenOn(PenStyle, int(i)))
            continue;
        const std::int64_t x = quarter[i].X, y = quarter[i].Y;
        for (const auto& [px, py] :
             {std::pair{x, y}, std::pair{midX - x, y}, std::pair{x, midY - y}, std::pair{midX - x, midY - y}})
            if (px >= 0 && py >= 0 && px < Canvas.width() && py < Canvas.height() &&
                OnOutline(R, px, py, Width))
                SetPixelOf(Canvas, int(px), int(py), Colour);
    }
}

} // namespace

const std::array<TGraphicTool, 18>& GraphicTools() {
    return Tools;
}

const TGraphicTool* GraphicToolOf(int Id) {
    for (const TGraphicTool& t : Tools)
        if (t.Id == Id)
            return &t;
    return nullptr;
}

// ============================================================================ Free drawing code

void RenderShape(QImage& Canvas, int X1, int Y1, int X2, int Y2, int Kind, int Width, int PenStyle,
                 int BrushStyle, TColor PenColour, TColor BrushColour, int OriginX, int OriginY) {
    TColor pen = PenColour, brush = BrushColour, point = PenColour;
    if (Kind == 9 || Kind == 10) {
        // The erasers paint with the brush colour, solid.
        pen = brush = point = BrushColour;
        PenStyle = 0;
        BrushStyle = 0;
        Kind = 1;
    }
    Width = std::max(Width, 1);
    // Dashed and dotted pens apply to width 1; wider pens draw solid.
    if (Width > 1)
        PenStyle = 0;
    if (X1 == X2 && Y1 == Y2 && Width == 1) {
        SetPixelOf(Canvas, X1, Y1, point);
        return;
    }
    auto plotLine = [&](int ax, int ay, int bx, int by, int& index) {
        WalkLine(ax, ay, bx, by, true, [&](int x, int y) {
            if (PenOn(PenStyle, index++))
                SetPixelOf(Canvas, x, y, pen);
        });
    };
    auto plotThick = [&](int ax, int ay, int bx, int by) {
        WalkThickLine(ax, ay, bx, by, Width, [&](int x, int y) { SetPixelOf(Canvas, x, y, pen); });
    };
    switch (Kind) {
    case 1:
    case 8:
        if (Width == 1) {
            int i = 0;
            plotLine(X1, Y1, X2, Y2, i);
        } else {
            plotThick(X1, Y1, X2, Y2);
        }
        SetPixelOf(Canvas, X2, Y2, point);
        return;
    case 11:
    case 12:
        if (Width == 1) {
            // The outline is the rhombus's own nine points joined, over the brush.
            if (Kind == 12 && BrushStyle != 1)
                PaintInside(Canvas, RhombusRuns(X1, Y1, X2, Y2), BrushStyle, brush, OriginX, OriginY);
            const std::array<QPoint, 9> pts = RhombusPoints(X1, Y1, X2, Y2);
            int i = 0;
            for (std::size_t k = 0; k + 1 < pts.size(); ++k)
                plotLine(pts[k].x(), pts[k].y(), pts[k + 1].x(), pts[k + 1].y(), i);
            return;
        }
        [[fallthrough]];
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        // The shape spans the cells X1 .. X2 - 1 and Y1 .. Y2 - 1; a wider pen lies across that
        // outline, half of it outside (the larger half inside for an odd width).
        const int w = std::max(X2 - X1, 1), h = std::max(Y2 - Y1, 1);
        const int grow = Width > 1 ? Width / 2 : 0;
        const int bx = X1 - grow, by = Y1 - grow, bw = w + 2 * grow, bh = h + 2 * grow;
        const MShapeRuns area =
            Kind == 2 || Kind == 3 ? RoundedBoxRuns(bx, by, bw, bh, bw, bh)
            : Kind == 6 || Kind == 7
                ? RoundedBoxRuns(bx, by, bw, bh, (w + 1) / 2 + 2 * grow, (h + 1) / 2 + 2 * grow)
            : Kind == 4 || Kind == 5 ? RoundedBoxRuns(bx, by, bw, bh, 1, 1)
                                     : RhombusRuns(bx, by, bx + bw, by + bh);
        const bool filled = Kind == 3 || Kind == 5 || Kind == 7 || Kind == 12;
        if (filled && BrushStyle != 1)
            PaintInside(Canvas, area, BrushStyle, brush, OriginX, OriginY);
        if (Kind == 4 || Kind == 5) {
            // A rectangle's dashes run along its four sides from the top left corner.
            if (PenStyle == 1 || PenStyle == 2) {
                const int r = bx + bw - 1, b = by + bh - 1;
                int i = 0;
                plotLine(bx, by, r, by, i);
                plotLine(r, by, r, b, i);
                plotLine(r, b, bx, b, i);
                plotLine(bx, b, bx, by, i);
                return;
            }
        }
        PaintOutline(Canvas, area, Width, bx, by, bx + bw - 1, by + bh - 1, PenStyle, pen);
        return;
    }
    default:
        return;
    }
}

std::vector<std::uint8_t> FloodMask(const TBitmap& Picture, int X, int Y) {
    const int w = Picture.Width(), h = Picture.Height();
    if (X < 0 || Y < 0 || X >= w || Y >= h || Picture.PixelFormat() != pf24bit)
        return {};
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h), 0);
    auto colourAt = [&](int x, int y) { return CellColorOf(Picture.ScanLine(y) + 3 * std::size_t(x)); };
    const TColor target = colourAt(X, Y);
    auto fits = [&](int x, int y) {
        return !mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] && colourAt(x, y) == target;
    };
    // Scanline fill, 4-connected: a span is filled whole, and the rows above and below are searched
    // for the spans that touch it edge to edge.
    std::vector<std::pair<int, int>> seeds{{X, Y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!fits(sx, sy))
            continue;
        int a = sx, z = sx;
        while (a > 0 && fits(a - 1, sy))
            --a;
        while (z < w - 1 && fits(z + 1, sy))
            ++z;
        std::memset(&mask[std::size_t(sy) * std::size_t(w) + std::size_t(a)], 1, std::size_t(z - a + 1));
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            bool inSpan = false;
            for (int x = a; x <= z; ++x) {
                const bool f = fits(x, ny);
                if (f && !inSpan)
                    seeds.emplace_back(x, ny);
                inSpan = f;
            }
        }
    }
    return mask;
}

void FlipHorizontal(MmapRect& B) {
    if (B.Width < 2 || B.Height < 2)
        return;
    const MRowView rows = B.RowView();
    if (rows.IsEmpty())
        return;
    for (int y = 0; y < B.Height; ++y) {
        std::uint8_t* row = rows.Row(y);
        for (int a = 0, z = B.Width - 1; a < z; ++a, --z)
            std::swap_ranges(row + 3 * std::size_t(a), row + 3 * std::size_t(a) + 3,
                             row + 3 * std::size_t(z));
    }
}

void FlipVertical(MmapRect& B) {
    if (B.Width < 2 || B.Height < 2)
        return;
    const MRowView rows = B.RowView();
    if (rows.IsEmpty())
        return;
    for (int a = 0, z = B.Height - 1; a < z; ++a, --z)
        std::swap_ranges(rows.Row(a), rows.Row(a) + 3 * std::size_t(B.Width), rows.Row(z));
}

void TurnQuarter(const MRowView& From, const MRowView& To, bool Clockwise) {
    const int w = From.Width, h = From.Height;
    if (From.IsEmpty() || To.IsEmpty() || To.Width != h || To.Height != w)
        return;
    // Square tiles, so that the rows read and the rows written stay in the cache together.
    constexpr int Tile = 64;
    for (int ty = 0; ty < h; ty += Tile)
        for (int tx = 0; tx < w; tx += Tile) {
            const int yEnd = std::min(ty + Tile, h), xEnd = std::min(tx + Tile, w);
            // Source row y, from column tx on, goes down (clockwise) or up a column of the target.
            const std::ptrdiff_t step = Clockwise ? To.Stride : -To.Stride;
            for (int y = ty; y < yEnd; ++y) {
                const std::uint8_t* s = From.Row(y) + 3 * std::size_t(tx);
                std::uint8_t* d =
                    To.Row(Clockwise ? tx : w - 1 - tx) + 3 * std::size_t(Clockwise ? h - 1 - y : y);
                for (int x = tx; x < xEnd; ++x, s += 3, d += step) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        }
}

namespace {

// A quarter turn of a buffer in place of its pixels.
void TurnBuffer(MmapRect& B, bool Clockwise) {
    if (B.Width < 1 || B.Height < 1)
        return;
    // The turned pixels go to a stream of their own; the source keeps the old one until it is done,
    // only read, so that it is not copied away from the undo copy that shares it.
    MmapRect src;
    src.Assign(B);
    const MRowView from = src.ReadView();
    if (from.IsEmpty())
        return;
    std::swap(B.Width, B.Height);
    try {
        B.DrawTo();
    } catch (...) {
        // A turned size that cannot be held leaves the picture as it was.
        std::swap(B.Width, B.Height);
        throw;
    }
    TurnQuarter(from, B.RowView(), Clockwise);
}

} // namespace

void Rotate90(MmapRect& B) {
    TurnBuffer(B, true);
}

void Rotate270(MmapRect& B) {
    TurnBuffer(B, false);
}

void StretchNearest(const MmapRect& Source, MmapRect& Target) {
    MmapRect src;
    src.Assign(Source);
    Target.InitPixels();
    const MRowView from = src.RowView(), to = Target.RowView();
    if (from.IsEmpty() || to.IsEmpty())
        return;
    for (int y = 0; y < Target.Height; ++y) {
        const std::uint8_t* s = from.Row(int(std::int64_t(y) * src.Height / Target.Height));
        std::uint8_t* d = to.Row(y);
        for (int x = 0; x < Target.Width; ++x, d += 3)
            std::memcpy(d, s + 3 * std::size_t(std::int64_t(x) * src.Width / Target.Width), 3);
    }
}

// ============================================================================ The window

TGraphicWindow::TGraphicWindow(QWidget* Parent) : TBoardWindow(Parent) {
    LoadGraphicCursors();
}

TGraphicWindow::~TGraphicWindow() = default;

void TGraphicWindow::Notify(int Code, int Param, int Param2) {
    if (Host)
        Host->GraphicNotify(Code, Param, Param2);
}

void TGraphicWindow::FormActivate(int WindowNumber) {
    Notify(bus::NotifyActivated, WindowNumber);
}

// ---- Tools and cursors.

void TGraphicWindow::SetTool(int Id) {
    ToolId = Id;
    if (const TGraphicTool* t = GraphicToolOf(Id))
        ToolFamily = t->Family;
    SelectMode = Id == bus::ToolSelect ? 1 : 0;
    UpdateCursor();
}

void TGraphicWindow::UpdateCursor() {
    if (CursorState == 3) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    if (ToolId == 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (ToolId == bus::ToolSelect) {
        setCursor(CursorOf(CursorState == 2 ? gcursor::MovingSelect : gcursor::Select));
        return;
    }
    if (const TGraphicTool* t = GraphicToolOf(ToolId))
        setCursor(CursorOf(t->Cursor));
}

// ---- Shapes.

void TGraphicWindow::DrawShape(TBoardPoint From, TBoardPoint To, int Kind) {
    if (!RasterValid() || Kind < 1 || Kind > 12)
        return;
    // A shape of one cell is a point. The erasers keep their kind: their point is the brush colour
    // (and, for the colour eraser, only over the pen colour), never a dot of the pen colour.
    if (From == To && Kind != 9 && Kind != 10)
        Kind = 8;
    const int width = std::max(PenWidth, 1);
    const int m = width > 1 ? width : 0;
    TBoardRect r{From.X, From.Y, To.X, To.Y};
    NormalizeRect(r);
    const std::int64_t w = std::int64_t(r.Width()) + 2 * m, h = std::int64_t(r.Height()) + 2 * m;
    if (!ImageLimits::PixelsWithinLimit(w, h))
        return;
    // Only the cells of the shape's box grown by the pen can change, and of them only those of the
    // picture: the canvas is that box cut to the picture.
    const std::int64_t left = std::max<std::int64_t>(std::int64_t(r.Left) - m, 0);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(r.Top) - m, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(r.Right) + m, LastCol());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(r.Bottom) + m, LastRow());
    if (left > right || top > bottom)
        return;
    const int x0 = int(left), y0 = int(top);
    if ((Kind == 4 || Kind == 5) && (width > 1 || (PenStyle != 1 && PenStyle != 2))) {
        // A plain rectangle goes straight into the raster, as RenderShape draws it: the box grown by
        // half the pen, its brush inside, its frame Width cells thick over it.
        const int grow = width > 1 ? width / 2 : 0;
        PaintRectangle({r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow}, width, Kind == 5);
        InvalidateCells({x0, y0, int(right), int(bottom)});
        return;
    }
    TColor key = 0x0000FF;
    if (key == PenColor || key == BrushColor)
        key = 0x00FF00;
    if (key == PenColor || key == BrushColor)
        key = 0xFF0000;
    QImage canvas(int(right - left + 1), int(bottom - top + 1), QImage::Format_RGB32);
    canvas.fill(toQRgb(key));
    if (Kind == 1 || Kind == 8 || Kind == 9 || Kind == 10)
        RenderShape(canvas, From.X - x0, From.Y - y0, To.X - x0, To.Y - y0, Kind, width, PenStyle, BrushStyle,
                    PenColor, BrushColor, x0, y0);
    else
        RenderShape(canvas, r.Left - x0, r.Top - y0, r.Right + 1 - x0, r.Bottom + 1 - y0, Kind, width,
                    PenStyle, BrushStyle, PenColor, BrushColor, x0, y0);
    BufferFromImage(canvas, Scratch);
    Scratch.Transparent = true;
    Scratch.TransparentColor = key;
    if (Kind == 10)
        ColourEraserMask(x0, y0, key, PenColor, Scratch);
    PutMapRect(2, x0, y0, Scratch);
}

void TGraphicWindow::PaintRectangle(const TBoardRect& Box, int Width, bool Filled) {
    const int left = std::max(Box.Left, 0), right = std::min(Box.Right, LastCol());
    const int top = std::max(Box.Top, 0), bottom = std::min(Box.Bottom, LastRow());
    if (left > right || top > bottom)
        return;
    TBitmap& raster = Raster();
    // The inside: the cells more than Width cells from every side.
    const std::int64_t inLeft = std::int64_t(Box.Left) + Width, inRight = std::int64_t(Box.Right) - Width;
    const std::int64_t inTop = std::int64_t(Box.Top) + Width, inBottom = std::int64_t(Box.Bottom) - Width;
    const int a = int(std::clamp<std::int64_t>(inLeft, left, std::int64_t(right) + 1));
    const int z = int(std::clamp<std::int64_t>(inRight, std::int64_t(left) - 1, right));
    for (int y = top; y <= bottom; ++y) {
        if (y < inTop || y > inBottom || a > z) {
            FillCells(raster, y, left, right, PenColor);
            continue;
        }
        FillCells(raster, y, left, a - 1, PenColor);
        FillCells(raster, y, z + 1, right, PenColor);
        if (!Filled || BrushStyle == 1)
            continue;
        if (BrushStyle == 0) {
            FillCells(raster, y, a, z, BrushColor);
            continue;
        }
        std::uint8_t* row = raster.ScanLine(y);
        for (int x = a; x <= z; ++x)
            if (BrushOn(BrushStyle, x, y))
                PutCellColor(row + 3 * std::size_t(x), BrushColor);
    }
}

void TGraphicWindow::ColourEraserMask(int X0, int Y0, TColor Key, TColor Colour, MmapRect& Buffer) {
    const MRowView rows = Buffer.RowView();
    if (rows.IsEmpty())
        return;
    for (int y = 0; y < Buffer.Height; ++y) {
        std::uint8_t* d = rows.Row(y);
        for (int x = 0; x < Buffer.Width; ++x, d += 3)
            if (GetCell(X0 + x, Y0 + y) != Colour)
                PutCellColor(d, Key);
    }
}

void TGraphicWindow::DrawStroke(TBoardPoint From, TBoardPoint To, int Id) {
    if (Id == bus::ToolPen)
        DrawShape(From, To, 1);
    else if (Id == bus::ToolEraser)
        DrawShape(From, To, 9);
    else if (Id == bus::ToolEraserClr)
        DrawShape(From, To, 10);
}

void TGraphicWindow::EraseRect(const TBoardRect& C) {
    if (!RasterValid())
        return;
    TBoardRect c = C;
    NormalizeRect(c);
    c = {std::max(c.Left, 0), std::max(c.Top, 0), std::min(c.Right, LastCol()),
         std::min(c.Bottom, LastRow())};
    if (c.Left > c.Right || c.Top > c.Bottom)
        return;
    // Filled straight in the raster.
    for (int y = c.Top; y <= c.Bottom; ++y)
        FillCells(Raster(), y, c.Left, c.Right, BrushColor);
    InvalidateCells(c);
}

void TGraphicWindow::DrawShapePreview(TBoardPoint From, TBoardPoint To, int Family) {
    RemovePreview();
    // The one further right (or lower) at the far edge of its cell, the other at the near edge; an
    // equal pair at the far edge, except for a line.
    auto edges = [&](int a, int b, int& pa, int& pb) {
        pa = a;
        pb = b;
        const bool line = Family == bus::FamilyLine;
        if (a > b || (a == b && !line))
            ++pa;
        else if (b > a)
            ++pb;
    };
    int ax, bx, ay, by;
    edges(From.X, To.X, ax, bx);
    edges(From.Y, To.Y, ay, by);
    auto pixel = [&](int cx, int cy) {
        const TBoardPoint p = CellToPixel(cx, cy);
        return QPoint(p.X, p.Y);
    };
    FPreview.Family = Family;
    FPreview.A = pixel(ax, ay);
    FPreview.B = pixel(bx, by);
    if (Family != bus::FamilyLine) {
        const QRect r = QRect(FPreview.A, FPreview.B).normalized();
        FPreview.A = r.topLeft();
        FPreview.B = r.bottomRight();
    }
    FPreview.Shown = true;
    update(PreviewBounds());
}

QRect TGraphicWindow::PreviewBounds() const {
    return QRect(FPreview.A, FPreview.B).normalized().adjusted(-2, -2, 2, 2);
}

void TGraphicWindow::RemovePreview() {
    if (!FPreview.Shown)
        return;
    FPreview.Shown = false;
    update(PreviewBounds());
}

void TGraphicWindow::paintEvent(QPaintEvent* Event) {
    TBoardWindow::paintEvent(Event);
    if (PaintingSuspended || !RasterValid())
        return;
    QPainter p(this);
    p.setClipRect(ViewQRect() & Event->rect());
    if (FStretchPreview.Floating) {
        // The stretched selection over the board, on screen only.
        const QImage cells = ImageOfBuffer(FStretchPreview);
        const TBoardPoint t = CellToPixel(FStretchPreview.PosX, FStretchPreview.PosY);
        p.drawImage(QRect(t.X, t.Y, cells.width() * CellSize(), cells.height() * CellSize()), cells);
    }
    if (!FPreview.Shown)
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The far corner lies on the pixel after the shape (its right and bottom edge excluded); an
    // aliased QRect of width w outlines w + 1 pixels.
    const QPoint a = FPreview.A, b = FPreview.B;
    const QRect box(a.x(), a.y(), b.x() - a.x() - 1, b.y() - a.y() - 1);
    switch (FPreview.Family) {
    case bus::FamilyLine:
        p.drawLine(a, b);
        break;
    case bus::FamilyEllipse:
        p.drawEllipse(box);
        break;
    case bus::FamilyRect:
        p.drawRect(box);
        break;
    case bus::FamilyRoundRect:
        p.drawRoundedRect(box, (b.x() - a.x() + 1) / 4.0, (b.y() - a.y() + 1) / 4.0, Qt::AbsoluteSize);
        break;
    case bus::FamilyDiamond: {
        const std::array<QPoint, 9> pts = RhombusPoints(a.x(), a.y(), b.x(), b.y());
        p.drawPolyline(pts.data(), int(pts.size()));
        break;
    }
    default:
        break;
    }
}

void TGraphicWindow::AutoScroll(int X, int Y) {
    const TBoardRect& v = ViewRect();
    const int hs = std::max(ScrollBarH->pageStep() / 2, ScrollBarH->singleStep());
    const int vs = std::max(ScrollBarV->pageStep() / 2, ScrollBarV->singleStep());
    if (X < v.Left)
        ScrollBarH->setValue(ScrollBarH->value() - hs);
    else if (X > v.Right)
        ScrollBarH->setValue(ScrollBarH->value() + hs);
    if (Y < v.Top)
        ScrollBarV->setValue(ScrollBarV->value() - vs);
    else if (Y > v.Bottom)
        ScrollBarV->setValue(ScrollBarV->value() + vs);
}

// ---- Fills.

namespace {

// Paints every cell of a flood mask over Picture with Paint(cell bytes, x, y); the rectangle of the
// cells painted, or an empty one (Right -1).
template <typename Paint>
TBoardRect PaintMask(TBitmap& Picture, const std::vector<std::uint8_t>& Mask, Paint paint) {
    const int w = Picture.Width(), h = Picture.Height();
    TBoardRect touched{w, h, -1, -1};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = &Mask[std::size_t(y) * std::size_t(w)];
        std::uint8_t* row = Picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!m[x])
                continue;
            touched = {std::min(touched.Left, x), std::min(touched.Top, y), std::max(touched.Right, x),
                       std::max(touched.Bottom, y)};
            paint(row + 3 * std::size_t(x), x, y);
        }
    }
    return touched;
}

} // namespace

void TGraphicWindow::FloodFillAt(int X, int Y) {
    const std::vector<std::uint8_t> mask = FloodMask(Raster(), X, Y);
    if (mask.empty())
        return;
    // The area takes the pen colour through the brush's pattern; hatch gaps keep their cells.
    const TBoardRect touched = PaintMask(Raster(), mask, [this](std::uint8_t* Cell, int x, int y) {
        if (BrushOn(BrushStyle, x, y))
            PutCellColor(Cell, PenColor);
    });
    if (touched.Right >= 0)
        InvalidateCells(touched);
}

const TBitmap* TGraphicWindow::PatternToFill() const {
    const TBitmap* pattern = Host ? Host->FillPattern() : nullptr;
    return pattern && pattern->Width() >= 1 && pattern->Height() >= 1 ? pattern : nullptr;
}

void TGraphicWindow::PatternFillAt(int X, int Y) {
    const TBitmap* pattern = PatternToFill();
    if (!pattern)
        return;
    TBitmap tile(*pattern);
    if (tile.PixelFormat() != pf24bit)
        tile.SetPixelFormat(pf24bit);
    // The area is marked in a mask of its own, so no colour of the picture is taken for the mark,
    // and the pattern is tiled from (0, 0).
    const std::vector<std::uint8_t> mask = FloodMask(Raster(), X, Y);
    if (mask.empty())
        return;
    const int pw = tile.Width(), ph = tile.Height();
    const TBoardRect touched = PaintMask(Raster(), mask, [&](std::uint8_t* Cell, int x, int y) {
        std::memcpy(Cell, tile.ScanLine(y % ph) + 3 * std::size_t(x % pw), 3);
    });
    if (touched.Right >= 0)
        InvalidateCells(touched);
}

// ---- Text.

void TGraphicWindow::ShowTextRefusal(std::int64_t W, std::int64_t H, int SubCode) {
    if (MessageBox)
        MessageBox->ShowCodeMessage(graphicmsg::Code, SubCode, boardmsg::SizeArg(W, H), mbOK);
}

bool TGraphicWindow::PlaceText(int X, int Y, const TTextRequest& Text) {
    if (Text.Lines.isEmpty() || !RasterValid())
        return false;
    QFont font = Text.Font;
    font.setStyleStrategy(QFont::NoAntialias);
    // Measured and drawn at 96 dots per inch, so a size gives the same cells on every screen.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(TextDotsPerMeter);
    probe.setDotsPerMeterY(TextDotsPerMeter);
    const QFontMetrics fm(font, &probe);
    const std::int64_t lineHeight = std::max(fm.height(), 1);
    std::int64_t blockWidth = 1;
    for (const QString& line : Text.Lines)
        blockWidth = std::max<std::int64_t>(blockWidth, fm.horizontalAdvance(line));
    const std::int64_t blockHeight = lineHeight * Text.Lines.size();
    if (!ImageLimits::PixelsWithinLimit(blockWidth, blockHeight)) {
        ShowTextRefusal(blockWidth, blockHeight, graphicmsg::TextTooLarge);
        return false;
    }
    QImage block(int(blockWidth), int(blockHeight), QImage::Format_RGB32);
    block.setDotsPerMeterX(TextDotsPerMeter);
    block.setDotsPerMeterY(TextDotsPerMeter);
    block.fill(toQRgb(BrushColor));
    {
        QPainter p(&block);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(font);
        p.setPen(toQColor(PenColor));
        for (qsizetype i = 0; i < Text.Lines.size(); ++i)
            p.drawText(0, int(i * lineHeight) + fm.ascent(), Text.Lines[i]);
    }
    // Whatever the font engine blends becomes the pen colour: a mixed colour would be a new yarn.
    for (int y = 0; y < block.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(block.scanLine(y));
        for (int x = 0; x < block.width(); ++x)
            if (fromQRgb(row[x]) != BrushColor)
                row[x] = toQRgb(PenColor);
    }
    BufferFromImage(block, Scratch);
    TBoardPoint anchor{X, Y};
    const bool fit = Text.Fit && Selected;
    if (fit) {
        const TBoardRect s = GetSelection();
        MmapRect fitted;
        fitted.Width = s.Width();
        fitted.Height = s.Height();
        StretchNearest(Scratch, fitted);
        Scratch.Assign(fitted);
        anchor = {s.Left, s.Bottom};
    }
    Scratch.Transparent = true;
    Scratch.TransparentColor = BrushColor;
    Scratch.PosX = 0;
    Scratch.PosY = 0;
    if (fit) {
        SaveUndo();
        ApplyPaste();
        // The block fills the selection: its top row is the selection's.
        PutMapRect(2, anchor.X, anchor.Y - Scratch.Height + 1, Scratch);
        return true;
    }
    DropSelection();
    SaveUndo();
    PasteBuffer.Assign(Scratch);
    PasteBuffer.Floating = true;
    PasteBuffer.PosX = X;
    PasteBuffer.PosY = Y - Scratch.Height;
    PutMapRect(1, PasteBuffer.PosX, PasteBuffer.PosY, PasteBuffer);
    SetSelectionCells({PasteBuffer.PosX, PasteBuffer.PosY, PasteBuffer.PosX + PasteBuffer.Width - 1, Y - 1});
    return true;
}

// ---- Magnifier.

void TGraphicWindow::Magnify(TBoardPoint Cell, bool In) {
    if (Host) {
        const QSize room = Host->FreeClientArea();
        MaxWidth = room.width();
        MaxHeight = room.height();
    }
    if (In) {
        PaintingSuspended = true;
        SetPAmpFac(PAmpFac() + 1);
        PaintingSuspended = false;
        CenterOnCell(Cell);
    } else {
        SetPAmpFac(PAmpFac() - 1);
    }
}

// ---- Mouse.

void TGraphicWindow::mousePressEvent(QMouseEvent* Event) {
    // A drawing step that fails (a picture too large to keep for Undo, say) is shown and goes no further.
    GuardedAction([&] {
        SyncTools();
        TBoardWindow::mousePressEvent(Event);
        if (!RasterValid() || (Event->modifiers() & Qt::ControlModifier))
            return;
        const QPoint at = Event->position().toPoint();
        const TBoardPoint cell = PixelToCell(at.x(), at.y());
        const bool left = Event->button() == Qt::LeftButton;
        if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
            return;
        if (ToolFamily == bus::FamilyMagnifier) {
            if (Host)
                Magnify(cell, left);
            return;
        }
        if (!left) {
            RightPressCell = cell;
            if (DrawingState == 1 && DrawsShapes())
                RemovePreview();
            DrawingState = 2;
            if (ToolId == bus::ToolDrop && SeekCell(cell.X, cell.Y)) {
                BrushColor = GetCell(cell.X, cell.Y);
                Notify(bus::NotifyBrushPicked, int(BrushColor));
            }
            return;
        }
        if (DrawsShapes()) {
            DropSelection();
            DrawingState = 1;
            PrevCell = cell;
            if (StrokeTool()) {
                SaveUndo();
                DrawStroke(cell, cell, ToolId);
            }
        } else if (ToolId == bus::ToolDrop) {
            // Only a cell of the picture has a colour to take; beside it the picker does nothing.
            if (!SeekCell(cell.X, cell.Y))
                return;
            PenColor = GetCell(cell.X, cell.Y);
            Notify(bus::NotifyPenPicked, int(PenColor));
        } else if (ToolId == bus::ToolText) {
            TTextRequest request;
            // The main window takes the select tool for a text placed; a refused block places none.
            if (TextDialog && TextDialog(request) && PlaceText(cell.X, cell.Y, request))
                Notify(bus::NotifyTextPlaced);
        } else if (ToolId == bus::ToolFill || (ToolId == bus::ToolFillPattern && PatternToFill())) {
            // A pattern fill without a pattern leaves everything as it was, the undo copy too.
            DropSelection();
            SaveUndo();
            if (ToolId == bus::ToolFill)
                FloodFillAt(cell.X, cell.Y);
            else
                PatternFillAt(cell.X, cell.Y);
        }
    });
}

void TGraphicWindow::mouseMoveEvent(QMouseEvent* Event) {
    GuardedAction([&] {
        SyncTools();
        TBoardWindow::mouseMoveEvent(Event);
        if (!RasterValid())
            return;
        const QPoint at = Event->position().toPoint();
        const TBoardPoint cell = PixelToCell(at.x(), at.y());
        CurrentCell = cell;
        Notify(bus::NotifyMouseXY, cell.X + 1, ImageHeight() - cell.Y);
        if (!(Event->modifiers() & Qt::ControlModifier) && DrawingState == 1 && DrawsShapes()) {
            AutoScroll(at.x(), at.y());
            if (cell != PrevCell) {
                if (StrokeTool()) {
                    DrawStroke(PrevCell, cell, ToolId);
                } else {
                    DrawShapePreview(LeftPressCell, cell, ToolFamily);
                }
            }
        }
        PrevCell = cell;
    });
}

void TGraphicWindow::mouseReleaseEvent(QMouseEvent* Event) {
    GuardedAction([&] {
        SyncTools();
        TBoardWindow::mouseReleaseEvent(Event);
        // Ctrl held at the release still ends a stroke or shape begun without it: only a press without
        // Ctrl starts one, and one left running would draw as the mouse moves with no button held.
        if (!RasterValid() || Event->button() != Qt::LeftButton)
            return;
        if (PictureWorkAnywhere()) {
            // A shape let go while a work reads the picture is not drawn.
            RemovePreview();
            DrawingState = 2;
            return;
        }
        const QPoint at = Event->position().toPoint();
        const TBoardPoint cell = PixelToCell(at.x(), at.y());
        if (DrawingState == 1 && DrawsShapes() && !StrokeTool()) {
            SaveUndo();
            RemovePreview();
            DrawShape(LeftPressCell, cell, ToolId);
        }
        DrawingState = 2;
    });
}

// ============================================================================ Selection and undo

void TGraphicWindow::SaveUndo() {
    KeepUndoOfPreview();
    Modified = true;
    ChangedSinceAutosave = true;
    FUndo = Raster();
    FUndoAvailable = true;
    Notify(bus::NotifyUndoSaved);
}

void TGraphicWindow::SaveUndoReplacing(TBitmap& Picture) {
    KeepUndoOfPreview();
    Modified = true;
    ChangedSinceAutosave = true;
    std::swap(Raster(), Picture);
    FUndo = std::move(Picture);
    FUndoAvailable = true;
    Notify(bus::NotifyUndoSaved);
}

void TGraphicWindow::ClearUndo() {
    FUndo = TBitmap();
    FUndoAvailable = false;
    Notify(bus::NotifyUndoDropped);
}

void TGraphicWindow::Undo() {
    // A copy of another size than the picture's is dropped, never restored.
    if (FUndoAvailable && RasterValid() && FUndo.Width() == Raster().Width() &&
        FUndo.Height() == Raster().Height()) {
        std::swap(Raster(), FUndo);
        // The picture taken back is a change like any other: to be saved, and copied by the autosave.
        Modified = true;
        ChangedSinceAutosave = true;
        const bool wasSelected = Selected;
        HideSelection();
        PasteBuffer.Floating = false;
        RemovePreview();
        update();
        if (wasSelected)
            SetSelectionPixels(SelRect);
    }
    ClearUndo();
}

void TGraphicWindow::KeepUndoOfPreview() {
    if (!FMark.Active)
        return;
    if (!FMark.UndoTaken) {
        FMark.Undo = std::move(FUndo);
        FMark.UndoTaken = true;
    } else if (!FMark.BeforeTaken) {
        FMark.Before = std::move(FUndo);
        FMark.BeforeTaken = true;
    }
}

void TGraphicWindow::BeginPreview() {
    FMark = TPreviewMark();
    FMark.Active = true;
    FMark.Paste.Assign(PasteBuffer);
    FMark.Selected = Selected;
    FMark.SelCells = SelCells;
    FMark.Modified = Modified;
    FMark.ChangedSinceAutosave = ChangedSinceAutosave;
    FMark.UndoAvailable = FUndoAvailable;
}

void TGraphicWindow::ApplyPaste() {
    const MmapRect& m = PasteBuffer;
    if (FMark.Active && !FMark.PasteLaid && Selected && m.Floating && RasterValid()) {
        // The cells the content is written over: its place, or the whole picture when it repeats.
        TBoardRect r{0, 0, LastCol(), LastRow()};
        if (m.RepeatX == 1 && m.RepeatY == 1)
            r = {std::max(m.PosX, 0), std::max(m.PosY, 0), std::min(m.PosX + m.Width - 1, LastCol()),
                 std::min(m.PosY + m.Height - 1, LastRow())};
        FMark.PasteLaid = true;
        FMark.LaidBeforeSave = !FMark.UndoTaken;
        if (r.Left <= r.Right && r.Top <= r.Bottom) {
            CopyCellsToBuffer(FMark.Under, r);
            FMark.Under.PosX = r.Left;
            FMark.Under.PosY = r.Top;
        }
    }
    TBoardWindow::ApplyPaste();
}

void TGraphicWindow::EndPreview(bool Keep) {
    if (!FMark.Active)
        return;
    TPreviewMark mark = std::move(FMark);
    FMark = TPreviewMark();
    if (FStretchPreview.Floating) {
        FStretchPreview.Floating = false;
        FStretchPreview = MmapRect();
    }
    if (Keep) {
        update();
        return;
    }
    RemovePreview();
    HideSelection();
    // The picture as the preview's first save found it, and the cells the floating content was
    // written over before that.
    if (mark.UndoTaken) {
        TBitmap& found = mark.BeforeTaken ? mark.Before : FUndo;
        if (found.Width() == Raster().Width() && found.Height() == Raster().Height())
            std::swap(Raster(), found);
        FUndo = std::move(mark.Undo);
    }
    if (mark.PasteLaid && (mark.LaidBeforeSave || !mark.UndoTaken) && mark.Under.Width > 0)
        PutMapRect(0, mark.Under.PosX, mark.Under.PosY, mark.Under);
    FUndoAvailable = mark.UndoAvailable;
    Notify(FUndoAvailable ? bus::NotifyUndoSaved : bus::NotifyUndoDropped);
    PasteBuffer.Assign(mark.Paste);
    if (mark.Selected)
        SetSelectionCells(mark.SelCells);
    Modified = mark.Modified;
    // A preview that changed the picture may have been copied by the autosave meanwhile: the picture
    // put back is copied again.
    ChangedSinceAutosave = mark.ChangedSinceAutosave || mark.UndoTaken || mark.PasteLaid;
    update();
}

TBoardRect TGraphicWindow::GetWorkRect() const {
    if (Selected)
        return GetSelection();
    return {0, 0, LastCol(), LastRow()};
}

TBoardRect TGraphicWindow::GetSelection() const {
    if (!Selected)
        return {-1, -1, -1, -1};
    TBoardRect r = SelCells;
    NormalizeRect(r);
    return r;
}

void TGraphicWindow::FreeRotate(MmapRect& B, int Angle) {
    if (B.Width < 1 || B.Height < 1)
        return;
    TBitmap picture(B.Width, B.Height, pf24bit);
    {
        const MRowView rows = B.RowView();
        if (rows.IsEmpty())
            return;
        for (int y = 0; y < B.Height; ++y)
            std::memcpy(picture.ScanLine(y), rows.Row(y), 3 * std::size_t(B.Width));
    }
    OImageProc.AutoUndo = false;
    // The reserved colour stands in no drawing, so it marks the corners a rotation uncovers.
    OImageProc.SetBackground(::ReservedColor);
    OImageProc.SetAttachedBitmap(&picture);
    OImageProc.Rotate(Angle, false);
    OImageProc.SetAttachedBitmap(nullptr);
    B.Width = picture.Width();
    B.Height = picture.Height();
    B.InitPixels();
    const MRowView rows = B.RowView();
    for (int y = 0; y < B.Height; ++y)
        std::memcpy(rows.Row(y), picture.ScanLine(y), 3 * std::size_t(B.Width));
    // The uncovered corners hold the background. Only it is transparent: taking the top-left pixel
    // instead would make a colour of the content transparent whenever no corner is uncovered (a
    // quarter turn, or no turn at all).
    B.Transparent = true;
    B.TransparentColor = ::ReservedColor;
}

void TGraphicWindow::CopyCellsTurned(MmapRect& Buffer, const TBoardRect& C, bool Clockwise) {
    // The cells cut to the picture, as CopyCellsToBuffer cuts them.
    const int left = std::max(C.Left, 0), top = std::max(C.Top, 0);
    const int right = std::min(C.Right, LastCol()), bottom = std::min(C.Bottom, LastRow());
    const bool inside = RasterValid() && left <= right && top <= bottom;
    Buffer.Width = inside ? bottom - top + 1 : 0;
    Buffer.Height = inside ? right - left + 1 : 0;
    Buffer.Transparent = false;
    // The turn writes every cell of the buffer.
    if (!inside) {
        Buffer.InitPixels();
        return;
    }
    Buffer.InitUnfilled();
    const MRowView all = ReadView();
    const MRowView from{all.Row(top) + 3 * std::size_t(left), all.Stride, right - left + 1, bottom - top + 1};
    TurnQuarter(from, Buffer.RowView(), Clockwise);
}

bool TGraphicWindow::StretchSelection(int Command, const TBoardRect& R, const TBoardRect& D) {
    if (R.Width() < 2 || R.Height() < 2 || D.Width() < 1 || D.Height() < 1 ||
        !ImageLimits::PixelsWithinLimit(D.Width(), D.Height()))
        return false;
    MmapRect source;
    CopyCellsToBuffer(source, R);
    Scratch.Width = D.Width();
    Scratch.Height = D.Height();
    StretchNearest(source, Scratch);
    Scratch.Transparent = false;
    if (Command == 61) {
        FStretchPreview.Assign(Scratch);
        FStretchPreview.PosX = D.Left;
        FStretchPreview.PosY = D.Top;
        FStretchPreview.Floating = true;
        PutMapRect(1, D.Left, D.Top, Scratch);
    } else {
        PutMapRect(2, D.Left, D.Top, Scratch);
    }
    return true;
}

void TGraphicWindow::EraseColourInRect(const TBoardRect& R) {
    if (R.Width() < 2 || R.Height() < 2)
        return;
    for (int y = R.Top; y <= R.Bottom; ++y)
        for (int x = R.Left; x <= R.Right; ++x)
            if (std::uint8_t* p = SeekCell(x, y); p && CellColorOf(p) == PenColor)
                PutCellColor(p, BrushColor);
}

void TGraphicWindow::CopyToClipboard(const TBoardRect& R) {
    CopyCellsToBuffer(Scratch, R);
    if (Scratch.Width < 1 || Scratch.Height < 1)
        return;
    QImage image = ImageOfBuffer(Scratch);
    // The picture leaves the board: the reserved colour goes back in.
    if (ReservedColor() != SubstituteColor())
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PixelOf(image, x, y) == SubstituteColor())
                    SetPixelOf(image, x, y, ReservedColor());
    QApplication::clipboard()->setImage(image);
}

void TGraphicWindow::PasteFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage taken = QApplication::clipboard()->image();
    if (taken.isNull())
        return;
    if (!ImageLimits::PixelsWithinLimit(taken.width(), taken.height())) {
        ShowTextRefusal(taken.width(), taken.height(), graphicmsg::PasteTooLarge);
        return;
    }
    QImage image = taken.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return;
    // The picture enters the board: the reserved colour becomes its substitute.
    if (ReservedColor() != SubstituteColor())
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PixelOf(image, x, y) == ReservedColor())
                    SetPixelOf(image, x, y, SubstituteColor());
    BufferFromImage(image, Scratch);
    Scratch.Transparent = true;
    Scratch.TransparentColor = BrushColor;
    DropSelection();
    SaveUndo();
    PasteBuffer.Assign(Scratch);
    PasteBuffer.Floating = true;
    PasteBuffer.PosX = VisibleCells().Left;
    PasteBuffer.PosY = VisibleCells().Top;
    PutMapRect(1, PasteBuffer.PosX, PasteBuffer.PosY, PasteBuffer);
    SetSelectionCells({PasteBuffer.PosX, PasteBuffer.PosY, PasteBuffer.PosX + PasteBuffer.Width - 1,
                       PasteBuffer.PosY + PasteBuffer.Height - 1});
}

int TGraphicWindow::SelectionToPattern(TBitmap& Pattern) {
    if (!Selected)
        return -1;
    if (PasteBuffer.Floating)
        Scratch.Assign(PasteBuffer);
    else
        CopyCellsToBuffer(Scratch, GetSelection());
    const MRowView rows = Scratch.RowView();
    if (rows.IsEmpty())
        return -1;
    TBitmap p(Scratch.Width, Scratch.Height, pf24bit);
    for (int y = 0; y < Scratch.Height; ++y)
        std::memcpy(p.ScanLine(y), rows.Row(y), 3 * std::size_t(Scratch.Width));
    Pattern = std::move(p);
    return 0;
}

void TGraphicWindow::SelectionCommand(int Command, int Param) {
    if (Command < bus::CmdFlipH || Command > bus::CmdPreviewEnd || PictureWorkBusy())
        return;
    SyncTools();
    if (Command == bus::CmdPreviewBegin) {
        BeginPreview();
        return;
    }
    if (Command == bus::CmdPreviewEnd) {
        EndPreview(Param != 0);
        return;
    }
    if (!RasterValid())
        return;
    if (Command == bus::CmdApplyPaste) {
        ApplyPaste();
        return;
    }
    auto among = [Command](std::initializer_list<int> Codes) {
        return std::find(Codes.begin(), Codes.end(), Command) != Codes.end();
    };
    // A stretch preview lasts until the next command.
    if (FStretchPreview.Floating) {
        FStretchPreview.Floating = false;
        InvalidateCells({FStretchPreview.PosX, FStretchPreview.PosY,
                         FStretchPreview.PosX + FStretchPreview.Width - 1,
                         FStretchPreview.PosY + FStretchPreview.Height - 1});
    }
    const bool hadSelection = Selected;
    TBoardRect r;
    if (hadSelection) {
        r = GetSelection();
        if (!among({61, 64})) {
            if (among({62, 63, 65, 66, 67, 68, 69}))
                DropSelection();
            else
                HideSelection();
        }
    } else {
        r = {0, 0, LastCol(), LastRow()};
    }
    bool floating = PasteBuffer.Floating;
    TBoardRect r0 = r;
    bool saved = false;
    bool turned = false;
    // A turn lifts content that is not floating yet; a quarter turn lifts it turned already.
    const bool wholePicture = r.Left <= 0 && r.Top <= 0 && r.Right >= LastCol() && r.Bottom >= LastRow();
    if (among({53, 55}) && !floating && wholePicture) {
        // The whole picture lifted turned: the raster's pixels become the undo step as they are and
        // the raster a new one in the brush colour, each buffer written once.
        // Both are made by a work that only reads the raster, while the window goes on painting it;
        // they are put in place here.
        const TPixelMemoryReuse reuse;
        MmapRect turnedCells;
        TBitmap erased;
        const TColor fill = BrushColor;
        // The buffer's old pixels (nothing paints them, it does not float) go once the turn has its
        // own, and the undo copy about to be replaced once the turn is made (its memory serves the
        // new raster), so that no more pictures are held at once than a turn into the buffer needs.
        QByteArray oldCells = std::move(PasteBuffer.Pixels);
        TBitmap oldUndo = std::move(FUndo);
        try {
            RunPictureWork([&] {
                CopyCellsTurned(turnedCells, r, Command == 53);
                oldCells = QByteArray();
                oldUndo = TBitmap();
                erased = TBitmap::Unfilled(Raster().Width(), Raster().Height(), pf24bit);
                for (int y = 0; y < erased.Height(); ++y)
                    FillCells(erased, y, 0, erased.Width() - 1, fill);
            });
        } catch (...) {
            // A turn that could not be made keeps what it has not yet dropped.
            PasteBuffer.Pixels = std::move(oldCells);
            FUndo = std::move(oldUndo);
            throw;
        }
        PasteBuffer.Pixels = std::move(turnedCells.Pixels);
        PasteBuffer.PixelPos = 0;
        PasteBuffer.Width = turnedCells.Width;
        PasteBuffer.Height = turnedCells.Height;
        PasteBuffer.Transparent = turnedCells.Transparent;
        SaveUndoReplacing(erased);
        InvalidateCells(r);
        saved = true;
        turned = true;
        PasteBuffer.Floating = true;
        floating = true;
    } else if (among({53, 55, 56}) && !floating) {
        SaveUndo();
        saved = true;
        if (Command == 56) {
            CopyCellsToBuffer(PasteBuffer, r);
        } else {
            CopyCellsTurned(PasteBuffer, r, Command == 53);
            turned = true;
        }
        EraseRect(r);
        PasteBuffer.Floating = true;
        floating = true;
    }
    MmapRect t;
    if (floating) {
        t.Assign(PasteBuffer);
    } else {
        if (!saved && !among({59, 60, 61, 63, 64, 68, 69}))
            SaveUndo();
        CopyCellsToBuffer(t, r);
    }
    t.PosX = r.Left;
    t.PosY = r.Top;
    auto rectOf = [](const MmapRect& B) {
        return TBoardRect{B.PosX, B.PosY, B.PosX + B.Width - 1, B.PosY + B.Height - 1};
    };
    bool changed = false;
    switch (Command) {
    case 51:
        FlipHorizontal(t);
        changed = true;
        break;
    case 52:
        FlipVertical(t);
        changed = true;
        break;
    case 54:
        FlipHorizontal(t);
        FlipVertical(t);
        changed = true;
        break;
    case 53:
    case 55:
        // A turn of floating content makes its new pixels of its own beside the event loop: the
        // buffer goes on being painted as it was until they are put in its place.
        if (!turned)
            RunPictureWork([&] {
                if (Command == 53)
                    Rotate90(t);
                else
                    Rotate270(t);
            });
        r = rectOf(t);
        changed = true;
        break;
    case 56:
        RotationSource.Assign(t);
        break;
    case 57:
        t.Assign(RotationSource);
        FreeRotate(t, Param);
        r = rectOf(t);
        changed = true;
        break;
    case 58:
        // The content from before any preview, and the selection around it again.
        t.Assign(RotationSource);
        r = rectOf(t);
        break;
    case 61:
    case 62:
        // The selection follows a stretch that was made.
        if (StretchSelection(Command, r, DestRect) && Command == 62)
            r = DestRect;
        break;
    case 63:
    case 64:
        r0 = DestRect;
        break;
    case 65:
        EraseColourInRect(r);
        break;
    case 66:
        EraseRect(r);
        break;
    case 67:
        CopyToClipboard(r);
        EraseRect(r);
        break;
    case 68:
        CopyToClipboard(r);
        break;
    case 69:
        PasteFromClipboard();
        UpdateCursor();
        break;
    default:
        break;
    }
    if (!among({61, 62, 67, 68, 69})) {
        // The cells under the old and the new place.
        RepaintCells({std::min(r0.Left, r.Left), std::min(r0.Top, r.Top)},
                     {std::max(r0.Right, r.Right), std::max(r0.Bottom, r.Bottom)});
        if (floating) {
            PasteBuffer.Assign(t);
            PasteBuffer.Floating = true;
            PutMapRect(1, t.PosX, t.PosY, t);
        } else if (changed) {
            PutMapRect(2, t.PosX, t.PosY, t);
        }
    }
    // Content lifted without a selection (a turn of the whole picture) is selected as well: only a
    // selection writes its floating content when it is dropped.
    if ((hadSelection || floating) && !among({61, 64, 69}))
        SetSelectionCells(r);
}
