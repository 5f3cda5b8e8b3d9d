// The desktop autosave writes its passes on a thread of its own while the station goes on: the
// designer draws on meanwhile, and a save, a close, the exit or another pass that comes while a pass
// is being written waits for it or follows it, never mixing their copies or their lists.

#include "tests/app/desktop/DeskTopSupport.h"

#include "app/board/UknitWindow.h"
#include "app/frame/BusCodes.h"
#include "app/frame/UStation.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace desktoptest;

namespace {

// Holds each pass before it reads anything it took, until released (at the latest after a few
// seconds, so that a pass written on the main thread fails the test instead of freezing it).
class HeldPasses {
public:
    explicit HeldPasses(TDeskTopSaver& Saver) : FSaver(Saver) {
        Saver.SetPassSeam([this] {
            std::unique_lock<std::mutex> hold(FLock);
            FReached = true;
            FThreads.insert(std::this_thread::get_id());
            FChanged.notify_all();
            if (!FChanged.wait_for(hold, std::chrono::seconds(5), [this] { return FReleased; }))
                FTimedOut = true;
        });
    }
    ~HeldPasses() {
        Release();
        FSaver.Wait();
        FSaver.SetPassSeam({});
    }
    HeldPasses(const HeldPasses&) = delete;
    HeldPasses& operator=(const HeldPasses&) = delete;

    void Release() {
        {
            const std::lock_guard<std::mutex> hold(FLock);
            FReleased = true;
        }
        FChanged.notify_all();
    }
    bool Reached() {
        const std::lock_guard<std::mutex> hold(FLock);
        return FReached;
    }
    bool TimedOut() {
        const std::lock_guard<std::mutex> hold(FLock);
        return FTimedOut;
    }
    std::set<std::thread::id> Threads() {
        const std::lock_guard<std::mutex> hold(FLock);
        return FThreads;
    }

private:
    TDeskTopSaver& FSaver;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FReached = false, FReleased = false, FTimedOut = false;
    std::set<std::thread::id> FThreads;
};

// Runs the event loop until Done, at most a few seconds; whether Done came.
bool LoopUntil(const std::function<bool()>& Done) {
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The steps of the sets written meanwhile, in order, each with its file and the thread it ran on.
class StepLog {
public:
    struct MStep {
        QString What;
        QString File;
        std::thread::id Thread;
    };
    StepLog() {
        SetFileSetHook([this](const MFileSetStep& S) {
            const std::lock_guard<std::mutex> hold(FLock);
            FSteps.push_back({S.What, S.File, std::this_thread::get_id()});
        });
    }
    ~StepLog() { SetFileSetHook({}); }
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;
    std::vector<MStep> Steps() {
        const std::lock_guard<std::mutex> hold(FLock);
        return FSteps;
    }

private:
    std::mutex FLock;
    std::vector<MStep> FSteps;
};

// A project of the station's own windows (its drawing a knit window), edited to 5 and drawn to 9.
TPrjContainer* OpenDrawnProject(ProjectFixture& Fx, const QString& Name) {
    MBusFactory* old = BusFactory();
    SetBusFactory(&StationFactory());
    TPrjContainer* p = Fx.Open(Name);
    SetBusFactory(old);
    if (p && dynamic_cast<TknitWindow*>(p->Drawing())) {
        Edit(*p, 5);
        EditDrawing(*p, 9);
    }
    return p;
}

// The work of the copy the list names for the project Name: its modules and its drawing.
std::pair<int, int> ListedCopy(ProjectFixture& Fx, const QString& Name) {
    for (const TDeskTopPair& pair : ParseDeskTopList(kdstest::ReadFile(Fx.Main().DeskTopListFile())))
        if (pair.OwnName == Name && pair.ReopenName != Name)
            return {SavedValue(pair.ReopenName), SavedDrawing(pair.ReopenName)};
    return {-1, -1};
}

} // namespace

// The pass takes the project when it is asked for and writes it on a thread of its own: the event
// loop turns meanwhile (a 10 ms timer ticks), the designer edits the modules and draws, and the copy
// holds the work as it stood when the pass took it; what changed meanwhile is the next pass's.
TEST(DeskTopBackground, APassIsWrittenOnItsOwnThreadWhileTheDesignerGoesOn) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("bg_740e7"));
    TPrjContainer* p = OpenDrawnProject(fx, name);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(dynamic_cast<TknitWindow*>(p->Drawing()), nullptr);
    TDeskTopSaver& saver = fx.Main().DeskTop();
    StepLog log;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    {
        HeldPasses held(saver);
        saver.Save();
        ASSERT_TRUE(saver.Writing());
        ASSERT_TRUE(LoopUntil([&] { return held.Reached(); })) << "the pass never began";
        Edit(*p, 6);
        EditDrawing(*p, 11);
        const int before = ticks;
        ASSERT_TRUE(LoopUntil([&] { return ticks >= before + 3; }));
        held.Release();
        ASSERT_TRUE(LoopUntil([&] { return !saver.Writing(); })) << "the pass's end was never taken";
        EXPECT_FALSE(held.TimedOut());
        EXPECT_EQ(held.Threads().count(std::this_thread::get_id()), 0u) << "the pass ran on the main thread";
    }
    const std::vector<StepLog::MStep> steps = log.Steps();
    ASSERT_FALSE(steps.empty());
    for (const StepLog::MStep& s : steps)
        EXPECT_NE(s.Thread, std::this_thread::get_id())
            << s.What.toStdString() << " " << s.File.toStdString();
    EXPECT_EQ(ListedCopy(fx, name), std::make_pair(5, 9));
    EXPECT_TRUE(p->NeedsAutosave());
    fx.Main().SaveDeskTop();
    EXPECT_EQ(ListedCopy(fx, name), std::make_pair(6, 11));
    EXPECT_FALSE(p->NeedsAutosave());
}

// A save, a close, the exit and another pass, each asked for while a pass is being written: the save
// writes the project's files once the pass has ended, and the list then names them; the close and
// the exit follow the pass (the exit leaves no copy of it behind); a pass asked for meanwhile follows
// it and copies what changed since.
TEST(DeskTopBackground, WhatComesWhileAPassIsWrittenWaitsForItOrFollowsIt) {
    enum TRoad { Save, Close, Exit, AnotherPass };
    for (const TRoad road : {Save, Close, Exit, AnotherPass}) {
        SCOPED_TRACE(road);
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("bg_740e7"));
        TPrjContainer* p = OpenDrawnProject(fx, name);
        ASSERT_NE(p, nullptr);
        TDeskTopSaver& saver = fx.Main().DeskTop();
        const QString desktop = QFileInfo(fx.Main().DeskTopFolder()).absoluteFilePath();
        StepLog log;
        {
            HeldPasses held(saver);
            saver.Save();
            ASSERT_TRUE(LoopUntil([&] { return held.Reached(); }));
            // Let go from another thread while the road waits on this one.
            std::thread releaser([&held] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                held.Release();
            });
            switch (road) {
            case Save:
                EXPECT_TRUE(p->SaveProject(name));
                break;
            case Close:
                CloseProject(fx, p, No);
                break;
            case Exit:
                fx.Messages.Answers = {No};
                EXPECT_TRUE(fx.Main().FormClose());
                fx.Messages.Answers.clear();
                break;
            case AnotherPass:
                Edit(*p, 6);
                saver.Save();
                // It follows at the timer's next tick once the first has ended.
                EXPECT_TRUE(LoopUntil([&] {
                    fx.Main().Timer1Timer();
                    return !saver.Writing() && !p->NeedsAutosave();
                }));
                break;
            }
            releaser.join();
            EXPECT_FALSE(held.TimedOut());
        }
        const std::vector<StepLog::MStep> steps = log.Steps();
        const auto inDeskTop = [&](const StepLog::MStep& S) {
            return QFileInfo(S.File).absolutePath() == desktop;
        };
        switch (road) {
        case Save: {
            // Every step of the pass came before the first of the save.
            const auto first =
                std::find_if(steps.begin(), steps.end(), [&](const auto& S) { return !inDeskTop(S); });
            ASSERT_NE(first, steps.end());
            const auto passAfter = std::find_if(first, steps.end(), [&](const auto& S) {
                return inDeskTop(S) && S.Thread != std::this_thread::get_id();
            });
            EXPECT_EQ(passAfter, steps.end())
                << "the pass wrote " << passAfter->File.toStdString() << " after the save began";
            EXPECT_EQ(ParseDeskTopList(kdstest::ReadFile(fx.Main().DeskTopListFile())),
                      (std::vector<TDeskTopPair>{{name, name}}));
            EXPECT_EQ(SavedValue(name), 5);
            EXPECT_EQ(SavedDrawing(name), 9);
            break;
        }
        case Close: {
            const QString list = fx.Main().DeskTopListFile();
            const auto pairs =
                QFile::exists(list) ? ParseDeskTopList(kdstest::ReadFile(list)) : std::vector<TDeskTopPair>();
            EXPECT_TRUE(pairs.empty()) << kdstest::ReadFile(list).toStdString();
            break;
        }
        case Exit:
            EXPECT_EQ(QDir(desktop).entryList({QStringLiteral("DT*")}, QDir::Files | QDir::Hidden),
                      QStringList());
            EXPECT_FALSE(QFile::exists(fx.Main().DeskTopListFile()));
            EXPECT_EQ(SetLeftovers(desktop), QStringList());
            break;
        case AnotherPass:
            EXPECT_EQ(ListedCopy(fx, name), std::make_pair(6, 9));
            break;
        }
    }
}

// A pass asked for while another is written follows it at a tick of the timer, never inside a modal
// dialog that opened meanwhile (the timer takes no pass while one stands, so neither does the end of
// the pass being written); once the dialog has gone the next tick takes it.
TEST(DeskTopBackground, APassAskedForMeanwhileIsNeverTakenInsideADialog) {
    ProjectFixture fx;
    const QString name = fx.MakeProject(QStringLiteral("bg_740e7"));
    TPrjContainer* p = OpenDrawnProject(fx, name);
    ASSERT_NE(p, nullptr);
    TDeskTopSaver& saver = fx.Main().DeskTop();
    bool takenInDialog = false;
    {
        HeldPasses held(saver);
        saver.Save();
        ASSERT_TRUE(LoopUntil([&] { return held.Reached(); }));
        Edit(*p, 6);
        saver.Save();
        ASSERT_TRUE(p->NeedsAutosave());
        QDialog dialog;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            fx.Main().Timer1Timer();
            if (QApplication::activeModalWidget() == &dialog && !p->NeedsAutosave())
                takenInDialog = true;
            if (!saver.Writing())
                dialog.reject();
        });
        poll.start(5);
        QTimer::singleShot(50, [&] { held.Release(); });
        QTimer::singleShot(5000, [&] { dialog.reject(); });
        dialog.exec();
    }
    EXPECT_FALSE(takenInDialog) << "a pass took the project while a modal dialog stood";
    EXPECT_TRUE(p->NeedsAutosave());
    ASSERT_TRUE(LoopUntil([&] {
        fx.Main().Timer1Timer();
        return !saver.Writing() && !p->NeedsAutosave();
    }));
    EXPECT_EQ(ListedCopy(fx, name), std::make_pair(6, 9));
}

// What takes the drawing back is copied again by the next pass: an Undo (after a pass copied the
// change it takes back, and after a save, where it is also a change to save), and the Cancel of a
// dialog's preview made while a pass was written.
TEST(DeskTopBackground, WhatTakesTheDrawingBackIsCopiedAgain) {
    enum TRoad { UndoAfterPass, UndoAfterSave, CancelledPreview };
    for (const TRoad road : {UndoAfterPass, UndoAfterSave, CancelledPreview}) {
        SCOPED_TRACE(road);
        ProjectFixture fx;
        const QString name = fx.MakeProject(QStringLiteral("bg_740e7"));
        TPrjContainer* p = OpenDrawnProject(fx, name);
        ASSERT_NE(p, nullptr);
        auto* w = dynamic_cast<TknitWindow*>(p->Drawing());
        ASSERT_NE(w, nullptr);
        TDeskTopSaver& saver = fx.Main().DeskTop();
        fx.Main().SaveDeskTop();
        ASSERT_EQ(ListedCopy(fx, name), std::make_pair(5, 9));
        w->BrushColor = 0x420000;
        w->SetSelectionCells({0, 0, 2, 2});
        if (road == CancelledPreview) {
            HeldPasses held(saver);
            saver.Save();
            ASSERT_TRUE(LoopUntil([&] { return held.Reached(); }));
            w->SelectionCommand(bus::CmdPreviewBegin);
            w->SelectionCommand(bus::CmdEraseRect);
            ASSERT_NE(DrawingValue(*p), 9);
            held.Release();
            ASSERT_TRUE(LoopUntil([&] { return !saver.Writing(); }));
            fx.Main().SaveDeskTop();
            w->SelectionCommand(bus::CmdPreviewEnd, 0);
        } else {
            w->SelectionOperation(bus::CmdEraseRect, 0);
            ASSERT_NE(DrawingValue(*p), 9);
            if (road == UndoAfterSave)
                ASSERT_TRUE(p->SaveProject(name));
            else
                fx.Main().SaveDeskTop();
            w->SelectionOperation(bus::CmdUndo, 0);
        }
        ASSERT_EQ(DrawingValue(*p), 9);
        EXPECT_TRUE(p->NeedsAutosave());
        if (road == UndoAfterSave) {
            EXPECT_TRUE(p->IsModified()) << "the Undo would be lost at the close";
        }
        fx.Main().SaveDeskTop();
        EXPECT_EQ(ListedCopy(fx, name).second, 9);
    }
}
