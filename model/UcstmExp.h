#pragma once
// The program's own error: a message code of the catalogue, its subcode and the arguments that
// fill the message's slots. The application-wide handler shows it through the message box.

#include "platform/Errors.h"

#include <QString>
#include <QStringList>

class MException : public Exception {
public:
    MException(int Code, int SubCode, const QString& Args = QString());

    // The text shown where the message box cannot be used:
    // "error has occured code: <Code>subCode:<SubCode>".
    static QString FallbackText(int Code, int SubCode);

    int Code;
    int SubCode;
    int Detail = 0;
    QString Args;

protected:
    // A numbered message whose own text is Text rather than the fallback.
    MException(int Code, int SubCode, const QString& Args, const QString& Text);
};

// Validation codes: 5011 for the checks of the record base, 5011 + list kind for each kind.
constexpr int ValidationBaseCode = 5011;

// Raises MException(Code, SubCode, Args).
[[noreturn]] void RaiseM(int Code, int SubCode, const QString& Args = QString());

// The station's own reasons a file it reads cannot be used (code 11): each is named inside the
// message that names the file, and its arguments are the numbers and names it gives.
namespace reasonmsg {
constexpr int Code = 11;
// The machine program file.
constexpr int HeaderShort = 6140;       // too short to hold its header
constexpr int DirectoryShort = 6141;    // too short to hold its table directory
constexpr int OffsetTooLarge = 6142;    // (offset): a table offset of 2^31 or more
constexpr int StartsBeyond = 6143;      // (table;start;file size)
constexpr int EndsBeyond = 6144;        // (table;end;file size)
constexpr int EndsBeforeStart = 6145;   // (table;end;start)
constexpr int NoRoomForBitmap = 6146;   // (table;length;bitmap size)
constexpr int RecordsTooSmall = 6147;   // (table;record size;least size)
constexpr int RecordCutShort = 6148;    // (table;bytes;record size): the file ends inside a record
constexpr int NeedleTooLarge = 6149;    // (module): a needle of 2^31 or more
constexpr int OffsetTableBeyond = 6150; // (module;offset table)
constexpr int ModuleBeyond = 6151;      // (module;module named): a number beyond 255
// 6153..6157: the reasons 6143..6147 for a sub-table of the Z table, named by its letter.
constexpr int SubTableShift = 10;
// The project data file.
constexpr int PaletteValue = 6158;       // (index;value): a palette value that is no 24-bit colour
constexpr int StripCountNegative = 6159; // (count)
constexpr int StripCountTooLarge = 6160; // (count;records)
// The picture and the project's names.
constexpr int NotAPicture = 6161;     // not a picture the station reads
constexpr int PictureTooLarge = 6162; // (width;height): a picture that cannot be made
constexpr int NoFileName = 6163;      // the name holds no file name
constexpr int NoFolder = 6164;        // the folder does not exist
constexpr int NoPicture = 6165;       // the project has no picture
// A file that is no plain file, or too large to be read.
constexpr int IsFolder = 6166;
constexpr int NotPlainFile = 6167;
constexpr int FileTooLarge = 6168; // (most bytes)
// A file written in a set that is a link to a file of another kind (the file it leads to): nothing is
// written through it.
constexpr int LinkToOtherKind = 7901;
// A set's file that cannot be written: (folder;system's words) no file can be made in the folder;
// (record;system's words) the set's record cannot be written.
constexpr int FolderRefused = 7907;
constexpr int RecordRefused = 7908;
} // namespace reasonmsg

// One of those reasons: a numbered message whose own text (Message) is its English line, for the
// shell tools and the logs.
class EFileReason : public MException {
public:
    // English is the English line of the catalogue with "%1", "%2" ... in its slots, filled from
    // Args in turn.
    EFileReason(int SubCode, const QStringList& Args, const char* English);
};

[[noreturn]] void RaiseReason(int SubCode, const QStringList& Args, const char* English);

// The line of reason SubCode in the language the shared message box shows, on one line; English
// (already filled) when there is no box or the box has no such line.
QString ReasonLine(int SubCode, const QString& Args, const QString& English);

// The reason an error gives, for a message that names the file itself: a numbered reason in the
// language shown (ReasonLine), the operating system's words alone for a plain file it refused, the
// station's own reason for a plain file it refuses (a folder, a pipe, a file too large); any other
// error's own text. One line, without ";" (the catalogue's argument separator).
QString FileReasonText(const Exception& E);

// The reason a set of files could not be written, for a message that names the file, in the language
// shown where the station knows it: a link to a file of another kind (LinkToOtherKind, naming the
// file it leads to), a folder where no file can be made or a record that cannot be written
// (FolderRefused, RecordRefused, with the system's words); the set's own reason otherwise. One line,
// without ";".
class EFileSetError;
QString FileSetReasonText(const EFileSetError& E);
