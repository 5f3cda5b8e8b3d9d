// Two stations on one application folder, the second a real process of its own: the one that holds
// the desktop folder keeps its copies there, the other leaves it alone until the first has gone,
// whether the first exits or is killed.

#include "tests/app/desktop/DeskTopPeer.h"
#include "tests/app/desktop/DeskTopSupport.h"

#include <gtest/gtest.h>

using namespace desktoptest;

namespace {

// A station of another process on the folders of Fx's.
std::unique_ptr<DeskTopPeer> StartPeer(ProjectFixture& Fx) {
    auto peer = std::make_unique<DeskTopPeer>(Fx.AppPath(), Fx.Dir.filePath(QStringLiteral("peer.ini")));
    EXPECT_TRUE(peer->Ready());
    return peer;
}

} // namespace

// The other process holds the folder; this station's autosave is off until the other exits, and its
// next pass takes the folder over: its work then comes back after a crash.
TEST(DeskTopPeer, AStationTakesTheFolderOverOnceTheOtherExits) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("second_740e7"));
    fx.Station.reset();
    auto peer = StartPeer(fx);
    ASSERT_EQ(peer->Command(QStringLiteral("off")), QStringLiteral("on"));
    fx.Station = RestartStation(fx);
    fx.Main().show();
    EXPECT_TRUE(fx.Main().DeskTop().Off());
    TPrjContainer* p = fx.Open(name);
    Edit(*p, 5);
    fx.Main().SaveDeskTop();
    EXPECT_TRUE(fx.Main().DeskTop().Off());
    ASSERT_TRUE(peer->Exit());
    fx.Main().SaveDeskTop();
    EXPECT_FALSE(fx.Main().DeskTop().Off());
    EXPECT_TRUE(fx.Main().DeskTop().NoteText().isEmpty());
    Crash(fx);
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 5);
}

// This station holds the folder; the other process beside it is off, and whether it exits or is
// killed, it leaves the folder byte for byte as it was, and this station's work comes back after a
// crash.
TEST(DeskTopPeer, AStationBesideTheFirstLeavesItsFolderAlone) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed);
        ProjectFixture fx;
        const QString mine = fx.MakeProject(QStringLiteral("mine_740e7"));
        const QString other = fx.MakeProject(QStringLiteral("other_740e7"));
        Edit(*fx.Open(mine), 5);
        fx.Main().SaveDeskTop();
        const auto before = FolderFiles(fx.Main().DeskTopFolder());
        {
            auto peer = StartPeer(fx);
            EXPECT_EQ(peer->Command(QStringLiteral("off")), QStringLiteral("off"));
            EXPECT_EQ(peer->Command(QStringLiteral("open ") + other), QStringLiteral("ok"));
            EXPECT_EQ(peer->Command(QStringLiteral("edit ") + other + QStringLiteral(" 9")),
                      QStringLiteral("ok"));
            EXPECT_EQ(peer->Command(QStringLiteral("pass")), QStringLiteral("ok"));
            if (killed)
                peer->Kill();
            else
                EXPECT_TRUE(peer->Exit());
        }
        EXPECT_EQ(FolderFiles(fx.Main().DeskTopFolder()), before);
        Crash(fx);
        ASSERT_NE(ProjectNamed(fx.Main(), mine), nullptr);
        EXPECT_EQ(ProjectNamed(fx.Main(), mine)->Program().Machine.HeaderWord, 5);
        EXPECT_EQ(ProjectNamed(fx.Main(), other), nullptr);
    }
}

// The other process holds the folder, copies its work and is killed: its locks stay behind, naming
// a process that has gone. The next station takes the folder and the project and brings the work
// back.
TEST(DeskTopPeer, AKilledStationsWorkComesBack) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("killed_740e7"));
    fx.Station.reset();
    {
        auto peer = StartPeer(fx);
        ASSERT_EQ(peer->Command(QStringLiteral("open ") + name), QStringLiteral("ok"));
        ASSERT_EQ(peer->Command(QStringLiteral("edit ") + name + QStringLiteral(" 42")),
                  QStringLiteral("ok"));
        ASSERT_EQ(peer->Command(QStringLiteral("pass")), QStringLiteral("ok"));
        peer->Kill();
    }
    EXPECT_FALSE(LockFiles({fx.Dir.path()}).isEmpty());
    fx.Station = RestartStation(fx);
    fx.Main().show();
    EXPECT_FALSE(fx.Main().DeskTop().Off());
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 42);
    EXPECT_TRUE(fx.Messages.Coded.empty());
}

// The other process holds the folder and copies its work on a project; this station, started beside
// it, opens the same project anyway. The other is killed; this one takes the folder over at its next
// pass, bringing back the other's list: the project opens once, asks nothing, and the other's copy is
// kept, named. A crash of this station then brings back its own work.
TEST(DeskTopPeer, ACarriedCopyOfAProjectOpenHereIsKeptNotOpenedTwice) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("both_740e7"));
    fx.Station.reset();
    auto peer = StartPeer(fx);
    ASSERT_EQ(peer->Command(QStringLiteral("open ") + name), QStringLiteral("ok"));
    ASSERT_EQ(peer->Command(QStringLiteral("edit ") + name + QStringLiteral(" 42")), QStringLiteral("ok"));
    ASSERT_EQ(peer->Command(QStringLiteral("pass")), QStringLiteral("ok"));
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_TRUE(fx.Main().DeskTop().Off());
    fx.Messages.Answers = {Yes};
    TPrjContainer* p = fx.Open(name);
    ASSERT_NE(p, nullptr);
    peer->Kill();
    Edit(*p, 7);
    fx.Messages.Coded.clear();
    fx.Main().SaveDeskTop();
    ASSERT_FALSE(fx.Main().DeskTop().Off());
    // The takeover says whose work came; then the copy kept is named.
    ASSERT_EQ(fx.Messages.Coded.size(), 2u);
    EXPECT_EQ(fx.Messages.Coded[1].SubCode, deskmsg::TakenOver);
    fx.Messages.Coded.pop_back();
    EXPECT_EQ(fx.Messages.Coded[0].SubCode, deskmsg::NotReopened);
    EXPECT_TRUE(fx.Messages.Coded[0].Args.contains(QStringLiteral("Kept/both_740e7")))
        << fx.Messages.Coded[0].Args.toStdString();
    EXPECT_EQ(fx.Main().Projects().size(), 1u);
    Crash(fx);
    int named = 0;
    for (MBusProject* q : fx.Main().Projects())
        named += q->GetProjectName() == name ? 1 : 0;
    EXPECT_EQ(named, 1);
    ASSERT_NE(ProjectNamed(fx.Main(), name), nullptr);
    EXPECT_EQ(ProjectNamed(fx.Main(), name)->Program().Machine.HeaderWord, 7);
    EXPECT_TRUE(fx.Messages.Coded.empty());
    fx.Messages.Answers.assign(4, No);
    fx.Main().FormClose();
}

// The other process holds the folder, copies its work and is killed while this station runs beside
// it. Started beside it, this station named that work and the station that had it; its next pass
// takes the folder over and brings the work back as after a crash of its own, asking nothing (the
// killed station's project lock is stale), and a crash of this station brings it back again.
TEST(DeskTopPeer, AStationBesideAKilledOneBringsItsWorkBackWhenItTakesTheFolderOver) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("killed_740e7"));
    fx.Station.reset();
    auto peer = StartPeer(fx);
    ASSERT_EQ(peer->Command(QStringLiteral("open ") + name), QStringLiteral("ok"));
    ASSERT_EQ(peer->Command(QStringLiteral("edit ") + name + QStringLiteral(" 42")), QStringLiteral("ok"));
    ASSERT_EQ(peer->Command(QStringLiteral("pass")), QStringLiteral("ok"));
    fx.Station = RestartStation(fx);
    fx.Main().show();
    ASSERT_TRUE(fx.Main().DeskTop().Off());
    const auto* beside = Shown(fx, deskmsg::HeldBeside);
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(beside->Args.contains(name)) << beside->Args.toStdString();
    EXPECT_EQ(ProjectNamed(fx.Main(), name), nullptr);
    peer->Kill();
    fx.Messages.Coded.clear();
    fx.Main().SaveDeskTop();
    EXPECT_FALSE(fx.Main().DeskTop().Off());
    TPrjContainer* back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 42);
    EXPECT_TRUE(back->IsModified());
    // The takeover alone is told, naming the project it brought back.
    for (const auto& m : fx.Messages.Coded) {
        if (m.SubCode == deskmsg::TakenOver)
            EXPECT_TRUE(m.Args.endsWith(QLatin1Char(';') + name)) << m.Args.toStdString();
        else
            ADD_FAILURE() << "message " << m.SubCode << ": " << m.Args.toStdString();
    }
    Crash(fx);
    back = ProjectNamed(fx.Main(), name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Program().Machine.HeaderWord, 42);
    fx.Messages.Answers.assign(4, No);
    fx.Main().FormClose();
}
