#include "ui/InputCount.h"

#include "ui/Umessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

class MInputCounter : public QObject {
public:
    explicit MInputCounter(QObject* Parent) : QObject(Parent) {}
    int Count = 0;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        const QEvent::Type t = Event->type();
        // The window's own event, once per press: the controls hear of it after the focus moved.
        if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::KeyPress) &&
            Object->isWindowType()) {
            const TMessageBox* box = dynamic_cast<TMessageBox*>(MessageBox);
            if (!box || !box->IsShowing())
                ++Count;
        }
        return false;
    }
};

} // namespace

int UserInputCount() {
    // Counting starts with the first question and lives as long as the application.
    static QPointer<MInputCounter> counter;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (!counter) {
        counter = new MInputCounter(app);
        app->installEventFilter(counter);
    }
    return counter->Count;
}
