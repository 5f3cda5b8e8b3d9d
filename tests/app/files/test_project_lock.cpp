// The lock a station holds beside an open project or its desktop folder, against real processes: a
// lock is held while a process holds its file, whatever program has the process number it names.
#include "app/files/UProjectLock.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/TestChild.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

// A station of the test below, run as a process of its own: it takes the lock KDS_HOLD_LOCK names,
// says so, and keeps it until it is killed.
KDS_TEST_CHILD(StationLockHolder) {
    const QString file = qEnvironmentVariable("KDS_HOLD_LOCK");
    ASSERT_FALSE(file.isEmpty());
    QLockFile lock(file);
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));
    std::printf("held %s\n", file.toUtf8().constData());
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

namespace {
// A station process holding the lock File, started and waited for until it holds it.
class THolder {
public:
    explicit THolder(const QString& File) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KDS_HOLD_LOCK"), File);
        kdstest::StartChild(FProcess, "StationLockHolder", env);
        QByteArray out;
        while (!out.contains("held ") && FProcess.waitForReadyRead(60000))
            out += FProcess.readAllStandardOutput();
        EXPECT_TRUE(out.contains("held ")) << out.constData() << FProcess.readAllStandardError().constData();
    }
    ~THolder() { Kill(); }
    qint64 Pid() const { return FProcess.processId(); }
    // Ends the process with SIGKILL: no destructor runs, its lock file stays.
    void Kill() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.kill();
        FProcess.waitForFinished();
    }

private:
    QProcess FProcess;
};

// The lock file File with its process number replaced by Process (the rest as it was written).
void NameProcess(const QString& File, qint64 Process) {
    QByteArray bytes = kdstest::ReadFile(File);
    bytes.replace(0, bytes.indexOf('\n'), QByteArray::number(Process));
    kdstest::WriteFile(File, bytes);
}
} // namespace

// Whether a lock of this host is held is told by whether a process holds its file, never by the
// process number alone: a station that holds it keeps it (and is named); a lock left by a station
// killed with SIGKILL, whose number now belongs to another running program of the same name, is
// taken over, by a project's lock and by the desktop folder's. A lock naming another host stays
// held; one naming this very process is taken over unless a lock object of this process holds it.
TEST(StationLock, ALockOfThisHostIsHeldOnlyWhileAProcessHoldsItsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString host = QSysInfo::machineHostName();
    // A running station of the same program as the one that left the locks, holding a lock of its
    // own only.
    THolder running(dir.filePath(QStringLiteral("running.lock")));
    ASSERT_GT(running.Pid(), 0);

    const struct {
        const char* What;
        // Makes the lock file File; may hold it through Mine, a lock object of this process.
        std::function<void(const QString& File, std::optional<QLockFile>& Mine)> Make;
        bool OwnProcessHasGone;
        bool Taken;
        qint64 Process; // named when not taken; -1: the running station's
        QString Host;
    } cases[] = {
        {"held by a running station", [&](const QString&, auto&) {}, true, false, -1, host},
        {"left by a station killed, its number now the running station's",
         [&](const QString& File, auto&) {
             THolder crashed(File);
             crashed.Kill();
             NameProcess(File, running.Pid());
         },
         true, true, 0, QString()},
        {"the same, for the desktop folder's lock",
         [&](const QString& File, auto&) {
             THolder crashed(File);
             crashed.Kill();
             NameProcess(File, running.Pid());
         },
         false, true, 0, QString()},
        {"left by a station of another host",
         [&](const QString& File, auto&) {
             kdstest::WriteFile(File, QByteArray::number(running.Pid()) + "\njxw777\nanother-host\n");
         },
         true, false, -1, QStringLiteral("another-host")},
        {"naming this process, held by nothing",
         [&](const QString& File, auto&) {
             THolder crashed(File);
             crashed.Kill();
             NameProcess(File, QCoreApplication::applicationPid());
         },
         true, true, 0, QString()},
        {"naming this process while a lock of this process holds it",
         [&](const QString& File, std::optional<QLockFile>& Mine) {
             Mine.emplace(File);
             Mine->setStaleLockTime(0);
             ASSERT_TRUE(Mine->tryLock(0));
         },
         true, false, QCoreApplication::applicationPid(), host},
        {"the same, for the desktop folder's lock",
         [&](const QString& File, std::optional<QLockFile>& Mine) {
             Mine.emplace(File);
             Mine->setStaleLockTime(0);
             ASSERT_TRUE(Mine->tryLock(0));
         },
         false, false, QCoreApplication::applicationPid(), host},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The first case is the running station's own lock.
        const QString file = n++ == 0 ? dir.filePath(QStringLiteral("running.lock"))
                                      : dir.filePath(QStringLiteral("left%1.lock").arg(n));
        std::optional<QLockFile> mine;
        c.Make(file, mine);
        const QByteArray before = kdstest::ReadFile(file);
        QLockFile lock(file);
        lock.setStaleLockTime(0);
        qint64 process = 0;
        QString named;
        EXPECT_EQ(TakeStationLock(lock, c.OwnProcessHasGone, &process, &named), c.Taken);
        EXPECT_EQ(lock.isLocked(), c.Taken);
        if (c.Taken) {
            EXPECT_TRUE(kdstest::ReadFile(file).startsWith(
                QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
            continue;
        }
        EXPECT_EQ(kdstest::ReadFile(file), before) << "a held lock is left as it is";
        EXPECT_EQ(named, c.Host);
        EXPECT_EQ(process, c.Process < 0 ? running.Pid() : c.Process);
    }
}

// A station killed with a project open, the project's disk made read-only since: the lock file it left
// cannot be taken over there, and no process holds it. The open names no station holding it (as it
// takes such a lock over without a word where the disk can be written), and the file is left as it
// is. A running station's lock, and one of another host, are held there as anywhere.
TEST(StationLock, ALockLeftOnADiskMadeReadOnlyNamesNoStation) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = QStringLiteral("knit_740e7");
    const QString lock = TProjectLock::LockFileOf(dir.filePath(project));
    ASSERT_FALSE(lock.isEmpty());
    // Another program running under a number a killed station's lock may name.
    THolder running(dir.filePath(QStringLiteral("running.lock")));
    const struct {
        const char* What;
        // Makes the lock file; Holder: a station that holds it while the project is opened.
        std::function<void(std::optional<THolder>& Holder)> Make;
        TProjectLock::TState State;
        bool NamesHolder; // the station named: the holder's (or the running program's) process, else none
    } cases[] = {
        {"left by a station killed",
         [&](auto&) {
             THolder crashed(lock);
             crashed.Kill();
         },
         TProjectLock::Ended, false},
        {"left by a station killed, its number now a running program's",
         [&](auto&) {
             THolder crashed(lock);
             crashed.Kill();
             NameProcess(lock, running.Pid());
         },
         TProjectLock::Ended, false},
        {"held by a running station", [&](std::optional<THolder>& Holder) { Holder.emplace(lock); },
         TProjectLock::Held, true},
        {"left by a station of another host",
         [&](auto&) {
             kdstest::WriteFile(lock, QByteArray::number(running.Pid()) + "\njxw777\nanother-host\n");
         },
         TProjectLock::Held, true},
    };
    int mounted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(lock);
        std::optional<THolder> holder;
        c.Make(holder);
        const qint64 named = !c.NamesHolder ? 0 : holder ? holder->Pid() : running.Pid();
        const QByteArray before = kdstest::ReadFile(lock);
        ASSERT_FALSE(before.isEmpty());
        const int answer = kdstest::InReadOnlyMount(dir.path(), [&](const QString& Seen) {
            TProjectLock seen(Seen + QLatin1Char('/') + project);
            const TProjectLock::TState state = seen.Take();
            // The state, and whether the station named is the one expected.
            return int(state) * 2 + (seen.HolderProcess() == named ? 1 : 0);
        });
        if (answer < 0)
            continue;
        ++mounted;
        EXPECT_EQ(answer / 2, int(c.State));
        EXPECT_EQ(answer % 2, 1) << "the station named";
        EXPECT_EQ(kdstest::ReadFile(lock), before) << "the lock file is left as it is";
    }
    if (mounted == 0)
        GTEST_SKIP() << "no read-only mount can be made here";
}

// A lock left by a killed station of another user of this computer, in a project folder both users
// may write: the file is not this user's to take over, and no process holds it, so it names no
// station (before, the open named the gone station as one that has the project). Left as it is.
TEST(StationLock, ALockAnotherUserLeftNamesNoStation) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user is made only by the superuser";
    // In the system's temporary folder, which every user may pass through.
    QTemporaryDir dir(QStringLiteral("/tmp/kds-lock-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString project = dir.filePath(QStringLiteral("knit_740e7"));
    const QString lock = TProjectLock::LockFileOf(project);
    {
        THolder crashed(lock);
        crashed.Kill();
    }
    const QByteArray before = kdstest::ReadFile(lock);
    ASSERT_FALSE(before.isEmpty());
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        TProjectLock seen(project);
        ::_exit(int(seen.Take()) * 2 + (seen.HolderProcess() == 0 ? 1 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "no second user can be taken here";
    EXPECT_EQ(WEXITSTATUS(status) / 2, int(TProjectLock::Ended));
    EXPECT_EQ(WEXITSTATUS(status) % 2, 1) << "no station named";
    EXPECT_EQ(kdstest::ReadFile(lock), before);
}
