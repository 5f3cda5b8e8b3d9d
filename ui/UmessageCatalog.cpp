#include "ui/UmessageCatalog.h"

#include "model/Ustrings.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {
// A decimal integer with an optional sign, nothing else; false when it does not fit 32 bits.
bool ReadDecimal(const QString& Field, int& Value) {
    if (Field.isEmpty())
        return false;
    qsizetype i = 0;
    if (Field[0] == QLatin1Char('+') || Field[0] == QLatin1Char('-'))
        i = 1;
    if (i == Field.size())
        return false;
    for (qsizetype k = i; k < Field.size(); ++k)
        if (Field[k] < QLatin1Char('0') || Field[k] > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int v = Field.toInt(&ok, 10);
    if (!ok)
        return false;
    Value = v;
    return true;
}

QStringList Split(const QString& S, QChar Sep) {
    QStringList list;
    SplitToStrings(list, S, Sep);
    return list;
}

// The code points of a line with their places and bidi classes.
struct TCodePoint {
    qsizetype At = 0;
    qsizetype Size = 1;
    char32_t Code = 0;
    QChar::Direction Direction = QChar::DirON;
};

QList<TCodePoint> CodePoints(const QString& Line) {
    QList<TCodePoint> points;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        TCodePoint p{i, 1, Line[i].unicode()};
        if (Line[i].isHighSurrogate() && i + 1 < Line.size() && Line[i + 1].isLowSurrogate()) {
            p.Code = QChar::surrogateToUcs4(Line[i], Line[i + 1]);
            p.Size = 2;
            ++i;
        }
        p.Direction = QChar::direction(p.Code);
        points.append(p);
    }
    return points;
}

bool IsRightToLeftLetter(QChar::Direction D) {
    return D == QChar::DirR || D == QChar::DirAL;
}

// True when Text holds a letter that reads right to left (Arabic, Hebrew, ...).
bool HoldsRightToLeftLetter(const QString& Text) {
    const QList<TCodePoint> points = CodePoints(Text);
    return std::any_of(points.begin(), points.end(),
                       [](const TCodePoint& p) { return IsRightToLeftLetter(p.Direction); });
}

// One line that reads left to right, with a left-to-right mark where the bidi algorithm would carry
// its parts off. It makes digits that follow right-to-left letters Arabic numbers, which join the
// Arabic letters' run together with the signs between them: "my design تصميم_740e7" would read
// "my design 740_تصميمe7". So a mark goes before such digits when no right-to-left letter follows them
// before the next Latin letter or the end (digits inside an Arabic phrase stay in it), and before every
// "/" after right-to-left letters, so that the folders "تصاميم/جديد" of a path keep their order. A
// line without a Latin letter is one Arabic phrase and takes no mark, and Arabic-Indic digits are
// the Arabic words' own: "تصميم 2" and "تصميم ٢" read as written.
QString KeptLeftToRight(const QString& Line) {
    constexpr char16_t leftToRightMark = 0x200E;
    const QList<TCodePoint> points = CodePoints(Line);
    if (std::none_of(points.begin(), points.end(),
                     [](const TCodePoint& p) { return p.Direction == QChar::DirL; }))
        return Line;
    // Whether the next strong letter after each code point reads right to left.
    QList<bool> rightToLeftAhead(points.size() + 1, false);
    for (qsizetype k = points.size(); k-- > 0;) {
        const QChar::Direction d = points[k].Direction;
        rightToLeftAhead[k] = d == QChar::DirL         ? false
                              : IsRightToLeftLetter(d) ? true
                                                       : rightToLeftAhead[k + 1];
    }
    QString out;
    out.reserve(Line.size() + 4);
    bool afterRightToLeft = false;
    for (qsizetype k = 0; k < points.size(); ++k) {
        const TCodePoint& p = points[k];
        if (p.Direction == QChar::DirL) {
            afterRightToLeft = false;
        } else if (IsRightToLeftLetter(p.Direction)) {
            afterRightToLeft = true;
        } else if (afterRightToLeft &&
                   (p.Code == U'/' || (p.Direction == QChar::DirEN && !rightToLeftAhead[k + 1]))) {
            out += QChar(leftToRightMark);
            afterRightToLeft = false;
        }
        out += QStringView(Line).mid(p.At, p.Size);
    }
    return out;
}

// Each line of Text (a line break of its own, CR LF or LF) given to Isolate, so that no isolate runs
// across a line break; an empty line stays empty.
template <typename F>
QString EachLineIsolated(const QString& Text, F Isolate) {
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const bool cr = line.endsWith(QLatin1Char('\r'));
        if (cr)
            line.chop(1);
        if (!line.isEmpty())
            line = Isolate(line);
        if (cr)
            line += QLatin1Char('\r');
    }
    return lines.join(QLatin1Char('\n'));
}

constexpr char16_t LeftToRightIsolate = 0x2066, FirstStrongIsolate = 0x2068, PopIsolate = 0x2069;

QString NameLine(const QString& Line) {
    return QChar(LeftToRightIsolate) + KeptLeftToRight(Line) + QChar(PopIsolate);
}
} // namespace

QString IsolatedName(const QString& Name) {
    return EachLineIsolated(Name, NameLine);
}

QString IsolatedText(const QString& Text) {
    return EachLineIsolated(Text, [](const QString& Line) {
        // An Arabic reason filled by the catalogue holds its own path apart already: it reads right to
        // left as a whole, its path inside it, and is no name to be laid out from the left.
        const bool filledArabic =
            Line.isRightToLeft() && std::any_of(Line.begin(), Line.end(), [](QChar C) {
                return C.unicode() >= LeftToRightIsolate && C.unicode() <= FirstStrongIsolate;
            });
        if (Line.contains(QLatin1Char('/')) && !filledArabic)
            return NameLine(Line);
        const QString inner = Line.isRightToLeft() ? Line : KeptLeftToRight(Line);
        return QChar(FirstStrongIsolate) + inner + QChar(PopIsolate);
    });
}

namespace {
// Whether a line holds a directional isolate.
bool HoldsIsolate(const QString& Line) {
    return std::any_of(Line.begin(), Line.end(), [](QChar C) {
        return C.unicode() >= LeftToRightIsolate && C.unicode() <= PopIsolate;
    });
}

// The direction of the first strong letter of Line outside its isolates: left to right, right to left,
// or none (DirON) where every letter stands in an isolate.
QChar::Direction OutsideDirection(const QString& Line) {
    int depth = 0;
    for (const TCodePoint& p : CodePoints(Line)) {
        if (p.Code >= LeftToRightIsolate && p.Code <= FirstStrongIsolate)
            ++depth;
        else if (p.Code == PopIsolate)
            depth = std::max(depth - 1, 0);
        else if (depth == 0 && p.Direction == QChar::DirL)
            return QChar::DirL;
        else if (depth == 0 && IsRightToLeftLetter(p.Direction))
            return QChar::DirR;
    }
    return QChar::DirON;
}

// An argument as a text of the direction LeftToRightText shows it: each line held apart as
// IsolatedText holds it, except a line that is a catalogue line filled already (one that holds its own
// arguments apart) and reads in the text's direction, or has no letter of its own outside them (a name
// and what is said of it, "name (detail): reason"): its names are isolated in it, and a second isolate
// around the whole line would make one unbreakable run of a sentence, which the box could only cut in
// the middle of a name, and would set its parts in the wrong order.
QString ArgumentIsolated(const QString& Arg, bool LeftToRightText) {
    return EachLineIsolated(Arg, [LeftToRightText](const QString& Line) {
        const QChar::Direction outside = OutsideDirection(Line);
        if (HoldsIsolate(Line) && (outside == QChar::DirON || (outside == QChar::DirL) == LeftToRightText))
            return Line;
        return IsolatedText(Line);
    });
}

// Whether an argument goes into the text as it stands: nothing to hold apart, or every line a filled
// catalogue line of the text's direction (ArgumentIsolated).
bool PutAsItStands(const QString& Arg, bool LeftToRightText) {
    return ArgumentIsolated(Arg, LeftToRightText) == Arg;
}

// The capital Latin letters written against a slot at the end of Piece, as the kind "Z" of the
// entry "Z%": their count when they stand as a word of their own, after a character that is not a
// letter or at the start of the text (AtTextStart: Piece is the text's first piece); else 0.
qsizetype KindLetters(const QString& Piece, bool AtTextStart) {
    qsizetype n = 0;
    while (n < Piece.size() && Piece[Piece.size() - 1 - n] >= QLatin1Char('A') &&
           Piece[Piece.size() - 1 - n] <= QLatin1Char('Z'))
        ++n;
    if (n == 0)
        return 0;
    if (n == Piece.size())
        return AtTextStart ? n : 0;
    return Piece[Piece.size() - 1 - n].isLetter() ? 0 : n;
}
} // namespace

bool MMessageCatalog::LoadMessageFile(const QString& FileName) {
    FMessages.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > MaxFileSize)
        return false;
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize || file.error() != QFileDevice::NoError)
        return false;
    LoadFromBytes(bytes);
    return true;
}

void MMessageCatalog::LoadFromBytes(const QByteArray& Bytes) {
    LoadFromText(DecodeStoredText(Bytes));
}

void MMessageCatalog::LoadFromText(const QString& Text) {
    FMessages.clear();
    qsizetype start = 0;
    const qsizetype n = Text.size();
    MCatalogMessage message;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n'))
            ++end;
        if (end > start && ParseLine(Text.mid(start, end - start), message))
            FMessages.push_back(message);
        if (end >= n)
            break;
        start = end + 1;
        if (Text[end] == QLatin1Char('\r') && start < n && Text[start] == QLatin1Char('\n'))
            ++start;
    }
}

bool MMessageCatalog::ParseLine(const QString& Line, MCatalogMessage& Message) {
    QStringList fields = Split(Line, QLatin1Char(';'));
    fields.append(QString());
    if (fields.size() < 5)
        return false;
    MCatalogMessage m;
    if (!ReadDecimal(fields[0], m.Language) || !ReadDecimal(fields[1], m.Code) ||
        !ReadDecimal(fields[2], m.SubCode))
        return false;
    m.Caption = fields[3];
    m.Text = fields[4];
    Message = std::move(m);
    return true;
}

bool MMessageCatalog::FindMessage(int Language, int Code, int SubCode, QString& Caption,
                                  QString& Text) const {
    for (const MCatalogMessage& m : FMessages)
        if (m.Language == Language && m.Code == Code && m.SubCode == SubCode) {
            Caption = m.Caption;
            Text = m.Text;
            return true;
        }
    return false;
}

void MMessageCatalog::LookupMessage(int Language, int Code, int SubCode, const QString& Args, QString& Text,
                                    QString& Caption, bool IsolateArguments) const {
    if (Code == 100)
        SubCode = 1;
    if (!FindMessage(Language, Code, SubCode, Caption, Text)) {
        Caption.clear();
        Text = MissingMessageText(Code, SubCode);
    }
    // An "@" of an argument (a folder named "a@b") is a letter of the argument, not a line break of the
    // text: it is held as a private character while the text's own "@" become line breaks.
    constexpr char16_t heldAt = 0xE000;
    QString args = Args;
    args.replace(QLatin1Char('@'), QChar(heldAt));
    Text = BreakLines(FillArguments(Text, args, IsolateArguments, Language != ArabicLanguage))
               .replace(QChar(heldAt), QLatin1Char('@'));
}

QString MMessageCatalog::MissingMessageText(int Code, int SubCode) {
    return QStringLiteral("Error Code:%1  SubCode:%2").arg(Code).arg(SubCode);
}

QString MMessageCatalog::ShownArgument(const QString& Arg, bool LeftToRightText) {
    if (Arg.isEmpty() || (LeftToRightText && !HoldsRightToLeftLetter(Arg)) ||
        PutAsItStands(Arg, LeftToRightText))
        return Arg;
    return ArgumentIsolated(Arg, LeftToRightText);
}

QString MMessageCatalog::FillArguments(const QString& Text, const QString& Args, bool Isolate,
                                       bool LeftToRightText) {
    const QStringList pieces = Split(Text, QLatin1Char('%'));
    if (pieces.size() < 2)
        return Text;
    const QStringList args = Split(Args, QLatin1Char(';'));
    const auto isolated = [&](const QString& Arg) {
        return Isolate && ShownArgument(Arg, LeftToRightText) != Arg;
    };
    QString result;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (i >= args.size())
            continue;
        const QString& piece = pieces[i];
        if (!isolated(args[i])) {
            result += piece + args[i];
            continue;
        }
        // The kind written against the slot stands in the isolate with its number: "Z1" reads as
        // one word in an Arabic line, not "1Z".
        const qsizetype kind = KindLetters(piece, i == 0);
        result +=
            piece.left(piece.size() - kind) + ArgumentIsolated(piece.right(kind) + args[i], LeftToRightText);
    }
    result += pieces.last();
    const qsizetype slotCount = pieces.size() - 1;
    if (args.size() > slotCount)
        result +=
            isolated(args[slotCount]) ? ArgumentIsolated(args[slotCount], LeftToRightText) : args[slotCount];
    return result;
}

QString MMessageCatalog::BreakLines(const QString& Text) {
    const QStringList pieces = Split(Text, QLatin1Char('@'));
    if (pieces.size() < 2)
        return Text;
    return pieces.join(QStringLiteral("\r\n"));
}
