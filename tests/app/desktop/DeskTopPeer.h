#pragma once
// A second station in a process of its own (desktop_peer), as the desktop tests drive it: each
// command waits for the station's answer line, and a crash kills the process as a crash does.

#include <QProcess>
#include <QString>

#include <csignal>

namespace desktoptest {

class DeskTopPeer {
public:
    // Starts a station on the application folder AppFolder; Ready() tells whether it came up.
    DeskTopPeer(const QString& AppFolder, const QString& SettingsFile) {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(KDS_DESKTOP_PEER), {AppFolder, SettingsFile});
        FReady = FProcess.waitForStarted(TimeOut) && ReadLine() == QStringLiteral("ready");
    }
    ~DeskTopPeer() { Kill(); }
    DeskTopPeer(const DeskTopPeer&) = delete;
    DeskTopPeer& operator=(const DeskTopPeer&) = delete;

    bool Ready() const { return FReady; }
    // Sends one command and answers the station's answer; "timeout" when it gave none in time.
    QString Command(const QString& Line) {
        if (FProcess.state() != QProcess::Running)
            return QStringLiteral("gone");
        FProcess.write((Line + QLatin1Char('\n')).toUtf8());
        FProcess.waitForBytesWritten(TimeOut);
        return ReadLine();
    }
    // A normal exit: true when the station closed and its process ended well.
    bool Exit() {
        const bool bye = Command(QStringLiteral("exit")) == QStringLiteral("bye");
        return FProcess.waitForFinished(TimeOut) && bye && FProcess.exitCode() == 0;
    }
    // A crash: the process ends at once, without its exit and without its destructors.
    void Kill() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(FProcess.processId()), SIGKILL);
        FProcess.waitForFinished(TimeOut);
    }

private:
    static constexpr int TimeOut = 60000;
    QString ReadLine() {
        while (!FProcess.canReadLine()) {
            if (FProcess.state() != QProcess::Running || !FProcess.waitForReadyRead(TimeOut))
                return FProcess.state() == QProcess::Running ? QStringLiteral("timeout")
                                                             : QStringLiteral("gone");
        }
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }
    QProcess FProcess;
    bool FReady = false;
};

} // namespace desktoptest
