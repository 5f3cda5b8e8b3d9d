#include "app/frame/UMainSettings.h"

#include "platform/AppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

const QString Section = QStringLiteral("JXW777");

// A decimal integer of the stored text; none when the text is not one or does not fit.
std::optional<long long> StoredInteger(const QSettings& Store, const char* Name) {
    const QVariant v = Store.value(QLatin1String(Name));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const long long n = v.toString().trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

int ReadInteger(const QSettings& Store, const char* Name, int Default, int Low, int High) {
    const auto n = StoredInteger(Store, Name);
    if (!n || *n < Low || *n > High)
        return Default;
    return int(*n);
}

bool ReadSwitch(const QSettings& Store, const char* Name, bool Default) {
    const QVariant v = Store.value(QLatin1String(Name));
    if (!v.isValid())
        return Default;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false"))
        return false;
    return Default;
}

QString ReadText(const QSettings& Store, const char* Name) {
    return Store.value(QLatin1String(Name)).toString();
}

QString Switch(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// The fourteen values as the file keeps them, by their keys, in their order.
std::array<std::pair<const char*, QString>, 14> StoredTexts(const TMainSettings& s) {
    return {{{"LangID", QString::number(s.LangID)},
             {"BrowserPath", s.BrowserPath},
             {"regJxw666Path", s.Jxw666Path},
             {"regZodeZidadedPath", s.ZodeZidadedPath},
             {"openImagePath", s.OpenImagePath},
             {"openProjectPath", s.OpenProjectPath},
             {"SaveLmagePath", s.SaveImagePath},
             {"SaveProjectPath", s.SaveProjectPath},
             {"ListsAutoValidate", Switch(s.ListsAutoValidate)},
             {"ListBoxShowHint", Switch(s.ListBoxShowHint)},
             {"DeskTopMinutes", QString::number(s.DeskTopMinutes)},
             {"AutoHideToolBars", Switch(s.AutoHideToolBars)},
             {"MachineIndex", QString::number(s.MachineIndex)},
             {"GaugeIndex", QString::number(s.GaugeIndex)}}};
}

} // namespace

int ClampDeskTopMinutes(long long Minutes) {
    return int(std::clamp<long long>(Minutes, MinDeskTopMinutes, MaxDeskTopMinutes));
}

void TMainSettings::ApplyDefaultPaths(const QString& AppFolder) {
    QString app = QDir::cleanPath(AppFolder);
    if (Jxw666Path.isEmpty()) {
        QString parent = QDir::cleanPath(app + QStringLiteral("/.."));
        if (!parent.endsWith(QLatin1Char('/')))
            parent += QLatin1Char('/');
        Jxw666Path = parent + QStringLiteral("jxw666A/jxw.exe");
    }
    if (ZodeZidadedPath.isEmpty())
        ZodeZidadedPath = app + QStringLiteral("/ZodeZidaded/ZodeZidaded.EXE");
}

bool SettingsFileUsable(const QString& File) {
    struct stat st {};
    if (::stat(QFile::encodeName(File).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

QString DefaultSettingsFile() {
    // The place of the user's INI file, named without opening it: a settings object reads its file
    // as it is made, and would wait for ever on a pipe standing in its place.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Korvane/JXW777.ini");
}

QString WritableFolder(const QString& Name) {
    const QString app = AppFolder();
    const QFileInfo info(app);
    if (info.isDir() && info.isWritable())
        return ResolvePath(app, Name);
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share/JXW777");
    return QDir(data).filePath(Name);
}

TMainSettings ReadMainSettings(QSettings& Store, int Languages) {
    TMainSettings s;
    Store.beginGroup(Section);
    s.LangID = ReadInteger(Store, "LangID", s.LangID, 0, std::max(Languages, 1) - 1);
    s.BrowserPath = ReadText(Store, "BrowserPath");
    s.Jxw666Path = ReadText(Store, "regJxw666Path");
    s.ZodeZidadedPath = ReadText(Store, "regZodeZidadedPath");
    s.OpenImagePath = ReadText(Store, "openImagePath");
    s.OpenProjectPath = ReadText(Store, "openProjectPath");
    s.SaveImagePath = ReadText(Store, "SaveLmagePath");
    s.SaveProjectPath = ReadText(Store, "SaveProjectPath");
    s.ListsAutoValidate = ReadSwitch(Store, "ListsAutoValidate", s.ListsAutoValidate);
    s.ListBoxShowHint = ReadSwitch(Store, "ListBoxShowHint", s.ListBoxShowHint);
    // Minutes out of range are held to the range the Options dialog allows: 0 would copy on every
    // tick, a huge number would overflow the tick limit.
    if (const auto m = StoredInteger(Store, "DeskTopMinutes"))
        s.DeskTopMinutes = ClampDeskTopMinutes(*m);
    s.AutoHideToolBars = ReadSwitch(Store, "AutoHideToolBars", s.AutoHideToolBars);
    s.MachineIndex = ReadInteger(Store, "MachineIndex", s.MachineIndex, -1, 0x7FFF);
    s.GaugeIndex = ReadInteger(Store, "GaugeIndex", s.GaugeIndex, -1, 0x7FFF);
    Store.endGroup();
    return s;
}

bool WriteMainSettings(QSettings& Store, const TMainSettings& Settings, const TMainSettings& Before) {
    // Never written into in place: the default, asked for all the same since the settings are
    // written while the station runs and a crash may come at any moment.
    Store.setAtomicSyncRequired(true);
    const auto now = StoredTexts(Settings), before = StoredTexts(Before);
    Store.beginGroup(Section);
    for (std::size_t i = 0; i < now.size(); ++i) {
        const QString key = QLatin1String(now[i].first);
        if (now[i].second != before[i].second || !Store.contains(key))
            Store.setValue(key, now[i].second);
    }
    Store.endGroup();
    Store.sync();
    return Store.status() == QSettings::NoError;
}
