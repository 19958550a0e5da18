#pragma once

#include <QObject>

class QAbstractButton;
class QCoreApplication;

namespace vantrel::ui {

// Return and Enter press the focused button, as Space already does. Qt leaves Return to a
// dialog's default button only, so our painted buttons, flat buttons and switches ignored it; one
// filter on the application covers every button instead of each one answering it on its own. A
// widget that grabs the keyboard (a shortcut recorder) still receives its keys untouched.
class KeyboardActivation : public QObject {
public:
    // Installs one filter on the application; it goes with the application.
    static void install(QCoreApplication& app);

    // The button Return would press for a key event sent to `target`, or none.
    static QAbstractButton* pressedBy(QObject* target, int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace vantrel::ui
