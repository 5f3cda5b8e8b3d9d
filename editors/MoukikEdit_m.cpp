/*
 * Turns typing in a carrier cell into a set of eight flags shown as the digits 1 to 8.
 * CarrierTyping decides for each character whether it is left to the edit, sent on, discarded,
 * inserted or toggles its digit. CarrierFlagsOf and CarrierText convert between the text and the
 * flags, and MMoukikEdit passes each text change to TextChanged.
 */
#include "editors/MoukikEdit_m.h"

#include "ui/UApplication.h"

TCarrierFlags CarrierFlagsOf(const QString& Text) {
    TCarrierFlags f{};
    for (const QChar c : Text)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('8'))
            f[std::size_t(c.unicode() - '1')] = true;
    return f;
}

// Digits come out in ascending order whatever order they were typed in, so "31" read by
// CarrierFlagsOf gives back "13".
QString CarrierText(const TCarrierFlags& Flags) {
    QString s;
    for (int i = 0; i < 8; ++i)
        if (Flags[std::size_t(i)])
            s += QChar('1' + i);
    return s;
}

// Full text with fewer than eight digits allowed discards the digit (Length 3, NumOfDigit 3);
// eight always toggles; more than eight inserts as plain typing.
TCarrierDigit CarrierDigitAction(int Length, int NumOfDigit) {
    if (Length < NumOfDigit || NumOfDigit == 8)
        return cdToggle;
    return NumOfDigit < 8 ? cdDiscard : cdType;
}

TCarrierTyping CarrierTyping(const QString& Text, int NumOfDigit, bool Enhanced, int Character) {
    TCarrierTyping t;
    t.NewText = Text;
    // Backspace (8) is left unhandled, so the edit erases by itself.
    if (Character == 8)
        return t;
    if (Character < '1' || Character > '8') {
        if (!Enhanced && (Character < 0x20 || Character == 0x7F))
            return t;
        t.Handled = true;
        t.Send = Enhanced;
        return t;
    }
    t.Handled = true;
    switch (CarrierDigitAction(int(Text.size()), NumOfDigit)) {
    case cdDiscard:
        break;
    case cdToggle: {
        TCarrierFlags f = CarrierFlagsOf(Text);
        // Typing a digit that is already there removes it: "13" with '3' becomes "1".
        f[std::size_t(Character - '1')] = !f[std::size_t(Character - '1')];
        t.NewText = CarrierText(f);
        t.Toggled = true;
        break;
    }
    case cdType:
        t.Insert = true;
        break;
    }
    return t;
}

MMoukikEdit::MMoukikEdit(QObject* Owner, QWidget* Parent) : TCarrierCell(Owner, Parent) {
    connect(this, &QLineEdit::textChanged, this, Guarded([this] { TextChanged(); }));
}
