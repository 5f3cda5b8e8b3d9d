/*
 * A multi-line carrier cell without scroll bars or drops that shows the first eight bits of an
 * MbitsMap as the digits of its set bits, and reads them back from its text.
 */
#include "editors/MoukikMemo.h"

#include "ui/UApplication.h"

#include <QTextCursor>

TMoukikMEMO::TMoukikMEMO(QWidget* Parent) : TCarrierCell(Parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAcceptDrops(false);
    // Carrier digits read from the left in both languages.
    SetAlignment(taLeftJustify);
    connect(this, &QPlainTextEdit::textChanged, this, Guarded([this] { TextChanged(); }));
}

void TMoukikMEMO::SetText(const QString& Value) {
    // Equal text is not set again, so no textChanged is emitted and the caret stays put.
    if (Value == Text())
        return;
    setPlainText(Value);
    moveCursor(QTextCursor::End);
}

void TMoukikMEMO::SetBitsMap(const MbitsMap& Map) {
    FMap.Assign(Map);
    TCarrierFlags f{};
    for (int i = 0; i < 8; ++i)
        f[std::size_t(i)] = Map.IsSet(i);
    SetText(CarrierText(f));
}

// Only bits 0 to 7 are rewritten from the text; any other bits keep what SetBitsMap assigned.
const MbitsMap& TMoukikMEMO::GetBitsMap() {
    const TCarrierFlags f = CarrierFlagsOf(Text());
    for (int i = 0; i < 8; ++i)
        FMap.SetBit(i, f[std::size_t(i)] ? 1 : 0);
    return FMap;
}

void TMoukikMEMO::EraseBack() {
    QTextCursor c = textCursor();
    c.deletePreviousChar();
    setTextCursor(c);
}
