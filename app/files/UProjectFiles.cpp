#include "app/files/UProjectFiles.h"

#include "app/fabric/LBoardSh.h"
#include "app/files/UProjectLock.h"
#include "imaging/BMPFilt.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageLimits.h"
#include "model/Ucommon.h"
#include "model/UrunFiles.h"
#include "platform/AppFolder.h"
#include "platform/Bytes.h"
#include "platform/Digest.h"
#include "platform/FileDigests.h"
#include "transfer/TransferProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

QString CatalogueArg(QString Text) {
    return Text.replace(QLatin1Char(';'), QLatin1Char(','));
}

QString NamedLine(const QString& Name, const QString& Detail, const QString& Reason) {
    const auto part = [](const QString& Part) {
        return CatalogueArg(MessageBox ? MessageBox->ShownPart(Part) : Part);
    };
    QString line = part(Name);
    if (!Detail.isEmpty())
        line += QStringLiteral(" (") + part(Detail) + QLatin1Char(')');
    if (!Reason.isEmpty())
        line += QStringLiteral(": ") + part(Reason);
    return line;
}

namespace {
// The name exists as something: a file, a folder, or a link, even one that leads nowhere.
bool NameExists(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() || info.isSymLink();
}

// Every pixel of From in Count pixels of three bytes (blue, green, red) becomes To.
void ReplacePixels(std::uint8_t* Pixels, std::size_t Count, TColor From, TColor To) {
    for (std::uint8_t* p = Pixels; Count > 0; --Count, p += 3)
        if (CellColorOf(p) == From)
            PutCellColor(p, To);
}

void ReplaceColor(TBitmap& Picture, TColor From, TColor To) {
    for (int y = 0; y < Picture.Height(); ++y)
        ReplacePixels(Picture.ScanLine(y), std::size_t(Picture.Width()), From, To);
}

// A picture file's bytes, in memory that is not filled before they are written, and their digest,
// made beside them.
using TFileBytes = std::vector<std::uint8_t, TUnfilledAllocator<std::uint8_t>>;
struct TPictureFile {
    TFileBytes Bytes;
    QByteArray Digest;
};

// The 24-bit BMP file of a Width x Height picture whose rows Row puts into the file (Row(Y, Out):
// row Y's BytesPerLine bytes), bottom row first as the file holds them, each laid over by LayOver
// (when given) and with the reserved colour put back where the drawing holds its substitute. The
// digest of the file is made on a thread of its own as the rows are made.
TPictureFile PictureFile(int Width, int Height, int BytesPerLine,
                         const std::function<void(int Y, std::uint8_t* Out)>& Row,
                         const std::function<void(int Y, std::uint8_t* Row)>& LayOver = {}) {
    TIOParamsVals params;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    const std::vector<std::uint8_t> headers = BmpHeaders24(Width, Height, params);
    const std::size_t width = std::size_t(Width), rowBytes = std::size_t(BytesPerLine);
    TPictureFile file;
    file.Bytes.resize(headers.size() + rowBytes * std::size_t(Height));
    std::uint8_t* bytes = file.Bytes.data();
    std::memcpy(bytes, headers.data(), headers.size());
    TDigestBeside digest(bytes);
    // The digest is told of the rows made a few at a time: often enough to follow closely, seldom
    // enough that telling costs nothing.
    constexpr std::size_t Stretch = std::size_t(1) << 20;
    std::size_t at = headers.size(), told = 0;
    for (int y = Height - 1; y >= 0; --y, at += rowBytes) {
        Row(y, bytes + at);
        if (LayOver)
            LayOver(y, bytes + at);
        ReplacePixels(bytes + at, width, ReservedSubstitute, ReservedColor);
        if (at + rowBytes - told >= Stretch) {
            told = at + rowBytes;
            digest.Made(told);
        }
    }
    digest.Made(file.Bytes.size());
    file.Digest = digest.Hex();
    return file;
}

// The project's picture file of the drawing itself.
TPictureFile PictureFileOf(const TBitmap& Picture) {
    TBitmap converted;
    const TBitmap* source = &Picture;
    if (Picture.PixelFormat() != pf24bit) {
        converted = Picture;
        converted.SetPixelFormat(pf24bit);
        source = &converted;
    }
    const std::size_t rowBytes = std::size_t(source->BytesPerLine());
    return PictureFile(source->Width(), source->Height(), source->BytesPerLine(),
                       [&](int Y, std::uint8_t* Out) { std::memcpy(Out, source->ScanLine(Y), rowBytes); });
}

// The project's picture file of a snapshot of the drawing: each row read once, laid over as the
// snapshot says. The snapshot is let go once the file is made.
TPictureFile SnapshotFile(MProjectSnapshot& Snapshot) {
    TPixelSnapshot& picture = Snapshot.Picture;
    if (picture.Empty())
        throw EWriteError(QStringLiteral("the project has no picture"));
    if (picture.PixelFormat() != pf24bit)
        throw EWriteError(QStringLiteral("the picture is not one of 24 bits"));
    const std::size_t rowBytes = std::size_t(picture.BytesPerLine());
    TPictureFile file = PictureFile(
        picture.Width(), picture.Height(), picture.BytesPerLine(),
        [&](int Y, std::uint8_t* Out) {
            picture.ReadRow(Y, [&](const std::uint8_t* Row) { std::memcpy(Out, Row, rowBytes); });
        },
        Snapshot.LayOver);
    picture.Release();
    return file;
}

TBitmap NewPicture(int Width, int Height) {
    if (!ImageLimits::PixelsWithinLimit(Width, Height))
        RaiseReason(reasonmsg::PictureTooLarge, {QString::number(Width), QString::number(Height)},
                    "a picture of (%1) x (%2) cells cannot be made");
    TBitmap picture(Width, Height, pf24bit);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < Width; ++x, p += 3) {
            p[0] = std::uint8_t(NewPictureColor >> 16);
            p[1] = std::uint8_t(NewPictureColor >> 8);
            p[2] = std::uint8_t(NewPictureColor);
        }
    }
    return picture;
}

} // namespace

TBitmap LoadProjectPicture(const QString& Path) {
    TBitmap picture;
    TImageIO io;
    io.SetAttachedBitmap(&picture);
    io.LoadFromFile(Path);
    io.SetAttachedBitmap(nullptr);
    if (picture.Empty())
        RaiseReason(reasonmsg::NotAPicture, {}, "not a picture the station reads");
    if (picture.PixelFormat() != pf24bit)
        picture.SetPixelFormat(pf24bit);
    ReplaceColor(picture, ReservedColor, ReservedSubstitute);
    return picture;
}

namespace {

void MarkOpened(MProgramLists& Lists) {
    for (MUnvList* list : Lists.Lists()) {
        list->Modified = false;
        list->NeedsAutosave = true;
    }
}

[[noreturn]] void SaveFailed(const QString& File, const QString& Reason) {
    throw EProjectFile(prjmsg::SaveFailed, File, Reason);
}

// The project's own reasons, in the language shown.
QString NoFileName() {
    return ReasonLine(reasonmsg::NoFileName, QString(), QStringLiteral("the name holds no file name"));
}

} // namespace

EProjectFile::EProjectFile(int SubCode, const QString& AFile, const QString& AReason)
    : MException(prjmsg::Code, SubCode,
                 AFile.isEmpty() ? CatalogueArg(AReason)
                                 : CatalogueArg(AFile) + QLatin1Char(';') + CatalogueArg(AReason)),
      File(AFile), Reason(AReason) {}

// ---- Names.

QString MProjectNames::Base() const {
    return Folder + QLatin1Char('/') + ProgramName;
}

MProjectNames ProjectNamesOf(const QString& Name) {
    MProjectNames names;
    const QFileInfo info(Name);
    names.Folder = info.absolutePath();
    // "." and ".." name a folder, not a file: taken as a base they would put hidden "..LST" files
    // beside it.
    const QString file = info.fileName();
    if (file == QLatin1String(".") || file == QLatin1String(".."))
        return names;
    names.ProgramName = BaseNameOf(Name);
    names.MachineFile = ResolvePath(names.Folder, names.ProgramName + QStringLiteral(".LST"));
    names.PictureFile = ResolvePath(names.Folder, names.ProgramName + QStringLiteral(".BMP"));
    names.HeaderFile = ResolvePath(names.Folder, names.ProgramName + QStringLiteral(".JXW"));
    return names;
}

QString CanonicalProjectFile(const QString& Name) {
    const QFileInfo header(ProjectNamesOf(Name).HeaderFile);
    if (header.fileName().isEmpty())
        return QString();
    const QString canonical = header.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(header.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? header.absolutePath() : folder).filePath(header.fileName());
}

QString ProgramNameWithEnding(const QString& ProgramName, int Model, int Gauge) {
    int model = 0, gauge = 0;
    ParseNumberSuffix(ProgramName, model, gauge);
    if (model == Model && gauge == Gauge)
        return ProgramName;
    const QString ending = QStringLiteral("_%1e%2").arg(Model).arg(Gauge);
    // A machine the ending cannot name (no three-digit model) gets none.
    ParseNumberSuffix(ending, model, gauge);
    return model == Model && gauge == Gauge ? ProgramName + ending : ProgramName;
}

// ---- The object.

MProjectFiles::MProjectFiles() : Lists(std::make_unique<MProgramLists>()) {}

// ---- Opening.

namespace {
// Whether File is one of a project's files: its machine program or project data file, or a picture
// beside one of them (a save that changed the picture alone writes that file alone).
bool OfProject(const QString& File) {
    const QString suffix = QFileInfo(File).suffix();
    if (suffix.compare(QLatin1String("LST"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QLatin1String("JXW"), Qt::CaseInsensitive) == 0)
        return true;
    if (suffix.compare(QLatin1String("BMP"), Qt::CaseInsensitive) != 0)
        return false;
    const MProjectNames names = ProjectNamesOf(File);
    return !names.ProgramName.isEmpty() &&
           (QFileInfo(names.MachineFile).isFile() || QFileInfo(names.HeaderFile).isFile());
}
} // namespace

QString RepairedSetName(const QStringList& Files, const QString& Record) {
    QStringList files = Files;
    // A record that names no file (one that cannot be read, or is not believed) is known by the file
    // its hidden name stands for.
    if (files.isEmpty()) {
        const QFileInfo record(Record);
        const std::optional<MHiddenName> hidden = ParseHiddenName(record.fileName());
        if (!hidden)
            return Record;
        files << QDir(record.absolutePath()).filePath(hidden->Target);
    }
    const QFileInfo first(files.front());
    const QString base = BaseNameOf(first.fileName());
    const bool oneBase = std::all_of(files.begin(), files.end(), [&](const QString& F) {
        const QFileInfo f(F);
        return f.absolutePath() == first.absolutePath() && BaseNameOf(f.fileName()) == base;
    });
    if (oneBase && (files.size() > 1 || OfProject(first.filePath())))
        return QDir(first.absolutePath()).filePath(base);
    return files.join(QStringLiteral(", "));
}

EProjectFile UnrepairedSetError(const MUnrepairedSet& Set, MSetRoad Road) {
    // Every file is named alone, as the hidden files are: they stand beside the project the first
    // argument names by its path.
    const auto name = [](const QString& File) { return CatalogueArg(QFileInfo(File).fileName()); };
    const auto names = [&](const QStringList& Files) {
        QStringList n;
        for (const QString& f : Files)
            n << QFileInfo(f).fileName();
        return CatalogueArg(n.join(QStringLiteral(", ")));
    };
    const QString record = name(Set.Record);
    QString reason = Set.Reason;
    int todo = prjmsg::SetDoMixed;
    const char* todoEnglish = "Copy the hidden files somewhere safe before anything else is done here: each "
                              "is named after the file it stands for, and together they hold the bytes of "
                              "both saves.";
    switch (Set.Why) {
    case MUnrepairedSet::Mixed:
        reason =
            ReasonLine(prjmsg::SetMixed, QString(),
                       QStringLiteral("a crash cut a save of them, and neither the files of that save nor "
                                      "the ones before it are all there"));
        break;
    case MUnrepairedSet::Busy:
        reason =
            ReasonLine(prjmsg::SetBusy, QString(), QStringLiteral("another program is writing them now"));
        todo = prjmsg::SetDoBusy;
        todoEnglish = "Wait until the other program has finished saving them, then try again.";
        break;
    case MUnrepairedSet::Damaged:
        reason =
            ReasonLine(prjmsg::SetRecordDamaged, record,
                       QStringLiteral("the hidden record of a save of them (%1) is damaged, so which file "
                                      "belongs to which save cannot be told")
                           .arg(record));
        todo = prjmsg::SetDoDamaged;
        todoEnglish = "The hidden files beside the record may hold the only bytes of a save: keep them.";
        break;
    case MUnrepairedSet::Refused:
        reason = ReasonLine(
            prjmsg::SetRefused, name(Set.File) + QLatin1Char(';') + CatalogueArg(Set.System),
            QStringLiteral("a crash cut a save of them, and the system refused to change (%1) (%2)")
                .arg(name(Set.File), CatalogueArg(Set.System)));
        todo = prjmsg::SetDoRefused;
        todoEnglish =
            "Let the station change the folder (its rights, a full or read-only disk), then try again: "
            "the repair then goes on from where it stopped.";
        break;
    case MUnrepairedSet::ReadOnly:
        reason = ReasonLine(prjmsg::SetReadOnly, QString(),
                            QStringLiteral("a crash cut a save of them, their files are not whole, and their "
                                           "folder cannot be written, so that save can be neither finished "
                                           "nor taken back there"));
        todo = prjmsg::SetDoReadOnly;
        todoEnglish = "Copy the whole folder, its hidden files too, to a disk the station can write, and "
                      "open the project from the copy: it is repaired there.";
        break;
    }
    QStringList lines;
    if (!Set.NewBytes.isEmpty())
        lines << ReasonLine(prjmsg::SetHiddenNew, names(Set.NewBytes),
                            QStringLiteral("The save that was cut is held by the hidden files (%1).")
                                .arg(names(Set.NewBytes)));
    if (!Set.OldBytes.isEmpty())
        lines << ReasonLine(prjmsg::SetHiddenOld, names(Set.OldBytes),
                            QStringLiteral("The files before it are held by the hidden files (%1).")
                                .arg(names(Set.OldBytes)));
    lines << ReasonLine(todo, QString(), QString::fromUtf8(todoEnglish));
    // Whatever the reason, the files stand as they are (the message says so around these lines), and
    // the designer may take the record away: not from a folder that cannot be written, where the
    // copy on a writable disk is the way left.
    if (Set.Why == MUnrepairedSet::Busy)
        lines << ReasonLine(
            prjmsg::SetRecordBusy, record,
            QStringLiteral("The files are as the other program leaves them. Its hidden record "
                           "(%1) goes once that save is finished: moving it away would not "
                           "stop the save.")
                .arg(record));
    else if (Set.Why != MUnrepairedSet::ReadOnly)
        lines << ReasonLine(
            prjmsg::SetRecordAway, record,
            QStringLiteral("Moving the hidden record (%1) out of the folder lets the files open as they "
                           "stand: every hidden file that differs from its file is then kept beside it "
                           "and named.")
                .arg(record));
    // A damaged record's names are not believed: it is known by the file it stands for.
    const QStringList files = Set.Why == MUnrepairedSet::Damaged ? QStringList() : Set.Files;
    const int subCode = Road == MSetRoad::Save     ? prjmsg::SetCutSave
                        : Road == MSetRoad::Export ? prjmsg::SetCutExport
                                                   : prjmsg::SetCut;
    EProjectFile e(subCode, RepairedSetName(files, Set.Record), reason);
    e.Args += QLatin1Char(';') + CatalogueArg(lines.join(QStringLiteral("\r\n")));
    return e;
}

namespace {
// Whether a lock file's program is the station: the lock names the station's executable (as the
// system knows the process) or its application name; a shell tool sweeping a folder sees either.
bool StationProgram(const QString& Program) {
    return Program.compare(QLatin1String("JXW777"), Qt::CaseInsensitive) == 0 ||
           Program == QCoreApplication::applicationName();
}
} // namespace

namespace {
// Removes what saves and receptions cut by a crash left in Folder besides their sets (whose repair
// comes first): the folders of cut receptions, and the locks of projects whose station has gone.
void SweepProjectFolder(const QString& Folder) {
    RemoveCutReceptions(Folder);
    // The lock of a project whose station has gone names nothing open: it goes, as the temporaries
    // of a cut save go. One a running station holds (this one's too) stays, and so does every lock
    // file a station did not write (another program's, one that names no station).
    const QDir dir(Folder);
    for (const QFileInfo& f :
         dir.entryInfoList({QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (f.isSymLink())
            continue;
        QLockFile lock(f.filePath());
        lock.setStaleLockTime(0);
        qint64 process = 0;
        QString host, program;
        if (!lock.getLockInfo(&process, &host, &program) || !StationProgram(program))
            continue;
        if (TakeStationLock(lock, false))
            lock.unlock();
    }
}
} // namespace

std::vector<MUnrepairedSet> RepairProjectFolder(const QString& Folder) {
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return {};
    // A set another station writes now is left to it: a listing does not wait for it.
    std::vector<MUnrepairedSet> failed = RepairFileSets(Folder, nullptr, MBusySets::Pass);
    SweepProjectFolder(Folder);
    return failed;
}

void RepairProjectSet(const QString& Name) {
    if (Name.isEmpty())
        return;
    std::optional<EProjectFile> unrepaired;
    try {
        RepairSetOf(Name);
    } catch (const EUnrepairedSet& e) {
        unrepaired = UnrepairedSetError(e.Set);
    }
    // RepairSetOf has finished every other cut save of the folder too (a Save As under a name nobody
    // opens), as far as it could, without waiting for one another station writes now; a set of it
    // that cannot be made whole is named when it is opened itself. What else a crash left there
    // goes with them. A library entry's folder holds no project, lock or reception.
    const QString suffix = QFileInfo(Name).suffix();
    if (suffix.compare(QLatin1String("mod"), Qt::CaseInsensitive) != 0 &&
        suffix.compare(QLatin1String("pt2"), Qt::CaseInsensitive) != 0 &&
        QFileInfo(Name).absoluteDir().exists())
        SweepProjectFolder(QFileInfo(Name).absolutePath());
    if (unrepaired)
        throw *unrepaired;
}

namespace {
QString& UntoldFolder() {
    static QString folder;
    return folder;
}
} // namespace

void SetUntoldFolder(const QString& Folder) {
    UntoldFolder() = Folder.isEmpty() ? QString() : QFileInfo(Folder).absoluteFilePath();
}

QString SetLines(QStringList Lines) {
    Lines.removeDuplicates();
    // A folder of many cut saves is told in a box the screen holds: its first sets, and how many more
    // there are.
    if (Lines.size() > TellMostSets) {
        const QString more = QString::number(Lines.size() - TellMostSets);
        Lines.erase(Lines.begin() + TellMostSets, Lines.end());
        Lines << ReasonLine(prjmsg::SetsMore, more,
                            QStringLiteral("... and more, not listed here (%1).").arg(more));
    }
    return CatalogueArg(Lines.join(QStringLiteral("\r\n")));
}

void TellRepairedSets() {
    const std::vector<MRepairedSet> sets = TakeRepairedSets();
    if (sets.empty() || !MessageBox)
        return;
    QStringList finished, back, backNone, left, foreign, foreignHere, readOnly;
    for (const MRepairedSet& s : sets) {
        if (!UntoldFolder().isEmpty() && QFileInfo(s.Record).absolutePath() == UntoldFolder())
            continue;
        // A hidden file is named alone, after the project it stands beside.
        const QString withHidden =
            NamedLine(RepairedSetName(s.Files, s.Record), QString(), QFileInfo(s.Record).fileName());
        switch (s.Way) {
        case MRepairedSet::Finished:
            finished << RepairedSetName(s.Files, s.Record);
            break;
        case MRepairedSet::TakenBack:
            // A save that would have made a file where none stood leaves none there once taken back.
            (std::all_of(s.Files.begin(), s.Files.end(), NameExists) ? back : backNone)
                << RepairedSetName(s.Files, s.Record);
            break;
        case MRepairedSet::Leftover:
            left << withHidden;
            break;
        case MRepairedSet::Foreign:
            // Where the folder cannot be written, the record cannot be moved out of it either.
            (FolderCannotBeWritten(QFileInfo(s.Record).absolutePath()) ? foreignHere : foreign) << withHidden;
            break;
        case MRepairedSet::ReadOnly:
            readOnly << RepairedSetName(s.Files, s.Record);
            break;
        }
    }
    const auto tell = [](int SubCode, const QStringList& Lines) {
        if (!Lines.isEmpty())
            MessageBox->ShowCodeMessage(prjmsg::Code, SubCode, SetLines(Lines), mbOK);
    };
    tell(prjmsg::SetsFinished, finished);
    tell(prjmsg::SetsTakenBack, back);
    tell(prjmsg::SetsTakenBackNone, backNone);
    tell(prjmsg::SetsLeftover, left);
    tell(prjmsg::SetsForeign, foreign);
    tell(prjmsg::SetsForeignReadOnly, foreignHere);
    tell(prjmsg::SetsReadOnly, readOnly);
}

namespace {
// What a reading of a project's files must find unchanged when it ends: each file's identity and the
// records of its own files (a save of it under way). The records of the folder's other projects do
// not count: a station saving another project of the folder never makes this one's open give up.
struct TReadStamp {
    std::vector<qint64> Files;
    QStringList Records;
    bool operator==(const TReadStamp&) const = default;
};

TReadStamp ReadStampOf(const MProjectNames& Names) {
    TReadStamp stamp;
    for (const QString& f : {Names.MachineFile, Names.PictureFile, Names.HeaderFile}) {
        struct stat st {};
        if (::stat(QFile::encodeName(f).constData(), &st) != 0) {
            stamp.Files.insert(stamp.Files.end(), {-1, qint64(errno)});
            continue;
        }
        stamp.Files.insert(stamp.Files.end(), {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                                               qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
                                               qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)});
    }
    // A record stands beside its set's first file and is named after it (ParseHiddenName): a set of
    // this project's files begins with one of them, letter case aside, as SetBeingWritten takes them.
    const QStringList own{QFileInfo(Names.MachineFile).fileName(), QFileInfo(Names.PictureFile).fileName(),
                          QFileInfo(Names.HeaderFile).fileName()};
    for (const QString& record : SetRecordsIn(Names.Folder)) {
        const std::optional<MHiddenName> hidden = ParseHiddenName(QFileInfo(record).fileName());
        if (hidden && std::any_of(own.begin(), own.end(), [&](const QString& File) {
                return HiddenNameOf(*hidden, File) || hidden->Target.compare(File, Qt::CaseInsensitive) == 0;
            }))
            stamp.Records << record;
    }
    return stamp;
}

// A save of these files is under way: a process holds a record of them. A record left where it is
// (one no save of them left, a whole set on a disk the station cannot write) is none.
bool SaveUnderWay(const TReadStamp& Stamp, const MProjectNames& Names) {
    if (Stamp.Records.isEmpty())
        return false;
    for (const QString& f : {Names.MachineFile, Names.PictureFile, Names.HeaderFile})
        if (SetBeingWritten(f))
            return true;
    return false;
}

void ReadThreeFiles(MProjectFiles& Files, const TProjectFileRead& Read);
} // namespace

std::unique_ptr<MProjectFiles> OpenProjectFiles(const QString& Name, const TProjectFileRead& Read) {
    if (ProjectNamesOf(Name).ProgramName.isEmpty())
        throw EProjectFile(prjmsg::OpenFailed, Name, NoFileName());
    // Another process may save the project while it is read: a reading that a save began or went on
    // during is read again, once the save has ended (the repair waits for a record being written).
    constexpr int Tries = 6;
    for (int attempt = 1;; ++attempt) {
        RepairProjectSet(ProjectNamesOf(Name).MachineFile);
        // The names once the repair has put the files in place (their letter case).
        const MProjectNames names = ProjectNamesOf(Name);
        auto files = std::make_unique<MProjectFiles>();
        files->Names = names;
        const TReadStamp before = ReadStampOf(names);
        {
            // What is read is digested beside the reading: a save over these files then reads none
            // of them back.
            const TDigestReads digests;
            ReadThreeFiles(*files, Read);
        }
        if (const TReadStamp after = ReadStampOf(names); before == after && !SaveUnderWay(after, names))
            return files;
        if (attempt == Tries)
            throw EProjectFile(
                prjmsg::OpenFailed, names.HeaderFile,
                ReasonLine(prjmsg::ChangedWhileRead, QString(),
                           QStringLiteral("the files kept changing while they were read: another "
                                          "program is saving them now")));
        QThread::msleep(20 * attempt);
    }
}

namespace {
void ReadThreeFiles(MProjectFiles& Files, const TProjectFileRead& Read) {
    const MProjectNames& names = Files.Names;
    MProgramLists& lists = *Files.Lists;
    auto files = &Files;

    try {
        LoadMachineFile(names.MachineFile, lists.Machine, lists.Lists());
    } catch (const Exception& e) {
        throw EProjectFile(prjmsg::OpenFailed, names.MachineFile, FileReasonText(e));
    }
    if (Read)
        Read(names.MachineFile);

    // A picture that is there but cannot be read is a failure: a later save would overwrite it.
    if (NameExists(names.PictureFile)) {
        try {
            files->Picture = LoadProjectPicture(names.PictureFile);
        } catch (const Exception& e) {
            throw EProjectFile(prjmsg::OpenFailed, names.PictureFile, FileReasonText(e));
        }
    } else {
        files->Picture = NewPicture(100, 100);
    }
    if (Read)
        Read(names.PictureFile);

    if (NameExists(names.HeaderFile)) {
        try {
            const MProjectData data = ReadProjectData(names.HeaderFile);
            ApplyProjectData(data, files->Palette, files->Header.Values, lists.Machine, lists.S);
        } catch (const Exception& e) {
            throw EProjectFile(prjmsg::OpenFailed, names.HeaderFile, FileReasonText(e));
        }
    }
    if (Read)
        Read(names.HeaderFile);
    MarkOpened(lists);
}
} // namespace

// ---- A new project.

void CreateDefaultEntries(MProgramLists& Lists) {
    MSwitchGuard tags(CopyTag, true);
    const std::array<MUnvList*, 5> thirtyTwo{&Lists.N, &Lists.R, &Lists.S, &Lists.W, &Lists.FS};
    for (MUnvList* list : thirtyTwo) {
        std::unique_ptr<MUnvBase> entry = list->NewItem();
        entry->Clear();
        entry->Tag = 1;
        for (int n = 1; n <= 32; ++n) {
            entry->Number = n;
            list->AddOrReplace(*entry);
        }
    }
    std::unique_ptr<MUnvBase> z = Lists.Z.NewItem();
    z->Clear();
    z->Tag = 1;
    for (int n = 1; n <= 100; ++n) {
        z->Number = n;
        Lists.Z.AddOrReplace(*z);
    }
    MUnvC c;
    c.Clear();
    c.Tag = 1;
    c.Number = 1;
    c.From[0] = 1;
    c.To[0] = 309;
    Lists.C.AddOrReplace(c);
}

std::unique_ptr<MProjectFiles> NewProjectFiles(int Model, int Gauge, int Width, int Height) {
    auto files = std::make_unique<MProjectFiles>();
    MProgramLists& lists = *files->Lists;
    lists.Machine.Model = Model;
    lists.Machine.Gauge = Gauge;
    lists.Machine.UpdateCategory();
    try {
        files->Picture = NewPicture(Width < 1 ? 100 : Width, Height < 1 ? 100 : Height);
    } catch (const Exception& e) {
        throw EProjectFile(prjmsg::NewFailed, QString(), FileReasonText(e));
    }
    CreateDefaultEntries(lists);
    MarkOpened(lists);
    return files;
}

// ---- Saving.

QByteArray ProjectMachineImage(MProgramLists& Lists) {
    return MachineFileImage(Lists.Machine, Lists.Lists());
}

QByteArray ProjectPictureImage(const TBitmap& Picture) {
    const TPictureFile file = PictureFileOf(Picture);
    return QByteArray(reinterpret_cast<const char*>(file.Bytes.data()), qsizetype(file.Bytes.size()));
}

QByteArray ProjectHeaderImage(const MProgramLists& Lists, const MPalette& Palette,
                              const MProjHeader& Header) {
    return ProjectDataImage(Palette, Header.Values, Lists.Machine.Strips());
}

namespace {
// The names of a save of Name's three files, its folder checked; raises SaveFailed.
MProjectNames NamesToSave(const QString& Name) {
    MProjectNames names = ProjectNamesOf(Name);
    if (names.ProgramName.isEmpty())
        SaveFailed(Name, NoFileName());
    if (!QFileInfo(names.Folder).isDir())
        SaveFailed(names.Folder,
                   ReasonLine(reasonmsg::NoFolder, QString(), QStringLiteral("the folder does not exist")));
    return names;
}

// Writes the three files of Names, whose bytes Make puts into the set's first three files (the
// machine program file, the picture, the project data file), after every target was checked.
// KeepSameFiles: a file that holds its bytes already is left as it is (the desktop copy).
void SaveThreeFiles(const MProjectNames& Names, const std::function<void(std::vector<MFileWrite>&)>& Make,
                    MFileSetSteps* Writer, bool KeepSameFiles, const std::vector<MFileWrite>& Beside = {}) {
    std::vector<MFileWrite> files(3);
    files[0].Target = Names.MachineFile;
    files[1].Target = Names.PictureFile;
    files[2].Target = Names.HeaderFile;
    // A file the set cannot replace (a folder, a link to nothing, a link to a file of another kind)
    // is named before anything is written.
    try {
        for (MFileWrite& f : files)
            FileSetTarget(f.Target);
    } catch (const EFileSetError& e) {
        SaveFailed(e.File, FileSetReasonText(e));
    }
    // Every byte is made before any file is touched.
    Make(files);
    files.insert(files.end(), Beside.begin(), Beside.end());
    if (KeepSameFiles) {
        // What a file holds counts only once a set a crash cut there is made whole.
        try {
            RepairSetsOf(files);
        } catch (const EUnrepairedSet& e) {
            throw UnrepairedSetError(e.Set, MSetRoad::Save);
        }
        // A file that holds its bytes already is left out; one that does not is read only here.
        std::erase_if(files,
                      [](MFileWrite& f) { return FileHoldsBytes(f.Target, f.Bytes, f.Read, f.Digest); });
    }
    try {
        WriteFileSet(files, Writer);
    } catch (const EFileSetError& e) {
        if (e.Unrepaired)
            throw UnrepairedSetError(*e.Unrepaired, MSetRoad::Save);
        throw EProjectFile(e.Unsafe ? prjmsg::SaveUnsafe : prjmsg::SaveFailed, e.File, FileSetReasonText(e));
    }
}

// The picture's file bytes, held by Picture, and their digest into File; raises SaveFailed naming
// the picture file.
void TakePictureBytes(MFileWrite& File, TPictureFile& Picture, const std::function<TPictureFile()>& Make) {
    try {
        Picture = Make();
        File.Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Picture.Bytes.data()),
                                             qsizetype(Picture.Bytes.size()));
        File.Digest = Picture.Digest;
    } catch (const Exception& e) {
        SaveFailed(File.Target, e.Message());
    }
}

MProjectNames SaveThreeFiles(const QString& Name, MProgramLists& Lists, const MPalette& Palette,
                             const MProjHeader& Header, const TBitmap& Picture, MFileSetSteps* Writer,
                             bool KeepSameFiles, const std::vector<MFileWrite>& Beside = {}) {
    const MProjectNames names = NamesToSave(Name);
    if (Picture.Empty())
        SaveFailed(names.PictureFile,
                   ReasonLine(reasonmsg::NoPicture, QString(), QStringLiteral("the project has no picture")));
    TPictureFile picture;
    const auto make = [&](std::vector<MFileWrite>& Files) {
        try {
            Files[0].Bytes = ProjectMachineImage(Lists);
        } catch (const MException&) {
            // A module the file cannot hold: its own message names it and says nothing was written.
            throw;
        } catch (const Exception& e) {
            SaveFailed(names.MachineFile, e.Message());
        }
        TakePictureBytes(Files[1], picture, [&] { return PictureFileOf(Picture); });
        Files[2].Bytes = ProjectHeaderImage(Lists, Palette, Header);
    };
    SaveThreeFiles(names, make, Writer, KeepSameFiles, Beside);
    return names;
}
} // namespace

MProjectSnapshot TakeProjectSnapshot(MProgramLists& Lists, const MPalette& Palette, const MProjHeader& Header,
                                     TBitmap& Picture) {
    MProjectSnapshot snapshot;
    snapshot.Machine = ProjectMachineImage(Lists);
    snapshot.Header = ProjectHeaderImage(Lists, Palette, Header);
    if (Picture.PixelFormat() == pf24bit || Picture.Empty()) {
        snapshot.Picture = TPixelSnapshot(Picture);
    } else {
        snapshot.Converted = std::make_shared<TBitmap>(Picture);
        snapshot.Converted->SetPixelFormat(pf24bit);
        snapshot.Picture = TPixelSnapshot(*snapshot.Converted);
    }
    return snapshot;
}

MProjectNames SaveProjectSnapshot(const QString& Name, MProjectSnapshot& Snapshot, MFileSetSteps* Writer,
                                  const std::vector<MFileWrite>& Beside) {
    const MProjectNames names = NamesToSave(Name);
    if (Snapshot.Picture.Empty())
        SaveFailed(names.PictureFile,
                   ReasonLine(reasonmsg::NoPicture, QString(), QStringLiteral("the project has no picture")));
    TPictureFile picture;
    const auto make = [&](std::vector<MFileWrite>& Files) {
        Files[0].Bytes = Snapshot.Machine;
        TakePictureBytes(Files[1], picture, [&] { return SnapshotFile(Snapshot); });
        Files[2].Bytes = Snapshot.Header;
    };
    SaveThreeFiles(names, make, Writer, true, Beside);
    return names;
}

MProjectNames SaveProjectFiles(const QString& Name, MProgramLists& Lists, const MPalette& Palette,
                               const MProjHeader& Header, const TBitmap& Picture, MFileSetSteps* Writer) {
    return SaveThreeFiles(Name, Lists, Palette, Header, Picture, Writer, false);
}

MProjectNames SaveProjectCopy(const QString& Name, MProgramLists& Lists, const MPalette& Palette,
                              const MProjHeader& Header, const TBitmap& Picture, MFileSetSteps* Writer,
                              const std::vector<MFileWrite>& Beside) {
    return SaveThreeFiles(Name, Lists, Palette, Header, Picture, Writer, true, Beside);
}

MProjectNames SaveProjectFiles(const QString& Name, MProjectFiles& Files, MFileSetSteps* Writer) {
    MProjectNames names =
        SaveProjectFiles(Name, *Files.Lists, Files.Palette, Files.Header, Files.Picture, Writer);
    Files.Names = names;
    return names;
}

QStringList StationSetKinds() {
    return ProjectSetKinds() + QStringList{QStringLiteral(".OWN"), QStringLiteral("DeskTop.dsk"),
                                           QStringLiteral(".mod"), QStringLiteral(".pt2")};
}

namespace {
// Declared where every road that repairs a folder is: a repair replaces or removes no file of another
// kind, and a sweep takes only their hidden temporaries.
[[maybe_unused]] const bool StationSetKindsDeclared = (DeclareSetKinds(StationSetKinds()), true);
} // namespace
