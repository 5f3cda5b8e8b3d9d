// The main window's scenes: the station's frame as it starts, and its toolbars, dialogs and intro.

#include "tools/shots/MainFrame.h"
#include "tools/shots/Popups.h"
#include "tools/shots/Shots.h"

#include "app/frame/Intro.h"
#include "app/frame/ProjOptions.h"
#include "app/frame/StationIcon.h"
#include "ui/DockToolBar_m.h"
#include "ui/LanguagePack.h"
#include "ui/PopupMenu_m.h"
#include "ui/ULPackDM.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using shots::StartedFrame;

KDS_SHOT_SCENE(
    "main-window",
    "The station's main window as it starts: the menu with File, Image, Window, "
    "Tools, Help and Language, the five drawing toolbars in their docks, the empty MDI area and the status "
    "bar with the needle and line read-out") {
    // The frame is started at 1000 × 700 so that the menu, the five docked toolbars and the status
    // bar all fit.
    ctx.Size = QSize(1000, 700);
    return StartedFrame(ctx);
}

KDS_SHOT_SCENE("main-window-switched",
               "The station's main window started in the other language and switched to "
               "this one from its Language menu: the toolbars as a start in this "
               "language has them") {
    ctx.Size = QSize(1000, 700);
    const int language = ctx.Language;
    // The frame is built in the other language, Arabic for an English scene and English for an
    // Arabic one.
    ctx.Language = language == LanguageArabic ? LanguageEnglish : LanguageArabic;
    auto frame = StartedFrame(ctx);
    // ctx.Language is set back, so the rest of the scene runs in its own language.
    ctx.Language = language;
    // After the window shows, the language pack switches to the scene's language. processEvents
    // lets the switch reach the toolbars before the grab.
    ctx.AfterShow = [language](QWidget*) {
        DMLanguagePack->OLanguagePack->SetLanguageNumber(language);
        QApplication::processEvents();
    };
    return frame;
}

// ---- The drawing toolbars' width menu, the Options dialog, the about and intro windows.

KDS_SHOT_SCENE("width-menu", "The main window with the Width drop-down of its Brushes toolbar open: the five "
                             "pen widths with their glyphs, running from the right in Arabic") {
    ctx.Size = QSize(1000, 700);
    auto frame = StartedFrame(ctx);
    MDockToolBarButton* thick = frame->Tools()->Thick;
    QMenu* menu = frame->Tools()->WidthMenu;
    ctx.AfterShow = [thick](QWidget*) {
        // A left press at the centre of the Thick button, with its local and global positions, is
        // sent straight to the button to open its width menu as a click would.
        const QPointF at(thick->width() / 2, thick->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, thick->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thick, &press);
    };
    // GrabWithPopup draws the open width menu together with the frame, which a plain grab of the
    // frame would not include.
    ctx.Grab = [menu](QWidget* w) { return shots::GrabWithPopup(w, menu); };
    return frame;
}

KDS_SHOT_SCENE("options", "The Options dialog: the three program paths, the two list options, the toolbar "
                          "hiding and the autosave minutes") {
    auto f = std::make_unique<TFormProjOptions>();
    f->SetZodeZidadedPath(QStringLiteral("/opt/jxw777/ZodeZidaded/ZodeZidaded.EXE"));
    f->SetBrowserPath(QStringLiteral("/usr/bin/firefox"));
    f->SetJxw666Path(QStringLiteral("/opt/jxw666A/jxw.exe"));
    f->SetShowHint(true);
    f->SetAutoValidate(false);
    f->SetAutoHide(true);
    f->SetMinutes(3);
    return f;
}

KDS_SHOT_SCENE("about", "The about window: the station's picture with its name and version, and OK") {
    return std::make_unique<TFormAbout>();
}

KDS_SHOT_SCENE("intro", "The intro window shown while the station starts: its picture, without a border") {
    return std::make_unique<TFormIntro>();
}

KDS_SHOT_SCENE("station-icon", "The station's icon at 16, 24, 32, 48 and 64 pixels, and the three small "
                               "sizes enlarged four times below") {
    const QIcon icon = StationIcon();
    QPixmap sheet(340, 220);
    sheet.fill(QColor(212, 208, 200));
    QPainter p(&sheet);
    // Top row: each icon starts size + 8 pixels after the last one, at x 8, 32, 64, 104 and 160,
    // and the 64-pixel icon ends at 224, inside the 340-wide sheet.
    int x = 8;
    for (const int size : {16, 24, 32, 48, 64}) {
        p.drawPixmap(x, 8, icon.pixmap(size));
        x += size + 8;
    }
    // Bottom row: the 16, 24 and 32 pixel images are drawn into squares four times larger, 64, 96
    // and 128 wide, at x 8, 80 and 184, starting at y 84. They end at y 212, below the top row's
    // 72.
    x = 8;
    for (const int size : {16, 24, 32}) {
        p.drawPixmap(QRect(x, 84, size * 4, size * 4), icon.pixmap(size));
        x += size * 4 + 8;
    }
    p.end();
    // The sheet is put in a label so that the scene returns a widget like every other scene.
    auto label = std::make_unique<QLabel>();
    label->setPixmap(sheet);
    return label;
}
