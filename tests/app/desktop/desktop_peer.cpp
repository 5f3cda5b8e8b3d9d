// A second station in a process of its own, for the desktop tests: a real station on a given
// application folder, driven by one command a line on its standard input and answering one line for
// each on its standard output. A crash is the test killing it.
//
//   desktop_peer APPFOLDER SETTINGSFILE
//   show | open PATH | edit PATH VALUE | pass | save PATH | off | value PATH | exit
//
// show shows the main window, which brings back what the desktop folder's list names.

#include "tests/app/desktop/DeskTopSupport.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

TPrjContainer* Named(TFormMain& Main, const QString& Name) {
    return desktoptest::ProjectNamed(Main, Name);
}

void Answer(const QString& Line) {
    std::cout << Line.toStdString() << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kdstest::IsolateUserSettings();
    TApplication app(argc, argv);
    TApplication::setOrganizationName(QStringLiteral("Korvane"));
    TApplication::setApplicationName(QStringLiteral("JXW777-tests"));
    if (argc != 3) {
        std::cerr << "usage: desktop_peer APPFOLDER SETTINGSFILE\n";
        return 2;
    }
    kdstest::MScriptedMessages messages(mbNo);
    prjtest::ProjectFactory projects;
    TStationOptions o;
    o.AppFolder = QString::fromLocal8Bit(argv[1]);
    o.Services.SettingsFile = QString::fromLocal8Bit(argv[2]);
    o.Services.Messages = &messages;
    o.Services.RunTimer = false;
    o.Services.MakeIntro = [](QWidget*) { return std::unique_ptr<QWidget>(); };
    std::unique_ptr<TStation> station = StartStation(std::move(o));
    if (!station)
        return 1;
    TFormMain& main = *station->FormMain;
    Answer(QStringLiteral("ready"));
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        const QString command = words.value(0);
        const QString path = words.value(1);
        try {
            if (command == QStringLiteral("show")) {
                main.show();
                Answer(QStringLiteral("ok"));
            } else if (command == QStringLiteral("open")) {
                Answer(main.OpenProjectFile(path) ? QStringLiteral("ok") : QStringLiteral("error"));
            } else if (command == QStringLiteral("edit") && Named(main, path)) {
                desktoptest::Edit(*Named(main, path), words.value(2).toInt());
                Answer(QStringLiteral("ok"));
            } else if (command == QStringLiteral("pass")) {
                main.SaveDeskTop();
                Answer(QStringLiteral("ok"));
            } else if (command == QStringLiteral("save") && Named(main, path)) {
                Answer(Named(main, path)->SaveProject(path) ? QStringLiteral("ok") : QStringLiteral("error"));
            } else if (command == QStringLiteral("off")) {
                Answer(main.DeskTop().Off() ? QStringLiteral("off") : QStringLiteral("on"));
            } else if (command == QStringLiteral("value") && Named(main, path)) {
                Answer(QString::number(Named(main, path)->Program().Machine.HeaderWord));
            } else if (command == QStringLiteral("exit")) {
                messages.DefaultAnswer = mbNo;
                const bool closed = main.FormClose();
                station.reset();
                Answer(closed ? QStringLiteral("bye") : QStringLiteral("error"));
                return 0;
            } else {
                Answer(QStringLiteral("error unknown command"));
            }
        } catch (const std::exception& e) {
            Answer(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        }
    }
    return 0;
}
