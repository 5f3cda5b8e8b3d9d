// A designer's day drawn at random, checked against a plain model of what the designer did: after
// every crash the next station brings back each project the list on the disk names, as of the later
// of its last copied pass and its last save; at every step the list names a copy exactly where the
// model says; a normal exit leaves none of the station's copies and nothing to restore (one that
// never held the folder leaves the other station's list as it stands). After every crash each
// project's own files, read back as the next open finds them, hold its last save, and each set the
// crash cut (a copy, a project's own files) stands whole, old or new as its record says.
//
// The day: open, New Project (never named), edits of the modules or of the drawing alone, edits back
// to a state an earlier copy holds, passes, passes written on the autosave's thread while the designer
// edits or saves, a pass whose copy of one project fails, a save while the
// desktop folder takes no file, saves and Save As (some failing or cancelled), Close answered Yes,
// No or Cancel, a crash that leaves its lock files behind as a real one does (between two steps, or
// inside the writing of a pass's sets or a save's, after any of its steps, each as likely as any
// other), a normal exit (cancelled or not), a second station beside the first, and a second station
// that takes the folder while the first is down and dies there, leaving its list and a lock that
// names a process that has gone: the first, started again beside it, takes the folder over at its
// next pass and brings back what that list names.
//
// ./test runs a few fixed seeds, one test case each. KDS_DESKTOP_SEEDS=FIRST-LAST (or one seed) adds a
// test case Soak/DeskTopSoak.* for each seed of the range (run them with --gtest_filter='Soak/*');
// KDS_DESKTOP_STEPS sets the steps of each seed.

#include "tests/app/desktop/DeskTopPeer.h"
#include "tests/app/desktop/DeskTopSupport.h"

#include "app/files/UProjectFiles.h"
#include "app/project/UNewProj.h"
#include "ui/button_m.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>

using namespace desktoptest;

namespace {

// A project's work: the value of its modules and of its drawing.
struct Work {
    int Module = 0;
    int Drawing = 0;
    friend bool operator==(const Work&, const Work&) = default;
    friend void PrintTo(const Work& W, std::ostream* Out) {
        *Out << "modules " << W.Module << ", drawing " << W.Drawing;
    }
};

Work WorkOf(TPrjContainer& P) {
    return {P.Program().Machine.HeaderWord, DrawingValue(P)};
}

void SetWork(TPrjContainer& P, const Work& W) {
    Edit(P, W.Module);
    EditDrawing(P, W.Drawing);
}

// What the list on the disk says of a project: its own files, or a copy of some work taken while
// its own files were those of save number Generation.
struct Listed {
    std::optional<Work> Copy;
    int Generation = 0;
};

// A line of the list: the project (its slot) and what the list says of it.
struct Entry {
    std::size_t Slot = 0;
    Listed Where;
};

struct Slot {
    QString Name;                   // the project's own name (its project data file), NoName when never named
    bool Open = false;              // open in the station
    Work Value;                     // its work now
    Work Saved;                     // its work in its own files
    int Generation = 0;             // the number of saves of its own files
    bool Changed = false;           // changed since its last save (a project restored from its copy too)
    std::optional<Work> Copied;     // its work in its newest copy taken since its last save
    std::vector<Work> CopiedBefore; // every work a pass copied of it
};

struct Totals {
    int Steps = 0, Crashes = 0, Cut = 0, Exits = 0, Stale = 0, ReadOnly = 0, TakenOver = 0, Beside = 0;
    // The longest writing a crash was drawn in, and the crashes that fell past its 24th step.
    int Longest = 0, Late = 0;
};

class DesignersDay {
public:
    explicit DesignersDay(unsigned Seed) : FRandom(Seed) {}

    void Run(int Steps, Totals& Sum);
    int Step() const { return FStep; }

private:
    int Draw(int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(FRandom)); }
    TPrjContainer* Container(const Slot& S) { return ProjectNamed(Fx.Main(), S.Name); }
    Slot& NewSlot(const QString& Name) {
        // Slots are referred to across a step: they never move.
        if (Slots.size() == Slots.capacity())
            throw std::logic_error("too many projects for the day");
        Slots.push_back(Slot{});
        Slots.back().Name = Name;
        return Slots.back();
    }
    // The list as the station means it now, in the order its projects were opened: a copy for each
    // project changed since its last save that a pass copied since, its own files for every other
    // open project but one never named.
    std::vector<Entry> Intended() const {
        std::vector<Entry> list;
        for (std::size_t i : FOrder) {
            const Slot& s = Slots[i];
            if (s.Changed && s.Copied)
                list.push_back({i, {s.Copied, s.Generation}});
            else if (s.Name != NoName)
                list.push_back({i, {std::nullopt, s.Generation}});
        }
        return list;
    }
    void Saved(Slot& S) {
        S.Saved = S.Value;
        S.Changed = false;
        S.Copied.reset();
        ++S.Generation;
        OwnFiles(S);
    }
    // The project's own files hold its saved work.
    void OwnFiles(const Slot& S) {
        if (S.Name != NoName)
            FOwn[S.Name] = S.Saved;
    }
    void Pass(int Failing) {
        const std::size_t shown = Fx.Messages.Coded.size();
        Fx.Main().SaveDeskTop();
        // The station whose autosave was off takes the folder over at its pass, the other station
        // gone, and brings back what that station's list names as after a crash, beside what it
        // has open; then it copies.
        if (Off) {
            SCOPED_TRACE("takeover");
            Off = false;
            CheckBroughtBack(BringBack(OnDisk), shown);
            CheckOwnFiles();
        }
        Copied(Failing);
    }
    // A pass copied every changed project but the one of slot Failing.
    void Copied(int Failing) {
        for (int i = 0; i < int(Slots.size()); ++i) {
            Slot& s = Slots[std::size_t(i)];
            if (s.Open && i != Failing && s.Changed) {
                s.Copied = s.Value;
                s.CopiedBefore.push_back(s.Value);
            }
        }
    }
    // The project of slot Index takes a new name: its files under the old name stay as they were
    // saved, a project of their own wherever a list another station left names them.
    void LeftUnder(std::size_t Index) {
        const auto named = [Index](const Entry& E) { return E.Slot == Index; };
        if (std::none_of(OnDisk.begin(), OnDisk.end(), named))
            return;
        Slot& old = NewSlot(Slots[Index].Name);
        old.Saved = old.Value = Slots[Index].Saved;
        old.Generation = Slots[Index].Generation;
        for (Entry& e : OnDisk)
            if (e.Slot == Index)
                e.Slot = std::size_t(&old - Slots.data());
    }
    void Closed(std::size_t Index) {
        Slots[Index].Open = false;
        std::erase(FOrder, Index);
    }
    // The station's open projects are the model's, in the model's order.
    void CheckOrder() {
        std::vector<QString> station, model;
        for (MBusProject* p : Fx.Main().Projects())
            station.push_back(p->GetProjectName());
        for (std::size_t i : FOrder)
            model.push_back(Slots[i].Name);
        EXPECT_EQ(station, model);
    }
    // The list is written, unless another station held the folder when this one started.
    void ListWritten() {
        if (!Off)
            OnDisk = Intended();
    }
    void Opened(Slot& S, TPrjContainer& P) {
        FOrder.push_back(std::size_t(&S - Slots.data()));
        S.Open = true;
        S.Value = S.Saved = WorkOf(P);
        S.Changed = false;
        S.Copied.reset();
    }
    std::vector<QString> BringBack(const std::vector<Entry>& List);
    void CheckBroughtBack(const std::vector<QString>& Named, std::size_t From);
    void Restarted(Totals& Sum);
    void CheckOwnFiles();
    MCut CutInside(Totals& Sum, const std::function<void()>& Work);
    void CheckCutSets(const MCut& Cut);
    void CutPass(Totals& Sum);
    void PassBeside(Slot& S, Totals& Sum);
    void CutSave(Slot& S, Totals& Sum);
    void CheckNoLeftovers(const QString& Folder);
    void Exit(Totals& Sum);
    void SecondStation();
    void TakeOver(Totals& Sum);
    void CheckList(const QString& ListFile);

    std::mt19937 FRandom;
    ProjectFixture Fx;
    std::vector<Slot> Slots;
    // What the list on the disk names, in its order.
    std::vector<Entry> OnDisk;
    // The station started while another held the folder: its autosave is off until a pass takes
    // the folder over.
    bool Off = false;
    // The open projects in the order the station opened them.
    std::vector<std::size_t> FOrder;
    int FValue = 100, FRenamed = 0;
    // The step drawn now (a numbered error the station raised names it).
    int FStep = 0;
    // The project the second station works on.
    QString FOther;
    // Every project's own files by name (its project data file), with the work they hold: the last
    // save of the name the model knows of. And what each held when last read back, beside the
    // files' names, sizes and times then.
    std::map<QString, Work> FOwn;
    std::map<QString, std::pair<QString, Work>> FOwnRead;
};

// Brings back the projects of List in its order, as a station does that holds the folder: each one
// not open yet opens as of its latest work, its copy where the list names one its own files were not
// saved after, else its own files; a copy that is not opened (saved after, or of a project open
// already) is kept and named. Answers the projects named.
std::vector<QString> DesignersDay::BringBack(const std::vector<Entry>& List) {
    std::vector<QString> named;
    for (const Entry& e : List) {
        Slot& s = Slots[e.Slot];
        const Listed& l = e.Where;
        const bool fromCopy = l.Copy && l.Generation == s.Generation;
        if (l.Copy && (!fromCopy || s.Open))
            named.push_back(s.Name);
        if (s.Open)
            continue;
        s.Open = true;
        s.Value = fromCopy ? *l.Copy : s.Saved;
        s.Changed = fromCopy;
        s.Copied = fromCopy ? l.Copy : std::nullopt;
        FOrder.push_back(e.Slot);
    }
    return named;
}

// The station holds the model's projects as they were brought back, in the order they opened, and
// the messages shown since the message From name each project of Named (and none when it is empty).
void DesignersDay::CheckBroughtBack(const std::vector<QString>& Named, std::size_t From) {
    for (Slot& s : Slots) {
        if (!s.Open)
            continue;
        TPrjContainer* p = Container(s);
        ASSERT_NE(p, nullptr) << s.Name.toStdString() << " is missing";
        EXPECT_EQ(WorkOf(*p), s.Value) << s.Name.toStdString();
        // Only work that came from a copy is unsaved (or a change made here before): a project
        // reopened from its own files is as saved.
        EXPECT_EQ(p->IsModified(), s.Changed) << s.Name.toStdString();
    }
    CheckOrder();
    QString said;
    for (std::size_t i = From; i < Fx.Messages.Coded.size(); ++i)
        if (Fx.Messages.Coded[i].Code == 11 && Fx.Messages.Coded[i].SubCode == deskmsg::NotReopened)
            said += Fx.Messages.Coded[i].Args;
    EXPECT_EQ(said.isEmpty(), Named.empty()) << said.toStdString();
    for (const QString& name : Named)
        EXPECT_TRUE(said.contains(name)) << name.toStdString() << " is not named: " << said.toStdString();
}

// What the next station finds: each project the list on the disk names, as of its latest work; a
// copy older than its project's last save is kept and named, its own files open.
void DesignersDay::Restarted(Totals& Sum) {
    SCOPED_TRACE("restart");
    for (Slot& s : Slots) {
        s.Open = false;
        s.Changed = false;
        s.Copied.reset();
    }
    FOrder.clear();
    Off = false;
    const std::vector<QString> named = BringBack(OnDisk);
    Sum.Stale += int(named.size());
    if (named.empty()) {
        // A save a crash cut is finished or taken back at the restart, and the designer is told so.
        for (const auto& m : Fx.Messages.Coded)
            EXPECT_TRUE(m.SubCode == prjmsg::SetsFinished || m.SubCode == prjmsg::SetsTakenBack ||
                        m.SubCode == prjmsg::SetsTakenBackNone)
                << m.SubCode;
    }
    CheckBroughtBack(named, 0);
    Fx.Messages.Coded.clear();
    ListWritten();
    CheckOwnFiles();
}

// What stands under the names of a project's own files (the three files and the hidden files of its
// sets): their names, sizes, times and numbers on the disk. Empty while a set of them a crash cut
// is not made whole: read back every time then.
QString OwnFilesOnDisk(const QString& Name) {
    const MProjectNames names = ProjectNamesOf(Name);
    QString disk;
    for (const QString& f : QDir(names.Folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (QFileInfo(SetFileName(f)).completeBaseName().compare(names.ProgramName, Qt::CaseInsensitive) != 0)
            continue;
        if (SetFileName(f) != f)
            return QString();
        struct stat st {};
        if (::lstat(QFile::encodeName(QDir(names.Folder).filePath(f)).constData(), &st) == 0)
            disk += QStringLiteral("%1 %2 %3 %4.%5\n")
                        .arg(f)
                        .arg(qulonglong(st.st_ino))
                        .arg(qlonglong(st.st_size))
                        .arg(qlonglong(st.st_mtim.tv_sec))
                        .arg(qlonglong(st.st_mtim.tv_nsec));
    }
    return disk;
}

// The words of an error the station raised.
std::string Described(const std::exception& E) {
    if (const auto* m = dynamic_cast<const MException*>(&E))
        return "message " + std::to_string(m->Code) + " " + std::to_string(m->SubCode) + " (" +
               m->Args.toStdString() + ")";
    return E.what();
}

// Every project's own files, read back as the next open finds them, hold the work of the project's
// last save: a save a crash cut stands whole, new where its record was written, else old; never a
// mix of the two, never lost; and nothing of the cut save stays beside them once they are open.
// (Files that stand as they stood when last read back, under the same names, sizes and times, are
// not read again.)
void DesignersDay::CheckOwnFiles() {
    for (const auto& own : FOwn) {
        const QString& name = own.first;
        const Work& saved = own.second;
        SCOPED_TRACE(name.toStdString());
        const QString disk = OwnFilesOnDisk(name);
        auto read = FOwnRead.find(name);
        if (read != FOwnRead.end() && !disk.isEmpty() && read->second == std::pair(disk, saved))
            continue;
        FOwnRead[name] = {disk, saved};
        const MProjectNames names = ProjectNamesOf(name);
        ReadBackIn(names.Folder, Fx.Dir.filePath(QStringLiteral("readback")), [&](const QDir& Clone) {
            try {
                const std::unique_ptr<MProjectFiles> files =
                    OpenProjectFiles(Clone.filePath(QFileInfo(name).fileName()));
                EXPECT_EQ((Work{files->Lists->Machine.HeaderWord, files->Picture.ScanLine(0)[0]}), saved);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the own files cannot be opened: " << Described(e);
            }
            QStringList left = SetLeftovers(Clone.path());
            left = left.filter(QRegularExpression(QStringLiteral("^\\.") +
                                                      QRegularExpression::escape(names.ProgramName) +
                                                      QStringLiteral("\\."),
                                                  QRegularExpression::CaseInsensitiveOption));
            EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        });
    }
}

// Runs Work, a writing of sets, with a crash at one of its steps drawn over them all.
MCut DesignersDay::CutInside(Totals& Sum, const std::function<void()>& Work) {
    std::mt19937 pick{unsigned(FRandom())};
    MCut cut = desktoptest::CutInside(Fx, pick, Work);
    Sum.Longest = std::max(Sum.Longest, int(cut.Steps.size()));
    if (cut.At > 24)
        ++Sum.Late;
    return cut;
}

// Where each file of a set stands now, read back as the next open finds it: its bytes, or none.
using TSetFiles = std::map<QString, std::optional<QByteArray>>;

// Whether the kept folder holds the files of Wanted, whole, under one name: a copy the restart
// kept rather than reopened.
bool KeptWhole(const QString& Kept, const TSetFiles& Wanted) {
    for (const QString& lst : QDir(Kept).entryList({QStringLiteral("*.LST")}, QDir::Files)) {
        const QString stem = QFileInfo(lst).completeBaseName();
        if (std::all_of(Wanted.begin(), Wanted.end(), [&](const auto& F) {
                const QFileInfo kept(
                    QDir(Kept).filePath(stem + QLatin1Char('.') + QFileInfo(F.first).suffix()));
                return F.second ? kept.isFile() && kdstest::ReadFile(kept.filePath()) == *F.second
                                : !kept.exists();
            }))
            return true;
    }
    return false;
}

// Each set the crash cut (a copy, a project's own files), read back as the next open finds it, is
// whole: its files hold the bytes the set wrote where its record was written, else the bytes that
// stood before it (none where no file stood); never a mix, never a file lost. A copy the restart
// kept rather than reopened is whole in the kept folder. (The list is the model's own check.)
void DesignersDay::CheckCutSets(const MCut& Cut) {
    const auto sets = Cut.Sets();
    const QString listFile = QFileInfo(Fx.Main().DeskTopListFile()).absoluteFilePath();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const bool isNew = NewAtCut(sets[i]);
        TSetFiles wanted;
        for (const auto& [file, bytes] : Cut.Bytes[i]) {
            if (isNew && !bytes.New)
                ADD_FAILURE() << file.toStdString() << ": the record came before its bytes were written";
            wanted[QFileInfo(file).absoluteFilePath()] = isNew ? bytes.New : bytes.Old;
        }
        if (wanted.empty() || wanted.contains(listFile))
            continue;
        const QString folder = QFileInfo(wanted.begin()->first).absolutePath();
        const TSetFiles now =
            ReadBackIn(folder, Fx.Dir.filePath(QStringLiteral("readback")), [&](const QDir& Clone) {
                (void)RepairFileSets(Clone.path());
                TSetFiles read;
                for (const auto& [file, bytes] : wanted) {
                    const QString there = Clone.filePath(QFileInfo(file).fileName());
                    read[file] =
                        QFileInfo(there).isFile() ? std::optional(kdstest::ReadFile(there)) : std::nullopt;
                }
                return read;
            });
        if (now == wanted)
            continue;
        if (std::all_of(now.begin(), now.end(), [](const auto& F) { return !F.second; }) &&
            folder == QFileInfo(Fx.Main().DeskTopFolder()).absoluteFilePath() &&
            KeptWhole(Fx.Main().DeskTop().KeptFolder(), wanted))
            continue;
        std::string said = std::string("a set cut at step ") + std::to_string(Cut.At) + " of " +
                           std::to_string(Cut.Steps.size()) + " is not " + (isNew ? "new" : "old") +
                           " whole:";
        for (const auto& [file, bytes] : Cut.Bytes[i]) {
            const std::optional<QByteArray>& n = now.at(QFileInfo(file).absoluteFilePath());
            said += "\n  " + file.toStdString() + ": " +
                    (!n               ? "none"
                     : n == bytes.New ? "new"
                     : n == bytes.Old ? "old"
                                      : "neither old nor new");
        }
        ADD_FAILURE() << said;
    }
}

// No temporary, old file or record of a set is left in Folder: every set a crash cut was made whole.
void DesignersDay::CheckNoLeftovers(const QString& Folder) {
    const QStringList left = SetLeftovers(Folder);
    EXPECT_TRUE(left.isEmpty()) << Folder.toStdString() << ": " << left.join(' ').toStdString();
}

// A crash inside a pass, after any step of the writing of its copies and its list: a copy whose set
// stood new holds the work the pass copied, and the list names it where the list names that copy
// (the old list, unless the list's own set stood new); any other copy is the one before the pass.
void DesignersDay::CutPass(Totals& Sum) {
    SCOPED_TRACE("crash inside a pass");
    const QString folder = Fx.Main().DeskTopFolder();
    const QString listFile = Fx.Main().DeskTopListFile();
    // Where the list names each copy (its base).
    std::map<QString, QString> bases;
    if (QFile::exists(listFile))
        for (const TDeskTopPair& p : ParseDeskTopList(kdstest::ReadFile(listFile)))
            bases[p.OwnName] = QFileInfo(p.ReopenName).completeBaseName();
    const MCut cut = CutInside(Sum, [this] { Fx.Main().SaveDeskTop(); });
    const auto sets = cut.Sets();
    const bool listNew = std::any_of(sets.begin(), sets.end(), [&](const auto& Set) {
        return WritesBase(Set, folder, QStringLiteral("DeskTop")) && NewAtCut(Set);
    });
    if (!cut.Disk || listNew) {
        Copied(-1);
        ListWritten();
    } else {
        ++Sum.Cut;
        for (Entry& e : OnDisk) {
            Slot& s = Slots[e.Slot];
            const auto base = bases.find(s.Name);
            if (!e.Where.Copy || base == bases.end())
                continue;
            if (std::any_of(sets.begin(), sets.end(), [&](const auto& Set) {
                    return WritesBase(Set, folder, base->second) && NewAtCut(Set);
                }))
                e.Where = {s.Value, s.Generation};
        }
    }
    Crash(Fx, cut.Disk ? &*cut.Disk : nullptr);
    Restarted(Sum);
    CheckNoLeftovers(Fx.Main().DeskTopFolder());
    CheckCutSets(cut);
}

// A pass written while the designer goes on: held before it reads anything it took, while the
// designer edits the project's modules or its drawing, or saves it (the save waits for the pass).
// The copies hold the work as it stood when the pass took it; what changed meanwhile is the next
// pass's.
void DesignersDay::PassBeside(Slot& S, Totals& Sum) {
    SCOPED_TRACE("a pass written while the designer goes on");
    if (Off) {
        Pass(-1);
        return;
    }
    ++Sum.Beside;
    TDeskTopSaver& saver = Fx.Main().DeskTop();
    std::mutex lock;
    std::condition_variable opened;
    bool go = false;
    const auto release = [&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            go = true;
        }
        opened.notify_all();
    };
    saver.SetPassSeam([&] {
        std::unique_lock<std::mutex> hold(lock);
        opened.wait(hold, [&] { return go; });
    });
    struct Unseam {
        TDeskTopSaver& Saver;
        std::function<void()> Release;
        ~Unseam() {
            Release();
            Saver.Wait();
            Saver.SetPassSeam({});
        }
    } unseam{saver, release};
    saver.Save();
    ASSERT_TRUE(saver.Writing());
    Copied(-1);
    TPrjContainer* p = S.Open ? Container(S) : nullptr;
    switch (p ? Draw(3) : 3) {
    case 0:
        Edit(*p, ++FValue);
        S.Value.Module = FValue;
        S.Changed = true;
        break;
    case 1: {
        const int drawing = 1 + (++FValue % 200);
        EditDrawing(*p, drawing);
        S.Value.Drawing = drawing;
        S.Changed = true;
        break;
    }
    case 2:
        if (S.Name == NoName)
            break;
        release();
        ASSERT_TRUE(p->SaveProject(S.Name));
        Saved(S);
        break;
    default:
        break;
    }
}

// A crash inside a save, after any step of the writing of the project's files and of the list: the
// project's own files are the new ones when their set stood new, else the old; the list is the
// new one when its set stood new.
void DesignersDay::CutSave(Slot& S, Totals& Sum) {
    SCOPED_TRACE("crash inside a save");
    const QString folder = Fx.Main().DeskTopFolder();
    const QString base = QFileInfo(S.Name).completeBaseName();
    const QString projectFolder = QFileInfo(S.Name).absolutePath();
    const MCut cut = CutInside(Sum, [&] { EXPECT_TRUE(Container(S)->SaveProject(S.Name)); });
    const auto sets = cut.Sets();
    const auto stoodNew = [&](const QString& Folder, const QString& Base) {
        return std::any_of(sets.begin(), sets.end(),
                           [&](const auto& Set) { return WritesBase(Set, Folder, Base) && NewAtCut(Set); });
    };
    if (cut.Disk)
        ++Sum.Cut;
    if (!cut.Disk || stoodNew(projectFolder, base))
        Saved(S);
    if (!cut.Disk || stoodNew(folder, QStringLiteral("DeskTop")))
        ListWritten();
    Crash(Fx, cut.Disk ? &*cut.Disk : nullptr);
    Restarted(Sum);
    CheckNoLeftovers(Fx.Main().DeskTopFolder());
    CheckCutSets(cut);
    // A project the restart opened from its own files found them whole, and nothing of the cut save
    // stays beside them.
    if (S.Open && !S.Changed) {
        QStringList left = SetLeftovers(projectFolder);
        left = left.filter(QRegularExpression(QStringLiteral("^\\.") + QRegularExpression::escape(base) +
                                                  QStringLiteral("\\."),
                                              QRegularExpression::CaseInsensitiveOption));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

// A normal exit, the question of each changed project answered in the order asked (the newest
// first); a Cancel keeps the station. The model says what closes: every project newer than the one
// cancelled, asked or not; that one and every older one stay open.
void DesignersDay::Exit(Totals& Sum) {
    ++Sum.Exits;
    // The open projects, newest first, as the model knows them; the station's order must agree.
    const std::vector<std::size_t> order(FOrder.rbegin(), FOrder.rend());
    CheckOrder();
    std::vector<int> answers;
    std::map<std::size_t, QString> namedAs;
    std::size_t cancelledAt = order.size();
    for (std::size_t k = 0; k < order.size() && cancelledAt == order.size(); ++k) {
        const Slot& s = Slots[order[k]];
        if (!s.Changed)
            continue;
        const int answer = Draw(6) == 0 ? Cancel : Draw(2) ? Yes : No;
        answers.push_back(answer);
        if (answer == Cancel) {
            cancelledAt = k;
        } else if (answer == Yes && s.Name == NoName) {
            namedAs[order[k]] = Fx.Dir.filePath(QStringLiteral("as%1_740e7.LST").arg(++FRenamed));
            Fx.SaveAsAnswers.push_back(namedAs[order[k]]);
        }
    }
    Fx.Messages.Answers.assign(answers.begin(), answers.end());
    const bool closed = Fx.Main().FormClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fx.Messages.Answers.clear();
    Fx.Messages.Coded.clear();
    Fx.SaveAsAnswers.clear();
    EXPECT_EQ(closed, cancelledAt == order.size());
    std::size_t a = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        Slot& s = Slots[order[k]];
        if (k >= cancelledAt) {
            EXPECT_NE(Container(s), nullptr) << s.Name.toStdString() << " closed at or after the Cancel";
            continue;
        }
        if (s.Changed && answers[a++] == Yes) {
            if (s.Name == NoName) {
                s.Name = ProjectNamesOf(namedAs[order[k]]).HeaderFile;
                NewSlot(NoName);
            }
            Saved(Slots[order[k]]);
        }
        EXPECT_EQ(Container(Slots[order[k]]), nullptr)
            << Slots[order[k]].Name.toStdString() << " stayed open";
        Closed(order[k]);
    }
    if (closed) {
        // A station that never held the folder leaves the list as the other station left it; one
        // that held it leaves nothing to restore.
        if (!Off)
            OnDisk.clear();
        if (OnDisk.empty()) {
            const QStringList left = QDir(Fx.Main().DeskTopFolder()).entryList(QDir::Files);
            EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        }
        Crash(Fx);
        Restarted(Sum);
    } else {
        for (Slot& o : Slots)
            if (o.Open && Container(o)->IsModified() != o.Changed)
                ADD_FAILURE() << o.Name.toStdString() << " changed mark";
        // Each project closed wrote the list; when the first question was cancelled none closed,
        // and the list stands as it was.
        if (cancelledAt > 0)
            ListWritten();
    }
}

// A second station beside the first leaves its folder alone: it restores nothing, copies nothing,
// takes nothing over and removes nothing while the first holds the folder. Now and then it is a
// station in a process of its own that copies a project of its own and exits or is killed.
void DesignersDay::SecondStation() {
    // (While this station's autosave is off, the folder is no one's: a second station takes it.)
    if (Off)
        return;
    const QString folder = Fx.Main().DeskTopFolder();
    const auto before = FolderFiles(folder);
    if (Draw(3) == 0) {
        if (FOther.isEmpty())
            FOther = Fx.MakeProject(QStringLiteral("other_740e7"));
        DeskTopPeer peer(Fx.AppPath(), Fx.Dir.filePath(QStringLiteral("peer.ini")));
        ASSERT_TRUE(peer.Ready());
        EXPECT_EQ(peer.Command(QStringLiteral("off")), QStringLiteral("off"));
        EXPECT_EQ(peer.Command(QStringLiteral("open ") + FOther), QStringLiteral("ok"));
        EXPECT_EQ(peer.Command(QStringLiteral("edit %1 %2").arg(FOther).arg(++FValue)), QStringLiteral("ok"));
        EXPECT_EQ(peer.Command(QStringLiteral("pass")), QStringLiteral("ok"));
        if (Draw(2))
            peer.Kill();
        else
            EXPECT_TRUE(peer.Exit());
    } else {
        NoDeskTopHost host;
        TDeskTopSaver second(host);
        second.SetFolder(folder);
        EXPECT_FALSE(second.Lock());
        second.Restore();
        second.Save();
        EXPECT_TRUE(second.Off());
        second.Clear();
    }
    EXPECT_EQ(FolderFiles(folder), before);
}

// A second station takes the folder and goes: this station crashes; a station in a process of its
// own starts on the folder, brings back what the crash left and copies a project of its own; this
// station starts again beside it, its autosave off; the other is killed and leaves its lock, naming a
// process that has gone, and its list. This station's next pass takes the folder over.
void DesignersDay::TakeOver(Totals& Sum) {
    if (Off)
        return;
    // (A project never named that a crash brings back is one of each station's: the model keeps
    // one such project, so the new project is closed first.)
    Slot& unnamed = Slots[std::size_t(
        std::find_if(Slots.begin(), Slots.end(), [](const Slot& S) { return S.Name == NoName; }) -
        Slots.begin())];
    if (unnamed.Open) {
        CloseProject(Fx, Container(unnamed), No);
        Closed(std::size_t(&unnamed - Slots.data()));
        ListWritten();
    }
    if (std::any_of(OnDisk.begin(), OnDisk.end(),
                    [this](const Entry& E) { return Slots[E.Slot].Name == NoName; }))
        return;
    ++Sum.TakenOver;
    const QString listFile = Fx.Main().DeskTopListFile();
    Slot& other = NewSlot(Fx.MakeProject(QStringLiteral("p%1_740e7").arg(Sum.TakenOver)));
    other.Saved = other.Value = {SavedValue(other.Name), SavedDrawing(other.Name)};
    OwnFiles(other);
    Stop(Fx);
    {
        DeskTopPeer peer(Fx.AppPath(), Fx.Dir.filePath(QStringLiteral("peer.ini")));
        // (Not an assertion: this station starts again whatever the other did.)
        EXPECT_TRUE(peer.Ready());
        EXPECT_EQ(peer.Command(QStringLiteral("off")), QStringLiteral("on"));
        EXPECT_EQ(peer.Command(QStringLiteral("show")), QStringLiteral("ok"));
        // What the other station holds now: the crashed station's projects as it brought them back,
        // then its own project, copied.
        std::vector<Entry> held;
        for (const Entry& e : OnDisk) {
            const bool fromCopy = e.Where.Copy && e.Where.Generation == Slots[e.Slot].Generation;
            held.push_back({e.Slot, {fromCopy ? e.Where.Copy : std::nullopt, e.Where.Generation}});
        }
        EXPECT_EQ(peer.Command(QStringLiteral("open ") + other.Name), QStringLiteral("ok"));
        EXPECT_EQ(peer.Command(QStringLiteral("edit %1 %2").arg(other.Name).arg(++FValue)),
                  QStringLiteral("ok"));
        EXPECT_EQ(peer.Command(QStringLiteral("pass")), QStringLiteral("ok"));
        held.push_back(
            {std::size_t(&other - Slots.data()), {Work{FValue, other.Saved.Drawing}, other.Generation}});
        OnDisk = held;
        CheckList(listFile);
        Fx.Station = RestartStation(Fx);
        Fx.Main().show();
        EXPECT_TRUE(Fx.Main().DeskTop().Off());
        peer.Kill();
    }
    for (Slot& s : Slots) {
        s.Open = false;
        s.Changed = false;
        s.Copied.reset();
    }
    FOrder.clear();
    Off = true;
    CheckOrder();
    // Started beside the other, this station names what that station's list holds.
    const auto* m = Shown(Fx, deskmsg::HeldBeside);
    ASSERT_NE(m, nullptr);
    for (const Entry& e : OnDisk)
        EXPECT_TRUE(m->Args.contains(Slots[e.Slot].Name)) << m->Args.toStdString();
    Fx.Messages.Coded.clear();
    CheckOwnFiles();
}

// The list on the disk names what the model says, in its order.
void DesignersDay::CheckList(const QString& ListFile) {
    const QByteArray bytes = QFile::exists(ListFile) ? kdstest::ReadFile(ListFile) : QByteArray();
    std::vector<std::pair<std::string, bool>> disk, model;
    for (const TDeskTopPair& p : ParseDeskTopList(bytes))
        disk.emplace_back(p.OwnName.toStdString(), p.ReopenName != p.OwnName);
    for (const Entry& e : OnDisk)
        model.emplace_back(Slots[e.Slot].Name.toStdString(), e.Where.Copy.has_value());
    // (The status bar says why a pass could not copy or list.)
    EXPECT_EQ(disk, model) << bytes.toStdString()
                           << (Fx.Station ? "\nnote: " + Fx.Main().DeskTop().NoteText().toStdString() : "");
}

void DesignersDay::Run(int Steps, Totals& Sum) {
    TApplication::Services().ModalRunner = [](MModalForm& F) {
        if (auto* n = dynamic_cast<TOFormNewProj*>(&F))
            n->MBtnOK->click();
    };
    Slots.reserve(std::size_t(Steps) + 8);
    const int count = 2 + Draw(2);
    for (int i = 0; i < count; ++i) {
        Slot& s = NewSlot(Fx.MakeProject(QStringLiteral("m%1_740e7").arg(i)));
        s.Saved = s.Value = {SavedValue(s.Name), SavedDrawing(s.Name)};
        OwnFiles(s);
    }
    NewSlot(NoName);
    ReadOnlySteps readOnly;
    for (int step = 0; step < Steps && !testing::Test::HasFatalFailure(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        FStep = step;
        ++Sum.Steps;
        Slot& s = Slots[std::size_t(Draw(int(Slots.size())))];
        const int slotIndex = int(&s - Slots.data());
        const int action = Draw(100);
        // KDS_DESKTOP_TRACE=1 prints each step, to follow a seed that failed.
        if (qEnvironmentVariableIsSet("KDS_DESKTOP_TRACE"))
            std::printf("step %d: action %d on %s (%s, %s)\n", step, action, qPrintable(s.Name),
                        s.Open ? "open" : "closed", s.Changed ? "changed" : "as saved");
        bool listWritten = true;
        if (!s.Open && action < 60) {
            if (s.Name == NoName) {
                auto* p = static_cast<TPrjContainer*>(Fx.Main().FileNewProjectClick());
                ASSERT_NE(p, nullptr);
                Opened(s, *p);
            } else {
                TPrjContainer* p = Fx.Open(s.Name);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(WorkOf(*p), s.Saved) << s.Name.toStdString();
                Opened(s, *p);
            }
        } else if (!s.Open) {
            // A pass with nothing of this project.
            Pass(-1);
        } else if (action < 18) {
            Edit(*Container(s), ++FValue);
            s.Value.Module = FValue;
            s.Changed = true;
            listWritten = false;
        } else if (action < 26) {
            const int drawing = 1 + (++FValue % 200);
            EditDrawing(*Container(s), drawing);
            s.Value.Drawing = drawing;
            s.Changed = true;
            listWritten = false;
        } else if (action < 30) {
            // Back to what an earlier copy holds.
            if (s.CopiedBefore.empty())
                continue;
            s.Value = s.CopiedBefore[std::size_t(Draw(int(s.CopiedBefore.size())))];
            SetWork(*Container(s), s.Value);
            s.Changed = true;
            listWritten = false;
        } else if (action < 42) {
            Pass(-1);
        } else if (action < 46) {
            // A pass that cannot copy this project; the row is put right afterwards and the work
            // goes on. (A project whose work is what a copy of its files already holds counts as
            // copied even where no file can be written: its copy needs no byte.)
            TPrjContainer* p = Container(s);
            Spoil(*p, true);
            s.Changed = true;
            Pass(slotIndex);
            Spoil(*p, false);
            Edit(*p, ++FValue);
            s.Value.Module = FValue;
        } else if (action < 50) {
            // A save while the desktop folder takes no file: the project's own files are written,
            // the list cannot be, and names what it named before. (A pass there is left to the
            // roads of their own: a copy whose files already hold its bytes needs no write, so what
            // such a pass copies depends on the bytes of earlier copies.)
            if (s.Name == NoName || Draw(2) == 0)
                continue;
            ++Sum.ReadOnly;
            Fx.Main().DeskTop().SetSteps(&readOnly);
            ASSERT_TRUE(Container(s)->SaveProject(s.Name));
            Saved(s);
            Fx.Main().DeskTop().SetSteps(nullptr);
            listWritten = false;
        } else if (action < 58) {
            if (s.Name == NoName)
                continue;
            ASSERT_TRUE(Container(s)->SaveProject(s.Name));
            Saved(s);
        } else if (action < 61) {
            // A save that fails (a row the machine file cannot hold): nothing is saved.
            TPrjContainer* p = Container(s);
            Spoil(*p, true);
            Fx.SaveAsAnswers = {Fx.Dir.filePath(QStringLiteral("failed_740e7.LST"))};
            EXPECT_ANY_THROW(s.Name == NoName ? p->SaveProjectAs() : p->SaveProject(s.Name));
            Fx.SaveAsAnswers.clear();
            Spoil(*p, false);
            Edit(*p, ++FValue);
            s.Value.Module = FValue;
            s.Changed = true;
            listWritten = false;
        } else if (action < 66) {
            // Save As under a new name (the old files stay as they were saved), or cancelled.
            TPrjContainer* p = Container(s);
            if (Draw(4) == 0) {
                Fx.SaveAsAnswers = {QString()};
                EXPECT_FALSE(p->SaveProjectAs());
                Fx.SaveAsAnswers.clear();
                listWritten = false;
            } else {
                Fx.SaveAsAnswers = {Fx.Dir.filePath(QStringLiteral("as%1_740e7.LST").arg(++FRenamed))};
                ASSERT_TRUE(p->SaveProjectAs());
                if (s.Name == NoName)
                    NewSlot(NoName);
                else
                    LeftUnder(std::size_t(slotIndex));
                Slot& renamed = Slots[std::size_t(slotIndex)];
                renamed.Name = p->GetProjectName();
                renamed.Generation = 0;
                Saved(renamed);
            }
        } else if (action < 75) {
            const int answer = Draw(5) == 0 ? Cancel : Draw(2) ? Yes : No;
            const bool asked = s.Changed;
            if (asked && answer == Yes && s.Name == NoName)
                Fx.SaveAsAnswers = {Fx.Dir.filePath(QStringLiteral("as%1_740e7.LST").arg(++FRenamed))};
            TPrjContainer* p = Container(s);
            CloseProject(Fx, p, answer);
            Fx.SaveAsAnswers.clear();
            if (asked && answer == Cancel) {
                EXPECT_NE(Container(s), nullptr);
                listWritten = false;
            } else {
                if (asked && answer == Yes) {
                    if (s.Name == NoName) {
                        s.Name = ProjectNamesOf(Fx.Dir.filePath(QStringLiteral("as%1_740e7").arg(FRenamed)))
                                     .HeaderFile;
                        NewSlot(NoName);
                    }
                    Saved(Slots[std::size_t(slotIndex)]);
                }
                Closed(std::size_t(slotIndex));
            }
        } else if (action < 84) {
            ++Sum.Crashes;
            // A crash between two steps, or inside the writing of a pass's sets or of a save's.
            const int kind = Draw(4);
            const bool changed =
                std::any_of(Slots.begin(), Slots.end(), [](const Slot& O) { return O.Open && O.Changed; });
            if (kind == 2 && changed && !Off) {
                CutPass(Sum);
            } else if (kind == 3 && s.Open && s.Name != NoName && !Off) {
                CutSave(s, Sum);
            } else {
                Crash(Fx);
                Restarted(Sum);
            }
        } else if (action < 88) {
            Exit(Sum);
            listWritten = false;
        } else if (action < 92) {
            SecondStation();
            listWritten = false;
        } else if (action < 93) {
            TakeOver(Sum);
            listWritten = false;
        } else if (action < 96) {
            Pass(-1);
        } else {
            PassBeside(s, Sum);
        }
        if (listWritten)
            ListWritten();
        CheckList(Fx.Main().DeskTopListFile());
    }
    Fx.Messages.Answers.assign(16, No);
    Fx.Main().FormClose();
    TApplication::Services().ModalRunner = nullptr;
}

// The seeds of a soak: KDS_DESKTOP_SEEDS=FIRST-LAST or one seed; empty when not set.
std::vector<unsigned> SoakSeeds() {
    const QByteArray env = qgetenv("KDS_DESKTOP_SEEDS");
    if (env.isEmpty())
        return {};
    const QList<QByteArray> range = env.split('-');
    const unsigned first = range.value(0).toUInt();
    const unsigned last = range.size() > 1 ? range.value(1).toUInt() : first;
    std::vector<unsigned> seeds;
    for (unsigned s = first; s <= last && s >= first; ++s)
        seeds.push_back(s);
    return seeds;
}

int StepsOfASeed() {
    const int steps = qEnvironmentVariableIntValue("KDS_DESKTOP_STEPS");
    return steps > 0 ? steps : 250;
}

void RunSeed(unsigned Seed) {
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    Totals sum;
    DesignersDay day(Seed);
    try {
        day.Run(StepsOfASeed(), sum);
    } catch (const MException& e) {
        ADD_FAILURE() << "step " << day.Step() << ": message " << e.Code << " " << e.SubCode << " ("
                      << e.Args.toStdString() << ")";
    }
    std::printf(
        "desktop model: seed %u, %d steps, %d crashes (%d inside a set, %d past the 24th step of a writing "
        "of up to %d), %d exits, %d copies kept, %d read-only, %d taken over, %d passes beside the work\n",
        Seed, sum.Steps, sum.Crashes, sum.Cut, sum.Late, sum.Longest, sum.Exits, sum.Stale, sum.ReadOnly,
        sum.TakenOver, sum.Beside);
}

class DeskTopModel : public testing::TestWithParam<unsigned> {};
class DeskTopSoak : public testing::TestWithParam<unsigned> {};

} // namespace

// Fixed seeds: 53 and 5301 from the start, the seeds that once lost a drawing or a change back to a
// copied state (3, 7, 18, 20, 23), others, the seeds a soak once failed on (524, 1066, 1532, 1601,
// 34, 56, 111, 194), and three a soak failed on once late in a long process on a loaded machine, which
// held when run again (306: a pass that listed no copy of a changed project; 413, 422: a save refused
// with 3603).
TEST_P(DeskTopModel, ADesignersDayLosesNoWork) {
    RunSeed(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeskTopModel,
                         testing::Values(53u, 5301u, 3u, 7u, 18u, 20u, 23u, 1u, 2u, 11u, 29u, 42u, 64u, 99u,
                                         137u, 2026u, 524u, 1066u, 1532u, 1601u, 34u, 56u, 111u, 194u, 306u,
                                         413u, 422u));

// The soak: a test case for each seed of KDS_DESKTOP_SEEDS, none when it is not set.
TEST_P(DeskTopSoak, ADesignersDayLosesNoWork) {
    RunSeed(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Soak, DeskTopSoak, testing::ValuesIn(SoakSeeds()));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DeskTopSoak);
