// The import window and its forms under a real window manager (Xvfb with openbox), which frames a
// window only once it is shown: with the project's bar at the bottom of the work area, each form shows
// its whole frame, title bar included, on the area. Fails without Xvfb and openbox.

#include "app/files/UProjectFiles.h"
#include "app/frame/UMain.h"
#include "app/importexport/UFormImport.h"
#include "tests/app/LibrarySupport.h"
#include "tests/app/ProjectSupport.h"
#include "tests/support/ProjectScript.h"
#include "tests/ui/DockX11Support.h"
#include "ui/Speedbutton_m.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/listbox_m.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace prjtest;
using namespace kdstest;

namespace {

// On the screen's own work area and on a small one, whether the station guesses the frame a dialog
// gets (none framed yet) or takes it too thin (no frame at all), each form's frame ends on the area.
TEST(ImportWindowX11, TheWindowAndItsFormsShowTheirWholeFramesAtTheBottomOfTheWorkArea) {
    REQUIRE_X11();
    struct Restore {
        ~Restore() {
            TApplication::Services().WorkAreas = nullptr;
            TApplication::Services().DialogFrame.reset();
        }
    } restore;
    const std::pair<const char*, std::optional<QRect>> areas[] = {
        {"the screen", std::nullopt},
        {"a small work area", QRect(0, 0, 800, 600)},
    };
    const std::pair<const char*, std::optional<QMargins>> frames[] = {
        {"no dialog framed yet", std::nullopt},
        {"a frame taken too thin", QMargins()},
    };
    for (const auto& [areaName, workArea] : areas)
        for (const auto& [frameName, frame] : frames) {
            const std::optional<QMargins> expected = frame;
            SCOPED_TRACE(std::string(areaName) + ", " + frameName);
            ProjectFixture fx;
            WriteEntry(fx.AppPath() + QStringLiteral("Export"), QStringLiteral("m"), EntryHeader(),
                       QLatin1String(EntryProgram));
            WriteEntry(fx.AppPath() + QStringLiteral("Export/Fixed"), QStringLiteral("BRibWaist1"),
                       EntryHeader(), QLatin1String(EntryProgram));
            if (workArea)
                TApplication::Services().WorkAreas = [a = *workArea] { return QList<QRect>{a}; };
            else
                TApplication::Services().WorkAreas = nullptr;
            const QRect area = workArea ? *workArea : QGuiApplication::primaryScreen()->availableGeometry();
            fx.Main().showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&fx.Main()));
            auto memory = BuildProject(QLatin1String(EmptyProject));
            const MProjectNames names =
                SaveProjectFiles(fx.Dir.filePath(QStringLiteral("imp_740e7.LST")), memory->Lists,
                                 memory->Colors, MProjHeader(), LinePicture(20, 30, 0x500000));
            TPrjContainer* p = fx.Open(names.HeaderFile);
            ASSERT_NE(p, nullptr);
            QWidget* bar = p->parentWidget();
            ASSERT_NE(bar, nullptr);
            // The bar's lower edge on the area's: the window that opens below it passes the edge.
            const QWidget* client = bar->parentWidget();
            const int bottom =
                std::min(client->height(), client->mapFromGlobal(QPoint(0, area.bottom() + 1)).y());
            bar->move(12, bottom - bar->height());
            QTest::qWait(100);

            std::vector<std::pair<std::string, QRect>> shown;
            TApplication::Services().ModalRunner = [&](MModalForm& F) {
                // Framed by the window manager, and back on the area if the frame passed its edge.
                (void)QTest::qWaitFor(
                    [&] { return F.frameGeometry() != F.geometry() && area.contains(F.frameGeometry()); },
                    3000);
                shown.emplace_back(F.objectName().toStdString(), F.frameGeometry());
                TApplication::Services().DialogFrame = expected;
                if (auto* w = dynamic_cast<TFormImport*>(&F)) {
                    w->btnAddModuleClick();
                    w->btnFixedProgramClick();
                    w->btnRIBClick();
                    w->btnCancel->click();
                    return;
                }
                F.SetModalResult(mrCancel);
            };
            TApplication::Services().DialogFrame = expected;
            p->ImportButton()->click();
            TApplication::Services().ModalRunner = nullptr;
            ASSERT_EQ(shown.size(), 4u);
            for (const auto& [name, frame] : shown)
                EXPECT_TRUE(area.contains(frame)) << name << " at " << frame.x() << "," << frame.y() << " "
                                                  << frame.width() << "x" << frame.height();
        }
}

} // namespace
