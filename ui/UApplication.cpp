#include "ui/UApplication.h"

#include "model/Ucommon.h"
#include "model/UcstmExp.h"
#include "platform/ColorQt.h"
#include "ui/LanguagePack.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <atomic>
#include <map>
#include <tuple>

void ShowCriticalText(const QString& Text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), Text);
}

namespace {
// Shows a plain text; a failure there is dropped (there is nothing left to show it with).
void ShowPlain(const QString& text) noexcept {
    try {
        if (const auto& plain = TApplication::Services().PlainMessage)
            plain(text);
    } catch (...) {
    }
}

QString TextOf(const std::exception& e) {
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    ApplyStationLook();
}

namespace {
std::atomic<int> GEscapedErrors{0};
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ++GEscapedErrors;
        MMException::ApplicationExceptionHandler(receiver, e);
    } catch (...) {
        ++GEscapedErrors;
        MMException::UnknownExceptionHandler(receiver);
    }
    return false;
}

int TApplication::EscapedErrors() {
    return GEscapedErrors;
}

void TApplication::ShowException(const std::exception& e) {
    MMException::ApplicationExceptionHandler(nullptr, e);
}

TUiServices& TApplication::Services() {
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
        return app->FServices;
    static TUiServices plainApplication;
    return plainApplication;
}

void GuardedAction(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        TApplication::ShowException(e);
    } catch (...) {
        MMException::UnknownExceptionHandler(nullptr);
    }
}

void MMException::ApplicationExceptionHandler(QObject* Sender, const std::exception& E) {
    Q_UNUSED(Sender);
    if (dynamic_cast<const EAbort*>(&E))
        return;
    const auto* m = dynamic_cast<const MException*>(&E);
    if (m && MessageBox) {
        try {
            MessageBox->ShowCodeMessage(m->Code, m->SubCode, m->Args, mbOK);
            return;
        } catch (...) {
            // The box could not show it: the plain text below still tells what went wrong.
        }
    }
    ShowPlain(TextOf(E));
}

void MMException::UnknownExceptionHandler(QObject* Sender) {
    Q_UNUSED(Sender);
    ShowPlain(UnknownErrorText());
}

QString MMException::UnknownErrorText() {
    return QStringLiteral("Unknown error");
}

// ---- The look.

QPalette StationPalette() {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole Role, TColor Color) { p.setColor(Role, SysQColor(Color)); };
    set(QPalette::Window, clBtnFace);
    set(QPalette::Button, clBtnFace);
    set(QPalette::AlternateBase, clBtnFace);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::Base, clWindow);
    set(QPalette::Text, clWindowText);
    set(QPalette::Light, clBtnHighlight);
    set(QPalette::Midlight, cl3DLight);
    set(QPalette::Mid, clBtnShadow);
    set(QPalette::Dark, clBtnShadow);
    set(QPalette::Shadow, cl3DDkShadow);
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    set(QPalette::ToolTipBase, clInfoBk);
    set(QPalette::ToolTipText, clInfoText);
    set(QPalette::PlaceholderText, clGrayText);
    set(QPalette::BrightText, clWhite);
    set(QPalette::Link, clHotLight);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, SysQColor(clGrayText));
    p.setColor(QPalette::Disabled, QPalette::Base, SysQColor(clBtnFace));
    return p;
}

QFont StationFont() {
    return MLanguageFont().Font();
}

namespace {
// The classic style, keeping the standard icons it has made. Every window of a project asks for the
// same few (the buttons and the menu of its title bar), which the classic style reads afresh from
// their image files at every call. An icon asked for without an option depends on nothing but the
// application's direction and icon theme.
class TStationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap Icon, const QStyleOption* Option,
                       const QWidget* Widget) const override {
        if (Option)
            return QProxyStyle::standardIcon(Icon, Option, Widget);
        auto key = std::make_tuple(int(Icon), QGuiApplication::layoutDirection(), QIcon::themeName());
        const auto kept = FIcons.find(key);
        if (kept != FIcons.end())
            return kept->second;
        QIcon icon = QProxyStyle::standardIcon(Icon, Option, Widget);
        FIcons.emplace(std::move(key), icon);
        return icon;
    }

private:
    mutable std::map<std::tuple<int, Qt::LayoutDirection, QString>, QIcon> FIcons;
};
} // namespace

QStyle* NewStationStyle() {
    QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
    return classic ? new TStationStyle(classic) : nullptr;
}

void ApplyStationLook() {
    // The details name the font by the face they were designed with; it is shown by its nearest
    // look-alike here, and Arabic, which that one lacks, by the next.
    QFont::insertSubstitutions(StationFont().family(),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    if (QStyle* style = NewStationStyle())
        QApplication::setStyle(style);
    QApplication::setPalette(StationPalette());
    QApplication::setFont(StationFont());
}
