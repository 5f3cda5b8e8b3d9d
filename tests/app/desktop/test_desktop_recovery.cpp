// Desktop recovery over real project containers: after a crash (the station dropped without its
// exit) the next station brings back each project as of its latest work, the later of its last
// copied pass and its last save. Two roads that once brought back older work, or none, and a seeded
// model of a designer's day checked at every restart.

#include "tests/app/ProjectSupport.h"

#include "app/desktop/UDeskTopList.h"
#include "platform/PlainFile.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

using namespace prjtest;

namespace {

constexpr int Yes = mbYes, No = mbNo, Cancel = mbCancel;

// A change a designer makes: the value stands for the project's work.
void Edit(TPrjContainer& P, int Value) {
    P.Program().Machine.HeaderWord = Value;
    P.Program().Z.Modified = true;
    P.Program().Z.NeedsAutosave = true;
}

// A row the machine file cannot hold (its copy is refused) or, with Spoilt false, a good one again.
void Spoil(TPrjContainer& P, bool Spoilt) {
    P.Program().C.GetC(1).RackCorrection2[3].HV = Spoilt ? 200 : 0;
    P.Program().C.Modified = true;
    P.Program().C.NeedsAutosave = true;
}

TPrjContainer* ProjectNamed(TFormMain& Main, const QString& Name) {
    for (MBusProject* p : Main.Projects())
        if (p->GetProjectName() == Name)
            return static_cast<TPrjContainer*>(p);
    return nullptr;
}

// The value of the project saved under Name (its machine file beside it).
int SavedValue(const QString& Name) {
    return OpenProjectFiles(Name)->Lists->Machine.HeaderWord;
}

// Drops the station without its exit and starts the next one on the same folder.
void Crash(ProjectFixture& Fx) {
    Fx.Messages.Coded.clear();
    Fx.Station.reset();
    Fx.Station = RestartStation(Fx);
    Fx.Main().show();
}

void CloseProject(ProjectFixture& Fx, TPrjContainer* P, int Answer) {
    Fx.Messages.Answers = {Answer};
    Fx.Frame(P)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fx.Messages.Answers.clear();
}

} // namespace

// Edited to 5, copied by a pass, edited to 7 and saved: whether or not a pass follows the save, a
// crash brings back the saved 7, never the older copy, and answering Yes at the close keeps 7.
TEST(DeskTopRecovery, ACrashAfterASaveBringsBackTheSavedWorkNotTheOlderCopy) {
    for (const bool passAfterSave : {false, true}) {
        SCOPED_TRACE(passAfterSave);
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
        TPrjContainer* p = fx.Open(name);
        Edit(*p, 5);
        fx.Main().SaveDeskTop();
        Edit(*p, 7);
        ASSERT_TRUE(p->SaveProject(p->GetProjectName()));
        if (passAfterSave)
            fx.Main().SaveDeskTop();
        EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile())),
                  (std::vector<TDeskTopPair>{{name, name}}));
        Crash(fx);
        TPrjContainer* back = ProjectNamed(fx.Main(), name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Program().Machine.HeaderWord, 7);
        CloseProject(fx, back, Yes);
        EXPECT_EQ(SavedValue(name), 7);
    }
}

// Edited to 5, copied by a pass, edited to 7 and saved, and the list not written after the save (the
// desktop folder took no new file, or the station crashed between the project's files and the list):
// the list still names the copy of 5. The restart opens the saved 7, unchanged, and keeps the copy of
// 5 in the kept folder, named in the recovery message; a normal exit leaves it there.
TEST(DeskTopRecovery, ACopyOlderThanItsProjectsSaveIsKeptAndTheSavedWorkOpens) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("road_740e7"));
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    const QString list = fx.Main().DeskTopListFile();
    const QByteArray listOfTheCopy = kdstest::ReadFile(list);
    ASSERT_NE(ParseDeskTopList(listOfTheCopy), (std::vector<TDeskTopPair>{{name, name}}));
    // The save comes later than the pass, as a designer's does.
    QThread::msleep(20);
    Edit(*p, 7);
    ASSERT_TRUE(p->SaveProject(p->GetProjectName()));
    kdstest::WriteFile(list, listOfTheCopy);
    const QString desktop = fx.Main().DeskTopFolder();
    Crash(fx);
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 7);
    EXPECT_FALSE(back->IsModified());
    ASSERT_EQ(fx.Messages.Coded.size(), 1u);
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, deskmsg::NotReopened);
    EXPECT_TRUE(fx.Messages.Coded[0].Args.startsWith(name + QStringLiteral(" (Kept/road_740e7.LST): ")))
        << fx.Messages.Coded[0].Args.toStdString();
    EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(list)), (std::vector<TDeskTopPair>{{name, name}}));
    fx.Messages.Coded.clear();
    EXPECT_TRUE(fx.Main().FormClose());
    EXPECT_TRUE(fx.Messages.Coded.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SavedValue(name), 7);
    EXPECT_EQ(SavedValue(desktop + QStringLiteral("/Kept/road_740e7.LST")), 5);
}

// After a restart the first pass cannot copy one restored project (a row its machine file cannot
// hold) while it copies the other: the list keeps the first one's copy, so a second crash brings
// both back, and the first one as of its copy.
TEST(DeskTopRecovery, ARestoredProjectWhoseFirstCopyFailsSurvivesASecondCrash) {
    ProjectFixture fx;
    const QString first = fx.MakeProject(QStringLiteral("first_740e7"));
    const QString second = fx.MakeProject(QStringLiteral("second_740e7"));
    Edit(*fx.Open(first), 11);
    Edit(*fx.Open(second), 21);
    fx.Main().SaveDeskTop();
    Crash(fx);
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    TPrjContainer* a = ProjectNamed(fx.Main(), first);
    ASSERT_NE(a, nullptr);
    Spoil(*a, true);
    EXPECT_THROW(a->SaveDeskTopCopy(fx.Dir.filePath(QStringLiteral("probe"))), std::exception);
    Edit(*ProjectNamed(fx.Main(), second), 22);
    fx.Main().SaveDeskTop();
    Crash(fx);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    ASSERT_NE(ProjectNamed(fx.Main(), first), nullptr);
    EXPECT_EQ(ProjectNamed(fx.Main(), first)->Program().Machine.HeaderWord, 11);
    EXPECT_EQ(ProjectNamed(fx.Main(), second)->Program().Machine.HeaderWord, 22);
    // A normal exit answering No discards both, as the designer asked.
    fx.Messages.Answers = {No, No};
    EXPECT_TRUE(fx.Main().FormClose());
}

// Restored projects take new window numbers: the first one's new number is the number of the
// other's old copy, which still holds the only work of the other, whose copy fails. The pass writes
// the first one's copy elsewhere, and a second crash brings each back with its own work.
TEST(DeskTopRecovery, ACopyIsNeverWrittenOverAnotherRestoredProjectsCopy) {
    ProjectFixture fx;
    const QString a = fx.MakeProject(QStringLiteral("aa_740e7"));
    const QString b = fx.MakeProject(QStringLiteral("bb_740e7"));
    TPrjContainer* first = fx.Open(a);
    fx.Open(b);
    CloseProject(fx, first, No);
    Edit(*ProjectNamed(fx.Main(), b), 2);
    Edit(*fx.Open(a), 3);
    const int bCopy = ProjectNamed(fx.Main(), b)->WindowNumber;
    fx.Main().SaveDeskTop();
    ASSERT_TRUE(QFile::exists(fx.Main().DeskTopFolder() + QStringLiteral("/DT%1.LST").arg(bCopy)));
    Crash(fx);
    ASSERT_EQ(ProjectNamed(fx.Main(), a)->WindowNumber, bCopy);
    Spoil(*ProjectNamed(fx.Main(), b), true);
    Edit(*ProjectNamed(fx.Main(), a), 4);
    fx.Main().SaveDeskTop();
    Crash(fx);
    ASSERT_EQ(fx.Main().Projects().size(), 2u);
    EXPECT_EQ(ProjectNamed(fx.Main(), b)->Program().Machine.HeaderWord, 2);
    EXPECT_EQ(ProjectNamed(fx.Main(), a)->Program().Machine.HeaderWord, 4);
}

// A designer's day drawn at random over two or three projects: open, edit, a pass, a pass whose
// copy of one project fails, save, Save As, close, a crash with the next station, a normal exit
// (cancelled or not) with the next station, a second station beside the first. A plain model of
// what the designer did says, after every crash, what comes back: every project open at the crash,
// none missing and no other, each as of the later of its last copied pass and its last save; at
// every step the list names a copy exactly for the projects changed since their last save that a
// pass copied since; a normal exit leaves the folder without copies and restores nothing after.
TEST(DeskTopRecovery, ASeededModelOfADesignersDayLosesNoWork) {
    struct Slot {
        QString Name;              // the project's own name (its project data file)
        bool Open = false;         // open in the station
        int Value = 0;             // its work now
        int Saved = 0;             // its work in its own files
        bool Changed = false;      // changed since its last save (a project restored from its copy too)
        std::optional<int> Copied; // its work in its newest copy taken since its last save
    };
    std::vector<unsigned> seeds = {53, 5301};
    if (const QByteArray env = qgetenv("KDS_DESKTOP_SEED"); !env.isEmpty())
        seeds = {unsigned(env.toULong())};
    const int steps = 250;
    for (const unsigned seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::printf("desktop model: seed %u, %d steps\n", seed, steps);
        std::fflush(stdout);
        std::mt19937 random(seed);
        const auto draw = [&random](int N) {
            return int(std::uniform_int_distribution<int>(0, N - 1)(random));
        };
        ProjectFixture fx;
        const int count = 2 + draw(2);
        std::vector<Slot> model(std::size_t(count), Slot{});
        for (int i = 0; i < count; ++i) {
            Slot& s = model[std::size_t(i)];
            s.Name = fx.MakeProject(QStringLiteral("m%1_740e7").arg(i));
            s.Saved = s.Value = SavedValue(s.Name);
        }
        int value = 100, renamed = 0, crashes = 0, exits = 0;
        const auto container = [&fx](const Slot& S) { return ProjectNamed(fx.Main(), S.Name); };
        const auto saved = [](Slot& S) {
            S.Saved = S.Value;
            S.Changed = false;
            S.Copied.reset();
        };
        const auto pass = [&](int Failing) {
            for (int i = 0; i < count; ++i) {
                Slot& s = model[std::size_t(i)];
                if (s.Open && i != Failing && s.Changed)
                    s.Copied = s.Value;
            }
        };
        // What the next station finds: each project open at the crash as of its latest work.
        const auto restarted = [&](const char* Why) {
            SCOPED_TRACE(Why);
            std::size_t open = 0;
            for (Slot& s : model) {
                if (!s.Open)
                    continue;
                ++open;
                TPrjContainer* p = container(s);
                ASSERT_NE(p, nullptr) << s.Name.toStdString() << " is missing";
                EXPECT_EQ(p->Program().Machine.HeaderWord, s.Copied.value_or(s.Saved))
                    << s.Name.toStdString();
                // Only work that came from a copy is unsaved: a project reopened from its own files
                // is as saved.
                EXPECT_EQ(p->IsModified(), s.Copied.has_value()) << s.Name.toStdString();
                s.Value = s.Copied.value_or(s.Saved);
                s.Changed = s.Copied.has_value();
            }
            EXPECT_EQ(fx.Main().Projects().size(), open);
            EXPECT_TRUE(fx.Messages.Coded.empty());
            fx.Messages.Coded.clear();
        };
        for (int step = 0; step < steps && !testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            Slot& s = model[std::size_t(draw(count))];
            const int slotIndex = int(&s - model.data());
            const int action = draw(100);
            if (!s.Open && action < 70) {
                // Open.
                ASSERT_NE(fx.Open(s.Name), nullptr);
                s.Open = true;
                s.Value = s.Saved;
                s.Changed = false;
                s.Copied.reset();
            } else if (!s.Open) {
                // A pass with nothing of this project.
                fx.Main().SaveDeskTop();
                pass(-1);
            } else if (action < 32) {
                Edit(*container(s), ++value);
                s.Value = value;
                s.Changed = true;
            } else if (action < 48) {
                fx.Main().SaveDeskTop();
                pass(-1);
            } else if (action < 55) {
                // A pass that cannot copy this project; the row is put right afterwards.
                TPrjContainer* p = container(s);
                Spoil(*p, true);
                s.Changed = true;
                fx.Main().SaveDeskTop();
                pass(slotIndex);
                Spoil(*p, false);
            } else if (action < 65) {
                ASSERT_TRUE(container(s)->SaveProject(s.Name));
                saved(s);
            } else if (action < 70) {
                // Save As under a new name; the old files stay as they were saved.
                TPrjContainer* p = container(s);
                fx.SaveAsAnswers = {fx.Dir.filePath(QStringLiteral("as%1_740e7.LST").arg(++renamed))};
                ASSERT_TRUE(p->SaveProjectAs());
                s.Name = p->GetProjectName();
                saved(s);
            } else if (action < 78) {
                const int answer = draw(2) ? Yes : No;
                CloseProject(fx, container(s), answer);
                if (s.Changed && answer == Yes)
                    saved(s);
                s.Open = false;
            } else if (action < 85) {
                ++crashes;
                Crash(fx);
                restarted("crash");
            } else if (action < 89) {
                ++exits;
                // A normal exit, the question of each changed project answered in the order asked
                // (the newest first); a Cancel keeps the station and the rest of the projects.
                std::vector<Slot*> asked;
                const auto open = fx.Main().Projects();
                for (auto p = open.rbegin(); p != open.rend(); ++p)
                    for (Slot& o : model)
                        if (o.Open && o.Name == (*p)->GetProjectName() && o.Changed)
                            asked.push_back(&o);
                std::vector<int> answers;
                for (std::size_t i = 0; i < asked.size(); ++i)
                    answers.push_back(draw(6) == 0 ? Cancel : draw(2) ? Yes : No);
                fx.Messages.Answers.assign(answers.begin(), answers.end());
                const bool closed = fx.Main().FormClose();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                fx.Messages.Answers.clear();
                fx.Messages.Coded.clear();
                const auto cancelled = std::find(answers.begin(), answers.end(), Cancel);
                EXPECT_EQ(closed, cancelled == answers.end());
                // Every project asked before the Cancel and every unchanged one newer than it closed.
                for (std::size_t i = 0; i < asked.size() && answers[i] != Cancel; ++i)
                    if (answers[i] == Yes)
                        saved(*asked[i]);
                for (Slot& o : model)
                    o.Open = o.Open && container(o) != nullptr;
                if (closed) {
                    for (const Slot& o : model)
                        EXPECT_FALSE(o.Open);
                    const QStringList left = QDir(fx.Main().DeskTopFolder()).entryList(QDir::Files);
                    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
                    Crash(fx);
                    EXPECT_TRUE(fx.Main().Projects().empty());
                } else {
                    for (Slot& o : model)
                        if (o.Open && container(o)->IsModified() != o.Changed)
                            ADD_FAILURE() << o.Name.toStdString() << " changed mark";
                }
            } else {
                // A second station beside the first leaves its folder alone.
                NoDeskTopHost host;
                const QString folder = fx.Main().DeskTopFolder();
                const auto files = [&folder] {
                    std::map<QString, QByteArray> all;
                    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
                        all[f.fileName()] = kdstest::ReadFile(f.filePath());
                    return all;
                };
                const auto before = files();
                {
                    TDeskTopSaver second(host);
                    second.SetFolder(folder);
                    EXPECT_FALSE(second.Lock());
                    second.Restore();
                    second.Save();
                    second.Clear();
                }
                EXPECT_EQ(files(), before);
            }
            // The list names a copy exactly where the model has unsaved copied work.
            // No list at all is an empty one.
            const QString listFile = fx.Main().DeskTopListFile();
            const QByteArray bytes = QFile::exists(listFile) ? kdstest::ReadFile(listFile) : QByteArray();
            const auto pairs = ParseDeskTopList(bytes);
            std::size_t open = 0;
            for (const Slot& o : model) {
                if (!o.Open)
                    continue;
                ++open;
                const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                               [&o](const TDeskTopPair& P) { return P.OwnName == o.Name; });
                if (pair == pairs.end()) {
                    ADD_FAILURE() << o.Name.toStdString() << " is not listed: " << bytes.toStdString();
                    continue;
                }
                EXPECT_EQ(pair->ReopenName != pair->OwnName, o.Copied.has_value() && o.Changed)
                    << o.Name.toStdString() << ": " << bytes.toStdString();
            }
            EXPECT_EQ(pairs.size(), open) << bytes.toStdString();
        }
        std::printf("desktop model: seed %u done, %d crashes, %d exits\n", seed, crashes, exits);
        fx.Messages.Answers.assign(8, No);
        fx.Main().FormClose();
    }
}
