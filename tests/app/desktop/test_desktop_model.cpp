// A designer's day drawn at random, checked against a plain model of what the designer did: after
// every crash the next station brings back each project the list on the disk names, as of the later
// of its last copied pass and its last save; at every step the list names a copy exactly where the
// model says; a normal exit leaves none of the station's copies and nothing to restore.
//
// The day: open, New Project (never named), edits of the modules or of the drawing alone, edits back
// to a state an earlier copy holds, passes, a pass whose copy of one project fails, a save while the
// desktop folder takes no file, saves and Save As (some failing or cancelled), Close
// answered Yes, No or Cancel, a crash that leaves its lock files behind as a real one does, a normal
// exit (cancelled or not), and a second station beside the first.
//
// ./test runs a few fixed seeds, one test case each. KDS_DESKTOP_SEEDS=FIRST-LAST (or one seed) adds a
// test case Soak/DeskTopSoak.* for each seed of the range (run them with --gtest_filter='Soak/*');
// KDS_DESKTOP_STEPS sets the steps of each seed.

#include "tests/app/desktop/DeskTopPeer.h"
#include "tests/app/desktop/DeskTopSupport.h"

#include "app/project/UNewProj.h"
#include "ui/button_m.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

using namespace desktoptest;

namespace {

// A project's work: the value of its modules and of its drawing.
struct Work {
    int Module = 0;
    int Drawing = 0;
    friend bool operator==(const Work&, const Work&) = default;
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
    int Steps = 0, Crashes = 0, Exits = 0, Stale = 0, ReadOnly = 0, Seconds = 0;
};

class DesignersDay {
public:
    explicit DesignersDay(unsigned Seed) : FRandom(Seed) {}

    void Run(int Steps, Totals& Sum);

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
    // The list as the station means it now: a copy for each project changed since its last save
    // that a pass copied since, its own files for every other open project but one never named.
    std::map<QString, Listed> Intended() const {
        std::map<QString, Listed> list;
        for (const Slot& s : Slots) {
            if (!s.Open)
                continue;
            if (s.Changed && s.Copied)
                list[s.Name] = {s.Copied, s.Generation};
            else if (s.Name != NoName)
                list[s.Name] = {std::nullopt, s.Generation};
        }
        return list;
    }
    void Saved(Slot& S) {
        S.Saved = S.Value;
        S.Changed = false;
        S.Copied.reset();
        ++S.Generation;
    }
    void Pass(int Failing) {
        Fx.Main().SaveDeskTop();
        for (int i = 0; i < int(Slots.size()); ++i) {
            Slot& s = Slots[std::size_t(i)];
            if (s.Open && i != Failing && s.Changed) {
                s.Copied = s.Value;
                s.CopiedBefore.push_back(s.Value);
            }
        }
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
    // The list is written: it names the listed projects in the order they are open.
    void ListWritten() {
        OnDisk = Intended();
        FDiskOrder.clear();
        for (std::size_t i : FOrder)
            if (OnDisk.contains(Slots[i].Name))
                FDiskOrder.push_back(i);
    }
    void Opened(Slot& S, TPrjContainer& P) {
        FOrder.push_back(std::size_t(&S - Slots.data()));
        S.Open = true;
        S.Value = S.Saved = WorkOf(P);
        S.Changed = false;
        S.Copied.reset();
    }
    void Restarted(Totals& Sum);
    void Exit(Totals& Sum);
    void SecondStation();
    void CheckList();

    std::mt19937 FRandom;
    ProjectFixture Fx;
    std::vector<Slot> Slots;
    // What the list on the disk names, by own name, and in which order.
    std::map<QString, Listed> OnDisk;
    std::vector<std::size_t> FDiskOrder;
    // The open projects in the order the station opened them.
    std::vector<std::size_t> FOrder;
    int FValue = 100, FRenamed = 0;
    // The project the second station works on.
    QString FOther;
};

// What the next station finds: each project the list on the disk names, as of its latest work; a
// copy older than its project's last save is kept and named, its own files open.
void DesignersDay::Restarted(Totals& Sum) {
    SCOPED_TRACE("restart");
    std::vector<QString> stale;
    for (Slot& s : Slots) {
        const auto listed = OnDisk.find(s.Name);
        s.Open = listed != OnDisk.end();
        if (!s.Open) {
            s.Changed = false;
            s.Copied.reset();
            continue;
        }
        const Listed& l = listed->second;
        if (l.Copy && l.Generation != s.Generation)
            stale.push_back(s.Name);
        const bool fromCopy = l.Copy && l.Generation == s.Generation;
        s.Value = fromCopy ? *l.Copy : s.Saved;
        s.Changed = fromCopy;
        s.Copied = fromCopy ? l.Copy : std::nullopt;
        TPrjContainer* p = Container(s);
        ASSERT_NE(p, nullptr) << s.Name.toStdString() << " is missing";
        EXPECT_EQ(WorkOf(*p), s.Value) << s.Name.toStdString();
        // Only work that came from a copy is unsaved: a project reopened from its own files is as
        // saved.
        EXPECT_EQ(p->IsModified(), fromCopy) << s.Name.toStdString();
    }
    // The next station opens them in the order of the list.
    FOrder = FDiskOrder;
    CheckOrder();
    Sum.Stale += int(stale.size());
    if (stale.empty()) {
        EXPECT_TRUE(Fx.Messages.Coded.empty());
    } else {
        const auto* m = Shown(Fx, deskmsg::NotReopened);
        ASSERT_NE(m, nullptr);
        for (const QString& name : stale)
            EXPECT_TRUE(m->Args.contains(name)) << m->Args.toStdString();
    }
    Fx.Messages.Coded.clear();
    ListWritten();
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
        const QStringList left = QDir(Fx.Main().DeskTopFolder()).entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        OnDisk.clear();
        FDiskOrder.clear();
        FOrder.clear();
        Crash(Fx);
        EXPECT_TRUE(Fx.Main().Projects().empty());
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

// The list on the disk names what the model says.
void DesignersDay::CheckList() {
    const QString listFile = Fx.Main().DeskTopListFile();
    const QByteArray bytes = QFile::exists(listFile) ? kdstest::ReadFile(listFile) : QByteArray();
    const auto pairs = ParseDeskTopList(bytes);
    for (const auto& [name, listed] : OnDisk) {
        const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                       [&name](const TDeskTopPair& P) { return P.OwnName == name; });
        if (pair == pairs.end()) {
            ADD_FAILURE() << name.toStdString() << " is not listed: " << bytes.toStdString();
            continue;
        }
        EXPECT_EQ(pair->ReopenName != pair->OwnName, listed.Copy.has_value())
            << name.toStdString() << ": " << bytes.toStdString();
    }
    EXPECT_EQ(pairs.size(), OnDisk.size()) << bytes.toStdString();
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
    }
    NewSlot(NoName);
    ReadOnlySteps readOnly;
    for (int step = 0; step < Steps && !testing::Test::HasFatalFailure(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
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
            Crash(Fx);
            Restarted(Sum);
        } else if (action < 88) {
            Exit(Sum);
            listWritten = false;
        } else if (action < 92) {
            SecondStation();
            listWritten = false;
        } else {
            Pass(-1);
        }
        if (listWritten)
            ListWritten();
        CheckList();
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
    day.Run(StepsOfASeed(), sum);
    std::printf("desktop model: seed %u, %d steps, %d crashes, %d exits, %d stale copies, %d read-only\n",
                Seed, sum.Steps, sum.Crashes, sum.Exits, sum.Stale, sum.ReadOnly);
}

class DeskTopModel : public testing::TestWithParam<unsigned> {};
class DeskTopSoak : public testing::TestWithParam<unsigned> {};

} // namespace

// Fixed seeds: 53 and 5301 from the start, the seeds that once lost a drawing or a change back to a
// copied state (3, 7, 18, 20, 23), others, and the seeds a soak once failed on (524, 1066, 1532, 1601,
// 34, 56, 111, 194).
TEST_P(DeskTopModel, ADesignersDayLosesNoWork) {
    RunSeed(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeskTopModel,
                         testing::Values(53u, 5301u, 3u, 7u, 18u, 20u, 23u, 1u, 2u, 11u, 29u, 42u, 64u, 99u,
                                         137u, 2026u, 524u, 1066u, 1532u, 1601u, 34u, 56u, 111u, 194u));

// The soak: a test case for each seed of KDS_DESKTOP_SEEDS, none when it is not set.
TEST_P(DeskTopSoak, ADesignersDayLosesNoWork) {
    RunSeed(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Soak, DeskTopSoak, testing::ValuesIn(SoakSeeds()));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DeskTopSoak);
