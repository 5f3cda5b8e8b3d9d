// shots: photographs the station's windows, panels and controls offscreen, in Arabic and English.
//
//   shots SCENE OUT.png [--lang en|ar] [FILE]   one scene in one language
//   shots --all DIR                             every scene in both languages: DIR/<scene>-<lang>.png
//   shots --list                                the scenes with their descriptions
//
// Exit codes: 0 done, 1 a scene failed, 2 usage.

#include "tools/shots/Shots.h"

#include "app/frame/StationIcon.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "ui/LanguagePack.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/Umessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

namespace shots {
namespace {
std::map<QString, Scene>& Registry() {
    // A function-local static is built on its first call, so it is ready for any Register call,
    // even one made while other files' statics are still being set up.
    static std::map<QString, Scene> scenes;
    return scenes;
}
} // namespace

bool Register(const QString& Name, const QString& Description, Maker Make) {
    // A duplicate name ends the process, so no scene is ever silently replaced by another.
    if (Registry().count(Name) != 0) {
        std::fprintf(stderr, "shots: scene %s is registered twice\n", qPrintable(Name));
        std::abort();
    }
    Registry()[Name] = Scene{Name, Description, std::move(Make)};
    return true;
}

std::vector<Scene> Scenes() {
    std::vector<Scene> out;
    // std::map keeps the names sorted, so --list and --all go through the scenes in name order.
    for (const auto& [name, scene] : Registry())
        out.push_back(scene);
    return out;
}

QString ResourceFolder() {
    // KDS_SHOTS_RESOURCES is a string literal, and it is joined with "/" at compile time.
    return QStringLiteral(KDS_SHOTS_RESOURCES "/");
}
} // namespace shots

namespace {
// Settings and per-user folders point at a scratch folder: a scene never touches the user's own.
void IsolateUserFolders(const QString& home) {
    const QByteArray dir = home.toUtf8();
    setenv("HOME", dir.constData(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").constData(), 1);
    // The runtime folder gets owner-only permissions, as the XDG base directory rules ask of
    // XDG_RUNTIME_DIR.
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (dir + "/runtime").constData(), 1);
    // Settings are stored as INI files under the scratch home's settings folder.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + QStringLiteral("/settings"));
}

void Settle(int Milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The loop runs at least once even for 0 ms, each pass processing events for up to 20 ms and
    // then delivering posted ones, so layout and deferred work finish before the grab.
    do {
        TApplication::processEvents(QEventLoop::AllEvents, 20);
        TApplication::sendPostedEvents();
    } while (timer.elapsed() < Milliseconds);
}

bool Shoot(const shots::Scene& Scene, int Language, const QString& File, const QString& Out) {
    // The language is set before Make, so the widget is built in it; with no pack, the current
    // language stays.
    MLanguagePack* pack = DMLanguagePack != nullptr ? DMLanguagePack->OLanguagePack : nullptr;
    if (pack != nullptr)
        pack->SetLanguageNumber(Language);
    // Each scene gets its own scratch folder, removed when Shoot returns, so nothing carries over
    // between scenes.
    QTemporaryDir temp;
    shots::Context ctx;
    ctx.Language = Language;
    ctx.File = File;
    ctx.TempFolder = temp.path();
    try {
        std::unique_ptr<QWidget> widget = Scene.Make(ctx);
        if (!widget) {
            std::fprintf(stderr, "shots: scene %s built nothing\n", qPrintable(Scene.Name));
            return false;
        }
        if (ctx.Size.isValid())
            widget->resize(ctx.Size);
        widget->show();
        // 60 ms after showing, and another 60 ms after AfterShow, lets the scene finish updating
        // before the grab.
        Settle(60);
        if (ctx.AfterShow) {
            ctx.AfterShow(widget.get());
            Settle(60);
        }
        const QImage image = ctx.Grab ? ctx.Grab(widget.get()) : widget->grab().toImage();
        if (image.isNull() || !image.save(Out, "PNG")) {
            std::fprintf(stderr, "shots: cannot write %s\n", qPrintable(Out));
            return false;
        }
        widget->hide();
        widget.reset();
        Settle(10);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shots: scene %s failed: %s\n", qPrintable(Scene.Name), e.what());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: shots SCENE OUT.png [--lang en|ar] [FILE]\n"
                         "       shots --all DIR\n"
                         "       shots --list\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // Offscreen is used only if the caller chose no platform of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One scratch home lives through all of main, so every scene in a run shares it.
    QTemporaryDir home;
    // Done before TApplication is built, so the application starts with the scratch folders
    // already in place.
    IsolateUserFolders(home.path());
    TApplication app(argc, argv);
    TApplication::setOrganizationName(QStringLiteral("Korvane"));
    TApplication::setApplicationName(QStringLiteral("JXW777-shots"));
    SetAppFolder(shots::ResourceFolder());
    // The title bars the scenes show carry the station's icon, as in the station.
    InstallStationIcon();

    TDMLanguagePack languages;
    // Language 1 is the one --all tags "en"; 0 is "ar".
    languages.OLanguagePack->SetLanguageNumber(1);
    TMessageBox box(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    // The global service points at a box on main's stack and is cleared at the end, before that
    // box is destroyed.
    MessageBox = &box;

    QStringList args = TApplication::arguments().mid(1);
    int rc = 0;
    const auto scenes = shots::Scenes();
    // --list counts only when it is the sole argument; anything more falls through to Usage.
    if (args.value(0) == QStringLiteral("--list") && args.size() == 1) {
        for (const auto& scene : scenes)
            std::printf("%-28s %s\n", qPrintable(scene.Name), qPrintable(scene.Description));
    } else if (args.value(0) == QStringLiteral("--all") && args.size() == 2) {
        const QString dir = args[1];
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "shots: cannot make %s\n", qPrintable(dir));
            // With rc already 1, the check at the shot below skips every scene.
            rc = 1;
        }
        for (const auto& scene : scenes) {
            for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{0, "ar"}}) {
                const QString out = dir + QStringLiteral("/%1-%2.png").arg(scene.Name, QLatin1String(tag));
                // The first failure sets rc to 1, and no further shots are taken.
                if (rc == 0 && !Shoot(scene, lang, QString(), out))
                    rc = 1;
            }
        }
    } else if (args.size() >= 2 && !args[0].startsWith(QStringLiteral("--"))) {
        int lang = 1;
        QString file;
        // Options come after SCENE and OUT.png; an unknown language or a second FILE marks a usage
        // error with -1.
        for (int i = 2; i < args.size(); ++i) {
            // A --lang with no value after it is taken as FILE.
            if (args[i] == QStringLiteral("--lang") && i + 1 < args.size()) {
                const QString l = args[++i];
                if (l == QStringLiteral("ar"))
                    lang = 0;
                else if (l != QStringLiteral("en"))
                    rc = -1;
            } else if (file.isEmpty()) {
                file = args[i];
            } else {
                rc = -1;
            }
        }
        const auto it = std::find_if(scenes.begin(), scenes.end(),
                                     [&](const shots::Scene& s) { return s.Name == args[0]; });
        // -1 only marks a usage error; Usage prints the text and gives exit code 2.
        if (rc == -1) {
            rc = Usage();
        } else if (it == scenes.end()) {
            std::fprintf(stderr, "shots: no scene %s (shots --list shows them)\n", qPrintable(args[0]));
            rc = 2;
        } else if (!Shoot(*it, lang, file, args[1])) {
            rc = 1;
        }
    } else {
        rc = Usage();
    }
    MessageBox = nullptr;
    return rc;
}
