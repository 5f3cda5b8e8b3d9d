// What the message box draws: every argument of a message (a path, a file name, an English reason, a
// number) reads whole and in its own order, in an Arabic sentence as in an English one, also when the
// text runs over several lines.
#include "tests/support/TestSupport.h"
#include "tests/support/VisualOrder.h"
#include "tests/ui/LangTestSupport.h"
#include "ui/Umessage.h"
#include "ui/UmessageCatalog.h"
#include "ui/label_m.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Where a character of the label's text stands on the screen.
struct Drawn {
    int Line = 0;
    qreal Left = 0;
    qreal Right = 0;
};

// The label's text laid out as the label draws it: one layout over the whole text (a line break of the
// text becomes a line separator), the label's font and width, lines broken at words, the direction of
// the text's first strong letter.
class LabelLayout {
public:
    explicit LabelLayout(const QLabel& Label) : FText(Label.text()), FLayout() {
        FText.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        FLayout.setText(FText);
        FLayout.setFont(Label.font());
        QTextOption option;
        option.setTextDirection(FText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::WordWrap);
        FLayout.setTextOption(option);
        FWidth = Label.contentsRect().width() - 2 * Label.margin();
        FLayout.beginLayout();
        for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine())
            line.setLineWidth(FWidth);
        FLayout.endLayout();
    }

    const QString& Text() const { return FText; }
    qreal Width() const { return FWidth; }
    int LineCount() const { return FLayout.lineCount(); }
    int LineOf(int Index) const { return FLayout.lineForTextPosition(Index).lineNumber(); }

    // The glyphs of one character; none for a blank, a line break or a directional control. A
    // ligature stands for each of its characters.
    std::optional<Drawn> At(int Index) const {
        const QTextLine line = FLayout.lineForTextPosition(Index);
        if (!line.isValid())
            return std::nullopt;
        std::optional<Drawn> drawn;
        for (const QGlyphRun& run : line.glyphRuns(Index, 1)) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                if (advances[k].x() <= 0 || FText[Index].isSpace())
                    continue;
                const qreal left = positions[k].x(), right = left + advances[k].x();
                if (!drawn)
                    drawn = Drawn{line.lineNumber(), left, right};
                drawn->Left = std::min(drawn->Left, left);
                drawn->Right = std::max(drawn->Right, right);
            }
        }
        return drawn;
    }

private:
    QString FText;
    QTextLayout FLayout;
    qreal FWidth = 0;
};

bool IsDirectionalControl(QChar C) {
    const char16_t u = C.unicode();
    return (u >= 0x2066 && u <= 0x2069) || (u >= 0x202A && u <= 0x202E) || u == 0x200E || u == 0x200F;
}

// The places of an argument's characters in the shown text, in the argument's order; a blank of the
// argument may have become a line break, and a line may break after one of its characters. Empty
// when the text does not hold the argument.
QList<int> ArgumentPlaces(const QString& Text, const QString& Argument) {
    for (int start = 0; start < Text.size(); ++start) {
        QList<int> places;
        int i = start;
        for (QChar c : Argument) {
            while (i < Text.size() && (IsDirectionalControl(Text[i]) ||
                                       (Text[i] == QChar(QChar::LineSeparator) && c != QLatin1Char(' '))))
                ++i;
            if (i >= Text.size())
                break;
            const bool brokenBlank = c == QLatin1Char(' ') && Text[i] == QChar(QChar::LineSeparator);
            if (Text[i] != c && !brokenBlank)
                break;
            places.append(i++);
        }
        if (places.size() == Argument.size())
            return places;
    }
    return {};
}

// Why the argument does not read whole and left to right as drawn; empty when it does.
QString ArgumentFault(const LabelLayout& Layout, const QString& Argument) {
    const QList<int> places = ArgumentPlaces(Layout.Text(), Argument);
    if (places.isEmpty())
        return QStringLiteral("not in the text");
    const QString& text = Layout.Text();
    std::optional<Drawn> last;
    QMap<int, QPair<qreal, qreal>> span; // per line: the argument's leftmost and rightmost edge
    for (int index : places) {
        const std::optional<Drawn> d = Layout.At(index);
        if (!d)
            continue;
        if (last && d->Line == last->Line && d->Left < last->Left - 0.5)
            return QStringLiteral("'%1' stands left of the letter before it").arg(text[index]);
        if (last && d->Line != last->Line && d->Line != last->Line + 1)
            return QStringLiteral("'%1' skips a line").arg(text[index]);
        auto it = span.find(d->Line);
        if (it == span.end())
            span.insert(d->Line, {d->Left, d->Right});
        else
            *it = {std::min(it->first, d->Left), std::max(it->second, d->Right)};
        last = d;
    }
    const int first = span.firstKey(), lastLine = span.lastKey();
    for (int i = 0; i < text.size(); ++i) {
        if (places.contains(i))
            continue;
        const std::optional<Drawn> d = Layout.At(i);
        if (!d || !span.contains(d->Line))
            continue;
        const auto [left, right] = span[d->Line];
        // Nothing of the other text stands among the argument's letters.
        if (d->Left > left + 0.5 && d->Right < right - 0.5)
            return QStringLiteral("'%1' of the other text stands inside the argument").arg(text[i]);
        // Going on to the next line, the argument leaves its line at the right and starts the next one at
        // the left, as left-to-right text wraps: no letter or digit of the other text stands beyond it.
        if (text[i].isLetterOrNumber()) {
            if (d->Line != lastLine && d->Left >= right - 0.5)
                return QStringLiteral(
                           "'%1' stands right of the argument's part on line %2, which goes on below")
                    .arg(text[i])
                    .arg(d->Line);
            if (d->Line != first && d->Right <= left + 0.5)
                return QStringLiteral("'%1' stands left of the argument's part on line %2, which began above")
                    .arg(text[i])
                    .arg(d->Line);
        }
    }
    return {};
}

// Lays Text out with a font and width like the box's and checks each argument.
QString FaultsOfTextIn(MLabel& Label, const QStringList& Arguments) {
    const LabelLayout layout(Label);
    QString faults;
    for (const QString& argument : Arguments)
        if (const QString fault = ArgumentFault(layout, argument); !fault.isEmpty())
            faults += QStringLiteral("[%1: %2] ").arg(argument, fault);
    return faults;
}

struct MessageCase {
    int SubCode;
    QStringList Arguments;
};

// Messages of the station's own catalogue with paths, file names, English reasons and numbers, short
// and longer than a line.
const QString LongFolder =
    QStringLiteral("/home/designer/projects/winter collection 2026/samples for the fair");
const MessageCase Cases[] = {
    // Open Project on a damaged machine file.
    {3602,
     {QStringLiteral("/tmp/kds-home/designer/knit 2/abc_740e7.LST"),
      QStringLiteral("The machine file is too short to hold its table directory")}},
    {3602, {QStringLiteral("/home/d/abc_740e7.LST"), QStringLiteral("No such file or directory")}},
    {3602,
     {LongFolder + QStringLiteral("/abc_740e7.LST"),
      QStringLiteral("The machine file is damaged: S 12 names offset table 3")}},
    // The save question with a path.
    {3601, {QStringLiteral("/tmp/kds/designer/abc_740e7")}},
    {3601, {LongFolder + QStringLiteral("/abc_740e7")}},
    // A reason that names a path itself.
    {3603,
     {QStringLiteral("/home/designer/knit 2/abc_740e7.JXW"),
      QStringLiteral("Cannot write /home/designer/knit 2/abc_740e7.JXW: Permission denied")}},
    {4901, {QStringLiteral("/home/designer/knit 2/abc_740e7.JXW"), QStringLiteral("/home/designer/knit 2")}},
    // Numbers and a module's name.
    {3404, {QStringLiteral("120 x 8100")}},
    {1041, {QStringLiteral("Z1204")}},
    {2101, {QStringLiteral("abc_740e7.BMP")}},
};

struct LayoutFixture {
    LayoutFixture() {
        box = std::make_unique<TMessageBox>(kdstest::SourcePath(QStringLiteral("resources/Dta/sysmsg.dta")),
                                            nullptr, &pf.Pack());
    }
    langtest::PackFixture pf;
    std::unique_ptr<TMessageBox> box;
};

} // namespace

// Open Project on a damaged machine file, the save question and their kin, each in both languages: laid
// out as the box's label draws them, every argument's letters stand together and left to right, on one
// line when it fits one, and a longer one on lines of its own that read on from the left.
TEST(MessageLayout, EveryArgumentReadsWholeAndInOrderAsDrawn) {
    LayoutFixture fx;
    for (const int language : {LanguageArabic, LanguageEnglish}) {
        fx.pf.Pack().SetLanguageNumber(language);
        for (const MessageCase& c : Cases) {
            const QString args = c.Arguments.join(QLatin1Char(';'));
            fx.box->PrepareMessage(11, c.SubCode, args, mbOK);
            MLabel& label = *fx.box->LabelMessage;
            EXPECT_EQ(FaultsOfTextIn(label, c.Arguments).toStdString(), "")
                << "language " << language << ", 11/" << c.SubCode << ": " << label.text().toStdString();
            // Every line is in view: the label is as tall as its text.
            EXPECT_GE(label.height(), label.heightForWidth(label.width())) << c.SubCode;
            if (language == LanguageEnglish) {
                // The English texts are as the catalogue fills them.
                QString text, caption;
                fx.box->Catalog().LookupMessage(language, 11, c.SubCode, args, text, caption);
                EXPECT_EQ(label.text(), LabelText(text)) << c.SubCode;
            }
        }
    }
}

// Open Project on a damaged machine file in Arabic: the reader's reason is an Arabic line of its own
// inside the message, and the path, the table and the numbers it names each read whole.
TEST(MessageLayout, AnArabicReasonInsideTheMessageKeepsItsNumbersWhole) {
    LayoutFixture fx;
    fx.pf.Pack().SetLanguageNumber(LanguageArabic);
    const QString path = LongFolder + QStringLiteral("/abc_740e7.LST");
    const std::pair<int, QStringList> reasons[] = {
        {6143, {QStringLiteral("P"), QStringLiteral("268500991"), QStringLiteral("9862")}},
        {6154, {QStringLiteral("A"), QStringLiteral("4104"), QStringLiteral("3000")}},
        {6150, {QStringLiteral("S12"), QStringLiteral("300")}},
        {6151, {QStringLiteral("Z7"), QStringLiteral("FS300")}},
    };
    for (const auto& [subCode, numbers] : reasons) {
        const QString reason = fx.box->MessageLine(11, subCode, numbers.join(QLatin1Char(';')));
        ASSERT_FALSE(reason.isEmpty()) << subCode;
        ASSERT_FALSE(reason.contains(QLatin1String("machine"))) << reason.toStdString();
        fx.box->PrepareMessage(11, 3602, path + QLatin1Char(';') + reason, mbOK);
        MLabel& label = *fx.box->LabelMessage;
        EXPECT_EQ(FaultsOfTextIn(label, QStringList{path} + numbers).toStdString(), "")
            << subCode << ": " << label.text().toStdString();
        EXPECT_GE(label.height(), label.heightForWidth(label.width())) << subCode;
    }
}

// The lines the box makes are the lines drawn: the label breaks none of them again, and an argument
// longer than a line is cut only at its own blanks and "/", each line reading by itself.
TEST(MessageLayout, TheBoxBreaksAnArabicTextItselfAndTheLabelKeepsItsLines) {
    LayoutFixture fx;
    fx.pf.Pack().SetLanguageNumber(LanguageArabic);
    const QString path = LongFolder + QStringLiteral("/abc_740e7.LST");
    fx.box->PrepareMessage(11, 3602, path + QStringLiteral(";No such file or directory"), mbOK);
    const LabelLayout layout(*fx.box->LabelMessage);
    const QStringList lines = fx.box->LabelMessage->text().split(QLatin1Char('\n'));
    EXPECT_EQ(layout.LineCount(), lines.size());
    const QChar pdi(0x2069);
    for (const QString& line : lines) {
        int open = 0;
        for (QChar c : line) {
            if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068)
                ++open;
            else if (c == pdi)
                --open;
            EXPECT_GE(open, 0) << line.toStdString();
        }
        EXPECT_EQ(open, 0) << line.toStdString();
    }
    // The path is cut, and its folder names stay whole.
    QString shown = fx.box->LabelMessage->text();
    for (QChar c : {QChar(0x2066), QChar(0x2068), pdi})
        shown.remove(c);
    EXPECT_FALSE(shown.contains(path));
    for (const QString& name : {QStringLiteral("designer/"), QStringLiteral("projects/"),
                                QStringLiteral("collection"), QStringLiteral("abc_740e7.LST")})
        EXPECT_TRUE(shown.contains(name)) << name.toStdString();
}

// An Arabic argument longer than a line (a reason naming Latin files one after the other) keeps its
// right-to-left order on every line it is cut into, also on a line that starts with a Latin name.
TEST(MessageLayout, AnArabicArgumentCutOverLinesReadsRightToLeftOnEachLine) {
    LayoutFixture fx;
    fx.pf.Pack().SetLanguageNumber(LanguageArabic);
    QString reason = QStringLiteral("الملفات");
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names.append(QStringLiteral("f%1").arg(i));
    // Each name with an Arabic letter written against it: every cut line starts with a Latin name.
    reason += QLatin1Char(' ') + names.join(QStringLiteral("و "));
    fx.box->PrepareMessage(11, 3604, reason, mbOK);
    const LabelLayout layout(*fx.box->LabelMessage);
    const QString& text = layout.Text();
    std::optional<Drawn> last;
    int lines = 0;
    for (const QString& name : names) {
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("\\b%1(?![0-9])").arg(name)));
        ASSERT_GE(at, 0) << name.toStdString();
        const std::optional<Drawn> d = layout.At(int(at));
        ASSERT_TRUE(d) << name.toStdString();
        if (last && d->Line == last->Line) {
            EXPECT_LT(d->Right, last->Left + 0.5)
                << name.toStdString() << " stands right of the name before it";
        }
        lines = std::max(lines, d->Line);
        last = d;
    }
    EXPECT_GT(lines, 1) << "the reason is cut over lines";
}

// A name or a path with Arabic letters reads as written wherever it stands: within an English and an
// Arabic line, alone, and as a message's argument in the box of either language. The letters are read
// off where Qt's layout draws them, left to right, each Arabic word's letters (right to left) mirrored.
TEST(MessageLayout, ANameWithArabicLettersReadsAsWrittenInEitherLanguage) {
    using kdstest::Mirrored;
    using kdstest::VisualOrder;
    const QString design = QStringLiteral("تصميم"), designs = QStringLiteral("تصاميم"),
                  fresh = QStringLiteral("جديد");
    struct Case {
        QString Name;
        QString AsName;     // its letters from left to right as a name (IsolatedName)
        QString AsArgument; // the same as another argument of a message (IsolatedText); empty: as AsName
    };
    const Case cases[] = {
        // The digits after the Arabic word stay after it, in front of the Latin letters they go with.
        {QStringLiteral("my design ") + design + QStringLiteral("_740e7"),
         QStringLiteral("mydesign") + Mirrored(design) + QStringLiteral("_740e7"),
         {}},
        {QStringLiteral("my design ") + design + QStringLiteral("_2_740e7"),
         QStringLiteral("mydesign") + Mirrored(design) + QStringLiteral("_2_740e7"),
         {}},
        {QStringLiteral("copy ") + design + QStringLiteral(" 2"),
         QStringLiteral("copy") + Mirrored(design) + QStringLiteral("2"),
         {}},
        // An Arabic phrase inside a name reads right to left as a whole, with a number of its own.
        {QStringLiteral("my ") + design + QLatin1Char(' ') + fresh + QStringLiteral("_740e7"),
         QStringLiteral("my") + Mirrored(fresh) + Mirrored(design) + QStringLiteral("_740e7"),
         {}},
        {QStringLiteral("my ") + design + QStringLiteral(" 2 ") + fresh + QStringLiteral("_740e7"),
         QStringLiteral("my") + Mirrored(fresh) + QStringLiteral("2") + Mirrored(design) +
             QStringLiteral("_740e7"),
         {}},
        // A path: its folders in their order.
        {QStringLiteral("/home/ali/") + designs + QLatin1Char('/') + fresh + QStringLiteral("/my design ") +
             design + QStringLiteral("_740e7.LST"),
         QStringLiteral("/home/ali/") + Mirrored(designs) + QLatin1Char('/') + Mirrored(fresh) +
             QStringLiteral("/mydesign") + Mirrored(design) + QStringLiteral("_740e7.LST"),
         {}},
        // A name that starts with an Arabic word keeps its tail at its right end, as in its path; another
        // argument that does (an Arabic reason) reads right to left.
        {design + QStringLiteral("_740e7"), Mirrored(design) + QStringLiteral("_740e7"),
         QStringLiteral("740e7_") + Mirrored(design)},
        // A name of Arabic words alone is one Arabic phrase with its number, European or
        // Arabic-Indic, read right to left as a name and as an argument alike.
        {design + QLatin1Char(' ') + fresh + QStringLiteral(" 2"),
         QStringLiteral("2") + Mirrored(fresh) + Mirrored(design),
         {}},
        {design + QStringLiteral(" 2"), QStringLiteral("2") + Mirrored(design), {}},
        {design + QStringLiteral("_2"), QStringLiteral("2_") + Mirrored(design), {}},
        {design + QStringLiteral(" \u0662"), QStringLiteral("\u0662") + Mirrored(design), {}},
        // A Latin name with brackets keeps them about its number in an Arabic line.
        {QStringLiteral("knit (2)"), QStringLiteral("knit(2)"), {}},
    };
    const QString english = QStringLiteral("The project %1 is saved."),
                  arabic = QStringLiteral("حُفظ المشروع %1 الآن.");
    for (const Case& c : cases) {
        const QString asArgument = c.AsArgument.isEmpty() ? c.AsName : c.AsArgument;
        for (const auto& [shown, expected] :
             {std::pair(IsolatedName(c.Name), c.AsName), std::pair(IsolatedText(c.Name), asArgument)}) {
            const std::string name = c.Name.toStdString();
            EXPECT_EQ(VisualOrder(shown, Qt::LeftToRight).toStdString(), expected.toStdString()) << name;
            EXPECT_EQ(VisualOrder(shown, Qt::RightToLeft).toStdString(), expected.toStdString()) << name;
            EXPECT_TRUE(VisualOrder(english.arg(shown), Qt::LeftToRight).contains(expected)) << name;
            EXPECT_TRUE(VisualOrder(arabic.arg(shown), Qt::RightToLeft).contains(expected)) << name;
        }
    }
    // As a message's argument, in the box of either language.
    LayoutFixture fx;
    for (const int language : {LanguageArabic, LanguageEnglish}) {
        fx.pf.Pack().SetLanguageNumber(language);
        for (const Case& c : cases) {
            fx.box->PrepareMessage(11, 3601, c.Name, mbYes | mbNo);
            const MLabel& label = *fx.box->LabelMessage;
            const Qt::LayoutDirection direction =
                language == LanguageArabic ? Qt::RightToLeft : Qt::LeftToRight;
            const QString expected = c.AsArgument.isEmpty() ? c.AsName : c.AsArgument;
            bool found = false;
            for (const QString& line : label.text().split(QLatin1Char('\n')))
                found = found || VisualOrder(line, direction, label.font()).contains(expected);
            EXPECT_TRUE(found) << "language " << language << ": " << label.text().toStdString();
        }
    }
}

// A message whose arguments are catalogue lines filled already, as a set a crash cut is told: the reason
// names a file and the system's English words, and the lines after it name the hidden files, several on
// one line. Every path, name and English reason reads whole and left to right; in Arabic each that fits
// a line stands on one line, never cut at a dot, a dash or a blank of its own; in English the text is as
// the catalogue fills it. Projects of names of several lengths put the lines' ends at different places.
TEST(MessageLayout, NamesInsideFilledLinesOfAMessageReadWhole) {
    LayoutFixture fx;
    const QString folder = QStringLiteral("/home/designer/projects/winter 2026");
    const QString system = QStringLiteral("Read-only file system");
    for (int length = 1; length <= 14; ++length) {
        const QString base = QString(length, QLatin1Char('k')) + QStringLiteral("_740e7");
        QStringList hidden;
        for (const char* ext : {".LST", ".BMP", ".JXW"})
            hidden << QLatin1Char('.') + base + QLatin1String(ext) + QStringLiteral(".3fa9c01d.tmp");
        const QString old = QLatin1Char('.') + base + QStringLiteral(".LST.3fa9c01d.old");
        const QString record = QLatin1Char('.') + base + QStringLiteral(".LST.3fa9c01d.set");
        const QString picture = base + QStringLiteral(".BMP");
        for (const int language : {LanguageArabic, LanguageEnglish}) {
            fx.pf.Pack().SetLanguageNumber(language);
            // The reason and the lines as the project files fill them, in the language shown.
            const QString reason = fx.box->MessageLine(11, 6405, picture + QLatin1Char(';') + system);
            const QString lines =
                QStringList{fx.box->MessageLine(11, 6831, hidden.join(QStringLiteral(", "))),
                            fx.box->MessageLine(11, 6832, old), fx.box->MessageLine(11, 6833, QString()),
                            fx.box->MessageLine(11, 7305, record)}
                    .join(QStringLiteral("\r\n"));
            const QString args =
                folder + QLatin1Char('/') + base + QLatin1Char(';') + reason + QLatin1Char(';') + lines;
            fx.box->PrepareMessage(11, 6401, args, mbOK);
            MLabel& label = *fx.box->LabelMessage;
            const std::string shown =
                "language " + std::to_string(language) + ": " + label.text().toStdString();
            const QStringList names =
                QStringList{folder + QLatin1Char('/') + base, picture, system, old, record} + hidden;
            EXPECT_EQ(FaultsOfTextIn(label, names).toStdString(), "") << shown;
            const LabelLayout layout(label);
            // The English label wraps its text itself, as every English message.
            for (const QString& name : language == LanguageArabic ? names : QStringList()) {
                const QList<int> places = ArgumentPlaces(layout.Text(), name);
                ASSERT_FALSE(places.isEmpty()) << name.toStdString();
                std::optional<int> line;
                for (int index : places)
                    if (const std::optional<Drawn> d = layout.At(index)) {
                        EXPECT_TRUE(!line || *line == d->Line) << name.toStdString() << " is cut, " << shown;
                        line = d->Line;
                    }
            }
            EXPECT_GE(label.height(), label.heightForWidth(label.width()));
            if (language == LanguageEnglish) {
                QString text, caption;
                fx.box->Catalog().LookupMessage(language, 11, 6401, args, text, caption);
                EXPECT_EQ(label.text(), LabelText(text));
                for (const QChar c : label.text())
                    EXPECT_FALSE(c.unicode() >= 0x2066 && c.unicode() <= 0x2069) << shown;
            }
        }
    }
}
