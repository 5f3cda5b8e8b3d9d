// Scenes of a project's windows: the Setup Scheme window of a 748 project, the S and Z windows with
// their toolbars, and the same windows made in the other language and switched to the scene's once
// shown, in a frame with its title bar. Each window stands over a project container that owns the
// project, read from files written in the scene's scratch folder.

#include "tools/shots/Shots.h"

#include "app/files/UProjectFiles.h"
#include "app/project/UModuleForms.h"
#include "app/project/USetupForm.h"
#include "model/UunvC.h"
#include "tools/SampleProject.h"

#include "ui/LanguagePack.h"
#include "ui/ULPackDM.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Holds a project container and one of its windows; the window goes before the project.
class ProjectWindowScene : public QWidget {
public:
    // InFrame: the window stands in a sub-window of an MDI area, with its title bar.
    ProjectWindowScene(const QString& Folder, int Model, int Gauge, int Index, bool InFrame = false) {
        auto files = NewProjectFiles(Model, Gauge, 60, 40);
        MMemoryProject sample;
        FillSampleProject(sample, 745);
        for (int kind : {lkS, lkN, lkW, lkZ, lkP})
            files->Lists->List(kind).Assign(sample.Lists.List(kind));
        MUnvC& c = files->Lists->C.GetC(1);
        c.From = {10, 110, 0, 0, 0, 0, 0, 0};
        c.To = {60, 160, 0, 0, 0, 0, 0, 0};
        c.OffsetTables[0].L = {0, 5, -5, 12, 0, 0, -20, 3};
        c.OffsetTables[0].R = {0, 5, -5, 12, 0, 0, -20, 3};
        c.CarrierStarts[2] = {1, 3, {120, -40, 0, 0, 0, 0, 0, 0}};
        c.RackCorrection1[0] = {-12, 1, 40, -15, 300};
        c.RackCorrection1[1] = {5, 2, 0, 0, 0};
        c.StitchDiff1 = {1, 2, 3, 4, 5, 6, 7, 8};
        c.X1 = c.Y1 = 1;
        c.Width = 60;
        c.Height = 40;
        const QString name =
            SaveProjectFiles(
                QDir(Folder).filePath(QStringLiteral("jacquard_%1e%2.LST").arg(Model).arg(Gauge)), *files)
                .HeaderFile;
        Project = new TPrjContainer(nullptr);
        Project->hide();
        Project->OpenProject(name);
        Window = Index == wiC ? static_cast<QWidget*>(new TC_Form(*Project)) : NewModuleForm(*Project, Index);
        if (InFrame) {
            Area = new QMdiArea(this);
            Area->setBackground(QColor(128, 128, 128));
            Frame = Area->addSubWindow(Window);
            Frame->show();
        } else {
            Window->setParent(this);
            Window->move(0, 0);
            Window->show();
        }
    }
    ~ProjectWindowScene() override {
        delete Window;
        delete Area;
        delete Project;
    }
    // The picture holds the window, or its frame when it has one.
    QSize Shown() const { return Frame ? Frame->size() + QSize(8, 8) : Window->size(); }
    void Fit() {
        if (Frame) {
            Frame->move(4, 4);
            Area->setGeometry(QRect(QPoint(), Shown()));
        }
        resize(Shown());
    }
    TPrjContainer* Project = nullptr;
    QWidget* Window = nullptr;
    QMdiArea* Area = nullptr;
    QMdiSubWindow* Frame = nullptr;
};

std::unique_ptr<QWidget> WindowScene(shots::Context& ctx, int Model, int Index, bool InFrame = false) {
    auto scene = std::make_unique<ProjectWindowScene>(ctx.TempFolder, Model, 7, Index, InFrame);
    ctx.Size = scene->Shown();
    ctx.AfterShow = [](QWidget* W) { static_cast<ProjectWindowScene*>(W)->Fit(); };
    return scene;
}

// A window made in the other language and shown, then switched to the scene's language: it must
// look as the window made in the scene's language does.
std::unique_ptr<QWidget> SwitchedWindowScene(shots::Context& ctx, int Index, int Model = 740) {
    MLanguagePack* pack = DMLanguagePack->OLanguagePack;
    const int language = ctx.Language;
    pack->SetLanguageNumber(language == LanguageArabic ? LanguageEnglish : LanguageArabic);
    auto scene = WindowScene(ctx, Model, Index, true);
    ctx.AfterShow = [pack, language](QWidget* W) {
        pack->SetLanguageNumber(language);
        QApplication::processEvents();
        static_cast<ProjectWindowScene*>(W)->Fit();
    };
    return scene;
}

} // namespace

KDS_SHOT_SCENE("setup-scheme", "The Setup Scheme window of a 748 project: needle areas, offsets, rack "
                               "corrections, carrier start positions and stitch-length differences") {
    return WindowScene(ctx, 748, wiC);
}

KDS_SHOT_SCENE("module-window", "The S window of a project: its toolbar with Export first and three rows") {
    auto scene = WindowScene(ctx, 740, wiS);
    ctx.AfterShow = [](QWidget* W) {
        auto* s = static_cast<ProjectWindowScene*>(W);
        static_cast<MModuleForm*>(s->Window)->Container()->SetVisibleRows(3);
        s->Fit();
    };
    return scene;
}

KDS_SHOT_SCENE("module-window-z",
               "The Z window of a project in its frame: the title bar with the station's icon, "
               "the toolbar running from the right in Arabic and its row") {
    return WindowScene(ctx, 740, wiZ, true);
}

KDS_SHOT_SCENE("module-window-s-switched",
               "The S window made in the other language and switched to this one: "
               "its toolbar as a window made in this language has it") {
    return SwitchedWindowScene(ctx, wiS);
}

KDS_SHOT_SCENE("module-window-z-switched",
               "The Z window made in the other language and switched to this one: "
               "its toolbar as a window made in this language has it") {
    return SwitchedWindowScene(ctx, wiZ);
}

KDS_SHOT_SCENE("setup-scheme-switched",
               "The Setup Scheme window made in the other language and switched to this "
               "one, in its frame: as the window made in this language") {
    return SwitchedWindowScene(ctx, wiC, 748);
}

KDS_SHOT_SCENE("setup-scheme-framed", "The Setup Scheme window made in this language, in its frame") {
    return WindowScene(ctx, 748, wiC, true);
}
