#pragma once

// Keyboard walks over a widget test's window: the controls Tab visits, and whether a control
// looks different while it has the focus. activate() shows the window, makes it the active one
// and installs what the application installs for the keyboard.

#include "ui/design/FocusRings.h"
#include "ui/design/KeyboardActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <ostream>

// Failures print names as text, not as UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vantrel::testing {

// What a person hears for a control: its accessible name, else its text, else its object name;
// "<ClassName>" when it has none of them (a fault in itself for a control that takes the focus).
inline QString spokenName(const QWidget* w) {
    if (!w) return QStringLiteral("<none>");
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
    if (!w->objectName().isEmpty()) return w->objectName();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(w->metaObject()->className()));
}

// The keyboard support the application installs at launch (Return on buttons, focus rings),
// once per test process.
inline void installKeyboardSupport() {
    static const bool installed = [] {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        ui::KeyboardActivation::install(*app);
        ui::FocusRings::install(*app);
        return true;
    }();
    (void)installed;
}

inline void activate(QWidget& window) {
    installKeyboardSupport();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// Focuses `start` and presses Tab `steps` times: the names of the controls visited, `start` first.
inline QStringList tabWalk(QWidget& window, QWidget* start, int steps) {
    activate(window);
    start->setFocus(Qt::TabFocusReason);
    QStringList visited{spokenName(QApplication::focusWidget())};
    for (int i = 0; i < steps; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
        visited << spokenName(QApplication::focusWidget());
    }
    return visited;
}

inline QImage grabbed(QWidget* w) {
    QApplication::processEvents();
    return w->grab().toImage();
}

// True when `w` is drawn differently with the keyboard focus than without it.
inline bool showsFocus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (!w->hasFocus()) return false;
    const QImage focused = grabbed(w);
    w->clearFocus();
    const QImage plain = grabbed(w);
    return focused != plain;
}

}  // namespace vantrel::testing
