#include "ui/ModalForm.h"

#include "ui/UApplication.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <vector>

MModalForm::MModalForm(QWidget* Parent) : MForm(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {}

MModalForm::~MModalForm() {
    if (FLoop)
        FLoop->quit();
}

int MModalForm::ShowModal() {
    if (FShowing)
        return mrNone;
    FModalResult = mrNone;
    FShowing = true;
    setWindowModality(Qt::ApplicationModal);
    TUiServices& services = TApplication::Services();
    if (FPlace)
        PlaceAt(*FPlace);
    else
        PlaceOver(DialogAnchor(services.MainWindow));
    FPlace.reset();
    // The frame of a dialog while shown: its size fixed, so the window manager gives it no sizing
    // handle and no maximise button. Its own limits come back when it is hidden.
    const QSize minimum = minimumSize(), maximum = maximumSize();
    setFixedSize(size());
    show();
    activateWindow();
    if (FFirstField)
        StartAtFirstField(*this, LanguageDetail().AlignEnable());
    if (services.ModalRunner) {
        services.ModalRunner(*this);
    } else if (FModalResult == mrNone) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        FLoop = nullptr;
    }
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    FShowing = false;
    hide();
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    return FModalResult;
}

void MModalForm::SetModalResult(int Value) {
    FModalResult = Value;
    if (Value != mrNone && FLoop)
        FLoop->quit();
}

void MModalForm::SetDefaultButton(QPushButton* Button) {
    if (FDefault)
        FDefault->setDefault(false);
    FDefault = Button;
    if (Button)
        Button->setDefault(true);
}

void MModalForm::closeEvent(QCloseEvent* Event) {
    // Closing the window is Cancel; the form is only hidden, its owner frees it.
    if (FShowing) {
        Event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    MForm::closeEvent(Event);
}

void MModalForm::keyPressEvent(QKeyEvent* Event) {
    // Only what the focused control left over comes here.
    if (FShowing && DialogKey(*this, *Event, FDefault, [this] {
            SetModalResult(mrCancel);
            return true;
        }))
        return;
    MForm::keyPressEvent(Event);
}

bool MModalForm::DialogKey(QWidget& Window, const QKeyEvent& Event, QPushButton* Default,
                           const std::function<bool()>& Escape) {
    if ((Event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (Event.key() == Qt::Key_Escape)
        return Escape && Escape();
    if (Event.key() != Qt::Key_Return && Event.key() != Qt::Key_Enter)
        return false;
    auto* focused = qobject_cast<QPushButton*>(Window.focusWidget());
    QPushButton* button = focused ? focused : Default;
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

// ---- The reading order of a form's controls.

namespace {

// A part of a compound control: its edit takes the focus for the control.
bool InnerPart(const QWidget* W, const QWidget* Form) {
    for (const QWidget* p = W->parentWidget(); p && p != Form; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

bool IsField(const QWidget* W) {
    return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QAbstractSpinBox*>(W);
}

} // namespace

QList<QWidget*> ControlsInReadingOrder(QWidget& Form, bool RightToLeft) {
    struct Placed {
        QWidget* W;
        QRect R;
    };
    std::vector<Placed> all;
    // Only the controls of Form's own window: a dialog Form owns, a popup or a list's window is a
    // window of its own, with a Tab chain of its own.
    for (QWidget* w : Form.findChildren<QWidget*>()) {
        if (w->window() != Form.window() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
            InnerPart(w, &Form))
            continue;
        all.push_back({w, QRect(w->mapTo(&Form, QPoint(0, 0)), w->size())});
    }
    // Top to bottom by their middles; a row gathers the controls that share a line with its first
    // one: each one's middle within the other's height (a tall list beside a column of fields is a
    // row of its own, read before the fields below its middle).
    std::stable_sort(all.begin(), all.end(),
                     [](const Placed& A, const Placed& B) { return A.R.center().y() < B.R.center().y(); });
    QList<QWidget*> order;
    for (std::size_t first = 0; first < all.size();) {
        std::size_t end = first + 1;
        const QRect& lead = all[first].R;
        while (end < all.size() && all[end].R.center().y() <= lead.bottom() &&
               lead.center().y() >= all[end].R.top())
            ++end;
        std::stable_sort(all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(end),
                         [RightToLeft](const Placed& A, const Placed& B) {
                             return RightToLeft ? A.R.right() > B.R.right() : A.R.left() < B.R.left();
                         });
        for (std::size_t i = first; i < end; ++i)
            order.append(all[i].W);
        first = end;
    }
    return order;
}

void StartAtFirstField(QWidget& Form, bool RightToLeft) {
    const QList<QWidget*> order = ControlsInReadingOrder(Form, RightToLeft);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    const auto usable = [&Form](QWidget* W) { return W->isEnabled() && W->isVisibleTo(&Form); };
    for (QWidget* w : order) {
        if (!IsField(w) || !usable(w))
            continue;
        w->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            spin->selectAll();
        return;
    }
    // Without a field, Return presses the default button from the start: the focus goes to the first
    // control that is not a push button (a list above a column of buttons), not to the first button.
    for (QWidget* w : order)
        if (!qobject_cast<QPushButton*>(w) && usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}
