#include "ui/design/KeyboardActivation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vantrel::ui {

void KeyboardActivation::install(QCoreApplication& app) { app.installEventFilter(new KeyboardActivation(&app)); }

QAbstractButton* KeyboardActivation::pressedBy(QObject* target, int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return nullptr;
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return nullptr;
    if (QWidget::keyboardGrabber() == button) return nullptr;
    return button;
}

bool KeyboardActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = pressedBy(watched, key->key(), key->modifiers());
    if (!button) return false;
    // A held Return presses once.
    if (!key->isAutoRepeat()) button->click();
    return true;
}

}  // namespace vantrel::ui
