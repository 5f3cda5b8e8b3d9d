#pragma once
// Where the letters of a text stand on the screen: Qt's text layout lays the text out on one line, in a
// paragraph of the given direction, as a label, a caption or a list draws it, and the letters are read
// off from left to right by the places of their glyphs. A test compares them with the order a person
// must see, so that it checks the drawing itself and not only the marks put into the text.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPair>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace kdstest {

// The text's letters, digits and signs in the order they stand from left to right; blanks and the
// directional marks, which draw nothing, are left out.
inline QString VisualOrder(const QString& Text, Qt::LayoutDirection Direction, const QFont& Font = QFont()) {
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setTextDirection(Direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QPair<qreal, int>> placed;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i].isSpace() || Text[i].category() == QChar::Other_Format)
            continue;
        qreal left = 0;
        bool drawn = false;
        for (const QGlyphRun& run : line.glyphRuns(i, 1)) {
            const QList<QPointF> positions = run.positions();
            for (const QPointF& p : positions) {
                left = drawn ? std::min(left, p.x()) : p.x();
                drawn = true;
            }
        }
        if (drawn)
            placed.append({left, i});
    }
    std::stable_sort(
        placed.begin(), placed.end(),
        [](const QPair<qreal, int>& a, const QPair<qreal, int>& b) { return a.first < b.first; });
    QString order;
    for (const auto& [left, index] : placed)
        order += Text[index];
    return order;
}

// A run of right-to-left letters as it stands on the screen, read from the left: its letters backwards.
inline QString Mirrored(const QString& Run) {
    QString out;
    for (qsizetype i = Run.size(); i-- > 0;)
        out += Run[i];
    return out;
}

} // namespace kdstest
