#include "ui/Umessage.h"

#include "platform/Errors.h"
#include "ui/Image_m.h"
#include "ui/ModalForm.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/button_m.h"
#include "ui/label_m.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
constexpr char16_t LeftToRightIsolate = 0x2066, RightToLeftIsolate = 0x2067, FirstStrongIsolate = 0x2068,
                   PopIsolate = 0x2069;

bool OpensIsolate(QChar C) {
    return C.unicode() >= LeftToRightIsolate && C.unicode() <= FirstStrongIsolate;
}

// The direction an isolate opened at At takes: a first-strong isolate reads as its first strong letter
// outside the isolates it holds (left to right when there is none).
QChar IsolateDirection(const QString& Text, qsizetype At) {
    if (Text[At].unicode() != FirstStrongIsolate)
        return Text[At];
    int depth = 0;
    for (qsizetype i = At + 1; i < Text.size(); ++i) {
        char32_t c = Text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            ++i;
        }
        if (c >= LeftToRightIsolate && c <= FirstStrongIsolate) {
            ++depth;
        } else if (c == PopIsolate) {
            if (depth-- == 0)
                break;
        } else if (depth == 0) {
            const QChar::Direction d = QChar::direction(c);
            if (d == QChar::DirL)
                break;
            if (d == QChar::DirR || d == QChar::DirAL)
                return QChar(RightToLeftIsolate);
        }
    }
    return QChar(LeftToRightIsolate);
}

// The isolates open before Text[Upto], the outermost first, each as the direction it took.
QString OpenIsolates(const QString& Text, qsizetype Upto) {
    QString open;
    for (qsizetype i = 0; i < Upto; ++i) {
        if (OpensIsolate(Text[i]))
            open += IsolateDirection(Text, i);
        else if (Text[i].unicode() == PopIsolate && !open.isEmpty())
            open.chop(1);
    }
    return open;
}

// Lays Layout out as a right-to-left paragraph wrapped by Wrap (the layout begun).
void BeginRightToLeft(QTextLayout& Layout, QTextOption::WrapMode Wrap) {
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(Wrap);
    Layout.setTextOption(option);
    Layout.beginLayout();
}

// The width Text takes on one line of a right-to-left paragraph.
qreal LineWidth(const QString& Text, const QFont& Font) {
    QTextLayout layout(Text, Font);
    BeginRightToLeft(layout, QTextOption::NoWrap);
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

// The words of a paragraph: split at the blanks that stand outside every isolate, so that an argument
// with the punctuation written against it ("(" and ")." around a path) is one word.
QStringList ParagraphWords(const QString& Paragraph) {
    QStringList words(QString{});
    int depth = 0;
    for (QChar c : Paragraph) {
        if (OpensIsolate(c))
            ++depth;
        else if (c.unicode() == PopIsolate && depth > 0)
            --depth;
        if (c == QLatin1Char(' ') && depth == 0)
            words.append(QString());
        else
            words.last() += c;
    }
    return words;
}

// The places a word wider than a line is cut at, as (start, length) pieces of it: at its blanks, inside
// an isolate too, so that a list of names ("a.tmp, b.tmp") or an English reason breaks between its
// words; a piece between two blanks that is itself wider than a line at the places the text engine
// would break it (after a "/", else anywhere). Each piece is as long as a line holds.
QList<std::pair<qsizetype, qsizetype>> WordPieces(const QString& Word, const QFont& Font, qreal Width,
                                                  const std::function<QString(qsizetype, qsizetype)>& Line) {
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype start = -1, end = -1; // the piece being filled
    const auto fits = [&](qsizetype From, qsizetype To) {
        return LineWidth(Line(From, To - From), Font) <= Width;
    };
    for (qsizetype at = 0; at < Word.size();) {
        qsizetype blank = Word.indexOf(QLatin1Char(' '), at);
        if (blank < 0)
            blank = Word.size();
        if (blank > at) {
            if (start >= 0 && fits(start, blank)) {
                end = blank;
            } else {
                if (start >= 0)
                    pieces.append({start, end - start});
                start = at;
                end = blank;
                if (!fits(at, blank)) {
                    // Wider than a line by itself: the text engine's places, the last piece left open.
                    const QString token = Word.mid(at, blank - at);
                    QTextLayout layout(token, Font);
                    BeginRightToLeft(layout, QTextOption::WrapAtWordBoundaryOrAnywhere);
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                        line.setLineWidth(Width);
                    layout.endLayout();
                    for (int i = 0; i < layout.lineCount(); ++i) {
                        const QTextLine line = layout.lineAt(i);
                        start = at + line.textStart();
                        end = start + line.textLength();
                        if (i + 1 < layout.lineCount())
                            pieces.append({start, end - start});
                    }
                }
            }
        }
        at = blank + 1;
    }
    if (start >= 0)
        pieces.append({start, end - start});
    return pieces;
}

// A word wider than a line cut into lines (WordPieces); every line closes the isolates it leaves open and
// the next one opens them again in the direction they took, so that each line reads by itself and as the
// whole would.
QStringList CutWord(const QString& Word, const QFont& Font, qreal Width) {
    const auto line = [&Word](qsizetype Start, qsizetype Length) {
        QString piece = Word.mid(Start, Length);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        // A first-strong isolate keeps the direction the whole argument gave it, whatever letter the
        // piece starts with.
        for (qsizetype k = 0; k < piece.size(); ++k)
            if (piece[k].unicode() == FirstStrongIsolate)
                piece[k] = IsolateDirection(Word, Start + k);
        const QString before = OpenIsolates(Word, Start);
        const QString open = OpenIsolates(Word, Start + piece.size());
        return piece.isEmpty() ? QString() : before + piece + QString(open.size(), QChar(PopIsolate));
    };
    QStringList lines;
    for (const auto& [start, length] : WordPieces(Word, Font, Width, line))
        if (const QString l = line(start, length); !l.isEmpty())
            lines.append(l);
    return lines;
}

// One paragraph broken into lines no wider than Width.
QStringList ParagraphLines(const QString& Paragraph, const QFont& Font, qreal Width) {
    QStringList lines;
    QString line;
    for (const QString& word : ParagraphWords(Paragraph)) {
        if (line.isEmpty() && word.isEmpty())
            continue;
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (LineWidth(joined, Font) <= Width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(std::exchange(line, QString()));
        if (word.isEmpty())
            continue;
        if (LineWidth(word, Font) <= Width)
            line = word;
        else
            lines += CutWord(word, Font, Width); // lines of its own: the next word starts a new one
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}
} // namespace

QString ArrangeMessageLines(const QString& Text, const QFont& Font, qreal Width) {
    // A little less than the label's width, so that no line the box makes is broken again by the label.
    const qreal width = std::max<qreal>(Width - 2, 1);
    QStringList paragraphs = Text.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs)
        if (std::any_of(paragraph.begin(), paragraph.end(), OpensIsolate))
            paragraph = ParagraphLines(paragraph, Font, width).join(QLatin1Char('\n'));
    return paragraphs.join(QLatin1Char('\n'));
}

TMessageBox::TMessageBox(const QString& FileName, QObject* AOwner, MLanguagePack* Pack)
    // The frame of a dialog: a title bar without minimise and maximise buttons, the window closed by
    // its own buttons; it is shown at its message's size (ShowCodeMessage), so it has no sizing
    // handle either.
    : MForm(qobject_cast<QWidget*>(AOwner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FFileName(FileName) {
    // The form: built in English, mirrored by the pack's language when it is shown.
    resize(FormClientWidth, FormInitialClientHeight);
    MLanguageAdapter1 = new MLanguageAdapter(this);
    if (!Pack && DMLanguagePack)
        Pack = DMLanguagePack->OLanguagePack;
    SetLanguagePack(Pack);
    SetResourceLanguage(LanguageEnglish);
    SetSystemMenuEnable(true);
    MasterAdapter = false;
    M_Caption().SetCaptions({QStringLiteral("رسالة"), QStringLiteral("Message")});
    LanguageDetail().Font().ApplyTo(this);

    MImage1 = new MImage(this);
    MImage1->SetBounds(0, 0, FormClientWidth, FormInitialClientHeight);
    MImage1->SetStretch(true);

    LabelMessage = new MLabel(this);
    LabelMessage->SetBounds(8, 8, 319, LabelHeight);
    LabelMessage->setWordWrap(true);
    // As built (in English): read left to right, left-justified; the language messages switch both.
    LabelMessage->SetArabic(false);
    LabelMessage->SetAlignment(taLeftJustify);

    BtnOk = MakeButton(mbOK, QStringLiteral("موافق"), QStringLiteral("OK"), &TMessageBox::BtnOkClick);
    BtnNo = MakeButton(mbNo, QStringLiteral("لا"), QStringLiteral("No"), &TMessageBox::BtnNoClick);
    BtnAll = MakeButton(mbAll, QStringLiteral("الكل"), QStringLiteral("All"), &TMessageBox::BtnAllClick);
    BtnHelp =
        MakeButton(mbHelp, QStringLiteral("مساعدة"), QStringLiteral("Help"), &TMessageBox::BtnHelpClick);
    BtnClose =
        MakeButton(mbClose, QStringLiteral("إغلاق"), QStringLiteral("Close"), &TMessageBox::BtnCloseClick);
    BtnCancel =
        MakeButton(mbCancel, QStringLiteral("إلغاء"), QStringLiteral("Cancel"), &TMessageBox::BtnCancelClick);
    BtnIgnore =
        MakeButton(mbIgnore, QStringLiteral("تجاهل"), QStringLiteral("Ignore"), &TMessageBox::BtnIgnoreClick);
    BtnYes = MakeButton(mbYes, QStringLiteral("نعم"), QStringLiteral("Yes"), &TMessageBox::BtnYesClick);
    BtnAbort =
        MakeButton(mbAbort, QStringLiteral("إيقاف"), QStringLiteral("Abort"), &TMessageBox::BtnAbortClick);
    BtnRetry =
        MakeButton(mbRetry, QStringLiteral("إعادة"), QStringLiteral("Retry"), &TMessageBox::BtnRetryClick);

    FinishLoading();
    FormCreate();
}

TMessageBox::~TMessageBox() {
    if (MessageBox == static_cast<MMessageService*>(this))
        MessageBox = nullptr;
}

MButton* TMessageBox::MakeButton(int Bit, const QString& Arabic, const QString& English,
                                 void (TMessageBox::*Click)()) {
    auto* b = new MButton(this);
    b->Tag = Bit;
    b->SetBounds(10, 99, ButtonWidth, ButtonHeight);
    b->M_Caption()->SetCaptions({Arabic, English});
    b->SetCaption(English);
    b->setAutoDefault(false);
    b->setVisible(false);
    connect(b, &QPushButton::clicked, this, Click);
    return b;
}

void TMessageBox::FormCreate() {
    if (!FFileName.isEmpty())
        LoadMessageFile(FFileName);
}

bool TMessageBox::LoadMessageFile(const QString& FileName) {
    // A missing or unreadable catalogue leaves the box without messages; every message then shows
    // its missing-message text.
    return FCatalog.LoadMessageFile(FileName);
}

namespace {
// The language set for this thread's lookups (TMessageLanguageHere); -1: the station's.
thread_local int ThreadLanguage = -1;
} // namespace

TMessageLanguageHere::TMessageLanguageHere(int Language) : FOuter(ThreadLanguage) {
    ThreadLanguage = Language;
}

TMessageLanguageHere::~TMessageLanguageHere() {
    ThreadLanguage = FOuter;
}

int ShownMessageLanguage() {
    if (TMessageBox* box = SharedMessageBox())
        return box->LookupLanguage();
    return ThreadLanguage;
}

int TMessageBox::LookupLanguage() const {
    if (ThreadLanguage >= 0)
        return ThreadLanguage;
    // While the pack hands out a switch, the language being switched to: the box shows itself in it.
    const MLanguagePack* pack = LanguagePack();
    return pack ? pack->FollowedLanguageNumber() : LanguageDetail().LanguageID();
}

void TMessageBox::LookupMessage(int Code, int SubCode, const QString& Args, QString& Text,
                                QString& Caption) const {
    // Shown on the screen: the text keeps its arguments apart from its own reading order.
    FCatalog.LookupMessage(LookupLanguage(), Code, SubCode, Args, Text, Caption, true);
}

MButton* TMessageBox::ButtonOf(int Bit) const {
    for (MButton* b :
         {BtnOk, BtnYes, BtnNo, BtnRetry, BtnCancel, BtnIgnore, BtnAll, BtnHelp, BtnClose, BtnAbort})
        if (b->Tag == Bit)
            return b;
    return nullptr;
}

void TMessageBox::PrepareMessage(int Code, int SubCode, const QString& Args, int Buttons) {
    // Take the pack's language first (during a switch the language being switched to), so that the
    // texts set below are recorded for the language the window will show.
    if (MLanguagePack* pack = LanguagePack())
        if (LanguageDetail().LanguagePackFollow && LanguageDetail().LanguageID() != LookupLanguage())
            if (const MLanguageDetail* d = pack->Detail(LookupLanguage()))
                SetLanguageDetail(*d);

    QString text, caption;
    LookupMessage(Code, SubCode, Args, text, caption);
    SetCaption(caption);
    text = LabelText(text);
    // An Arabic text is broken into lines by the box, so that no argument is split and read out of order.
    if (LookupLanguage() == MMessageCatalog::ArabicLanguage)
        text = ArrangeMessageLines(text, LabelMessage->font(),
                                   LabelMessage->contentsRect().width() - 2 * LabelMessage->margin());
    LabelMessage->SetCaption(text);

    // A set without any button the box knows would leave the window without a way out: OK then.
    if ((Buttons & AllButtons) == 0)
        Buttons = mbOK;

    // The layout is made left to right; a mirrored form is mirrored back for it and again after.
    const bool mirrored = LanguageDetail().AlignEnable();
    if (mirrored)
        LanguageDetail().SetAlignEnable(false);

    QList<MButton*> buttons;
    for (QObject* c : Components())
        if (auto* b = qobject_cast<MButton*>(c); b && b->Tag > 0)
            buttons.append(b);
    std::stable_sort(buttons.begin(), buttons.end(), [](MButton* a, MButton* b) { return a->Tag < b->Tag; });

    // The right limit is taken from the client width, so that a row holds the same buttons whatever
    // frame the window manager gives the window.
    const int rightLimit = width() - 10;
    FShown.clear();
    // The label is as high as its text's lines, every one in view, and the buttons stand below it:
    // no empty band between a short text and its buttons.
    LabelMessage->SetBounds(LabelMessage->x(), LabelMessage->y(), LabelMessage->width(),
                            std::max(1, LabelMessage->heightForWidth(LabelMessage->width())));
    int x = 10;
    int y = LabelMessage->y() + LabelMessage->height() + 10;
    for (MButton* b : buttons) {
        if (!(b->Tag & Buttons)) {
            b->setVisible(false);
            continue;
        }
        FShown.append(b);
        if (x + b->width() > rightLimit) {
            x = 10;
            y += BtnOk->height() + 10;
        }
        b->SetBounds(x, y, b->width(), b->height());
        x += b->width() + 10;
        b->setVisible(true);
    }
    resize(width(), y + BtnOk->height() + 10);
    // Each message starts with the focus on the first button of its row, whatever the last one left,
    // or on Cancel when the question asks for it.
    if ((Buttons & mbDefaultCancel) && FShown.contains(BtnCancel))
        BtnCancel->setFocus();
    else if (!FShown.isEmpty())
        FShown.first()->setFocus();
    MImage1->SetBounds(MImage1->x(), 0, MImage1->width(), height());

    if (mirrored)
        LanguageDetail().SetAlignEnable(true);
}

QWidget* TMessageBox::AnchorWindow() const {
    return DialogAnchor(TApplication::Services().MainWindow);
}

int TMessageBox::ShowCodeMessage(int Code, int SubCode, const QString& Args, int Buttons) {
    if (FLoop)
        throw EInvalidOperation(QStringLiteral("The message box is already showing a message"));
    PrepareMessage(Code, SubCode, Args, Buttons);
    // Shown at the message's size, which the window manager cannot change: no maximise button and no
    // sizing handle below the buttons. The next message sets its own size.
    setFixedSize(size());
    PlaceOver(AnchorWindow());
    FResult = -1;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FLoop = &loop;
    struct Reset {
        QEventLoop*& L;
        ~Reset() { L = nullptr; }
    } reset{FLoop};
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    return FResult;
}

void TMessageBox::ShowPlainMessage(const QString& Text) {
    if (const auto& plain = TApplication::Services().PlainMessage)
        plain(Text);
}

int TMessageBox::ShowUserMessage(int SubCode, const QString& Args, int Buttons) {
    return ShowCodeMessage(11, SubCode, Args, Buttons);
}

void TMessageBox::ButtonClicked(MButton* Button) {
    FResult = Button->Tag;
    close();
}

void TMessageBox::BtnOkClick() {
    ButtonClicked(BtnOk);
}
void TMessageBox::BtnYesClick() {
    ButtonClicked(BtnYes);
}
void TMessageBox::BtnNoClick() {
    ButtonClicked(BtnNo);
}
void TMessageBox::BtnRetryClick() {
    ButtonClicked(BtnRetry);
}
void TMessageBox::BtnCancelClick() {
    ButtonClicked(BtnCancel);
}
void TMessageBox::BtnIgnoreClick() {
    ButtonClicked(BtnIgnore);
}
void TMessageBox::BtnAllClick() {
    ButtonClicked(BtnAll);
}
void TMessageBox::BtnHelpClick() {
    ButtonClicked(BtnHelp);
}
void TMessageBox::BtnCloseClick() {
    ButtonClicked(BtnClose);
}
void TMessageBox::BtnAbortClick() {
    ButtonClicked(BtnAbort);
}

void TMessageBox::closeEvent(QCloseEvent* Event) {
    Event->accept(); // hidden, not freed
}

void TMessageBox::keyPressEvent(QKeyEvent* Event) {
    const auto escape = [this] {
        MButton* press = FShown.contains(BtnCancel)         ? BtnCancel
                         : FShown == QList<MButton*>{BtnOk} ? BtnOk
                                                            : nullptr;
        if (press)
            press->click();
        return press != nullptr;
    };
    if (FLoop && !FShown.isEmpty() && MModalForm::DialogKey(*this, *Event, FShown.first(), escape))
        return;
    MForm::keyPressEvent(Event);
}

void TMessageBox::hideEvent(QHideEvent* Event) {
    MForm::hideEvent(Event);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (FLoop)
        FLoop->quit();
}

TMessageBox* SharedMessageBox() {
    return dynamic_cast<TMessageBox*>(MessageBox);
}

QString TMessageBox::MessageLine(int Code, int SubCode, const QString& Args) {
    QString text, caption;
    LookupMessage(Code, SubCode, Args, text, caption);
    if (text.startsWith(QLatin1String("Error Code:")))
        return QString();
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString TMessageBox::ShownPart(const QString& Part) {
    return MMessageCatalog::ShownArgument(Part, LookupLanguage() != MMessageCatalog::ArabicLanguage);
}

QString CatalogueLine(int Code, int SubCode, const QString& Args, const char* English) {
    if (TMessageBox* box = SharedMessageBox())
        if (const QString line = box->MessageLine(Code, SubCode, Args); !line.isEmpty())
            return line;
    const QString english = QString::fromUtf8(English);
    return english.contains(QLatin1String("%1")) ? english.arg(Args) : english;
}
