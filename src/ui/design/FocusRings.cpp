#include "ui/design/FocusRings.h"

#include "ui/design/Painting.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vantrel::ui {

void FocusRings::install(QCoreApplication& app) { app.installEventFilter(new FocusRings(&app)); }

bool FocusRings::ringsFor(const QWidget* widget) {
    if (!widget) return false;
    // Subclasses with a meta-object of their own paint themselves (and their ring); the plain
    // classes, and ours that only change their painting without one, get it here.
    const QMetaObject* type = widget->metaObject();
    // A line edit without a ring shows only its caret, easy to miss in a search field.
    return type == &QPushButton::staticMetaObject || type == &QToolButton::staticMetaObject ||
           type == &QCheckBox::staticMetaObject || type == &QRadioButton::staticMetaObject ||
           type == &QLineEdit::staticMetaObject;
}

bool FocusRings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || watched == painting_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->hasFocus() || !ringsFor(widget)) return false;
    // The control paints itself first; the ring goes over it, inside the same paint event.
    painting_ = watched;
    watched->event(event);
    painting_ = nullptr;
    QPainter painter(widget);
    // A control filled with a colour of its own names it (see paintFocusRing).
    const QVariant fill = widget->property("focusRingFill");
    paintFocusRing(painter, widget, QRectF(widget->rect()), 6,
                   fill.isValid() ? std::optional<QColor>(fill.value<QColor>()) : std::nullopt);
    return true;
}

}  // namespace vantrel::ui
