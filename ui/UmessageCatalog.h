#pragma once
// The message catalogue "Dta\sysmsg.dta": every numbered message the station shows, in each
// language. One line per message, fields separated by ";": language, code, subcode, caption, text.
// "%" in a text is an argument slot filled from the ";"-separated arguments, "@" a line break.
// It holds no widget and has a target of its own (ui_catalog, QtCore only): the message box,
// the program-test window and lsttool use it.

#include <QByteArray>
#include <QString>

#include <vector>

// One usable line of the catalogue.
struct MCatalogMessage {
    int Language = 0;
    int Code = 0;
    int SubCode = 0;
    QString Caption;
    QString Text;
};

class MMessageCatalog {
public:
    // The language number of the Arabic texts.
    static constexpr int ArabicLanguage = 0;
    // A catalogue larger than this is not read (it cannot be one of ours).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // Reads the whole file; a missing, unreadable or oversized file leaves the catalogue empty
    // and answers false.
    bool LoadMessageFile(const QString& FileName);
    // Takes the catalogue from the stored bytes: UTF-8, or Windows-1256 when they are not valid
    // UTF-8.
    void LoadFromBytes(const QByteArray& Bytes);
    // Takes the catalogue from text; a line ends at CR, LF or CR LF.
    void LoadFromText(const QString& Text);
    void Clear() { FMessages.clear(); }

    // The usable lines, in file order.
    const std::vector<MCatalogMessage>& Messages() const { return FMessages; }

    // The first line of that language, code and subcode; false when there is none.
    bool FindMessage(int Language, int Code, int SubCode, QString& Caption, QString& Text) const;

    // The text and caption of a message as shown: code 100 always takes subcode 1; a message
    // missing in that language gets the missing-message text and an empty caption; then the
    // argument slots are filled and every "@" of the text (not of an argument) becomes a line break (CR LF);
    // a line break inside an argument stays one.
    // With IsolateArguments the text holds its arguments apart (see FillArguments: an English text only
    // those with right-to-left letters), for a text that is shown on the screen. Never raises.
    void LookupMessage(int Language, int Code, int SubCode, const QString& Args, QString& Text,
                       QString& Caption, bool IsolateArguments = false) const;

    // A catalogue line split into its fields (trimmed of blanks and control characters); false
    // for a line that can never match: fewer than four fields, or language, code or subcode not a
    // decimal integer. Fields after the text are ignored.
    static bool ParseLine(const QString& Line, MCatalogMessage& Message);
    // "Error Code:<Code>  SubCode:<SubCode>"
    static QString MissingMessageText(int Code, int SubCode);
    // Fills the "%" slots: slot i takes argument i; a slot without an argument is dropped together
    // with the text before it; the first surplus argument is appended. Blanks next to a slot and
    // around an argument are dropped. A text with no slot is left unchanged. Isolated, every argument
    // put in is held apart as IsolatedText holds it, so that the text's reading order cannot carry it
    // off, but a catalogue line filled already, which holds its own arguments apart (ShownArgument), is
    // put in as it stands. Capital Latin letters written against a slot as a word of their own (the kind of
    // an entry, "Z" in "Z%") go into the isolate with the argument. In a text that reads left to right
    // (LeftToRightText: an English one) an argument without right-to-left letters reads the same
    // without an isolate and is put in as it is.
    static QString FillArguments(const QString& Text, const QString& Args, bool Isolate = false,
                                 bool LeftToRightText = false);
    // One argument as an isolating FillArguments puts it into a text of that direction (without the
    // kind letters written against its slot): every line held apart, but one that is a catalogue line
    // filled already, holding its own arguments apart, of the text's direction or of no letter of its
    // own outside them (a name and what is said of it, "name (detail): reason"): that one stands as it
    // is, so that no argument is held apart twice. As it is in a left-to-right text when it holds no
    // right-to-left letter.
    static QString ShownArgument(const QString& Arg, bool LeftToRightText);
    // Turns every "@" into CR LF, dropping the blanks around it.
    static QString BreakLines(const QString& Text);

private:
    std::vector<MCatalogMessage> FMessages;
};

// A name of a file, a folder or a project, or a path, as the station shows it in a caption or a list
// (and a path in a message): one left-to-right run (LRI ... PDI) that the text around it cannot break
// up or carry off, in an Arabic line as in an English one. A name is kept as it is stored and typed,
// left to right: each Arabic word or phrase in it reads right to left, but the digits, signs and Latin
// letters after it stay after it and a path's folders keep their order (a left-to-right mark where the
// bidi algorithm would carry them off). So "my design تصميم_740e7" reads as it is written, never
// "my design 740_تصميمe7", and "تصميم_740e7" keeps its "_740e7" at its right end, as the name stands
// in its path. A text of several lines has each line in an isolate of its own, so that no isolate runs
// across a line break. An empty text stays empty.
QString IsolatedName(const QString& Name);

// Any argument of a message (a name, a path, a reason, a number) held apart in the same way: a path
// (holding "/") as IsolatedName holds it, anything else in the direction of its first strong letter
// (FSI ... PDI), kept as IsolatedName keeps it when that is left to right. An Arabic reason reads right
// to left, also one the catalogue filled with a path (its path held apart inside it).
QString IsolatedText(const QString& Text);
