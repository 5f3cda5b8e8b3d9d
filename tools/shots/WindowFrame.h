#pragma once
// A top-level window drawn with a plain frame and caption around its client, for scenes that lay
// several windows out on one picture of the screen, or that show a window's title and icon.

#include "platform/ColorQt.h"
#include "platform/SysColors.h"
#include "ui/GfxUtils.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shots {
// The window's picture inside its frame; the client sits at (4, 23) of the result.
inline QImage FramedWindow(QWidget* W) {
    QImage frame = NewImage(W->width() + 8, W->height() + 27, clBtnFace);
    TRect r{0, 0, frame.width(), frame.height()};
    Frame3D(frame, r, cl3DLight, cl3DDkShadow);
    Frame3D(frame, r, clBtnHighlight, clBtnShadow);
    FillRect(frame, TRect{4, 4, frame.width() - 4, 22}, clActiveCaption);
    QPainter p(&frame);
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(SysQColor(clCaptionText));
    // The caption starts from its reading side with the window's icon before it: an Arabic title
    // stands at the right.
    const QString title = W->windowTitle();
    const bool rtl = title.isRightToLeft();
    p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QPixmap icon = W->windowIcon().pixmap(16);
    const int iconWidth = icon.isNull() ? 0 : 20;
    if (!icon.isNull())
        p.drawPixmap(rtl ? frame.width() - 8 - 16 : 8, 5, icon);
    p.drawText(QRect(8 + (rtl ? 0 : iconWidth), 4, frame.width() - 16 - iconWidth, 18),
               Qt::AlignVCenter | Qt::AlignLeading, title);
    p.drawImage(4, 23, W->grab().toImage());
    return frame;
}
inline constexpr QPoint FramedClientOffset{4, 23};
} // namespace shots
