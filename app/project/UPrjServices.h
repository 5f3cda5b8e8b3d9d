#pragma once
// What a project container is given at creation: the windows behind its buttons, its import window,
// the export window of its S window and the Save Project As dialog. The main window holds one set for
// its containers (TMainServices::Projects), which the station fills with its own windows; tests
// replace each part.

#include <QPoint>

#include <functional>
#include <map>

class QString;
class QWidget;
class TPrjContainer;
struct TSaveImageRequest;

struct TPrjServices {
    // Makes the window of a child index (its owner is the container).
    using TChildCreator = std::function<QWidget*(TPrjContainer& Container)>;
    // The creator of each child index; a button without one is disabled.
    std::map<int, TChildCreator> ChildCreators;
    // Whether the child index has a creator.
    bool HasChildCreator(int Index) const {
        const auto creator = ChildCreators.find(Index);
        return creator != ChildCreators.end() && bool(creator->second);
    }
    // The import window: shown modally over the project, At the point below the project's bar in
    // the coordinates of the bar's frame's parent; answers whether something was imported. Unset,
    // the Import button is disabled.
    std::function<bool(TPrjContainer& Container, QPoint At)> ImportRunner;
    // The export of the project's S modules (the S window's button); unset, the button is disabled.
    std::function<void(TPrjContainer& Container)> ExportRunner;
    // Save Project As: true with the chosen name. Unset: the station's non-native file dialog.
    std::function<bool(const TSaveImageRequest& Request, QString& FileName)> SaveAsDialog;
};
