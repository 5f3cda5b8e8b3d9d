#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kdstest {
QString SourcePath(const QString& relative) {
    return QStringLiteral(KDS_SOURCE_DIR "/") + relative;
}

QString TestDataPath(const QString& relative) {
    return QStringLiteral(KDS_TESTDATA_DIR "/") + relative;
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

ToolResult RunTool(const QString& Program, const QStringList& Args, int TimeoutMs) {
    QProcess p;
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForFinished(TimeoutMs)) << Program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

namespace {
// The folder of the process's settings and per-user folders. A process a test starts (a second
// station, a holder of a lock; it inherits KDS_TEST_HOME) takes a folder inside its test's, and makes
// its temporary files and folders there too, so that whatever it leaves when the test kills it goes
// with the test's own folder; a test program takes a temporary folder of its own, removed as it ends.
QString IsolatedHome() {
    const QString parent = qEnvironmentVariable("KDS_TEST_HOME");
    if (!parent.isEmpty() && QFileInfo(parent).isDir()) {
        const QString child =
            parent + QStringLiteral("/child-") + QString::number(QCoreApplication::applicationPid());
        if (QDir().mkpath(child + QStringLiteral("/tmp"))) {
            setenv("TMPDIR", QFile::encodeName(child + QStringLiteral("/tmp")).constData(), 1);
            return child;
        }
    }
    static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/kds-test-home-XXXXXX"));
    setenv("KDS_TEST_HOME", QFile::encodeName(own.path()).constData(), 1);
    return own.path();
}
} // namespace

void IsolateUserSettings() {
    static const QString home = IsolatedHome();
    const QByteArray dir = QFile::encodeName(home);
    setenv("HOME", dir.constData(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").constData(), 1);
    // Qt's runtime folder too, which it would otherwise make in the system's temporary folder.
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/settings"));
}
} // namespace kdstest
