#include "app/frame/StationIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// One knitted stitch: the two legs of a V meeting at the bottom of its cell, each a strand of yarn
// with a darker edge where the icon is large enough to show one.
void DrawStitch(QPainter& P, QRectF Cell, QColor Yarn, qreal Thickness, bool Edged) {
    const QPointF bottom(Cell.center().x(), Cell.bottom() - Thickness / 2);
    const qreal inset = Thickness / 2;
    for (const QPointF top : {QPointF(Cell.left() + inset, Cell.top() + inset),
                              QPointF(Cell.right() - inset, Cell.top() + inset)}) {
        QPainterPath leg;
        leg.moveTo(top);
        // The strand bows outwards a little, as a loop does.
        const QPointF middle = (top + bottom) / 2;
        leg.quadTo(middle + QPointF((top.x() < bottom.x() ? -1 : 1) * Thickness * 0.35, 0), bottom);
        if (Edged) {
            P.setPen(QPen(Yarn.darker(170), Thickness + 1.2, Qt::SolidLine, Qt::RoundCap));
            P.drawPath(leg);
        }
        P.setPen(QPen(Yarn, Thickness, Qt::SolidLine, Qt::RoundCap));
        P.drawPath(leg);
    }
}

QPixmap IconPixmap(int Size) {
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The ground: a rounded square in deep blue with a light rim.
    const qreal s = Size;
    const QRectF ground(0.5, 0.5, s - 1, s - 1);
    QLinearGradient shade(0, 0, 0, s);
    shade.setColorAt(0, QColor(58, 84, 140));
    shade.setColorAt(1, QColor(30, 46, 88));
    p.setBrush(shade);
    p.setPen(QPen(QColor(196, 210, 236), 1));
    p.drawRoundedRect(ground, s * 0.18, s * 0.18);

    // The fabric: rows of V stitches, each row sitting a little into the one above; the middle row
    // in the second yarn.
    const int columns = Size >= 32 ? 4 : 3;
    const int rows = Size >= 32 ? 4 : 3;
    const qreal margin = s * (Size >= 32 ? 0.14 : 0.12);
    const qreal cellW = (s - 2 * margin) / columns;
    const qreal overlap = 0.25;
    const qreal cellH = (s - 2 * margin) / (rows - (rows - 1) * overlap);
    const qreal thickness = std::max<qreal>(1.3, s / 12.0);
    const QColor cream(246, 236, 210), red(224, 64, 64);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const QRectF cell(margin + col * cellW, margin + row * cellH * (1 - overlap), cellW, cellH);
            DrawStitch(p, cell, row == rows / 2 ? red : cream, thickness, Size >= 32);
        }
    return pm;
}

} // namespace

QIcon StationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(IconPixmap(size));
    return icon;
}

void InstallStationIcon() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(StationIcon());
}
