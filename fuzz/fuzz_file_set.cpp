// The hidden record of a cut save and its repair: the input becomes a record beside a project's
// files in a scratch folder, and the repair an open makes runs over it (then, as chosen, the repair
// of the whole folder). The input:
//   byte 0      bit 0: the record is ended with its end line (the digest of the bytes before it, which
//               a mutation would hardly find); bit 1: the whole folder is repaired after the open's
//               repair; bit 2: a second repair of each runs after the first
//   byte 1      which of the eight files below stand (bit i: file i)
//   bytes 2..4  what each holds: three bits a file, an index into Contents
//   the rest    the record's bytes, where "$P" stands for the project's folder and "$O" for the other
//               folder, each as a record writes a whole path ("%2Ftmp%2F...").
// The files: in the project's folder p, a.LST, a.BMP, .a.LST.0123abcd.tmp, .a.BMP.4567cdef.tmp and
// .a.LST.89abcdef.old; a.JXW as a link to x.JXW in the other folder o (which stands with it),
// .x.JXW.00c0ffee.tmp there; a designer's .notes.txt.0123abcd.tmp beside notes.txt in p. Always: the
// designer's notes.txt in both folders, and in o another project's y.LST with a hidden temporary of
// its own bytes (which a sweep of o would take).
//
// Whatever the record says, the repair only moves and removes: no file holds bytes that no file held
// before; it never touches a file of a kind no set is written of (the notes and their hidden
// temporary), and in the other folder nothing but the file the link leads to and its hidden files.
// No file of the designer's (none hidden) goes, but one the record says its save made where none
// stood, when that save is taken back. A record it cannot make whole is named (EUnrepairedSet); nothing else
// leaves it. For example
//   TMPDIR=/dev/shm build/fuzz/fuzz/fuzz_file_set -timeout=10 CORPUS fuzz/seeds/fileset
// Every run makes new files, and the repair notes each record it leaves where it is once for the
// file as it stands: the process grows by about half a kilobyte a run, and several under the address
// sanitizer's own bookkeeping (ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=2 keeps that
// small and runs several times faster); a run of millions wants -rss_limit_mb=4096.

#include "platform/Digest.h"
#include "platform/FileSet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {
const char* const Contents[8] = {"old a", "new a", "old b", "new b", "", "old x", "new x", "notes"};

struct TSlot {
    const char* Name; // under the project's folder p, or the other folder o
};
const TSlot Slots[8] = {{"p/a.LST"},
                        {"p/a.BMP"},
                        {"p/.a.LST.0123abcd.tmp"},
                        {"p/.a.BMP.4567cdef.tmp"},
                        {"p/.a.LST.89abcdef.old"},
                        {"o/x.JXW"},
                        {"o/.x.JXW.00c0ffee.tmp"},
                        {"p/.notes.txt.0123abcd.tmp"}};

// The scratch folder of this process in the temporary folder (TMPDIR), removed as it ends. The
// repair flushes the folders it changes: on a memory file system (TMPDIR=/dev/shm) that costs
// nothing, and the target runs some ten times faster than on a disk.
std::string RootName;
const QString& Root() {
    static const QString root = [] {
        RootName =
            QFile::encodeName(QDir::tempPath() + QStringLiteral("/fuzz_file_set.XXXXXX")).toStdString();
        if (!::mkdtemp(RootName.data()))
            std::abort();
        std::atexit([] { QDir(QString::fromStdString(RootName)).removeRecursively(); });
        return QString::fromStdString(RootName);
    }();
    return root;
}

void Write(const QString& Path, const QByteArray& Bytes) {
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size())
        std::abort();
}

// Every file under the root with its bytes (a link by where it leads).
std::map<QString, QByteArray> Tree() {
    std::map<QString, QByteArray> tree;
    QDirIterator it(Root(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(Root()).relativeFilePath(path);
        if (info.isSymLink()) {
            tree[name] = "-> " + QFile::encodeName(info.symLinkTarget());
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        tree[name] = file.readAll();
    }
    return tree;
}

// Whether the repair may have changed or removed the file Name (relative to the root).
bool MayChange(const QString& Name) {
    if (Name.startsWith(QLatin1String("o/")))
        return Name == QLatin1String("o/x.JXW") || Name.startsWith(QLatin1String("o/.x.JXW."));
    return !Name.contains(QLatin1String("notes.txt"));
}

void Repair(bool Folder, bool Again) {
    const QString project = Root() + QStringLiteral("/p/a.LST");
    for (int i = 0; i < (Again ? 2 : 1); ++i) {
        try {
            RepairSetOf(project);
        } catch (const EUnrepairedSet&) {
            // Named: the files stand as they are.
        }
        if (Folder)
            (void)RepairFileSets(Root() + QStringLiteral("/p"));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 5 || Size > (std::size_t(1) << 16))
        return 0;
    static const bool declared =
        (DeclareSetKinds({QStringLiteral(".LST"), QStringLiteral(".BMP"), QStringLiteral(".JXW")}), true);
    (void)declared;
    const QString root = Root();
    if (!QDir(root + QStringLiteral("/p")).removeRecursively() ||
        !QDir(root + QStringLiteral("/o")).removeRecursively() || !QDir(root).mkpath(QStringLiteral("p")) ||
        !QDir(root).mkpath(QStringLiteral("o")))
        std::abort();
    const std::uint32_t choice =
        std::uint32_t(Data[2]) | std::uint32_t(Data[3]) << 8 | std::uint32_t(Data[4]) << 16;
    for (int i = 0; i < 8; ++i)
        if (Data[1] & (1u << i))
            Write(root + QLatin1Char('/') + QLatin1String(Slots[i].Name),
                  QByteArray(Contents[(choice >> (3 * i)) & 7]));
    if (QFileInfo::exists(root + QStringLiteral("/o/x.JXW")) &&
        !QFile::link(root + QStringLiteral("/o/x.JXW"), root + QStringLiteral("/p/a.JXW")))
        std::abort();
    for (const char* notes : {"/p/notes.txt", "/o/notes.txt"})
        Write(root + QLatin1String(notes), "notes");
    Write(root + QStringLiteral("/o/y.LST"), "y");
    Write(root + QStringLiteral("/o/.y.LST.11111111.tmp"), "y");

    QByteArray record(reinterpret_cast<const char*>(Data + 5), qsizetype(Size - 5));
    record.replace("$P", QFile::encodeName(root + QStringLiteral("/p")).toPercentEncoding());
    record.replace("$O", QFile::encodeName(root + QStringLiteral("/o")).toPercentEncoding());
    if (Data[0] & 1)
        record += "end\t" + Sha256Hex(record) + '\n';
    Write(root + QStringLiteral("/p/.a.LST.0badcafe.set"), record);

    const std::map<QString, QByteArray> before = Tree();
    QSet<QByteArray> held;
    for (const auto& [name, bytes] : before)
        held.insert(bytes);
    // The files the record says its save made where none stood (an entry line whose first field is
    // 0), by their names relative to the root: a take-back removes those.
    QSet<QString> madeWhereNone;
    for (const QByteArray& line : record.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if ((fields.size() != 7 && fields.size() != 9) || fields[0] != "0")
            continue;
        for (qsizetype i = fields.size() - 4; i < fields.size() - 2; ++i) {
            const QString name = QFile::decodeName(QByteArray::fromPercentEncoding(fields[i]));
            madeWhereNone.insert(QDir(root).relativeFilePath(
                name.startsWith(QLatin1Char('/')) ? name : root + QStringLiteral("/p/") + name));
        }
    }
    Repair(Data[0] & 2, Data[0] & 4);
    // The files a repair took back to before a save: one that save made where none stood goes.
    QSet<QString> takenBack;
    for (const MRepairedSet& s : TakeRepairedSets()) {
        if (s.Way != MRepairedSet::TakenBack)
            continue;
        for (const QString& f : s.Files) {
            const QString name = QDir(root).relativeFilePath(f);
            if (madeWhereNone.contains(name))
                takenBack.insert(name);
            // A link's file is the file it leads to.
            if (const auto link = before.find(name); link != before.end() && link->second.startsWith("-> ")) {
                const QString real = QDir(root).relativeFilePath(QFile::decodeName(link->second.mid(3)));
                if (madeWhereNone.contains(name) || madeWhereNone.contains(real))
                    takenBack.insert(real);
            }
        }
    }
    const std::map<QString, QByteArray> after = Tree();
    for (const auto& [name, bytes] : after)
        if (!held.contains(bytes))
            std::abort(); // bytes no file held
    for (const auto& [name, bytes] : before) {
        if (MayChange(name))
            continue;
        const auto now = after.find(name);
        if (now == after.end() || now->second != bytes)
            std::abort(); // a file the repair may not touch
    }
    for (const auto& [name, bytes] : after)
        if (!MayChange(name) && !before.count(name))
            std::abort();
    // A designer's file (no hidden one) stays, with its bytes or a hidden file's, unless the save that
    // made it where none stood is taken back.
    for (const auto& [name, bytes] : before)
        if (!QFileInfo(name).fileName().startsWith(QLatin1Char('.')) && !after.count(name) &&
            !takenBack.contains(name))
            std::abort(); // a file of the designer's gone
    return 0;
}
