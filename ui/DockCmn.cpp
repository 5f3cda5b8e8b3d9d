/*
 * Keeps one registry of hook procedures and, while any hook kind has a use count above zero and an
 * application object exists, one application event filter that turns activation changes, pointer
 * moves from the window system and the showing, moving, resizing, state change and destruction of
 * top-level windows into calls of the registered procedures. RegisterHook and UnregisterHook
 * change the per-kind counts, and UpdateFilter installs or removes the filter from them. A post
 * routine empties everything when the application ends. The rest finds the screens' work areas and
 * picks the one nearest to a rectangle or a point.
 */
#include "ui/DockCmn.h"

#include "ui/UApplication.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdint>

TDockPositionOfProc DockPositionOfProc = nullptr;

namespace {

// Count is how often Proc was registered. Kinds are those of its first registration, because a
// later RegisterHook of the same Proc ignores its Kinds argument.
struct HookEntry {
    THookProc Proc;
    int Count;
    THookKinds Kinds;
};

class HookFilter : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

struct HookRegistry {
    std::vector<HookEntry> Entries;
    // Use[k] counts the registrations that use kind k; the index equals the THookKind value.
    int Use[4] = {0, 0, 0, 0};
    QPointer<HookFilter> Filter;
    // The top-level widgets whose destruction kind 2 reports.
    QSet<QObject*> Seen;
    // Whether one of the application's windows was active when last looked at.
    bool Active = false;
};

// A function-local static, so it is built on first use whichever call comes first.
HookRegistry& Registry() {
    static HookRegistry registry;
    return registry;
}

void CallHooks(THookKind Kind, QObject* Window, QEvent* Event) {
    // A procedure may register or unregister while it runs: work on a copy and skip entries that
    // went away meanwhile.
    const std::vector<HookEntry> entries = Registry().Entries;
    for (const HookEntry& e : entries) {
        if ((e.Kinds & HookKind(Kind)) == 0)
            continue;
        const auto& now = Registry().Entries;
        if (std::none_of(now.begin(), now.end(), [&](const HookEntry& n) { return n.Proc == e.Proc; }))
            continue;
        e.Proc(Kind, Window, Event);
    }
}

// Deleting the filter also drops the destroyed connections made with it as their context, so Seen
// is emptied with it and windows are connected afresh after a reinstall.
void RemoveFilter() {
    HookRegistry& r = Registry();
    if (r.Filter) {
        if (qApp)
            qApp->removeEventFilter(r.Filter);
        delete r.Filter.data();
    }
    r.Filter = nullptr;
    r.Seen.clear();
}

// At program end the filter goes and the list is emptied.
void ProgramEnd() {
    RemoveFilter();
    HookRegistry& r = Registry();
    r.Entries.clear();
    // Zeroed counts let a later registration start from nothing.
    std::fill(std::begin(r.Use), std::end(r.Use), 0);
}

void UpdateFilter() {
    HookRegistry& r = Registry();
    const bool inUse = std::any_of(std::begin(r.Use), std::end(r.Use), [](int n) { return n > 0; });
    if (inUse && !r.Filter && qApp) {
        // The post routine is added at most once, however often the filter comes and goes.
        static bool postRoutine = false;
        if (!postRoutine) {
            qAddPostRoutine(ProgramEnd);
            postRoutine = true;
        }
        r.Filter = new HookFilter;
        // Taken at install, so the first activation event reports only a real change.
        r.Active = AppHasActiveWindow();
        qApp->installEventFilter(r.Filter);
    } else if (!inUse && r.Filter) {
        RemoveFilter();
    }
}

// Example: Kinds 0b1001 with Delta +1 raises Use[0] and Use[3]. The floor of 0 keeps an extra
// unregister from making a count negative.
void UseKinds(THookKinds Kinds, int Delta) {
    HookRegistry& r = Registry();
    for (int k = 0; k < 4; ++k)
        if (Kinds & (1u << unsigned(k)))
            r.Use[k] = std::max(r.Use[k] + Delta, 0);
    UpdateFilter();
}

// Always answers false, so every event still reaches its target.
bool HookFilter::eventFilter(QObject* Watched, QEvent* Event) {
    HookRegistry& r = Registry();
    const QEvent::Type type = Event->type();
    // The application's activation: whether any of its windows is active, followed through the
    // application's and the windows' activation events.
    const bool application =
        Watched == qApp && (type == QEvent::ApplicationActivate || type == QEvent::ApplicationDeactivate);
    const bool window = (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) &&
                        Watched->isWidgetType() && static_cast<QWidget*>(Watched)->isWindow();
    if (application || window) {
        const bool active = AppHasActiveWindow();
        // Only a change in whether any window is active is reported. Passing activation between
        // two of the application's windows reports nothing if the new one is already active when
        // this runs.
        if (active != r.Active) {
            r.Active = active;
            if (r.Use[hkActivateApp] > 0)
                CallHooks(hkActivateApp, qApp, Event);
        }
    }
    if (Watched == qApp)
        return false;
    // isWindowType picks the QWindow objects, which receive the moves coming from the window
    // system.
    if (type == QEvent::MouseMove && Event->spontaneous() && Watched->isWindowType()) {
        if (r.Use[hkMouseMove] > 0)
            CallHooks(hkMouseMove, Watched, Event);
        return false;
    }
    if (!Watched->isWidgetType() || !static_cast<QWidget*>(Watched)->isWindow())
        return false;
    // A window is connected on the first event seen while kind 2 is in use. A window that gets no
    // event after that moment is never reported.
    if (r.Use[hkDestroyWindow] > 0 && !r.Seen.contains(Watched)) {
        r.Seen.insert(Watched);
        // Watched is kept only as an identity. By the time destroyed fires, only its QObject part
        // is left.
        QObject::connect(Watched, &QObject::destroyed, this, [Watched] {
            Registry().Seen.remove(Watched);
            if (Registry().Use[hkDestroyWindow] > 0)
                CallHooks(hkDestroyWindow, Watched, nullptr);
        });
    }
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (r.Use[hkWindowChanged] > 0)
            CallHooks(hkWindowChanged, Watched, Event);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

// Example: the same Proc registered twice without OnlyIncrementCount has Count 2 and raises its
// kinds' counts by 2.
void RegisterHook(THookProc Proc, THookKinds Kinds, bool OnlyIncrementCount) {
    HookRegistry& r = Registry();
    auto it =
        std::find_if(r.Entries.begin(), r.Entries.end(), [&](const HookEntry& e) { return e.Proc == Proc; });
    if (it != r.Entries.end()) {
        ++it->Count;
        if (!OnlyIncrementCount)
            UseKinds(it->Kinds, +1);
        return;
    }
    r.Entries.push_back({Proc, 1, Kinds});
    if (!OnlyIncrementCount)
        UseKinds(Kinds, +1);
}

void UnregisterHook(THookProc Proc) {
    HookRegistry& r = Registry();
    auto it =
        std::find_if(r.Entries.begin(), r.Entries.end(), [&](const HookEntry& e) { return e.Proc == Proc; });
    if (it == r.Entries.end())
        return;
    const THookKinds kinds = it->Kinds;
    if (--it->Count <= 0)
        r.Entries.erase(it);
    // The kinds are counted down on every call, whatever OnlyIncrementCount was at registration.
    UseKinds(kinds, -1);
}

int HookUseCount(THookKind Kind) {
    return Registry().Use[Kind];
}

int HookRegistrationCount(THookProc Proc) {
    for (const HookEntry& e : Registry().Entries)
        if (e.Proc == Proc)
            return e.Count;
    return 0;
}

bool HookFilterInstalled() {
    return !Registry().Filter.isNull();
}

bool AppHasActiveWindow() {
    return QApplication::activeWindow() != nullptr;
}

// Only these two posted event types are delivered. Other posted events stay queued.
void PumpPaintMessages() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

// ---- Work areas.

namespace {
QList<QRect> WorkAreas() {
    QList<QRect> areas;
    if (const auto& workAreas = TApplication::Services().WorkAreas) {
        areas = workAreas();
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* primary = QGuiApplication::primaryScreen())
            areas.append(primary->availableGeometry());
        for (QScreen* s : QGuiApplication::screens())
            if (s != QGuiApplication::primaryScreen())
                areas.append(s->availableGeometry());
    }
    if (areas.isEmpty())
        areas.append(QRect(0, 0, 640, 480));
    return areas;
}

// The squared distance to the nearest point of A, 0 inside it. Example: A is 0,0 to 99,99 and P is
// 103,96, so dx = 4, dy = 0 and the result is 16. int64 keeps the squares from overflowing.
std::int64_t Distance(const QRect& A, const QPoint& P) {
    const std::int64_t dx = P.x() < A.x() ? A.x() - P.x() : (P.x() > A.right() ? P.x() - A.right() : 0);
    const std::int64_t dy = P.y() < A.y() ? A.y() - P.y() : (P.y() > A.bottom() ? P.y() - A.bottom() : 0);
    return dx * dx + dy * dy;
}

// The squared gap between the rectangles. An axis on which they overlap adds 0.
std::int64_t Distance(const QRect& A, const QRect& R) {
    const std::int64_t dx =
        R.right() < A.x() ? A.x() - R.right() : (R.x() > A.right() ? R.x() - A.right() : 0);
    const std::int64_t dy =
        R.bottom() < A.y() ? A.y() - R.bottom() : (R.y() > A.bottom() ? R.y() - A.bottom() : 0);
    return dx * dx + dy * dy;
}
} // namespace

QRect PrimaryWorkArea() {
    return WorkAreas().first();
}

bool MoreThanOneMonitor() {
    return WorkAreas().size() > 1;
}

QRect WorkAreaOfRect(const QRect& R) {
    const QList<QRect> areas = WorkAreas();
    if (areas.size() == 1)
        return areas.first();
    QRect best = areas.first();
    // bestOverlap starts at -1, so the distance branch works only until some area overlaps R.
    // After that, only a larger overlap replaces the choice. Example: overlaps of 50 and 200
    // choose the second area.
    std::int64_t bestOverlap = -1, bestDistance = INT64_MAX;
    for (const QRect& a : areas) {
        const QRect i = a.intersected(R);
        const std::int64_t overlap = i.isEmpty() ? 0 : std::int64_t(i.width()) * i.height();
        if (overlap > 0 && overlap > bestOverlap) {
            best = a;
            bestOverlap = overlap;
        } else if (bestOverlap <= 0 && overlap == 0) {
            const std::int64_t d = Distance(a, R);
            if (d < bestDistance) {
                best = a;
                bestDistance = d;
            }
        }
    }
    return best;
}

QRect WorkAreaOfPoint(const QPoint& P) {
    const QList<QRect> areas = WorkAreas();
    QRect best = areas.first();
    std::int64_t bestDistance = INT64_MAX;
    // The strict less-than keeps the earlier area on a tie, so the primary wins at equal distance.
    for (const QRect& a : areas) {
        const std::int64_t d = Distance(a, P);
        if (d < bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    return best;
}
