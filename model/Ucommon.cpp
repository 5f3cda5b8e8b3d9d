/*
 * Holds the program-wide switches and the shared message service pointer, which stays null until
 * one is installed. It also has helpers that read and build project file names: extensions map to
 * the type numbers declared in the header and back, and a machine ending "_<3 digits>e<1 or 2
 * digits>" is parsed or kept at the end when a copy number is added. MPTerror compares findings
 * field by field, and MStrip packs to and from its 92-byte little-endian record.
 */
#include "model/Ucommon.h"

#include "model/UcstmExp.h"
#include "platform/AppFolder.h"
#include "platform/Bytes.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstring>

bool ListsAutoValidate = true;
bool ListBoxShowHint = true;
int MachineIndex = 0;
int GaugeIndex = 0;
int PTLimit1 = 1, PTLimit2 = 1, PTLimit3 = 1, PTLimit4 = 1;
MMessageService* MessageBox = nullptr;

void ShowPlainText(const QString& Text) {
    if (MessageBox)
        MessageBox->ShowPlainMessage(Text);
}

QString AppPath() {
    return AppFolder();
}

QString SamplesPath() {
    return AppFile(QStringLiteral("Samples\\"));
}

namespace {
struct FileTypeEntry {
    const char* Ext;
    int Type;
};

// Looked up with the lower-cased extension and the first match wins; "jpg" and "jpeg" both give
// ftJpg.
constexpr FileTypeEntry FileTypeTable[] = {
    {"bmp", ftBmp}, {"jpg", ftJpg}, {"jpeg", ftJpg}, {"pcx", ftPcx}, {"tif", ftTif},
    {"wmf", ftWmf}, {"emf", ftEmf}, {"gif", ftGif},  {"png", ftPng}, {"ico", ftIco},
    {"cur", ftCur}, {"jxw", ftJxw}, {"lst", ftLst},
};

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

int FileTypeOfName(const QString& Name) {
    const QString file = FileNamePart(Name);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return ftNone;
    const QString ext = file.mid(dot + 1).toLower();
    for (const FileTypeEntry& e : FileTypeTable)
        if (ext == QLatin1String(e.Ext))
            return e.Type;
    return ftNone;
}

QString ExtensionOfFileType(int FileType) {
    // The index is the type number, so slot 0 is never returned; the project kinds are upper case,
    // while FileTypeOfName accepts any case when reading them back.
    static const char* const Ext[] = {"",     ".bmp", ".jpg", ".pcx", ".tif", ".wmf", ".emf",
                                      ".gif", ".png", ".ico", ".cur", ".JXW", ".LST"};
    if (FileType < 1 || FileType > 12)
        return QString();
    return QLatin1String(Ext[FileType]);
}

void ChangeFileType(QString& FileName, int FileType) {
    if (FileType < 1 || FileType > 12)
        return;
    // The length of the folder part, taking the file-name part as the tail of FileName, so the dot
    // search below skips any dot in a folder.
    const qsizetype nameStart = FileName.size() - FileNamePart(FileName).size();
    // The first dot, not the last: "knit.v2.LST" with type 1 becomes "knit.bmp".
    const qsizetype dot = FileName.indexOf(QLatin1Char('.'), nameStart);
    QString base = dot < 0 ? FileName : FileName.left(dot);
    FileName = base.trimmed() + ExtensionOfFileType(FileType);
}

QStringList ProjectSetKinds() {
    return {QStringLiteral(".LST"), QStringLiteral(".BMP"), QStringLiteral(".JXW")};
}

QString BaseNameOf(const QString& Name) {
    const QString file = FileNamePart(Name);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return file;
    const QString ext = file.mid(dot + 1).toLower();
    // Only known extensions are cut: "notes.txt" stays whole, "a.MOD" gives "a".
    const bool own =
        FileTypeOfName(file) != ftNone || ext == QLatin1String("mod") || ext == QLatin1String("pt2");
    return own ? file.left(dot) : file;
}

void ParseNumberSuffix(const QString& Name, int& Model, int& Gauge) {
    Model = 0;
    Gauge = 0;
    const QString file = FileNamePart(Name).toLower();
    const qsizetype us = file.lastIndexOf(QLatin1Char('_'));
    if (us < 0)
        return;
    const QString s = file.mid(us + 1);
    // The name is lower-cased, so "E" also matches, and text may follow the digits: in
    // "abc_740e12.lst", s is "740e12.lst", giving Model 740 and Gauge 12; in "abc_740e7.lst" the
    // '.' stops Gauge at 7.
    if (s.size() < 5 || !IsDigit(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2]) || s[3] != QLatin1Char('e') ||
        !IsDigit(s[4]))
        return;
    Model = s.left(3).toInt();
    Gauge = s[4].digitValue();
    if (s.size() > 5 && IsDigit(s[5]))
        Gauge = Gauge * 10 + s[5].digitValue();
}

QString NumberedBaseName(const QString& Base, int Number) {
    const QString number = QStringLiteral("_") + QString::number(Number);
    const qsizetype us = Base.lastIndexOf(QLatin1Char('_'));
    const QString s = us < 0 ? QString() : Base.mid(us + 1);
    // Stricter than ParseNumberSuffix, because the ending must be exactly 5 or 6 characters;
    // "abc_740e7", 2 cuts at us = 3 and gives "abc" + "_2" + "_740e7".
    const bool machineEnding = (s.size() == 5 || s.size() == 6) && IsDigit(s[0]) && IsDigit(s[1]) &&
                               IsDigit(s[2]) && s[3].toLower() == QLatin1Char('e') && IsDigit(s[4]) &&
                               (s.size() == 5 || IsDigit(s[5]));
    return machineEnding ? Base.left(us) + number + Base.mid(us) : Base + number;
}

void CutAtUnderscore(const QString& Source, QString& Dest) {
    const qsizetype us = Source.indexOf(QLatin1Char('_'));
    Dest = us < 0 ? Source : Source.left(us);
}

// A negative odd value leaves -1 here, so it counts as not odd.
bool IsOdd(int Value) {
    return Value % 2 > 0;
}

int AbsValue(int Value) {
    // Negating the smallest int cannot be represented, so it is refused before the sign flip.
    if (Value == std::numeric_limits<int>::min())
        RaiseOverflow();
    return Value < 0 ? -Value : Value;
}

bool MPTerror::Equals(const MPTerror& Other) const {
    return Code == Other.Code && SubCode == Other.SubCode && Args == Other.Args &&
           ListKind == Other.ListKind && Number == Other.Number;
}

// Layout: Id at 0, FirstS at 4, LastS at 8, then the 80 name bytes at 12. Bytes past 92 are
// ignored.
MStrip MStrip::FromRecord(std::span<const std::uint8_t> record) {
    if (record.size() < std::size_t(RecordSize))
        throw EReadError(QStringLiteral("Strip record too short"));
    ByteReader r(record);
    MStrip s;
    s.Id = r.ReadI32LE();
    s.FirstS = r.ReadI32LE();
    s.LastS = r.ReadI32LE();
    r.ReadInto(s.Name.data(), NameSize);
    return s;
}

std::array<std::uint8_t, MStrip::RecordSize> MStrip::ToRecord() const {
    std::array<std::uint8_t, RecordSize> r{};
    // Writes the low byte first whatever the host order; a negative value goes out as its
    // two's-complement bytes.
    auto put = [&](std::size_t o, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            r[o + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    };
    put(0, Id);
    put(4, FirstS);
    put(8, LastS);
    std::memcpy(r.data() + 12, Name.data(), NameSize);
    return r;
}

QString MStrip::NameText() const {
    const auto end = std::find(Name.begin(), Name.end(), '\0');
    // Reads up to the first zero, or all 80 bytes when a name fills the field with no zero.
    return DecodeStoredText(QByteArray(Name.data(), qsizetype(end - Name.begin())));
}

void MStrip::SetName(const QString& text) {
    QByteArray bytes = EncodeStoredText(text);
    // Clearing first keeps no bytes of a longer earlier name; encoded text longer than 80 bytes is
    // cut there.
    Name.fill('\0');
    std::memcpy(Name.data(), bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), NameSize));
}

// A name "Body" with FirstS 3 and LastS 9 gives "Body S3 .. S9".
void MStrip::Text(QString& S) const {
    S = NameText() + QStringLiteral(" S") + QString::number(FirstS) + QStringLiteral(" .. S") +
        QString::number(LastS);
}

QString MStrip::Text() const {
    QString s;
    Text(s);
    return s;
}
