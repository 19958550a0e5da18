#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "ui/design/QtText.h"

namespace vantrel::ui {

// Sets one colour role of the widget's palette.
inline void setRoleColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace vantrel::ui
