/*
 * Builds the program's numbered exceptions and turns errors into one-line reasons for messages
 * that name a file. RaiseM and RaiseReason throw. An EFileReason keeps its arguments ";"-joined
 * for the catalogue and carries an English text already filled in. ReasonLine prefers the message
 * service's own line and falls back to that English. FileReasonText and FileSetReasonText pick the
 * reason by the kind of error and pass it through ReasonLine or ArgumentOf, so the result cannot
 * split into extra arguments.
 */
#include "model/UcstmExp.h"

#include "model/Ucommon.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"

MException::MException(int Code, int SubCode, const QString& Args)
    : Exception(FallbackText(Code, SubCode)), Code(Code), SubCode(SubCode), Args(Args) {}

MException::MException(int Code, int SubCode, const QString& Args, const QString& Text)
    : Exception(Text), Code(Code), SubCode(SubCode), Args(Args) {}

QString MException::FallbackText(int Code, int SubCode) {
    return QStringLiteral("error has occured code: %1subCode:%2").arg(Code).arg(SubCode);
}

void RaiseM(int Code, int SubCode, const QString& Args) {
    throw MException(Code, SubCode, Args);
}

namespace {
// An argument of a catalogue text: the catalogue splits its arguments at ";".
QString ArgumentOf(QString Text) {
    // Turning ";" into "," keeps one argument from being read as several.
    return Text.replace(QLatin1Char(';'), QLatin1Char(','));
}

QString Joined(const QStringList& Args) {
    QStringList args;
    for (const QString& a : Args)
        args << ArgumentOf(a);
    // {"a;b", "c"} gives "a,b;c".
    return args.join(QLatin1Char(';'));
}

// English with each "%1" .. "%9" replaced by its argument, in one pass: an argument's own "%" stays.
QString Filled(const char* English, const QStringList& Args) {
    const QString text = QString::fromUtf8(English);
    QString filled;
    // Only a "%" followed by a digit 1..Args.size() is a slot, and only one digit counts. With
    // {"Z", "100"}, "table %1 ends at %2" gives "table Z ends at 100"; "%0" and "%3" stay as
    // written. A "%1" inside an argument is not scanned again, because arguments go straight into
    // the result.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int slot = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        if (text[i] == QLatin1Char('%') && slot >= 1 && slot <= Args.size()) {
            filled += Args[slot - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}
} // namespace

EFileReason::EFileReason(int SubCode, const QStringList& Args, const char* English)
    : MException(reasonmsg::Code, SubCode, Joined(Args), Filled(English, Args)) {}

void RaiseReason(int SubCode, const QStringList& Args, const char* English) {
    throw EFileReason(SubCode, Args, English);
}

QString ReasonLine(int SubCode, const QString& Args, const QString& English) {
    // An empty line, from no service or from a service without that text, falls back to English;
    // either way the result is made fit to be one argument.
    QString line = MessageBox ? MessageBox->MessageLine(reasonmsg::Code, SubCode, Args) : QString();
    return ArgumentOf(line.isEmpty() ? English : line);
}

QString FileReasonText(const Exception& E) {
    if (const auto* r = dynamic_cast<const EFileReason*>(&E))
        return ReasonLine(r->SubCode, r->Args, r->Message());
    if (const auto* p = dynamic_cast<const EPlainFileError*>(&E)) {
        switch (p->Why) {
        case EPlainFileError::pwFolder:
            return ReasonLine(reasonmsg::IsFolder, QString(), QStringLiteral("it is a folder"));
        case EPlainFileError::pwNotPlain:
            return ReasonLine(reasonmsg::NotPlainFile, QString(),
                              QStringLiteral("it is not a plain file but a pipe, device or socket"));
        case EPlainFileError::pwTooLarge:
            return ReasonLine(reasonmsg::FileTooLarge, QString::number(p->MaxBytes),
                              QStringLiteral("the file is too large (more than %1 bytes)").arg(p->MaxBytes));
        case EPlainFileError::pwSystem:
            return ArgumentOf(p->System);
        }
    }
    // Also reached by an EPlainFileError whose Why matches no case above.
    return ArgumentOf(E.Message());
}

QString FileSetReasonText(const EFileSetError& E) {
    // Any refusal other than RecordRefused is reported as FolderRefused, with the named record or
    // folder and the system's words as its two arguments.
    if (E.Refusal != EFileSetError::NoRefusal)
        return ReasonLine(E.Refusal == EFileSetError::RecordRefused ? reasonmsg::RecordRefused
                                                                    : reasonmsg::FolderRefused,
                          Joined({E.Named, E.System}), E.Reason);
    if (E.LinkTarget.isEmpty())
        return E.Reason;
    return ReasonLine(reasonmsg::LinkToOtherKind, ArgumentOf(E.LinkTarget), E.Reason);
}
