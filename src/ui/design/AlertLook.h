#pragma once

#include "app/AlertDescriptor.h"

class QMessageBox;

namespace vantrel::ui {

// The design system's alert: the alert's kind marked by our own symbol in a tinted circle (an
// amber triangle for a warning, the accent's "i" for information) instead of the desktop's icon,
// the title in the heading weight, the theme's surface, and buttons drawn as the application's
// primary (the answer Return gives) and secondary buttons.
void applyAlertLook(QMessageBox& dialog, const AlertDescriptor& alert);

}  // namespace vantrel::ui
