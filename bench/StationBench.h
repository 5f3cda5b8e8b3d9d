#pragma once
// A station started for a benchmark: the main window over a scratch application folder holding the
// built resources, its timer off and its messages answered at once.

#include "app/frame/UMain.h"
#include "app/frame/UStation.h"
#include "platform/AppFolder.h"
#include "ui/Umessage.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace bench {

struct TSilentMessages : MMessageService {
    int ShowCodeMessage(int, int, const QString&, int) override { return mbOK; }
};

struct TBenchStation {
    QTemporaryDir Dir{QDir::currentPath() + QStringLiteral("/bench_station.XXXXXX")};
    TSilentMessages Messages;
    std::unique_ptr<TStation> Station;

    // Starts the station; false (the benchmark skipped with the reason) when it cannot.
    bool Start(benchmark::State& State) {
        const QString app = Dir.filePath(QStringLiteral("app"));
        for (const char* folder : {"Dta", "Bitmaps"})
            if (std::system(QStringLiteral("mkdir -p %1 && cp -r %2%3 %1/")
                                .arg(app, QStringLiteral(KDS_APP_FOLDER), QLatin1String(folder))
                                .toLocal8Bit()
                                .constData()) != 0) {
                State.SkipWithError("the application folder could not be made");
                return false;
            }
        SetBusFactory(&StationFactory());
        TStationOptions o;
        o.AppFolder = app;
        o.Services.SettingsFile = Dir.filePath(QStringLiteral("JXW777.ini"));
        o.Services.Messages = &Messages;
        o.Services.RunTimer = false;
        o.Services.MakeIntro = [](QWidget*) { return std::unique_ptr<QWidget>(); };
        Station = StartStation(std::move(o));
        if (!Station)
            State.SkipWithError("the station did not start");
        return Station != nullptr;
    }
    TFormMain& Main() { return *Station->FormMain; }
};

} // namespace bench
